#include "VeskKit/tunnel_control/decisions/WifiAutoConnect.hpp"

#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Decision = WifiAutoConnect::Decision;
using Memory = WifiAutoConnect::Memory;

// Setting on, Wi-Fi up, name readable and known, nothing trusted, tunnel
// off, empty memory: the input that connects.
WifiAutoConnect::Input connecting(std::string ssid = "Cafe") {
  return WifiAutoConnect::Input{
      .settingOn = true,
      .wifiUp = true,
      .nameReadable = true,
      .ssid = std::move(ssid),
      .nameRereads = 0,
      .trustedSsids = {},
      .tunnelOn = false,
      .memory = Memory{},
  };
}

template <class Edit>
WifiAutoConnect::Input with(Edit edit) {
  WifiAutoConnect::Input input = connecting();
  edit(input);
  return input;
}

TEST(WifiAutoConnectTests, DecideTable) {
  using Input = WifiAutoConnect::Input;
  struct Row {
    const char* name;
    Input input;
    Decision decision;
  };
  const Row rows[] = {
      {"untrusted known name", connecting(), Decision::connect},
      {"setting off", with([](Input& i) { i.settingOn = false; }), Decision::nothing},
      {"wifi down", with([](Input& i) { i.wifiUp = false; }), Decision::nothing},
      {"tunnel already on", with([](Input& i) { i.tunnelOn = true; }), Decision::nothing},
      {"two attempts", with([](Input& i) { i.memory = {"Cafe", 2, false, false}; }), Decision::connect},
      {"three attempts", with([](Input& i) { i.memory = {"Cafe", 3, false, false}; }), Decision::nothing},
      {"three attempts on another network", with([](Input& i) { i.memory = {"Home", 3, true, true}; }),
       Decision::connect},
      {"three attempts, memory without name", with([](Input& i) { i.memory = {std::nullopt, 3, false, false}; }),
       Decision::nothing},
      {"two attempts, memory without name", with([](Input& i) { i.memory = {std::nullopt, 2, false, false}; }),
       Decision::connect},
      {"handled", with([](Input& i) { i.memory = {"Cafe", 0, true, false}; }), Decision::nothing},
      {"user hold", with([](Input& i) { i.memory = {"Cafe", 0, false, true}; }), Decision::nothing},
      {"memory name composed differently",
       with([](Input& i) {
         i.ssid = "Caf\u00e9";
         i.memory = {"Cafe\u0301", 0, false, true};
       }),
       Decision::nothing},
      {"trusted", with([](Input& i) { i.trustedSsids = {"Home", "Cafe"}; }), Decision::nothing},
      {"trusted, composed differently",
       with([](Input& i) {
         i.ssid = "Caf\u00e9";
         i.trustedSsids = {"Cafe\u0301"};
       }),
       Decision::nothing},
      {"trusted name of other ill-formed bytes",
       with([](Input& i) {
         i.ssid = "Home\xFF";
         i.trustedSsids = {"Home\xFE"};
       }),
       Decision::connect},
      {"trusted name of the same ill-formed bytes",
       with([](Input& i) {
         i.ssid = "Home\xFF";
         i.trustedSsids = {"Home\xFF"};
       }),
       Decision::nothing},
      {"trusted replacement character, name of an ill-formed byte",
       with([](Input& i) {
         i.ssid = "Home\xFF";
         i.trustedSsids = {"Home\uFFFD"};
       }),
       Decision::connect},
      {"hold on a name of other ill-formed bytes",
       with([](Input& i) {
         i.ssid = "Home\xFF";
         i.memory = {"Home\xFE", 0, false, true};
       }),
       Decision::connect},
      {"hold on the same ill-formed bytes",
       with([](Input& i) {
         i.ssid = "Home\xFF";
         i.memory = {"Home\xFF", 0, false, true};
       }),
       Decision::nothing},
      {"trusted entry with a trailing space", with([](Input& i) { i.trustedSsids = {"Cafe "}; }), Decision::connect},
      {"trusted entry in other case", with([](Input& i) { i.trustedSsids = {"cafe"}; }), Decision::connect},
      {"spaces-only entry, spaces-only name",
       with([](Input& i) {
         i.ssid = "  ";
         i.trustedSsids = {"  "};
       }),
       Decision::connect},
      {"newline-only entry, same name",
       with([](Input& i) {
         i.ssid = "\n";
         i.trustedSsids = {"\n"};
       }),
       Decision::connect},
      {"unreadable name, name trusted",
       with([](Input& i) {
         i.nameReadable = false;
         i.trustedSsids = {"Cafe"};
       }),
       Decision::connect},
      {"unreadable name, memory of another network",
       with([](Input& i) {
         i.nameReadable = false;
         i.memory = {"Home", 3, false, false};
       }),
       Decision::nothing},
      {"readable, unknown, reread 0",
       with([](Input& i) { i.ssid = std::nullopt; }), Decision::readNameAgain},
      {"readable, empty, reread 1",
       with([](Input& i) {
         i.ssid = "";
         i.nameRereads = 1;
       }),
       Decision::readNameAgain},
      {"readable, unknown, reread 2",
       with([](Input& i) {
         i.ssid = std::nullopt;
         i.nameRereads = 2;
       }),
       Decision::readNameAgain},
      {"readable, unknown, reread 3",
       with([](Input& i) {
         i.ssid = std::nullopt;
         i.nameRereads = 3;
       }),
       Decision::connect},
      {"readable, unknown, trusted list irrelevant",
       with([](Input& i) {
         i.ssid = std::nullopt;
         i.nameRereads = 3;
         i.trustedSsids = {""};
       }),
       Decision::connect},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WifiAutoConnect::decide(row.input), row.decision) << row.name;
  }
}

