#pragma once

// The state of the ticket list screen, as the app drives it.

#include <optional>
#include <vector>

#include "VeskKit/support/wire/CustomerTicketRow.hpp"
#include "VeskKit/support/wire/SupportFailure.hpp"

namespace vesk {

class SupportListState {
 public:
  enum class Kind { idle, loading, loaded, failed };

  static SupportListState idle() { return SupportListState(Kind::idle, {}, std::nullopt); }
  static SupportListState loading() { return SupportListState(Kind::loading, {}, std::nullopt); }
  static SupportListState loaded(std::vector<CustomerTicketRow> rows) {
    return SupportListState(Kind::loaded, std::move(rows), std::nullopt);
  }
  static SupportListState failed(SupportFailure failure) { return SupportListState(Kind::failed, {}, failure); }

  Kind kind() const { return kind_; }
  // The rows of `loaded`; empty otherwise.
  const std::vector<CustomerTicketRow>& rows() const { return rows_; }
  // The failure of `failed`.
  const std::optional<SupportFailure>& failure() const { return failure_; }

  // Only a loaded, empty list is empty; a list still loading is not.
  bool isEmpty() const { return kind_ == Kind::loaded && rows_.empty(); }

  friend bool operator==(const SupportListState&, const SupportListState&) = default;

 private:
  SupportListState(Kind kind, std::vector<CustomerTicketRow> rows, std::optional<SupportFailure> failure)
      : kind_(kind), rows_(std::move(rows)), failure_(std::move(failure)) {}

  Kind kind_;
  std::vector<CustomerTicketRow> rows_;
  std::optional<SupportFailure> failure_;
};

}  // namespace vesk
