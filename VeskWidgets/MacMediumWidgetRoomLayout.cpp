#include "VeskWidgets/MacMediumWidgetRoomLayout.hpp"

#include <vector>

#include "VeskWidgets/CircleFlag.hpp"
#include "VeskWidgets/Glyph.hpp"
#include "VeskWidgets/RoomConventions.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/RoomPort.hpp"
#include "VeskWidgets/RoomTagging.hpp"
#include "VeskWidgets/VeskGlyph.hpp"
#include "platform/core/MainQueue.hpp"

namespace vesk {

using platform::Alignment;
using platform::EdgeInsets;
using platform::FlexibleFrame;
using platform::FontLibrary;
using platform::FontWeight;
using platform::HorizontalAlignment;
using platform::infinity;
using platform::Shape;
using platform::VerticalAlignment;
using platform::View;

namespace {

using Props = MacMediumWidgetRoomProps;
using Row = MacMediumWidgetRoomProps::WMedRowsRow;

FlexibleFrame fillFrame(bool width, bool height, Alignment alignment) {
  FlexibleFrame f;
  if (width) f.maxWidth = infinity;
  if (height) f.maxHeight = infinity;
  f.alignment = alignment;
  return f;
}

// Instances of a row element up to (not including) row `end`, counted only
// while signed in.
template <typename Has>
int instancesBefore(const Props& props, std::size_t end, Has has) {
  if (!props.wSignedIn) return 0;
  int n = 0;
  for (std::size_t i = 0; i < end && i < props.wMedRows.size(); ++i) {
    if (has(props.wMedRows[i])) ++n;
  }
  return n;
}

template <typename Has>
std::string rowElementId(const Props& props, std::size_t i, const std::string& id, Has has) {
  return MacMediumWidgetRoomLayout::indexedId(id, instancesBefore(props, props.wMedRows.size(), has),
                                              instancesBefore(props, i, has));
}

struct MacMediumWidget_MacMediumSignedOutWordmarkView {
  Props props;
  RoomSettings settings;
  View body() const {
    return roomSignedOutWordmarkView(props.showSignedOutWordmarkGlyph, "macMedium.signedOut.wordmark", settings);
  }
};

struct MacMediumWidget_MacMediumHeaderWordmarkView {
  Props props;
  RoomSettings settings;
  View body() const {
    return roomHeaderWordmarkView(props.showHeaderWordmarkGlyph, "macMedium.header.wordmark", settings);
  }
};

struct MacMediumWidget_MacMediumFavRowView {
  Props props;
  std::size_t i;
  Row r;
  VeskAccent accent;

  View body(const FontLibrary& fonts) const {
    const auto every = [](const Row&) { return true; };
    const auto withFlag = [](const Row& row) { return row.hasFlag; };
    const auto withBolt = [](const Row& row) { return row.bolt; };

    RoomShadowLayer ring;
    ring.color = RoomPalette::hairline();
    ring.opacity = 1;
    ring.spread = 1;
    ring.inset = true;
    const View flag = View::when(
        r.hasFlag, roomEl(roomShadows(CircleFlag(r.flag, 14).body(accent).frame(14, 14),
                                      std::vector<RoomShadowLayer>{ring}, Shape::circle()),
                          rowElementId(props, i, "macMedium.fav.flag", withFlag)));

    VeskGlyph boltGlyph(Glyph::bolt(), RoomPalette::fg2(), 14);
    boltGlyph.accent = accent;
    const View bolt =
        View::when(r.bolt, roomEl(boltGlyph.body(),
                                  rowElementId(props, i, "macMedium.fav.bolt", withBolt), RoomPalette::fg2(),
                                  std::nullopt));

    const platform::Color color = r.color.value_or(RoomPalette::fg());
    const View city = roomEl(roomTextView(r.city, roomFootnoteStyle(r.weight), fonts)
                                 .lineLimit(1)
                                 .truncationMode(platform::TruncationMode::tail)
                                 .foregroundColor(color),
                             rowElementId(props, i, "macMedium.fav.city", every), color, std::nullopt);

    return View::hstack(VerticalAlignment::center, 6, {flag, bolt, city});
  }
};

struct MacMediumWidget_WMedRowsGroupRowView {
  Props props;
  std::size_t i;
  Row r;
  VeskAccent accent;

