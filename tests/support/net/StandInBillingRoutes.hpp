#pragma once

// The stand-in control plane's billing routes, with a ledger of the
// purchase and gift tokens reported to it.
//
// Public or signed without a bearer:
// - GET "/v1/billing/plans": the plans as set. A request with no signature
//   header is public; one with any is checked against the key of the device
//   set with setSigningDevice and refused as the stand-in refuses signatures
//   when it fails. "Authorization" gives 400 "unexpected_credentials".
// Public:
// - GET "/v1/gifts/plans?rail=<rail>": the rows set for that rail (an empty
//   list for any other); a query that is not exactly one "rail" item, or a
//   request carrying "Authorization" or a signature header, gives 400.
// Signed with a session:
// - POST "/v1/me/gifts/checkout" {"provider", "period"}: a new web checkout
//   {"product_id": "app.vesk.gift.<period>", "account_ref", "period", "url",
//   "session_id": "gs_<n>"}, whose status reads {"status": "pending"} until
//   the test sets another;
// - GET "/v1/me/gifts/checkout/<id>": that checkout's status; 404
//   "not_found" for an id it never gave;
// - POST "/v1/me/checkout" {"product_sku", "provider"}: {"kind":
//   "in_app_token", "in_app_token": <sku>, "account_ref"};
// - POST "/v1/me/purchases/<provider>" {"purchase_token"}: the first report
//   of a token applies it once and answers {"status": "ok"}, every later one
//   {"status": "replay"};
// - POST "/v1/me/gifts/<provider>" {"product_id", "purchase_token"}: 202
//   {"status": "pending"} until the test mints the token, then once
//   {"status": "minted"} and afterwards {"status": "existing"}, both with the
//   code, the period (the product id after its last ".") and an expiry.
// The two report routes read the provider from the request target as one
// segment, decoded once, exactly as it arrived; a target with more or fewer
// segments, or a provider that is not registered ("apple" is), gives 404
// "provider_not_registered". Their ledger is touched only once the
// signature has passed.
//
// Scripted answers of the stand-in go first, as for every route. Safe from
// any thread.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/net/ScriptedTransport.hpp"
#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk::testing {

class StandInBilling {
 public:
  using JSON = StandInControlPlane::JSON;

  // The account reference of every checkout it opens.
  static constexpr const char* accountRef = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

  StandInBilling();

  void setPlans(JSON plans);
  void setGiftPlans(const std::string& rail, JSON rows);
  // The device whose key signs the bearer-less plan requests.
  void setSigningDevice(std::string deviceID);
  void registerProvider(const std::string& provider);
  void setCheckoutStatus(const std::string& sessionID, JSON status);

  // How many times the purchase token was applied (the ledger applies a
  // token at most once), and how many reports of it reached the ledger.
  int applications(const std::string& purchaseToken) const;
  int purchaseReports(const std::string& purchaseToken) const;
  // The providers the purchase and gift reports named, in arrival order.
  std::vector<std::string> reportedProviders() const;

  // The gift token's code is minted: its next report answers "minted".
  void mintGift(const std::string& purchaseToken, const std::string& code);
  int giftReports(const std::string& purchaseToken) const;
  // Whether a report of the gift token has been answered with its code.
  bool giftDelivered(const std::string& purchaseToken) const;

  // The next `count` purchase reports are applied (or replayed) and then
  // the connection is closed without an answer: the answer is lost on the
  // way back.
  void losePurchaseAnswers(int count);

  // While `gate` is set and closed, every report that reached the ledger
  // waits there before the ledger is read; nullptr lets them through.
  void holdReports(Gate* gate);
  // Blocks until `count` reports are held or past; false after ten seconds.
  bool waitForReports(std::size_t count) const;

 private:
  friend void addBillingRoutes(StandInControlPlane& plane, StandInBilling& billing);

  struct Gift {
    std::optional<std::string> code;
    bool delivered = false;
    int reports = 0;
  };

  // The provider segment of a report's target, or nothing after answering
  // the refusal.
  std::optional<std::string> reportProvider(StandInControlPlane::Exchange& x);
  void arrive();
  void servePurchaseReport(StandInControlPlane::Exchange& x);
  void serveGiftReport(StandInControlPlane::Exchange& x);

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::size_t arrivals_ = 0;
  JSON plans_;
  std::map<std::string, JSON> giftPlans_;
  std::optional<std::string> signingDevice_;
  std::set<std::string> providers_{"apple"};
  std::vector<std::string> reportedProviders_;
  int checkouts_ = 0;
  std::map<std::string, JSON> checkoutStatuses_;
  std::map<std::string, int> applications_;
  std::map<std::string, int> purchaseReports_;
  std::map<std::string, Gift> gifts_;
  int lostAnswers_ = 0;
  Gate* hold_ = nullptr;
};

void addBillingRoutes(StandInControlPlane& plane, StandInBilling& billing);

}  // namespace vesk::testing
