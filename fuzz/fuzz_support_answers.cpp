// Reads arbitrary bytes as every support answer: the ticket list, a ticket
// with its thread, the contact receipt, the deflection content and the body
// of a refused call. The decoder's error is the only refusal; whatever reads
// writes, reads back equal (dates to the millisecond) and writes again to
// the same text; a refusal's word is the envelope's exact word or unknown.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeskKit/support/wire/CustomerTicketDetail.hpp"
#include "VeskKit/support/wire/CustomerTicketList.hpp"
#include "VeskKit/support/wire/DeflectionContent.hpp"
#include "VeskKit/support/wire/SupportContactResponse.hpp"
#include "VeskKit/support/wire/SupportErrorEnvelope.hpp"
#include "VeskKit/support/wire/SupportErrorToken.hpp"
#include "VeskKit/support/wire/SupportFailure.hpp"
#include "fuzz/WireRoundTrip.hpp"
#include "platform/net/Bytes.hpp"

namespace {

using vesk::Date;
using vesk::fuzzing::readWire;
using vesk::fuzzing::roundTrips;

void check(bool holds) {
  if (!holds) std::abort();
}


std::vector<Date*> rowDates(vesk::CustomerTicketList& list) {
  std::vector<Date*> out;
  for (auto& row : list.tickets) {
    out.push_back(&row.lastActivityAt);
    out.push_back(&row.createdAt);
  }
  return out;
}

std::vector<Date*> detailDates(vesk::CustomerTicketDetail& detail) {
  std::vector<Date*> out = {&detail.createdAt};
  for (auto& message : detail.messages) out.push_back(&message.createdAt);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto list = readWire<vesk::CustomerTicketList>(text)) roundTrips(*list, rowDates);
  if (const auto detail = readWire<vesk::CustomerTicketDetail>(text)) {
    for (const auto& message : detail->messages) check(message.isFromCustomer() == (message.author == "customer"));
    roundTrips(*detail, detailDates);
  }
  if (const auto receipt = readWire<vesk::SupportContactResponse>(text)) {
    roundTrips(*receipt, [](vesk::SupportContactResponse& r) { return std::vector<Date*>{&r.receivedAt}; });
  }
  if (const auto content = readWire<vesk::DeflectionContent>(text)) {
    roundTrips(*content, [](vesk::DeflectionContent&) { return std::vector<Date*>{}; });
  }

  std::optional<std::string> word;
  try {
    word = vesk::platform::json::decode<vesk::SupportErrorEnvelope>(text).error;
  } catch (const vesk::platform::json::DecodingError&) {
  }
  const vesk::SupportErrorToken token = vesk::supportErrorTokenFromErrorBody(vesk::platform::asBytes(text));
  check(token == (word ? vesk::supportErrorTokenNamed(*word) : vesk::SupportErrorToken::unknown));
  const vesk::SupportFailure failure = vesk::SupportFailure::refused(token);
  (void)failure.copyKey();
  check(failure.blamesEmailField() == (token == vesk::SupportErrorToken::contactEmailRequired ||
                                       token == vesk::SupportErrorToken::invalidContactEmail ||
                                       token == vesk::SupportErrorToken::invalidEmail));
  return 0;
}
