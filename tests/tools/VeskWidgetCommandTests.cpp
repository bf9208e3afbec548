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
#include "tests/support/ConnectedSnapshot.hpp"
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

// The host draws with cairo, pango and librsvg and reads its bundle and the
// defaults. It never loads the network stack or the keychain, nor ICU's i18n
// library (it formats no dates or amounts) or simdjson (its snapshot is
// small): each would weigh on every render's memory.
TEST_F(VeskWidgetCommandTest, TheHostLoadsNoLibraryItDoesNotUse) {
  // The dynamic loader lists what it would load for the command, and stops.
  const std::string line = "env LD_TRACE_LOADED_OBJECTS=1 " + quoted(command().string()) + " >" +
                           quoted(file("loaded.txt").string()) + " 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0);
  const std::string loaded = platform::readFile(file("loaded.txt")).value_or("");
  ASSERT_NE(loaded.find("libcairo.so"), std::string::npos) << loaded;
  for (const char* library : {"libcurl", "libsecret", "libicui18n", "libsimdjson"}) {
    EXPECT_EQ(loaded.find(library), std::string::npos) << library << " is loaded:\n" << loaded;
  }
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
  storeSnapshot(testing::connectedSnapshot(Date::now()));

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
  // Help is answered wherever it is asked, even where a value was due.
  const std::vector<std::vector<std::string>> asksForHelp = {
      {"--help"}, {"-h"}, {"help"}, {"render", "--help"}, {"render", "--request", "timeline", "--help"},
      {"render", "--family", "-h"}, {"describe", "--help"}, {"draw", "--help"},
  };
  for (const auto& args : asksForHelp) {
    const Result help = run(args);
    EXPECT_EQ(help.exitCode, 0) << args.back() << " after " << args.size() - 1 << " words: " << help.err;
    EXPECT_EQ(help.out.rfind("usage: vesk-widget", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
  }
}

// Each family describe names is one render takes, drawn at its design size.
TEST_F(VeskWidgetCommandTest, TheFamiliesDescribeNamesAreOnesRenderTakes) {
  const Result described = run({"describe"});
  ASSERT_EQ(described.exitCode, 0) << described.err;
  const json::Value families = json::parse(described.out)["families"];
  ASSERT_EQ(families.size(), 2u);
  for (const json::Value& family : families) {
    const std::string name = family.get<std::string>();
    const auto png = file(name + ".png").string();
    const Result r = run({"render", "--request", "placeholder", "--family", name, "--out", png});
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
    const auto bitmap = platform::Bitmap::readPNG(png);
    ASSERT_TRUE(bitmap.has_value()) << name;
    EXPECT_EQ(bitmap->width(), name == "systemMedium" ? 338 : 158) << name;
  }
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

// Numbers are plain decimals within bounds: anything else is refused before
// anything is drawn or written, with one line and exit 2.
TEST_F(VeskWidgetCommandTest, NumbersOutsideThePlainDecimalsOrTheBoundsAreRefused) {
  struct Case {
    const char* flag;
    const char* value;
  };
  const Case cases[] = {
      {"--scale", "0x10"}, {"--scale", "1e308"}, {"--scale", "1e10"}, {"--scale", "2e0"},  {"--scale", "nan"},
      {"--scale", "inf"},  {"--scale", "-1"},    {"--scale", ""},     {"--scale", "2abc"}, {"--scale", " 2"},
      {"--scale", "+2"},   {"--scale", "1,5"},   {"--scale", "1.2.3"}, {"--scale", "."},   {"--scale", "0"},
      {"--scale", "0.05"}, {"--scale", "10.5"},
      {"--size", "20000x20000"}, {"--size", "4097x100"}, {"--size", "100x4097"}, {"--size", "1e308x1"},
      {"--size", "0x10"}, {"--size", "0x0"}, {"--size", "100"}, {"--size", "x100"}, {"--size", "100x"},
      {"--size", "-1x100"}, {"--size", "nanx100"}, {"--size", "10x10x10"}, {"--size", "100X100"},
      {"--size", "100 x100"}, {"--size", "0.0000000001x100"},  // no whole pixel
      {"--size", "1000000000000000000000000000000000000000000000000000x1"},
  };
  const auto png = file("refused.png");
  for (const Case& c : cases) {
    const Result r = run({"render", "--request", "placeholder", "--family", "small", c.flag, c.value, "--out",
                          png.string()});
    EXPECT_EQ(r.exitCode, 2) << c.flag << " " << c.value;
    EXPECT_EQ(r.err.rfind("vesk-widget: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(png)) << c.flag << " " << c.value;
    std::filesystem::remove(png);
  }
}

TEST_F(VeskWidgetCommandTest, ThePictureMayReachTheBoundsExactly) {
  struct Case {
    const char* size;
    const char* scale;
    int width, height;
  };
  const Case cases[] = {
      {"2048x1", "2", 4096, 2},
      {"1x4096", "1", 1, 4096},
      {"10x.5", "0.1", 1, 1},
      {"409.6x1.", "10", 4096, 10},
  };
  for (const Case& c : cases) {
    const auto png = file("bound.png").string();
    const Result r =
        run({"render", "--request", "placeholder", "--family", "small", "--size", c.size, "--scale", c.scale, "--out", png});
    ASSERT_EQ(r.exitCode, 0) << c.size << " " << c.scale << ": " << r.err;
    const auto bitmap = platform::Bitmap::readPNG(png);
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->width(), c.width) << c.size << " " << c.scale;
    EXPECT_EQ(bitmap->height(), c.height) << c.size << " " << c.scale;
  }
}

// A run that fails leaves the picture and the report of the last good run as
// they were, and no temporary file beside them.
TEST_F(VeskWidgetCommandTest, AFailedRunReplacesNeitherThePictureNorTheReport) {
  const auto png = file("widget.png"), elements = file("widget.json");
  const Result good = run({"render", "--request", "placeholder", "--family", "small", "--out", png.string(),
                           "--elements", elements.string()});
  ASSERT_EQ(good.exitCode, 0) << good.err;
  const auto goodPNG = platform::readFile(png), goodElements = platform::readFile(elements);
  ASSERT_TRUE(goodPNG && goodElements);

  const auto folder = file("a folder");
  std::filesystem::create_directory(folder);
  const std::vector<std::vector<std::string>> failing = {
      // The report cannot even be started.
      {"--out", png.string(), "--elements", file("missing/widget.json").string()},
      // The report's name is a folder: found only when it is put in place,
      // after the picture.
      {"--out", png.string(), "--elements", folder.string()},
      // The picture's name is a folder.
      {"--out", folder.string(), "--elements", elements.string()},
  };
  for (const auto& outputs : failing) {
    std::vector<std::string> args = {"render", "--request", "placeholder", "--family", "medium", "--scale", "2"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    const Result r = run(args);
    EXPECT_EQ(r.exitCode, 2) << outputs[1] << " " << outputs[3];
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(platform::readFile(png), goodPNG) << outputs[1] << " " << outputs[3];
    EXPECT_EQ(platform::readFile(elements), goodElements) << outputs[1] << " " << outputs[3];
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
  for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

TEST_F(VeskWidgetCommandTest, AGoodRunReplacesBothAndKeepsTheirPermissions) {
  const auto png = file("widget.png"), elements = file("widget.json");
  const Result first = run({"render", "--request", "placeholder", "--family", "small", "--out", png.string(),
                            "--elements", elements.string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // A new file is made as any new file is, readable by others under the usual umask.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const auto permissions = [](const std::filesystem::path& path) {
    return static_cast<mode_t>(std::filesystem::status(path).permissions());
  };
  EXPECT_EQ(permissions(png), 0666 & ~mask);
  EXPECT_EQ(permissions(elements), 0666 & ~mask);

  std::filesystem::permissions(png, std::filesystem::perms(0640));
  const auto before = platform::readFile(png);
  const Result second = run({"render", "--request", "placeholder", "--family", "medium", "--out", png.string(),
                             "--elements", elements.string()});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(platform::readFile(png), before);
  EXPECT_EQ(platform::Bitmap::readPNG(png)->width(), 338);
  const json::Value frames = json::parse(platform::readFile(elements).value_or("{}"))["frames"];
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.begin().key().rfind("macMedium.", 0), 0u) << frames.dump();
  EXPECT_EQ(permissions(png), 0640u);
}

TEST_F(VeskWidgetCommandTest, ThePictureAndTheReportMustBeTwoFiles) {
  const auto same = file("same");
  const Result r = run({"render", "--request", "placeholder", "--family", "small", "--out", same.string(), "--elements",
                        (home.path() / "." / "same").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(same));
}

}  // namespace
}  // namespace vesk
