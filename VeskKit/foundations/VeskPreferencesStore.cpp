#include "VeskKit/foundations/VeskPreferencesStore.hpp"

#include <algorithm>

#include "VeskKit/foundations/ApplicationSupportPreferencesStorage.hpp"
#include "platform/core/Background.hpp"
#include "platform/core/Caught.hpp"
#include "platform/core/MainQueue.hpp"
#include "platform/core/ScopeEnd.hpp"
#include "platform/core/Text.hpp"

extern char** environ;

namespace vesk {

namespace {

std::map<std::string, std::string> processEnvironment() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return environment;
}

}  // namespace

VeskPreferencesStore::VeskPreferencesStore(std::shared_ptr<const VeskPreferencesStorage> storage,
                                           VeskPreferences initial)
    : VeskPreferencesStore(std::move(storage), std::move(initial), platform::MainQueue::shared()) {}

VeskPreferencesStore::VeskPreferencesStore(std::shared_ptr<const VeskPreferencesStorage> storage,
                                           VeskPreferences initial, platform::Executor& mainQueue)
    : preferences_(std::move(initial)), storage_(std::move(storage)), mainQueue_(mainQueue) {}

VeskPreferencesStore& VeskPreferencesStore::shared() {
  static VeskPreferencesStore store(storageFor(processEnvironment()), VeskPreferences::defaults(),
                                    platform::MainQueue::shared());
  return store;
}

std::shared_ptr<const VeskPreferencesStorage> VeskPreferencesStore::storageFor(
    const std::map<std::string, std::string>& environment) {
  if (environment.contains("VESK_UIWALK")) return std::make_shared<NullPreferencesStorage>();
  if (auto file = ApplicationSupportPreferencesStorage::inApplicationSupport(environment)) {
    return std::make_shared<ApplicationSupportPreferencesStorage>(std::move(*file));
  }
  return std::make_shared<NullPreferencesStorage>();
}

platform::Task<> VeskPreferencesStore::load() { return loading(calls_.reserve(*this)); }

platform::Task<> VeskPreferencesStore::loading(Reserved store) {
  // Changes from here on are recorded, so that what the read brings back
  // cannot undo them: the read may see the document from before their
  // writes.
  const auto replay = std::make_shared<LoadReplay>();
  std::optional<platform::TaskHandle<>> pending;
  std::shared_ptr<const VeskPreferencesStorage> storage;
  const bool recorded = store.runWhileOpen([&](VeskPreferencesStore& owner) {
    owner.loadsInFlight_.push_back(replay);
    pending = owner.writeTask_;
    storage = owner.storage_;
  });
  if (!recorded) throw platform::CancellationError();
  // However the load ends (a programming error of its read, its task's
  // cancellation, the store's end), its record goes with it: a change is
  // kept only for a load that will still apply it.
  const platform::ScopeEnd forget([&store, &replay] {
    (void)store.runWhileOpen([&replay](VeskPreferencesStore& owner) { std::erase(owner.loadsInFlight_, replay); });
  });

  if (pending) {
    platform::Task<> waiting = ended(*pending);
    co_await std::move(waiting);
  }
  // A store let go meanwhile is read no more.
  store.checkOpen();

  auto readStorage = [&storage]() -> std::optional<VeskPreferences> {
    // A damaged document reads as none; it stays until the next write.
    auto read = [&storage] { return storage->read(); };
    platform::Caught<std::optional<VeskPreferences>> stored = platform::caught(read);
    return stored ? std::move(*stored) : std::nullopt;
  };
  std::optional<VeskPreferences> read = co_await platform::background(readStorage);

  const bool taken =
      store.runWhileOpen([&](VeskPreferencesStore& owner) { owner.takeLoaded(std::move(read), replay); });
  if (!taken) throw platform::CancellationError();
}

