#pragma once

// A font request as views carry it: a face by PostScript name, or the
// system face of a weight and design, at a size in points.

#include <string>

namespace vesk::platform {

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, monospaced };

struct Font {
  // Empty for the system face.
  std::string postScriptName;
  double size = 13;
  // For the system face, and for the fallback when the named face is missing.
  FontWeight weight = FontWeight::regular;
  FontDesign design = FontDesign::standard;

  // The face by name; when it is missing, the system face of the weight its
  // name ends in ("-SemiBold" gives semibold) and, for a name holding
  // "Mono", the monospaced design.
  static Font custom(std::string postScriptName, double size);
  static Font system(double size, FontWeight weight = FontWeight::regular, FontDesign design = FontDesign::standard);

  Font withSize(double newSize) const {
    Font f = *this;
    f.size = newSize;
    return f;
  }
  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace vesk::platform
