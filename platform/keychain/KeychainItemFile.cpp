#include "platform/keychain/KeychainItemFile.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>

#include "platform/net/Base64.hpp"
#include "platform/net/Hex.hpp"

namespace vesk::platform {

namespace {

constexpr std::string_view genericPasswordWord = "generic-password";
constexpr std::string_view keyWord = "key";
constexpr std::string_view afterFirstUnlockWord = "after-first-unlock-this-device-only";

void wipe(std::string& text) {
  platform::wipe(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
}

// Reads one flat JSON object of texts and integers, keeping only the known
// members; anything nested, null, boolean, fractional or repeated fails the
// whole document. The texts are wiped when the reader goes away.
class FlatObjectReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  using Value = std::variant<std::string, std::int64_t>;

  ~FlatObjectReader() override {
    for (auto& [name, value] : members_) {
      if (auto* text = std::get_if<std::string>(&value)) wipe(*text);
    }
  }

  const Value* member(const std::string& name) const {
    const auto it = members_.find(name);
    return it == members_.end() ? nullptr : &it->second;
  }
  const std::string* text(const std::string& name) const {
    const Value* value = member(name);
    return value ? std::get_if<std::string>(value) : nullptr;
  }

  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t value) override { return keep(Value(std::int64_t{value})); }
  bool number_unsigned(number_unsigned_t value) override {
    if (value > static_cast<number_unsigned_t>(INT64_MAX)) return false;
    return keep(Value(static_cast<std::int64_t>(value)));
  }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool string(string_t& value) override {
    const bool kept = keep(Value(std::move(value)));
    wipe(value);
    return kept;
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return depth_++ == 0; }
  bool key(string_t& name) override {
    if (!seen_.insert(name).second) return false;
    key_ = name;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool keep(Value value) {
    if (depth_ != 1) return false;
    static const std::array<std::string_view, 9> known = {"version", "class",      "service", "account", "tag",
                                                          "accessGroup", "accessible", "id",      "data"};
    for (const auto name : known) {
      if (key_ == name) {
        members_.insert_or_assign(key_, std::move(value));
        return true;
      }
    }
    if (auto* text = std::get_if<std::string>(&value)) wipe(*text);
    return true;
  }

  int depth_ = 0;
  std::string key_;
  std::set<std::string> seen_;
  std::map<std::string, Value> members_;
};

// Appends a JSON text literal of `text`.
void appendQuoted(std::string& out, std::string_view text) { out += nlohmann::json(std::string(text)).dump(); }

}  // namespace

SecureBytes KeychainItemFile::encode(const KeychainItemRecord& record) {
  const KeychainQuery& query = record.query;
  std::string head = "{\"version\":1,\"class\":";
  if (query.itemClass == KeychainItemClass::genericPassword) {
    appendQuoted(head, genericPasswordWord);
    head += ",\"service\":";
    appendQuoted(head, query.service);
    head += ",\"account\":";
    appendQuoted(head, query.account);
  } else {
    appendQuoted(head, keyWord);
    head += ",\"tag\":";
    appendQuoted(head, hexString(query.applicationTag));
  }
  if (query.accessGroup) {
    head += ",\"accessGroup\":";
    appendQuoted(head, *query.accessGroup);
  }
  if (query.accessible) {
    head += ",\"accessible\":";
    appendQuoted(head, afterFirstUnlockWord);
  }
  head += ",\"id\":";
  appendQuoted(head, hexString(record.id));
  head += ",\"data\":\"";
  std::string data = base64::encode(record.secret.view());
  constexpr std::string_view tail = "\"}\n";

  // One buffer of the final size, so the secret is never left behind in a
  // reallocated one.
  SecureBytes out(head.size() + data.size() + tail.size());
  auto* cursor = out.data();
  for (const std::string_view part : {std::string_view(head), std::string_view(data), tail}) {
    std::copy(part.begin(), part.end(), cursor);
    cursor += part.size();
  }
  wipe(data);
  return out;
}

std::optional<KeychainItemRecord> KeychainItemFile::decode(std::string_view text) {
  if (text.size() > maxSize) return std::nullopt;
  FlatObjectReader reader;
  if (!nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true)) return std::nullopt;

  const auto* version = reader.member("version");
  if (!version || *version != FlatObjectReader::Value(std::int64_t{1})) return std::nullopt;
  const std::string* itemClass = reader.text("class");
  const std::string* id = reader.text("id");
  const std::string* data = reader.text("data");
  if (!itemClass || !id || !data) return std::nullopt;

  KeychainItemRecord record;
  if (*itemClass == genericPasswordWord) {
    const std::string* service = reader.text("service");
    const std::string* account = reader.text("account");
    if (!service || !account || reader.member("tag")) return std::nullopt;
    record.query = KeychainQuery::genericPassword(*service, *account);
  } else if (*itemClass == keyWord) {
    const std::string* tag = reader.text("tag");
    if (!tag || reader.member("service") || reader.member("account")) return std::nullopt;
    auto tagBytes = bytesFromHex(*tag, HexLetters::lowerCase);
    if (!tagBytes) return std::nullopt;
    record.query = KeychainQuery::key(std::move(*tagBytes));
  } else {
    return std::nullopt;
  }
  if (const auto* group = reader.member("accessGroup")) {
    const auto* groupText = std::get_if<std::string>(group);
    if (!groupText) return std::nullopt;
    record.query.accessGroup = *groupText;
  }
  if (const auto* accessible = reader.member("accessible")) {
    if (*accessible != FlatObjectReader::Value(std::string(afterFirstUnlockWord))) return std::nullopt;
    record.query.accessible = KeychainAccessibility::afterFirstUnlockThisDeviceOnly;
  }
  if (!record.query.isWellFormed()) return std::nullopt;

  auto idBytes = bytesFromHex(*id, HexLetters::lowerCase);
  if (!idBytes || idBytes->size() != KeychainReference::idSize) return std::nullopt;
  record.id = std::move(*idBytes);

  auto secret = base64::decode(*data);
  if (!secret) return std::nullopt;
  record.secret = SecureBytes(*secret);
  platform::wipe(*secret);
  if (record.secret.size() > Keychain::maxDataSize) return std::nullopt;
  return record;
}

}  // namespace vesk::platform
