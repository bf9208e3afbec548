// The widget host command end to end: it is run as a user would run it, with
// its own configuration folder, and what it prints and writes is read back.

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VeskKit/foundations/VeskTokens.hpp"
#include "VeskKit/widget_snapshot/WidgetSnapshotStore.hpp"
#include "platform/core/AtomicFile.hpp"
#include "platform/core/JSON.hpp"
#include "platform/draw/Bitmap.hpp"
#include "platform/store/UserDefaults.hpp"
#include "tests/support/TemporaryDirectory.hpp"

namespace vesk {
namespace {

namespace json = platform::json;

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

class VeskWidgetCommandTest : public ::testing::Test {
 protected:
  testing::TemporaryDirectory home;

  std::filesystem::path command() const {
    const char* build = std::getenv("VESK_BUILD_DIR");
    return std::filesystem::path(build ? build : ".") / "vesk-widget";
  }
  std::filesystem::path config() const { return home.path() / "config"; }
  std::filesystem::path file(const std::string& name) const { return home.path() / name; }

  struct Result {
    int exitCode = -1;
    std::string out, err;
  };

  // Runs the command with a clean language environment and this test's
  // configuration folder; the bundle is the one beside the command.
  Result run(const std::vector<std::string>& args, const std::string& language = "en_US.UTF-8") const {
    std::string line = "env -u VESK_BUNDLE -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=" + quoted(language) +
                       " XDG_CONFIG_HOME=" + quoted(config().string()) + " VESK_UIWALK=1 " + quoted(command().string());
    for (const auto& arg : args) line += " " + quoted(arg);
    line += " >" + quoted(file("out.txt").string()) + " 2>" + quoted(file("err.txt").string());
    const int status = std::system(line.c_str());
    Result result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = platform::readFile(file("out.txt")).value_or("");
    result.err = platform::readFile(file("err.txt")).value_or("");
    return result;
  }

  json::Value render(const std::string& request, const std::string& family, const std::string& appearance = "light",
                     const std::string& language = "en_US.UTF-8") const {
    const auto png = file(request + "-" + family + ".png").string();
    const auto elements = file(request + "-" + family + ".json").string();
    const Result r = run({"render", "--request", request, "--family", family, "--appearance", appearance, "--scale",
                          "2", "--out", png, "--elements", elements},
                         language);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto bitmap = platform::Bitmap::readPNG(png);
    EXPECT_TRUE(bitmap.has_value());
    if (bitmap) {
      const double points = family == "medium" ? 338 : 158;
      EXPECT_EQ(bitmap->width(), static_cast<int>(points * 2));
      EXPECT_EQ(bitmap->height(), 158 * 2);
    }
    return json::parse(platform::readFile(elements).value_or("{}"));
  }

