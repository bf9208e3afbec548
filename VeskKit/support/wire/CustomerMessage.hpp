#pragma once

// One message of a ticket's thread.
//
// JSON form: "id", "author", "body" (strings) and "created_at" (RFC 3339
// text), all required. "author" is "customer" for the user's own messages;
// any other word is support.

#include <string>
#include <string_view>

#include "platform/core/Date.hpp"
#include "platform/core/JSON.hpp"

namespace vesk {

struct CustomerMessage {
  // The author word of the user's own messages.
  static constexpr std::string_view customerAuthor = "customer";

  std::string id;
  std::string author;
  std::string body;
  Date createdAt;

  CustomerMessage(std::string id, std::string author, std::string body, Date createdAt);

  // True exactly when `author` is "customer", byte for byte ("Customer" is
  // not).
  bool isFromCustomer() const { return author == customerAuthor; }

  // Member by member, texts as Unicode text, the date by instant.
  friend bool operator==(const CustomerMessage& a, const CustomerMessage& b);
};

}  // namespace vesk

namespace vesk::platform::json {

template <>
struct Coding<CustomerMessage> {
  static CustomerMessage decode(const Decoder& d);
  static Value encode(const CustomerMessage& message, const Encoder& e);
};

}  // namespace vesk::platform::json
