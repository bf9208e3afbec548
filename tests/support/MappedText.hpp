#pragma once

// A text of gigabytes that costs next to no memory: an anonymous private
// mapping that reserves no swap, read-only once its first bytes are written,
// so only those pages and the shared zero page ever hold memory. For texts
// longer than ICU's 32-bit lengths, handed on as a std::string_view.

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace vesk::testing {

// Two lengths a 32-bit length misreads: 2^31 becomes negative, 2^32 + 5
// becomes 5.
inline constexpr std::size_t negativeAs32Bits = std::size_t{1} << 31;
inline constexpr std::size_t fiveAs32Bits = (std::size_t{1} << 32) + 5;

class MappedText {
 public:
  // `size` bytes: `prefix`, then zero bytes.
  explicit MappedText(std::size_t size, std::string_view prefix = {}) : size_(size) {
    if (prefix.size() > size) throw std::invalid_argument("MappedText: prefix longer than the text");
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data == MAP_FAILED) throw std::runtime_error("MappedText: mmap failed");
    data_ = static_cast<char*>(data);
    if (!prefix.empty()) std::memcpy(data_, prefix.data(), prefix.size());
    if (mprotect(data_, size, PROT_READ) != 0) {
      munmap(data_, size_);
      throw std::runtime_error("MappedText: mprotect failed");
    }
  }
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;
  ~MappedText() { munmap(data_, size_); }

  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_;
};

}  // namespace vesk::testing
