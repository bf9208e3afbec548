#pragma once

// The files one run of the widget host writes (the picture and the element
// report), replaced together: either every file is replaced by its new
// contents, or none is touched. Each file goes first to a temporary file in
// its own folder (written and flushed to disk); only when all of them are
// written are they renamed over the old files, and an old file renamed over
// before a later one failed is put back. A reader of any one file sees the
// old or the new contents, never a part.

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::tools {

class OutputFiles {
 public:
  void add(std::filesystem::path path, std::string contents);

  // Replaces every added file, or none. Throws std::runtime_error with a
  // one-line message naming the file and the reason; no temporary file is
  // left behind. A file that already exists keeps its permission bits; a new
  // one gets the usual ones for a new file (0666 less the umask).
  void commit() const;

 private:
  struct File {
    std::filesystem::path path;
    std::string contents;
  };
  std::vector<File> files_;
};

}  // namespace vesk::tools
