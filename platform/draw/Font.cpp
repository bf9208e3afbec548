#include "platform/draw/Font.hpp"

#include <utility>

namespace vesk::platform {

namespace {

FontWeight weightFromSuffix(const std::string& name) {
  const auto dash = name.rfind('-');
  const std::string suffix = dash == std::string::npos ? std::string() : name.substr(dash + 1);
  struct Entry {
    const char* suffix;
    FontWeight weight;
  };
  static const Entry table[] = {
      {"UltraLight", FontWeight::ultraLight}, {"ExtraLight", FontWeight::ultraLight}, {"Thin", FontWeight::thin},
      {"Light", FontWeight::light},           {"Medium", FontWeight::medium},         {"SemiBold", FontWeight::semibold},
      {"Semibold", FontWeight::semibold},     {"Bold", FontWeight::bold},             {"ExtraBold", FontWeight::heavy},
      {"Heavy", FontWeight::heavy},           {"Black", FontWeight::black},
  };
  for (const Entry& e : table) {
    if (suffix == e.suffix) return e.weight;
  }
  return FontWeight::regular;
}

}  // namespace

Font Font::custom(std::string postScriptName, double size) {
  Font f;
  f.weight = weightFromSuffix(postScriptName);
  f.design = postScriptName.find("Mono") != std::string::npos ? FontDesign::monospaced : FontDesign::standard;
  f.postScriptName = std::move(postScriptName);
  f.size = size;
  return f;
}

Font Font::system(double size, FontWeight weight, FontDesign design) {
  Font f;
  f.size = size;
  f.weight = weight;
  f.design = design;
  return f;
}

}  // namespace vesk::platform
