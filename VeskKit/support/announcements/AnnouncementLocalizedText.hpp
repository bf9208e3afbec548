#pragma once

// The choice between an announcement's default-language text and its
// English text, which the app makes by whether the user prefers English.
// The English text is taken only when English is preferred and the English
// text is there, even when it is empty.

#include <optional>
#include <string>

namespace vesk {

class AnnouncementLocalizedText {
 public:
  virtual std::string localizedTitle(bool preferEnglish) const = 0;
  virtual std::string localizedBody(bool preferEnglish) const = 0;

 protected:
  AnnouncementLocalizedText() = default;
  AnnouncementLocalizedText(const AnnouncementLocalizedText&) = default;
  AnnouncementLocalizedText& operator=(const AnnouncementLocalizedText&) = default;
  ~AnnouncementLocalizedText() = default;

  // The rule both texts follow.
  static const std::string& chosenText(bool preferEnglish, const std::string& text,
                                       const std::optional<std::string>& english) {
    return preferEnglish && english ? *english : text;
  }
};

}  // namespace vesk
