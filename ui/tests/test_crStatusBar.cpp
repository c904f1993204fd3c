// The status bar: panel layout, drawing, hints, auto hint and embedded controls.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>

#include "ui/T_BtnImageList.h"
#include "ui/crStatusBar.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class crStatusBarTest : public ::testing::Test {
protected:
  THost host{500, 200};
  TcrStatusBar* bar = new TcrStatusBar(host);
  void SetUp() override {
    bar->resize(400, 19);
    bar->show();
  }
};

TEST_F(crStatusBarTest, DefaultsOfABarAndAPanel) {
  EXPECT_EQ(bar->height(), 19);
  EXPECT_TRUE(bar->SizeGrip());
  EXPECT_TRUE(bar->UseSystemFont());
  TStatusPanelPro* p = bar->AddPanel();
  EXPECT_EQ(p->Width(), 50);
  EXPECT_EQ(p->MaxWidth(), 10000);
  EXPECT_EQ(p->Bevel(), pbLowered);
  EXPECT_EQ(p->ImageIndex(), -1);
  EXPECT_TRUE(p->ParentColor());
}

TEST_F(crStatusBarTest, AutoSizePanelTakesWhatIsLeft) {
  bar->AddPanel()->SetWidth(100);
  bar->AddPanel()->SetWidth(50);
  TStatusPanelPro* rest = bar->AddPanel();
  rest->SetAutoSize(true);
  EXPECT_EQ(rest->Width(), 400 - 16 - 150);
  EXPECT_EQ(bar->PartRights(), (std::vector<int>{100, 150, -1}));
  // Two AutoSize panels and no room: both 0.
  bar->Panel(0)->SetWidth(300);
  bar->Panel(1)->SetAutoSize(true);
  bar->Panel(0)->SetMaxWidth(10000);
  bar->Panel(0)->SetWidth(390);
  EXPECT_EQ(bar->Panel(1)->Width(), 0);
  EXPECT_EQ(bar->Panel(2)->Width(), 0);
}

TEST_F(crStatusBarTest, WidthRules) {
  TStatusPanelPro* p = bar->AddPanel();
  p->SetWidth(20000);
  EXPECT_EQ(p->Width(), 10000);
  p->SetMinWidth(30);
  p->SetWidth(10);
  EXPECT_EQ(p->Width(), 30);
  p->SetText("Záznamů: 125");
  p->SetIndent(3);
  p->SetAutoWidth(true);
  const int text = bar->TextWidth("Záznamů: 125", p->Font());
  EXPECT_EQ(p->Width(), text + 6 + 2);
  p->SetWidth(5);  // no effect on an AutoWidth panel
  EXPECT_EQ(p->Width(), text + 6 + 2);
  p->SetMaxWidth(40);
  EXPECT_EQ(p->Width(), 40);
  EXPECT_FALSE(p->AutoSize());
  p->SetAutoSize(true);
  EXPECT_FALSE(p->AutoWidth());
}

