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
