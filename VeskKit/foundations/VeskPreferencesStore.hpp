#pragma once

// The preferences of one process: the current value, observers of it, and
// persistence of every change through a VeskPreferencesStorage.
//
// The store starts with its initial value and reads the storage only when
// asked (load() or prime()). Each change is published at once and then
// written in the background; writes are chained so that they reach the
// storage one at a time, in the order of the changes. A write's error, of
// whatever kind (a failure, a std::bad_alloc or a logic error of the
// storage), ends that write alone and is dropped: the value stays published,
// no operation reports the error, and the writes and loads after it run as
// usual, so the next change writes the whole value again. A change made
// while a load() is reading is kept: it is applied again on top of what the
// load read, and that result is written.
//
// Every text a setter takes is kept as valid UTF-8, ill-formed sequences
// replaced by U+FFFD, so that a network name with a stray byte can always be
// written.
//
// The store belongs to the main queue: call it there (or on the main queue's
// thread between its jobs), and run its tasks there. Observers are told
// synchronously, only when a member's value really changed.
//
// The store may be let go at any time, on the main queue between its jobs.
// The writes it starts hold the storage and their value, never the store,
// and land all the same. A load() or settle() reaches the store only while
// it exists: one whose store is gone before its first step ends with
// CancellationError; a settle() already waiting for a write goes on waiting
// for it; a load() already waiting for a write, or whose read is out or
// waits to be taken in, ends with CancellationError, reading nothing more
// and applying nothing.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VeskKit/foundations/VeskPreferences.hpp"
#include "VeskKit/foundations/VeskPreferencesStorage.hpp"
#include "platform/core/CallGroup.hpp"
#include "platform/core/Executor.hpp"
#include "platform/core/Observation.hpp"
#include "platform/core/Task.hpp"

namespace vesk {

class VeskPreferencesStore;

namespace detail {
// How many load()s `store` records its changes for: those still reading.
// For tests, which have no other way to see a record left behind.
std::size_t loadsRecordingChanges(const VeskPreferencesStore& store);
}  // namespace detail

class VeskPreferencesStore {
 public:
  enum class Member { preferences, isLoaded };

  // Reads nothing. Writes run as tasks on `mainQueue`, their file work in the
  // background.
  explicit VeskPreferencesStore(std::shared_ptr<const VeskPreferencesStorage> storage,
                                VeskPreferences initial = VeskPreferences::defaults());
  VeskPreferencesStore(std::shared_ptr<const VeskPreferencesStorage> storage, VeskPreferences initial,
                       platform::Executor& mainQueue);
  VeskPreferencesStore(const VeskPreferencesStore&) = delete;
  VeskPreferencesStore& operator=(const VeskPreferencesStore&) = delete;

  // The process's store, made on first use over storageFor(the process
  // environment), starting from the defaults, on the process's main queue.
  static VeskPreferencesStore& shared();

  // "VESK_UIWALK" in `environment` (any value, empty included): memory only.
  // Otherwise the file in the Application Support directory that
  // `environment` names (XDG_DATA_HOME, else HOME), which makes that
  // directory when missing; memory only when it cannot be found or made.
  static std::shared_ptr<const VeskPreferencesStorage> storageFor(
      const std::map<std::string, std::string>& environment);

  const VeskPreferences& preferences() const { return preferences_; }
  // False until the first load() has ended.
  bool isLoaded() const { return isLoaded_; }
  const std::shared_ptr<const VeskPreferencesStorage>& storage() const { return storage_; }

  [[nodiscard]] platform::Observation observe(Member member, std::function<void()> onChange) {
    return observers_.observe(member, std::move(onChange));
  }

  // Waits for the write recorded when it starts (however it ended), reads
  // the storage in the background (a failure counts as nothing read), takes
  // what it read with any change made meanwhile applied on top, and sets
  // isLoaded. May run more than once; each run reads again. Throws only
  // what passes through (platform::passesThrough): a programming error of
  // the storage's read, and CancellationError when its task is cancelled (at
  // once while it waits for a write, reading nothing; or by a read that
  // heeds it) or the store was let go (as said above). A load that throws
  // takes nothing and keeps no change for later.
  platform::Task<> load();