TEST(WifiAutoConnectTests, ThreeAttemptsThenNothingUntilTheNetworkChanges) {
  WifiAutoConnect::Input input = connecting();
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_EQ(WifiAutoConnect::decide(input), Decision::connect) << attempt;
    input.memory.recordAttempt(input.ssid);
  }
  EXPECT_EQ(input.memory, (Memory{"Cafe", 3, false, false}));
  EXPECT_EQ(WifiAutoConnect::decide(input), Decision::nothing);

  EXPECT_TRUE(input.memory.networkChanged(true, "Home"));
  input.ssid = "Home";
  EXPECT_EQ(WifiAutoConnect::decide(input), Decision::connect);
}

TEST(WifiAutoConnectTests, AUserStopHoldsUntilAnotherNetwork) {
  WifiAutoConnect::Input input = connecting();
  input.memory.recordUserStop(input.ssid);
  EXPECT_EQ(input.memory, (Memory{"Cafe", 0, false, true}));
  EXPECT_EQ(WifiAutoConnect::decide(input), Decision::nothing);
  EXPECT_FALSE(input.memory.networkChanged(true, "Cafe"));
  EXPECT_EQ(WifiAutoConnect::decide(input), Decision::nothing);
  EXPECT_TRUE(input.memory.networkChanged(true, "Office"));
  EXPECT_EQ(input.memory, (Memory{"Office", 0, false, false}));
}

TEST(WifiAutoConnectTests, AMemoryWithoutANameIsTakenOverByTheFirstKnownName) {
  WifiAutoConnect::Input input = connecting();
  input.memory = {std::nullopt, 2, false, false};
  EXPECT_EQ(WifiAutoConnect::decide(input), Decision::connect);
  input.memory.recordAttempt("Cafe");
  EXPECT_EQ(input.memory, (Memory{"Cafe", 1, false, false}));
}

