#pragma once

// A URL put together from its parts, as the platform's URL components build
// one: the host and the path are percent-encoded with the platform's host
// and path character sets, so a "?" or "#" in a path stays part of the path
// and can never start a query or a fragment.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/URL.hpp"

namespace vesk::platform {

struct URLComponents {
  // One "name=value" pair of a query.
  struct QueryItem {
    std::string name;
    std::string value;
  };

  std::string scheme;
  std::string host;
  // Unencoded; every byte outside the path character set (letters, digits
  // and "!$&'()*+,-./:;=@_~") is written as "%XX", "%" included.
  std::string path;

  // "scheme://host" followed by the encoded path. Nothing when the parts
  // form no URL: a path that is not empty and does not begin with "/", an
  // empty scheme, an empty host (the URL parser would take the path's first
  // segment for the host), or a text the URL parser refuses.
  std::optional<URL> url() const;
  // The same with a query of `items` in the order given: each name and value
  // percent-encoded with the query character set (that of the path plus "?")
  // less "&" and "=", so a value can never add an item or end its own; "+"
  // is left as it is. No items give no "?".
  std::optional<URL> url(const std::vector<QueryItem>& items) const;
};

}  // namespace vesk::platform
