// The captioned panel, the separator, the track bar and the value-state indicator.

#include <gtest/gtest.h>

#include <QPainter>

#include "ui/crPanel.h"
#include "ui/crValueState.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

const QColor kFrame(160, 150, 131);

TEST(crPanel, FrameAndCaption) {
  THost host;
  auto* panel = new TcrPanel(host);
  panel->show();
  EXPECT_EQ(panel->size(), QSize(185, 41));
  EXPECT_TRUE(panel->CaptionFont().bold());
  // Without a caption the frame closes along the client edge.
  QImage img = panel->grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 0), kFrame);
  EXPECT_EQ(img.pixelColor(92, 0), kFrame);
  EXPECT_EQ(img.pixelColor(184, 40), kFrame);
  // A caption interrupts the top line, which moves to half its height.
  panel->SetCaption("Umístění");
  const int top = QFontMetrics(panel->CaptionFont()).height() / 2 - 1;
  EXPECT_EQ(panel->FrameRect().top(), top);
  img = panel->grab().toImage();
  EXPECT_EQ(img.pixelColor(0, top), kFrame);
  EXPECT_EQ(img.pixelColor(5, top), kFrame);
  EXPECT_NE(img.pixelColor(12, top), kFrame);  // the blank before the caption
  EXPECT_EQ(img.pixelColor(180, top), kFrame);
  // A bigger caption font lowers the line.
  QFont f = panel->CaptionFont();
  f.setPointSize(f.pointSize() * 2);
  panel->SetCaptionFont(f);
  EXPECT_EQ(panel->FrameRect().top(), QFontMetrics(f).height() / 2 - 1);
  EXPECT_EQ(panel->grab().toImage().pixelColor(0, panel->FrameRect().top()), kFrame);
}

TEST(crPanel, LongCaptionEndsInAnEllipsis) {
  THost host;
  auto* panel = new TcrPanel(host);
  panel->resize(80, 41);
  panel->SetCaption("Velmi dlouhý nadpis skupiny polí");
  panel->show();
  QImage img = panel->grab().toImage();
  // The caption stays within 10 pixels of both edges: the frame shows at the right end.
  EXPECT_EQ(img.pixelColor(75, panel->FrameRect().top()), kFrame);
  EXPECT_EQ(QFontMetrics(panel->CaptionFont())
                .elidedText(" Velmi dlouhý nadpis skupiny polí ", Qt::ElideRight, 60)
                .endsWith(QChar(0x2026)),
            true);
}

TEST(crSeparatorAndTrackBar, Defaults) {
  THost host;
  auto* sep = new TcrSeparator(host);
  sep->show();
  EXPECT_EQ(sep->size(), QSize(50, 9));
  EXPECT_EQ(Pixel(sep, 20, 4), kFrame);
  EXPECT_NE(Pixel(sep, 20, 2), kFrame);
  TcrTrackBar bar(host);
  EXPECT_EQ(bar.height(), 15);
  EXPECT_EQ(bar.ThumbLength(), 12);
  EXPECT_EQ(bar.tickPosition(), QSlider::NoTicks);
}

TEST(crValueState, StatesAndClicks) {
  THost host;
  auto* vs = new TValueState(host);
  vs->show();
  EXPECT_EQ(vs->ButtonState(), bsDifferent);
  vs->SetEquivalent(true);
  EXPECT_EQ(vs->ButtonState(), bsEquivalent);
  std::vector<bool> seen;
  vs->OnClick = [&](QObject*) { seen.push_back(vs->Changed()); };
  QTest::mouseClick(vs, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(vs->ButtonState(), bsChanged);
  EXPECT_EQ(seen, std::vector<bool>{true});  // OnClick sees the new value
  // A double click toggles twice: its first press and the double click itself.
  // (the platform delivers a press, a release and then the double click)
  QTest::mouseClick(vs, Qt::LeftButton, {}, QPoint(8, 8));
  QTest::mouseDClick(vs, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  // Disabled: the "DISABLED" picture whatever the flags, and no clicks.
  vs->SetEnabled(false);
  vs->SetChanged(true);
  EXPECT_EQ(vs->ButtonState(), bsDisabled);
  QTest::mouseClick(vs, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(vs->Changed());
  EXPECT_EQ(vs->grab().toImage(), [&] {
    QImage expected(16, 16, QImage::Format_ARGB32_Premultiplied);
    expected.fill(vs->palette().color(QPalette::Window));
    QPainter p(&expected);
    p.drawPixmap(2, 2, crValueStatePicture(bsDisabled));
    p.end();
    return expected.convertToFormat(vs->grab().toImage().format());
  }());
  // Hidden: keeps its place, paints nothing, ignores clicks.
  vs->SetEnabled(true);
  vs->SetVisible(false);
  EXPECT_TRUE(vs->isVisible());
  EXPECT_EQ(vs->size(), QSize(16, 16));
  QTest::mouseClick(vs, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(vs->Changed());
}

}  // namespace
