// The area layers drawn into a map window (borders and labels of the cadastral areas, the filled
// water areas on their surface and covered levels), identification of overlapping elements, the
// searches and lists of the cadastral table, and the settings and display-tree branches.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "cmake/ProgramPaths.h"
#include "config/T_MapCfgStorage.h"
#include "config/T_ldItem.h"
#include "layers/thematic/area/tests/AreaFixtureKit.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjArea.h"
#include "ui/R_Msg.h"


namespace korvi {
namespace {

using namespace areatest;

struct TDrawn {
  QImage Map;
  std::vector<TSnapInfo> Objects;
  TReadResult Result = lrOK;
  int Dark(const QRect& R) const {
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
      for (int x = R.left(); x <= R.right(); ++x)
        if (Map.rect().contains(x, y) && qGray(Map.pixel(x, y)) < 160) ++n;
    return n;
  }
};

class AreaLayers : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
  }
  void TearDown() override {
    Canvas = nullptr;
    for (auto& l : Layers) l->Deactivate();
    Layers.clear();
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<TLayerArea> Make(const TAreaMember& M, const std::vector<TAreaFixtureArea>* Areas) {
    std::string error;
    if (Areas) {
      EXPECT_TRUE(WriteAreaTables(Session, "DATA", M, *Areas, error)) << error;
    }
    Ref<TLayerArea> l = TLayerArea::CreateWithCfg(M);
    l->SetDatabaseName("DATA");
    l->Activate();
    Layers.push_back(l);
    return l;
  }
  Ref<TLayerArea> Cadaster() {
    std::vector<TAreaFixtureArea> areas;
    std::string error;
    EXPECT_TRUE(ReadOgrAreaCsv(Folder.WriteAreas(MakeCells(118)), areas, error)) << error;
    return Make(CadMember(), &areas);
  }
  // A 400 by 400 pixel window at 96 dpi about the centre.
  TDrawn Draw(const Ref<TLayerArea>& L, const TMapCoordF& Centre, double Scale, bool Preview = false) {
    TDrawn d;
    Canvas = nullptr;
    MapImage = QImage(400, 400, QImage::Format_ARGB32);
    MapImage.fill(0xFFFFFFFF);
    IdentImage = QImage(400, 400, QImage::Format_ARGB32);
    IdentImage.fill(0xFF000000);
    Ref<TMapCanvasWindow> c = MakeRef<TMapCanvasWindow>(TTargetID{Preview ? twPreview : twPaint, 0}, MapImage,
                                                        IdentImage, [&](const TSnapInfo& I) {
                                                          d.Objects.push_back(I);
                                                          return static_cast<int>(d.Objects.size());
                                                        });
    c->Projection()->SetProjection(96, Centre, Scale, 0);
    d.Result = Preview ? L->Preview(c) : L->Draw(twPaint, 0, c);
    c->Flush();
    d.Map = MapImage.copy();
    Canvas = c;
    return d;
  }
  QPoint Pixel(const TMapCoordF& P) const { return Canvas->Projection()->TransformR2W(P); }

  TOgrFolder Folder;
  std::vector<Ref<TLayerArea>> Layers;
  // The images outlive the canvas that paints on them.
  QImage MapImage, IdentImage;
  Ref<TMapCanvasWindow> Canvas;
};

// A square of the given side about a point, as one ring.
TLines Square(double Cy, double Cx, double Half) {
  return {{TMapCoordF{Cy - Half, Cx - Half}, TMapCoordF{Cy + Half, Cx - Half}, TMapCoordF{Cy + Half, Cx + Half},
           TMapCoordF{Cy - Half, Cx + Half}}};
}

TEST_F(AreaLayers, CadastralBordersAndLabelsAreDrawnAndAnnounced) {
  Ref<TLayerArea> cad = Cadaster();
  const std::vector<TCell> cells = MakeCells(118);
  // About 1 km across at 1:10 000: the middle of the territory.
  const TMapCoordF centre{Y0 + 800, X0 + 800};
  TDrawn borders = Draw(cad, centre, 10000);
  ASSERT_EQ(borders.Result, lrOK);
  // A border vertex shared by four cells is drawn; the cells' inner points (their label points)
  // are not while the labels are off (their default).
  const TCell& c = cells[3 * Cells + 3];
  const QPoint corner = Pixel(c.Rings[0][0]);
  EXPECT_GT(borders.Dark(QRect(corner - QPoint(2, 2), QSize(5, 5))), 3) << "the border through the vertex";
  int labelDark = 0;
  for (const TCell& k : cells) {
    const QPoint p = Pixel(AreaLabelPoint(k.Rings));
    labelDark += borders.Dark(QRect(p - QPoint(6, 3), QSize(13, 7)));
  }
  EXPECT_EQ(labelDark, 0);
  std::set<std::int32_t> announced;
  for (const TSnapInfo& i : borders.Objects) {
    EXPECT_EQ(i.Layer, ltCad);
    EXPECT_EQ(i.Idt.Kind, 3);
    EXPECT_EQ(i.Idt.Level, 40);
    EXPECT_EQ(i.Idt.Specif, 0);
    announced.insert(i.Idt.Number);
  }
  EXPECT_TRUE(announced.count(c.Number));
  EXPECT_GT(announced.size(), 10u);

  // The labels switched on: the names appear about their points; the borders off: the vertex is
  // white.
  cad->Cfg()->SetLabelDraw(0, true);
  cad->Cfg()->SetBorderDraw(0, false);
  TDrawn labels = Draw(cad, centre, 10000);
  EXPECT_EQ(labels.Dark(QRect(corner - QPoint(1, 1), QSize(3, 3))), 0);
  const QPoint lp = Pixel(AreaLabelPoint(c.Rings));
  EXPECT_GT(labels.Dark(QRect(lp - QPoint(30, 8), QSize(61, 17))), 10) << c.Name;

  // Both off: nothing is read, nothing drawn.
  cad->Cfg()->SetLabelDraw(0, false);
  TDrawn none = Draw(cad, centre, 10000);
  EXPECT_EQ(none.Result, lrOK);
  EXPECT_TRUE(none.Objects.empty());
  EXPECT_EQ(none.Dark(none.Map.rect()), 0);

  // Out of the scale range (100 to 400 000 by default) nothing is drawn either.
  cad->Cfg()->SetBorderDraw(0, true);
  EXPECT_TRUE(Draw(cad, centre, 500000).Objects.empty());
  EXPECT_FALSE(Draw(cad, centre, 300000).Objects.empty());
}

TEST_F(AreaLayers, ACadastralAreaIsIdentifiedAtAPointInside) {
  Ref<TLayerArea> cad = Cadaster();
  const std::vector<TCell> cells = MakeCells(118);
  // Asked as the identification manager asks the layers of the map.
  Ref<ILayerIdent> asked = QueryInterface<ILayerIdent>(Ref<IViewLayer>(cad));
  ASSERT_TRUE(asked) << "the identification manager would pass the layer by";
  auto ident = [&](const TMapCoordF& P) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    QImage m(10, 10, QImage::Format_ARGB32), i(10, 10, QImage::Format_ARGB32);
    Ref<TMapCanvasWindow> c = MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, m, i, [](const TSnapInfo&) { return 1; });
    c->Projection()->SetProjection(96, P, 4000, 0);
    EXPECT_EQ(asked->Ident(0, c, TMapRectF{TMapCoordF{P.Y - 1, P.X - 1}, TMapCoordF{P.Y + 1, P.X + 1}, 0}, found),
              lrOK);
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (int k = 0; k < found->Count(); ++k) {
      Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(k));
      out.emplace_back(o->Number(), cad->ObjectName(o));
    }
    return out;
  };
  using V = std::vector<std::pair<std::int32_t, std::string>>;
  for (int n : {0, 9, 27, 63}) {
    const TCell& c = cells[static_cast<std::size_t>(n)];
    EXPECT_EQ(ident(AreaLabelPoint(c.Rings)), (V{{c.Number, c.Name}})) << n;
  }
  // Outside the territory nothing is found.
  EXPECT_TRUE(ident(TMapCoordF{Y0 - 50, X0 - 50}).empty());
}

