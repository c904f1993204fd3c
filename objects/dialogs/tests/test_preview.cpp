// The preview frame: plain pens and fillings of the sample give bare QPainter's pixels, the
// automatic scale follows the kind's extent rule, missing styles and definitions show their
// messages, the host's object is never changed, and the menu and the settings set the mode.

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <functional>

#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "objects/dialogs/tests/DialogTestKit.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"

namespace korvi {
namespace {

constexpr int W = 300;
constexpr int H = 200;
// Metres of one pixel at 1:1 on a 96 dpi screen.
constexpr double PixelMetres = 0.0254 / 96;

class PreviewTest : public dlgkit::TDlgFixture {
protected:
  void SetUp() override {
    dlgkit::TDlgFixture::SetUp();
    Frame = new TGrfPreviewFrame();
    Frame->resize(W, H);
  }
  void TearDown() override {
    delete Frame;
    dlgkit::TDlgFixture::TearDown();
  }
  // The object on the vector layer's table of the test.
  template <class T>
  Ref<T> OnLayer(Ref<T> Obj) {
    Obj->SetLayerType(ltGrf);
    Obj->SetTable(TJivFullName::Make("applic", "trees", ""));
    return Obj;
  }
  void FixedScale(int Denominator) {
    auto cfg = MakeRef<TMemCfgStorage>();
    cfg->WriteInteger("P", "Scale", Denominator);
    cfg->WriteBool("P", "AutoScale", false);
    cfg->WriteBool("P", "ViewScale", false);
    cfg->WriteBool("P", "ShowScale", false);
    Frame->LoadConfiguration(cfg, "P");
  }
  // The projection the frame uses at a fixed scale.
  Ref<TMapProjection> FixedProjection(int Denominator) {
    auto pr = MakeRef<TMapProjection>(W, H);
    pr->SetProjection(96, TGrfPreviewFrame::PreviewCentre, Denominator, 0);
    return pr;
  }
  TARGB Colour(int Index) { return Draw().Palette->GetColor(Index); }

  TGrfPreviewFrame* Frame = nullptr;
};

// The pixels that differ, away from the vertex marks (a cross of 5 pixels and its white shadow).
int DifferentAwayFromMarks(const QImage& A, const QImage& B, const std::vector<QPoint>& Marks) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      bool nearMark = false;
      for (const QPoint& m : Marks) nearMark = nearMark || (std::abs(x - m.x()) <= 4 && std::abs(y - m.y()) <= 4);
      if (!nearMark && A.pixel(x, y) != B.pixel(x, y)) ++n;
    }
  return n;
}

int NonBackground(const QImage& A, TARGB Background) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) n += A.pixel(x, y) != Background;
  return n;
}

