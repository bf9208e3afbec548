/*
 * Signs a request for the control plane and returns it with the signature headers set. Each check
 * throws before the key is used, so no signature is made for a URL off the origin.
 */
#include "VeskKit/control_plane/pipeline/DPoPRequestSigner.hpp"

#include "VeskKit/control_plane/pipeline/DPoP.hpp"

namespace vesk::DPoPRequestSigner {

platform::HTTPRequest sign(platform::HTTPRequest request, const DeviceKey& key, std::string_view nonce,
                           std::int64_t unixSeconds, const ControlPlaneOrigin& origin) {
  if (!request.url) throw SigningError::missingURL();
  const platform::URL& url = *request.url;
  std::string host = url.host();
  if (host.empty()) throw SigningError::missingHost();
  origin.validate(url);

  const std::string method = request.method.empty() ? std::string("GET") : request.method;

  // The brackets protect the address from the port cut in canonicalHost(): "::1" would shrink to
  // ":", while "[::1]" comes out as "::1".
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  if (const auto port = url.port()) host += ":" + std::to_string(*port);

  std::string path = url.percentEncodedPath();
  // HTTP sends an empty path as "/", so that is what has to be signed.
  if (path.empty()) path = "/";
  const std::string pathQuery = DPoP::pathWithQuery(path, url.query().value_or(""));

  const platform::ByteView body = request.body ? platform::ByteView(*request.body) : platform::ByteView();
  const DPoP::Headers headers = DPoP::sign(key, method, host, pathQuery, nonce, unixSeconds, body);

  const platform::HTTPHeaders fields = headers.headerFields();
  for (const auto& [name, value] : fields.fields()) request.headers.set(name, value);
  return request;
}

}  // namespace vesk::DPoPRequestSigner
