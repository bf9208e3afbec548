#pragma once

// The mechanics every control-plane feature call shares, so that a call's
// own code is its path, its body and its reading of the answer:
//
//   WidgetList widgets(const ControlPlaneClient& client, const ControlPlaneCredentials& credentials) {
//     const platform::HTTPResponse answer = ControlPlaneCall::signedSend(client, "/v1/widgets", "GET", credentials);
//     return ControlPlaneCall::decodeSuccess<WidgetList>(answer);
//   }
//
// A body is written with VeskJSON::encoder() before anything is sent and
// goes with the content type "application/json"; an answer is read with
// VeskJSON::decoder(). An id joined into a path is built with endpointURL
// and URL::appendingPathComponent and passed as the ready URL, so it is
// encoded once and the path signed is the path sent. Everything here blocks
// on the network (run it through `background`) and keeps no state.
//
// Which status means what stays with each feature: requireSuccess and
// decodeSuccess are only the common mapping of the throwing calls (any
// status outside 200 to 299 is ControlPlaneError::unexpectedStatus). Calls
// that return failure values instead give read() their sending steps and
// their feature's FailureMapping, which says what a failure thrown on the
// way, a refused answer and an undecodable body each become:
//
//   constexpr ControlPlaneCall::FailureMapping<WidgetFailure> widgetFailures{
//       .thrown = [](const std::exception_ptr&) { return WidgetFailure::unreachable; },
//       .refused = [](const platform::HTTPResponse&) { return WidgetFailure::refused; },
//       .undecodable = [](const platform::HTTPResponse&) { return WidgetFailure::refused; },
//   };
//
//   Expected<WidgetList, WidgetFailure> widgets(const ControlPlaneClient& client,
//                                               const ControlPlaneCredentials& credentials) {
//     return ControlPlaneCall::read<WidgetList>(widgetFailures, [&] {
//       return ControlPlaneCall::signedSend(client, "/v1/widgets", "GET", credentials);
//     });
//   }
//
// A failure the steps throw becomes a value through attempt(), by the kit's
// one rule (platform::passesThrough): a cancellation, a send its task's
// cancellation ended included, and a programming error propagate.

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneCredentials.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/Expected.hpp"
#include "platform/core/Task.hpp"
#include "platform/core/URL.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPResponse.hpp"

namespace vesk {

struct ControlPlaneCall {
  ControlPlaneCall() = delete;

  // The content type of every body a call sends.
  static constexpr std::string_view jsonContentType = "application/json";
  // The timeout a public request asks for; the pinned transport shortens it.
  static constexpr std::chrono::seconds publicTimeout{60};

  // The body as the kit's encoder writes it. Throws the encoder's error.
  template <class Body>
  static platform::Bytes encode(const Body& body) {
    return platform::bytes(VeskJSON::encoder().encode(body));
  }

  // The signed pipeline (ControlPlaneClient::signedRequest) with the
  // credentials unchanged and no body. Returns the last answer whatever its
  // status; throws what the pipeline throws.
  static platform::HTTPResponse signedSend(const ControlPlaneClient& client, std::string_view path,
                                           std::string_view method, const ControlPlaneCredentials& credentials);
  static platform::HTTPResponse signedSend(const ControlPlaneClient& client, const platform::URL& url,
                                           std::string_view method, const ControlPlaneCredentials& credentials);

  // The same with `body` written first: the encoder's error is thrown before
  // anything is sent.
  template <class Body>
  static platform::HTTPResponse signedSend(const ControlPlaneClient& client, std::string_view path,
                                           std::string_view method, const Body& body,
                                           const ControlPlaneCredentials& credentials) {
    platform::Bytes encoded = encode(body);
    return sendBytes(client, client.endpointURL(path), method, std::move(encoded), credentials);
  }
  template <class Body>
  static platform::HTTPResponse signedSend(const ControlPlaneClient& client, const platform::URL& url,
                                           std::string_view method, const Body& body,
                                           const ControlPlaneCredentials& credentials) {
    return sendBytes(client, url, method, encode(body), credentials);
  }

  // The signed pipeline with a body already written (a multipart form) and
  // the content type that goes with it. The body is moved into the
  // pipeline's request, not copied here.
  static platform::HTTPResponse signedSend(const ControlPlaneClient& client, const platform::URL& url,
                                           std::string_view method, platform::Bytes body,
                                           std::string_view contentType, const ControlPlaneCredentials& credentials);

  // An unsigned GET through the client's transport, for the public calls:
  // "X-Vesk-Client" set to `clientTag` and nothing else (no Authorization,
  // signature or Content-Type), a timeout of publicTimeout. The answer feeds
  // neither the server clock nor the nonce store. Returns it whatever its
  // status; throws missingURL for a path that makes no URL and the
  // transport's error unchanged.
  static platform::HTTPResponse publicGet(const ControlPlaneClient& client, std::string_view path,
                                          std::string_view clientTag);
  static platform::HTTPResponse publicGet(const ControlPlaneClient& client, const platform::URL& url,
                                          std::string_view clientTag);

