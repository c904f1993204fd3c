// The public-lighting layer over a small town of lamps: the lighting table's records by inventory
// number, the nearest device to a point and to lines with and without a device-type filter, the
// symbols drawn in the common and in their own colours, identification, the search by inventory
// number, names, information, the code names in the lists' columns and the settings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>
#include <set>

#include "config/T_MapCfgStorage.h"
#include "config/T_ldItem.h"
#include "dbaccess/tables/F_BrwCodeFile.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/thematic/points/R_AdrFixture.h"
#include "layers/thematic/points/S_LayerLgt.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "objects/T_MapObject.h"
#include "shell/startup/R_ShellFilterSelect.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

constexpr double LY0 = 741000, LX0 = 1041000;

const std::vector<TLgtFixtureCode> Codes = {
    {"DeviceType", 2, "Sadové svítidlo"}, {"DeviceType", 3, "Uliční svítidlo"}, {"PoleType", 1, "Ocelový"},
    {"PoleType", 5, "Betonový"},          {"AcquisitionType", 7, "Rekonstrukce"},
};

class LgtLayer : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Mgr->SessionAddAlias("applic", "eng");
  }
  void TearDown() override {
    Canvas = nullptr;
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Make(const std::vector<TLightingRec>& Rows) {
    std::string error;
    ASSERT_TRUE(WriteLgtTables(Session, "DATA", Rows, Codes, error)) << error;
    Layer = TLayerLgt::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
  }
  static TLightingRec Lamp(std::int32_t ID, double Y, double X, const std::string& Inventory, std::int32_t Type) {
    TLightingRec r;
    r.ID = ID;
    r.Coord = TMapCoordI{static_cast<std::uint32_t>(std::llround(Y * 1000)),
                         static_cast<std::uint32_t>(std::llround(X * 1000))};
    r.CadNumber = 610003;
    r.CadName = "Žabovřesky";
    r.StreetNumber = 41;
    r.StreetName = "Hlavní";
    r.InventoryNumber = Inventory;
    r.DeviceType = Type;
    r.PoleType = 5;
    r.AcquisitionType = 7;
    return r;
  }
  static TMapCoordF At(const TLightingRec& R) { return TMapCoordF{R.Coord.Y / 1000.0, R.Coord.X / 1000.0}; }
  TReadResult Draw(const TMapCoordF& Centre, double Scale) {
    Canvas = nullptr;
    Announced.clear();
    MapImage = QImage(400, 400, QImage::Format_ARGB32);
    MapImage.fill(0xFFFFFFFF);
    IdentImage = QImage(400, 400, QImage::Format_ARGB32);
    IdentImage.fill(0xFF000000);
    Ref<TMapCanvasWindow> c = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 0}, MapImage, IdentImage,
                                                        [&](const TSnapInfo& I) {
                                                          Announced.push_back(I);
                                                          return static_cast<int>(Announced.size());
                                                        });
    c->Projection()->SetProjection(96, Centre, Scale, 0);
    const TReadResult r = Layer->Draw(twPaint, 0, c);
    c->Flush();
    Canvas = c;
    return r;
  }
  // The colour at the centre of a point's symbol.
  QRgb ColourAt(const TMapCoordF& P) const { return MapImage.pixel(Canvas->Projection()->TransformR2W(P)); }
  int NonWhite(const QRect& R) const {
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
      for (int x = R.left(); x <= R.right(); ++x)
        if (MapImage.rect().contains(x, y) && (MapImage.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
    return n;
  }

  Ref<TLayerLgt> Layer;
  QImage MapImage, IdentImage;
  Ref<TMapCanvasWindow> Canvas;
  std::vector<TSnapInfo> Announced;
};

TEST_F(LgtLayer, RecordsAreKeptByInventoryNumber) {
  Make({Lamp(1, LY0, LX0, "VO-001", 2), Lamp(2, LY0 + 5, LX0, "VO-002", 3)});
  Ref<TLgtFile> file = Layer->DataFile();
  ASSERT_TRUE(file && Layer->ExistsDataFile());
  EXPECT_EQ(Layer->GetData(2).InventoryNumber, "VO-002");
  EXPECT_EQ(Layer->GetData("VO-001").ID, 1);
  EXPECT_EQ(Layer->GetData("VO-999").ID, 0) << "an unknown number gives the empty record";
  EXPECT_EQ(Layer->GetData("").ID, 0);
  EXPECT_FALSE(Layer->GetPoint("VO-999"));
  // A record of an inventory number already there replaces it.
  TLightingRec moved = Lamp(1, LY0 + 50, LX0 + 50, "VO-001", 3);
  moved.StreetNumber = 42;
  moved.StreetName = "Krátká";
  ASSERT_TRUE(file->RecordWrite(moved));
  EXPECT_EQ(file->RecordCount(), 2u);
  EXPECT_EQ(Layer->GetData("VO-001"), moved);
  ASSERT_TRUE(file->RecordWrite(Lamp(3, LY0, LX0, "VO-000", 2)));
  // All records in the order of inventory numbers; a filter keeps the device type.
  std::vector<std::string> order;
  ASSERT_EQ(file->ReadRecords(pmNone, "", [&](const TLightingRec& R) { order.push_back(R.InventoryNumber); }, ""),
            lrOK);
  EXPECT_EQ(order, (std::vector<std::string>{"VO-000", "VO-001", "VO-002"}));
  order.clear();
  ASSERT_EQ(file->ReadRecords(pmNone, "", [&](const TLightingRec& R) { order.push_back(R.InventoryNumber); },
                              "DeviceType=3"),
            lrOK);
  EXPECT_EQ(order, (std::vector<std::string>{"VO-001", "VO-002"}));
  ASSERT_TRUE(file->RecordDelete("VO-002"));
  EXPECT_EQ(Layer->GetData(2).ID, 0);
  EXPECT_FALSE(file->RecordDelete("VO-002"));
  // Renaming a street touches only its devices; an apostrophe stays a character of the name.
  ASSERT_TRUE(file->UpdateStreetName(41, "U Jana's"));
  EXPECT_EQ(Layer->GetData("VO-000").StreetName, "U Jana's");
  EXPECT_EQ(Layer->GetData("VO-001").StreetName, "Krátká") << "street 42 keeps its name";
}

TEST_F(LgtLayer, DisplayValuesOfTheCodeAndCadastralColumns) {
  Make({Lamp(1, LY0, LX0, "VO-001", 2)});
  TLightingRec zero = Lamp(4, LY0, LX0, "VO-004", 3);
  zero.CadNumber = 0;
  ASSERT_TRUE(Layer->DataFile()->RecordWrite(zero));
  struct Case {
    const char* Inventory;
    const char* Field;
    const char* Shown;
  };
  const Case cases[] = {
      {"VO-001", "DeviceType", "Sadové svítidlo"}, {"VO-004", "DeviceType", "Uliční svítidlo"},
      {"VO-001", "PoleType", "Betonový"},          {"VO-001", "AcquisitionType", "Rekonstrukce"},
      {"VO-004", "CadNumber", "Neurčeno"},
      // No cadastral-areas layer here: the number is unknown.
      {"VO-001", "CadNumber", "Neznámý (610003)"},
  };
  Ref<IjivDataSource> ds = Layer->DataFile()->FetchDataSource();
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(ds->GetRecordSize()), 0);
    TLightingRec key = Layer->GetData(c.Inventory);
    ASSERT_NE(key.ID, 0) << c.Inventory;
    std::memcpy(rec.data(), &key.ID, sizeof key.ID);
    ds->SetActiveIndex("Id");
    ASSERT_TRUE(ds->RecordFind(rec.data(), true, 1));
    EXPECT_EQ(Layer->DataFile()->DisplayValue(rec.data(), c.Field).AsString(), c.Shown) << c.Inventory << " " << c.Field;
    ds->RecordNull(rec.data());
  }
  // The lists' columns of the code type show the names while the layer is active.
  TWizardField w;
  w.Name = "PoleType";
  w.DataType = wtLgtCodeFile;
  w.Params = "PoleType";
  TjivValue v(static_cast<std::int32_t>(1));
  StoredProcedureValue(w, v);
  EXPECT_EQ(v.AsString(), "Ocelový");
  Layer->Deactivate();
  TjivValue stored(static_cast<std::int32_t>(1));
  StoredProcedureValue(w, stored);
  EXPECT_EQ(stored.AsInteger(), 1) << "without the layer the stored number stands";
  Layer->Activate();
}

