#pragma once

// A transport that answers every request with one fixed answer, so a fuzz
// target can hand arbitrary answers to a real control-plane call.

#include <utility>

#include "platform/net/HTTPTransport.hpp"

namespace vesk::fuzzing {

class FixedTransport final : public platform::HTTPTransport {
 public:
  explicit FixedTransport(platform::HTTPResponse answer) : answer_(std::move(answer)) {}
  platform::HTTPResponse send(const platform::HTTPRequest&) override { return answer_; }

 private:
  platform::HTTPResponse answer_;
};

}  // namespace vesk::fuzzing
