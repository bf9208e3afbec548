#include "VeskKit/account/billing/InstallChannel.hpp"

#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "VeskKit/account/billing/BuildStoreEnvironment.hpp"
#include "tests/support/TaskRunner.hpp"

namespace vesk {
namespace {

platform::Task<TransactionEnvironment> sandbox() { co_return TransactionEnvironment::sandbox; }
platform::Task<TransactionEnvironment> production() { co_return TransactionEnvironment::production; }
platform::Task<TransactionEnvironment> xcode() { co_return TransactionEnvironment::xcode; }
platform::Task<TransactionEnvironment> unreadable() {
  throw std::runtime_error("no transaction");
  co_return TransactionEnvironment::production;
}
platform::Task<TransactionEnvironment> cancelled() {
  throw platform::CancellationError();
  co_return TransactionEnvironment::production;
}

TEST(InstallChannelTests, TheStoreEnvironmentsAreTheAppStore) {
  EXPECT_EQ(installChannel(TransactionEnvironment::production), InstallChannel::appStore);
  EXPECT_EQ(installChannel(TransactionEnvironment::sandbox), InstallChannel::appStore);
  EXPECT_EQ(installChannel(TransactionEnvironment::xcode), InstallChannel::none);
}

TEST(InstallChannelTests, DetectionMapsWhatTheOperationGivesAndReadsErrorsAsNone) {
  testing::TaskRunner runner;
  const struct {
    platform::Task<TransactionEnvironment> (*operation)();
    InstallChannel expected;
  } cases[] = {
      {production, InstallChannel::appStore},
      {sandbox, InstallChannel::appStore},
      {xcode, InstallChannel::none},
      {unreadable, InstallChannel::none},
      {buildStoreEnvironment, InstallChannel::none},
  };
  for (const auto& c : cases) EXPECT_EQ(runner.run(detectInstallChannel(c.operation)), c.expected);
  EXPECT_EQ(runner.run(detectInstallChannel(nullptr)), InstallChannel::none);
  EXPECT_THROW(runner.run(detectInstallChannel(cancelled)), platform::CancellationError);
}

TEST(InstallChannelTests, TheDefaultBuildCameThroughNoStore) {
  testing::TaskRunner runner;
  EXPECT_THROW(runner.run(buildStoreEnvironment()), NoStoreEnvironment);
}

TEST(InstallChannelTests, WordsAreExact) {
  EXPECT_EQ(rawValue(InstallChannel::appStore), "app_store");
  EXPECT_EQ(rawValue(InstallChannel::none), "none");
  const struct {
    const char* word;
    std::optional<InstallChannel> channel;
  } cases[] = {
      {"app_store", InstallChannel::appStore},
      {"none", InstallChannel::none},
      {"App_Store", std::nullopt},
      {"APP_STORE", std::nullopt},
      {"appStore", std::nullopt},
      {"app_store ", std::nullopt},
      {"None", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(enumerationFromWord<InstallChannel>(c.word), c.channel) << c.word;

  EXPECT_EQ(enumerationFromWord<TransactionEnvironment>("production"), TransactionEnvironment::production);
  EXPECT_EQ(enumerationFromWord<TransactionEnvironment>("sandbox"), TransactionEnvironment::sandbox);
  EXPECT_EQ(enumerationFromWord<TransactionEnvironment>("xcode"), TransactionEnvironment::xcode);
  EXPECT_EQ(enumerationFromWord<TransactionEnvironment>("none"), std::nullopt);
  EXPECT_EQ(enumerationFromWord<TransactionEnvironment>("Sandbox"), std::nullopt);
}

}  // namespace
}  // namespace vesk
