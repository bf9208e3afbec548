// Hands arbitrary answers (a status, a "Date" and an "X-Vesk-Server-Nonce"
// header, a body) to the sign-in client, as the network would. A JSON call
// either decodes a 2xx answer, throws the decoder's error for a 2xx body it
// cannot read, or throws AuthTransportError carrying exactly the status, the
// error body's word and the header's nonce when it is one the nonce store
// would keep; nothing else escapes. The long poll
// returns every status and body unchanged, with a server date only when the
// header parses to a date inside the clock's window. Every answer reaches
// the clock, which never moves outside its window.
//
// Input: two bytes of status (big-endian, modulo 1000), one byte of "Date"
// length and the "Date" text, one byte of nonce length (255: no header) and
// the nonce, then the body.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "VeskKit/control_plane/pipeline/APIErrorEnvelope.hpp"
#include "VeskKit/control_plane/pipeline/DPoPNonceStore.hpp"
#include "VeskKit/control_plane/sign_in/AuthClient.hpp"
#include "fuzz/FixedTransport.hpp"
#include "fuzz/FuzzAnswer.hpp"
#include "fuzz/WireRoundTrip.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPTransport.hpp"

namespace {

using vesk::fuzzing::FixedTransport;
using vesk::fuzzing::FuzzAnswer;
using vesk::fuzzing::readWire;

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<FuzzAnswer> framed =
      FuzzAnswer::read(std::string_view(reinterpret_cast<const char*>(data), size), FuzzAnswer::Framing::withDate);
  if (!framed) return 0;
  const int status = framed->status;
  const std::string& date = framed->date;
  const std::string& body = framed->body;
  const vesk::platform::HTTPResponse answer = framed->response();

  vesk::ServerClock clock([] { return vesk::Date::fromUnixSeconds(1798761600); },
                          vesk::ServerClock::resolvedBuildDate());
  const vesk::AuthClient client(vesk::ControlPlaneOrigin::development("https", "api.vesk.test"),
                                std::make_shared<FixedTransport>(answer), clock);
  const bool passes = status >= 200 && status <= 299;

  try {
    client.emailStart("a@b.c");
    check(passes);
  } catch (const vesk::AuthTransportError& error) {
    check(!passes);
    check(error.status() == status);
    const auto envelope = readWire<vesk::APIErrorEnvelope>(body);
    check(error.code() == (envelope ? std::optional(envelope->error) : std::nullopt));
    // Only a nonce the store would keep is offered for a resend.
    std::optional<std::string> nonce = answer.headers.value("X-Vesk-Server-Nonce");
    if (nonce && !vesk::DPoPNonceStore::isAcceptable(*nonce)) nonce.reset();
    check(error.recoveryNonce() == nonce);
  } catch (const vesk::platform::json::DecodingError&) {
    check(passes);
  }
  if (const auto now = clock.now(); clock.offset()) check(clock.isPlausible(now));

  const vesk::AuthClient::PairingPoll poll = client.waitForPairing("n");
  check(poll.status == status);
  check(vesk::platform::string(poll.body) == body);
  if (poll.serverDate) {
    check(clock.isPlausible(*poll.serverDate));
    check(vesk::ServerClock::parseHTTPDate(date) == poll.serverDate);
  }
  return 0;
}
