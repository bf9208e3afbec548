#pragma once

// The strict JSON reader behind country packs and their signature files.
// It reads bytes and accepts the JSON grammar with no extensions (no comments,
// no trailing commas, no byte order mark; blanks are space, tab, line feed
// and carriage return), fails with one error for every kind of bad input,
// and goes beyond the grammar in these ways only:
// - a number reads as the double nearest to it; one beyond a double's range
//   ("1e400", "-1e400") is refused, one too small for a double reads as 0;
// - in strings and keys, invalid UTF-8 is repaired: each maximal ill-formed
//   subpart becomes one U+FFFD, valid sequences around it are kept;
// - a "\u" escape of a lone surrogate (a low one, or a high one not followed
//   by the escape of a low one) becomes U+FFFD; the escape after an unpaired
//   high one is read on its own;
// - a key repeated in an object is kept once, with the last value read.
// It never recurses: open containers live on an explicit stack of at most
// 10000 frames (more is refused), so hostile nesting cannot exhaust the call
// stack, and only the outer eight levels are stored (deeper containers are
// read and checked, then reach their parent empty). It holds no shared state
// and may be called from any thread.
//
// The tree is compact: every value, member and text of one parse lives in one
// arena that the parsed value owns; containers hold their children in one
// block each, and keys and strings are views into the arena. A value reached
// inside a parsed one (a member, an element, or a copy of either) is valid as
// long as some copy of the parsed value lives.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "platform/net/Bytes.hpp"

namespace vesk {

class PackJSON {
 public:
  struct Member;

  // An object's members, each key once, in ascending byte order of the keys
  // (for UTF-8, code-point order). Iterates as (key, value) pairs.
  class Object {
   public:
    const Member* begin() const { return members_; }
    const Member* end() const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

   private:
    friend class PackJSON;
    friend class PackReader;
    const Member* members_;
    std::uint32_t size_;
  };

  // An array's elements in order.
  class Array {
   public:
    const PackJSON* begin() const { return elements_; }
    const PackJSON* end() const { return elements_ + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

   private:
    friend class PackJSON;
    friend class PackReader;
    const PackJSON* elements_;
    std::uint32_t size_;
  };

  // The six kinds in declaration order; `boolean` is the truth value.
  enum class Kind : std::uint8_t { object, array, string, number, boolean, null };

  // What every failure of parse() throws; it carries nothing.
  struct Invalid : std::exception {
    const char* what() const noexcept override { return "invalid JSON"; }
  };

  // At most this many containers may be open at once.
  static constexpr std::size_t maxOpenContainers = 10000;
  // Containers at this nesting level or shallower (the outermost is level 1)
  // keep their members.
  static constexpr std::size_t keptLevels = 8;

  PackJSON() = default;  // null
  // A string value holding its own copy of the text.
  explicit PackJSON(std::string_view text);
  explicit PackJSON(double value) : kind_(Kind::number) { payload_.number = value; }
  explicit PackJSON(bool value) : kind_(Kind::boolean) { payload_.boolean = value; }
  PackJSON(const char*) = delete;

  PackJSON(const PackJSON& other);
  PackJSON(PackJSON&& other) noexcept;
  PackJSON& operator=(const PackJSON& other);
  PackJSON& operator=(PackJSON&& other) noexcept;
  ~PackJSON();

  // The one JSON value the bytes hold, with blanks around it allowed.
  // Throws Invalid for anything else; no byte past the end is ever read.
  static PackJSON parse(platform::ByteView bytes);

  Kind kind() const { return self().kind_; }

  // Each accessor gives the value when it is of that kind, else nothing.
  const Object* object() const;
  const Array* array() const;
  const std::string_view* string() const;
  std::optional<double> number() const;
  std::optional<bool> boolean() const;
  bool isNull() const { return kind() == Kind::null; }

  // The member under `key` of an object; nothing for a missing key or a
  // value that is not an object.
  const PackJSON* member(std::string_view key) const;

  friend bool operator==(const PackJSON& a, const PackJSON& b);

 private:
  class Document;
  friend class Document;
  friend class PackReader;

  // The value itself: this one, or the top of the document this one owns.
  const PackJSON& self() const;
  void release();

  union Payload {
    Payload() : number(0) {}
    double number;
    bool boolean;
    std::string_view string;
    Object object;
    Array array;
    Document* document;  // when owner_
  };
  Payload payload_;
  Kind kind_ = Kind::null;
  bool owner_ = false;
};

struct PackJSON::Member {
  std::string_view first;  // the key
  PackJSON second;         // the value
};

inline const PackJSON::Member* PackJSON::Object::end() const { return members_ + size_; }

}  // namespace vesk
