#include "VeskKit/account/document/UserView.hpp"

#include "VeskKit/account/document/ViewEquality.hpp"

namespace vesk {

bool operator==(const UserView& a, const UserView& b) {
  using views::sameText;
  return sameText(a.id_, b.id_) && sameText(a.label_, b.label_) && sameText(a.status_, b.status_) &&
         a.maxDevices_ == b.maxDevices_ && sameText(a.signInMethods_, b.signInMethods_);
}

}  // namespace vesk

namespace vesk::platform::json {

UserView Coding<UserView>::decode(const Decoder& d) {
  const KeyedDecoder k = d.keyed();
  UserView user;
  user.id_ = k.decode<std::string>("id");
  user.label_ = k.decodeIfPresent<std::string>("label");
  user.status_ = k.decode<std::string>("status");
  user.maxDevices_ = k.decodeIfPresent<std::int64_t>("max_devices");
  user.signInMethods_ = k.decodeIfPresent<std::vector<std::string>>("sign_in_methods");
  return user;
}

Value Coding<UserView>::encode(const UserView& user, const Encoder& e) {
  KeyedEncoder k(e);
  k.encode("id", user.id());
  k.encodeIfPresent("label", user.label());
  k.encode("status", user.status());
  k.encodeIfPresent("max_devices", user.maxDevices());
  k.encodeIfPresent("sign_in_methods", user.signInMethods());
  return k.take();
}

}  // namespace vesk::platform::json
