#include "VeskKit/tunnel_config/country_packs/CountryPackVerifier.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "BuildSettings.hpp"
#include "VeskKit/tunnel_config/country_packs/PackJSON.hpp"
#include "platform/net/Hex.hpp"
#include "platform/net/SHA256.hpp"

namespace vesk {

namespace {

using platform::ByteView;
using platform::Bytes;

constexpr std::int64_t secondsPerDay = 86400;
constexpr std::size_t maxAddresses = 8;

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerLetter(char c) { return c >= 'a' && c <= 'z'; }
bool isHostByte(char c) { return isLowerLetter(c) || isAsciiDigit(c) || c == '-' || c == '.'; }

// The six-bit value of a standard base64 digit, or -1.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The 64 signature bytes of the file's "sig": 86 base64 digits, then "==".
// The last digit's four low bits fall outside the 64 bytes and are dropped
// whatever they hold.
std::optional<Bytes> decodeSignature(std::string_view text) {
  constexpr std::size_t digits = 86;
  if (text.size() != digits + 2 || text[digits] != '=' || text[digits + 1] != '=') return std::nullopt;
  Bytes out;
  out.reserve(64);
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int value = base64Value(text[i]);
    if (value < 0) return std::nullopt;
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
      accumulator &= (1u << bits) - 1;
    }
  }
  if (out.size() != 64) return std::nullopt;
  return out;
}

struct SignatureFile {
  std::string kid;
  Bytes signature;
};

SignatureFile readSignatureFile(ByteView bytes) {
  const CountryPackError bad(CountryPackError::badSigFile);
  PackJSON json;
  try {
    json = PackJSON::parse(bytes);
  } catch (const PackJSON::Invalid&) {
    throw bad;
  }
  if (json.object() == nullptr) throw bad;
  const PackJSON* kid = json.member("kid");
  if (kid == nullptr || kid->string() == nullptr) throw bad;
  const PackJSON* sig = json.member("sig");
  if (sig == nullptr || sig->string() == nullptr) throw bad;
  const std::string_view kidText = *kid->string();
  if (kidText.size() != 8 || !std::all_of(kidText.begin(), kidText.end(), isLowerHex)) throw bad;
  std::optional<Bytes> signature = decodeSignature(*sig->string());
  if (!signature) throw bad;
  return {std::string(kidText), std::move(*signature)};
}

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Seconds since 1970-01-01T00:00:00Z of an exact "YYYY-MM-DDTHH:MM:SSZ".
std::optional<std::int64_t> parseTime(std::string_view text) {
  if (text.size() != 20) return std::nullopt;
  static constexpr char shape[] = "dddd-dd-ddTdd:dd:ddZ";
  for (std::size_t i = 0; i < 20; ++i) {
    if (shape[i] == 'd' ? !isAsciiDigit(text[i]) : text[i] != shape[i]) return std::nullopt;
  }
  const auto field = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
  const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
  if (second >= 60 || minute >= 60 || hour >= 24 || month < 1 || month > 12) return std::nullopt;
  static constexpr int monthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int length = month == 2 && isLeapYear(year) ? 29 : monthLengths[month - 1];
  if (day < 1 || day > length) return std::nullopt;
  return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * secondsPerDay +
         hour * 3600 + minute * 60 + second;
}

