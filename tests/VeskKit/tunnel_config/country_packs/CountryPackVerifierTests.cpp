/*
 * Runs signed country packs and their signature files through CountryPackVerifier and compares the
 * one-word error that comes out with an expected word. Pack text is built from PackJSONText and
 * ProfileJSON, whose members hold raw JSON, so a test can spoil one value and leave the rest good.
 * From there it takes one of two routes: verifiedOutcome signs the text and runs the whole of
 * verify, while contentOutcome hands it to parsePack, which takes no signature, time or serial
 * floor. Many expectations lean on the order of the checks, since a pack with two faults must
 * report the earlier one.
 */
#include "VeskKit/tunnel_config/country_packs/CountryPackVerifier.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "platform/net/Base64.hpp"
#include "platform/net/Hex.hpp"
#include "tests/VeskKit/tunnel_config/country_packs/PackFixture.hpp"

namespace vesk {
namespace {

using namespace vesk::testing;
using Code = CountryPackError::Code;

// The word verify throws, or "ok".
std::string outcome(const CountryPackVerifier& verifier, std::string_view pack, std::string_view signature,
                    std::int64_t minSerial, Date now) {
  // Only CountryPackError is turned into a word. Any other exception leaves this function and
  // fails the test that called it.
  try {
    verifier.verify(platform::asBytes(pack), platform::asBytes(signature), minSerial, now);
    return "ok";
  } catch (const CountryPackError& error) {
    return std::string(error.rawValue());
  }
}

// Signs whatever text it is given with the fixture's signer, so an edited pack still has a
// matching signature and only later checks can refuse it. The defaults keep the last checks quiet:
// a serial floor of 0 and a time one hour after issue.
std::string verifiedOutcome(std::string_view pack, std::int64_t minSerial = 0,
                            Date now = issued().addingTimeInterval(3600)) {
  return outcome(packVerifier(), pack, signatureFile(pack), minSerial, now);
}

// The word parsePack throws for the content, or "ok".
std::string contentOutcome(const std::string& pack) {
  // With no signature, clock or serial floor passed in, a failure here comes from the pack's own
  // text. That lets a table spoil content without signing each row.
  try {
    CountryPackVerifier::parsePack(platform::asBytes(pack));
    return "ok";
  } catch (const CountryPackError& error) {
    return std::string(error.rawValue());
  }
}

// Goes through rawValue, so rows can name the enumerator while the comparison is still made on the
// text that outcome returns.
std::string word(Code code) { return std::string(CountryPackError(code).rawValue()); }

// RFC 8032, section 7.1, tests 1 to 3: secret seed, public key, message,
// signature.
struct RFC8032Vector {
  // All four members are hex text. Seed and public key are 64 digits for 32 bytes, the signature
  // is 128 digits for 64 bytes, and the messages are 0, 1 and 2 bytes long.
  const char* seed;
  const char* publicKey;
  const char* message;
  const char* signature;
};
constexpr RFC8032Vector rfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

// The vectors' messages are no packs: a valid signature gets past the
// signature check and stops at "bad_json", any change stops at
// "bad_signature", an id no key has at "unknown_kid".
TEST(CountryPackVerifierTests, RFC8032VectorsThroughTheVerifiersKeys) {
  // The ids are written out and not taken from keyID, so a change in how keyID derives them fails
  // here. Signature files name their key by this id, so such a change would also cut off files
  // already issued.
  const char* expectedIDs[] = {"21fe31df", "39f713d0", "dac073e0"};
  CountryPackVerifier::Keys keys;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto key = platform::Ed25519PublicKey::fromRaw(fromHex(rfc8032[i].publicKey));
    // Has to be an ASSERT, because the next lines dereference the key.
    ASSERT_TRUE(key);
    EXPECT_EQ(CountryPackVerifier::keyID(*key), expectedIDs[i]);
    keys.emplace(expectedIDs[i], *key);
  }
  const CountryPackVerifier verifier(keys);
  // The constructor drops keys whose id does not match, so a count of 3 shows that all were kept
  // and that an "unknown_kid" below is due to the file's id.
  ASSERT_EQ(verifier.keys().size(), 3u);