  View body(const FontLibrary& fonts) const {
    if (!props.showWMedRowsGroup) return View();
    const View row = MacMediumWidget_MacMediumFavRowView{props, i, r, accent}
                         .body(fonts)
                         .frame(std::nullopt, 20, Alignment::leading())
                         .frame(fillFrame(true, false, Alignment::leading()));
    return roomEl(row, rowElementId(props, i, "macMedium.fav.row", [](const Row&) { return true; }));
  }
};

View statusColumn(const Props& props, const RoomSettings& settings, const FontLibrary& fonts) {
  if (!props.showStatusArc2) return View();
  const View arc = roomStatusArc(props.wSignedIn, props.wArc, settings.accent, "macMedium.status.arc");
  const View label = View::when(props.wSignedIn, roomStatusLabel(props.wStatus, props.wStatusKey,
                                                                 platform::TextAlignment::center,
                                                                 "macMedium.status.label", settings, fonts));
  return View::vstack(HorizontalAlignment::center, 4, {arc, label})
      .padding(EdgeInsets{0, 0, 0, 12})
      .frame(124, std::nullopt)
      .frame(fillFrame(false, true, Alignment::center()));
}

View divider(const Props& props) {
  if (!props.wSignedIn) return View();
  const View line = View::vstack(HorizontalAlignment::leading, 0, {})
                        .frame(0.5, 80)
                        .background(RoomPalette::hairline());
  return roomEl(line, "macMedium.fav.divider").padding(platform::Edge::top, 16).padding(platform::Edge::bottom, 16);
}

View favouritesColumn(const Props& props, const RoomSettings& settings, const FontLibrary& fonts) {
  if (!props.showFavEyebrow) return View();
  const View eyebrow = View::when(
      props.wSignedIn,
      roomEl(roomTextView(roomElementText(props.wEyebrow, VeskStringKey::widget_favorites_eyebrow, settings.bundle()),
                          {FontWeight::semibold, 11, "eyebrow", 14}, fonts)
                 .tracking(0.88)
                 .textCase(platform::TextCase::uppercase)
                 .foregroundColor(RoomPalette::fg3())
                 .frame(fillFrame(true, false, Alignment::leading())),
             "macMedium.fav.eyebrow", RoomPalette::fg3(), std::nullopt));

  View rows;
  if (props.showFavRow) {
    std::vector<View> children;
    for (std::size_t i = 0; i < props.wMedRows.size(); ++i) {
      children.push_back(
          MacMediumWidget_WMedRowsGroupRowView{props, i, props.wMedRows[i], settings.accent}.body(fonts));
    }
    rows = View::vstack(HorizontalAlignment::leading, 0, std::move(children))
               .frame(fillFrame(true, false, Alignment::leading()))
               .padding(platform::Edge::top, 4);
  }

  return View::vstack(HorizontalAlignment::leading, 0, {eyebrow, rows})
      .padding(EdgeInsets{0, 14, 0, 0})
      .frame(fillFrame(true, true, Alignment::leading()));
}

}  // namespace

std::string MacMediumWidgetRoomLayout::indexedId(const std::string& id, int n, int k) {
  if (n < 2) return id;
  return id + "[" + std::to_string(k) + "]";
}

View MacMediumWidgetRoomLayout::body(const FontLibrary& fonts, const RoomSettings& settings) const {
  platform::reportUnlessOnMainQueue("MacMediumWidgetRoom.generated", __LINE__);
  const View signedOut = roomStateGroup(
      props.showSignedOutWordmark,
      View::vstack(HorizontalAlignment::center, 10,
                   {View::when(props.wSignedOut, MacMediumWidget_MacMediumSignedOutWordmarkView{props, settings}.body()),
                    View::when(props.wSignedOut,
                               roomEl(roomTextView(roomElementText(props.wSignedOutText,
                                                                   VeskStringKey::widget_status_signed_out,
                                                                   settings.bundle()),
                                                   roomFootnoteStyle(), fonts)
                                          .multilineTextAlignment(platform::TextAlignment::center)
                                          .foregroundColor(RoomPalette::fg2()),
                                      "macMedium.signedOut.label", RoomPalette::fg2(), std::nullopt)),
                    View::when(props.wSignedOut,
                               roomSignInPrompt(props.wSignIn, settings, "macMedium.signedOut.cta", fonts))}),
      props.insetTop, 14, Alignment::center());

  View body;
  if (props.showStatusArc) {
    body = View::hstack(VerticalAlignment::top, 0,
                        {statusColumn(props, settings, fonts), divider(props), favouritesColumn(props, settings, fonts)})
               .frame(fillFrame(true, true, Alignment::topLeading()));
  }
  const View signedIn = roomStateGroup(
      props.showHeaderWordmark,
      View::vstack(HorizontalAlignment::leading, 0,
                   {View::when(props.wSignedIn, MacMediumWidget_MacMediumHeaderWordmarkView{props, settings}.body()), body}),
      props.insetTop, 12, Alignment::topLeading());

  return roomCard(macMediumRoomSize, signedOut, signedIn);
}

}  // namespace vesk