TEST_F(PreviewTest, PlainPenAndFillingEqualBareQPainterPixels) {
  FixedScale(500);
  const auto pr = FixedProjection(500);
  const double vw = pr->ViewWidth();
  const double vh = pr->ViewHeight();
  auto at = [&](double dy, double dx) {
    return pr->TransformR2W(TMapCoordF{TGrfPreviewFrame::PreviewCentre.Y + dy, TGrfPreviewFrame::PreviewCentre.X + dx});
  };
  struct TCase {
    const char* Name;
    Ref<IGrfObject> Obj;
    std::function<void(QPainter&)> Bare;
    std::vector<QPoint> Marks;
  };
  auto line = OnLayer(MakeRef<TObjLine>());
  TLineDisplayRec ld = line->DisplayRec();
  ld.LineWidth = TMapSize{3, muPixel};
  ld.LineColor = 4;
  line->SetDisplayRec(ld);
  // The host's geometry is anywhere; the sample is laid across the view.
  line->SetElements(TLines{{TMapCoordF{5000, 5000}, TMapCoordF{5010, 5020}, TMapCoordF{5030, 5000}}});
  const QPoint l1 = at(-0.4 * vw, 0), l2 = at(0.4 * vw, 0);

  auto area = OnLayer(MakeRef<tObjArea>());
  TAreaDisplayRec ad = area->AreaDisplay();
  ad.OutlineMode = dmNone;
  ad.FillingMode = dmStandard;
  ad.FillingHatchStyle = hsSolid;
  ad.FillingFgColor = 2;
  ad.FillingFgOpacity = 255;
  area->SetAreaDisplay(ad);
  const QPolygon ring({at(-0.4 * vw, -0.4 * vh), at(-0.4 * vw, 0.4 * vh), at(0.4 * vw, 0.4 * vh), at(0.4 * vw, -0.4 * vh)});

  const std::vector<TCase> cases = {
      {"line", line,
       [&](QPainter& p) {
         QPen pen(QColor::fromRgba(Colour(4)), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
         pen.setMiterLimit(5);
         p.setPen(pen);
         p.drawPolyline(QPolygon({l1, l2}));
       },
       {l1, l2}},
      {"area", area,
       [&](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor::fromRgba(Colour(2)));
         p.drawPolygon(ring, Qt::OddEvenFill);
       },
       {ring[0], ring[1], ring[2], ring[3]}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Frame->Preview(c.Obj);
    const QImage ours = Frame->PreviewImage(W, H);
    EXPECT_EQ(Frame->Message(), "");
    QImage bare(W, H, QImage::Format_ARGB32_Premultiplied);
    bare.fill(QColor::fromRgba(Paint->Background));
    {
      QPainter p(&bare);
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setRenderHint(QPainter::TextAntialiasing, true);
      c.Bare(p);
    }
    EXPECT_EQ(DifferentAwayFromMarks(ours, bare, c.Marks), 0);
    // The sample was really drawn: the reference is not the background alone.
    EXPECT_GT(NonBackground(bare, Paint->Background), 100);
    // Each vertex carries its mark: the pixels about it differ from the bare sample.
    for (const QPoint& m : c.Marks) {
      int marked = 0;
      for (int y = m.y() - 3; y <= m.y() + 3; ++y)
        for (int x = m.x() - 3; x <= m.x() + 3; ++x) marked += ours.pixel(x, y) != bare.pixel(x, y);
      EXPECT_GE(marked, 5) << m.x() << "," << m.y();
    }
  }
}

TEST_F(PreviewTest, PaintEventDrawsWhatTheImageShows) {
  FixedScale(200);
  auto line = OnLayer(MakeRef<TObjLine>());
  Frame->Preview(line);
  Frame->Paint->resize(W, H);
  const QImage grabbed = Frame->Paint->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage direct = Frame->PreviewImage(W, H);
  ASSERT_EQ(grabbed.size(), direct.size());
  EXPECT_EQ(objtestkit::DifferentPixels(grabbed, direct), 0);
  EXPECT_GT(NonBackground(direct, Paint->Background), 50);
}

TEST_F(PreviewTest, MissingThingsShowTheirMessage) {
  // Styles of the file know "bříza" for areas only; the application registers nothing.
  auto styles = MakeRef<tObjStyles>();
  styles->StyleWrite("briza", "", Ref<IGrfObject>(MakeRef<tObjArea>()));
  Draw().Styles = Ref<IObjStyles>(Ref<INVStyles>(styles));
  Draw().StyleTheme = 2;
  auto lineDefMissing = OnLayer(MakeRef<TObjLine>());
  TLineDisplayRec ld = lineDefMissing->DisplayRec();
  ld.LineMode = dmCustom;
  ld.CustomDefNumber = 77;
  lineDefMissing->SetDisplayRec(ld);
  auto hatchDefMissing = OnLayer(MakeRef<tObjArea>());
  TAreaDisplayRec ad = hatchDefMissing->AreaDisplay();
  ad.FillingMode = dmCustom;
  ad.CustomFillingDefNumber = 78;
  hatchDefMissing->SetAreaDisplay(ad);
  auto pointDefMissing = OnLayer(MakeRef<TObjPoint>());
  pointDefMissing->SetDefNumber(79);
  auto unknownStyle = OnLayer(MakeRef<TObjLine>());
  unknownStyle->SetStyle(2, "briza");  // an area style, not a line one
  // The application registers "javor" for lines of theme 2.
  auto app = MakeRef<TGrfAppInterface>(nullptr);
  app->RegisterStyleTheme(2, "Letní");
  app->RegisterStyle(2, "javor", "", 2);
  Layers->Layer->AppIntf = app;
  auto registeredStyle = OnLayer(MakeRef<TObjLine>());
  registeredStyle->SetStyle(2, "javor");
  auto styleOfOtherTheme = OnLayer(MakeRef<TObjLine>());
  styleOfOtherTheme->SetStyle(5, "dub");

  struct TCase {
    const char* Name;
    Ref<IGrfObject> Obj;
    const char* Mode;  // "auto", "fixed", "view"
    std::string Message;
  };
  const std::vector<TCase> cases = {
      {"nothing", nullptr, "auto", "bez náhledu"},
      {"missing line definition", lineDefMissing, "auto", "definice nenalezena"},
      {"missing hatch definition", hatchDefMissing, "auto", "definice nenalezena"},
      {"missing point definition", pointDefMissing, "auto", "definice nenalezena"},
      // With a fixed scale the point is drawn as its class draws a missing definition.
      {"missing point definition, fixed", pointDefMissing, "fixed", ""},
      {"missing line definition, fixed", lineDefMissing, "fixed", ""},
      {"unknown style, auto", unknownStyle, "auto", "styl nenalezen"},
      {"unknown style, fixed", unknownStyle, "fixed", "styl nenalezen"},
      {"unknown style, window", unknownStyle, "view", "styl nenalezen"},
      {"registered style", registeredStyle, "auto", ""},
      // A style of another theme is not the configuration's.
      {"style of another theme", styleOfOtherTheme, "fixed", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto cfg = MakeRef<TMemCfgStorage>();
    cfg->WriteBool("P", "AutoScale", std::string(c.Mode) == "auto");
    cfg->WriteBool("P", "ViewScale", std::string(c.Mode) == "view");
    Frame->LoadConfiguration(cfg, "P");
    Frame->Preview(c.Obj);
    const QImage img = Frame->PreviewImage(W, H);
    EXPECT_EQ(Frame->Message(), c.Message);
    if (!c.Message.empty()) {
      // The background and the grey text only: no scale bar, no sample.
      EXPECT_EQ(img.pixel(5, 5), Paint->Background);
      EXPECT_EQ(img.pixel(15, H - 20), Paint->Background);
      const int ink = NonBackground(img, Paint->Background);
      EXPECT_GT(ink, 30);
      EXPECT_LT(ink, W * H / 4);
    }
  }
}

// A line definition of the given lengths and width, and a hatch definition of the given width.
Ref<IInterface> LineDef(float Start, float Length, float End, float Width) {
  auto d = MakeRef<TObjLineDef>();
  d->SetStartLength(Start);
  d->SetLength(Length);
  d->SetEndLength(End);
  d->SetWidth(Width);
  return Ref<IInterface>(Ref<INVLineDef>(d));
}
Ref<IInterface> HatchDef(float Width) {
  auto d = MakeRef<TObjHatchDef>();
  d->SetWidth(Width);
  return Ref<IInterface>(Ref<INVHatchDef>(d));
}

TEST_F(PreviewTest, AutomaticScaleFitsTheKindsExtentWithAMargin) {
  Cache->Defs[{135, 31}] = LineDef(2, 10, 3, 1);
  Cache->Defs[{136, 32}] = HatchDef(2);
  auto customLine = OnLayer(MakeRef<TObjLine>());
  {
    TLineDisplayRec d = customLine->DisplayRec();
    d.LineMode = dmCustom;
    d.CustomDefNumber = 31;
    d.CustomZoomLength = 2;
    d.CustomUnit = muPoint;
    customLine->SetDisplayRec(d);
  }
  auto plainLine = OnLayer(MakeRef<TObjLine>());
  {
    TLineDisplayRec d = plainLine->DisplayRec();
    d.LineWidth = TMapSize{2, muMeter};
    plainLine->SetDisplayRec(d);
  }
  auto customArea = OnLayer(MakeRef<tObjArea>());
  {
    TAreaDisplayRec d = customArea->AreaDisplay();
    d.FillingMode = dmCustom;
    d.CustomFillingDefNumber = 32;
    d.CustomFillingZoomHeight = 2;
    d.CustomFillingUnit = muPixel;
    customArea->SetAreaDisplay(d);
  }
  auto plainArea = OnLayer(MakeRef<tObjArea>());
  {
    TAreaDisplayRec d = plainArea->AreaDisplay();
    d.FillingMode = dmStandard;
    d.FillingHatchSize = TMapSize{1, muMeter};
    plainArea->SetAreaDisplay(d);
  }
  auto ellipse = OnLayer(MakeRef<tObjEllipse>());
  ellipse->SetAxisB(5);
  ellipse->SetAxisA(5);
  auto flatEllipse = OnLayer(MakeRef<tObjEllipse>());
  {
    TAreaDisplayRec d = flatEllipse->AreaDisplay();
    d.FillingHatchSize = TMapSize{0.5, muMeter};
    flatEllipse->SetAreaDisplay(d);
  }
  auto dimension = OnLayer(MakeRef<TObjDimension>());
  {
    TDimensionDisplay d = dimension->Display();
    d.FontHeight = TMapSize{2, muMeter};
    dimension->SetDisplay(d);
  }
  auto picture = OnLayer(MakeRef<TObjPicture>());
  auto group = OnLayer(MakeRef<tObjGroup>());

  // The scale at which a rectangle of Y x X metres, enlarged by 1.2, just fits the box.
  auto fit = [](double Y, double X) { return std::max(1.2 * Y / (W * PixelMetres), 1.2 * X / (H * PixelMetres)); };
  struct TCase {
    const char* Name;
    Ref<IGrfObject> Obj;
    double Scale;
    TMapUnit Unit;
  };
  const std::vector<TCase> cases = {
      // Three regular periods plus start and end, times the length zoom: 2 x (30 + 2 + 3).
      {"custom line", customLine, fit(70, 1), muPoint},
      {"plain line", plainLine, fit(24, 24), muMeter},
      {"custom hatch", customArea, fit(6, 12), muPixel},
      {"plain area", plainArea, fit(12, 12), muMeter},
      {"ellipse with axes", ellipse, fit(10, 10), muMeter},
      {"ellipse without axes", flatEllipse, fit(6, 6), muMeter},
      {"dimension", dimension, fit(20, 20), muMeter},
      {"empty picture", picture, fit(12, 8), muMeter},
      // No extent: the first fit of 1:100 stays.
      {"group", group, 100, muMeter},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Frame->Preview(c.Obj);
    Frame->PreviewImage(W, H);
    EXPECT_EQ(Frame->Message(), "");
    EXPECT_NEAR(Frame->LastScale(), c.Scale, c.Scale * 0.01);
    EXPECT_EQ(Frame->LastScaleUnit(), c.Unit);
  }
  // The host's objects keep their units and axes.
  EXPECT_EQ(customLine->DisplayRec().CustomUnit, muPoint);
  EXPECT_EQ(flatEllipse->AxisB(), 0);
}

TEST_F(PreviewTest, EllipseWithoutAxesTakesFortyPercentOfTheView) {
  FixedScale(1000);
  auto ellipse = OnLayer(MakeRef<tObjEllipse>());
  TAreaDisplayRec d = ellipse->AreaDisplay();
  d.OutlineWidth = TMapSize{1, muPixel};
  d.OutlineColor = 4;
  d.FillingMode = dmNone;
  ellipse->SetAreaDisplay(d);
  Frame->Preview(ellipse);
  const QImage img = Frame->PreviewImage(W, H);
  // A pixel within one of (x, y) far from the background (the outline is smoothed).
  const QRgb bg = Paint->Background;
  auto inkNear = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const QRgb p = img.pixel(x + dx, y + dy);
        if (std::abs(qRed(p) - qRed(bg)) + std::abs(qGreen(p) - qGreen(bg)) + std::abs(qBlue(p) - qBlue(bg)) > 150)
          return true;
      }
    return false;
  };
  // The axes: 0.4 of the view's width across, 0.4 of its height down, from the centre.
  EXPECT_TRUE(inkNear(W / 2 - static_cast<int>(0.4 * W), H / 2));
  EXPECT_TRUE(inkNear(W / 2 + static_cast<int>(0.4 * W), H / 2));
  EXPECT_TRUE(inkNear(W / 2, H / 2 - static_cast<int>(0.4 * H)));
  EXPECT_TRUE(inkNear(W / 2, H / 2 + static_cast<int>(0.4 * H)));
  EXPECT_FALSE(inkNear(W / 2 - static_cast<int>(0.3 * W), H / 2));
  EXPECT_EQ(ellipse->AxisA(), 0);
}