TEST_F(AreaLayers, WaterIsFilledPerLevelAndIdentifiedOncePerElement) {
  // Area 7 lies on the surface river level and, under it, on the covered one; area 8 is a lake.
  std::vector<TAreaFixtureArea> areas(3);
  areas[0] = {7, "Svratka", 0, 0, 20, Square(Y0 + 100, X0 + 100, 40), {}};
  areas[1] = {7, "Svratka", 0, 0, 23, Square(Y0 + 100, X0 + 160, 40), {}};
  areas[2] = {8, "Brněnská přehrada", 0, 0, 22, Square(Y0 + 100, X0 + 300, 40), {}};
  // The covered part overlaps the surface part between X0 + 120 and X0 + 140.
  Ref<TLayerArea> wtr = Make(WtrMember(), &areas);
  ASSERT_TRUE(wtr->ExistsPileFile());
  auto ident = [&](double Y, double X) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    QImage m(10, 10, QImage::Format_ARGB32), i(10, 10, QImage::Format_ARGB32);
    Ref<TMapCanvasWindow> c = MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, m, i, [](const TSnapInfo&) { return 1; });
    c->Projection()->SetProjection(96, TMapCoordF{Y, X}, 2000, 0);
    EXPECT_EQ(wtr->Ident(0, c, TMapRectF{TMapCoordF{Y - 1, X - 1}, TMapCoordF{Y + 1, X + 1}, 0}, found), lrOK);
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (int k = 0; k < found->Count(); ++k) {
      Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(k));
      out.emplace_back(o->Number(), o->GetLabelText(0));
    }
    return out;
  };
  using V = std::vector<std::pair<std::int32_t, std::string>>;
  EXPECT_EQ(ident(Y0 + 100, X0 + 80), (V{{7, "Svratka"}}));
  EXPECT_EQ(ident(Y0 + 100, X0 + 130), (V{{7, "Svratka"}, {7, "Svratka"}})) << "both elements, not merged";
  EXPECT_EQ(ident(Y0 + 100, X0 + 300), (V{{8, "Brněnská přehrada"}}));
  EXPECT_TRUE(ident(Y0 + 100, X0 + 230).empty());
  // The whole area 7 has the elements of both levels.
  Ref<IGrfObject> whole = wtr->GetAreaObject(7);
  ASSERT_TRUE(whole);
  Ref<IGrfArea> wholeArea = QueryInterface<IGrfArea>(whole);
  ASSERT_TRUE(wholeArea);
  EXPECT_EQ(wholeArea->ElementCount(), 2);
  EXPECT_EQ(whole->GetLabelText(0), "Svratka");
  EXPECT_FALSE(wtr->GetAreaObject(0));
  EXPECT_FALSE(wtr->GetAreaObject(99));
  // The rivers switched off: neither of their levels answers.
  wtr->Cfg()->SetLevelDraw(0, 0, false);
  EXPECT_TRUE(ident(Y0 + 100, X0 + 130).empty());
  EXPECT_EQ(wtr->Cfg()->LevelList(0), (std::vector<std::uint16_t>{21, 24, 22, 25}));
  wtr->Cfg()->SetLevelDraw(0, 0, true);
  EXPECT_EQ(wtr->Cfg()->LevelList(0), (std::vector<std::uint16_t>{20, 23, 21, 24, 22, 25}));

  // Filled: inside the river and the lake coloured, between them white; the covered part in
  // its lighter style.
  TDrawn d = Draw(wtr, TMapCoordF{Y0 + 100, X0 + 200}, 5000);
  ASSERT_EQ(d.Result, lrOK);
  const QRgb river = d.Map.pixel(Pixel(TMapCoordF{Y0 + 100, X0 + 80}));
  const QRgb covered = d.Map.pixel(Pixel(TMapCoordF{Y0 + 100, X0 + 185}));
  const QRgb gap = d.Map.pixel(Pixel(TMapCoordF{Y0 + 100, X0 + 230}));
  EXPECT_EQ(gap, 0xFFFFFFFFu);
  EXPECT_NE(river, 0xFFFFFFFFu);
  EXPECT_NE(covered, 0xFFFFFFFFu);
  EXPECT_NE(river, covered) << "surface and covered courses differ";
  EXPECT_NE(d.Map.pixel(Pixel(TMapCoordF{Y0 + 100, X0 + 300})), 0xFFFFFFFFu);
  // The overview shows the surface rivers only, whatever the settings.
  wtr->Cfg()->SetDraw(0, false);
  EXPECT_EQ(Draw(wtr, TMapCoordF{Y0 + 100, X0 + 200}, 5000).Dark(QRect(0, 0, 400, 400)), 0);
  TDrawn p = Draw(wtr, TMapCoordF{Y0 + 100, X0 + 200}, 5000, true);
  EXPECT_NE(p.Map.pixel(Pixel(TMapCoordF{Y0 + 100, X0 + 80})), 0xFFFFFFFFu);
  EXPECT_EQ(p.Map.pixel(Pixel(TMapCoordF{Y0 + 100, X0 + 185})), 0xFFFFFFFFu);
  EXPECT_EQ(p.Map.pixel(Pixel(TMapCoordF{Y0 + 100, X0 + 300})), 0xFFFFFFFFu);
}

