#pragma once

// The bundle's fonts for drawing tests: Golos Text from the npm resources
// under VESK_SOURCE_DIR and JetBrains Mono from the system package. A test
// that sets text fails loudly when any face is missing, since every other
// face would shift the geometry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/draw/FontLibrary.hpp"

namespace vesk::platform::drawtest {

inline const char* const kBundleFaces[] = {"GolosText-Regular",     "GolosText-Medium",      "GolosText-SemiBold",
                                           "GolosText-Bold",        "JetBrainsMono-Regular", "JetBrainsMono-Medium",
                                           "JetBrainsMono-SemiBold"};

inline std::filesystem::path sourceDir() {
  const char* dir = std::getenv("VESK_SOURCE_DIR");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::path(".");
}

inline std::vector<std::filesystem::path> bundleFontPaths() {
  const auto golos = sourceDir() / "resources/node_modules/@expo-google-fonts/golos-text";
  std::vector<std::filesystem::path> paths;
  for (const char* weight : {"400Regular", "500Medium", "600SemiBold", "700Bold"}) {
    paths.push_back(golos / weight / (std::string("GolosText_") + weight + ".ttf"));
  }
  const std::filesystem::path mono = "/usr/share/fonts/truetype/jetbrains-mono";
  for (const char* face : {"Regular", "Medium", "SemiBold"}) {
    paths.push_back(mono / (std::string("JetBrainsMono-") + face + ".ttf"));
  }
  return paths;
}

// One library for the whole test binary: fontconfig set-up is slow.
inline const FontLibrary& bundleFonts() {
  static const std::unique_ptr<FontLibrary> fonts = [] {
    auto library = std::make_unique<FontLibrary>(bundleFontPaths());
    for (const char* face : kBundleFaces) {
      if (!library->hasFace(face)) {
        ADD_FAILURE() << "font face " << face << " not found; looked in " << sourceDir()
                      << "/resources/node_modules and /usr/share/fonts/truetype/jetbrains-mono";
      }
    }
    return library;
  }();
  return *fonts;
}

}  // namespace vesk::platform::drawtest
