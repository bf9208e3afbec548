#include "VeskKit/control_plane/pipeline/ControlPlaneOrigin.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "VeskKit/control_plane/pipeline/ControlPlaneEnvironment.hpp"
#include "VeskKit/control_plane/pipeline/VeskSecurityConstants.hpp"
#include "VeskKit/foundations/ProductionControlPlane.hpp"
#include "tests/support/InMemoryUserDefaults.hpp"
#include "tests/support/ScopedEnvironment.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

using OriginError = ControlPlaneOrigin::ValidationError;

std::optional<OriginError> validationError(const ControlPlaneOrigin& origin, const std::optional<platform::URL>& url) {
  try {
    origin.validate(url);
    return std::nullopt;
  } catch (const OriginError& e) {
    return e;
  }
}

TEST(ControlPlaneOriginTests, ValidateChecksURLThenHostThenSchemeThenHost) {
  const ControlPlaneOrigin origin = ControlPlaneOrigin::development("https", "api.vesk.example");
  const struct {
    const char* url;
    std::optional<OriginError> expected;
  } cases[] = {
      {"https://api.vesk.example/v1/me", std::nullopt},
      {"HTTPS://API.VESK.EXAMPLE/v1/me", std::nullopt},
      {"https://api.vesk.example:8443/v1/me", std::nullopt},
      {"https://user:secret@api.vesk.example/a?b=c#d", std::nullopt},
      {"https://api.vesk.example", std::nullopt},
      {"http://api.vesk.example/v1/me", OriginError::schemeNotPermitted("http")},
      {"HTTP://api.vesk.example/v1/me", OriginError::schemeNotPermitted("HTTP")},
      {"wss://api.vesk.example/v1/me", OriginError::schemeNotPermitted("wss")},
      {"http://evil.example/v1/me", OriginError::schemeNotPermitted("http")},
      {"https://evil.example/v1/me", OriginError::hostNotPermitted("evil.example")},
      {"https://API.Evil.Example/v1/me", OriginError::hostNotPermitted("API.Evil.Example")},
      {"https://api.vesk.example.evil.example/", OriginError::hostNotPermitted("api.vesk.example.evil.example")},
      {"https://evil.example/api.vesk.example", OriginError::hostNotPermitted("evil.example")},
      {"https://127.0.0.1/v1/me", OriginError::hostNotPermitted("127.0.0.1")},
      {"file:///etc/passwd", OriginError::missingHost()},
  };
  for (const auto& c : cases) {
    const auto url = platform::URL::parse(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(validationError(origin, url), c.expected) << c.url;
  }
  EXPECT_EQ(validationError(origin, std::nullopt), OriginError::missingURL());
}

TEST(ControlPlaneOriginTests, ErrorsDescribeThemselvesWithTheRefusedText) {
  EXPECT_STREQ(OriginError::schemeNotPermitted("HTTP").what(), "schemeNotPermitted(\"HTTP\")");
  EXPECT_STREQ(OriginError::hostNotPermitted("evil.example").what(), "hostNotPermitted(\"evil.example\")");
  EXPECT_STREQ(OriginError::missingURL().what(), "missingURL");
  EXPECT_NE(OriginError::schemeNotPermitted("x"), OriginError::hostNotPermitted("x"));
}

TEST(ControlPlaneOriginTests, ProductionIsHTTPSOnTheConfiguredHost) {
  const ControlPlaneOrigin production = ControlPlaneOrigin::production();
  EXPECT_EQ(production.scheme(), "https");
  EXPECT_EQ(production.host(), ProductionControlPlane::host());
  EXPECT_EQ(VeskSecurityConstants::controlPlaneScheme, production.scheme());
  EXPECT_EQ(VeskSecurityConstants::controlPlaneHost(), production.host());
}

TEST(ControlPlaneOriginTests, SecurityConstantsHaveTheirForms) {
  ASSERT_EQ(VeskSecurityConstants::controlPlaneFallbackIPs().size(), 1u);
  EXPECT_TRUE(std::regex_match(VeskSecurityConstants::controlPlaneFallbackIPs()[0],
                               std::regex(R"((\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3}))")));
  EXPECT_TRUE(std::regex_match(VeskSecurityConstants::pairingResponseSigningKeyHex(), std::regex("[0-9a-f]{64}")));
}

struct EnvironmentCase {
  std::optional<std::string> variable;
  std::optional<platform::PropertyListValue> published;
  std::optional<std::string> expectedOverride;
  std::string expectedHost;
};

TEST(ControlPlaneEnvironmentTests, OverrideComesFromTheVariableElseTheAppGroup) {
  const std::string production = ControlPlaneOrigin::production().host();
  const EnvironmentCase cases[] = {
      {"staging.vesk.example", platform::PropertyListValue("group.vesk.example"), "staging.vesk.example",
       "staging.vesk.example"},
      // Set but empty: production, and the app group is not read.
      {"", platform::PropertyListValue("group.vesk.example"), "", production},
      {std::nullopt, platform::PropertyListValue("group.vesk.example"), "group.vesk.example", "group.vesk.example"},
      {std::nullopt, platform::PropertyListValue(std::int64_t{42}), std::nullopt, production},
      {std::nullopt, std::nullopt, std::nullopt, production},
  };
  for (const auto& c : cases) {
    testing::InMemoryUserDefaults appGroup;
    if (c.published) appGroup.set(ControlPlaneEnvironment::appGroupStagingHostKey, *c.published);
    const auto resolved = ControlPlaneEnvironment::resolveOverrideHost(c.variable, &appGroup);
    EXPECT_EQ(resolved, c.expectedOverride);
    const ControlPlaneOrigin origin = ControlPlaneEnvironment::origin(resolved);
    EXPECT_EQ(origin.scheme(), "https");
    EXPECT_EQ(origin.host(), c.expectedHost);
  }
  EXPECT_EQ(ControlPlaneEnvironment::resolveOverrideHost(std::nullopt, nullptr), std::nullopt);
}

TEST(ControlPlaneEnvironmentTests, PublishingWritesOnlyANonEmptyVariableAndNeverRemoves) {
  testing::InMemoryUserDefaults appGroup;
  appGroup.set(ControlPlaneEnvironment::appGroupStagingHostKey, "earlier.vesk.example");
  const int writes = appGroup.writeCount();

  ControlPlaneEnvironment::publishStagingHostForExtension(std::nullopt, &appGroup);
  ControlPlaneEnvironment::publishStagingHostForExtension("", &appGroup);
  EXPECT_EQ(appGroup.writeCount(), writes);
  EXPECT_EQ(appGroup.string(ControlPlaneEnvironment::appGroupStagingHostKey), "earlier.vesk.example");

  ControlPlaneEnvironment::publishStagingHostForExtension("staging.vesk.example", &appGroup);
  EXPECT_EQ(appGroup.string(ControlPlaneEnvironment::appGroupStagingHostKey), "staging.vesk.example");
  ControlPlaneEnvironment::publishStagingHostForExtension("staging.vesk.example", nullptr);
}

// The process's own environment and app-group suite: what the app publishes,
// an extension started without the variable resolves.
TEST(ControlPlaneEnvironmentTests, AnExtensionResolvesWhatTheAppPublished) {
  testing::TemporaryDirectory home;
  {
    testing::ScopedEnvironment app{{"XDG_CONFIG_HOME", home.path().string()},
                                   {"VESK_STAGING_HOST", "staging.vesk.example"}};
    ControlPlaneEnvironment::publishStagingHostForExtension();
    EXPECT_EQ(ControlPlaneEnvironment::resolveOverrideHost(), "staging.vesk.example");
  }
  {
    testing::ScopedEnvironment extension{{"XDG_CONFIG_HOME", home.path().string()}, {"VESK_STAGING_HOST", std::nullopt}};
    EXPECT_EQ(ControlPlaneEnvironment::resolveOverrideHost(), "staging.vesk.example");
    ControlPlaneEnvironment::publishStagingHostForExtension();
    EXPECT_EQ(ControlPlaneEnvironment::resolveOverrideHost(), "staging.vesk.example");
  }
  {
    testing::ScopedEnvironment hidden{{"XDG_CONFIG_HOME", home.path().string()}, {"VESK_STAGING_HOST", ""}};
    EXPECT_EQ(ControlPlaneEnvironment::origin(ControlPlaneEnvironment::resolveOverrideHost()),
              ControlPlaneOrigin::production());
  }
}

}  // namespace
}  // namespace vesk