  // Reads the storage at once, on the calling thread, and takes what it read;
  // only while nothing has been loaded and no write has ever been started.
  // A failure is dropped; a programming error of the storage passes
  // through. Does not set isLoaded.
  void prime();

  // Returns once every write started before the call has finished, however
  // each ended: a write's error, a programming error included, is not
  // rethrown here. A settle() whose task is cancelled, or whose store was let
  // go before its first step, ends at once with CancellationError; the
  // writes go on.
  platform::Task<> settle();

  void setTheme(VeskThemeMode theme);
  void setAccent(VeskAccent accent);
  void setShowPing(bool on);
  void setKillSwitchEnabled(bool on);
  void setAutoConnectUntrustedWifi(bool on);
  void setAutoConnectMode(AutoConnectMode mode);
  // Nothing clears the pause.
  void setOnDemandPause(std::optional<TrustedNetworkRules::Pause> pause);
  // Trims white space and line breaks at both ends; a name with nothing left
  // is not added.
  void addTrustedSsid(const std::string& name);
  // Removes the name exactly as given (repaired like an added one), untrimmed.
  void removeTrustedSsid(const std::string& name);
  // vesk also clears the custom address; custom keeps it.
  void setDNSMode(VeskPreferences::DNSMode mode);
  // Nothing or an empty text clears it; not trimmed or validated.
  void setCustomDNSIPv4(std::optional<std::string> address);
  void setIPv6LeakProtection(bool on);
  void setLANBypass(bool on);
  void resetAdvanced();
  void setSiriShortcutsEnabled(bool on);
  void setHasSoftAskedNotifications(bool shown);
  void setTunnelProtocolMemory(std::optional<TunnelProtocolMemory> memory);
  // Kept exactly as given, an empty text included.
  void setPinnedNodeID(std::optional<std::string> nodeID);

  // Publishes the defaults (if they differ) and writes them, always.
  void resetToDefaults();

  // Changes the accent in memory only: nothing is written now, but the next
  // change writes the whole value, this accent included.
  void adoptAccent(VeskAccent accent);

 private:
  using Change = std::function<void(VeskPreferences&)>;
  // The changes published while one load() is in flight.
  struct LoadReplay {
    std::vector<Change> changes;
  };
  using Reserved = platform::CallGroup::Reserved<VeskPreferencesStore>;

  friend std::size_t detail::loadsRecordingChanges(const VeskPreferencesStore& store);

  // load() and settle(), which reach the store only through `store`.
  static platform::Task<> loading(Reserved store);
  static platform::Task<> settling(Reserved store);
  // What a load() read, with the changes made meanwhile applied on top.
  void takeLoaded(std::optional<VeskPreferences> read, const std::shared_ptr<LoadReplay>& replay);

  void change(Change apply);
  void assign(const VeskPreferences& value);
  void startWrite(VeskPreferences value);

  // Waits until `write` has ended, however it ended: its error is its own
  // and never reaches those who come after it. Throws CancellationError
  // instead when the waiting task is cancelled, at once.
  static platform::Task<> ended(platform::TaskHandle<> write);
  static platform::Task<> writeAfter(std::optional<platform::TaskHandle<>> previous,
                                     std::shared_ptr<const VeskPreferencesStorage> storage, VeskPreferences value);

  VeskPreferences preferences_;
  bool isLoaded_ = false;
  std::shared_ptr<const VeskPreferencesStorage> storage_;
  platform::Executor& mainQueue_;
  std::optional<platform::TaskHandle<>> writeTask_;
  std::vector<std::shared_ptr<LoadReplay>> loadsInFlight_;
  platform::ObserverRegistry<Member> observers_;
  // Last, so that it ends first.
  platform::CallGroup calls_;
};

}  // namespace vesk
