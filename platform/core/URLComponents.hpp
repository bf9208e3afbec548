#pragma once

// A URL put together from its parts, as the platform's URL components build
// one: the host and the path are percent-encoded with the platform's host
// and path character sets, so a "?" or "#" in a path stays part of the path
// and can never start a query or a fragment.

#include <optional>
#include <string>

#include "platform/core/URL.hpp"

namespace vesk::platform {

struct URLComponents {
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
};

}  // namespace vesk::platform