// An HTTPS address as packs give them: lower-case DNS host, optional port,
// and (only where allowed) a path of printable bytes without a fragment.
bool isValidAddress(std::string_view text, bool pathAllowed) {
  static constexpr std::string_view scheme = "https://";
  if (text.size() <= 8 || text.compare(0, scheme.size(), scheme) != 0) return false;
  std::size_t i = scheme.size();
  const std::size_t hostStart = i;
  while (i < text.size() && isHostByte(text[i])) ++i;
  const std::string_view host(text.data() + hostStart, i - hostStart);
  if (host.empty()) return false;
  std::string_view port;
  if (i < text.size() && text[i] == ':') {
    const std::size_t portStart = ++i;
    while (i < text.size() && isAsciiDigit(text[i])) ++i;
    port = std::string_view(text.data() + portStart, i - portStart);
    if (port.empty() || port.size() > 5) return false;
  }
  if (i < text.size()) {
    if (!pathAllowed || text[i] != '/') return false;
    for (std::size_t k = i + 1; k < text.size(); ++k) {
      const auto c = static_cast<unsigned char>(text[k]);
      if (c < 0x21 || c > 0x7E || c == '#') return false;
    }
  }
  if (host.size() > 253) return false;
  std::size_t labels = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    const bool last = dot == std::string_view::npos;
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    if (last && (label.size() < 2 || !std::all_of(label.begin(), label.end(), isLowerLetter))) return false;
    ++labels;
    if (last) break;
    start = dot + 1;
  }
  if (labels < 2) return false;
  if (!port.empty()) {
    if (port.front() == '0') return false;
    int value = 0;
    for (const char c : port) value = value * 10 + (c - '0');
    if (value < 1 || value > 65535) return false;
  }
  return true;
}

bool isWhole(double value) { return std::floor(value) == value; }

std::vector<std::string> readAddresses(const PackJSON* member, bool pathAllowed, CountryPackError failure) {
  const PackJSON::Array* list = member == nullptr ? nullptr : member->array();
  if (list == nullptr || list->empty() || list->size() > maxAddresses) throw failure;
  std::vector<std::string> out;
  out.reserve(list->size());
  for (const PackJSON& entry : *list) {
    const std::string_view* text = entry.string();
    if (text == nullptr || !isValidAddress(*text, pathAllowed)) throw failure;
    out.emplace_back(*text);
  }
  return out;
}

CountryPackProfile readProfile(const PackJSON* value) {
  const PackJSON::Object* members = value == nullptr ? nullptr : value->object();
  if (members == nullptr || members->empty()) throw CountryPackError(CountryPackError::badProfile);

  CountryPackProfile profile;
  const PackJSON* ladder = value->member("ladder");
  if (ladder == nullptr || ladder->array() == nullptr) throw CountryPackError(CountryPackError::badProfile);
  for (const PackJSON& entry : *ladder->array()) {
    const std::string_view* name = entry.string();
    if (name == nullptr) throw CountryPackError(CountryPackError::badProfile);
    const auto& known = CountryPackVerifier::protocols;
    if (std::find(known.begin(), known.end(), *name) == known.end()) continue;
    if (std::find(profile.ladder.begin(), profile.ladder.end(), *name) != profile.ladder.end()) {
      throw CountryPackError(CountryPackError::badProfile);
    }
    profile.ladder.emplace_back(*name);
  }
  if (profile.ladder.empty()) throw CountryPackError(CountryPackError::ladderEmpty);

  const PackJSON* wait = value->member("handshake_wait_s");
  const std::optional<double> seconds = wait == nullptr ? std::nullopt : wait->number();
  if (!seconds || *seconds < 5 || *seconds > 30 || !isWhole(*seconds)) throw CountryPackError(CountryPackError::badWait);
  profile.handshakeWaitS = static_cast<int>(*seconds);

  profile.apiFronts = readAddresses(value->member("api_fronts"), false, CountryPackError::badFront);
  profile.packURLs = readAddresses(value->member("pack_urls"), true, CountryPackError::badPackURL);

  const PackJSON* entryRequired = value->member("entry_required");
  const std::optional<bool> required = entryRequired == nullptr ? std::nullopt : entryRequired->boolean();
  if (!required) throw CountryPackError(CountryPackError::badProfile);
  profile.entryRequired = *required;
  return profile;
}

bool isCountryCode(std::string_view code) {
  return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

CountryPackVerifier::Keys keysFromSetting(std::string_view setting) {
  CountryPackVerifier::Keys keys;
  while (!setting.empty()) {
    const std::size_t comma = setting.find(',');
    const std::string_view hex = setting.substr(0, comma);
    if (const auto raw = platform::bytesFromHex(hex, platform::HexLetters::lowerCase)) {
      if (auto key = platform::Ed25519PublicKey::fromRaw(*raw)) {
        keys.insert_or_assign(CountryPackVerifier::keyID(*key), std::move(*key));
      }
    }
    setting = comma == std::string_view::npos ? std::string_view() : setting.substr(comma + 1);
  }
  return keys;
}

}  // namespace

