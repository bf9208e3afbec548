// Hands arbitrary answers (a status, a "Date" and an "X-Vesk-Server-Nonce"
// header, a body) to the sign-in client, as the network would. A JSON call
// either decodes a 2xx answer, throws the decoder's error for a 2xx body it
// cannot read, or throws AuthTransportError carrying exactly the status, the
// error body's word and the header; nothing else escapes. The long poll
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
#include "VeskKit/control_plane/sign_in/AuthClient.hpp"
#include "fuzz/FixedTransport.hpp"
#include "fuzz/WireRoundTrip.hpp"
#include "platform/net/Bytes.hpp"
#include "platform/net/HTTPTransport.hpp"

namespace {

using vesk::fuzzing::FixedTransport;
using vesk::fuzzing::readWire;

void check(bool holds) {
  if (!holds) std::abort();
}

std::string_view take(std::string_view& input, std::size_t count) {
  const std::string_view part = input.substr(0, std::min(count, input.size()));
  input.remove_prefix(part.size());
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.size() < 4) return 0;
  const int status = ((static_cast<unsigned char>(input[0]) << 8) | static_cast<unsigned char>(input[1])) % 1000;
  input.remove_prefix(2);
  const std::string date(take(input, static_cast<unsigned char>(input.front()) + 1).substr(1));
  if (input.empty()) return 0;
  const std::size_t nonceLength = static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  std::optional<std::string> nonce;
  if (nonceLength != 255) nonce = std::string(take(input, nonceLength));
  const std::string body(input);

  vesk::platform::HTTPResponse answer;
  answer.statusCode = status;
  answer.body = vesk::platform::bytes(body);
  if (!date.empty()) answer.headers.set("Date", date);
  if (nonce) answer.headers.set("X-Vesk-Server-Nonce", *nonce);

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
    check(error.recoveryNonce() == answer.headers.value("X-Vesk-Server-Nonce"));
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
