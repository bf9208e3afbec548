#pragma once

// Where the preferences store keeps the preferences between runs. The store
// calls a storage from background work, so every implementation is safe to
// call from any thread.

#include <optional>

#include "VeskKit/foundations/VeskPreferences.hpp"

namespace vesk {

class VeskPreferencesStorage {
 public:
  virtual ~VeskPreferencesStorage() = default;

  // The stored preferences; nothing when there are none that can be read.
  // Throws when stored data is there but cannot be decoded at all.
  virtual std::optional<VeskPreferences> read() const = 0;

  // Replaces the stored preferences with `preferences`; throws on failure.
  virtual void write(const VeskPreferences& preferences) const = 0;
};

// Keeps nothing: read() gives nothing, write() does nothing; neither fails.
class NullPreferencesStorage : public VeskPreferencesStorage {
 public:
  std::optional<VeskPreferences> read() const override { return std::nullopt; }
  void write(const VeskPreferences&) const override {}
};

}  // namespace vesk
