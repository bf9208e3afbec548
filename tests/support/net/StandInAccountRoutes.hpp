#pragma once

// The stand-in control plane's account routes, over one account whose
// answers the test sets.
//
// Signed with a session:
// - GET "/v1/me": the account document as set (setDocument); DELETE
//   "/v1/me": the account is gone (deleted()), 204 without a body;
// - GET "/v1/me/deletion-preview": the preview as set;
// - PUT "/v1/me/settings": the switches the body names are kept, the
//   settings answered whole; a body that is not an object of truth values
//   gives 400 "invalid_settings";
// - POST "/v1/me/referrals": a new code {"id", "code", "expires_at"};
//   GET "/v1/me/referrals/summary": the summary as set;
// - POST "/v1/me/vouchers/redeem" with {"code": text}: a known code
//   (compared exactly) answers what was set for it and is then used; a used
//   one gives 409 "voucher_used", an unknown one 404 "invalid_code".
//
// Public: GET "/v1/stats/global": {"edges_active": n}; a request carrying
// "Authorization" or any signature header gives 400 "unexpected_credentials".
//
// Scripted answers of the stand-in go first, as for every route.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "tests/support/net/StandInControlPlane.hpp"

namespace vesk::testing {

class StandInAccount {
 public:
  using JSON = StandInControlPlane::JSON;

  StandInAccount();

  void setDocument(JSON document);
  void setDeletionPreview(JSON preview);
  void setSettings(JSON settings);
  JSON settings() const;
  void setEdgesActive(std::int64_t edges);
  void setReferralSummary(JSON summary);
  // A code that redeems once, answered with `answer`.
  void addVoucher(const std::string& code, JSON answer);
  bool deleted() const;

 private:
  friend void addAccountRoutes(StandInControlPlane& plane, StandInAccount& account);

  struct Voucher {
    JSON answer;
    bool used = false;
  };

  mutable std::mutex mutex_;
  JSON document_;
  JSON deletionPreview_;
  JSON settings_;
  std::int64_t edgesActive_ = 12;
  JSON referralSummary_;
  int referrals_ = 0;
  std::map<std::string, Voucher> vouchers_;
  bool deleted_ = false;
};

void addAccountRoutes(StandInControlPlane& plane, StandInAccount& account);

}  // namespace vesk::testing
