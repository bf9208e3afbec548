// A process for the handshake-signal tests, which start it with
// XDG_RUNTIME_DIR pointing at a folder of their own.
//
//   observe   Listens for the in-process notification `landed` and for the
//             fence signal, printing "landed" or "fence" on a line for each,
//             then prints "ready". Each line "bridge N" on standard input
//             calls startBridging() once from each of N threads started
//             together, then prints "bridged". Ends at the end of its input.
//   post W... Posts, in order, the handshake signal for each "landed" and the
//             fence signal for each "fence", then ends.
//
// The fence is a second signal posted after the one under test: the datagrams
// of one poster arrive in order, so an observer has handled everything
// posted before the fence when it prints "fence".

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <latch>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "VeskKit/tunnel_config/provider/TunnelHandshakeSignal.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Notify.hpp"

namespace {

constexpr std::string_view fenceName = "app.vesk.test.fence";

std::mutex outputLock;

void say(std::string_view word) {
  std::lock_guard guard(outputLock);
  const std::string line = std::string(word) + "\n";
  if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(3);
}

int observe() {
  using namespace vesk;
  platform::Observation landed =
      platform::NotificationCenter::defaultCenter().addObserver(TunnelHandshakeSignal::landed(), [] { say("landed"); });
  platform::Observation fence = platform::NotifyCenter::shared().addObserver(std::string(fenceName), [] { say("fence"); });
  say("ready");
  std::string command;
  while (std::getline(std::cin, command)) {
    if (command.rfind("bridge ", 0) != 0) return 2;
    const int threads = std::atoi(command.c_str() + 7);
    std::latch start(threads);
    std::vector<std::thread> bridges;
    for (int i = 0; i < threads; ++i) {
      bridges.emplace_back([&start] {
        start.arrive_and_wait();
        TunnelHandshakeSignal::startBridging();
      });
    }
    for (std::thread& t : bridges) t.join();
    say("bridged");
  }
  // The listening thread may still be printing: end without running the
  // static destructors under it.
  std::_Exit(0);
}

int post(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "landed") {
      vesk::TunnelHandshakeSignal::post();
    } else if (word == "fence") {
      vesk::platform::NotifyCenter::shared().post(fenceName);
    } else {
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "observe") return observe();
  if (mode == "post") return post(argc, argv);
  return 2;
}
