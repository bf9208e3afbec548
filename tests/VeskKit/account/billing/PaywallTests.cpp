#include "VeskKit/account/billing/PaywallPresentation.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/account/billing/PaywallEntitlementOperations.hpp"
#include "VeskKit/account/billing/PaywallPeriod.hpp"
#include "tests/support/Listed.hpp"

namespace vesk {
namespace {

using testing::listed;

PaywallPlan plan(std::string id, std::optional<PaywallPeriod> period) {
  return PaywallPlan(std::move(id), "$4.90", period, std::nullopt, platform::Decimal(490, -2),
                     platform::CurrencyFormatStyle("USD", "en-US"));
}

PaywallPresentation presentation(PaywallCatalogue catalogue, std::optional<std::string> selection = std::nullopt,
                                 InstallChannel channel = InstallChannel::appStore) {
  return PaywallPresentation(PaywallEntitlement::none, std::move(catalogue), std::move(selection), channel);
}

TEST(PaywallTests, OnlyNoSubscriptionRequiresOne) {
  EXPECT_FALSE(requiresSubscription(PaywallEntitlement::unknown));
  EXPECT_TRUE(requiresSubscription(PaywallEntitlement::none));
  EXPECT_FALSE(requiresSubscription(PaywallEntitlement::subscribed));
  EXPECT_EQ(listed(everyCase<PaywallEntitlement>()), (std::vector<PaywallEntitlement>{
                                                 PaywallEntitlement::unknown, PaywallEntitlement::none,
                                                 PaywallEntitlement::subscribed}));
}

TEST(PaywallTests, PeriodsWithTheirKeysAndSlugs) {
  EXPECT_EQ(listed(allCases<PaywallPeriod>()),
            (std::vector<PaywallPeriod>{PaywallPeriod::monthly, PaywallPeriod::yearly, PaywallPeriod::twoYears}));
  const struct {
    PaywallPeriod period;
    VeskStringKey title;
    VeskStringKey term;
    const char* slug;
  } cases[] = {
      {PaywallPeriod::monthly, VeskStringKey::paywall_plan_monthly_title, VeskStringKey::dt_paywall_plan_1mo,
       "monthly"},
      {PaywallPeriod::yearly, VeskStringKey::paywall_plan_yearly_title, VeskStringKey::dt_paywall_plan_1yr, "yearly"},
      {PaywallPeriod::twoYears, VeskStringKey::paywall_plan_two_title, VeskStringKey::dt_paywall_plan_2yr,
       "two_year"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(titleKey(c.period), c.title) << c.slug;
    EXPECT_EQ(termTitleKey(c.period), c.term) << c.slug;
    EXPECT_EQ(catalogueSlug(c.period), c.slug);
  }
}

TEST(PaywallTests, ActivePlan) {
  const PaywallPlan monthly = plan("m", PaywallPeriod::monthly);
  const PaywallPlan yearly = plan("y", PaywallPeriod::yearly);
  const PaywallPlan yearly2 = plan("y2", PaywallPeriod::yearly);
  const PaywallPlan twoYears = plan("t", PaywallPeriod::twoYears);
  const PaywallPlan free1 = plan("f1", std::nullopt);
  const PaywallPlan free2 = plan("f2", std::nullopt);
  const struct {
    const char* name;
    PaywallCatalogue catalogue;
    std::optional<std::string> selection;
    std::optional<PaywallPlan> active;
  } cases[] = {
      {"selection found", PaywallCatalogue::loaded({monthly, yearly}), "m", monthly},
      {"selection found among plans without a period", PaywallCatalogue::loaded({free1, free2, twoYears}), "f2",
       free2},
      {"selection is case-sensitive", PaywallCatalogue::loaded({monthly, yearly}), "M", yearly},
      {"selection not found falls back to the period", PaywallCatalogue::loaded({monthly, yearly}), "gone", yearly},
      {"monthly and yearly", PaywallCatalogue::loaded({monthly, yearly}), std::nullopt, yearly},
      {"longest term whatever the order", PaywallCatalogue::loaded({monthly, yearly, twoYears}), std::nullopt,
       twoYears},
      {"two yearly: the earlier", PaywallCatalogue::loaded({monthly, yearly2, yearly}), std::nullopt, yearly2},
      {"plans without a period are skipped", PaywallCatalogue::loaded({free1, monthly}), std::nullopt, monthly},
      {"no periods: the first", PaywallCatalogue::loaded({free1, free2}), std::nullopt, free1},
      {"empty", PaywallCatalogue::loaded({}), std::nullopt, std::nullopt},
      {"empty with a selection", PaywallCatalogue::loaded({}), "m", std::nullopt},
      {"loading", PaywallCatalogue::loading(), "m", std::nullopt},
      {"unavailable", PaywallCatalogue::unavailable(), "m", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(presentation(c.catalogue, c.selection).activePlan(), c.active) << c.name;
  }
}

TEST(PaywallTests, CatalogueMessagesAndRetry) {
  const struct {
    const char* name;
    PaywallCatalogue catalogue;
    std::optional<VeskStringKey> message;
    bool retry;
    std::size_t plans;
  } cases[] = {
      {"loading", PaywallCatalogue::loading(), std::nullopt, false, 0},
      {"unavailable", PaywallCatalogue::unavailable(), VeskStringKey::paywall_plans_unavailable, true, 0},
      {"loaded empty", PaywallCatalogue::loaded({}), VeskStringKey::paywall_plans_empty, false, 0},
      {"loaded", PaywallCatalogue::loaded({plan("m", PaywallPeriod::monthly), plan("f", std::nullopt)}), std::nullopt,
       false, 2},
  };
  for (const auto& c : cases) {
    const PaywallPresentation p = presentation(c.catalogue, "m");
    EXPECT_EQ(p.catalogueMessageKey(), c.message) << c.name;
    EXPECT_EQ(p.showsRetry(), c.retry) << c.name;
    EXPECT_EQ(p.plans().size(), c.plans) << c.name;
  }
}

TEST(PaywallTests, FixedTextsAndCarriedMembers) {
  const PaywallCatalogue catalogue = PaywallCatalogue::loaded({plan("m", PaywallPeriod::monthly)});
  const PaywallPresentation p(PaywallEntitlement::subscribed, catalogue, "m", InstallChannel::none);
  EXPECT_EQ(p.titleKey(), VeskStringKey::dt_paywall_headline_onboarding);
  EXPECT_EQ(p.ctaKey(), VeskStringKey::paywall_cta);
  EXPECT_EQ(p.restoreKey(), VeskStringKey::billing_row_restore_purchases);
  EXPECT_TRUE(p.showsRestore());
  EXPECT_FALSE(p.showsCardRequiredDisclosure());
  EXPECT_EQ(p.entitlement(), PaywallEntitlement::subscribed);
  EXPECT_EQ(p.catalogue(), catalogue);
  EXPECT_EQ(p.selectedPlanID(), "m");
  EXPECT_EQ(p.channel(), InstallChannel::none);
  EXPECT_EQ(p.plans(), *catalogue.plans());
}

TEST(PaywallTests, EqualityOverEveryStoredMember) {
  const PaywallCatalogue loaded = PaywallCatalogue::loaded({plan("m", PaywallPeriod::monthly)});
  EXPECT_EQ(presentation(loaded, "m"), presentation(loaded, "m"));
  EXPECT_NE(presentation(loaded, "m", InstallChannel::appStore), presentation(loaded, "m", InstallChannel::none));
  EXPECT_NE(presentation(loaded, "m"), presentation(loaded, std::nullopt));
  EXPECT_NE(presentation(loaded), presentation(PaywallCatalogue::loaded({})));
  EXPECT_EQ(PaywallCatalogue::loading(), PaywallCatalogue::loading());
  EXPECT_NE(PaywallCatalogue::loading(), PaywallCatalogue::unavailable());
  EXPECT_NE(PaywallCatalogue::loaded({}), PaywallCatalogue::loading());
  EXPECT_NE(PaywallCatalogue::loaded({plan("m", PaywallPeriod::monthly)}),
            PaywallCatalogue::loaded({plan("m", PaywallPeriod::yearly)}));
}

TEST(PaywallTests, PlansCompareOverEveryMember) {
  const PaywallPlan base("m", "$4.90", PaywallPeriod::monthly, "sku", platform::Decimal(490, -2),
                         platform::CurrencyFormatStyle("USD", "en-US"));
  EXPECT_EQ(base, PaywallPlan("m", "$4.90", PaywallPeriod::monthly, "sku", platform::Decimal(49, -1),
                              platform::CurrencyFormatStyle("USD", "en-US")));
  const PaywallPlan others[] = {
      PaywallPlan("n", "$4.90", PaywallPeriod::monthly, "sku", platform::Decimal(490, -2),
                  platform::CurrencyFormatStyle("USD", "en-US")),
      PaywallPlan("m", "$4.91", PaywallPeriod::monthly, "sku", platform::Decimal(490, -2),
                  platform::CurrencyFormatStyle("USD", "en-US")),
      PaywallPlan("m", "$4.90", std::nullopt, "sku", platform::Decimal(490, -2),
                  platform::CurrencyFormatStyle("USD", "en-US")),
      PaywallPlan("m", "$4.90", PaywallPeriod::monthly, std::nullopt, platform::Decimal(490, -2),
                  platform::CurrencyFormatStyle("USD", "en-US")),
      PaywallPlan("m", "$4.90", PaywallPeriod::monthly, "sku", platform::Decimal(491, -2),
                  platform::CurrencyFormatStyle("USD", "en-US")),
      PaywallPlan("m", "$4.90", PaywallPeriod::monthly, "sku", platform::Decimal(490, -2),
                  platform::CurrencyFormatStyle("EUR", "en-US")),
  };
  for (const PaywallPlan& other : others) EXPECT_NE(base, other) << other.id();
}

}  // namespace
}  // namespace vesk
