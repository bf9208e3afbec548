// The assembled widget bundle (VESK_BUNDLE) against what the widget draws
// from it: a flag image for every entry of the flag table, the fonts the
// rooms name, and the string tables and Info.plist as they are in resources/.

#include "VeskWidgets/CircleFlag.hpp"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace vesk {
namespace {

namespace fs = std::filesystem;

fs::path environmentPath(const char* name) {
  const char* value = std::getenv(name);
  return value ? fs::path(value) : fs::path();
}

std::set<std::string> fileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class BundleResources : public testing::Test {
 protected:
  void SetUp() override {
    bundle = environmentPath("VESK_BUNDLE");
    ASSERT_FALSE(bundle.empty()) << "VESK_BUNDLE is not set";
    ASSERT_TRUE(fs::is_directory(bundle)) << bundle;
  }
  fs::path bundle;
};

TEST_F(BundleResources, HoldsOneLoadableFlagImagePerTableEntry) {
  std::set<std::string> expected;
  for (const auto& flag : CircleFlag::flags()) {
    expected.insert(std::string(flag.assetName) + ".svg");
  }
  ASSERT_EQ(expected.size(), 271u);
  ASSERT_EQ(fileNames(bundle / "Flags"), expected);

  for (const auto& name : expected) {
    const auto file = bundle / "Flags" / name;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
    if (handle == nullptr) {
      ADD_FAILURE() << name << ": " << (error ? error->message : "unreadable");
      g_clear_error(&error);
      continue;
    }
    // Square artwork, so the aspect fill of the flag view crops nothing.
    gdouble width = 0, height = 0;
    EXPECT_TRUE(rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) << name;
    EXPECT_GT(width, 0) << name;
    EXPECT_EQ(width, height) << name;
    g_object_unref(handle);
  }
}

TEST_F(BundleResources, HoldsTheSevenFontsTheRoomsName) {
  struct Font {
    const char* file;
    const char* family;
    int weight;
    const char* postScriptName;
  };
  const Font fonts[] = {
      {"GolosText_400Regular.ttf", "Golos Text", FC_WEIGHT_REGULAR, "GolosText-Regular"},
      {"GolosText_500Medium.ttf", "Golos Text", FC_WEIGHT_MEDIUM, "GolosText-Medium"},
      {"GolosText_600SemiBold.ttf", "Golos Text", FC_WEIGHT_SEMIBOLD, "GolosText-SemiBold"},
      {"GolosText_700Bold.ttf", "Golos Text", FC_WEIGHT_BOLD, "GolosText-Bold"},
      {"JetBrainsMono-Regular.ttf", "JetBrains Mono", FC_WEIGHT_REGULAR, "JetBrainsMono-Regular"},
      {"JetBrainsMono-Medium.ttf", "JetBrains Mono", FC_WEIGHT_MEDIUM, "JetBrainsMono-Medium"},
      {"JetBrainsMono-SemiBold.ttf", "JetBrains Mono", FC_WEIGHT_SEMIBOLD, "JetBrainsMono-SemiBold"},
  };
  std::set<std::string> expected;
  for (const auto& font : fonts) {
    expected.insert(font.file);
  }
  ASSERT_EQ(fileNames(bundle / "Fonts"), expected);

  for (const auto& font : fonts) {
    const auto file = bundle / "Fonts" / font.file;
    int faces = 0;
    FcPattern* pattern =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &faces);
    ASSERT_NE(pattern, nullptr) << font.file << " is no font";
    FcChar8* family = nullptr;
    FcChar8* postScriptName = nullptr;
    int weight = -1;
    int slant = -1;
    EXPECT_EQ(FcPatternGetString(pattern, FC_FAMILY, 0, &family), FcResultMatch) << font.file;
    EXPECT_EQ(FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &postScriptName), FcResultMatch) << font.file;
    EXPECT_EQ(FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight), FcResultMatch) << font.file;
    EXPECT_EQ(FcPatternGetInteger(pattern, FC_SLANT, 0, &slant), FcResultMatch) << font.file;
    EXPECT_STREQ(reinterpret_cast<const char*>(family), font.family) << font.file;
    EXPECT_STREQ(reinterpret_cast<const char*>(postScriptName), font.postScriptName) << font.file;
    EXPECT_EQ(weight, font.weight) << font.file;
    EXPECT_EQ(slant, FC_SLANT_ROMAN) << font.file;
    FcPatternDestroy(pattern);
  }
}

// Info.plist and the language folders are optional in resources/; whatever is
// there must reach the bundle unchanged, and nothing else may.
TEST_F(BundleResources, MirrorsInfoPlistAndLanguageFolders) {
  const auto resources = environmentPath("VESK_SOURCE_DIR") / "resources";
  ASSERT_TRUE(fs::is_directory(resources)) << resources;

  std::set<std::string> expectedTop = {"Flags", "Fonts"};
  if (fs::exists(resources / "Info.plist")) {
    expectedTop.insert("Info.plist");
    EXPECT_EQ(contents(bundle / "Info.plist"), contents(resources / "Info.plist"));
  }
  for (const auto& entry : fs::directory_iterator(resources)) {
    if (!entry.is_directory() || entry.path().extension() != ".lproj") {
      continue;
    }
    const auto lproj = entry.path().filename();
    expectedTop.insert(lproj.string());
    for (const auto& file : fs::recursive_directory_iterator(entry.path())) {
      if (file.is_regular_file()) {
        const auto relative = fs::relative(file.path(), resources);
        EXPECT_EQ(contents(bundle / relative), contents(file.path())) << relative;
      }
    }
  }
  EXPECT_EQ(fileNames(bundle), expectedTop);
}

}  // namespace
}  // namespace vesk