TEST(WifiAutoConnectTests, NetworkChangedTable) {
  struct Row {
    const char* name;
    Memory before;
    bool wifiUp;
    std::optional<std::string> ssid;
    bool dropped;
    Memory after;
  };
  const Memory empty{};
  const Memory cafe{"Cafe", 2, true, false};
  // Named rather than written in the rows: g++ 12 warns falsely of a string
  // held by a memory written in place in this table.
  const Memory composed{"Caf\u00e9", 1, false, false};
  const Memory home{"Home", 0, false, false};
  const Memory cafeUntried{"Cafe", 0, false, false};
  const Memory attemptsOnly{std::nullopt, 2, false, false};
  const Memory illFormed{"Home\xFF", 1, true, true};
  const Memory otherIllFormed{"Home\xFE", 0, false, false};
  const Row rows[] = {
      {"down, empty", empty, false, "Cafe", false, empty},
      {"down, named", cafe, false, std::nullopt, true, empty},
      {"down, only a hold", {std::nullopt, 0, false, true}, false, std::nullopt, true, empty},
      {"up, no name", cafe, true, std::nullopt, false, cafe},
      {"up, empty name", cafe, true, "", false, cafe},
      {"up, same name", cafe, true, "Cafe", false, cafe},
      {"up, same name composed differently", composed, true, "Cafe\u0301", false, composed},
      {"up, other name", cafe, true, "Home", true, home},
      {"up, other ill-formed bytes", illFormed, true, "Home\xFE", true, otherIllFormed},
      {"up, same ill-formed bytes", illFormed, true, "Home\xFF", false, illFormed},
      {"up, other name after an empty named memory", cafeUntried, true, "Home", true, home},
      {"up, first name, empty memory", empty, true, "Home", false, home},
      {"up, first name, memory of attempts", attemptsOnly, true, "Home", true, home},
  };
  for (const Row& row : rows) {
    Memory memory = row.before;
    EXPECT_EQ(memory.networkChanged(row.wifiUp, row.ssid), row.dropped) << row.name;
    EXPECT_EQ(memory, row.after) << row.name;
  }
}

TEST(WifiAutoConnectTests, RecordsMoveToANewKnownNameFirst) {
  struct Row {
    const char* name;
    void (Memory::*record)(const std::optional<std::string>&);
    Memory before;
    std::optional<std::string> ssid;
    Memory after;
  };
  const Memory cafe{"Cafe", 2, false, false};
  const Memory illFormed{"Home\xFF", 2, false, false};
  const Row rows[] = {
      {"attempt, same name", &Memory::recordAttempt, cafe, "Cafe", {"Cafe", 3, false, false}},
      {"attempt, no name", &Memory::recordAttempt, cafe, std::nullopt, {"Cafe", 3, false, false}},
      {"attempt, empty name", &Memory::recordAttempt, cafe, "", {"Cafe", 3, false, false}},
      {"attempt, other name", &Memory::recordAttempt, cafe, "Home", {"Home", 1, false, false}},
      {"protected, other name", &Memory::recordProtected, cafe, "Home", {"Home", 0, true, false}},
      {"protected, no name", &Memory::recordProtected, cafe, std::nullopt, {"Cafe", 2, true, false}},
      {"protected, nameless memory", &Memory::recordProtected, {std::nullopt, 2, false, false}, "Home",
       {"Home", 0, true, false}},
      {"user stop, same name", &Memory::recordUserStop, cafe, "Cafe", {"Cafe", 2, false, true}},
      {"user stop, name of other ill-formed bytes", &Memory::recordUserStop, illFormed, "Home\xFE",
       {"Home\xFE", 0, false, true}},
      {"user stop, no name anywhere", &Memory::recordUserStop, {}, std::nullopt, {std::nullopt, 0, false, true}},
  };
  for (const Row& row : rows) {
    Memory memory = row.before;
    (memory.*row.record)(row.ssid);
    EXPECT_EQ(memory, row.after) << row.name;
  }
}

TEST(WifiAutoConnectTests, MemoriesOfNamesOfOtherIllFormedBytesDiffer) {
  EXPECT_NE((Memory{"Home\xFF", 1, false, false}), (Memory{"Home\xFE", 1, false, false}));
  EXPECT_NE((Memory{"Home\xFF", 1, false, false}), (Memory{"Home\uFFFD", 1, false, false}));
  EXPECT_EQ((Memory{"Home\xFF", 1, false, false}), (Memory{"Home\xFF", 1, false, false}));
  EXPECT_EQ((Memory{"Caf\u00e9", 1, false, false}), (Memory{"Cafe\u0301", 1, false, false}));
}

}  // namespace
}  // namespace vesk
