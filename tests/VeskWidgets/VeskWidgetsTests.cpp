#include "VeskWidgets/VeskWidgets.hpp"

#include <gtest/gtest.h>

#include "VeskWidgets/MacMediumWidgetRoomView.hpp"
#include "VeskWidgets/MacSmallWidgetRoomView.hpp"
#include "tests/VeskWidgets/RoomFixture.hpp"

namespace vesk {
namespace {

using platform::WidgetFamily;

TEST(VeskWidgetFamilyView, MediumFamilyShowsTheMediumRoomEveryOtherTheSmallRoom) {
  const WidgetPresentation p = roomtest::falkenstein();
  const VeskWidgetEntry entry{Date(0), p};
  const platform::Size size{338, 158};
  const auto medium = roomtest::collect(MacMediumWidgetRoomView(p).body(), size).frames;
  const auto small = roomtest::collect(MacSmallWidgetRoomView(p).body(), size).frames;
  ASSERT_NE(medium, small);

  EXPECT_EQ(roomtest::collect(VeskWidgetFamilyView{WidgetFamily::systemMedium, entry}.body(), size).frames, medium);
  for (const auto family : {WidgetFamily::systemSmall, WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}) {
    EXPECT_EQ(roomtest::collect(VeskWidgetFamilyView{family, entry}.body(), size).frames, small)
        << static_cast<int>(family);
  }
}

TEST(VeskStatusWidget, BundleDeclaresTheOneStatusWidgetInSmallThenMedium) {
  const auto widgets = VeskWidgetsBundle().body();
  ASSERT_EQ(widgets.size(), 1u);
  const StaticConfiguration configuration = widgets.front().configuration();
  EXPECT_EQ(configuration.kind, "app.vesk.widget.status");
  EXPECT_EQ(configuration.supportedFamilies,
            (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium}));
  EXPECT_TRUE(configuration.contentMarginsDisabled);
}

}  // namespace
}  // namespace vesk