  void storeSnapshot(const WidgetSnapshot& snapshot) const {
    platform::FileUserDefaults group(std::string(WidgetSnapshotStore::appGroup), config() / "vesk" / "defaults");
    WidgetSnapshotStore::write(snapshot, group);
  }
};

std::string hex(const VeskTokens::VeskColor& c) {
  char text[10];
  std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", c.r, c.g, c.b, static_cast<int>(std::lround(c.a * 255)));
  return text;
}

TEST_F(VeskWidgetCommandTest, DescribePrintsTheConfiguration) {
  const Result r = run({"describe"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json::Value out = json::parse(r.out);
  EXPECT_EQ(out["kind"], "app.vesk.widget.status");
  EXPECT_EQ(out["displayName"], "Vesk Status");
  EXPECT_EQ(out["families"], json::Value({"systemSmall", "systemMedium"}));
}

TEST_F(VeskWidgetCommandTest, NothingStoredGivesTheSignedOutRooms) {
  for (const std::string family : {"small", "medium"}) {
    const json::Value elements = render("timeline", family);
    const std::string room = family == "small" ? "macSmall" : "macMedium";
    EXPECT_TRUE(elements["frames"].contains(room + ".signedOut.wordmark")) << elements.dump();
    EXPECT_FALSE(elements["frames"].contains(room + ".status.label")) << elements.dump();
  }
}

TEST_F(VeskWidgetCommandTest, ATealConnectedSnapshotGivesTheConnectedRoomsInTeal) {
  WidgetSnapshot snapshot;
  snapshot.status = TunnelStateKind::connected;
  snapshot.city = "Falkenstein";
  snapshot.country = "Germany";
  snapshot.countryCode = "DE";
  snapshot.plan = WidgetSnapshot::Plan::subscribed;
  snapshot.signedIn = true;
  snapshot.updatedAt = Date::now();
  snapshot.accent = VeskAccent::teal;
  storeSnapshot(snapshot);

  const json::Value medium = render("timeline", "medium", "dark");
  EXPECT_TRUE(medium["frames"].contains("macMedium.status.arc"));
  EXPECT_EQ(medium["colors"]["macMedium.fav.city[1]"], hex(VeskTokens::Dark::accentTealFill));
  EXPECT_EQ(medium["glyphs"]["macMedium.fav.bolt"], "bolt");
  const json::Value small = render("snapshot", "small");
  EXPECT_TRUE(small["frames"].contains("macSmall.status.label")) << small.dump();
}

TEST_F(VeskWidgetCommandTest, ARussianOverrideChangesTheTextsAndTheDisplayName) {
  const json::Value english = render("timeline", "small");
  platform::FileUserDefaults standard("app.vesk.widget", config() / "vesk" / "defaults");
  standard.set("vesk.languageOverride", platform::PropertyListValue(std::string("ru")));

  const Result described = run({"describe"});
  ASSERT_EQ(described.exitCode, 0) << described.err;
  EXPECT_EQ(json::parse(described.out)["displayName"], "Статус Vesk");
  const json::Value russian = render("timeline", "small");
  EXPECT_NE(russian["frames"]["macSmall.signedOut.label"], english["frames"]["macSmall.signedOut.label"]);
}

TEST_F(VeskWidgetCommandTest, DescribingAndRenderingNeverWriteTheWidgetsSettings) {
  const auto suite = config() / "vesk" / "defaults" / "app.vesk.widget.plist";
  ASSERT_EQ(run({"describe"}).exitCode, 0);
  render("timeline", "small");
  EXPECT_FALSE(std::filesystem::exists(suite)) << "nothing stored, nothing written";

  platform::FileUserDefaults standard("app.vesk.widget", config() / "vesk" / "defaults");
  standard.set("vesk.languageOverride", platform::PropertyListValue(std::string("ru")));
  standard.set("other", platform::PropertyListValue(1));
  const auto bytes = platform::readFile(suite);
  struct stat before {};
  ASSERT_EQ(::stat(suite.c_str(), &before), 0);

  ASSERT_EQ(run({"describe"}).exitCode, 0);
  render("timeline", "medium");
  render("snapshot", "small");
  struct stat after {};
  ASSERT_EQ(::stat(suite.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the suite file was replaced";
  EXPECT_EQ(platform::readFile(suite), bytes);
}

TEST_F(VeskWidgetCommandTest, BadUseExitsWithTwoAndOneLineOnStandardError) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"draw"},
      {"render", "--family", "small", "--out", file("x.png").string()},
      {"render", "--request", "timeline", "--family", "large", "--out", file("x.png").string()},
      {"render", "--request", "timeline", "--family", "small", "--scale", "0", "--out", file("x.png").string()},
      {"render", "--request", "timeline", "--family", "small", "--size", "100", "--out", file("x.png").string()},
      {"render", "--request", "timeline", "--family", "small", "--out", (home.path() / "no" / "x.png").string()},
  };
  for (const auto& args : cases) {
    const Result r = run(args);
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_EQ(r.err.rfind("vesk-widget: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  const Result help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: vesk-widget"), std::string::npos);
}

TEST_F(VeskWidgetCommandTest, SizeAndScaleSetThePicture) {
  const auto png = file("wide.png").string();
  const Result r = run({"render", "--request", "placeholder", "--family", "medium", "--size", "676x200", "--scale", "1.5",
                        "--out", png});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto bitmap = platform::Bitmap::readPNG(png);
  ASSERT_TRUE(bitmap.has_value());
  EXPECT_EQ(bitmap->width(), 1014);
  EXPECT_EQ(bitmap->height(), 300);
}

}  // namespace
}  // namespace vesk
