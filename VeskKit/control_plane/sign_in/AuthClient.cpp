#include "VeskKit/control_plane/sign_in/AuthClient.hpp"

#include <utility>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneClient.hpp"
#include "VeskKit/control_plane/pipeline/DPoP.hpp"
#include "VeskKit/control_plane/pipeline/DPoPNonceStore.hpp"
#include "VeskKit/control_plane/pipeline/DPoPRequestSigner.hpp"
#include "VeskKit/control_plane/sign_in/EmailStartRequest.hpp"
#include "VeskKit/control_plane/sign_in/EmailVerifyRequest.hpp"
#include "VeskKit/control_plane/sign_in/RefreshRequest.hpp"
#include "VeskKit/foundations/VeskJSON.hpp"
#include "platform/core/URLComponents.hpp"

namespace vesk {

AuthClient::AuthClient(ControlPlaneOrigin origin, std::shared_ptr<platform::HTTPTransport> transport,
                       ServerClock& serverClock)
    : origin_(std::move(origin)), transport_(std::move(transport)), serverClock_(&serverClock) {}

platform::URL AuthClient::endpointURL(std::string_view path, const std::optional<std::string>& nonceQuery) const {
  const platform::URLComponents components{origin_.scheme(), origin_.host(), std::string(path)};
  std::optional<platform::URL> url =
      nonceQuery ? components.url({{"nonce", *nonceQuery}}) : components.url();
  if (!url) throw ControlPlaneOrigin::ValidationError::missingURL();
  origin_.validate(url);
  return std::move(*url);
}

platform::HTTPRequest AuthClient::jsonPost(std::string_view path, platform::Bytes body) const {
  platform::HTTPRequest request(endpointURL(path));
  request.timeout = requestTimeout;
  request.method = "POST";
  request.headers.set("Content-Type", "application/json");
  request.headers.set(ControlPlaneClient::clientTagHeader, ControlPlaneClient::bundleClientTag());
  request.body = std::move(body);
  return request;
}

AuthTransportError AuthClient::transportError(const platform::HTTPResponse& response) {
  std::optional<std::string> code;
  try {
    code = VeskJSON::decoder().decode<APIErrorEnvelope>(platform::string(response.body)).error;
  } catch (const platform::json::DecodingError&) {
  }
  std::optional<std::string> recoveryNonce = response.headers.value(DPoP::Header::serverNonce);
  if (recoveryNonce && !DPoPNonceStore::isAcceptable(*recoveryNonce)) recoveryNonce.reset();
  return AuthTransportError(response.statusCode, std::move(code), std::move(recoveryNonce));
}

platform::Bytes AuthClient::exchange(const platform::HTTPRequest& request) const {
  platform::HTTPResponse response = transport_->send(request);
  serverClock_->observe(response);
  if (response.statusCode < 200 || response.statusCode > 299) throw transportError(response);
  return std::move(response.body);
}

template <class Response, class Request>
Response AuthClient::post(std::string_view path, const Request& body) const {
  const platform::HTTPRequest request = jsonPost(path, platform::bytes(VeskJSON::encoder().encode(body)));
  const platform::Bytes answer = exchange(request);
  return VeskJSON::decoder().decode<Response>(platform::string(answer));
}

EmailStartResponse AuthClient::emailStart(const std::string& email) const {
  return post<EmailStartResponse>(Path::emailStart, EmailStartRequest{email});
}

EmailVerifyResponse AuthClient::emailVerify(const std::string& requestID, const std::string& code) const {
  return post<EmailVerifyResponse>(Path::emailVerify, EmailVerifyRequest{requestID, code});
}

SocialSignInResponse AuthClient::social(const SocialSignInRequest& request) const {
  return post<SocialSignInResponse>(Path::social, request);
}

SocialSignInResponse AuthClient::telegramWidget(const TelegramWidgetRequest& request) const {
  return post<SocialSignInResponse>(Path::telegramWidget, request);
}

StartPairingResponse AuthClient::startPairing(const StartPairingRequest& request) const {
  return post<StartPairingResponse>(Path::startPairing, request);
}

DeviceStartResponse AuthClient::deviceStart(const DeviceStartRequest& request) const {
  return post<DeviceStartResponse>(Path::deviceStart, request);
}

PairWithTokenResponse AuthClient::pairWithToken(const PairWithTokenRequest& request) const {
  return post<PairWithTokenResponse>(Path::pairWithToken, request);
}

AuthClient::PairingPoll AuthClient::waitForPairing(const std::string& nonce) const {
  platform::HTTPRequest request(endpointURL(Path::waitForPairing, nonce));
  request.timeout = waitForPairingTimeout;
  request.method = "GET";
  request.headers.set(ControlPlaneClient::clientTagHeader, ControlPlaneClient::bundleClientTag());
  platform::HTTPResponse response = transport_->send(request);
  serverClock_->observe(response);

  PairingPoll poll;
  poll.status = response.statusCode;
  poll.body = std::move(response.body);
  if (const std::optional<std::string> date = response.headers.value("Date")) {
    const std::optional<Date> parsed = ServerClock::parseHTTPDate(*date);
    if (parsed && serverClock_->isPlausible(*parsed)) poll.serverDate = parsed;
  }
  return poll;
}

RefreshResponse AuthClient::refresh(const std::string& refreshToken, const DeviceKey& key, std::string_view nonce,
                                    std::int64_t unixSeconds) const {
  const platform::HTTPRequest request =
      jsonPost(Path::refresh, platform::bytes(VeskJSON::encoder().encode(RefreshRequest{refreshToken})));
  const platform::HTTPRequest signedRequest = DPoPRequestSigner::sign(request, key, nonce, unixSeconds, origin_);
  const platform::Bytes answer = exchange(signedRequest);
  return VeskJSON::decoder().decode<RefreshResponse>(platform::string(answer));
}

}  // namespace vesk