TEST_F(AreaLayers, CadastralNamesSearchesAndLists) {
  Ref<TLayerArea> cad = Cadaster();
  const std::vector<TCell> cells = MakeCells(118);
  const TCell& c = cells[5];
  EXPECT_EQ(cad->GetName(c.Number, "?"), c.Name);
  EXPECT_EQ(cad->GetName(12345, "?"), "?");
  EXPECT_EQ(cad->GetData(c.Number).OldNumber, c.Number - 500000);
  EXPECT_EQ(cad->ObjectName("", TGrfIdt::Make(3, 40, 0, 12345)), "");

  // The text search: the number, then the names beginning with the text, letter case ignored,
  // in name order; the names after the last with the prefix are not read.
  auto found = [&](const std::string& Text) {
    Ref<IMapObjects> objs = MakeRef<TMapObjects>();
    EXPECT_EQ(cad->FindText(Text, objs), lrOK);
    std::vector<std::string> names;
    for (int k = 0; k < objs->Count(); ++k)
      names.push_back(QueryInterface<IGrfObject>(objs->GetObject(k))->GetLabelText(0));
    return names;
  };
  EXPECT_EQ(found("ž"), (std::vector<std::string>{"Žabovřesky", "Žabovřesky II", "Žebětín", "Žebětín II", "Židenice",
                                                   "Židenice II"}));
  EXPECT_EQ(found("Ko"), (std::vector<std::string>{"Komín", "Komín II"}));
  EXPECT_EQ(found(std::to_string(c.Number)), (std::vector<std::string>{c.Name}));
  EXPECT_TRUE(found("Xyz").empty());

  // The list of names with numbers, in name order.
  TStringList names;
  cad->DataFile()->GetNames(names, true);
  ASSERT_EQ(names.Count(), 64);
  TAreaRec first;
  ASSERT_TRUE(cad->DataFile()->SearchName("", first));
  EXPECT_EQ(names[0], std::to_string(first.Number) + "=" + first.Name);
  TAreaRec after;
  ASSERT_TRUE(cad->DataFile()->SearchName("Kr", after)) << "the name after a gap";
  EXPECT_EQ(after.Name, "Královo Pole");
  EXPECT_FALSE(cad->DataFile()->SearchName("Žz", after)) << "after the last name";
  TAreaRec exact;
  EXPECT_TRUE(cad->DataFile()->GetByName("komín", exact));
  EXPECT_EQ(exact.Name, "Komín");
  EXPECT_FALSE(cad->DataFile()->GetByName("Komí", exact));

  // The XML list: an empty pattern lists every area; "čern" inside a name (upper- or
  // lower-case) only with mmContains.
  Ref<IXmlDocument> all = cad->DataFile()->GetList("", mmStartsWith);
  EXPECT_EQ(all->DocumentElement()->Name(), "cadaster-list");
  EXPECT_EQ(all->DocumentElement()->ChildCount(), 64);
  EXPECT_EQ(cad->DataFile()->GetList("OVICE", mmContains)->DocumentElement()->ChildCount(), 8)
      << "Černovice, Ivanovice, Řečkovice, Zábrdovice and their second ones";
  EXPECT_EQ(cad->DataFile()->GetList("ovice", mmStartsWith)->DocumentElement()->ChildCount(), 0);
  Ref<IXmlNode> one = cad->DataFile()->GetList("pisárky ii", mmStartsWith)->DocumentElement();
  ASSERT_EQ(one->ChildCount(), 1);
  Ref<IXmlNode> item = one->GetChildNodes(0);
  ASSERT_EQ(item->ChildCount(), 4);
  EXPECT_EQ(item->GetChildNodes(0)->Name(), "village-number");
  EXPECT_EQ(item->GetChildNodes(1)->Name(), "name");
  EXPECT_EQ(item->GetChildNodes(2)->Name(), "number");
  EXPECT_EQ(item->GetChildNodes(3)->Name(), "old-number");
  EXPECT_EQ(item->GetChildNodes(1)->Value().AsString(), "Pisárky II");

  // The document passes the schema of the list.
  std::string text;
  all->SaveToXml(text);
  const std::string file = Folder.Dir + "/cadaster-list.xml";
  std::ofstream(file) << text;
  const std::string schema = std::string(KORVI_TEST_DATA) + "/cadaster-list.xsd";
  RunCommand("xmllint --noout --schema '" + schema + "' '" + file + "' 2>&1");
}