const CountryPackVerifier::Keys& CountryPackVerifier::productionKeys() {
  static const Keys keys = keysFromSetting(buildSettings::countryPackKeysHex);
  return keys;
}

CountryPackVerifier::CountryPackVerifier(const Keys& keys) {
  for (const auto& [id, key] : keys) {
    if (id == keyID(key)) keys_.emplace(id, key);
  }
}

std::string CountryPackVerifier::keyID(const platform::Ed25519PublicKey& key) {
  const platform::SHA256Digest digest = platform::SHA256::hash(key.rawRepresentation());
  return platform::hexString(ByteView(digest).first(4));
}

CountryPack CountryPackVerifier::verify(ByteView pack, ByteView signature, std::int64_t minSerial, Date now) const {
  if (pack.size() > maxPackBytes) throw CountryPackError(CountryPackError::tooLarge);
  if (signature.size() > maxSignatureFileBytes) throw CountryPackError(CountryPackError::badSigFile);
  const SignatureFile file = readSignatureFile(signature);
  const auto key = keys_.find(file.kid);
  if (key == keys_.end()) throw CountryPackError(CountryPackError::unknownKid);
  if (!key->second.isValidSignature(file.signature, pack)) throw CountryPackError(CountryPackError::badSignature);
  CountryPack result = parsePack(pack);
  if (!(now < result.expiresAt)) throw CountryPackError(CountryPackError::expired);
  if (result.issuedAt > now.addingTimeInterval(static_cast<double>(maxFutureSkew))) {
    throw CountryPackError(CountryPackError::notYetValid);
  }
  if (result.serial < minSerial) throw CountryPackError(CountryPackError::rollback);
  return result;
}

CountryPack CountryPackVerifier::parsePack(ByteView bytes) {
  if (bytes.size() > maxPackBytes) throw CountryPackError(CountryPackError::tooLarge);
  PackJSON json;
  try {
    json = PackJSON::parse(bytes);
  } catch (const PackJSON::Invalid&) {
    throw CountryPackError(CountryPackError::badJSON);
  }
  if (json.object() == nullptr) throw CountryPackError(CountryPackError::badJSON);

  const PackJSON* v = json.member("v");
  if (v == nullptr || v->number() != 1.0) throw CountryPackError(CountryPackError::badVersion);

  const PackJSON* serialMember = json.member("serial");
  const std::optional<double> serial = serialMember == nullptr ? std::nullopt : serialMember->number();
  if (!serial || !isWhole(*serial) || *serial < 0 || *serial > static_cast<double>(maxSerial)) {
    throw CountryPackError(CountryPackError::badSerial);
  }

  const auto readTime = [&](std::string_view name) {
    const PackJSON* member = json.member(name);
    const std::string_view* text = member == nullptr ? nullptr : member->string();
    const std::optional<std::int64_t> seconds = text == nullptr ? std::nullopt : parseTime(*text);
    if (!seconds) throw CountryPackError(CountryPackError::badTime);
    return *seconds;
  };
  const std::int64_t issuedAt = readTime("issued_at");
  const std::int64_t expiresAt = readTime("expires_at");
  const std::int64_t lifetime = expiresAt - issuedAt;
  if (lifetime < 1 || lifetime > maxLifetime) throw CountryPackError(CountryPackError::lifetime);

  CountryPack pack;
  pack.v = 1;
  pack.serial = static_cast<std::int64_t>(*serial);
  pack.issuedAt = Date::fromUnixSeconds(static_cast<double>(issuedAt));
  pack.expiresAt = Date::fromUnixSeconds(static_cast<double>(expiresAt));
  pack.defaultProfile = readProfile(json.member("default"));

  const PackJSON* profiles = json.member("profiles");
  if (profiles == nullptr || profiles->object() == nullptr) throw CountryPackError(CountryPackError::badProfile);
  for (const auto& [code, profile] : *profiles->object()) {
    if (!isCountryCode(code)) throw CountryPackError(CountryPackError::badCountry);
    pack.profiles.emplace(code, readProfile(&profile));
  }
  return pack;
}

}  // namespace vesk
