// A map window offscreen that draws one object of every drawable kind through the paint manager:
// the screenshot (kept as a PNG beside the test program) shows each object in its colours, and
// each object's identification pixel answers the object.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>

#include "mapview/tests/ViewTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/tests/ObjTestKit.h"

namespace korvi {
namespace {

using namespace viewkit;

// One registry for both families: the window's managers and the object model's services.
class TWindowObjRegistry : public TMapViewMgrsSlots, public TObjServicesSlots {
public:
  Ref<IMapGUI> GUI() override { return TMapViewMgrsSlots::GUI(); }
  Ref<ICfgMgr> Cfg() override { return TMapViewMgrsSlots::Cfg(); }
  Ref<IDbToolsMgr> DbTools() override { return TMapViewMgrsSlots::DbTools(); }
  Ref<IProcessControlMgr> ProcessControl() override { return TMapViewMgrsSlots::ProcessControl(); }
};

// A point symbol: a filled square of 2 × 2 definition units around the reference point.
class TKindsPointDef : public virtual IObjPointDef, public virtual TInterfacedObject {
public:
  TKindsPointDef() {
    Ref<tObjArea> a(new tObjArea());
    a->SetDefinition(gdPointDef);
    a->SetElements(TLines{{TMapCoordF{999999, 999999}, TMapCoordF{1000001, 999999}, TMapCoordF{1000001, 1000001},
                           TMapCoordF{999999, 1000001}}});
    TAreaDisplayRec d = DefaultAreaDisplay();
    d.FillingMode = dmStandard;
    d.FillingFgColor = 9;
    d.OutlineMode = dmNone;
    a->SetAreaDisplay(d);
    FObjects.push_back(Ref<IGrfObject>(a));
  }
  Ref<IObjPointDef> DuplicateDef() override {
    Ref<TKindsPointDef> c(new TKindsPointDef());
    c->FObjects.clear();
    for (const auto& o : FObjects) c->FObjects.push_back(o->DuplicateGrf());
    return Ref<IObjPointDef>(c);
  }
  int ObjectCount() override { return static_cast<int>(FObjects.size()); }
  Ref<IGrfObject> GetObjects(int Index) override { return FObjects[static_cast<std::size_t>(Index)]; }
  float Left() override { return 1; }
  float Right() override { return 1; }
  float Top() override { return 1; }
  float Bottom() override { return 1; }
  void ParameterApply(const std::string&, const std::string&) override {}
  std::vector<Ref<IGrfObject>> FObjects;
};

std::string KindsPng(int W, int H, QRgb Colour) {
  QImage img(W, H, QImage::Format_ARGB32);
  img.fill(Colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class MapWindowKinds : public TViewFixture {
protected:
  Ref<TMapViewMgrsSlots> NewRegistry() override {
    Both = MakeRef<TWindowObjRegistry>();
    Both->SetPaint(Ref<IPaintMgr>(MakeRef<objtestkit::TPaintDouble>()));
    Cache = MakeRef<objtestkit::TCacheDouble>();
    Cache->Defs[{134, 7}] = Ref<IInterface>(MakeRef<TKindsPointDef>());
    Both->SetGRFCache(Ref<IGRFCache>(Cache));
    return Both;
  }
  Ref<TWindowObjRegistry> Both;
  Ref<objtestkit::TCacheDouble> Cache;
};

// A place on the window's picture and what must be seen there.
struct TKindPlace {
  Ref<IGrfObject> Obj;
  int Number;
  QPoint Pixel;  // a pixel inside the object's body
  QRgb Colour;   // its colour there
};

TEST_F(MapWindowKinds, ScreenshotOfAnObjectOfEveryKind) {
  // The window shows 1:1000 at 96 dpi around this centre: one pixel is 0.2646 m.
  const TMapCoordF c{737500, 1042500};
  const double px = 0.0254 * 1000 / 96;
  auto at = [&](double x, double y) { return TMapCoordF{c.Y - (x - 199.5) * px, c.X + (y - 149.5) * px}; };
  TPalette palette;
  DefaultPalette(palette);
  const QRgb colour9 = palette[9].Color, colour12 = palette[12].Color;
  TGrfDrawCfg cfg = objtestkit::PaletteDrawCfg();
  // The table the symbols' definitions are asked of.
  cfg.Table.DatabaseName = "applic";
  cfg.Table.TableName = "objects";
  std::vector<TKindPlace> kinds;
  auto add = [&](const Ref<IGrfObject>& O, int Number, QPoint Pixel, QRgb Colour) {
    O->SetLayerType(ltGrf);
    O->SetTableName("applic\\objects");
    O->SetNumber(Number);
    kinds.push_back({O, Number, Pixel, Colour});
  };

  // 1 point: the symbol of definition 7, three times its size.
  Ref<TObjPoint> point(new TObjPoint());
  TPointDisplayRec pd = PointDisplayDefault();
  pd.DefNumber = 7;
  pd.ZoomWidth = 3;
  pd.ZoomHeight = 3;
  point->SetPointDisplay(pd);
  point->SetOrigin(at(40, 40));
  add(point, 1, {40, 40}, colour9);
  // 2 line: a thick line in colour 12.
  Ref<TObjLine> line(new TObjLine());
  TLineDisplayRec ld = LineDisplayDefault();
  ld.LineWidth = TMapSize{6, muPixel};
  ld.LineColor = 12;
  line->SetDisplayRec(ld);
  line->SetElements(TLines{{at(90, 30), at(190, 30)}});
  add(line, 2, {140, 30}, colour12);
  // 3 area: a square hatched in colour 9 on colour 12.
  Ref<tObjArea> area(new tObjArea());
  TAreaDisplayRec ad = DefaultAreaDisplay();
  ad.FillingMode = dmStandard;
  ad.FillingHatchStyle = hsSimpleCross;
  ad.FillingHatchSize = TMapSize{8, muPixel};
  ad.FillingFgColor = 9;
  ad.FillingBgColor = 12;
  ad.FillingBgOpacity = 255;
  ad.OutlineColor = 12;
  area->SetAreaDisplay(ad);
  area->SetElements(TLines{{at(220, 10), at(300, 10), at(300, 80), at(220, 80)}});
  add(area, 3, {262, 47}, 0);
  // 4 text: bold black letters.
  Ref<TObjText> text(new TObjText());
  TTextDisplay td = TextDisplayDefault();
  td.FontName = "DejaVu Sans";
  td.Height = TMapSize{30, muPixel};
  td.FontStyles = 1;
  td.Justification = TJustification{jhCenter, jvCenter};
  text->SetTextDisplay(td);
  text->SetOrigin(at(350, 45));
  text->SetText("Lípa");
  add(text, 4, {350, 45}, 0);
  // 5 ellipse: a disc of colour 9.
  Ref<tObjEllipse> ellipse(new tObjEllipse());
  TAreaDisplayRec ed = DefaultAreaDisplay();
  ed.FillingMode = dmStandard;
  ed.FillingFgColor = 9;
  ellipse->SetAreaDisplay(ed);
  ellipse->SetOrigin(at(50, 150));
  ellipse->SetAxisB(30 * px);
  add(ellipse, 5, {50, 150}, colour9);
  // 6 dimension: points A and B with the leader line between them.
  Ref<TObjDimension> dim(new TObjDimension());
  dim->SetPointA(at(110, 200));
  dim->SetPointB(at(190, 200));
  dim->SetLeaderDistance(10 * px);
  add(dim, 6, {150, 200}, 0);
  // 7 picture: a green picture 60 × 40 pixels.
  Ref<TObjPicture> picture(new TObjPicture());
  picture->Holder()->LoadFromData(KindsPng(6, 4, 0xFF00C000u));
  TPictureDescriptionRec pic;
  pic.SrcFileName = "strom.png";
  pic.Origin = at(230, 170);
  pic.Width = 60 * px;
  pic.Height = 40 * px;
  picture->SetDescription(pic);
  add(picture, 7, {0, 0}, 0);
  // 8 group: a line of colour 12 and a square filled with colour 9.
  Ref<tObjGroup> group(new tObjGroup());
  Ref<TObjLine> gl(new TObjLine());
  gl->SetDisplayRec(ld);
  gl->SetElements(TLines{{at(320, 130), at(380, 130)}});
  group->ObjectAdd(Ref<IGrfObjectCore>(gl));
  Ref<tObjArea> ga(new tObjArea());
  TAreaDisplayRec gad = DefaultAreaDisplay();
  gad.FillingMode = dmStandard;
  gad.FillingFgColor = 9;
  ga->SetAreaDisplay(gad);
  ga->SetElements(TLines{{at(330, 150), at(370, 150), at(370, 180), at(330, 180)}});
  group->ObjectAdd(Ref<IGrfObjectCore>(ga));
  add(group, 8, {350, 165}, colour9);
  // 9 arc: a quarter circle of colour 12.
  Ref<tObjArc> arc(new tObjArc());
  TLineDisplayRec arcd = ld;
  arc->SetDisplayRec(arcd);
  arc->SetOrigin(at(60, 260));
  arc->SetAxisB(30 * px);
  arc->SetEndAngle(3.14159265358979 / 2);
  add(arc, 9, {0, 0}, colour12);

  Paint->Scene = [&](const Ref<IMapCanvas>& Canvas) {
    for (const auto& k : kinds) k.Obj->Draw(Canvas.get(), cfg, dmNormal);
  };
  TMapWindow* w = OpenWindow(400, 300);
  w->show();
  QApplication::processEvents();
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QString artifact = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("objects_window_kinds.png");
  EXPECT_TRUE(shot.save(artifact));
  ASSERT_EQ(shot.size(), QSize(400, 300));
  EXPECT_EQ(shot.pixel(200, 110), 0xFFFFFFFFu) << "between the objects the background shows";

  // The picture and the arc: their pixels are found where their geometry puts them.
  const std::vector<TLayerType> order{ltGrf};
  for (const auto& k : kinds) {
    QPoint p = k.Pixel;
    if (k.Number == 7) p = w->GetProjection()->TransformR2W(MapRectCentre(picture->Rect(0)));
    if (k.Number == 6)  // the leader line runs its distance beside A and B
      for (int y = 180; y < 200 && p == k.Pixel; ++y)
        if (shot.pixel(150, y) != 0xFFFFFFFFu) p = QPoint(150, y);
    if (k.Number == 9) {
      const TDynCoordFArray arcPoints = arc->Coords();
      p = w->GetProjection()->TransformR2W(arcPoints[arcPoints.size() / 2]);
    }
    SCOPED_TRACE(k.Number);
    ASSERT_TRUE(QRect(0, 0, 400, 300).contains(p));
    if (k.Colour)
      EXPECT_EQ(shot.pixel(p), k.Colour);
    else
      EXPECT_NE(shot.pixel(p), 0xFFFFFFFFu) << "the object paints its place";
    EXPECT_EQ(w->QuickInfo(w->GetProjection()->TransformW2R(p), order).Idt.Number, k.Number);
  }
  // The hatched area: both hatch colours inside it.
  int fg = 0, bg = 0;
  for (int x = 230; x < 290; ++x)
    for (int y = 20; y < 70; ++y) {
      fg += shot.pixel(x, y) == colour9;
      bg += shot.pixel(x, y) == colour12;
    }
  EXPECT_GT(fg, 200);
  EXPECT_GT(bg, 1000);
  // The picture: its green inside the frame.
  EXPECT_EQ(shot.pixel(w->GetProjection()->TransformR2W(MapRectCentre(picture->Rect(0)))), 0xFF00C000u);
  // The text: dark letters around its origin.
  int dark = 0;
  for (int x = 320; x < 380; ++x)
    for (int y = 35; y < 55; ++y) dark += qRed(shot.pixel(x, y)) < 80;
  EXPECT_GT(dark, 40);
}

}  // namespace
}  // namespace korvi