void VeskPreferencesStore::takeLoaded(std::optional<VeskPreferences> read, const std::shared_ptr<LoadReplay>& replay) {
  std::erase(loadsInFlight_, replay);
  if (read) {
    for (const Change& apply : replay->changes) apply(*read);
    assign(*read);
    // The writes of those changes started from the value before the load and
    // may have replaced the document's other settings; put them back.
    if (!replay->changes.empty()) startWrite(*read);
  }
  if (!isLoaded_) {
    isLoaded_ = true;
    observers_.notify(Member::isLoaded);
  }
}

void VeskPreferencesStore::prime() {
  if (isLoaded_ || writeTask_) return;
  auto read = [this] { return storage_->read(); };
  const platform::Caught<std::optional<VeskPreferences>> stored = platform::caught(read);
  if (stored && *stored) assign(**stored);
}

platform::Task<> VeskPreferencesStore::settle() { return settling(calls_.reserve(*this)); }

platform::Task<> VeskPreferencesStore::settling(Reserved store) {
  std::optional<platform::TaskHandle<>> pending;
  if (!store.runWhileOpen([&pending](VeskPreferencesStore& owner) { pending = owner.writeTask_; })) {
    throw platform::CancellationError();
  }
  // The write holds none of the store: the wait goes on whether or not the
  // store does.
  if (pending) {
    platform::Task<> waiting = ended(*pending);
    co_await std::move(waiting);
  }
}

void VeskPreferencesStore::change(Change apply) {
  VeskPreferences copy = preferences_;
  apply(copy);
  if (copy == preferences_) return;
  for (const auto& load : loadsInFlight_) load->changes.push_back(apply);
  assign(copy);
  startWrite(std::move(copy));
}

void VeskPreferencesStore::assign(const VeskPreferences& value) {
  observers_.update(preferences_, value, Member::preferences);
}

void VeskPreferencesStore::startWrite(VeskPreferences value) {
  writeTask_ = platform::spawn(mainQueue_, writeAfter(writeTask_, storage_, std::move(value)));
}

platform::Task<> VeskPreferencesStore::writeAfter(std::optional<platform::TaskHandle<>> previous,
                                                  std::shared_ptr<const VeskPreferencesStorage> storage,
                                                  VeskPreferences value) {
  if (previous) {
    platform::Task<> waiting = ended(*previous);
    co_await std::move(waiting);
  }
  auto writeStorage = [&storage, &value] {
    // A failed write is dropped: the value stays published in memory and the
    // next change writes again. A programming error ends this write's task,
    // which only ended() ever waits for.
    auto write = [&storage, &value] { storage->write(value); };
    (void)platform::caught(write);
  };
  co_await platform::background(writeStorage);
}

platform::Task<> VeskPreferencesStore::ended(platform::TaskHandle<> write) {
  // What ended the write is not asked about (platform::passesThrough), not
  // even a programming error of the storage: it belongs to the write, whose
  // setter returned long ago, and no caller of the write is left to take it.
  // Those who wait here (the next write, a load, settle()) did not cause it,
  // and must go on as after a failed write: the next write must still reach
  // the storage, or one bad write would end every later one.
  try {
    co_await write;
  } catch (...) {
  }
  // The waiting task's own cancellation is the waiter's, and goes on. The
  // wait also ends at once when that task is cancelled, and the write may
  // then still be running: the waiter must not go on as if it had ended.
  co_await platform::checkCancellation();
}

void VeskPreferencesStore::setTheme(VeskThemeMode theme) {
  change([theme](VeskPreferences& p) { p.theme = theme; });
}

void VeskPreferencesStore::setAccent(VeskAccent accent) {
  change([accent](VeskPreferences& p) { p.accent = accent; });
}

void VeskPreferencesStore::setShowPing(bool on) {
  change([on](VeskPreferences& p) { p.showPing = on; });
}

void VeskPreferencesStore::setKillSwitchEnabled(bool on) {
  change([on](VeskPreferences& p) { p.killSwitchEnabled = on; });
}

