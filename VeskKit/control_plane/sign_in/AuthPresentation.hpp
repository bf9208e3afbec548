#pragma once

// What the sign-in screen shows for the step it is in: which texts (by key),
// the tone of its notice, which controls are visible, whether it is busy, and
// the failure block. Pure functions of their arguments.

#include <optional>

#include "VeskKit/control_plane/sign_in/AuthFailure.hpp"
#include "VeskKit/control_plane/sign_in/AuthNoticeTone.hpp"
#include "VeskKit/control_plane/sign_in/AuthStep.hpp"
#include "VeskKit/foundations/VeskStringKey.hpp"

namespace vesk {

struct AuthPresentation {
  VeskStringKey titleKey;
  std::optional<VeskStringKey> subtitleKey;
  std::optional<VeskStringKey> noticeKey;
  AuthNoticeTone noticeTone = AuthNoticeTone::status;
  // The code entry field.
  bool showsCodeField = false;
  // The control that asks for a new code.
  bool showsResend = false;
  // The control that goes back to change the address.
  bool showsChangeEmail = false;
  // Progress is shown and no input taken.
  bool isBusy = false;
  // The Apple and Google buttons can be offered.
  bool providersAreAvailable = false;
  std::optional<AuthFailurePresentation> failure;

  friend bool operator==(const AuthPresentation&, const AuthPresentation&) = default;

  // A failure block whose action is to get a new code, shown where the flow
  // has no address to send one to, offers a retry instead: a block without a
  // title keeps its body; one with a title becomes the generic sign-in
  // failure. Every other block, and every block when there is an address,
  // is returned as it is.
  static AuthFailurePresentation routeAware(const AuthFailurePresentation& presentation, bool hasAddress);

  // The screen for `step`. A failed step shows its failure's block made
  // route-aware by whether it carries an address, titled by the block's
  // title or, without one, by the code screen's title when there is an
  // address and the sign-in title when not.
  static AuthPresentation resolve(const AuthStep& step, bool providersAvailable);
};

}  // namespace vesk