  // An unsigned request through the client's transport, for the calls made
  // without a session: no header of its own (no "X-Vesk-Client",
  // Authorization or signature) but "Content-Type: application/json" with a
  // body, which is written first; a timeout of publicTimeout. The answer
  // feeds neither the server clock nor the nonce store. Returns it whatever
  // its status; throws the encoder's error and missingURL before anything is
  // sent, and the transport's error unchanged.
  static platform::HTTPResponse anonymousSend(const ControlPlaneClient& client, std::string_view path,
                                              std::string_view method);
  template <class Body>
  static platform::HTTPResponse anonymousSend(const ControlPlaneClient& client, std::string_view path,
                                              std::string_view method, const Body& body) {
    platform::Bytes encoded = encode(body);
    return sendAnonymous(client, client.endpointURL(path), method, std::move(encoded));
  }

  // Whether the status is in 200 to 299.
  static bool isSuccess(const platform::HTTPResponse& response);
  // Throws ControlPlaneError::unexpectedStatus(status) for a status outside
  // 200 to 299, without reading the body.
  static void requireSuccess(const platform::HTTPResponse& response);

  // The body read as `Result` by the kit's decoder, whatever the status.
  // Throws the decoder's error.
  template <class Result>
  static Result decode(const platform::HTTPResponse& response) {
    return VeskJSON::decoder().decode<Result>(platform::string(response.body));
  }
  // requireSuccess, then decode.
  template <class Result>
  static Result decodeSuccess(const platform::HTTPResponse& response) {
    requireSuccess(response);
    return decode<Result>(response);
  }

  // How a feature's calls turn what they meet into the feature's failure,
  // one function per step: `thrown` for a call failure thrown before there
  // is an answer (building the URL, writing the body, signing, sending, the
  // pipeline's refusals); `refused` for an answer whose status is outside
  // 200 to 299 (it reads the body only if the feature's mapping does);
  // `undecodable` for a 2xx answer whose body does not decode as the call's
  // result. A feature writes its mapping once, as a constant beside its
  // calls.
  template <class Failure>
  struct FailureMapping {
    Failure (*thrown)(const std::exception_ptr& error);
    Failure (*refused)(const platform::HTTPResponse& response);
    Failure (*undecodable)(const platform::HTTPResponse& response);
  };

  // The mapping of a feature whose failures are unreachable, signedOut and
  // refused: any failure thrown is unreachable (offline is not told apart);
  // a 401 is signedOut, any other refusal and a 2xx body that does not
  // decode refused.
  template <class Failure>
  static constexpr FailureMapping<Failure> signedOutOrRefused{
      .thrown = [](const std::exception_ptr&) { return Failure::unreachable; },
      .refused =
          [](const platform::HTTPResponse& response) {
            return response.statusCode == 401 ? Failure::signedOut : Failure::refused;
          },
      .undecodable = [](const platform::HTTPResponse&) { return Failure::refused; },
  };

  // The answer `send` gives (whatever its status), or mapping.thrown of the
  // call failure it threw.
  template <class Failure, class Send>
  static Expected<platform::HTTPResponse, Failure> answer(const FailureMapping<Failure>& mapping, Send&& send) {
    Expected<platform::HTTPResponse, std::exception_ptr> response = attempt(std::forward<Send>(send));
    if (!response) return Unexpected{mapping.thrown(response.error())};
    return std::move(*response);
  }

  // The body read as `Result` by the kit's decoder, whatever the status, or
  // mapping.undecodable when it does not decode.
  template <class Result, class Failure>
  static Expected<Result, Failure> readBody(const FailureMapping<Failure>& mapping,
                                            const platform::HTTPResponse& response) {
    Expected<Result, std::exception_ptr> body = attempt([&response] { return decode<Result>(response); });
    if (!body) return Unexpected{mapping.undecodable(response)};
    return std::move(*body);
  }

  // `send`'s answer read in this order: a call failure it threw is
  // mapping.thrown; a status outside 200 to 299 is mapping.refused; a 2xx is
  // success with the body unread when `Result` is void, else readBody.
  template <class Result, class Failure, class Send>
  static Expected<Result, Failure> read(const FailureMapping<Failure>& mapping, Send&& send) {
    const Expected<platform::HTTPResponse, Failure> response = answer(mapping, std::forward<Send>(send));
    if (!response) return Unexpected{response.error()};
    if (!isSuccess(*response)) return Unexpected{mapping.refused(*response)};
    if constexpr (std::is_void_v<Result>) {
      return {};
    } else {
      return readBody<Result>(mapping, *response);
    }
  }

  // What `run` gives, or what it threw as a value when that is a failure
  // (platform::caught). Everything else is thrown on unchanged:
  // platform::CancellationError, a programming error, and anything that is
  // not a std::exception.
  template <class Run, class Result = std::invoke_result_t<Run&>>
  static Expected<Result, std::exception_ptr> attempt(Run&& run) {
    static_assert(!std::is_void_v<Result>, "attempt() hands back a value");
    return platform::caught(run);
  }

 private:
  static platform::HTTPResponse sendAnonymous(const ControlPlaneClient& client, const platform::URL& url,
                                              std::string_view method, std::optional<platform::Bytes> body);
  static platform::HTTPResponse sendBytes(const ControlPlaneClient& client, const platform::URL& url,
                                          std::string_view method, const std::optional<platform::Bytes>& body,
                                          const ControlPlaneCredentials& credentials);
};

}  // namespace vesk
