#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"

#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "platform/net/HTTPRequest.hpp"

namespace vesk {

platform::HTTPResponse ControlPlaneCall::signedSend(const ControlPlaneClient& client, std::string_view path,
                                                    std::string_view method,
                                                    const ControlPlaneCredentials& credentials) {
  return sendBytes(client, client.endpointURL(path), method, std::nullopt, credentials);
}

platform::HTTPResponse ControlPlaneCall::signedSend(const ControlPlaneClient& client, const platform::URL& url,
                                                    std::string_view method,
                                                    const ControlPlaneCredentials& credentials) {
  return sendBytes(client, url, method, std::nullopt, credentials);
}

platform::HTTPResponse ControlPlaneCall::sendBytes(const ControlPlaneClient& client, const platform::URL& url,
                                                   std::string_view method,
                                                   const std::optional<platform::Bytes>& body,
                                                   const ControlPlaneCredentials& credentials) {
  return client.signedRequest(url, method, body, jsonContentType, credentials.bearer, credentials.key,
                              credentials.nonce, credentials.unixSeconds);
}

platform::HTTPResponse ControlPlaneCall::signedSend(const ControlPlaneClient& client, const platform::URL& url,
                                                    std::string_view method, platform::Bytes body,
                                                    std::string_view contentType,
                                                    const ControlPlaneCredentials& credentials) {
  return client.signedRequest(url, method, std::move(body), contentType, credentials.bearer, credentials.key,
                              credentials.nonce, credentials.unixSeconds);
}

platform::HTTPResponse ControlPlaneCall::publicGet(const ControlPlaneClient& client, std::string_view path,
                                                   std::string_view clientTag) {
  return publicGet(client, client.endpointURL(path), clientTag);
}

platform::HTTPResponse ControlPlaneCall::publicGet(const ControlPlaneClient& client, const platform::URL& url,
                                                   std::string_view clientTag) {
  platform::HTTPRequest request(url);
  request.method = "GET";
  request.timeout = publicTimeout;
  request.headers.set(ControlPlaneClient::clientTagHeader, std::string(clientTag));
  return client.transport()->send(request);
}

platform::HTTPResponse ControlPlaneCall::anonymousSend(const ControlPlaneClient& client, std::string_view path,
                                                       std::string_view method) {
  return sendAnonymous(client, client.endpointURL(path), method, std::nullopt);
}

platform::HTTPResponse ControlPlaneCall::sendAnonymous(const ControlPlaneClient& client, const platform::URL& url,
                                                       std::string_view method,
                                                       std::optional<platform::Bytes> body) {
  platform::HTTPRequest request(url);
  request.method = std::string(method);
  request.timeout = publicTimeout;
  if (body) {
    request.body = std::move(body);
    request.headers.set("Content-Type", std::string(jsonContentType));
  }
  return client.transport()->send(request);
}

bool ControlPlaneCall::isSuccess(const platform::HTTPResponse& response) {
  return response.statusCode >= 200 && response.statusCode <= 299;
}

void ControlPlaneCall::requireSuccess(const platform::HTTPResponse& response) {
  if (!isSuccess(response)) throw ControlPlaneError::unexpectedStatus(response.statusCode);
}

}  // namespace vesk
