#pragma once

// Icons drawn from vector data held in the program. A `Glyph` is the outline
// form; a `SolidGlyph` is its filled counterpart, built from layers that may
// carry a fixed colour role or erase what lies beneath them. The catalogue's
// constants are built once, on first use, from any thread, and never change.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "VeskWidgets/GlyphShape.hpp"
#include "platform/draw/Geometry.hpp"

namespace vesk {

// Fixed colour roles a solid layer can ask for; the glyph view resolves them.
enum class GlyphPaint { argon, green, white };

struct Glyph {
  // Width and height of the design space: origin top left, y down.
  platform::Size viewBox;
  std::vector<GlyphShape> shapes;

  friend bool operator==(const Glyph&, const Glyph&) = default;

  // The catalogue name of the first row whose outline equals `glyph`.
  static std::optional<std::string_view> catalogueName(const Glyph& glyph);

  static const Glyph& noEntry();
  static const Glyph& warning();
  static const Glyph& laptopFilled();
  static const Glyph& bellFilled();
  static const Glyph& bellFilledBold();
  static const Glyph& bolt();
  static const Glyph& chat();
  static const Glyph& clock();
  static const Glyph& copy();
  static const Glyph& laptop();
  static const Glyph& phone();
  static const Glyph& desktop();
  static const Glyph& tablet();
  static const Glyph& alertCircle();
  static const Glyph& alertCircleRound();
  static const Glyph& alertCircleBold();
  static const Glyph& eyeSlash();
  static const Glyph& gear();
  static const Glyph& gift();
  static const Glyph& globe();
  static const Glyph& questionCircleBold();
  static const Glyph& bell();
  static const Glyph& photo();
  static const Glyph& devices();
  static const Glyph& eyeSlashFilled();
  static const Glyph& personAdd();
  static const Glyph& noEntryTwin();
  static const Glyph& arrowUpCircle();
  static const Glyph& palette();
  static const Glyph& phoneFilled();
  static const Glyph& tabletFilled();
  static const Glyph& shieldAlertFilled();
  static const Glyph& qrCodeMarkers();
  static const Glyph& ticketFilled();
  static const Glyph& refreshCircle();
  static const Glyph& contrast();
  static const Glyph& arrowUpCircleRounded();
  static const Glyph& padlock();
  static const Glyph& mail();
  static const Glyph& photoFilled();
  static const Glyph& checkCircle();
  static const Glyph& alertCircleLarge();
  static const Glyph& clockCompact();
  static const Glyph& qrCodeFilled();
  static const Glyph& qrCode();
  static const Glyph& ticketDashed();
  static const Glyph& search();
  static const Glyph& shieldAlert();
  static const Glyph& home();
  static const Glyph& globeFilled();
  static const Glyph& gearFilled();
  static const Glyph& star();
  static const Glyph& globeGrid();
  static const Glyph& questionCircle();
  static const Glyph& shield();
  static const Glyph& tag();
  static const Glyph& thumbDown();
  static const Glyph& thumbUp();
  static const Glyph& arrowUpCircleTwin();
  static const Glyph& ticket();
};

struct SolidGlyph {
  struct Layer {
    GlyphShape shape;
    // Fill rule of a filled layer: even-odd when true, non-zero otherwise.
    bool evenOdd = false;
    // Erases what the earlier layers of the same glyph drew, wherever it covers them.
    bool knockout = false;
    // Absent: the paint of the view that draws the glyph.
    std::optional<GlyphPaint> paint;

    friend bool operator==(const Layer&, const Layer&) = default;
  };

  // Width and height of the design space: origin top left, y down.
  platform::Size viewBox;
  std::vector<Layer> layers;

  friend bool operator==(const SolidGlyph&, const SolidGlyph&) = default;

  // Every catalogue glyph paired with its solid form, in catalogue order.
  static const std::vector<std::pair<Glyph, SolidGlyph>>& counterparts();
  // The solid form of the first pair whose outline equals `glyph`, or null.
  // The pointer stays valid for the life of the process.
  static const SolidGlyph* counterpart(const Glyph& glyph);

  static const SolidGlyph& noEntry();
  static const SolidGlyph& warning();
  static const SolidGlyph& laptopFilled();
  static const SolidGlyph& bellFilled();
  static const SolidGlyph& bellFilledBold();
  static const SolidGlyph& bolt();
  static const SolidGlyph& chat();
  static const SolidGlyph& clock();
  static const SolidGlyph& copy();
  static const SolidGlyph& laptop();
  static const SolidGlyph& phone();
  static const SolidGlyph& desktop();
  static const SolidGlyph& tablet();
  static const SolidGlyph& alertCircle();
  static const SolidGlyph& alertCircleRound();
  static const SolidGlyph& alertCircleBold();
  static const SolidGlyph& eyeSlash();
  static const SolidGlyph& gear();
  static const SolidGlyph& gift();
  static const SolidGlyph& globe();
  static const SolidGlyph& questionCircleBold();
  static const SolidGlyph& bell();
  static const SolidGlyph& photo();
  static const SolidGlyph& devices();
  static const SolidGlyph& eyeSlashFilled();
  static const SolidGlyph& personAdd();
  static const SolidGlyph& noEntryTwin();
  static const SolidGlyph& arrowUpCircle();
  static const SolidGlyph& palette();
  static const SolidGlyph& phoneFilled();
  static const SolidGlyph& tabletFilled();
  static const SolidGlyph& shieldAlertFilled();
  static const SolidGlyph& qrCodeMarkers();
  static const SolidGlyph& ticketFilled();
  static const SolidGlyph& refreshCircle();
  static const SolidGlyph& contrast();
  static const SolidGlyph& arrowUpCircleRounded();
  static const SolidGlyph& padlock();
  static const SolidGlyph& mail();
  static const SolidGlyph& photoFilled();
  static const SolidGlyph& checkCircle();
  static const SolidGlyph& alertCircleLarge();
  static const SolidGlyph& clockCompact();
  static const SolidGlyph& qrCodeFilled();
  static const SolidGlyph& qrCode();
  static const SolidGlyph& ticketDashed();
  static const SolidGlyph& search();
  static const SolidGlyph& shieldAlert();
  static const SolidGlyph& home();
  static const SolidGlyph& globeFilled();
  static const SolidGlyph& gearFilled();
  static const SolidGlyph& star();
  static const SolidGlyph& globeGrid();
  static const SolidGlyph& questionCircle();
  static const SolidGlyph& shield();
  static const SolidGlyph& tag();
  static const SolidGlyph& thumbDown();
  static const SolidGlyph& thumbUp();
  static const SolidGlyph& arrowUpCircleTwin();
  static const SolidGlyph& ticket();
};

}  // namespace vesk
