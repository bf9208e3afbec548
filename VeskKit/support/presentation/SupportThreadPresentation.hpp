#pragma once

// The rows of a ticket's thread: above each message, whether a day
// separator and the author's name stand.

#include <optional>
#include <string>
#include <vector>

#include "VeskKit/foundations/VeskStringKey.hpp"
#include "VeskKit/support/presentation/SupportDayLabel.hpp"
#include "VeskKit/support/presentation/SupportThreadMessage.hpp"
#include "platform/core/Calendar.hpp"

namespace vesk {

struct SupportThreadRow {
  SupportThreadMessage message;
  bool showsDaySeparator;
  bool showsAuthor;

  const std::string& id() const { return message.localID; }

  // The separator's label for the message's date, read against the current
  // date in the system's calendar at the moment of reading (not the
  // calendar the rows were made with); none without a separator or a date.
  std::optional<SupportDayLabel> daySeparator() const;
  // The same against a given now and calendar.
  std::optional<SupportDayLabel> daySeparator(Date now, const platform::Calendar& calendar) const;
  // "tickets_author_you" for the user's messages, else "tickets_author_support".
  VeskStringKey authorKey() const;
  // Only stored (`sent`) messages with a date show their time.
  bool showsTime() const;

  friend bool operator==(const SupportThreadRow&, const SupportThreadRow&) = default;
};

struct SupportThreadPresentation {
  SupportThreadPresentation() = delete;

  // One row per message, in order. A separator stands above the first
  // message when it has a date, and above a later one when it and the one
  // before both have dates on different days of `calendar`. The author
  // shows above the first message, under a separator, and where the author
  // changes.
  static std::vector<SupportThreadRow> rows(const std::vector<SupportThreadMessage>& messages,
                                            const platform::Calendar& calendar);
};

}  // namespace vesk