TEST_F(AreaLayers, DefaultsSettingsAndDisplayBranches) {
  Ref<TLayerArea> cad = Make(CadMember(), nullptr);
  Ref<TLayerAreaCfg> cfg = cad->Cfg();
  EXPECT_EQ(cfg->ScaleRange().Min, 100);
  EXPECT_EQ(cfg->ScaleRange().Max, 400000);
  for (int w = 0; w < 4; ++w) {
    EXPECT_TRUE(cfg->GetDraw(w) && cfg->GetIdent(w) && cfg->GetBorderDraw(w));
    EXPECT_FALSE(cfg->GetLabelDraw(w));
  }
  // Without its tables the layer shows no branch at all (see the missing pile table's test).
  Ref<IldItem> root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  EXPECT_EQ(root->ItemCount(), 0);

  // The territory outline: from 1:100 on, no identification, its line width reset by the old
  // symbol scale.
  Ref<TLayerArea> cnt = Make(CntMember(), nullptr);
  EXPECT_EQ(cnt->Cfg()->ScaleRange().Min, 100);
  EXPECT_EQ(cnt->Cfg()->ScaleRange().Max, 0);
  cnt->Cfg()->SetIdent(0, true);
  EXPECT_FALSE(cnt->Cfg()->GetIdent(0));

  // The water's settings kept under its section; an old symbol scale resets the label heights.
  Ref<TLayerArea> wtr = Make(WtrMember(), nullptr);
  wtr->Cfg()->SetLevelDraw(2, 1, false);
  wtr->Cfg()->SetLabelDraw(3, false);
  wtr->Cfg()->GetLabelDisplay(0)->SetHeight(TMapSize{40, muDynamic});
  wtr->Cfg()->GetDisplay(23)->SetFgColor(90);
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  wtr->Cfg()->SaveConfiguration(*store, "Layers\\WTR");
  EXPECT_TRUE(store->KeyExists("Layers\\WTR", "DrawBrook"));
  Ref<TLayerAreaCfg> back = MakeRef<TLayerAreaCfg>(WtrMember());
  back->LoadConfiguration(*store, "Layers\\WTR");
  EXPECT_FALSE(back->GetLevelDraw(2, 1));
  EXPECT_TRUE(back->GetLevelDraw(1, 1));
  EXPECT_FALSE(back->GetLabelDraw(3));
  EXPECT_EQ(back->GetLabelDisplay(0)->Height().Size, 40);
  EXPECT_EQ(back->GetDisplay(25)->FgColor(), 90) << "the covered style";
  EXPECT_EQ(back->GetDisplay(20)->FgColor(), 84);
  store->WriteInteger("Layers\\WTR", "SymbolScale", 100);
  back->LoadConfiguration(*store, "Layers\\WTR");
  EXPECT_EQ(back->GetLabelDisplay(0)->Height().Size, 15);
  EXPECT_EQ(back->GetLabelDisplay(1)->Height().Size, 7);
  EXPECT_EQ(back->GetLabelDisplay(2)->Height().Size, 10);

  // With its pile table the water branch lists the three courses and the labels.
  std::vector<TAreaFixtureArea> areas{{1, "Ponávka", 0, 0, 21, Square(Y0, X0, 10), {}}};
  Ref<TLayerArea> filled = Make(WtrMember(), &areas);
  Ref<IldItem> r2 = TldItem::CreateRoot();
  filled->Cfg()->WDADefine(r2);
  Ref<IldItem> w = r2->Items(0);
  std::vector<std::string> texts;
  for (int k = 0; k < w->ItemCount(); ++k) texts.push_back(w->Items(k)->Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"Říční toky", "Říčky, potoky", "Jezera, rybníky", "Popisky"}));
  filled->Cfg()->WDASaveValue(atDraw, w->Items(1).get(), 0, false);
  EXPECT_FALSE(filled->Cfg()->GetLevelDraw(0, 1));
  EXPECT_FALSE(filled->Cfg()->WDALoadValue(atIdent, w->Items(3).get(), 0)) << "labels have no identification";
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

using namespace areatest;

