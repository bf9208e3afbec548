#pragma once

// A request as the control-plane code prepares, signs and hands to a
// transport. The URL is the one value both the signer and the transport read
// the path and query from, so what is signed is what goes on the wire.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Cancellation.hpp"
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
  // The most answer body bytes taken in; absent means the transport's
  // default. A larger answer fails the send rather than growing the process.
  std::optional<std::size_t> maximumAnswerBytes;
  // Ends the send, with CancellationError, once cancelled. By default the
  // token of the work that makes the request (currentCancellation()), so a
  // request made inside a task's background work ends with the task.
  std::shared_ptr<const CancellationToken> cancellation = currentCancellation();

  HTTPRequest() = default;
  explicit HTTPRequest(URL url) : url(std::move(url)) {}

  // The same request, whoever may cancel it: the token is left out.
  friend bool operator==(const HTTPRequest& a, const HTTPRequest& b) {
    return a.url == b.url && a.method == b.method && a.headers == b.headers && a.body == b.body &&
           a.timeout == b.timeout && a.maximumAnswerBytes == b.maximumAnswerBytes;
  }
};

}  // namespace vesk::platform
