// The overview map: the frames of the map windows follow their views, a click centres and a drag
// zooms the active window, and the objects of an administrative layer are highlighted, named and
// zoomed onto.

#include <gtest/gtest.h>

#include <QDockWidget>

#include "ViewTestKit.h"
#include "mapview/Tw_Preview.h"

namespace korvi {
namespace {

using namespace viewkit;

class Overview : public TViewFixture {
protected:
  void SetUp() override {
    TViewFixture::SetUp();
    P = new TTwPreview(Main.get());
    P->Init();
    P->SetProperties();
    Gui->ToolWindows.push_back(P);
    Main->show();
    P->ToolWin()->show();
    P->ToolWin()->setFloating(true);
    P->ToolWin()->resize(220, 180);
    QApplication::processEvents();
    P->PaintBox()->resize(200, 150);
    QApplication::processEvents();
  }
  void TearDown() override {
    Gui->ToolWindows.clear();
    TViewFixture::TearDown();
  }
  // Red pixels of the frames around an overview point (a 3 × 3 square).
  int RedNear(QPoint Q) const {
    int n = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const QPoint q = Q + QPoint(dx, dy);
        if (!P->Screen().rect().contains(q)) continue;
        const QRgb c = P->Screen().pixel(q);
        n += qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60;
      }
    return n;
  }
  QPoint Corner(TMapWindow* W, QPoint Client) const {
    return P->Projection()->TransformR2W(W->GetProjection()->TransformW2R(Client));
  }
  TTwPreview* P = nullptr;
};

TEST_F(Overview, ShowsTheWholeWorkingAreaAndTheFramesFollowTheViews) {
  P->Rebuild();
  ASSERT_TRUE(P->Projection());
  // The working rectangle (5 km square) fits the paint box.
  const QPoint a = P->Projection()->TransformR2W(Asc->Work.P1), b = P->Projection()->TransformR2W(Asc->Work.P2);
  EXPECT_LE(std::abs(std::abs(b.y() - a.y()) - 150), 1);
  TMapWindow* w = OpenWindow(400, 300);
  w->GetProjection()->SetProjection(96, TMapCoordF{738000, 1042000}, 20000, 0);
  w->RedrawMap();
  const QPoint c1 = Corner(w, QPoint(0, 0));
  EXPECT_GT(RedNear(c1), 0) << "the frame of the window";
  const QPoint mid1 = Corner(w, QPoint(200, 0));
  EXPECT_GT(RedNear(mid1), 0);
  // A new view of the window moves its frame at the next full redraw.
  w->GetProjection()->SetProjection(96, TMapCoordF{736500, 1043500}, 20000, 0);
  w->RedrawMap();
  const QPoint c2 = Corner(w, QPoint(0, 0));
  EXPECT_GT(RedNear(c2), 0);
  EXPECT_EQ(RedNear(mid1), 0) << "the old frame is gone";
  // A rotated view has a rotated frame.
  w->GetProjection()->SetProjection(96, TMapCoordF{737500, 1042500}, 20000, 0.5f);
  w->RedrawMap();
  EXPECT_GT(RedNear(Corner(w, QPoint(400, 300))), 0);
}

TEST_F(Overview, SmallViewsAreCircles) {
  TMapWindow* w = OpenWindow(400, 300);
  w->GetProjection()->SetProjection(96, TMapCoordF{737500, 1042500}, 200, 0);
  w->RedrawMap();
  const QPoint c = P->Projection()->TransformR2W(TMapCoordF{737500, 1042500});
  // The ring of radius 4 pixels around the centre.
  EXPECT_GT(RedNear(c + QPoint(4, 0)) + RedNear(c + QPoint(-4, 0)), 0);
}

TEST_F(Overview, ClickCentresAndDragZoomsTheActiveWindow) {
  TMapWindow* w = OpenWindow(400, 300);
  QWidget* box = P->PaintBox();
  const QPoint q(60, 40);
  Mouse(box, QEvent::MouseButtonPress, q, Qt::LeftButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseButtonRelease, q, Qt::LeftButton, Qt::NoButton);
  const TMapCoordF target = P->Projection()->TransformW2R(q);
  EXPECT_NEAR(w->GetProjection()->Center().Y, target.Y, 1e-6);
  EXPECT_NEAR(w->GetProjection()->Center().X, target.X, 1e-6);
  EXPECT_DOUBLE_EQ(w->GetProjection()->Scale(), 1000) << "the scale is kept";
  EXPECT_EQ(w->MemoryItems().back().Caption, "přesunout podle přehledu");
  // A drag: the rectangle becomes the view.
  Mouse(box, QEvent::MouseButtonPress, QPoint(50, 30), Qt::LeftButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseMove, QPoint(80, 50), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(P->PaintHint().rfind("kliknutím nebo tažením myši určit výřez%COORD:", 0), 0u);
  Mouse(box, QEvent::MouseMove, QPoint(110, 70), Qt::NoButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseButtonRelease, QPoint(110, 70), Qt::LeftButton, Qt::NoButton);
  const TMapCoordF p1 = P->Projection()->TransformW2R(QPoint(50, 30));
  const TMapCoordF p2 = P->Projection()->TransformW2R(QPoint(110, 70));
  const TMapCoordF c = w->GetProjection()->Center();
  EXPECT_NEAR(c.Y, (p1.Y + p2.Y) / 2, 1e-6);
  EXPECT_NEAR(c.X, (p1.X + p2.X) / 2, 1e-6);
  EXPECT_GE(w->GetProjection()->ViewWidth() + 1e-6, std::abs(p2.Y - p1.Y));
  EXPECT_EQ(w->MemoryItems().back().Caption, "výřez podle přehledu");
  // A one-pixel drag still zooms: a zero height counts as one pixel.
  Mouse(box, QEvent::MouseButtonPress, QPoint(50, 30), Qt::LeftButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseButtonRelease, QPoint(51, 30), Qt::LeftButton, Qt::NoButton);
  EXPECT_LT(w->GetProjection()->Scale(), 1000);
}

TEST_F(Overview, ObjectsOfTheChosenLayerAreHighlightedAndZoomedOnto) {
  const TMapCoordF centre{737000, 1043000};
  auto cad = MakeRef<TLayerDouble>();
  cad->Names[5] = "Nové Město";
  cad->Objects[5] = MakeRef<TViewObjectDouble>(Square(ltCad, 5, centre, 400, 0xFFC0C0C0));
  Layers->Layers[ltCad] = cad;
  Paint->PreviewAreas = {Square(ltCad, 5, centre, 400, 0xFFC0C0C0), Square(ltDst, 6, TMapCoordF{739000, 1041000}, 300, 0xFFA0A0A0)};
  TMapWindow* w = OpenWindow(400, 300);
  P->Rebuild();
  EXPECT_EQ(P->QuickCount(), 0) << "own selection enters no objects";
  P->MenuMnuClick(ltCad);
  EXPECT_EQ(P->QuickCount(), 1) << "only the objects of the chosen layer";
  QWidget* box = P->PaintBox();
  const QPoint over = P->Projection()->TransformR2W(centre);
  Mouse(box, QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(P->Highlighted());
  EXPECT_EQ(P->HintText(), "Vyhledat Katastr: Nové Město");
  // The highlight, away from the window's number that stands up and left of it.
  EXPECT_EQ(P->Screen().pixel(over + QPoint(8, 8)), 0xFF0000FFu) << "the highlight";
  const int rebuilds = P->RebuildCount();
  Mouse(box, QEvent::MouseMove, over + QPoint(1, 1), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(P->RebuildCount(), rebuilds);
  Mouse(box, QEvent::MouseButtonPress, over, Qt::LeftButton, Qt::LeftButton);
  Mouse(box, QEvent::MouseButtonRelease, over, Qt::LeftButton, Qt::NoButton);
  const TMapRectF r = w->GetProjection()->BoundingRect();
  EXPECT_NEAR(w->GetProjection()->Center().Y, centre.Y, 1e-6);
  EXPECT_NEAR(w->GetProjection()->Center().X, centre.X, 1e-6);
  EXPECT_GE(std::min(std::abs(r.P2.Y - r.P1.Y), std::abs(r.P2.X - r.P1.X)), 800 * 1.05 - 1);
  EXPECT_EQ(w->MemoryItems().back().Caption, "výřez podle přehledu");
  EXPECT_TRUE(w->FlashingTimer().isActive());
  EXPECT_EQ(w->FlashingCounter(), 6);
  // Moving onto empty ground removes the highlight and names only the kind.
  Mouse(box, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(P->Highlighted());
  EXPECT_EQ(P->HintText(), "Vyhledat Katastr");
}

TEST_F(Overview, StoredActiveLayer) {
  struct Case {
    std::string Stored;
    TLayerType Expected;
  } cases[] = {{"cad", ltCad}, {"XXX", ltNone}, {"", ltNone}, {"QQQ", ltNone}, {"DST", ltDst}};
  for (const auto& c : cases) {
    auto cfg = MakeRef<TMemCfgStorage>();
    cfg->WriteString("S", "ActiveLayer", c.Stored);
    P->LoadConfiguration(cfg, "S");
    EXPECT_EQ(P->ActiveLayer(), c.Expected) << c.Stored;
    auto out = MakeRef<TMemCfgStorage>();
    P->SaveConfiguration(out, "S");
    EXPECT_EQ(out->ReadString("S", "ActiveLayer", ""), LayerTypeCode(c.Expected));
  }
  // A kind whose layer is missing falls back to own selection at the next move.
  P->MenuMnuClick(ltMsh);
  Mouse(P->PaintBox(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(P->ActiveLayer(), ltNone);
  // Hidden, the overview keeps no pictures and clears the box.
  P->ToolWin()->hide();
  QApplication::processEvents();
  TTwPreview::Update();
  EXPECT_TRUE(P->Bitmap().isNull());
  EXPECT_EQ(P->Screen().pixel(5, 5), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace korvi