TEST_F(PreviewTest, SettingsChooseTheModeAndTheFixedScale) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<const char*, std::string>> Stored;
    const char* Ticked;
    int Scale;
  };
  const std::vector<TCase> cases = {
      {"defaults", {}, "AutoScaleMnu", 200},
      {"fixed default scale", {{"AutoScale", "False"}, {"ViewScale", "False"}}, "Scale200Mnu", 200},
      {"fixed stored scale", {{"AutoScale", "False"}, {"Scale", "5000"}}, "Scale5000Mnu", 5000},
      {"automatic wins over the scale", {{"AutoScale", "True"}, {"Scale", "1000"}}, "AutoScaleMnu", 1000},
      {"window wins", {{"AutoScale", "False"}, {"ViewScale", "True"}, {"Scale", "50"}}, "ViewScaleMnu", 50},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto cfg = MakeRef<TMemCfgStorage>();
    for (const auto& [k, v] : c.Stored) cfg->WriteString("Náhled", k, v);
    Frame->LoadConfiguration(cfg, "Náhled");
    int ticked = 0;
    for (QAction* a : Frame->PreviewMnu->actions())
      if (a->isChecked() && a != Frame->ShowScaleMnu && a != Frame->ShowLabelMnu) {
        ++ticked;
        EXPECT_EQ(a->objectName().toStdString(), c.Ticked);
      }
    EXPECT_EQ(ticked, 1);
    EXPECT_EQ(Frame->Scale(), c.Scale);
    // Saved and loaded again, the same state.
    auto again = MakeRef<TMemCfgStorage>();
    Frame->SaveConfiguration(again, "X");
    TGrfPreviewFrame other;
    other.LoadConfiguration(again, "X");
    EXPECT_EQ(other.Scale(), c.Scale);
    EXPECT_TRUE(other.findChild<QAction*>(c.Ticked)->isChecked());
  }
  // A fixed scale draws at the stored scale.
  FixedScale(2000);
  Frame->Preview(OnLayer(MakeRef<TObjLine>()));
  Frame->PreviewImage(W, H);
  EXPECT_DOUBLE_EQ(Frame->LastScale(), 2000);
}

