#pragma once

// The fonts text is set in: a private fontconfig configuration holding the
// bundle's font files (nothing of the host's font setup leaks in, so every
// machine measures alike) and, once a text needs a face the bundle lacks, the
// host's sans-serif and monospace families, which stand in for the system
// face and the characters no bundle face has. One library serves one
// thread: create it at start-up and keep it alive while any laid-out tree
// that used it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/Font.hpp"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace vesk::platform {

// The line metrics both measuring and drawing use, from the face's
// horizontal header (hhea) scaled to the size:
//   A = ascender (above the baseline, positive),
//   E = descender (below the baseline, negative),
//   lineHeight D = A − E + leading, the default line height.
// Every line of a text is D high with its baseline A below its top.
struct FontMetrics {
  double ascender = 0;
  double descender = 0;
  double leading = 0;
  double lineHeight = 0;
  // PostScript name of the face that was loaded (differs from the request
  // when the named face is missing).
  std::string face;
};

class FontLibrary {
 public:
  // Loads every font file under the given files and directories. Throws
  // std::runtime_error when fontconfig cannot be set up; a path that holds
  // no font adds nothing (check with hasFace).
  explicit FontLibrary(const std::vector<std::filesystem::path>& fontPaths);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // True when a loaded font file has this PostScript name (the fallback's
  // faces only once it is loaded).
  bool hasFace(const std::string& postScriptName) const;

  // The fallback is built on first need: a font asked for that no loaded
  // face has (the system face, a missing name), or a text that the text
  // layer finds set partly in a face other than its own. Loading it adds
  // the host's families; texts set before keep their fonts.
  bool hasLoadedFallback() const;
  void loadFallback() const;

  FontMetrics metrics(const Font& font) const;

  // For the text layer: the shared Pango context (hinting off, unrounded
  // glyph positions) and a description selecting the font; free the
  // description with pango_font_description_free.
  PangoContext* context() const;
  PangoFontDescription* description(const Font& font) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vesk::platform
