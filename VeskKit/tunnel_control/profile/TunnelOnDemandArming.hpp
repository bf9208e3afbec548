#pragma once

// How the model's on-demand arming decides the setting's enabled flag.

namespace vesk {

enum class TunnelOnDemandArming {
  // Armed only while a switched-on tunnel with a stored configuration is
  // connected; disarmed otherwise.
  followPreference,
  // The enabled flag stays as it is; only the rules are brought up to date.
  rulesOnly,
};

}  // namespace vesk