TEST_F(PreviewTest, LabelItemAndSettingOnlyWithAllowShowLabel) {
  auto cfg = MakeRef<TMemCfgStorage>();
  cfg->WriteBool("P", "ShowLabel", false);
  Frame->LoadConfiguration(cfg, "P");
  EXPECT_TRUE(Frame->ShowLabelMnu->isChecked()) << "read only with AllowShowLabel";
  EXPECT_FALSE(Frame->ShowLabelMnu->isVisible());
  auto saved = MakeRef<TMemCfgStorage>();
  Frame->SaveConfiguration(saved, "P");
  EXPECT_FALSE(saved->KeyExists("P", "ShowLabel"));

  Frame->SetAllowShowLabel(true);
  Frame->LoadConfiguration(cfg, "P");
  EXPECT_FALSE(Frame->ShowLabelMnu->isChecked());
  Frame->SaveConfiguration(saved, "P");
  EXPECT_TRUE(saved->KeyExists("P", "ShowLabel"));
}

TEST_F(PreviewTest, MenuItemsClickedSetTheScaleAndRepaint) {
  Frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame));
  auto line = OnLayer(MakeRef<TObjLine>());
  Frame->Preview(line);
  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(10, 10), Frame->Paint->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(Frame->Paint, &ev);
  ASSERT_TRUE(Frame->PreviewMnu->isVisible());
  QAction* item = Frame->findChild<QAction*>("Scale1000Mnu");
  QTest::mouseClick(Frame->PreviewMnu, Qt::LeftButton, {}, Frame->PreviewMnu->actionGeometry(item).center());
  EXPECT_TRUE(item->isChecked());
  EXPECT_FALSE(Frame->AutoScaleMnu->isChecked());
  EXPECT_EQ(Frame->Scale(), 1000);
  EXPECT_DOUBLE_EQ(Frame->LastScale(), 1000) << "the click repainted";

  // "Zobrazovat měřítko" off: the strip of the scale bar stays background.
  const QImage with = Frame->PreviewImage(W, H);
  Frame->ShowScaleMnu->trigger();
  EXPECT_FALSE(Frame->ShowScaleMnu->isChecked());
  const QImage without = Frame->PreviewImage(W, H);
  int bar = 0;
  for (int y = H - 45; y < H; ++y)
    for (int x = 0; x < W; ++x) bar += with.pixel(x, y) != without.pixel(x, y);
  EXPECT_GT(bar, 20);
}

}  // namespace
}  // namespace korvi
