/*
 * Checks which room each widget family shows, how a room takes its accent and language from the
 * environment, and what the widget bundle declares. Views are laid out at the medium widget's
 * 338x158 and compared by their collected element frames, shown texts or foreground colours.
 * Settings travel through the environment handed to the layout, so one room body can be laid out
 * repeatedly with different results.
 */
#include "VeskWidgets/VeskWidgets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VeskWidgets/MacMediumWidgetRoomView.hpp"
#include "VeskWidgets/MacSmallWidgetRoomView.hpp"
#include "VeskWidgets/RoomPalette.hpp"
#include "VeskWidgets/RoomSettings.hpp"
#include "tests/VeskWidgets/RoomFixture.hpp"

namespace vesk {
namespace {

using platform::WidgetFamily;

TEST(VeskWidgetFamilyView, MediumFamilyShowsTheMediumRoomEveryOtherTheSmallRoom) {
  const WidgetPresentation p = roomtest::falkenstein();
  const VeskWidgetEntry entry{Date(0), p};
  const platform::Size size{338, 158};
  // Both reference rooms are laid out at the same size, so a difference in frames comes from the
  // room and not from the space offered.
  const auto medium = roomtest::collect(MacMediumWidgetRoomView(p).body(), size).frames;
  const auto small = roomtest::collect(MacSmallWidgetRoomView(p).body(), size).frames;
  // If the two rooms had equal frames, the comparisons below could not show which one was chosen.
  ASSERT_NE(medium, small);

  EXPECT_EQ(roomtest::collect(VeskWidgetFamilyView{WidgetFamily::systemMedium, entry}.body(), size).frames, medium);
  // Large and extra large are not among the widget's declared families, yet the view still gives
  // them the small room.
  for (const auto family : {WidgetFamily::systemSmall, WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}) {
    EXPECT_EQ(roomtest::collect(VeskWidgetFamilyView{family, entry}.body(), size).frames, small)
        << static_cast<int>(family);
  }
}

// The rooms draw with the RoomSettings of the environment they are laid out
// in: its accent and the texts of its language; with none set, the default
// accent and the main bundle's texts.
TEST(VeskWidgetFamilyView, RoomsFollowTheSettingsOfTheirEnvironment) {
  const auto russian = platform::Bundle::open(platform::Bundle::main()->bundlePath() / "ru.lproj");
  ASSERT_NE(russian, nullptr);
  const VeskWidgetEntry entry{Date(0), roomtest::falkenstein()};
  struct Case {
    WidgetFamily family;
    std::string statusLabel;
    std::string accentElement;  // foreground in the accent fill
  };
  // An empty accentElement skips the colour check: the small room has no element listed for it
  // here.
  const Case cases[] = {{WidgetFamily::systemSmall, "macSmall.status.label", ""},
                        {WidgetFamily::systemMedium, "macMedium.status.label", "macMedium.fav.city[1]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statusLabel);
    // Built once, before an environment exists; the settings take effect when the tree is laid
    // out, not when body() runs.
    const platform::View room = VeskWidgetFamilyView{c.family, entry}.body();
    // Makes a new tree for each environment and looks for the exact text among those shown, so a
    // longer text that merely contains it does not count.
    const auto shows = [&](const platform::Environment& environment, const std::string& text) {
      const auto tree = platform::LayoutTree::make(room, platform::ProposedSize{338.0, 158.0},
                                                   platform::drawtest::bundleFonts(), environment);
      std::vector<std::string> texts;
      roomtest::shownTexts(*tree.root(), texts);
      return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    platform::Environment pinkRussian;
    pinkRussian.setValue<RoomSettingsKey>(RoomSettings{VeskAccent::pink, russian});
    const std::string english = localized(VeskStringKey::connect_status_connected, *platform::Bundle::main());
    const std::string inRussian = localized(VeskStringKey::connect_status_connected, *russian);
    // With equal texts, one environment could not be expected to show the Russian and hide the
    // English.
    ASSERT_NE(english, inRussian);
    EXPECT_TRUE(shows(pinkRussian, inRussian));
    EXPECT_FALSE(shows(pinkRussian, english));
    // An environment without RoomSettings falls back to the main bundle, hence the English text.
    EXPECT_TRUE(shows({}, english));
    if (!c.accentElement.empty()) {
      // The same element is read under both environments: pink when the settings say so, the
      // default accent when none are set.
      EXPECT_EQ(roomtest::collect(room, {338, 158}, pinkRussian).foreground.at(c.accentElement),
                RoomPalette::accentFill(VeskAccent::pink));
      EXPECT_EQ(roomtest::collect(room, {338, 158}).foreground.at(c.accentElement),
                RoomPalette::accentFill(defaultVeskAccent));
    }
  }
}

TEST(VeskStatusWidget, BundleDeclaresTheOneStatusWidgetInSmallThenMedium) {
  const auto widgets = VeskWidgetsBundle().body();
  // Has to hold before front() is called, which is undefined on an empty vector.
  ASSERT_EQ(widgets.size(), 1u);
  const StaticConfiguration configuration = widgets.front().configuration();
  EXPECT_EQ(configuration.kind, "app.vesk.widget.status");
  // Vector equality includes order, so swapping small and medium fails here.
  EXPECT_EQ(configuration.supportedFamilies,
            (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium}));
  EXPECT_TRUE(configuration.contentMarginsDisabled);
}

}  // namespace
}  // namespace vesk
