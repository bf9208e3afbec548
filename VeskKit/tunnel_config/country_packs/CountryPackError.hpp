#pragma once

// Why a country pack was refused: one of eighteen words. The checks run in a
// fixed order and the first that fails decides the word, so a given pair of
// files always gives the same one.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>

namespace vesk {

class CountryPackError : public std::exception {
 public:
  // In check order; each comment is the word it carries.
  enum Code {
    tooLarge,     // "too_large": the pack is longer than 65536 bytes
    badSigFile,   // "bad_sig_file": the signature file is too long or malformed
    unknownKid,   // "unknown_kid": no trusted key has the file's key id
    badSignature, // "bad_signature": the signature does not verify over the pack
    badJSON,      // "bad_json": the pack is not a JSON object
    badVersion,   // "bad_version"
    badSerial,    // "bad_serial"
    badTime,      // "bad_time"
    lifetime,     // "lifetime": the validity period is not 1 s to 45 days
    badProfile,   // "bad_profile"
    badCountry,   // "bad_country"
    ladderEmpty,  // "ladder_empty": a ladder holds no known protocol
    badWait,      // "bad_wait"
    badFront,     // "bad_front"
    badPackURL,   // "bad_pack_url"
    expired,      // "expired"
    notYetValid,  // "not_yet_valid"
    rollback,     // "rollback": the serial is below the required minimum
  };
  static constexpr std::size_t caseCount = 18;

  CountryPackError(Code code) : code_(code) {}

  // The error of one of the eighteen words; nothing for any other text.
  static std::optional<CountryPackError> fromRawValue(std::string_view word);

  Code code() const { return code_; }
  // The word, for instance "bad_sig_file".
  std::string_view rawValue() const;
  const char* what() const noexcept override;

  friend bool operator==(const CountryPackError& a, const CountryPackError& b) { return a.code_ == b.code_; }

 private:
  Code code_;
};

}  // namespace vesk

template <>
struct std::hash<vesk::CountryPackError> {
  std::size_t operator()(const vesk::CountryPackError& error) const noexcept {
    return std::hash<int>{}(static_cast<int>(error.code()));
  }
};
