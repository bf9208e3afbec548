#pragma once

// A request as the control-plane code prepares, signs and hands to a
// transport. The URL is the one value both the signer and the transport read
// the path and query from, so what is signed is what goes on the wire.

#include <chrono>
#include <optional>
#include <string>

#include "platform/core/URL.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPHeaders.hpp"

namespace vesk::platform {

struct HTTPRequest {
  // Absent only for a request that was never given one; such a request is
  // refused by whoever signs or sends it.
  std::optional<URL> url;
  // The method as given ("GET", "POST"); an empty method means "GET".
  std::string method = "GET";
  HTTPHeaders headers;
  // Absent means no body; signers digest an absent body like an empty one.
  std::optional<Bytes> body;
  // How long the whole exchange may take.
  std::chrono::nanoseconds timeout = std::chrono::seconds(60);

  HTTPRequest() = default;
  explicit HTTPRequest(URL url) : url(std::move(url)) {}

  friend bool operator==(const HTTPRequest&, const HTTPRequest&) = default;
};

}  // namespace vesk::platform