void VeskPreferencesStore::setAutoConnectUntrustedWifi(bool on) {
  change([on](VeskPreferences& p) { p.autoConnectUntrustedWifi = on; });
}

void VeskPreferencesStore::setAutoConnectMode(AutoConnectMode mode) {
  change([mode](VeskPreferences& p) { p.autoConnectMode = mode; });
}

void VeskPreferencesStore::setOnDemandPause(std::optional<TrustedNetworkRules::Pause> pause) {
  change([pause = std::move(pause)](VeskPreferences& p) { p.onDemandPause = pause; });
}

void VeskPreferencesStore::addTrustedSsid(const std::string& name) {
  std::string trimmed = platform::text::trimmingWhitespaceAndNewlines(platform::text::repairedUTF8(name));
  if (trimmed.empty()) return;
  change([trimmed = std::move(trimmed)](VeskPreferences& p) { p.trustedSsids.insert(trimmed); });
}

void VeskPreferencesStore::removeTrustedSsid(const std::string& name) {
  change([name = platform::text::repairedUTF8(name)](VeskPreferences& p) { p.trustedSsids.erase(name); });
}

void VeskPreferencesStore::setDNSMode(VeskPreferences::DNSMode mode) {
  change([mode](VeskPreferences& p) {
    p.advanced.dnsMode = mode;
    if (mode == VeskPreferences::DNSMode::vesk) p.advanced.customDNSIPv4.reset();
  });
}

void VeskPreferencesStore::setCustomDNSIPv4(std::optional<std::string> address) {
  if (address && address->empty()) address.reset();
  if (address) address = platform::text::repairedUTF8(*address);
  change([address = std::move(address)](VeskPreferences& p) { p.advanced.customDNSIPv4 = address; });
}

void VeskPreferencesStore::setIPv6LeakProtection(bool on) {
  change([on](VeskPreferences& p) { p.advanced.ipv6LeakProtection = on; });
}

void VeskPreferencesStore::setLANBypass(bool on) {
  change([on](VeskPreferences& p) { p.advanced.lanBypass = on; });
}

void VeskPreferencesStore::resetAdvanced() {
  change([](VeskPreferences& p) { p.advanced = VeskPreferences::Advanced::defaults(); });
}

void VeskPreferencesStore::setSiriShortcutsEnabled(bool on) {
  change([on](VeskPreferences& p) { p.siriShortcutsEnabled = on; });
}

void VeskPreferencesStore::setHasSoftAskedNotifications(bool shown) {
  change([shown](VeskPreferences& p) { p.hasSoftAskedNotifications = shown; });
}

void VeskPreferencesStore::setTunnelProtocolMemory(std::optional<TunnelProtocolMemory> memory) {
  if (memory) {
    memory->protocolName = platform::text::repairedUTF8(memory->protocolName);
    memory->networkKind = platform::text::repairedUTF8(memory->networkKind);
  }
  change([memory = std::move(memory)](VeskPreferences& p) { p.tunnelProtocolMemory = memory; });
}

void VeskPreferencesStore::setPinnedNodeID(std::optional<std::string> nodeID) {
  if (nodeID) nodeID = platform::text::repairedUTF8(*nodeID);
  change([nodeID = std::move(nodeID)](VeskPreferences& p) { p.pinnedNodeID = nodeID; });
}

void VeskPreferencesStore::resetToDefaults() {
  for (const auto& load : loadsInFlight_) {
    load->changes.push_back([](VeskPreferences& p) { p = VeskPreferences::defaults(); });
  }
  assign(VeskPreferences::defaults());
  startWrite(VeskPreferences::defaults());
}

void VeskPreferencesStore::adoptAccent(VeskAccent accent) {
  if (preferences_.accent == accent) return;
  preferences_.accent = accent;
  observers_.notify(Member::preferences);
}

namespace detail {

std::size_t loadsRecordingChanges(const VeskPreferencesStore& store) { return store.loadsInFlight_.size(); }

}  // namespace detail

}  // namespace vesk
