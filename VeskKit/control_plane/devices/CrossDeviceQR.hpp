#pragma once

// The links a signed-in device scans to help another device sign in, and the
// two readers of scanned text. Scanned text comes from anywhere: the readers
// never fail loudly, they answer false or nothing.
//
//   invitation  vesk://invite?t=<invitation token>      (any path)
//   approval    vesk://approve?code=<code to approve>    (any path)
//   television  https://<tvHost>/tv?code=<user code>     (that path exactly)
//
// The two readers compare differently on purpose: isInvite ignores the
// letter case of scheme and host, approveCode does not.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "BuildSettings.hpp"

namespace vesk::CrossDeviceQR {

inline constexpr std::string_view inviteScheme = "vesk";
inline constexpr std::string_view inviteHost = "invite";
inline constexpr std::string_view inviteTokenQuery = "t";
// On inviteScheme.
inline constexpr std::string_view approveHost = "approve";
inline constexpr std::string_view approveCodeQuery = "code";
inline constexpr std::string_view tvScheme = "https";
// The service's web host (the build setting VESK_TV_HOST).
inline constexpr std::string_view tvHost = buildSettings::tvHost;
inline constexpr std::string_view tvPath = "/tv";
// The longest code either link may carry, in characters.
inline constexpr std::size_t maximumCodeLength = 32;

// True for an invitation link: a URI reference whose scheme is "vesk" and
// whose host is "invite", both in any letter case, with at least one query
// item named exactly "t" that has a non-empty value (an empty "t" is skipped
// and the search goes on). Port, user, password, path and other items are
// not looked at.
bool isInvite(std::string_view text);

// The code to approve, read from an approval or television link; nothing
// for any other text. The first query item named exactly "code" decides
// (later ones are never looked at): it must have a value of 1 to 32
// characters, after the link's own percent-decoding.
//  - Approval link (scheme "vesk" and host "approve", exactly): the value as
//    it is, whatever its case or letters.
//  - Television link (scheme "https" and host tvHost exactly, no port, no
//    user, no password, path exactly "/tv"): the value upper-cased, without
//    "-" and whitespace, must be eight letters of the device grant's
//    alphabet; the result is their display form "BCDF-GHJK".
std::optional<std::string> approveCode(std::string_view text);

}  // namespace vesk::CrossDeviceQR