TEST_F(AreaLayers, GreenAreasNameFromTheCodeListAndKeepTheNumberInSpecif) {
  std::vector<TAreaFixtureArea> areas(3);
  areas[0] = {31, "Lužánky", 0, 0, 11, Square(Y0 + 50, X0 + 50, 20), {}};
  areas[1] = {32, "Les Holedná", 0, 0, 10, Square(Y0 + 50, X0 + 150, 20), {}};
  areas[2] = {33, "", 0, 0, 12, Square(Y0 + 50, X0 + 250, 20), {}};
  Ref<TLayerArea> grn = Make(GrnMember(), &areas);
  ASSERT_TRUE(grn->ExistsDataFile());
  EXPECT_EQ(grn->GetName(31, "?"), "Lužánky");
  EXPECT_EQ(grn->GetName(77, "?"), "?");
  // The level types' names stand in for a missing code, the kind and level are checked first.
  EXPECT_EQ(grn->ObjectName("", TGrfIdt::Make(3, 12, 77, 1)), "Hospodářská půda");
  EXPECT_EQ(grn->ObjectName("", TGrfIdt::Make(3, 11, 31, 1)), "Lužánky");
  EXPECT_EQ(grn->ObjectName("", TGrfIdt::Make(3, 13, 31, 1)), "Neznámá vrstva objektu");
  EXPECT_EQ(grn->ObjectName("", TGrfIdt::Make(10, 11, 31, 1)), "Neznámý druh objektu");
  // A whole area carries its number in Specif, on the level of its type.
  Ref<IGrfObject> les = grn->GetAreaObject(32);
  ASSERT_TRUE(les);
  EXPECT_EQ(les->Idt().Specif, 32);
  EXPECT_EQ(les->Number(), 0);
  EXPECT_EQ(les->GetLabelText(0), "Les Holedná");
  TStringList info;
  grn->ObjectInfo(les, info);
  ASSERT_EQ(info.Count(), 3);
  EXPECT_EQ(info[0], "Název: Les Holedná");
  EXPECT_EQ(info[1], "Číslo: 32");
  EXPECT_EQ(info[2], "Výměra: 1 600 m2");
  // The text search by the code list's names.
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(grn->FindText("les", found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(QueryInterface<IGrfObject>(found->GetObject(0))->Idt().Specif, 32);
  // Only the greenery type switched on: its level alone.
  grn->Cfg()->SetLevelDraw(1, 0, false);
  grn->Cfg()->SetLevelDraw(1, 2, false);
  EXPECT_EQ(grn->Cfg()->LevelList(1), (std::vector<std::uint16_t>{11}));
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

using namespace areatest;

// The administrative members: their defaults, and that they draw only inside their scale range.
TEST_F(AreaLayers, AdministrativeLayersDrawTheirBordersOnlyInTheirScaleRange) {
  struct TCase {
    const TAreaMember& Member;
    double Min, Max;        // the default scale range (Max 0: no upper limit)
    std::uint16_t Level;    // of the borders drawn by default
    TPaletteColor Color;    // of the border line
    double Inside, Outside; // a scale drawn and one not
  };
  const TCase cases[] = {
      {RegMember(), 10000, 0, 100, 4, 10000, 9999},
      {TwsMember(), 10000, 0, 110, 3, 50000, 5000},
      {DstMember(), 100, 400000, 50, 5, 10000, 500000},
      {VlgMember(), 5000, 600000, 120, 36, 10000, 700000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Member.Sign);
    std::vector<TAreaFixtureArea> areas{{31, "Horní", 0, 0, 0, Square(Y0, X0, 200), {}},
                                        {32, "Dolní", 0, 0, 0, Square(Y0, X0 + 400, 200), {}}};
    Ref<TLayerArea> l = Make(c.Member, &areas);
    ASSERT_TRUE(l->ExistsPileFile() && l->ExistsObjFile() && l->ExistsDataFile());
    Ref<TLayerAreaCfg> cfg = l->Cfg();
    EXPECT_EQ(cfg->ScaleRange().Min, c.Min);
    EXPECT_EQ(cfg->ScaleRange().Max, c.Max);
    for (int w = 0; w < 4; ++w) EXPECT_TRUE(cfg->GetDraw(w) && cfg->GetIdent(w));
    if (c.Member.Style == asBorders) {
      EXPECT_FALSE(cfg->GetLabelDraw(0)) << "labels are off by default";
      EXPECT_EQ(cfg->LineDisplay()->Display().Color, c.Color);
    } else {
      EXPECT_FALSE(cfg->GetLevelLabelDraw(0, 0) || cfg->GetLevelLabelDraw(0, 1));
      EXPECT_EQ(cfg->LevelLineDisplay(0)->Display().Color, c.Color);
    }
    TDrawn in = Draw(l, TMapCoordF{Y0, X0 + 200}, c.Inside);
    ASSERT_EQ(in.Result, lrOK);
    std::set<std::int32_t> numbers;
    for (const TSnapInfo& i : in.Objects) {
      EXPECT_EQ(i.Layer, c.Member.Kind);
      EXPECT_EQ(i.Idt, TGrfIdt::Make(3, c.Level, 0, i.Idt.Number));
      numbers.insert(i.Idt.Number);
    }
    EXPECT_EQ(numbers, (std::set<std::int32_t>{31, 32}));
    const QPoint corner = Pixel(TMapCoordF{Y0 - 200, X0 + 200});
    EXPECT_GT(in.Dark(QRect(corner - QPoint(2, 2), QSize(5, 5))), 0) << "the shared border";
    TDrawn out = Draw(l, TMapCoordF{Y0, X0 + 200}, c.Outside);
    EXPECT_EQ(out.Result, lrOK);
    EXPECT_TRUE(out.Objects.empty());
    EXPECT_EQ(out.Dark(out.Map.rect()), 0);
    // The names by number and back; an unknown name is -1, an unknown number gives the default.
    EXPECT_EQ(l->GetName(32, "?"), "Dolní");
    EXPECT_EQ(l->GetName(33, "?"), "?");
    EXPECT_EQ(l->GetNumber("horní"), 31);
    EXPECT_EQ(l->GetNumber("Střední"), -1);
    EXPECT_TRUE(l->ExistsArea(31));
    EXPECT_FALSE(l->ExistsArea(0));
    EXPECT_FALSE(l->GetAreaObject(33)) << "no object of that number";
    // The text search finds by number and by the beginning of the name.
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    EXPECT_EQ(l->FindText("dol", found), lrOK);
    ASSERT_EQ(found->Count(), 1);
    EXPECT_EQ(QueryInterface<IGrfObject>(found->GetObject(0))->Idt(), TGrfIdt::Make(3, c.Level, 0, 32));
    found = MakeRef<TMapObjects>();
    EXPECT_EQ(l->FindText("31", found), lrOK);
    ASSERT_EQ(found->Count(), 1);
    EXPECT_EQ(QueryInterface<IGrfObject>(found->GetObject(0))->Number(), 31);
    for (auto& k : Layers) k->Deactivate();
    Layers.clear();
  }
}

// The districts', municipalities' and city districts' records keep every field; a missing number
// reads as an empty record.
TEST_F(AreaLayers, DistrictMunicipalityAndCityDistrictRecords) {
  struct TCase {
    const TAreaMember& Member;
    TAreaRec Rec;
  };
  TAreaRec tws;
  tws.UpperNumber = 116;
  tws.Number = 3702;
  tws.Name = "Brno-venkov";
  TAreaRec vlg;
  vlg.UpperNumber = 3702;
  vlg.Number = 582786;
  vlg.Name = "Šlapanice";
  vlg.Town = true;
  vlg.EC = true;
  vlg.EMO = false;
  TAreaRec dst;
  dst.Number = 551;
  dst.Name = "Královo Pole";
  dst.Ward = -7;
  const TCase cases[] = {{TwsMember(), tws}, {VlgMember(), vlg}, {DstMember(), dst}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Member.Sign);
    TJivError e;
    Ref<TAreaDataFile> f = TAreaDataFile::Open(c.Member, "DATA", true, e);
    ASSERT_TRUE(f) << e.ToString();
    ASSERT_TRUE(f->Write(c.Rec));
    TAreaRec back;
    ASSERT_TRUE(f->GetData(c.Rec.Number, back));
    EXPECT_EQ(back, c.Rec);
    // A second write of the number replaces the record.
    TAreaRec renamed = c.Rec;
    renamed.Name += " II";
    ASSERT_TRUE(f->Write(renamed));
    TAreaRecs all;
    ASSERT_TRUE(f->ReadAll(all, true));
    EXPECT_EQ(all, (TAreaRecs{renamed}));
    EXPECT_FALSE(f->GetData(c.Rec.Number + 1, back));
    EXPECT_EQ(back, TAreaRec{});
    f->Close();
  }
}

// Two municipalities of one name are both listed; the list passes its schema. The city
// districts' list matches a name's beginning or any part of it, and passes its schema too.
TEST_F(AreaLayers, VillageAndDistrictListsPassTheirSchemas) {
  auto valid = [&](const Ref<IXmlDocument>& Doc, const std::string& Name) {
    std::string text;
    Doc->SaveToXml(text);
    const std::string file = Folder.Dir + "/" + Name + ".xml";
    std::ofstream(file) << text;
    RunCommand("xmllint --noout --schema '" + std::string(KORVI_TEST_DATA) + "/" + Name + ".xsd' '" + file + "' 2>&1");
  };
  std::vector<TAreaFixtureArea> villages(3);
  villages[0] = {20, "Újezd", 0, 0, 0, Square(Y0, X0, 50), {3702, false, false, true, 0, ""}};
  villages[1] = {21, "Újezd", 0, 0, 0, Square(Y0, X0 + 100, 50), {3703, false, false, false, 0, ""}};
  villages[2] = {22, "Bučovice", 0, 0, 0, Square(Y0, X0 + 200, 50), {3703, true, true, false, 0, ""}};
  Ref<TLayerArea> vlg = Make(VlgMember(), &villages);
  Ref<IXmlDocument> all = vlg->DataFile()->GetList("", mmStartsWith);
  Ref<IXmlNode> root = all->DocumentElement();
  EXPECT_EQ(root->Name(), "village-list");
  ASSERT_EQ(root->ChildCount(), 3);
  std::vector<std::string> order;
  for (int k = 0; k < 3; ++k) order.push_back(root->GetChildNodes(k)->GetChildNodes(0)->Value().AsString());
  EXPECT_EQ(order, (std::vector<std::string>{"Bučovice", "Újezd", "Újezd"}));
  Ref<IXmlNode> first = root->GetChildNodes(0);
  std::vector<std::string> fields;
  for (int k = 0; k < first->ChildCount(); ++k)
    fields.push_back(first->GetChildNodes(k)->Name() + "=" + first->GetChildNodes(k)->Value().AsString());
  EXPECT_EQ(fields, (std::vector<std::string>{"name=Bučovice", "number=22", "townshipnumber=3703", "town=true",
                                              "ec=true", "emo=false"}));
  EXPECT_EQ(vlg->DataFile()->GetList("úJ", mmStartsWith)->DocumentElement()->ChildCount(), 2);
  EXPECT_EQ(vlg->DataFile()->GetList("jezd", mmStartsWith)->DocumentElement()->ChildCount(), 0);
  // A filter is only ever matched as text.
  EXPECT_EQ(vlg->DataFile()->GetList("' OR 1=1 --", mmStartsWith)->DocumentElement()->ChildCount(), 0);
  valid(all, "village-list");

  std::vector<TAreaFixtureArea> districts(3);
  districts[0] = {551, "Královo Pole", 0, 0, 0, Square(Y0, X0, 50), {0, false, false, false, 4, "Sever"}};
  districts[1] = {552, "Pole", 0, 0, 0, Square(Y0, X0 + 100, 50), {0, false, false, false, 4, "Sever"}};
  districts[2] = {553, "Líšeň", 0, 0, 0, Square(Y0, X0 + 200, 50), {0, false, false, false, 5, "Východ"}};
  Ref<TLayerArea> dst = Make(DstMember(), &districts);
  Ref<IXmlDocument> dlist = dst->DataFile()->GetList("", mmStartsWith);
  EXPECT_EQ(dlist->DocumentElement()->Name(), "district-list");
  EXPECT_EQ(dlist->DocumentElement()->ChildCount(), 3);
  EXPECT_EQ(dst->DataFile()->GetList("po", mmStartsWith)->DocumentElement()->ChildCount(), 1);
  EXPECT_EQ(dst->DataFile()->GetList("po", mmContains)->DocumentElement()->ChildCount(), 2);
  Ref<IXmlNode> d = dst->DataFile()->GetList("LÍ", mmStartsWith)->DocumentElement()->GetChildNodes(0);
  ASSERT_EQ(d->ChildCount(), 3);
  EXPECT_EQ(d->GetChildNodes(1)->Name(), "obj-number");
  EXPECT_EQ(d->GetChildNodes(1)->Value().AsString(), "553");
  EXPECT_EQ(d->GetChildNodes(2)->Name(), "ward");
  EXPECT_EQ(d->GetChildNodes(2)->Value().AsString(), "5");
  valid(dlist, "district-list");
}

// The municipalities: ordinary areas and areas of extended powers on their own levels, each
// drawn and identified under its own switches.
TEST_F(AreaLayers, MunicipalitiesKeepTheirExtendedPowersApart) {
  // Bučovice has extended powers: its level-121 area covers itself and Kloboučky.
  std::vector<TAreaFixtureArea> areas(3);
  areas[0] = {22, "Bučovice", 0, 0, 120, Square(Y0, X0, 100), {3703, true, true, true, 0, ""}};
  areas[1] = {22, "Bučovice", 0, 0, 121, {{TMapCoordF{Y0 - 100, X0 - 100}, TMapCoordF{Y0 + 100, X0 - 100},
                                           TMapCoordF{Y0 + 100, X0 + 300}, TMapCoordF{Y0 - 100, X0 + 300}}},
              {3703, true, true, true, 0, ""}};
  areas[2] = {23, "Kloboučky", 0, 0, 120, Square(Y0, X0 + 200, 100), {3703, false, false, false, 0, ""}};
  Ref<TLayerArea> vlg = Make(VlgMember(), &areas);
  Ref<TLayerAreaCfg> cfg = vlg->Cfg();

  // The levels read for drawing follow the switches of each kind of area.
  struct TSwitches {
    bool Draw, Border, Label, EcDraw, EcBorder, EcLabel;
    std::vector<std::uint16_t> Levels;
  };
  const TSwitches table[] = {
      {true, true, false, true, true, false, {120, 121}},
      {true, false, false, true, true, false, {121}},    // neither border nor label: not read
      {true, false, true, false, true, true, {120}},     // the extended areas not drawn at all
      {false, true, true, true, false, false, {}},
  };
  for (const TSwitches& t : table) {
    cfg->SetLevelDraw(0, 0, t.Draw);
    cfg->SetLevelBorderDraw(0, 0, t.Border);
    cfg->SetLevelLabelDraw(0, 0, t.Label);
    cfg->SetLevelDraw(0, 1, t.EcDraw);
    cfg->SetLevelBorderDraw(0, 1, t.EcBorder);
    cfg->SetLevelLabelDraw(0, 1, t.EcLabel);
    EXPECT_EQ(cfg->LevelList(0), t.Levels);
  }
  // Labels only on the ordinary level: its texts are drawn, its borders are not.
  cfg->SetLevelDraw(0, 0, true);
  cfg->SetLevelBorderDraw(0, 0, false);
  cfg->SetLevelLabelDraw(0, 0, true);
  cfg->SetLevelDraw(0, 1, false);
  TDrawn labels = Draw(vlg, TMapCoordF{Y0, X0 + 100}, 10000);
  ASSERT_EQ(labels.Result, lrOK);
  ASSERT_FALSE(labels.Objects.empty());
  for (const TSnapInfo& i : labels.Objects) EXPECT_EQ(i.Idt.Level, 120);
  EXPECT_EQ(labels.Objects.size(), 2u) << "one label per ordinary area, no border";
  const QPoint between = Pixel(TMapCoordF{Y0 + 50, X0 + 100});
  EXPECT_EQ(labels.Dark(QRect(between - QPoint(2, 2), QSize(5, 5))), 0) << "the shared border is not drawn";

  // Identification gives both areas of a municipality with extended powers, named apart.
  auto ident = [&](const TMapCoordF& P) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    QImage m(10, 10, QImage::Format_ARGB32), i(10, 10, QImage::Format_ARGB32);
    Ref<TMapCanvasWindow> c = MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, m, i, [](const TSnapInfo&) { return 1; });
    c->Projection()->SetProjection(96, P, 10000, 0);
    EXPECT_EQ(vlg->Ident(0, c, TMapRectF{TMapCoordF{P.Y - 1, P.X - 1}, TMapCoordF{P.Y + 1, P.X + 1}, 0}, found), lrOK);
    std::vector<std::string> names;
    for (int k = 0; k < found->Count(); ++k) names.push_back(vlg->ObjectName(QueryInterface<IGrfObject>(found->GetObject(k))));
    return names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(ident(TMapCoordF{Y0, X0}), (V{"Bučovice", "Bučovice s RP"}));
  EXPECT_EQ(ident(TMapCoordF{Y0, X0 + 200}), (V{"Kloboučky", "Bučovice s RP"}));
  cfg->SetLevelIdent(0, 1, false);
  EXPECT_EQ(ident(TMapCoordF{Y0, X0 + 200}), (V{"Kloboučky"}));
  EXPECT_EQ(vlg->ObjectName("", TGrfIdt::Make(3, 121, 0, 22)), "Bučovice s RP");
  EXPECT_EQ(vlg->ObjectName("", TGrfIdt::Make(3, 120, 0, 22)), "Bučovice");

  // Location on either level; the text search gives the ordinary areas only.
  EXPECT_EQ(vlg->LocatePoint(TMapCoordF{Y0, X0 + 200}), 23);
  EXPECT_EQ(vlg->LocatePointOnLevel(TMapCoordF{Y0, X0 + 200}, 121), 22);
  EXPECT_EQ(vlg->LocatePointOnLevel(TMapCoordF{Y0, X0 + 200}, 40), 0) << "not a level of the layer";
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(vlg->FindText("Bučovice", found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  EXPECT_EQ(QueryInterface<IGrfObject>(found->GetObject(0))->Idt().Level, 120);
  EXPECT_FALSE(vlg->GetAreaObject(23, 121)) << "Kloboučky has no extended powers";

  // The area shown for localisation: the extended one only in the automatic mode and only where
  // there is one.
  EXPECT_EQ(vlg->LocalizedArea(22)->Idt().Level, 120);
  cfg->SetLocalizationMode(1);
  EXPECT_EQ(vlg->LocalizedArea(22)->Idt().Level, 121);
  EXPECT_EQ(vlg->LocalizedArea(23)->Idt().Level, 120);

  // The overview shows the areas of extended powers only.
  TDrawn preview = Draw(vlg, TMapCoordF{Y0, X0 + 100}, 10000, true);
  ASSERT_EQ(preview.Result, lrOK);
  ASSERT_FALSE(preview.Objects.empty());
  for (const TSnapInfo& i : preview.Objects) EXPECT_EQ(i.Idt, TGrfIdt::Make(3, 121, 0, 22));
}

// The municipalities' settings go under their own keys; a stored localisation mode other than 1
// is the ordinary one. The display tree has a branch per kind of area.
TEST_F(AreaLayers, MunicipalitySettingsAndBranches) {
  std::vector<TAreaFixtureArea> areas{{22, "Bučovice", 0, 0, 120, Square(Y0, X0, 100), {}}};
  Ref<TLayerArea> vlg = Make(VlgMember(), &areas);
  Ref<TLayerAreaCfg> cfg = vlg->Cfg();
  cfg->SetLevelLabelDraw(2, 1, true);
  cfg->SetLevelIdent(1, 0, false);
  cfg->SetLocalizationMode(1);
  cfg->LevelLineDisplay(1)->SetColor(77);
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  cfg->SaveConfiguration(*store, "Layers\\VLG");
  for (const char* key : {"VillageECDraw", "VillageECBorderDraw", "VillageECLabelDraw", "VillageECIdent",
                          "VillageDraw", "VillageBorderDraw", "VillageLabelDraw", "VillageIdent", "LocalizationMode"})
    EXPECT_TRUE(store->KeyExists("Layers\\VLG", key)) << key;
  Ref<TLayerAreaCfg> back = MakeRef<TLayerAreaCfg>(VlgMember());
  back->LoadConfiguration(*store, "Layers\\VLG");
  EXPECT_TRUE(back->GetLevelLabelDraw(2, 1));
  EXPECT_FALSE(back->GetLevelLabelDraw(2, 0));
  EXPECT_FALSE(back->GetLevelIdent(1, 0));
  EXPECT_TRUE(back->GetLevelIdent(1, 1));
  EXPECT_TRUE(back->LocalizeExtended());
  EXPECT_EQ(back->LevelLineDisplay(1)->Display().Color, 77);
  EXPECT_EQ(back->LevelLineDisplay(0)->Display().Color, 36);
  store->WriteByte("Layers\\VLG", "LocalizationMode", 2);
  back->LoadConfiguration(*store, "Layers\\VLG");
  EXPECT_FALSE(back->LocalizeExtended());

  Ref<IldItem> root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(layer->Text(), "Obce");
  ASSERT_EQ(layer->ItemCount(), 2);
  Ref<IldItem> ec = layer->Items(0);
  EXPECT_EQ(ec->Text(), "Obce s rozšířenou působností");
  ASSERT_EQ(ec->ItemCount(), 2);
  EXPECT_EQ(ec->Items(0)->Text(), "Hranice obcí s rozšířenou působností");
  EXPECT_EQ(layer->Items(1)->Items(1)->Text(), "Popisky obcí");
  // The items switch what they name, and the borders and labels have no identification.
  cfg->WDASaveValue(atDraw, ec->Items(0).get(), 3, false);
  EXPECT_FALSE(cfg->GetLevelBorderDraw(3, 1));
  EXPECT_TRUE(cfg->GetLevelBorderDraw(3, 0));
  cfg->WDASaveValue(atIdent, layer->Items(1).get(), 3, false);
  EXPECT_FALSE(cfg->GetLevelIdent(3, 0));
  EXPECT_FALSE(cfg->WDALoadValue(atIdent, ec->Items(1).get(), 0));
}

// The city districts name their wards; without the ward table the ward's name is empty.
TEST_F(AreaLayers, CityDistrictsTellTheirWards) {
  std::vector<TAreaFixtureArea> areas(2);
  areas[0] = {551, "Královo Pole", 0, 0, 0, Square(Y0, X0, 100), {0, false, false, false, 4, "Sever"}};
  // Two area elements of one district over the same point.
  areas[1] = {552, "Líšeň", 0, 0, 0, {Square(Y0, X0 + 300, 100)[0], Square(Y0, X0 + 300, 50)[0]},
              {0, false, false, false, 5, "Východ"}};
  Ref<TLayerArea> dst = Make(DstMember(), &areas);
  ASSERT_TRUE(dst->ExistsWardFile());
  EXPECT_EQ(dst->GetWardName(4, "?"), "Sever");
  EXPECT_EQ(dst->GetWardName(9, "?"), "?");
  Ref<IGrfObject> o = dst->GetAreaObject(551);
  ASSERT_TRUE(o);
  TStringList info;
  dst->ObjectInfo(o, info);
  ASSERT_EQ(info.Count(), 4);
  EXPECT_EQ(info[0], "Název: Královo Pole");
  EXPECT_EQ(info[1], "Obvod: Sever");
  EXPECT_EQ(info[2].rfind("Poř. číslo: ", 0), 0u);
  EXPECT_EQ(info[3], "Výměra: " + FormatNumber(40000, 0, false) + " m2");
  EXPECT_EQ(dst->LocatePoint(TMapCoordF{Y0, X0 + 300}), 552);
  EXPECT_EQ(dst->LocatePoint(TMapCoordF{Y0, X0 + 150}), 0);

  // Without the ward table: no ward names at all, whatever the default.
  Ref<IjivDatabase> db = Session->DatabaseOpen("DATA");
  dst->Deactivate();
  ASSERT_TRUE(db && db->TableDelete("District_Wrd"));
  dst->Activate();
  EXPECT_FALSE(dst->ExistsWardFile());
  EXPECT_EQ(dst->GetWardName(4, "?"), "");
}

}  // namespace
}  // namespace korvi