  for (std::size_t i = 0; i < 3; ++i) {
    const RFC8032Vector& v = rfc8032[i];
    // The test signer reproduces the vector, so packs it signs below are
    // signed as the service would.
    const Ed25519TestSigner signer = Ed25519TestSigner::fromSeed(fromHex(v.seed));
    EXPECT_EQ(platform::hexString(signer.publicKey()), v.publicKey);
    EXPECT_EQ(platform::hexString(signer.sign(fromHex(v.message))), v.signature);

    const std::string message = platform::string(fromHex(v.message));
    const platform::Bytes signature = fromHex(v.signature);
    // The time has no influence in this loop: each call stops at the content or earlier, before
    // the validity period is looked at.
    const Date now = issued();
    // The first message is empty, so this also shows that an empty pack gets as far as the JSON
    // check when its signature is right.
    EXPECT_EQ(outcome(verifier, message, signatureFileFor(expectedIDs[i], signature), 0, now), "bad_json") << i;

    platform::Bytes altered = signature;
    // Flips a single bit and keeps the length at 64 bytes, so the signature file stays well formed
    // and the failure has to come from the signature check itself.
    altered[7] ^= 0x01;
    EXPECT_EQ(outcome(verifier, message, signatureFileFor(expectedIDs[i], altered), 0, now), "bad_signature") << i;
    EXPECT_EQ(outcome(verifier, message + " ", signatureFileFor(expectedIDs[i], signature), 0, now), "bad_signature")
        << i;
    // Another trusted key does not verify it.
    EXPECT_EQ(outcome(verifier, message, signatureFileFor(expectedIDs[(i + 1) % 3], signature), 0, now),
              "bad_signature") << i;
    EXPECT_EQ(outcome(verifier, message, signatureFileFor("00000000", signature), 0, now), "unknown_kid") << i;
  }
}

// The verifier works out each key's id again and keeps an entry only if it is filed under exactly
// that id. Of the four entries one survives: the second holds the wrong key, the third has a
// made-up id, and the fourth is the right id in upper case.
TEST(CountryPackVerifierTests, KeysFiledUnderAnotherIDAreDropped) {
  const auto first = *platform::Ed25519PublicKey::fromRaw(fromHex(rfc8032[0].publicKey));
  const auto second = *platform::Ed25519PublicKey::fromRaw(fromHex(rfc8032[1].publicKey));
  CountryPackVerifier::Keys keys;
  keys.emplace("21fe31df", first);
  keys.emplace("39f713d0", first);  // the second key's id, the first key
  keys.emplace("00000000", second);
  keys.emplace("21FE31DF", first);
  const CountryPackVerifier verifier(keys);
  ASSERT_EQ(verifier.keys().size(), 1u);
  EXPECT_EQ(verifier.keys().begin()->first, "21fe31df");

  // A pack signed with the second key under its own id finds no key.
  const Ed25519TestSigner signer = Ed25519TestSigner::fromSeed(fromHex(rfc8032[1].seed));
  const std::string pack = PackJSONText{}.text();
  // The signature file carries the second key's real id. That id was in the map, but over the
  // first key, and was dropped, so the answer is "unknown_kid" and not "bad_signature".
  EXPECT_EQ(outcome(verifier, pack, signatureFile(pack, signer), 0, issued()), "unknown_kid");
}

TEST(CountryPackVerifierTests, ASignedPackReadsInFull) {
  const std::string pack = PackJSONText{}.text();
  // Two limits are met exactly here: the serial floor equals the pack's serial, 42, and the time
  // equals the moment of issue. Both must pass.
  const CountryPack verified =
      packVerifier().verify(platform::asBytes(pack), platform::asBytes(signatureFile(pack)), 42, issued());

  CountryPack expected;
  expected.v = 1;
  expected.serial = 42;
  expected.issuedAt = issued();
  expected.expiresAt = expires();
  // The members are positional: ladder, wait, front addresses, pack addresses, entry flag. A
  // reordering of the struct has to be followed here and in the German profile below.
  expected.defaultProfile = {{"wireguard", "amneziawg"}, 10, {"https://front.vesk.example"},
                             {"https://packs.vesk.example/v1/pack.json"}, false};
  expected.profiles["DE"] = {{"xray-reality", "wireguard"}, 20, {"https://front.vesk.example"},
                             {"https://packs.vesk.example/v1/pack.json"}, true};
  // Compares the whole struct, so a member that the parser mixes up between the default and the
  // German profile shows: the two differ in ladder, wait and entry flag.
  EXPECT_EQ(verified, expected);
}

TEST(CountryPackVerifierTests, ProductionKeysComeFromTheBuildSetting) {
  // The default build names no key: every pack is refused by its key id.
  if (!CountryPackVerifier::productionKeys().empty()) GTEST_SKIP() << "this build names country-pack keys";
  const CountryPackVerifier verifier(CountryPackVerifier::productionKeys());
  const std::string pack = PackJSONText{}.text();
  EXPECT_EQ(outcome(verifier, pack, signatureFile(pack), 0, issued()), "unknown_kid");
}

// One row per error, in the order the checks run; each pack fails that one
// check and would pass every other.
TEST(CountryPackVerifierTests, EachErrorFromAPackThatFailsOnlyItsCheck) {
  // Rows are aggregates with defaults, so each names only what it spoils. The default floor of 42
  // is the pack's own serial and the default time lies an hour into its period, so neither check
  // fires unless a row changes it.
  struct Case {
    Code expected;
    std::string pack;
    std::string signature = {};  // empty: a valid signature of the pack
    std::int64_t minSerial = 42;
    Date now = issued().addingTimeInterval(3600);
  };
  // Starts from a fresh good pack on each call and applies one change, so rows cannot influence
  // each other.
  const auto pack = [](const std::function<void(PackJSONText&)>& change) {
    PackJSONText text;
    change(text);
    return text.text();
  };
  // Does the same one level down: it changes one member of a good profile and puts the result in
  // as the pack's default profile.
  const auto defaultProfile = [&](const std::function<void(ProfileJSON&)>& change) {
    return pack([&](PackJSONText& p) {
      ProfileJSON profile;
      change(profile);
      p.defaultProfile = profile.text();
    });
  };
  const std::string good = PackJSONText{}.text();
  // A freshly generated key makes well-formed signature files, but its id is not among the
  // verifier's keys.
  const Ed25519TestSigner stranger = Ed25519TestSigner::generate();
  std::string padded = good;
  // Trailing spaces are legal after a JSON text, so the pack is still good apart from being one
  // byte over the limit.
  padded.resize(CountryPackVerifier::maxPackBytes + 1, ' ');
  std::string unpadded = signatureFile(good);
  // The Base64 text of a 64-byte signature ends in "==". Without it 86 digits are left, which
  // still hold all the data but are refused for their form.
  unpadded.erase(unpadded.find("=="), 2);

  // The badSignature row uses the right key over a text one space longer, so the key id is known
  // and only the signature fails. The last three rows keep the good pack and move the time or the
  // floor: at the expiry time, 86401 s before issue, which is one second over a day, and a floor
  // of 43 against serial 42.
  const Case cases[] = {
      {Code::tooLarge, padded},
      {Code::badSigFile, good, unpadded},
      {Code::unknownKid, good, signatureFile(good, stranger)},
      {Code::badSignature, good, signatureFile(good + " ")},
      {Code::badJSON, "[1]"},
      {Code::badVersion, pack([](PackJSONText& p) { p.v = "\"1\""; })},
      {Code::badSerial, pack([](PackJSONText& p) { p.serial = "42.5"; })},
      {Code::badTime, pack([](PackJSONText& p) { p.issuedAt = "\"2026-09-01T00:00:00.000Z\""; })},
      {Code::lifetime, pack([](PackJSONText& p) { p.expiresAt = p.issuedAt; })},
      {Code::badProfile, defaultProfile([](ProfileJSON& p) { p.entryRequired = "1"; })},
      {Code::badCountry, pack([](PackJSONText& p) { p.profiles = "{\"de\":" + germanProfile() + "}"; })},
      {Code::ladderEmpty, defaultProfile([](ProfileJSON& p) { p.ladder = R"(["openvpn"])"; })},
      {Code::badWait, defaultProfile([](ProfileJSON& p) { p.wait = "4"; })},
      {Code::badFront, defaultProfile([](ProfileJSON& p) { p.fronts = R"(["https://front.vesk.example/"])"; })},
      {Code::badPackURL, defaultProfile([](ProfileJSON& p) { p.urls = R"(["http://packs.vesk.example/p"])"; })},
      {Code::expired, good, "", 42, expires()},
      {Code::notYetValid, good, "", 42, issued().addingTimeInterval(-86401)},
      {Code::rollback, good, "", 43},
  };
  // Forces a new error code to get a row of its own.
  ASSERT_EQ(std::size(cases), CountryPackError::caseCount);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Ties the enum's numbering to the check order: moving an enumerator without moving its check,
    // or the other way round, fails here.
    EXPECT_EQ(static_cast<std::size_t>(c.expected), i) << "rows follow the check order";
    // Signing is left to this point so that a row with a changed pack is signed over the changed
    // text. Otherwise it would stop at "bad_signature" before reaching its own check.
    const std::string signature = c.signature.empty() ? signatureFile(c.pack) : c.signature;
    EXPECT_EQ(outcome(packVerifier(), c.pack, signature, c.minSerial, c.now), word(c.expected));
  }
  // And the unchanged pack passes under the same conditions.
  EXPECT_EQ(verifiedOutcome(good, 42), "ok");
}

// Each input here fails at least two checks, and the word that comes back shows which one ran
// first. The earlier test cannot show this, since its packs have a single fault.
TEST(CountryPackVerifierTests, TheFirstFailingCheckDecides) {
  const std::string good = PackJSONText{}.text();
  std::string large = good;
  large.resize(CountryPackVerifier::maxPackBytes + 1, ' ');
  const std::string stranger = signatureFile(good, Ed25519TestSigner::generate());
  std::string longSignatureFile = stranger;
  // Well formed apart from its length and signed by an unknown key, so "bad_sig_file" below shows
  // that the size of the file is judged before its key id is looked up.
  longSignatureFile.resize(CountryPackVerifier::maxSignatureFileBytes + 1, ' ');
  const Date now = issued().addingTimeInterval(3600);

  EXPECT_EQ(outcome(packVerifier(), large, "not json", 0, now), "too_large");
  EXPECT_EQ(outcome(packVerifier(), good, longSignatureFile, 0, now), "bad_sig_file");
  EXPECT_EQ(outcome(packVerifier(), good, stranger, 0, now), "unknown_kid");
  // Neither text is a pack, and the signature belongs to the other one. The answer shows that the
  // signature is judged before the content.
  EXPECT_EQ(outcome(packVerifier(), "[1]", signatureFile("[2]"), 0, now), "bad_signature");
  // A floor of 43 would also give "rollback" for serial 42. The validity period is checked first,
  // at its end here and at its start in the next line.
  EXPECT_EQ(verifiedOutcome(good, 43, expires()), "expired");
  EXPECT_EQ(verifiedOutcome(good, 43, issued().addingTimeInterval(-86401)), "not_yet_valid");

  // Content: the default profile before the countries, countries in
  // ascending code order, a profile's members in a fixed order.
  const auto content = [](const std::string& defaultProfile, const std::string& profiles) {
    // Calls parsePack without a signature, as only the order within the content matters from here
    // on.
    PackJSONText text;
    text.defaultProfile = defaultProfile;
    text.profiles = profiles;
    return contentOutcome(text.text());
  };
  ProfileJSON badWait;
  badWait.wait = "31";
  ProfileJSON badFront;
  badFront.fronts = "[]";
  ProfileJSON emptyLadder;
  emptyLadder.ladder = "[]";
  const std::string good1 = ProfileJSON{}.text();
  // The default profile's wait wins over two faults in the country entry, its lower-case code and
  // its empty ladder.
  EXPECT_EQ(content(badWait.text(), "{\"de\":" + emptyLadder.text() + "}"), "bad_wait");
  // "DE" stands first in the text, yet the fault reported is that of "AB". The order comes from
  // sorting the codes, not from their place in the JSON.
  EXPECT_EQ(content(good1, "{\"DE\":" + badFront.text() + ",\"AB\":" + badWait.text() + "}"), "bad_wait");
  // Capital letters sort before small ones in ASCII, so "AB" is read before "de" and its front
  // fault comes out ahead of the bad code.
  EXPECT_EQ(content(good1, "{\"de\":" + good1 + ",\"AB\":" + badFront.text() + "}"), "bad_front");
  // Within one country the code is checked before the profile: "de" also has a bad front, but the
  // code decides.
  EXPECT_EQ(content(good1, "{\"AB\":" + good1 + ",\"de\":" + badFront.text() + "}"), "bad_country");
  // Walks down the order inside a profile. Each step repairs the fault just reported and leaves a
  // later one in place: repeated protocol, empty ladder, wait, fronts, pack addresses, and last
  // the entry flag.
  ProfileJSON everything;
  everything.ladder = "[\"wireguard\",\"wireguard\"]";
  everything.wait = "1";
  EXPECT_EQ(content(everything.text(), "{}"), "bad_profile");
  everything.ladder = "[]";
  EXPECT_EQ(content(everything.text(), "{}"), "ladder_empty");
  everything.ladder = ProfileJSON{}.ladder;
  everything.fronts = "[]";
  EXPECT_EQ(content(everything.text(), "{}"), "bad_wait");
  everything.wait = "10";
  everything.urls = "[]";
  EXPECT_EQ(content(everything.text(), "{}"), "bad_front");
  everything.fronts = ProfileJSON{}.fronts;
  everything.entryRequired = "";
  EXPECT_EQ(content(everything.text(), "{}"), "bad_pack_url");
  // The same walk for the pack's top level. Three values are bad at once and are repaired one by
  // one, which gives version, serial, then time.
  PackJSONText all;
  all.v = "2";
  all.serial = "-1";
  all.issuedAt = "\"x\"";
  EXPECT_EQ(contentOutcome(all.text()), "bad_version");
  all.v = "1";
  EXPECT_EQ(contentOutcome(all.text()), "bad_serial");
  all.serial = "1";
  EXPECT_EQ(contentOutcome(all.text()), "bad_time");
}

TEST(CountryPackVerifierTests, SizeLimitsAreInclusive) {
  std::string pack = PackJSONText{}.text();
  // Pads to exactly the limit, the largest size that must pass; one byte more is "too_large" in
  // the tests above.
  pack.resize(CountryPackVerifier::maxPackBytes, ' ');
  EXPECT_EQ(verifiedOutcome(pack), "ok");

  const std::string good = PackJSONText{}.text();
  std::string signature = signatureFile(good);
  // Pads with line ends, so this also shows that white space after the JSON object is accepted in
  // a signature file.
  signature.resize(CountryPackVerifier::maxSignatureFileBytes, '\n');
  EXPECT_EQ(outcome(packVerifier(), good, signature, 0, issued()), "ok");
}

TEST(CountryPackVerifierTests, SignatureFileForm) {
  const std::string pack = PackJSONText{}.text();
  // The signature is made here directly and not through signatureFile, so that its id and Base64
  // text can be altered separately.
  const platform::Bytes signature = packSigner().sign(platform::asBytes(pack));
  const std::string kid = kidOf(packSigner());
  const std::string sig = platform::base64::encode(signature);
  // 64 bytes are 21 groups of three, giving 84 digits, and one byte over, giving two digits and
  // "==". The index 85 used below is the last digit before the padding and relies on this length.
  ASSERT_EQ(sig.size(), 88u);
  std::string urlSafe = sig;
  for (char& c : urlSafe) c = c == '+' ? '-' : c == '/' ? '_' : c;
  std::string upperKid = kid;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : upperKid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The last digit carries two bits of the last byte; its four low bits are
  // dropped whatever they hold.
  std::string laxLast = sig;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The digit's value, 0 to 63, is its position in the Base64 alphabet.
  const auto lastValue = static_cast<int>(std::string_view(alphabet).find(sig[85]));
  // Keeps the two bits that count and sets the four others. "Q" is 16, so it becomes 16 | 15 = 31,
  // which is "f"; both decode to the same byte, and the signature must still pass.
  laxLast[85] = alphabet[(lastValue & 0x30) | 0x0F];
  std::string changedBits = sig;
  // Flips the lower of the two bits that count, so "Q" (16) becomes "A" (0). The form stays valid,
  // but the last signature byte changes by one, which must end in "bad_signature".
  changedBits[85] = alphabet[lastValue ^ 0x10];

  // Takes both values as raw JSON, so rows can pass null, a number or a list where a string is
  // expected.
  const auto file = [](const std::string& kidJSON, const std::string& sigJSON) {
    return jsonObject({{"kid", kidJSON}, {"sig", sigJSON}});
  };
  const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
  // Member order, extra members and outer white space do not matter. The key id must be exactly
  // eight lower-case hex digits: 7, 9, upper case and "g" are refused. The signature must be 86
  // standard digits and "==". The rows with "===" and with a leading space keep the length of 88,
  // so a length check alone would let them through, and the "AAAA" row is valid Base64 for 67
  // bytes.
  const struct {
    std::string file;
    const char* expected;
  } cases[] = {
      {file(quoted(kid), quoted(sig)), "ok"},
      {jsonObject({{"sig", quoted(sig)}, {"note", "[1,2]"}, {"kid", quoted(kid)}}), "ok"},
      {" \n" + file(quoted(kid), quoted(sig)) + "\n", "ok"},
      {file(quoted(kid), quoted(laxLast)), "ok"},
      {file(quoted(kid), quoted(changedBits)), "bad_signature"},
      {"", "bad_sig_file"},
      {"not json", "bad_sig_file"},
      {"[" + file(quoted(kid), quoted(sig)) + "]", "bad_sig_file"},
      {file(quoted(kid), quoted(sig)) + "x", "bad_sig_file"},
      {file("", quoted(sig)), "bad_sig_file"},
      {file("null", quoted(sig)), "bad_sig_file"},
      {file("12345678", quoted(sig)), "bad_sig_file"},
      {file(quoted(kid), ""), "bad_sig_file"},
      {file(quoted(kid), "[]"), "bad_sig_file"},
      {file(quoted(upperKid), quoted(sig)), "bad_sig_file"},
      {file(quoted(kid.substr(0, 7)), quoted(sig)), "bad_sig_file"},
      {file(quoted(kid + "0"), quoted(sig)), "bad_sig_file"},
      {file(quoted("0000000g"), quoted(sig)), "bad_sig_file"},
      {file(quoted(kid), quoted(sig.substr(0, 86))), "bad_sig_file"},
      {file(quoted(kid), quoted(sig.substr(0, 87))), "bad_sig_file"},
      {file(quoted(kid), quoted(urlSafe)), urlSafe == sig ? "ok" : "bad_sig_file"},
      {file(quoted(kid), quoted(sig.substr(0, 85) + "===")), "bad_sig_file"},
      {file(quoted(kid), quoted(" " + sig.substr(1))), "bad_sig_file"},
      {file(quoted(kid), quoted(sig + "==")), "bad_sig_file"},
      {file(quoted(kid), quoted("AAAA" + sig)), "bad_sig_file"},
  };
  // The pack and the time are good in all rows, so any word other than "ok" comes from the
  // signature file.
  for (const auto& c : cases) EXPECT_EQ(outcome(packVerifier(), pack, c.file, 0, issued()), c.expected) << c.file;
  // The signature used has both "+" or "/" somewhere, else the URL-safe row
  // proves nothing; the fixed key and pack make that so.
  EXPECT_NE(urlSafe, sig);
}

TEST(CountryPackVerifierTests, VersionAndSerial) {
  // Numbers are judged by value and not by spelling: 1.0 and 1e0 are version 1, 1e3 is a whole
  // serial and -0 counts as 0. The serial ends at 9007199254740991, which is 2^53 - 1. From 2^53
  // on a double can no longer tell each whole number from its neighbour, so the next value is
  // refused.
  const struct {
    std::string v;
    std::string serial;
    const char* expected;
  } cases[] = {
      {"1", "0", "ok"},
      {"1.0", "0", "ok"},
      {"1e0", "0", "ok"},
      {"\"1\"", "0", "bad_version"},
      {"2", "0", "bad_version"},
      {"true", "0", "bad_version"},
      {"null", "0", "bad_version"},
      {"", "0", "bad_version"},
      {"1", "9007199254740991", "ok"},
      {"1", "-0", "ok"},
      {"1", "1e3", "ok"},
      {"1", "2.5", "bad_serial"},
      {"1", "-1", "bad_serial"},
      {"1", "9007199254740992", "bad_serial"},
      {"1", "1e300", "bad_serial"},
      {"1", "\"1\"", "bad_serial"},
      {"1", "", "bad_serial"},
  };
  for (const auto& c : cases) {
    PackJSONText text;
    text.v = c.v;
    text.serial = c.serial;
    EXPECT_EQ(contentOutcome(text.text()), c.expected) << c.v << " " << c.serial;
  }
  // Passing is not enough at the top of the range; the value must also come back without rounding.
  PackJSONText top;
  top.serial = "9007199254740991";
  EXPECT_EQ(CountryPackVerifier::parsePack(platform::asBytes(top.text())).serial, 9007199254740991);
  // Well-formed JSON that is not an object gets the same word as text that does not parse at all.
  EXPECT_EQ(contentOutcome("\"a pack\""), "bad_json");
  EXPECT_EQ(contentOutcome(""), "bad_json");
}

TEST(CountryPackVerifierTests, TimeTextsAndLifetime) {
  // A time has one accepted form, with capital T and Z, fixed digit counts and no fraction or
  // offset. Dates must exist: 2000 is a leap year because 400 divides it, 1900 is not, and second
  // 60 is refused. Years 0000 and 9999 are both usable. In the last rows, 1 September to 16
  // October is 30 + 15 = 45 days and passes; one second more does not.
  const struct {
    const char* issuedAt;
    const char* expiresAt;
    // Optional, because no number is free to mark a failing row: -1 is itself an expected result,
    // the second before 1970.
    std::optional<std::int64_t> expectedIssued;  // nothing: expect `error`
    const char* error = "";
  } cases[] = {
      {"2026-09-01T00:00:00Z", "2026-09-15T00:00:00Z", issuedUnix},
      {"2024-02-29T23:59:59Z", "2024-03-01T00:00:00Z", 1709251199},
      {"2000-02-29T12:00:00Z", "2000-03-01T00:00:00Z", 951825600},
      {"1969-12-31T23:59:59Z", "1970-01-01T00:00:00Z", -1},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:01Z", -62167219200},
      {"9999-12-31T23:59:58Z", "9999-12-31T23:59:59Z", 253402300798},
      {"2023-02-29T00:00:00Z", "2023-03-01T00:00:00Z", std::nullopt, "bad_time"},
      {"1900-02-29T00:00:00Z", "1900-03-01T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-01T00:00:00.000Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-01T00:00:00+00:00", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-01t00:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-01T00:00:00z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-01 00:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {" 2026-09-01T00:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-9-01T00:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-13-01T00:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-00-01T00:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-04-31T00:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-00T00:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-01T24:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-01T23:60:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-01T23:59:60Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"+026-09-01T00:00:00Z", "2026-09-15T00:00:00Z", std::nullopt, "bad_time"},
      {"2026-09-01T00:00:00Z", "2026-09-15T00:00:00", std::nullopt, "bad_time"},
      // The period runs 1 s to 45 days.
      {"2026-09-01T00:00:00Z", "2026-09-01T00:00:01Z", issuedUnix},
      {"2026-09-01T00:00:00Z", "2026-10-16T00:00:00Z", issuedUnix},
      {"2026-09-01T00:00:00Z", "2026-10-16T00:00:01Z", std::nullopt, "lifetime"},
      {"2026-09-01T00:00:00Z", "2026-09-01T00:00:00Z", std::nullopt, "lifetime"},
      {"2026-09-01T00:00:00Z", "2026-08-31T23:59:59Z", std::nullopt, "lifetime"},
  };
  for (const auto& c : cases) {
    PackJSONText text;
    text.issuedAt = "\"" + std::string(c.issuedAt) + "\"";
    text.expiresAt = "\"" + std::string(c.expiresAt) + "\"";
    // Rows that must fail end here, since the direct parsePack call below would throw out of the
    // test.
    if (!c.expectedIssued) {
      EXPECT_EQ(contentOutcome(text.text()), c.error) << c.issuedAt << " " << c.expiresAt;
      continue;
    }
    const CountryPack pack = CountryPackVerifier::parsePack(platform::asBytes(text.text()));
    // The conversion to double is exact, as all these second counts are far below 2^53.
    EXPECT_EQ(pack.issuedAt, Date::fromUnixSeconds(static_cast<double>(*c.expectedIssued))) << c.issuedAt;
  }
  for (const char* member : {"issued_at", "expires_at"}) {
    // 1788220800 is the fixture's own issue time in Unix seconds. It is the right moment, but
    // refused because it is a number and not a text.
    for (const char* value : {"", "1788220800", "null"}) {
      PackJSONText text;
      (std::string(member) == "issued_at" ? text.issuedAt : text.expiresAt) = value;
      EXPECT_EQ(contentOutcome(text.text()), "bad_time") << member << " " << value;
    }
  }
}

// A ladder keeps the known protocols in the pack's order and skips others.
TEST(CountryPackVerifierTests, LadderFilter) {
  using Ladder = std::vector<std::string>;
  // Names are matched by exact case, so "WireGuard" counts as unknown. Unknown names may repeat,
  // as "openvpn" does, because they are skipped; a known one twice is "bad_profile". A ladder with
  // nothing left after the filter gives the same "ladder_empty" as one that was empty from the
  // start.
  const struct {
    std::string ladder;
    // Holds either the ladder that must come out or the error word; the loop picks its check by
    // which of the two is present.
    std::variant<Ladder, const char*> expected;
  } cases[] = {
      {R"(["xray-reality-xhttp","wireguard"])", Ladder{"wireguard"}},
      {R"(["xray-reality","wireguard","amneziawg"])", Ladder{"xray-reality", "wireguard", "amneziawg"}},
      {R"(["openvpn","amneziawg","openvpn"])", Ladder{"amneziawg"}},
      {R"(["openvpn","xray-reality-xhttp"])", "ladder_empty"},
      {R"(["WireGuard"])", "ladder_empty"},
      {"[]", "ladder_empty"},
      {R"(["wireguard","wireguard"])", "bad_profile"},
      {R"(["wireguard",1])", "bad_profile"},
      {R"(["wireguard",null])", "bad_profile"},
      {R"("wireguard")", "bad_profile"},
      {"", "bad_profile"},
  };
  for (const auto& c : cases) {
    ProfileJSON profile;
    profile.ladder = c.ladder;
    PackJSONText text;
    text.defaultProfile = profile.text();
    if (const auto* ladder = std::get_if<Ladder>(&c.expected)) {
      EXPECT_EQ(CountryPackVerifier::parsePack(platform::asBytes(text.text())).defaultProfile.ladder, *ladder)
          << c.ladder;
    } else {
      EXPECT_EQ(contentOutcome(text.text()), std::get<const char*>(c.expected)) << c.ladder;
    }
  }
}

TEST(CountryPackVerifierTests, ProfileMembers) {
  // The wait is a whole number from 5 to 30, both included, and 5.0 counts as 5. The entry flag
  // must be a real JSON boolean, so 1 and "true" as text are refused. Both address members must be
  // lists with at least one entry, and a single non-string entry spoils the list.
  const struct {
    const char* member;
    std::string value;
    const char* expected;
  } cases[] = {
      {"wait", "5", "ok"},
      {"wait", "30", "ok"},
      {"wait", "5.0", "ok"},
      {"wait", "4", "bad_wait"},
      {"wait", "31", "bad_wait"},
      {"wait", "5.5", "bad_wait"},
      {"wait", "\"10\"", "bad_wait"},
      {"wait", "", "bad_wait"},
      {"entry", "true", "ok"},
      {"entry", "1", "bad_profile"},
      {"entry", "\"true\"", "bad_profile"},
      {"entry", "null", "bad_profile"},
      {"entry", "", "bad_profile"},
      {"fronts", "[]", "bad_front"},
      {"fronts", R"("https://front.vesk.example")", "bad_front"},
      {"fronts", R"(["https://front.vesk.example",1])", "bad_front"},
      {"fronts", "", "bad_front"},
      {"urls", "[]", "bad_pack_url"},
      {"urls", R"({"u":"https://packs.vesk.example/p"})", "bad_pack_url"},
      {"urls", "", "bad_pack_url"},
  };
  for (const auto& c : cases) {
    ProfileJSON profile;
    // Made a std::string so that the comparisons below look at the text and not at pointers. Names
    // other than the first three fall through to the pack addresses, so a new member needs its own
    // branch.
    const std::string name = c.member;
    (name == "wait" ? profile.wait : name == "entry" ? profile.entryRequired : name == "fronts" ? profile.fronts : profile.urls) =
        c.value;
    PackJSONText text;
    text.defaultProfile = profile.text();
    EXPECT_EQ(contentOutcome(text.text()), c.expected) << c.member << " " << c.value;
  }

  const auto list = [](int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) out += std::string(i ? "," : "") + "\"https://f" + std::to_string(i) + ".vesk.example\"";
    return out + "]";
  };
  ProfileJSON eight;
  eight.fronts = list(8);
  eight.urls = list(8);
  PackJSONText text;
  text.defaultProfile = eight.text();
  const CountryPack pack = CountryPackVerifier::parsePack(platform::asBytes(text.text()));
  // Eight entries is the most either list may have; nine are refused below.
  EXPECT_EQ(pack.defaultProfile.apiFronts.size(), 8u);
  EXPECT_EQ(pack.defaultProfile.packURLs.size(), 8u);
  eight.fronts = list(9);
  text.defaultProfile = eight.text();
  EXPECT_EQ(contentOutcome(text.text()), "bad_front");
  // The fronts must be good again before the pack addresses are tried, since they are checked
  // first and would hide the second fault.
  eight.fronts = list(1);
  eight.urls = list(9);
  text.defaultProfile = eight.text();
  EXPECT_EQ(contentOutcome(text.text()), "bad_pack_url");

  // "{}" is an object but lacks the ladder, the first member read, and so gives the same word as a
  // value of the wrong type.
  for (const char* defaultProfile : {"", "null", "[]", "{}", "\"x\""}) {
    PackJSONText bad;
    bad.defaultProfile = defaultProfile;
    EXPECT_EQ(contentOutcome(bad.text()), "bad_profile") << defaultProfile;
  }
  for (const char* profiles : {"", "null", "[]", "{\"DE\":{}}", "{\"DE\":[]}"}) {
    PackJSONText bad;
    bad.profiles = profiles;
    EXPECT_EQ(contentOutcome(bad.text()), "bad_profile") << profiles;
  }
  // A pack needs no country entries. select then has only the default profile to give.
  PackJSONText noCountries;
  noCountries.profiles = "{}";
  EXPECT_TRUE(CountryPackVerifier::parsePack(platform::asBytes(noCountries.text())).profiles.empty());
  PackJSONText unknownMembers;
  // The value is inserted as raw text, so it can close the country list and go on with one more
  // top-level member. Members the parser does not know must not make it fail, which leaves room to
  // add some later.
  unknownMembers.profiles = "{\"DE\":" + germanProfile() + "}, \"future\": {\"x\": [1]}";
  EXPECT_EQ(contentOutcome(unknownMembers.text()), "ok");
}

// Origins ("api_fronts") allow no path; pack addresses ("pack_urls") do.
TEST(CountryPackVerifierTests, AddressCheck) {
  const std::string label63(63, 'a');
  // The count is 3 * 63 + 3 dots + 53 + 8 for ".example" = 253. No label is over 63, so the total
  // length is the only limit this name touches.
  const std::string host253 = label63 + "." + label63 + "." + label63 + "." + std::string(53, 'b') + ".example";
  ASSERT_EQ(host253.size(), 253u);
  // The host must be lower case, with at least two labels of 1 to 63 letters, digits and inner
  // hyphens, and the last label needs two letters or more and no digit in "ex4mple". IP addresses
  // and user names are refused. Ports run from 1 to 65535 without leading zeros. A path may hold
  // printable ASCII except a space or "#", and a query needs a path before it. Adding "a" to
  // host253 breaks two limits at once, 64 for the label and 254 in total.
  const struct {
    std::string address;
    bool origin;
    bool packURL;
  } cases[] = {
      {"https://front.vesk.example", true, true},
      {"https://a.bc", true, true},
      {"https://xn--80ak6aa92e.example", true, true},
      {"https://a-1.b-2.example", true, true},
      {"https://front.vesk.example:1", true, true},
      {"https://front.vesk.example:65535", true, true},
      {"https://front.vesk.example/", false, true},
      {"https://front.vesk.example:8443/p/q.json?x=1%20&y", false, true},
      {"https://front.vesk.example/~!$&'()*+,;=:@[]", false, true},
      {"https://front.vesk.example/#top", false, false},
      {"https://front.vesk.example/a b", false, false},
      {"https://front.vesk.example/a\\tb", false, false},  // a tab, escaped in the JSON text
      {"https://front.vesk.example/\x7F", false, false},
      {"https://front.vesk.example/\xC3\xA4", false, false},
      {"https://front.vesk.example?x", false, false},
      {"https://front.vesk.example:443x", false, false},
      {"http://front.vesk.example", false, false},
      {"HTTPS://front.vesk.example", false, false},
      {"https:/front.vesk.example", false, false},
      {"https://", false, false},
      {"https://a", false, false},
      {"https:///path", false, false},
      {"https://Front.vesk.example", false, false},
      {"https://192.168.0.1", false, false},
      {"https://[::1]", false, false},
      {"https://user@front.vesk.example", false, false},
      {"https://front.vesk.example.", false, false},
      {"https://.vesk.example", false, false},
      {"https://front..example", false, false},
      {"https://localhost", false, false},
      {"https://vesk.e", false, false},
      {"https://vesk.ex4mple", false, false},
      {"https://-front.vesk.example", false, false},
      {"https://front-.vesk.example", false, false},
      {"https://fr_ont.vesk.example", false, false},
      {"https://" + label63 + ".example", true, true},
      {"https://" + label63 + "a.example", false, false},
      {"https://a." + std::string(64, 'z'), false, false},
      {"https://" + host253, true, true},
      {"https://a" + host253, false, false},
      {"https://front.vesk.example:", false, false},
      {"https://front.vesk.example:0", false, false},
      {"https://front.vesk.example:0443", false, false},
      {"https://front.vesk.example:65536", false, false},
      {"https://front.vesk.example:123456", false, false},
  };
  for (const auto& c : cases) {
    // The address goes into the JSON string as it stands, so a row must hold valid JSON string
    // content; this is why the tab is written as an escape.
    const std::string entry = "[\"" + c.address + "\"]";
    // Each address is tried in two separate packs, once per list, while the other list stays good.
    // One pack with both would stop at "bad_front" and say nothing about the pack address.
    ProfileJSON asOrigin;
    asOrigin.fronts = entry;
    PackJSONText origin;
    origin.defaultProfile = asOrigin.text();
    EXPECT_EQ(contentOutcome(origin.text()), c.origin ? "ok" : "bad_front") << c.address;
    ProfileJSON asPackURL;
    asPackURL.urls = entry;
    PackJSONText packURL;
    packURL.defaultProfile = asPackURL.text();
    EXPECT_EQ(contentOutcome(packURL.text()), c.packURL ? "ok" : "bad_pack_url") << c.address;
  }
}

TEST(CountryPackVerifierTests, CountryCodes) {
  // Only the shape counts, two letters from A to Z, so the unassigned "ZZ" and "AA" pass.
  // "\xC3\x84" is a single letter in UTF-8 but two bytes long, which shows that a length of two is
  // not enough. The literal before "A" is split because "A" is a hex digit and would be read as
  // part of the escape.
  const struct {
    std::string code;
    const char* expected;
  } cases[] = {
      {"DE", "ok"}, {"ZZ", "ok"}, {"AA", "ok"},
      {"de", "bad_country"}, {"De", "bad_country"}, {"DEU", "bad_country"}, {"D", "bad_country"},
      {"", "bad_country"}, {"D1", "bad_country"}, {"\xC3\x84" "A", "bad_country"}, {"\xC3\x84", "bad_country"},
      {" DE", "bad_country"},
  };
  for (const auto& c : cases) {
    PackJSONText text;
    // The profile under the code is a good one, so only the code can be refused.
    text.profiles = "{\"" + c.code + "\":" + germanProfile() + "}";
    EXPECT_EQ(contentOutcome(text.text()), c.expected) << c.code;
  }
}

TEST(CountryPackVerifierTests, ValidityWindowEdges) {
  const std::string pack = PackJSONText{}.text();
  // The accepted span runs from a day before issue, included, to the expiry time, excluded. The
  // rows with fractions show that the time is not rounded to whole seconds: 0.001 s before expiry
  // still passes, and half a second over the day ahead does not.
  const struct {
    Date now;
    const char* expected;
  } cases[] = {
      {expires().addingTimeInterval(-1), "ok"},
      {expires().addingTimeInterval(-0.001), "ok"},
      {expires(), "expired"},
      {expires().addingTimeInterval(3600), "expired"},
      {issued(), "ok"},
      {issued().addingTimeInterval(-86400), "ok"},  // issued exactly a day ahead
      {issued().addingTimeInterval(-86400.5), "not_yet_valid"},
      {issued().addingTimeInterval(-86401), "not_yet_valid"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verifiedOutcome(pack, 0, c.now), c.expected) << c.now.timeIntervalSince1970();
  }
}

TEST(CountryPackVerifierTests, RollbackFloorLetsAnEqualSerialPass) {
  // The fixture's serial is 42, so the floors 41, 42 and 43 lie just below, on and just above it.
  const std::string pack = PackJSONText{}.text();
  EXPECT_EQ(verifiedOutcome(pack, 41), "ok");
  EXPECT_EQ(verifiedOutcome(pack, 42), "ok");
  EXPECT_EQ(verifiedOutcome(pack, 43), "rollback");
  // At the ends of the range the serials must be compared directly: 42 minus the smallest 64-bit
  // value would overflow.
  EXPECT_EQ(verifiedOutcome(pack, std::numeric_limits<std::int64_t>::min()), "ok");
  EXPECT_EQ(verifiedOutcome(pack, std::numeric_limits<std::int64_t>::max()), "rollback");
}

TEST(CountryPackVerifierTests, SelectTrimsAndUpperCasesTheCode) {
  const std::string text = PackJSONText{}.text();
  const CountryPack pack = CountryPackVerifier::parsePack(platform::asBytes(text));
  // White space is cut at both ends, line ends and the no-break space (C2 A0 in UTF-8) included.
  // The literal is split after the escape because the "d" of "de" is a hex digit and would be
  // taken into it.
  for (const char* code : {"DE", "de", "  de \n", "\tDe\r\n", "\xC2\xA0" "de"}) {
    EXPECT_EQ(pack.select(code), pack.profiles.at("DE")) << code;
  }
  // A code without an entry is no error and gives the default profile. Only the ends are trimmed,
  // so "d e" does not become "DE", and an empty or blank text falls back the same way.
  for (const char* code : {"FR", "", "d e", "DEU", "  "}) {
    EXPECT_EQ(pack.select(code), pack.defaultProfile) << code;
  }
  // If the two profiles were equal, both loops above would pass whichever one select returned.
  ASSERT_NE(pack.profiles.at("DE"), pack.defaultProfile);
}

TEST(CountryPackVerifierTests, ErrorWordsMapBack) {
  // The words stand in the order of the enum, because the loop casts the index to a Code. They are
  // spelled out so that a renamed word fails here, even where other tests get theirs from
  // rawValue.
  const char* words[] = {"too_large",   "bad_sig_file", "unknown_kid",  "bad_signature", "bad_json",
                         "bad_version", "bad_serial",   "bad_time",     "lifetime",      "bad_profile",
                         "bad_country", "ladder_empty", "bad_wait",     "bad_front",     "bad_pack_url",
                         "expired",     "not_yet_valid", "rollback"};
  ASSERT_EQ(std::size(words), CountryPackError::caseCount);
  for (std::size_t i = 0; i < std::size(words); ++i) {
    const CountryPackError error(static_cast<Code>(i));
    EXPECT_EQ(error.rawValue(), words[i]);
    // what() must give the same word, so a caller that catches a plain std::exception can still
    // read the reason.
    EXPECT_STREQ(error.what(), words[i]);
    EXPECT_EQ(CountryPackError::fromRawValue(words[i]), error);
    // Equal errors must have equal hashes, or one rebuilt from its word would not be found in an
    // unordered container.
    EXPECT_EQ(std::hash<CountryPackError>{}(error), std::hash<CountryPackError>{}(*CountryPackError::fromRawValue(words[i])));
  }
  // The lookup is exact: other case, a trailing space or the enumerator's own name gives no error
  // value.
  for (const char* other : {"", "Expired", "expired ", "tooLarge", "unknown"}) {
    EXPECT_EQ(CountryPackError::fromRawValue(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace vesk
