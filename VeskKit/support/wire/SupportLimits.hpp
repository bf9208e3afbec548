#pragma once

// The control plane's size limits for support requests, published for the
// apps' input fields. The kit enforces only three of them: the diagnostics
// cap when asked (SupportDiagnostics::fitsServerCap), the shortest message
// in the form presentation, and the attachment size in the upload call. The
// others are the server's to refuse, with an error word.

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

struct SupportLimits {
  SupportLimits() = delete;

  // Bytes of UTF-8.
  static constexpr std::size_t subjectBytes = 200;
  static constexpr std::size_t bodyBytes = 5000;
  static constexpr std::size_t contactEmailBytes = 254;
  static constexpr std::size_t appVersionBytes = 32;
  static constexpr std::size_t localeBytes = 35;
  // The encoded diagnostics object.
  static constexpr std::size_t diagnosticsBytes = 1024;
  // Unicode scalar values.
  static constexpr std::size_t replyBodyRunes = 5000;
  // User-perceived characters of a new contact or bug message.
  static constexpr std::size_t minimumBodyCharacters = 8;
  static constexpr std::size_t attachmentBytes = 3 * 1024 * 1024;

  // "image/png", "image/jpeg", "image/webp", in this order: the image types
  // meant for attachments. Built once, on first use, safely from any thread.
  static const std::vector<std::string>& attachmentMIMETypes();
};

}  // namespace vesk