TEST_F(LgtLayer, FilterConditionsChooseCodesOfTheColumnsList) {
  Make({Lamp(1, LY0, LX0, "VO-001", 2)});
  // Runs Body on the code list's multiple choice once it is shown; still open, it is cancelled.
  auto onList = [](std::function<void(TbrwMulti&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TbrwMulti*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
  };
  auto rowOf = [](TbrwMulti& D, const std::string& Text) {
    QAbstractItemModel* m = D.Grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
      for (int c = 0; c < m->columnCount(); ++c)
        if (m->index(r, c).data().toString().toStdString() == Text) return r;
    return -1;
  };
  auto checked = [](TbrwMulti& D, int Row) {
    const QModelIndex i = D.Grid()->model()->index(Row, D.SelectFieldColumn());
    (void)i.data(Qt::DisplayRole);
    return i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  };
  TWizardField w;
  w.Name = "DeviceType";
  w.DataType = wtLgtCodeFile;
  w.Params = "DeviceType";

  // The condition's code starts marked (what is no number is left out); the other is added.
  TFilterCondition c;
  c.Text = "= %VDS%";
  c.Value = "3, x";
  onList([&](TbrwMulti& d) {
    // Only the device types: the pole types of the same table are another list.
    EXPECT_EQ(d.Grid()->model()->rowCount(), 2);
    EXPECT_EQ(rowOf(d, "Ocelový"), -1);
    EXPECT_TRUE(checked(d, rowOf(d, "Uliční svítidlo")));
    EXPECT_FALSE(checked(d, rowOf(d, "Sadové svítidlo")));
    d.Grid()->setFocus();
    QTest::keyClick(d.Grid(), Qt::Key_Home);
    for (int i = 0; i < rowOf(d, "Sadové svítidlo"); ++i) QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Space);
    d.OkButton()->click();
  });
  // Through the wizard's hook, as the filter wizard asks while the layer is active.
  ASSERT_TRUE(ShellFilterLgtCodeHook());
  EXPECT_EQ(ShellFilterLgtCodeHook()(nullptr, w, c), 1);
  EXPECT_EQ(c.Value, "2,3");
  EXPECT_EQ(c.Text, "= Sadové svítidlo, Uliční svítidlo");

  // Cancelled: the condition stays as it was.
  const TFilterCondition before = c;
  onList([](TbrwMulti& d) { QTest::keyClick(d.Grid(), Qt::Key_Escape); });
  EXPECT_EQ(LgtCodeFilterChoice(*Layer, w, c), 0);
  EXPECT_EQ(c.Value, before.Value);
  EXPECT_EQ(c.Text, before.Text);

  // A column that names no list, or of another kind, is not the layer's to choose.
  TWizardField noList = w;
  noList.Params.clear();
  EXPECT_EQ(LgtCodeFilterChoice(*Layer, noList, c), -1);
  TWizardField other = w;
  other.DataType = wtCadaster;
  EXPECT_EQ(LgtCodeFilterChoice(*Layer, other, c), -1);
  // Without the active layer the wizard is told the choice is not there.
  Layer->Deactivate();
  EXPECT_FALSE(ShellFilterLgtCodeHook());
  Layer->Activate();
}