TEST_F(crStatusBarTest, AutoWidthCountsTheImage) {
  TBtnImageList images(16, 16);
  images.SetDllName("QeldComm3.dll");
  images.SetId("BMPIMGLIST");
  ASSERT_GT(images.ImageCount(), 0);
  bar->SetImages(&images);
  TStatusPanelPro* p = bar->AddPanel();
  p->SetText("abc");
  p->SetIndent(3);
  p->SetImageIndex(0);
  p->SetAutoWidth(true);
  EXPECT_EQ(p->Width(), bar->TextWidth("abc", p->Font()) + 6 + 2 + 18);
  // Right-aligned: the image at the right end after Indent + 1, the text ending 2 pixels left.
  p->SetAutoWidth(false);
  bar->SetSizeGrip(false);
  p->SetWidth(200);
  p->SetAlignment(taRightJustify);
  QImage img(200, 19, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter painter(&img);
  bar->DrawPanel(painter, p, QRect(0, 0, 200, 19));
  painter.end();
  const int imageLeft = 200 - 16 - 3 - 1;
  int lastText = -1;
  for (int x = 0; x < imageLeft; ++x)
    for (int y = 0; y < 19; ++y)
      if (qGray(img.pixel(x, y)) < 128) lastText = x;
  EXPECT_GT(lastText, 150);
  EXPECT_LT(lastText, imageLeft - 2);
  bar->SetImages(nullptr);
}

TEST_F(crStatusBarTest, OwnerDrawnPanelsWithoutHandlerDrawText) {
  TStatusPanelPro* p = bar->AddPanel();
  p->SetWidth(150);
  p->SetText("WWWW");
  p->SetStyle(psOwnerDraw);
  auto darkPixels = [&] {
    QImage img(150, 19, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter painter(&img);
    bar->DrawPanel(painter, p, QRect(0, 0, 150, 19));
    painter.end();
    int dark = 0;
    for (int x = 0; x < 150; ++x)
      for (int y = 0; y < 19; ++y) dark += qGray(img.pixel(x, y)) < 100;
    return dark;
  };
  EXPECT_GT(darkPixels(), 10);
  int drawn = 0;
  bar->OnDrawPanel = [&](TcrStatusBar*, TStatusPanelPro* panel, const QRect&) {
    EXPECT_EQ(panel, p);
    ++drawn;
  };
  EXPECT_EQ(darkPixels(), 0);
  EXPECT_EQ(drawn, 1);
}

TEST_F(crStatusBarTest, HintsAndAutoHint) {
  bar->SetHint("Stavový řádek");
  TStatusPanelPro* a = bar->AddPanel();
  a->SetWidth(100);
  a->SetHint("Počet záznamů");
  bar->AddPanel();
  EXPECT_EQ(bar->HintAt(QPoint(10, 5)), "Počet záznamů");
  EXPECT_EQ(bar->HintAt(QPoint(200, 5)), "Stavový řádek");  // empty panel hint: the bar's
  bar->SetAutoHint(true);
  bar->SetAutoHintPanelIndex(1);
  EXPECT_TRUE(bar->ExecuteHintAction("první\r\ndruhý"));
  EXPECT_EQ(bar->Panel(1)->Text(), "první druhý");
  bar->SetAutoHintPanelIndex(5);  // no such panel: refused
  EXPECT_EQ(bar->AutoHintPanelIndex(), 1);
  bar->ClearPanels();
  EXPECT_TRUE(bar->ExecuteHintAction("a\r\nb"));
  EXPECT_EQ(bar->SimpleText(), "a b");
  int hints = 0;
  bar->OnHint = [&](QObject*) { ++hints; };
  bar->ExecuteHintAction("c");
  EXPECT_EQ(hints, 1);
  EXPECT_EQ(bar->SimpleText(), "a b");
}

TEST_F(crStatusBarTest, ClicksGoToThePanelOrTheBar) {
  TStatusPanelPro* a = bar->AddPanel();
  a->SetWidth(100);
  bar->AddPanel();
  std::vector<std::string> clicks;
  a->OnClick = [&](TStatusPanelPro*) { clicks.push_back("panel"); };
  bar->OnClick = [&](QObject*) { clicks.push_back("bar"); };
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(200, 5));
  EXPECT_EQ(clicks, (std::vector<std::string>{"panel", "bar"}));
}

TEST_F(crStatusBarTest, AControlBelongsToOnePanel) {
  TStatusPanelPro* a = bar->AddPanel();
  a->SetWidth(100);
  TStatusPanelPro* b = bar->AddPanel();
  auto* label = new QLabel("x");
  a->SetControl(label);
  EXPECT_EQ(label->parentWidget(), bar);
  EXPECT_EQ(label->geometry(), bar->PanelRect(0).adjusted(1, 0, -1, 0));
  b->SetControl(label);
  EXPECT_EQ(a->Control(), nullptr);
  EXPECT_EQ(b->Control(), label);
  EXPECT_EQ(label->geometry().left(), 101);
  delete label;
  EXPECT_EQ(b->Control(), nullptr);
}

TEST_F(crStatusBarTest, AtMost128Panels) {
  for (int i = 0; i < 130; ++i) bar->AddPanel()->SetWidth(1);
  EXPECT_EQ(bar->PartRights().size(), 128u);
  EXPECT_TRUE(bar->PanelRect(129).isNull());
}

TEST_F(crStatusBarTest, FlipChildrenMirrorsThePanels) {
  TStatusPanelPro* a = bar->AddPanel();
  a->SetText("a");
  a->SetWidth(100);
  TStatusPanelPro* b = bar->AddPanel();
  b->SetText("b");
  b->SetWidth(60);
  bar->FlipChildren();
  EXPECT_EQ(bar->Panel(0)->Text(), "b");
  EXPECT_EQ(bar->Panel(1)->Text(), "a");
  EXPECT_EQ(bar->Panel(1)->Width(), 100);
  EXPECT_EQ(bar->Panel(0)->Width(), 400 - 16 - 100);
}

}  // namespace
