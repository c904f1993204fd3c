// The map cursors the modes set: every name the modes use is drawn, its hot spot lies where the
// mode's point is (the centre of the cross, the centre of the lens), and an unknown name gives the
// arrow.

#include <gtest/gtest.h>

#include <QBitmap>
#include <QPixmap>

#include "modes/R_MapCursors.h"

namespace korvi {
namespace {

TEST(MapCursors, EveryNameIsDrawnWithItsHotSpotOnTheModesPoint) {
  const std::vector<std::string> expected = {
      "CUR_CROSS",       "CUR_CROSSIDENT",   "CUR_CROSSINSERT",  "CUR_CROSSLR",    "CUR_CROSSMOVE",
      "CUR_CROSSROT",    "CUR_CROSSSELECT",  "CUR_DROPPER",      "CUR_DROPPERDROP", "CUR_DROPPERSELECT",
      "CUR_FILLER",      "CUR_FILLERFILL",   "CUR_FILLERSELECT", "CUR_SLOPENS",    "CUR_SLOPEWE",
      "CUR_TRANNESW",    "CUR_TRANNS",       "CUR_TRANNWSE",     "CUR_TRANWE",     "CUR_ZOOM",
      "CUR_ZOOMIN",      "CUR_ZOOMOUT"};
  EXPECT_EQ(MapCursorNames(), expected);
  for (const std::string& name : MapCursorNames()) {
    SCOPED_TRACE(name);
    const QImage img = MapCursorImage(name);
    ASSERT_EQ(img.size(), QSize(32, 32));
    const QPoint hot = MapCursorHotSpot(name);
    ASSERT_TRUE(img.rect().contains(hot));
    // Every cursor but the lenses and the dropper's is the cross with a badge.
    const bool lens = name.rfind("CUR_ZOOM", 0) == 0;
    const bool dropper = name.rfind("CUR_DROPPER", 0) == 0 || name.rfind("CUR_FILLER", 0) == 0;
    if (dropper) {
      // The tip of the pipette or of the stream: black, framed in white, the figure rising from it.
      EXPECT_EQ(img.pixelColor(hot), QColor(Qt::black));
      EXPECT_EQ(img.pixelColor(hot + QPoint(-1, 0)), QColor(Qt::white));
      EXPECT_GT(img.pixelColor(hot + QPoint(1, -2)).alpha(), 200);
    } else if (!lens) {
      // The point itself is black and framed in white; the cross's arms run through it.
      EXPECT_EQ(img.pixelColor(hot), QColor(Qt::black));
      EXPECT_EQ(img.pixelColor(hot + QPoint(1, 0)), QColor(Qt::white));
      EXPECT_EQ(img.pixelColor(hot + QPoint(0, -8)), QColor(Qt::black));
      EXPECT_EQ(img.pixelColor(hot + QPoint(-8, 0)), QColor(Qt::black));
    } else {
      // The lens is open at its centre and closed by its rim eight pixels out.
      EXPECT_LT(img.pixelColor(hot + QPoint(-4, -4)).alpha(), 32) << "the lens is see-through";
      EXPECT_GT(img.pixelColor(hot + QPoint(0, -8)).alpha(), 200);
      EXPECT_GT(img.pixelColor(hot + QPoint(8, 0)).alpha(), 200);
    }
    const QCursor c = MapCursor(name);
    EXPECT_EQ(c.shape(), Qt::BitmapCursor);
    EXPECT_EQ(c.hotSpot(), hot);
  }
  // The zoom signs differ where the sign's bar lies.
  const QPoint hot = MapCursorHotSpot("CUR_ZOOMIN");
  EXPECT_GT(MapCursorImage("CUR_ZOOMIN").pixelColor(hot + QPoint(0, -3)).alpha(), 200) << "the plus's upright";
  EXPECT_LT(MapCursorImage("CUR_ZOOMOUT").pixelColor(hot + QPoint(0, -3)).alpha(), 32);
  EXPECT_GT(MapCursorImage("CUR_ZOOMOUT").pixelColor(hot + QPoint(-3, 0)).alpha(), 200) << "the minus";
  EXPECT_LT(MapCursorImage("CUR_ZOOM").pixelColor(hot + QPoint(-3, 0)).alpha(), 32);
}

// The six dropper cursors tell its states apart: picking up or pouring, over an object or not,
// and the gesture held.
TEST(MapCursors, TheDropperStatesHaveDistinctPictures) {
  const std::vector<std::string> names = {"CUR_DROPPER", "CUR_DROPPERSELECT", "CUR_DROPPERDROP",
                                          "CUR_FILLER",  "CUR_FILLERSELECT",  "CUR_FILLERFILL"};
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j)
      EXPECT_NE(MapCursorImage(names[i]), MapCursorImage(names[j])) << names[i] << " = " << names[j];
  // Over an object the badge shows; away from one it does not.
  const QPoint badgeEdge(29, 27);
  for (const char* with : {"CUR_DROPPERSELECT", "CUR_DROPPERDROP", "CUR_FILLERSELECT", "CUR_FILLERFILL"})
    EXPECT_EQ(MapCursorImage(with).pixelColor(badgeEdge), QColor(Qt::black)) << with;
  for (const char* without : {"CUR_DROPPER", "CUR_FILLER"})
    EXPECT_LT(MapCursorImage(without).pixelColor(badgeEdge).alpha(), 32) << without;
}

TEST(MapCursors, AnUnknownNameIsTheArrow) {
  EXPECT_TRUE(MapCursorImage("CUR_NOTHING").isNull());
  EXPECT_EQ(MapCursor("CUR_NOTHING").shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace korvi
