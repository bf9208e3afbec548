// Reads arbitrary bytes as the purchase report answer (and as its request
// body): the decoder's error is the only refusal, what is read is written
// and read back to the same text, and only the four exact reply words are
// outcomes other than unrecognised.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VeskKit/account/billing/PurchaseReportRequest.hpp"
#include "VeskKit/account/billing/PurchaseReportResponse.hpp"
#include "fuzz/WireRoundTrip.hpp"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vesk::PurchaseReportOutcome;
  using vesk::fuzzing::readWire;
  using vesk::fuzzing::writtenAndReadBack;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto response = readWire<vesk::PurchaseReportResponse>(text)) {
    check(writtenAndReadBack(*response, true) == response);
    const std::string& status = response->status();
    const bool known = status == "ok" || status == "replay" || status == "processing" || status == "ignored";
    check(known == (response->outcome() != PurchaseReportOutcome::unrecognised));
  }
  if (const auto request = readWire<vesk::PurchaseReportRequest>(text)) {
    check(writtenAndReadBack(*request, true) == request);
  }
  // Any provider word stays one segment of the report's path.
  const std::string path = vesk::PurchaseReportRequest::path(text);
  check(path.find('/', std::string_view("/v1/me/purchases/").size()) == std::string::npos);
  return 0;
}
