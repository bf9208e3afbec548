// One rule decides what a failure is. Every error type the kit and its
// platform layer define is a failure to both places that fold thrown errors
// into values (platform::caught and ControlPlaneCall::attempt, which every
// control-plane call, the authenticated wrapper, the session refresher and
// the billing rails go through); a cancellation and the programming errors
// pass through both unchanged. The table must name every error class the
// sources declare, so a new one cannot slip past the rule unseen.

#include <any>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VeskKit/account/billing/BuildStoreEnvironment.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneCall.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneError.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"
#include "VeskKit/control_plane/pipeline/ControlPlanePins.hpp"
#include "VeskKit/control_plane/pipeline/DPoP.hpp"
#include "VeskKit/control_plane/pipeline/DPoPRequestSigner.hpp"
#include "VeskKit/control_plane/pipeline/DeviceIdentity.hpp"
#include "VeskKit/control_plane/pipeline/KeychainDeviceKey.hpp"
#include "VeskKit/control_plane/session_store/SessionStoreError.hpp"
#include "VeskKit/control_plane/sign_in/AuthTransportError.hpp"
#include "VeskKit/control_plane/sign_in/GoogleOAuth.hpp"
#include "VeskKit/control_plane/sign_in/OIDCNonce.hpp"
#include "VeskKit/control_plane/sign_in/PairingVerificationError.hpp"
#include "VeskKit/support/announcements/AnnouncementFailure.hpp"
#include "VeskKit/support/wire/SupportFailure.hpp"
#include "VeskKit/tunnel_config/country_packs/CountryPackError.hpp"
#include "VeskKit/tunnel_config/country_packs/PackJSON.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelConfigKeychain.hpp"
#include "VeskKit/tunnel_config/keychain/TunnelDeviceKeyStore.hpp"
#include "VeskKit/tunnel_config/plan/TunnelPlanError.hpp"
#include "VeskKit/tunnel_config/provider/TunnelIPC.hpp"
#include "VeskKit/tunnel_control/profile/MenubarTunnelHoldError.hpp"
#include "platform/core/Cancellation.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/JSON.hpp"
#include "platform/net/CryptoError.hpp"
#include "platform/net/HTTPTransportError.hpp"

