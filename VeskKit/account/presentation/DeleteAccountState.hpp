#pragma once

// Where the delete-account screen is; the app moves it: loading until the
// preview arrives (ready) or fails, deleting once confirmed, then done or
// failed.

#include <optional>

#include "VeskKit/account/document/DeletionPreview.hpp"
#include "VeskKit/account/presentation/DeleteAccountFailure.hpp"

namespace vesk {

class DeleteAccountState {
 public:
  enum class Kind { loading, ready, deleting, done, failed };

  // The preview is being fetched.
  static DeleteAccountState loading() { return DeleteAccountState(Kind::loading); }
  // The preview is shown and deletion can be confirmed.
  static DeleteAccountState ready(DeletionPreview preview);
  // The deletion call runs.
  static DeleteAccountState deleting() { return DeleteAccountState(Kind::deleting); }
  // The account is deleted.
  static DeleteAccountState done() { return DeleteAccountState(Kind::done); }
  static DeleteAccountState failed(DeleteAccountFailure failure);

  Kind kind() const { return kind_; }
  // The preview of ready; nothing otherwise.
  const std::optional<DeletionPreview>& preview() const { return preview_; }
  // The failure of failed; nothing otherwise.
  const std::optional<DeleteAccountFailure>& failure() const { return failure_; }

  friend bool operator==(const DeleteAccountState&, const DeleteAccountState&) = default;

 private:
  explicit DeleteAccountState(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<DeletionPreview> preview_;
  std::optional<DeleteAccountFailure> failure_;
};

}  // namespace vesk
