#pragma once

// The signed-in user of the account document.
//
// JSON form, read strictly: "id" and "status" (text) required; "label"
// (text), "max_devices" (64-bit integer) and "sign_in_methods" (list of text)
// may be missing or null. A missing device limit stays none: no default is
// filled in. Written in that order, absent members left out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/JSON.hpp"

namespace vesk {

class UserView {
 public:
  const std::string& id() const { return id_; }
  const std::optional<std::string>& label() const { return label_; }
  // The account's state word as the control plane sends it.
  const std::string& status() const { return status_; }
  const std::optional<std::int64_t>& maxDevices() const { return maxDevices_; }
  const std::optional<std::vector<std::string>>& signInMethods() const { return signInMethods_; }

  // The one member callers may change after decoding (a sign-in method was
  // linked or removed since the document came).
  void setSignInMethods(std::optional<std::vector<std::string>> methods) { signInMethods_ = std::move(methods); }

  // Member by member; texts as Unicode text.
  friend bool operator==(const UserView& a, const UserView& b);

 private:
  friend struct platform::json::Coding<UserView>;
  UserView() = default;

  std::string id_;
  std::optional<std::string> label_;
  std::string status_;
  std::optional<std::int64_t> maxDevices_;
  std::optional<std::vector<std::string>> signInMethods_;
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<UserView> {
  static UserView decode(const Decoder& d);
  static Value encode(const UserView& user, const Encoder& e);
};

}  // namespace vesk::platform::json
