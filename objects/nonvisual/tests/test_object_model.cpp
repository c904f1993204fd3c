// The non-visual objects through the object model's own contracts: a point object draws its
// symbol from a point definition (its parameter applied to a copy), a graphic object's XML names
// its level from the levels object, and a palette fills a colour-picker button.

#include <gtest/gtest.h>

#include "mapview/T_MapCanvasGdi.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/tests/ObjTestKit.h"
#include "ui/crColorPalette.h"

using namespace korvi;
using namespace korvi::objtestkit;

TEST(NVObjectModel, PointObjectDrawsItsSymbolFromAPointDefinition) {
  TRegistry reg;
  Ref<tObjPointDef> def(new tObjPointDef());
  Ref<tObjArea> a(new tObjArea());
  a->SetElements(TLines{{TMapCoordF{999999, 999999}, TMapCoordF{1000001, 999999}, TMapCoordF{1000001, 1000001},
                         TMapCoordF{999999, 1000001}}});
  TAreaDisplayRec d = DefaultAreaDisplay();
  d.FillingMode = dmStandard;
  d.FillingFgColor = 9;
  d.OutlineMode = dmNone;
  a->SetAreaDisplay(d);
  def->ObjectAdd(Ref<IGrfObject>(a));
  def->SetParameter("barva", {{0, akFillingFgColor}});
  reg.Cache->Defs[{134, 7}] = Ref<IInterface>(Ref<IObjPointDef>(def));

  TGrfDrawCfg cfg = PaletteDrawCfg();
  cfg.Table = TJivFullName{"db", "grf", ""};
  Ref<TObjPoint> p(new TObjPoint());
  p->SetOrigin(At(100, 100));
  p->SetDefNumber(7);
  p->SetYZoom(5);
  p->SetXZoom(5);
  QImage img = NewImage();
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  SetMetreProjection(canvas->Projection().get());
  canvas->SetQuality(rqStandard);
  p->DrawBody(canvas.get(), cfg, dmNormal);
  const QRgb fill = img.pixel(100, 100);
  EXPECT_NE(fill, 0u);
  EXPECT_EQ(img.pixel(103, 96), fill);  // 10 x 10 m around the origin
  EXPECT_EQ(img.pixel(108, 100), 0u);

  // The point's parameter recolours a copy; the cached definition stays as it was.
  p->SetParameter("barva", "3");
  QImage img2 = NewImage();
  Ref<TMapCanvasGdi> canvas2 = MakeRef<TMapCanvasGdi>(img2);
  SetMetreProjection(canvas2->Projection().get());
  canvas2->SetQuality(rqStandard);
  p->DrawBody(canvas2.get(), cfg, dmNormal);
  EXPECT_NE(img2.pixel(100, 100), 0u);
  EXPECT_NE(img2.pixel(100, 100), fill);
  EXPECT_EQ(AttrToInt(def->GetObjects(0)->GetAttributeByKind(akFillingFgColor)), 9);
}

TEST(NVObjectModel, GraphicObjectXmlNamesItsLevelFromTheLevelsObject) {
  TRegistry reg;
  Ref<TObjLevels> levels(new TObjLevels());
  levels->AddLevel(4, "Zeleň\\Stromy");
  reg.Cache->Levels = levels;
  Ref<TObjPoint> p(new TObjPoint());
  p->SetOrigin(TMapCoordF{1000, 2000});
  p->SetLevel(4);
  Ref<IXmlNode> node = p->SaveToXML();
  ASSERT_TRUE(node);
  EXPECT_EQ(node->Find("idt", 0)->Find("level", 0)->Description(), "Stromy");
}

TEST(NVObjectModel, PaletteFillsAColourPickerButton) {
  Ref<TObjPalette> pal(new TObjPalette());
  pal->ColorAdd(0xFF102030u, "první");
  pal->ColorAdd(0x80405060u, "druhá");
  pal->SetColumnCount(5);
  TColorPaletteButton button;
  pal->CopyToComponent(&button);
  ASSERT_EQ(button.PaletteCount(), 2);
  EXPECT_EQ(button.GetPaletteColor(1), 0x80405060u);
  EXPECT_EQ(button.GetPaletteName(0), "první");
  EXPECT_EQ(button.ColumnCount(), 5);
}

TEST(NVObjectModel, CustomLineDrawsFromALineDefinitionFoundThroughTheLinkTable) {
  TRegistry reg;
  // A band 10 m long and 2 m across the axis, filled, repeated along the line.
  Ref<TObjLineDef> def(new TObjLineDef());
  def->SetWidth(2);
  Ref<tObjArea> a(new tObjArea());
  a->SetElements(TLines{{TMapCoordF{1000000, 999999}, TMapCoordF{1000010, 999999}, TMapCoordF{1000010, 1000001},
                         TMapCoordF{1000000, 1000001}}});
  TAreaDisplayRec ad = DefaultAreaDisplay();
  ad.FillingMode = dmStandard;
  ad.FillingFgColor = 9;
  ad.OutlineMode = dmNone;
  a->SetAreaDisplay(ad);
  def->ObjectAdd(Ref<IGrfObject>(a));
  reg.Cache->Defs[{135, 4}] = Ref<IInterface>(Ref<IObjLineDef>(def));

  Ref<tObjLinkTable> links(new tObjLinkTable());
  links->SetTable(TJivFullName{"db", "grf", ""});
  links->LinkAdd("Defs", "", "", "Definice");
  TGrfDrawCfg cfg = PaletteDrawCfg();
  cfg.Table = TJivFullName{"db", "grf", ""};
  cfg.LinkTable = links;

  Ref<TObjLine> line(new TObjLine());
  line->ElementAdd(TDynCoordFArray{At(20, 100), At(180, 100)});
  TLineDisplayRec d = line->DisplayRec();
  d.LineMode = dmCustom;
  d.CustomDefLink = "Defs";
  d.CustomDefNumber = 4;
  line->SetDisplayRec(d);
  QImage img = NewImage();
  Ref<TMapCanvasGdi> canvas = MakeRef<TMapCanvasGdi>(img);
  SetMetreProjection(canvas->Projection().get());
  canvas->SetQuality(rqStandard);
  line->DrawBody(canvas.get(), cfg, dmNormal);
  EXPECT_EQ(reg.Cache->Asked, (std::vector<std::string>{"Definice/135/4"}));
  EXPECT_NE(img.pixel(100, 100), 0u);
  EXPECT_EQ(img.pixel(100, 130), 0u);
  // The pixel comes from the definition: a number without one paints something else there.
  d.CustomDefNumber = 5;
  line->SetDisplayRec(d);
  QImage none = NewImage();
  Ref<TMapCanvasGdi> canvas2 = MakeRef<TMapCanvasGdi>(none);
  SetMetreProjection(canvas2->Projection().get());
  canvas2->SetQuality(rqStandard);
  line->DrawBody(canvas2.get(), cfg, dmNormal);
  EXPECT_NE(none.pixel(100, 101), img.pixel(100, 101));
}