namespace vesk {
namespace {

// Pairs an error with a label for failure messages. For the rows of kitErrors the label is also a
// key: the last test compares it with what the source scan finds, so it must match the header's
// file name and the class name exactly. The labels of passingThrough are not compared with
// anything.
struct Thrown {
  // "<header file>:<class>", as the sources declare it.
  std::string declared;
  // An exception_ptr lets unrelated classes share one vector and can be rethrown repeatedly; the
  // first test throws a row at least three times.
  std::exception_ptr error;
};

// The stored exception has the type E deduced from the argument, so pass the concrete class
// itself. An object handed over through a reference to its base would be sliced and tested as the
// base.
template <class E>
Thrown thrown(std::string declared, E error) {
  return {std::move(declared), std::make_exception_ptr(std::move(error))};
}

// A new error class needs its header included above and a row here. A nested class goes by its own
// last name, since the scan captures just the identifier after class or struct:
// DPoP::CanonicalizationError is listed as DPoP.hpp:CanonicalizationError.
std::vector<Thrown> kitErrors() {
  using platform::json::DecodingError;
  using platform::json::DecodingErrorKind;
  // The header part keeps equal class names apart. StoreError, Error and EncodingError each occur
  // in two headers, and without the prefix such a pair would merge into one entry of the set the
  // last test builds.
  return {
      thrown("ControlPlaneError.hpp:ControlPlaneError", ControlPlaneError::unexpectedStatus(500)),
      thrown("ControlPlaneOrigin.hpp:ValidationError", ControlPlaneOrigin::ValidationError::missingURL()),
      thrown("DPoP.hpp:CanonicalizationError", DPoP::CanonicalizationError::nonASCIIHost("h\xC3\xA9")),
      thrown("ControlPlanePins.hpp:PinError", ControlPlanePins::PinError::empty()),
      thrown("DPoPRequestSigner.hpp:SigningError", DPoPRequestSigner::SigningError::missingURL()),
      thrown("KeychainDeviceKey.hpp:KeyError", KeychainDeviceKey::KeyError::signingFailed("no key")),
      thrown("DeviceIdentity.hpp:EncodingError", DeviceIdentity::EncodingError::wrongLength(3)),
      thrown("GoogleOAuth.hpp:Error", GoogleOAuth::Error::notConfigured()),
      thrown("AuthTransportError.hpp:AuthTransportError", AuthTransportError(503, std::nullopt, std::nullopt)),
      thrown("OIDCNonce.hpp:Error", OIDCNonce::Error::tooShort()),
      thrown("PairingVerificationError.hpp:PairingVerificationError", PairingVerificationError::noPinnedKey()),
      thrown("SessionStoreError.hpp:SessionStoreError", SessionStoreError::readFailed(-25300)),
      thrown("TunnelIPC.hpp:CodecError", TunnelIPC::CodecError::malformed()),
      thrown("TunnelDeviceKeyStore.hpp:StoreError", TunnelDeviceKeyStore::StoreError::itemWasNotData()),
      thrown("TunnelConfigKeychain.hpp:StoreError", TunnelConfigKeychain::StoreError::referenceNotReturned()),
      thrown("TunnelPlanError.hpp:TunnelPlanError", TunnelPlanError::malformedKey("private_key")),
      thrown("CountryPackError.hpp:CountryPackError", CountryPackError(CountryPackError::tooLarge)),
      thrown("PackJSON.hpp:Invalid", PackJSON::Invalid()),
      thrown("BuildStoreEnvironment.hpp:NoStoreEnvironment", NoStoreEnvironment()),
      thrown("MenubarTunnelHoldError.hpp:MenubarTunnelHoldError",
             MenubarTunnelHoldError(MenubarTunnelHold::allowInSystemSettings)),
      thrown("AnnouncementFailure.hpp:AnnouncementFailure", AnnouncementFailure::unreachable()),
      thrown("SupportFailure.hpp:SupportFailure", SupportFailure::offline()),
      thrown("HTTPTransportError.hpp:HTTPTransportError",
             platform::HTTPTransportError(platform::HTTPTransportError::Kind::unreachable, 7, "refused")),
      thrown("CryptoError.hpp:CryptoError", platform::CryptoError("sign failed")),
      thrown("JSON.hpp:DecodingError", DecodingError(DecodingErrorKind::dataCorrupted, {}, "not JSON")),
      thrown("JSON.hpp:EncodingError", platform::json::EncodingError({}, "not UTF-8")),
  };
}

// What no caller folds into a value.
std::vector<Thrown> passingThrough() {
  // invalid_argument and out_of_range derive from logic_error and still have their own rows, so a
  // rule that matched the exact type logic_error would fail on them.
  return {
      thrown("CancellationError", platform::CancellationError()),
      thrown("logic_error", std::logic_error("bug")),
      thrown("invalid_argument", std::invalid_argument("bug")),
      thrown("out_of_range", std::out_of_range("bug")),
      thrown("bad_alloc", std::bad_alloc()),
      thrown("bad_optional_access", std::bad_optional_access()),
      thrown("bad_variant_access", std::bad_variant_access()),
      thrown("bad_function_call", std::bad_function_call()),
      thrown("bad_cast", std::bad_cast()),
      thrown("bad_typeid", std::bad_typeid()),
      thrown("bad_weak_ptr", std::bad_weak_ptr()),
  };
}

// The type of what `error` holds.
const std::type_info& typeOf(const std::exception_ptr& error) {
  // rethrow_exception does not return, which is why nothing follows the try block. The pointer
  // must not be null and must hold something derived from std::exception; another thrown type
  // would escape from here.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // On a reference to a polymorphic class typeid gives the dynamic type, so an out_of_range
    // caught here is reported as out_of_range, not as exception.
    return typeid(e);
  }
}

// What each folding place does with `error`: nullopt when it made a value of
// it, else the type of what it let through.
std::vector<std::optional<std::string>> foldings(const std::exception_ptr& error) {
  auto rethrow = [&error]() -> int { std::rethrow_exception(error); };
  // Wrapping both calls as bool functions lets one loop drive them. True means the place returned
  // normally without a value, so it folded the error.
  const std::vector<std::function<bool()>> places = {
      [&] { return !platform::caught(rethrow).hasValue(); },
      [&] { return !ControlPlaneCall::attempt(rethrow).hasValue(); },
  };
  std::vector<std::optional<std::string>> out;
  for (const auto& place : places) {
    try {
      EXPECT_TRUE(place()) << "the rethrow always throws";
      out.push_back(std::nullopt);
    } catch (const std::exception& passed) {
      // The name is kept because a type_info cannot be copied. Had a place thrown a wrapper of its
      // own, this name would differ from the one typeOf gives.
      out.push_back(typeid(passed).name());
    }
  }
  return out;
}

TEST(ErrorRule, EveryKitErrorIsAFailureAndCancellationAndProgrammingErrorsPassThrough) {
  for (const Thrown& t : kitErrors()) {
    try {
      // passesThrough is asked directly first, through a reference that keeps the dynamic type;
      // the foldings loop then checks that both places act on the same answer.
      std::rethrow_exception(t.error);
    } catch (const std::exception& e) {
      EXPECT_FALSE(platform::passesThrough(e)) << t.declared;
    }
    for (const auto& folded : foldings(t.error)) EXPECT_EQ(folded, std::nullopt) << t.declared;
  }
  for (const Thrown& t : passingThrough()) {
    try {
      std::rethrow_exception(t.error);
    } catch (const std::exception& e) {
      EXPECT_TRUE(platform::passesThrough(e)) << t.declared;
    }
    for (const auto& folded : foldings(t.error)) {
      // The expected name is wrapped in an optional so that a swallowed error, recorded as
      // nullopt, fails too. For the out_of_range row both places must yield the name of
      // std::out_of_range.
      EXPECT_EQ(folded, std::optional<std::string>(typeOf(t.error).name())) << t.declared << " passes unchanged";
    }
  }
  // A library's own errors are failures too: nlohmann's, met reading a
  // document by hand.
  try {
    (void)nlohmann::json::parse("[1]").at("key");
  } catch (const std::exception& e) {
    // The text itself parses; it is at() with a key on an array that throws. The library's
    // exceptions derive straight from std::exception, not from logic_error, so they are not taken
    // for programming errors.
    EXPECT_FALSE(platform::passesThrough(e)) << e.what();
  }
}

// The error classes the sources declare: "<header file>:<class>" for every
// class in VeskKit/ and platform/ that derives from a standard exception.
std::set<std::string> declaredErrorClasses() {
  const char* root = std::getenv("VESK_SOURCE_DIR");
  if (root == nullptr) return {};
  // Group 1 is the class name: "struct Foo final : public std::exception" gives Foo. The base has
  // to be written with std:: and come first in the list to be seen. The closing \b refuses longer
  // identifiers such as std::exception_ptr, and \s also spans line breaks.
  const std::regex declaration(
      R"((?:class|struct)\s+(?:\[\[nodiscard\]\]\s+)?(\w+)\s*(?:final\s*)?:\s*(?:public\s+)?std::(?:exception|runtime_error|logic_error|system_error|invalid_argument|out_of_range|range_error)\b)");
  std::set<std::string> found;
  for (const char* top : {"VeskKit", "platform"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / top)) {
      if (entry.path().extension() != ".hpp") continue;
      std::ifstream file(entry.path());
      std::stringstream text;
      text << file.rdbuf();
      // Must be a named string that outlives the loop, because the regex iterator keeps positions
      // inside it.
      const std::string source = text.str();
      for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it) {
        found.insert(entry.path().filename().string() + ":" + (*it)[1].str());
      }
    }
  }
  return found;
}

TEST(ErrorRule, TheTableNamesEveryErrorClassTheSourcesDeclare) {
  const std::set<std::string> declared = declaredErrorClasses();
  // Stops here when the variable is unset. With an empty set the first loop below would pass
  // without checking anything and the second would blame every row.
  ASSERT_FALSE(declared.empty()) << "VESK_SOURCE_DIR names the sources";
  std::set<std::string> listed;
  for (const Thrown& t : kitErrors()) listed.insert(t.declared);
  // CancellationError is declared in the sources but passes through, so kitErrors cannot hold it.
  // Adding it by hand satisfies both directions of the comparison.
  listed.insert("Cancellation.hpp:CancellationError");
  for (const std::string& name : declared) EXPECT_TRUE(listed.count(name)) << name << " is not in the table";
  // The reverse direction catches rows left behind when a class is renamed, moved to another
  // header or removed.
  for (const std::string& name : listed) EXPECT_TRUE(declared.count(name)) << name << " is declared nowhere";
}

}  // namespace
}  // namespace vesk
