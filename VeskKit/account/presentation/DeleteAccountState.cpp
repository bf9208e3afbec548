#include "VeskKit/account/presentation/DeleteAccountState.hpp"

#include <utility>

namespace vesk {

DeleteAccountState DeleteAccountState::ready(DeletionPreview preview) {
  DeleteAccountState state(Kind::ready);
  state.preview_ = std::move(preview);
  return state;
}

DeleteAccountState DeleteAccountState::failed(DeleteAccountFailure failure) {
  DeleteAccountState state(Kind::failed);
  state.failure_ = failure;
  return state;
}

}  // namespace vesk
