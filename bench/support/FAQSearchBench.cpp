// The FAQ search over 4 KiB question and answer texts (accented letters and
// other non-ASCII text included), against its floor: the same search written
// by hand with ICU: each item's question and answer looked up in the same
// table and joined as the search joins them, decomposed, stripped of
// non-spacing marks, case-folded, recomposed and scanned for the query
// folded the same way, checked to match the same items before timing. The
// query matches nothing, so every item is resolved, folded and scanned to
// its end. The search should stay within 1.5 times the floor.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "VeskKit/support/presentation/SupportFAQSearch.hpp"

namespace {

using namespace vesk;

constexpr const char* query = "Verbindungsabbruch im Caf\xC3\xA9";

std::string text(std::size_t seed) {
  static const char* pieces[] = {
      "\xC3\x9C" "berpr\xC3\xBC" "fen Sie die Verbindung \xE2\x80\x94 ",
      "\xC3\xA7" "a marche, n'est-ce pas? ",
      "\xD0\x9F\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 ",
      "Open the app and sign in again. ",
      "\xE6\x8E\xA5\xE7\xB6\x9A\xE3\x82\x92\xE7\xA2\xBA\xE8\xAA\x8D ",
  };
  std::string out;
  for (std::size_t i = seed; out.size() < 4096; ++i) out += pieces[i % 5];
  out.resize(4096);
  // Never end inside a character.
  while ((static_cast<unsigned char>(out.back()) & 0xC0) == 0x80 ||
         static_cast<unsigned char>(out.back()) >= 0xC0) {
    out.pop_back();
  }
  return out;
}

const std::map<VeskStringKey, std::string>& texts() {
  static const std::map<VeskStringKey, std::string> byKey = [] {
    std::map<VeskStringKey, std::string> out;
    std::size_t seed = 0;
    for (const SupportFAQItem item : orderedSupportFAQItems()) {
      out[questionKey(item)] = text(seed++);
      out[answerKey(item, false)] = text(seed++);
    }
    return out;
  }();
  return byKey;
}

void FAQSearch(benchmark::State& state) {
  const auto& byKey = texts();
  const auto resolve = [&](VeskStringKey key) { return byKey.at(key); };
  for (auto _ : state) {
    auto sections = SupportFAQSearch::sections(query, false, resolve);
    benchmark::DoNotOptimize(sections);
  }
}
BENCHMARK(FAQSearch);

icu::UnicodeString icuFolded(const icu::UnicodeString& in) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString decomposed = icu::Normalizer2::getNFDInstance(status)->normalize(in, status);
  icu::UnicodeString bare;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  bare.foldCase(U_FOLD_CASE_DEFAULT);
  return icu::Normalizer2::getNFCInstance(status)->normalize(bare, status);
}

// The items whose joined question and answer hold the folded query, as one
// would write the search with ICU alone.
std::vector<SupportFAQItem> searchByHand(const std::map<VeskStringKey, std::string>& byKey, const char* matching) {
  const icu::UnicodeString needle = icuFolded(icu::UnicodeString::fromUTF8(matching).trim());
  std::vector<SupportFAQItem> found;
  for (const SupportFAQItem item : orderedSupportFAQItems()) {
    std::string joined = byKey.at(questionKey(item));
    joined += ' ';
    joined += byKey.at(answerKey(item, false));
    if (icuFolded(icu::UnicodeString::fromUTF8(joined)).indexOf(needle) >= 0) found.push_back(item);
  }
  return found;
}

std::vector<SupportFAQItem> itemsOf(const std::vector<SupportFAQSection>& sections) {
  std::vector<SupportFAQItem> items;
  for (const SupportFAQSection& section : sections) items.insert(items.end(), section.items.begin(), section.items.end());
  std::sort(items.begin(), items.end());
  return items;
}

void PlainICUFoldAndScan(benchmark::State& state) {
  const auto& byKey = texts();
  const auto resolve = [&](VeskStringKey key) { return byKey.at(key); };
  for (const char* matching : {query, "sign in AGAIN", "\xC3\x9C" "BERPRUFEN"}) {
    std::vector<SupportFAQItem> byHand = searchByHand(byKey, matching);
    std::sort(byHand.begin(), byHand.end());
    if (byHand != itemsOf(SupportFAQSearch::sections(matching, false, resolve))) std::abort();
  }
  for (auto _ : state) benchmark::DoNotOptimize(searchByHand(byKey, query));
}
BENCHMARK(PlainICUFoldAndScan);

}  // namespace
