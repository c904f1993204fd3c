// The non-visual objects through the object model's own contracts: a point object draws its
// symbol from a point definition (its parameter applied to a copy), a graphic object's XML names
// its level from the levels object, and a palette fills a colour-picker button.

#include <gtest/gtest.h>

#include "mapview/T_MapCanvasGdi.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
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
