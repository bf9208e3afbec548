#include "platform/net/HTTPTransportError.hpp"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace vesk::platform {

namespace {

const char* kindName(HTTPTransportError::Kind kind) {
  using Kind = HTTPTransportError::Kind;
  switch (kind) {
    case Kind::offline: return "offline";
    case Kind::unreachable: return "unreachable";
    case Kind::timedOut: return "timedOut";
    case Kind::answerTooLarge: return "answerTooLarge";
    case Kind::tls: return "tls";
    case Kind::pinRefused: return "pinRefused";
    case Kind::invalidRequest: return "invalidRequest";
  }
  return "";
}

bool isTLSFailure(int code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return true;
    default:
      return false;
  }
}

bool isRoutable(const sockaddr* address) {
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    const std::uint32_t host = ntohl(in->sin_addr.s_addr);
    return (host >> 16) != 0xA9FE;  // 169.254.0.0/16
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  return false;
}

}  // namespace

HTTPTransportError::HTTPTransportError(Kind kind, int curlCode, const std::string& message)
    : std::runtime_error(curlCode == 0 ? fmt::format("{}: {}", kindName(kind), message)
                                       : fmt::format("{}: {} (curl {})", kindName(kind), message, curlCode)),
      kind_(kind),
      curlCode_(curlCode) {}

HTTPTransportError HTTPTransportError::fromCurl(const CurlFailure& failure, bool networkInterfaceUp,
                                                const std::string& message) {
  const std::string text = message.empty() ? curl_easy_strerror(static_cast<CURLcode>(failure.code)) : message;
  return HTTPTransportError(classify(failure, networkInterfaceUp), failure.code, text);
}

HTTPTransportError HTTPTransportError::invalidRequest(const std::string& reason) {
  return HTTPTransportError(Kind::invalidRequest, 0, reason);
}

HTTPTransportError::Kind HTTPTransportError::classify(const CurlFailure& failure, bool networkInterfaceUp) {
  if (failure.chainRefused) return Kind::pinRefused;
  if (failure.answerTooLarge) return Kind::answerTooLarge;
  switch (failure.code) {
    case CURLE_FILESIZE_EXCEEDED:
      return Kind::answerTooLarge;
    case CURLE_OPERATION_TIMEDOUT:
      return Kind::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return networkInterfaceUp ? Kind::unreachable : Kind::offline;
    case CURLE_COULDNT_CONNECT:
      return (failure.osErrno == ENETUNREACH || failure.osErrno == ENETDOWN) ? Kind::offline : Kind::unreachable;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return networkInterfaceUp ? Kind::unreachable : Kind::offline;
    default:
      return isTLSFailure(failure.code) ? Kind::tls : Kind::unreachable;
  }
}

bool hasUsableNetworkInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // cannot tell: do not claim offline
  bool found = false;
  for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    const unsigned flags = entry->ifa_flags;
    found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) && isRoutable(entry->ifa_addr);
  }
  freeifaddrs(list);
  return found;
}

}  // namespace vesk::platform
