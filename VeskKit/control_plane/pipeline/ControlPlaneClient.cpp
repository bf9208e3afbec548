#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"

#include <chrono>
#include <cmath>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/DPoP.hpp"
#include "VeskKit/control_plane/pipeline/DPoPRequestSigner.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/URLComponents.hpp"
#include "platform/net/HTTPRequest.hpp"

namespace vesk {

std::string ControlPlaneClient::iOSClientTag(std::string_view version) { return "ios/" + std::string(version); }

std::string ControlPlaneClient::bundleClientTag(const platform::Bundle& bundle) {
  const auto& info = bundle.infoDictionary();
  const auto found = info.find("CFBundleShortVersionString");
  if (found != info.end()) {
    if (const std::string* version = found->second.asString()) return iOSClientTag(*version);
  }
  return iOSClientTag("0");
}

std::string ControlPlaneClient::bundleClientTag() { return bundleClientTag(*platform::Bundle::main()); }

ControlPlaneClient::ControlPlaneClient(ControlPlaneOrigin origin, ControlPlanePins pins,
                                       std::shared_ptr<platform::HTTPTransport> transport,
                                       std::shared_ptr<DPoPNonceStore> nonceStore, ServerClock& serverClock)
    : origin_(std::move(origin)),
      pins_(std::move(pins)),
      transport_(std::move(transport)),
      nonceStore_(std::move(nonceStore)),
      serverClock_(&serverClock) {}

platform::URL ControlPlaneClient::endpointURL(std::string_view path) const {
  const platform::URLComponents components{origin_.scheme(), origin_.host(), std::string(path)};
  std::optional<platform::URL> url = components.url();
  if (!url) throw ControlPlaneOrigin::ValidationError::missingURL();
  return std::move(*url);
}

platform::HTTPRequest ControlPlaneClient::unsignedRequest(const platform::URL& url, std::string_view method,
                                                          std::optional<platform::Bytes> body,
                                                          std::string_view contentType,
                                                          const std::optional<std::string>& bearer) {
  platform::HTTPRequest request(url);
  request.timeout = std::chrono::seconds(60);
  request.method = std::string(method);
  request.headers.set(clientTagHeader, bundleClientTag());
  if (body) {
    request.body = std::move(body);
    request.headers.set("Content-Type", std::string(contentType));
  }
  if (bearer) request.headers.set("Authorization", "Bearer " + *bearer);
  return request;
}

platform::HTTPResponse ControlPlaneClient::sendSigned(platform::HTTPRequest& request, const DeviceKey& key,
                                                      std::string_view nonce, std::int64_t unixSeconds) const {
  request = DPoPRequestSigner::sign(std::move(request), key, nonce, unixSeconds, origin_);
  return transport_->send(request);
}

std::optional<std::string> ControlPlaneClient::serverNonce(const platform::HTTPResponse& response) {
  std::optional<std::string> nonce = response.headers.value(DPoP::Header::serverNonce);
  if (!nonce || !DPoPNonceStore::isAcceptable(*nonce)) return std::nullopt;
  return nonce;
}

std::optional<std::string> ControlPlaneClient::captureServerNonce(const platform::HTTPResponse& response) const {
  std::optional<std::string> nonce = serverNonce(response);
  if (nonce && nonceStore_) nonceStore_->store(*nonce, serverNonceLifetime, Date::now());
  return nonce;
}

bool ControlPlaneClient::isSkewRejection(platform::ByteView body) {
  try {
    const auto envelope = VeskJSON::decoder().decode<APIErrorEnvelope>(platform::string(body));
    return envelope.error == APIErrorCode::dpopSkewExceeded;
  } catch (const platform::json::DecodingError&) {
    return false;
  }
}

ControlPlaneClient::Fed ControlPlaneClient::feed(const platform::HTTPResponse& response) const {
  Fed fed;
  fed.clockChanged = serverClock_->observe(response);
  fed.freshNonce = captureServerNonce(response);
  return fed;
}

ControlPlaneClient::Fed ControlPlaneClient::feedRefusal(const platform::HTTPResponse& refusal) const {
  Fed fed;
  fed.clockChanged = serverClock_->observe(refusal);
  fed.freshNonce = serverNonce(refusal);
  if (fed.freshNonce && nonceStore_) nonceStore_->claim(*fed.freshNonce);
  return fed;
}

bool ControlPlaneClient::isSkewRefusal(const platform::HTTPResponse& response) {
  return response.statusCode == 401 && isSkewRejection(response.body);
}

ControlPlaneError ControlPlaneClient::clockSkew() const {
  const std::optional<double> offset = serverClock_->offset();
  if (!offset) return ControlPlaneError::clockSkew(std::nullopt);
  // llround rounds halves away from zero.
  return ControlPlaneError::clockSkew(static_cast<std::int64_t>(std::llround(*offset)));
}

platform::HTTPResponse ControlPlaneClient::signedRequest(std::string_view path, std::string_view method,
                                                         std::optional<platform::Bytes> body,
                                                         std::string_view contentType,
                                                         const std::optional<std::string>& bearer,
                                                         const DeviceKey& key, std::string_view nonce,
                                                         std::int64_t unixSeconds) const {
  return signedRequest(endpointURL(path), method, std::move(body), contentType, bearer, key, nonce, unixSeconds);
}

platform::HTTPResponse ControlPlaneClient::signedRequest(const platform::URL& url, std::string_view method,
                                                         std::optional<platform::Bytes> body,
                                                         std::string_view contentType,
                                                         const std::optional<std::string>& bearer,
                                                         const DeviceKey& key, std::string_view nonce,
                                                         std::int64_t unixSeconds) const {
  platform::HTTPRequest request = unsignedRequest(url, method, std::move(body), contentType, bearer);
  const auto send = [&](std::string_view signedNonce, std::int64_t signedSeconds) {
    return sendSigned(request, key, signedNonce, signedSeconds);
  };

  platform::HTTPResponse first = send(nonce, unixSeconds);
  // A 401 is resent with the nonce it carries: fed as this call's own, it
  // never reaches the store, where a call taking its first nonce could take
  // it between the feed and the resend and sign with it too (the control
  // plane accepts a nonce once and would refuse the later send again).
  const Fed firstFed = first.statusCode == 401 ? feedRefusal(first) : feed(first);

  if (first.statusCode == 401 && firstFed.freshNonce) {
    // The nonce of this call's own refusal, never the store's whatever it
    // is: two calls refused at once would otherwise both take the one the
    // later refusal left there.
    const std::optional<std::string> retryNonce = firstFed.freshNonce;
    platform::HTTPResponse second = send(*retryNonce, serverClock_->unixSeconds());
    const Fed secondFed = feed(second);
    if (!isSkewRefusal(second)) return second;
    if (!secondFed.clockChanged) throw clockSkew();
    platform::HTTPResponse third = send(*retryNonce, serverClock_->unixSeconds());
    feed(third);
    if (isSkewRefusal(third)) throw clockSkew();
    return third;
  }

  if (isSkewRefusal(first)) {
    // Only an answer that has just taught the clock something is worth a
    // resend; otherwise the same timestamp would be refused again.
    if (!firstFed.clockChanged) throw clockSkew();
    platform::HTTPResponse second = send(nonce, serverClock_->unixSeconds());
    feed(second);
    if (isSkewRefusal(second)) throw clockSkew();
    return second;
  }

  return first;
}

}  // namespace vesk
