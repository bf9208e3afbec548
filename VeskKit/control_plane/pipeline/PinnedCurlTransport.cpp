/*
 * Sends control-plane requests through a curl engine that asks this object two questions: whether
 * a server's key chain is accepted for its host, and whether a target URL stays on the origin.
 */
#include "VeskKit/control_plane/pipeline/PinnedCurlTransport.hpp"

#include <algorithm>
#include <string>

#include "VeskKit/control_plane/pipeline/DPoP.hpp"

namespace vesk {

// The engine's callbacks capture this, so the object must stay at its address while the engine
// lives. The origin check turns a ValidationError into false; other exceptions pass through.
PinnedCurlTransport::PinnedCurlTransport(ControlPlaneOrigin origin, ControlPlanePins pins, bool requireRotationMargin,
                                         platform::CurlHTTPTransport::TestSeam testSeam)
    : origin_(std::move(origin)),
      pins_(std::move(pins)),
      requireRotationMargin_(requireRotationMargin),
      chainCheck_(origin_.host(), pins_, requireRotationMargin_),
      engine_(platform::CurlHTTPTransport::Options{
          [this](std::string_view host, const std::vector<platform::Bytes>& chainSPKIs) {
            return chainCheck_.accepts(host, chainSPKIs);
          },
          [this](const platform::URL& target) {
            try {
              origin_.validate(target);
              return true;
            } catch (const ControlPlaneOrigin::ValidationError&) {
              return false;
            }
          },
          std::move(testSeam),
          {std::string(DPoP::Header::signature), std::string(DPoP::Header::nonce),
           std::string(DPoP::Header::timestamp)},
          platform::CurlHTTPTransport::defaultMaximumAnswerBytes}) {}

std::chrono::nanoseconds PinnedCurlTransport::effectiveTimeout(std::chrono::nanoseconds requested) {
  // Up to 60 seconds, the shorter of requestTimeout and the request's own limit applies; a longer
  // one, such as 90 seconds, is used unchanged.
  if (requested <= std::chrono::seconds(60)) return std::min<std::chrono::nanoseconds>(requestTimeout, requested);
  return requested;
}

platform::HTTPResponse PinnedCurlTransport::send(const platform::HTTPRequest& request) {
  return engine_.send(request, effectiveTimeout(request.timeout));
}

}  // namespace vesk
