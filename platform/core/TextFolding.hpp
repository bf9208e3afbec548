#pragma once

// Folding for searches that ignore letter case and accents, as the
// platform's string folding does with its case- and diacritic-insensitive
// options together.

#include <optional>
#include <string>
#include <string_view>

namespace vesk::platform::text {

// The text decomposed, stripped of non-spacing marks, fully case-folded and
// recomposed to NFC: "Café" and "CAFE" both give "cafe", "Straße" gives
// "strasse". With `turkic`, the dotted and dotless I fold as Turkish and
// Azerbaijani do ("I" gives "ı"). Invalid UTF-8 is read as U+FFFD. None
// when ICU cannot take the text (longer than its 32-bit lengths) or fails on
// it (a folded or normalized form that overflows them). Safe from any
// thread.
std::optional<std::string> foldedForSearch(std::string_view text, bool turkic);

// The text fully case-folded (the default folding, marks kept) and
// recomposed to NFC, so two texts that differ only in letter case or in
// their normalization fold alike: "É" and "é" both give "é", "STRASSE" and
// "straße" both "strasse". Invalid UTF-8 is read as U+FFFD. None, as for
// foldedForSearch, when ICU cannot take the text or fails on it. Safe from
// any thread.
std::optional<std::string> foldedCase(std::string_view text);

// True when the process's locale (LC_ALL, else LC_CTYPE, else LANG; the
// first one set and not empty) names the language "tr" or "az", whose case
// folding is Turkic. Read afresh on each call.
bool systemLocaleFoldsTurkic();

}  // namespace vesk::platform::text
