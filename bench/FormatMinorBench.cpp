#include <benchmark/benchmark.h>

#include <string>

#include <unicode/numberformatter.h>

#include "VeskKit/account/presentation/AccountPresentation.hpp"

namespace {

// A charge with every digit in use, so the exact decimal is as long as an
// amount gets.
constexpr std::int64_t amountMinor = 9007199254740993;
constexpr const char* amountDecimal = "90071992547409.93";

// The presentation keeps no state: each call asks ICU for the currency's
// digits and builds its formatter.
void BM_FormatMinor(benchmark::State& state) {
  const icu::Locale locale("de_DE");
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::AccountPresentation::formatMinor(amountMinor, "USD", locale));
  }
}
BENCHMARK(BM_FormatMinor)->Unit(benchmark::kMicrosecond);

// The floor: one formatter made once, fed the decimal text and read back as
// UTF-8.
void BM_FormatDecimalBareICU(benchmark::State& state) {
  UErrorCode status = U_ZERO_ERROR;
  const auto formatter =
      icu::number::NumberFormatter::withLocale(icu::Locale("de_DE")).unit(icu::CurrencyUnit("USD", status));
  for (auto _ : state) {
    std::string out;
    formatter.formatDecimal(amountDecimal, status).toString(status).toUTF8String(out);
    benchmark::DoNotOptimize(out);
  }
  if (U_FAILURE(status)) state.SkipWithError("ICU refused the amount");
}
BENCHMARK(BM_FormatDecimalBareICU)->Unit(benchmark::kMicrosecond);

}  // namespace
