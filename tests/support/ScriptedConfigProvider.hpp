#pragma once

// A configuration provider that plays from a script: each call is recorded
// as "blob" in the journal and takes the next queued step (a gate to wait
// at, an error to throw); then it answers `blob`. Used on the main queue.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "VeskKit/tunnel_control/profile/TunnelConfigProviding.hpp"
#include "tests/support/CallJournal.hpp"
#include "tests/support/ScriptedTunnelManager.hpp"

namespace vesk::testing {

// A blob whose server is in `city`; nothing else of it matters to the model.
inline TunnelConfigBlob tunnelConfigBlob(const std::string& city) {
  return TunnelConfigBlob(TunnelConfigBlob::currentSchema,
                          VPNConnectResponse("t", "n", "198.51.100.4:51820", "S", "P", "10.0.0.2", "0.0.0.0/0", "",
                                             1280, Date(0), std::nullopt, std::nullopt, std::nullopt, std::nullopt),
                          TunnelSettings::secureDefault, TunnelServer("n", city, "NO"),
                          platform::SecureBytes(platform::Bytes(32, 7)));
}

class ScriptedConfigProvider final : public TunnelConfigProviding {
 public:
  explicit ScriptedConfigProvider(std::shared_ptr<CallJournal> journal = std::make_shared<CallJournal>())
      : journal(std::move(journal)) {}

  std::shared_ptr<CallJournal> journal;
  StepScript script;
  std::optional<TunnelConfigBlob> blob = tunnelConfigBlob("Oslo");

  platform::Task<std::optional<TunnelConfigBlob>> currentBlob() override {
    journal->record("blob");
    return answer(script.next());
  }

 private:
  platform::Task<std::optional<TunnelConfigBlob>> answer(ScriptedStep step) {
    co_await play(std::move(step));
    co_return blob;
  }
};

}  // namespace vesk::testing