TEST_F(LgtLayer, NearestDeviceToAPointAndToLines) {
  // Three lamps on a line: a of type 2 at 4 m, b of type 3 at 6 m, c of type 2 at 9 m from q.
  const TMapCoordF q{LY0 + 100, LX0 + 100};
  Make({Lamp(1, q.Y, q.X + 4, "A", 2), Lamp(2, q.Y, q.X - 6, "B", 3), Lamp(3, q.Y + 9, q.X, "C", 2)});
  struct Case {
    std::int32_t Type;
    double MaxDist;
    const char* Found;
  };
  const Case cases[] = {
      {0, 10, "A"}, {3, 10, "B"}, {2, 10, "A"}, {0, 4, ""}, {0, 4.001, "A"}, {3, 6, ""}, {7, 100, ""}, {0, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Layer->Locate(q, c.Type, c.MaxDist), c.Found) << "type " << c.Type << " within " << c.MaxDist;
  // A lamp exactly on the point is at distance 0.
  EXPECT_EQ(Layer->Locate(At(Layer->GetData("C")), 0, 1), "C");
  // Lines: a segment passing 1 m beside C and 5 m from A.
  const TLines lines{TDynCoordFArray{{q.Y + 10, q.X - 20}, {q.Y + 10, q.X + 20}}};
  EXPECT_EQ(Layer->Locate(lines, 0, 3), "C");
  EXPECT_EQ(Layer->Locate(lines, 3, 20), "B") << "the filter skips the nearer devices";
  EXPECT_EQ(Layer->Locate(lines, 0, 1), "") << "exactly at the distance is not taken";
  EXPECT_EQ(Layer->Locate(TLines{}, 0, 100), "");
}

TEST_F(LgtLayer, SymbolsTakeTheCommonOrTheirOwnColour) {
  const TLightingRec a = Lamp(1, LY0 + 100, LX0 + 100, "VO-11", 2), b = Lamp(2, LY0 + 100, LX0 + 140, "VO-12", 3);
  Make({a, b});
  const TMapCoordF centre{LY0 + 100, LX0 + 120};
  ASSERT_EQ(Draw(centre, 1000), lrOK);
  // The symbols are filled at their full opacity (the address points' at a quarter of it).
  const TPointCfg sym = Layer->GetCfg()->FetchSymbolCfg()->Display();
  EXPECT_EQ(ColorAlpha(Canvas->GetBrush()->Data().FgColor), sym.Opacity);
  const QRgb ca = ColourAt(At(a)), cb = ColourAt(At(b));
  EXPECT_NE(ca & 0xFFFFFF, 0xFFFFFFu) << "a symbol is drawn";
  EXPECT_EQ(ca, cb) << "one common colour";
  std::map<std::int32_t, int> announced;
  for (const TSnapInfo& i : Announced) {
    EXPECT_EQ(i.Layer, ltLgt);
    EXPECT_EQ(i.Idt.Level, 60);
    ++announced[i.Idt.Number];
  }
  EXPECT_EQ(announced[1], 2) << "the symbol and the number";
  // The inventory numbers: the pixels that only the drawing with numbers colours.
  const QImage withNumbers = MapImage;
  Layer->GetCfg()->SetInventoryNumberDraw(0, false);
  ASSERT_EQ(Draw(centre, 1000), lrOK);
  const QImage symbolsOnly = MapImage;
  Layer->GetCfg()->SetInventoryNumberDraw(0, true);
  std::vector<QPoint> label;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (withNumbers.pixel(x, y) != symbolsOnly.pixel(x, y) && (symbolsOnly.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
        label.push_back(QPoint(x, y));
  EXPECT_GT(label.size(), 20u) << "two inventory numbers";
  const QPoint pa = Canvas->Projection()->TransformR2W(At(a));
  for (const QPoint& p : label) EXPECT_GE(p.y(), pa.y()) << "the numbers hang below the symbols";

  Layer->GetCfg()->PutSymbolColorMode(lcmSelf);
  ASSERT_EQ(Draw(centre, 1000), lrOK);
  const QRgb sa = ColourAt(At(a)), sb = ColourAt(At(b));
  EXPECT_NE(sa & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_NE(sb & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_NE(sa, sb) << "each device type in its own colour";
  int kept = 0;
  for (const QPoint& p : label) kept += MapImage.pixel(p) == withNumbers.pixel(p);
  EXPECT_EQ(kept, static_cast<int>(label.size())) << "the numbers keep the configured colour";

  Layer->GetCfg()->SetSymbolDraw(0, false);
  Layer->GetCfg()->SetInventoryNumberDraw(0, false);
  ASSERT_EQ(Draw(centre, 1000), lrOK);
  EXPECT_EQ(NonWhite(QRect(0, 0, 400, 400)), 0);
  EXPECT_TRUE(Announced.empty());
  Layer->GetCfg()->SetSymbolDraw(0, true);
  ASSERT_EQ(Draw(centre, 6000), lrOK);
  EXPECT_TRUE(Announced.empty()) << "beyond the scale range";
}

TEST_F(LgtLayer, IdentificationSearchNamesAndInformation) {
  const TLightingRec a = Lamp(1, LY0 + 100, LX0 + 100, "VO-11", 2), b = Lamp(2, LY0 + 140, LX0 + 160, "VO-12", 3);
  Make({a, b});
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  QImage m(10, 10, QImage::Format_ARGB32), i(10, 10, QImage::Format_ARGB32);
  Ref<TMapCanvasWindow> ic = MakeRef<TMapCanvasWindow>(TTargetID{twIdent, 0}, m, i, [](const TSnapInfo&) { return 1; });
  const TMapCoordF pb = At(b);
  ic->Projection()->SetProjection(96, pb, 1000, 0);
  const TMapRectF around{TMapCoordF{pb.Y - 1, pb.X - 1}, TMapCoordF{pb.Y + 1, pb.X + 1}, 0};
  ASSERT_EQ(Layer->Ident(0, ic, around, found), lrOK);
  ASSERT_EQ(found->Count(), 1);
  Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(0));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Number(), 2);
  EXPECT_EQ(o->LayerType(), ltLgt);
  EXPECT_EQ(o->GetLabelText(0), "VO-12");
  EXPECT_EQ(Layer->ObjectName(o), "Uliční svítidlo VO-12");
  EXPECT_EQ(Layer->ObjectName("", TGrfIdt::Make(1, 60, 0, 1)), "Sadové svítidlo VO-11");
  EXPECT_EQ(Layer->ObjectName("", TGrfIdt::Make(1, 60, 0, 99)), "");
  TStringList info;
  Layer->ObjectInfo(o, info);
  ASSERT_EQ(info.Count(), 7);
  EXPECT_EQ(info[0], "Inventární číslo: VO-12");
  EXPECT_EQ(info[1], "Typ zařízení: Uliční svítidlo");
  EXPECT_EQ(info[2], "Typ stožáru: Betonový");
  EXPECT_EQ(info[3], "Typ pořízení: Rekonstrukce");
  EXPECT_EQ(info[4], "Katastr: Žabovřesky (610 003)");
  EXPECT_EQ(info[5], "Ulice: Hlavní (41)");
  // The search takes the whole inventory number, in any case, and nothing for a part of it.
  struct Case {
    const char* Text;
    std::set<std::int32_t> Ids;
  };
  const Case cases[] = {{"VO-11", {1}}, {"vo-12", {2}}, {"VO-1", {}}, {"", {}}};
  for (const Case& c : cases) {
    Ref<IMapObjects> hits = MakeRef<TMapObjects>();
    EXPECT_EQ(Layer->FindText(c.Text, hits), lrOK) << c.Text;
    std::set<std::int32_t> ids;
    for (int k = 0; k < hits->Count(); ++k)
      if (Ref<IGrfObject> h = QueryInterface<IGrfObject>(hits->GetObject(k))) ids.insert(h->Number());
    EXPECT_EQ(ids, c.Ids) << c.Text;
  }
}

TEST_F(LgtLayer, SettingsDefaultsKeysAndDisplayTree) {
  Make({Lamp(1, LY0, LX0, "VO-1", 2)});
  Ref<TLayerLgtCfg> cfg = Layer->GetCfg();
  EXPECT_EQ(cfg->FetchScaleRange().Max, 5000);
  for (int w = 0; w < 4; ++w)
    EXPECT_TRUE(cfg->GetDraw(w) && cfg->GetIdent(w) && cfg->GetSymbolDraw(w) && cfg->GetInventoryNumberDraw(w)) << w;
  EXPECT_EQ(cfg->FetchSymbolColorMode(), lcmCommon);
  EXPECT_EQ(cfg->FetchSymbolCfg()->Display().Color, 4);
  EXPECT_EQ(cfg->FetchInventoryNumberCfg()->Display().Color, 4);

  Ref<IMapCfgStore> storeRef = NewMapCfgStorage();
  IMapCfgStore& store = *storeRef;
  cfg->PutSymbolColorMode(lcmSelf);
  cfg->SetInventoryNumberDraw(2, false);
  cfg->PutScaleRange(TMapScaleRange{100, 2000});
  cfg->SaveConfiguration(store, "Layers\\LGT");
  Ref<TLayerLgt> other = TLayerLgt::CreateWithCfg();
  other->GetCfg()->LoadConfiguration(store, "Layers\\LGT");
  EXPECT_EQ(other->GetCfg()->FetchSymbolColorMode(), lcmSelf);
  EXPECT_FALSE(other->GetCfg()->GetInventoryNumberDraw(2));
  EXPECT_TRUE(other->GetCfg()->GetInventoryNumberDraw(1));
  EXPECT_EQ(other->GetCfg()->FetchScaleRange().Min, 100);
  store.WriteInteger("Layers\\LGT", "SymbolColorMode", 9);
  other->GetCfg()->LoadConfiguration(store, "Layers\\LGT");
  EXPECT_EQ(other->GetCfg()->FetchSymbolColorMode(), lcmCommon) << "an unknown mode is the common colour";

  Ref<IldItem> root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(layer->Text(), "Světelná zařízení");
  ASSERT_EQ(layer->ItemCount(), 2);
  EXPECT_EQ(layer->Items(0)->Text(), "symbolická značka");
  Ref<IldItem> number = layer->Items(1);
  EXPECT_EQ(number->Text(), "inventární číslo");
  EXPECT_FALSE(cfg->WDALoadValue(atDraw, number.get(), 2));
  cfg->SetIdent(1, false);
  EXPECT_FALSE(cfg->WDALoadValue(atIdent, number.get(), 1));
  cfg->WDASaveValue(atDraw, layer->Items(0).get(), 3, false);
  EXPECT_FALSE(cfg->GetSymbolDraw(3));
  EXPECT_TRUE(cfg->GetDraw(3));
}

TEST_F(LgtLayer, WithoutTablesNothingIsDrawnFoundOrBranched) {
  Layer = TLayerLgt::CreateWithCfg();
  Layer->SetDatabaseName("DATA");
  Layer->Activate();
  EXPECT_FALSE(Layer->ExistsPileFile());
  EXPECT_FALSE(Layer->ExistsDataFile());
  EXPECT_EQ(Draw(TMapCoordF{LY0, LX0}, 1000), lrOK);
  EXPECT_EQ(Layer->Locate(TMapCoordF{LY0, LX0}, 0, 100), "");
  EXPECT_EQ(Layer->GetCodeText("DeviceType", 2), "");
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->FindText("VO-1", found), lrOK);
  EXPECT_EQ(found->Count(), 0);
  Ref<IldItem> root = TldItem::CreateRoot();
  Layer->GetCfg()->WDADefine(root);
  EXPECT_EQ(root->ItemCount(), 0);
}

}  // namespace
}  // namespace korvi
