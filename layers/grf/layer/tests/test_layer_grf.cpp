// The vector layer on the embedded engine: the default file attached or created after its
// question, the active file and its names, the just-edited list, file names and attached tables,
// and drawing: what a pass draws, recorded by a canvas, against SQLite holding the same rows, and
// the switches, scale ranges, masks, filters and failures that change it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <set>

#include "modes/O_Print.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/SelectFileDouble.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/tests/ViewTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjThemes.h"
#include "config/Fr_CfgDrawIdentTree.h"
#include "config/Fr_CfgUni.h"
#include "config/T_CfgReg.h"
#include "config/T_ldItem.h"
#include <QCheckBox>
#include "layers/grf/S_DbFile.h"
#include "ui/R_Msg.h"
#include <cstring>

// The in-memory engine serves these tests; no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

constexpr double GY0 = 700000, GX0 = 1000000;

// --- the registry the layer reaches its managers through ---------------------------------------

// The paint manager as drawing reaches it: the map view's colours, the object model's highlights
// and the drawing report.
class TReportPaint : public viewkit::TPaintDouble, public virtual IPaintMgr, public virtual IViewDrawingReport {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
  void DrawingReportClear() override { Lines.clear(); }
  void DrawingReportAdd(const std::string& Message) override { Lines.push_back(Message); }
  std::vector<std::string> Lines;
};

class TLayerRegistry : public layertest::TLayerTestRegistry {
public:
  TLayerRegistry() {
    Cache = GrfCache;
    ObjPaint = Report;
    ViewPaintMgr = Report;
  }
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
  Ref<TReportPaint> Report = MakeRef<TReportPaint>();
};

// A canvas of a 1920 x 1080 window that lists what reaches its primitives: the first vertex of
// each line and polygon, in thousandths of a metre, so that each drawn object is known by it.
class TRecordingCanvas : public TMapCanvas {
public:
  TRecordingCanvas(const TMapCoordF& Centre, double Scale) : TMapCanvas(1920, 1080) {
    FPr->SetProjection(96, Centre, Scale, 0);
  }
  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override { Note(Line); }
  void DrawPolygon(const TDynCoordFArray& Line) override { Note(Line); }
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines& L) override {
    if (!L.empty()) Note(L[0]);
  }
  void DrawString(const TMapCoordF&, float, float, float, const std::string&) override {}
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&, const TMapCoordF&, const TMapCoordF&, TARGB, float, float,
                 float, std::uint8_t) override {}
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&) override {}
  void DrawPoint(const TMapCoordF&, TARGB, TPointType, TPointSize, int, int) override {}

  std::set<std::pair<std::int64_t, std::int64_t>> Drawn;

private:
  void Note(const TDynCoordFArray& Line) {
    if (!Line.empty()) Drawn.insert({std::llround(Line[0].Y * 1000), std::llround(Line[0].X * 1000)});
  }
};

// An application that filters what is drawn by a condition of its own and lists what it saw.
class TFilterApp : public TGrfAppInterface {
public:
  TFilterApp() : TGrfAppInterface(nullptr) {}
  std::string GetDrawIdentFilter(const std::string&, int, int) override { return Filter; }
  std::string Filter;
};

// An application that names objects by their number and counts how often it is asked.
class TNamingApp : public TGrfAppInterface {
public:
  TNamingApp() : TGrfAppInterface(nullptr) {}
  std::string ObjectName(const Ref<IMapObject>& Obj) override {
    ++Asked;
    return "strom č. " + std::to_string(Obj->Number());
  }
  std::string ObjectNameFictive(const TGrfIdt& Idt) override { return "neuložený " + std::to_string(Idt.Number); }
  int Asked = 0;
};

// A saved selection holding a set of identities.
class TMaskDouble : public TSelectFileDouble {
public:
  bool Exists(const TGrfIdt& Idt) override {
    return std::any_of(Idts.begin(), Idts.end(), [&](const TGrfIdt& I) { return SameGrfIdt(I, Idt); });
  }
  double Clip(const TGrfIdt&) override { return 1; }
  std::vector<TGrfIdt> Idts;
};

class LayerGrf : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Reg = MakeRef<TLayerRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Reg->GrfCache->Activate();
    SetMapInterface(Reg);
    Layer = TLayerGRF::CreateWithCfg();
    Layer->Activate();
  }
  void TearDown() override {
    Layer->Deactivate();
    Layer = nullptr;
    Reg->GrfCache->Deactivate();
    SelectFileOpener = nullptr;
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  // A file with the levels 1 to 4 and its palette, as the layer creates files.
  Ref<IGrfFile> NewFile(const std::string& Name) {
    Ref<IGrfFile> f = Layer->CreateGrfFile(Name, "", {});
    EXPECT_TRUE(f);
    Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    EXPECT_TRUE(levels);
    for (std::uint16_t l = 1; l <= 4; ++l) levels->AddLevel(l, "Vrstva " + std::to_string(l));
    EXPECT_TRUE(f->ObjectWrite(levels, true));
    Reg->GrfCache->Clear();
    return f;
  }
  // A line (kind 2) or an area (kind 3) whose first vertex is P.
  static Ref<IGrfObject> Shape(TGrfKind Kind, const TMapCoordF& P, double Size, std::uint16_t Level, std::int32_t Specif,
                               std::int32_t Number) {
    Ref<IGrfObject> r;
    if (Kind == 2) {
      auto l = MakeRef<TObjLine>();
      l->SetElementCount(1);
      l->SetElementCoords(0, {P, TMapCoordF{P.Y + Size, P.X + Size / 2}, TMapCoordF{P.Y + Size / 3, P.X + Size}});
      r = l;
    } else {
      auto a = MakeRef<tObjArea>();
      a->SetElementCount(1);
      a->SetElementCoords(0, {P, TMapCoordF{P.Y + Size, P.X}, TMapCoordF{P.Y + Size, P.X + Size}, TMapCoordF{P.Y, P.X + Size}});
      r = a;
    }
    r->SetIdt(TGrfIdt::Make(Kind, Level, Specif, Number));
    return r;
  }
  static std::pair<std::int64_t, std::int64_t> Key(const TMapCoordF& P) {
    return {std::llround(P.Y * 1000), std::llround(P.X * 1000)};
  }
  void Exec(const std::string& Sql) { ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "", Sql, 60000)) << Sql << ": " << Mgr->LastErrorStr(); }
  Ref<TRecordingCanvas> Canvas(double Scale = 5000) {
    return MakeRef<TRecordingCanvas>(TMapCoordF{GY0 + 250, GX0 + 250}, Scale);
  }

  Ref<TLayerRegistry> Reg;
  Ref<TLayerGRF> Layer;
};

// --- the default file ------------------------------------------------------------------------

TEST_F(LayerGrf, TheDefaultFileIsCreatedOrAttachedAfterItsQuestionAndNothingHappensOnNo) {
  Asc->DefaultTable = "Zelen";
  std::vector<std::string> asked;
  bool answer = false;
  Layer->Question = [&](const std::string& Text) {
    asked.push_back(Text);
    return answer;
  };
  // The file does not exist: the question is to create it; "Ne" leaves the layer without files.
  Layer->ActivateApp();
  ASSERT_EQ(asked, std::vector<std::string>{"Založit aplikační soubor Zelen?"});
  EXPECT_EQ(Layer->GrfCfg()->FileCount(), 0);
  EXPECT_FALSE(TGrfFile::Exists("DATA", "Zelen"));
  EXPECT_FALSE(Layer->IsActiveFile());
  EXPECT_FALSE(Layer->ActiveFile(false));

  // "Ano": the file is made with its levels object and palette, attached and active.
  answer = true;
  Layer->ActivateApp();
  ASSERT_EQ(Layer->GrfCfg()->FileCount(), 1);
  EXPECT_TRUE(Layer->IsActiveFile());
  EXPECT_EQ(Layer->ActiveTableName(), "Zelen");
  EXPECT_EQ(Layer->ActiveDatabaseName(), "DATA");
  Ref<IGrfFile> f = Layer->ActiveFile(true);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->ObjectExists(128, 0, 0, 0));
  EXPECT_TRUE(f->ObjectExists(130, 0, 0, 0));
  EXPECT_FALSE(Layer->DrawPalette("Zelen").empty());
  EXPECT_TRUE(Layer->DrawPalette("Neni").empty());
  f = nullptr;

  // A listed file: no question at all.
  asked.clear();
  Layer->ActivateApp();
  EXPECT_TRUE(asked.empty());

  // An existing file that is not listed: the question is to attach it.
  Layer->GrfCfg()->FileClear();
  Layer->ActivateApp();
  ASSERT_EQ(asked, std::vector<std::string>{"Připojit aplikační soubor Zelen?"});
  EXPECT_EQ(Layer->GrfCfg()->FileCount(), 1);

  // No default named: nothing asked.
  Layer->GrfCfg()->FileClear();
  Asc->DefaultTable.clear();
  asked.clear();
  Layer->ActivateApp();
  EXPECT_TRUE(asked.empty());
}

TEST_F(LayerGrf, ActivationRunsTheRegistrationsOfTheLayersModulesInTheirOrder) {
  std::vector<std::string> calls;
  AddGrfLayerRegistration("TTbObjectTool", [&](TLayerGRF&) { calls.push_back("TTbObjectTool"); });
  AddGrfLayerRegistration("omGrfSelect", [&](TLayerGRF&) { throw Exception("režim chybí"); });
  AddGrfLayerRegistration("TTbActiveLevel", [&](TLayerGRF& L) { calls.push_back(L.LayerSign()); });
  Layer->Activate();
  // The one that failed is logged; the others ran, in the order added.
  EXPECT_EQ(calls, (std::vector<std::string>{"TTbObjectTool", "GRF"}));
  // Added again under its name, a registration replaces the former one in its place.
  AddGrfLayerRegistration("omGrfSelect", [&](TLayerGRF&) { calls.push_back("omGrfSelect"); });
  calls.clear();
  Layer->Activate();
  EXPECT_EQ(calls, (std::vector<std::string>{"TTbObjectTool", "omGrfSelect", "GRF"}));
  const std::vector<std::string> names = GrfLayerRegistrations();
  EXPECT_EQ(names, (std::vector<std::string>{"TTbObjectTool", "omGrfSelect", "TTbActiveLevel"}));
  for (const std::string& n : names) AddGrfLayerRegistration(n, [](TLayerGRF&) {});
}

TEST_F(LayerGrf, ThePrintsTitleNamesTheActiveFileAndTheProgramsDefaultWithoutOne) {
  SetMapPrintFileNameSource([] { return std::string("VYCHOZI"); });
  NewFile("Park");
  NewFile("Ulice");
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->FileAdd(false, "Ulice", "");
  cfg->SetActiveFileIndex(0);
  Layer->Activate();
  EXPECT_EQ(MapPrintTitle().substr(0, 4), "Park");
  cfg->SetActiveFileIndex(1);  // switched off: no active file
  EXPECT_EQ(MapPrintTitle().substr(0, 7), "VYCHOZI");
  cfg->SetActiveFileIndex(0);
  Layer->Deactivate();
  EXPECT_EQ(MapPrintTitle().substr(0, 7), "VYCHOZI");
  SetMapPrintFileNameSource(nullptr);
}

TEST_F(LayerGrf, TheActiveFileNeedsAnIndexInRangeOfAFileSwitchedOn) {
  NewFile("Park");
  NewFile("Ulice");
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->FileAdd(false, "Ulice", "");
  cfg->SetActiveFileIndex(0);
  EXPECT_TRUE(Layer->IsActiveFile());
  EXPECT_EQ(Layer->ActiveTable().TableName, "Park");
  cfg->SetActiveFileIndex(1);  // switched off
  EXPECT_FALSE(Layer->IsActiveFile());
  EXPECT_EQ(Layer->ActiveTableName(), "");
  EXPECT_EQ(Layer->ActiveDatabaseName(), "");
  EXPECT_EQ(Layer->ActivePassword(), "");
  EXPECT_FALSE(Layer->ActiveFile(true));  // the error box, silent here, and no file
}

TEST_F(LayerGrf, TheSelectionIsBoundToTheActiveFileEachTimeItIsHandedOut) {
  NewFile("Park");
  NewFile("Ulice");
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->FileAdd(true, "Ulice", "");
  cfg->SetActiveFileIndex(0);
  Ref<ISelectFile> sel = Layer->SelectFile();
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->SessionName(), Mgr->DefaultSession());
  EXPECT_EQ(sel->DatabaseName(), "DATA");
  EXPECT_EQ(sel->GrfTableName(), "Park");
  EXPECT_TRUE(sel->TableName().empty()) << "handing out creates no table";
  sel->Insert(TGrfIdt::Make(2, 1, 0, 5), 1);
  ASSERT_EQ(sel->Count(), 1);
  // The same selection again, still holding its member while the active file stays.
  EXPECT_EQ(Layer->SelectFile().get(), sel.get());
  EXPECT_TRUE(sel->Exists(TGrfIdt::Make(2, 1, 0, 5)));
  // Another active file: the same object, rebound, and its members dropped.
  cfg->SetActiveFileIndex(1);
  EXPECT_EQ(Layer->SelectFile().get(), sel.get());
  EXPECT_EQ(sel->GrfTableName(), "Ulice");
  EXPECT_EQ(sel->Count(), 0);
  EXPECT_FALSE(sel->Exists(TGrfIdt::Make(2, 1, 0, 5)));
}

TEST_F(LayerGrf, TheActiveFilesDefinitionObjectsAreEmptyOnesWhenTheFileHasNone) {
  EXPECT_FALSE(Layer->ActiveLevelObj()) << "no active file";
  {
    TJivError e;
    ASSERT_TRUE(TGrfFile::Open("DATA", "Holy", "", true, e));  // a file with no definitions at all
  }
  Layer->GrfCfg()->FileAdd(true, "Holy", "");
  Ref<INVLevels> levels = Layer->ActiveLevelObj();
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->LevelCount(), 0);
  EXPECT_TRUE(Layer->ActivePaletteObj());
  EXPECT_TRUE(QueryInterface<IObjStyleThemes>(Layer->StyleThemeObj()));
  EXPECT_TRUE(QueryInterface<IObjLabelThemes>(Layer->LabelThemeObj()));
}

TEST_F(LayerGrf, ObjectNamesComeFromTheApplicationAndTheLastIsKept) {
  Ref<IGrfFile> f = NewFile("Park");
  ASSERT_TRUE(f->ObjectInsert(Shape(2, {GY0 + 10, GX0 + 10}, 5, 1, 0, 7), true));
  f = nullptr;
  Layer->GrfCfg()->FileAdd(true, "Park", "");
  auto app = MakeRef<TNamingApp>();
  Layer->SetApp(app);
  const TGrfIdt tree = TGrfIdt::Make(2, 1, 0, 7);
  EXPECT_EQ(Layer->ObjectName("Park", tree), "strom č. 7");
  EXPECT_EQ(Layer->ObjectName("PARK", tree), "strom č. 7");
  EXPECT_EQ(app->Asked, 1) << "the same table and identity again: the name kept";
  EXPECT_EQ(Layer->ObjectName("Park", TGrfIdt::Make(2, 1, 0, 8)), "neuložený 8") << "no such object";
  EXPECT_EQ(Layer->ObjectName("Jinde", tree), "neuložený 7") << "a file that is not attached";
  EXPECT_EQ(Layer->ObjectName("Park", tree), "strom č. 7");
  EXPECT_EQ(app->Asked, 2);
}

TEST_F(LayerGrf, JustEditedObjectsGrowByDoublingFromSixteen) {
  EXPECT_EQ(Layer->JustEditedCapacity(), 0);
  for (int i = 1; i <= 16; ++i) Layer->JustEditedObjectAdd(TGrfIdt::Make(1, 1, 0, i));
  EXPECT_EQ(Layer->JustEditedCapacity(), 16);
  Layer->JustEditedObjectAdd(TGrfIdt::Make(1, 1, 0, 17));
  EXPECT_EQ(Layer->JustEditedCapacity(), 32);
  EXPECT_TRUE(Layer->IsJustEditedObject(TGrfIdt::Make(1, 1, 0, 17)));
  EXPECT_FALSE(Layer->IsJustEditedObject(TGrfIdt::Make(1, 1, 0, 18)));
  Layer->JustEditedObjectClear();
  EXPECT_FALSE(Layer->IsJustEditedObject(TGrfIdt::Make(1, 1, 0, 1)));
  EXPECT_EQ(Layer->JustEditedCapacity(), 0);
}

TEST_F(LayerGrf, NewFileNamesAndTheTablesAttachedToAFile) {
  struct TCase {
    std::string Name;
    bool Ok;
    std::string Text;
  };
  const TCase cases[] = {
      {"Park", true, ""},
      {"Park les", false, "Název grafického souboru nesmí obsahovat mezeru!"},
      {"Park_les", false, "Název grafického souboru nesmí obsahovat podtržítko!"},
      // The blank is reported before the underscore.
      {"Park _les", false, "Název grafického souboru nesmí obsahovat mezeru!"},
      {"", false, "Název aplikačního souboru obsahuje nepovolené znaky!"},
  };
  for (const TCase& c : cases) {
    std::string text = "-";
    EXPECT_EQ(Layer->ValidGrfTableName(c.Name, text), c.Ok) << c.Name;
    EXPECT_EQ(text, c.Text) << c.Name;
  }
  for (const char* t : {"Park_DOC", "park_x", "ParkX_y", "Parky"})
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", t, "", MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, "A")}),
                                 {}, {}, true, ""));
  NewFile("Park");
  std::vector<std::string> got = Layer->AttachedDatabases("Park");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"Park_DOC", "park_x"}));
}

// --- drawing ---------------------------------------------------------------------------------

// What a pass draws for a window equals what SQLite finds for the view: the objects of the kinds
// and levels switched on whose extents meet the view grown by the file's spread.
TEST_F(LayerGrf, APassDrawsWhatSqliteFindsInTheView) {
  Ref<IGrfFile> f = NewFile("Park");
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE g(kind INT, level INT, y1 INT, x1 INT, y2 INT, x2 INT, fy INT, fx INT)", nullptr,
               nullptr, nullptr);
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> pos(-600, 1100), size(0.5, 40);
  std::uniform_int_distribution<int> level(1, 4), kind(2, 3);
  for (int i = 0; i < 1500; ++i) {
    const TMapCoordF p{GY0 + pos(rng), GX0 + pos(rng)};
    Ref<IGrfObject> o = Shape(static_cast<TGrfKind>(kind(rng)), p, size(rng), static_cast<std::uint16_t>(level(rng)), 0, i + 1);
    ASSERT_TRUE(f->ObjectInsert(o, true));
    const TMapRectF r = o->Rect(0);
    char sql[256];
    std::snprintf(sql, sizeof sql, "INSERT INTO g VALUES(%d,%d,%lld,%lld,%lld,%lld,%lld,%lld)", int(o->Kind()),
                  int(o->Level()), std::llround(r.P1.Y * 1000), std::llround(r.P1.X * 1000), std::llround(r.P2.Y * 1000),
                  std::llround(r.P2.X * 1000), static_cast<long long>(Key(p).first), static_cast<long long>(Key(p).second));
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  }
  f = nullptr;
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  Ref<IGrfFileCfg> fc = cfg->GetFileCfg(0);
  fc->SetLevelCfg(3, 0, lcDraw, false);  // a level switched off in the first window only
  fc->SetKindDraw(3, 1, false);          // areas switched off in the second

  for (int win : {0, 1}) {
    Ref<TRecordingCanvas> c = Canvas();
    ASSERT_EQ(Layer->Draw(twPaint, win, c), lrOK);
    const TMapRectF view = c->Projection()->BoundingRect();
    const TSpreadCfg s = fc->Spread();
    std::array<double, 3> spread{};
    MapSizesMax({{{s.Point.Meters, s.Point.Points}, {s.Text.Meters, s.Text.Points}, {s.LineStyle.Meters, s.LineStyle.Points}}},
                c->Projection().get(), spread);
    const double sp = spread[2];
    std::string sql = "SELECT fy, fx FROM g WHERE y2>=" + std::to_string(std::llround((view.P1.Y - sp) * 1000)) +
                      " AND y1<=" + std::to_string(std::llround((view.P2.Y + sp) * 1000)) +
                      " AND x2>=" + std::to_string(std::llround((view.P1.X - sp) * 1000)) +
                      " AND x1<=" + std::to_string(std::llround((view.P2.X + sp) * 1000)) +
                      (win == 0 ? " AND level<>3" : " AND kind<>3");
    std::set<std::pair<std::int64_t, std::int64_t>> want;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) want.insert({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)});
    sqlite3_finalize(st);
    EXPECT_GT(want.size(), 100u) << "window " << win;
    EXPECT_LT(want.size(), 1400u) << "window " << win;
    EXPECT_EQ(c->Drawn, want) << "window " << win;
  }
  sqlite3_close(db);
  EXPECT_TRUE(Reg->Report->Lines.empty()) << ::testing::PrintToString(Reg->Report->Lines);
}

// A selection of up to a hundred objects is drawn whole, a larger one only within the view: 60
// selected lines lie 50 km away, the rest in the view.
TEST_F(LayerGrf, TheSelectionIsDrawnWholeUpToAHundredAndWithinTheViewBeyond) {
  Ref<IGrfFile> f = NewFile("Park");
  std::vector<TMapCoordF> first;
  for (int i = 0; i < 150; ++i) {
    const TMapCoordF p = i < 60 ? TMapCoordF{GY0 + 50000 + i * 10.0, GX0 + 50000} : TMapCoordF{GY0 + 100 + i, GX0 + 100 + i};
    ASSERT_TRUE(f->ObjectInsert(Shape(2, p, 5, 1, 0, i + 1), true));
    first.push_back(p);
  }
  f = nullptr;
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->SetActiveFileIndex(0);
  Ref<ISelectFile> sel = Layer->SelectFile();
  ASSERT_TRUE(sel);
  struct TCase {
    int Count;
    bool Whole;
  };
  for (const TCase& c : {TCase{100, true}, TCase{101, false}, TCase{150, false}}) {
    SCOPED_TRACE(c.Count);
    sel->Clear();
    for (int i = 0; i < c.Count; ++i) sel->Insert(TGrfIdt::Make(2, 1, 0, i + 1), 1);
    EXPECT_EQ(Layer->SelectionCount(), c.Count);
    Ref<TRecordingCanvas> canvas = Canvas();
    ASSERT_EQ(Layer->DrawSelect(0, canvas), lrOK);
    std::set<std::pair<std::int64_t, std::int64_t>> want;
    for (int i = 0; i < c.Count; ++i)
      if (c.Whole || i >= 60) want.insert(Key(first[i]));
    EXPECT_EQ(canvas->Drawn, want);
  }
  // No selection, nothing drawn.
  sel->Clear();
  Ref<TRecordingCanvas> canvas = Canvas();
  EXPECT_EQ(Layer->DrawSelect(0, canvas), lrOK);
  EXPECT_TRUE(canvas->Drawn.empty());
  EXPECT_TRUE(Reg->Report->Lines.empty()) << ::testing::PrintToString(Reg->Report->Lines);
}

// An application whose records of an object are rows of a table "Attr" in the file's database:
// its deletion removes them, inside the layer's transaction.
class TRecordApp : public TGrfAppInterface {
public:
  explicit TRecordApp(Ref<IjivManager> Mgr) : TGrfAppInterface(nullptr), FMgr(std::move(Mgr)) {}
  // No map window here: the deletion is allowed as such.
  bool PrepareAction(TDBAction, std::string&) override { return true; }
  bool AcceptObject(TDBAction, const Ref<IGrfObject>&, std::string&) override { return true; }
  bool DbAdmin(TDBAction, Ref<IGrfObject>& Obj, std::string&) override {
    return static_cast<bool>(
        FMgr->ExecQuery("eng", "DATA", "", "DELETE FROM Attr WHERE N = " + std::to_string(Obj->Number()), 10000));
  }

private:
  Ref<IjivManager> FMgr;
};

// Document links whose deletion fails for one object.
class TFailingLinks : public virtual IDocumentLinkFile, public virtual TInterfacedObject {
public:
  bool AnyDoc(const TGrfIdt&) override { return true; }
  int CountDocs(const TGrfIdt&) override { return 1; }
  std::vector<std::string> DocCaptions(const TGrfIdt&) override { return {}; }
  bool DeleteDocLinks(const TGrfIdt& Idt) override { return Idt.Number != FailOn; }
  bool MoveDocLinks(const TGrfIdt&, const TGrfIdt&) override { return false; }
  std::int32_t FailOn = 0;
};

// The selection is deleted after its question, each object with its records and document links
// in one transaction: an object whose links cannot be deleted stays whole with its records.
TEST_F(LayerGrf, DeletingTheSelectionAsksAndDeletesEachObjectWithItsRecordsOrLeavesItWhole) {
  Ref<IGrfFile> f = NewFile("Park");
  Exec("CREATE TABLE Attr (N INTEGER)");
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(f->ObjectInsert(Shape(2, TMapCoordF{GY0 + 10.0 * i, GX0}, 5, 1, 0, i), true));
    Exec("INSERT INTO Attr VALUES (" + std::to_string(i) + ")");
  }
  f = nullptr;
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->SetActiveFileIndex(0);
  Layer->SetApp(MakeRef<TRecordApp>(Mgr));
  auto links = MakeRef<TFailingLinks>();
  links->FailOn = 3;
  SetDocumentLinkAttach([links](const std::string&, const std::string&, const std::string&, const std::string&) {
    return Ref<IDocumentLinkFile>(links);
  });
  std::vector<std::string> asked;
  bool answer = false;
  Layer->Question = [&](const std::string& Text) {
    asked.push_back(Text);
    return answer;
  };
  auto attrCount = [&] {
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", "SELECT N FROM Attr", 10000);
    return q ? q->GetRecordCount() : -1;
  };
  auto exists = [&](std::int32_t n) {
    Ref<IGrfFile> file = Layer->GrfCfg()->GetFileReadCache(0);
    return file && file->ObjectExists(TGrfIdt::Make(2, 1, 0, n));
  };
  Ref<ISelectFile> sel = Layer->SelectFile();
  for (int n : {2, 3, 4}) sel->Insert(TGrfIdt::Make(2, 1, 0, n), 1);

  ASSERT_EQ(Layer->WorkCount(), 3);
  Layer->Delete();  // the user says no
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Vymazat vybrané objekty (3) ?");
  EXPECT_EQ(Layer->SelectFile()->Count(), 3);
  EXPECT_EQ(attrCount(), 4);

  answer = true;
  Layer->Delete();
  EXPECT_TRUE(exists(1));
  EXPECT_FALSE(exists(2));
  EXPECT_TRUE(exists(3)) << "its links could not be deleted: it stays";
  EXPECT_FALSE(exists(4));
  EXPECT_EQ(attrCount(), 2) << "the records of 1 and 3 stay";
  EXPECT_EQ(Layer->SelectFile()->Count(), 0);
  EXPECT_EQ(Archive->Steps.back(), "vymazat");

  // One object: asked by its name; deleted with its records.
  links->FailOn = 0;
  Layer->SelectFile()->Insert(TGrfIdt::Make(2, 1, 0, 3), 1);
  Layer->Delete();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2].rfind("Vymazat objekt ", 0), 0u) << asked[2];
  EXPECT_FALSE(exists(3));
  EXPECT_EQ(attrCount(), 1);
  SetDocumentLinkAttach(nullptr);
}

// Reminder links of the work file whose deletion fails for one object; the others are removed.
class TReminderLinksDouble : public virtual IGrfReminderLinks, public virtual TInterfacedObject {
public:
  bool RecordsDelete(const TGrfIdt& aIdt) override {
    if (aIdt.Number == FailOn) return false;
    Deleted.push_back(aIdt.Number);
    return true;
  }
  std::int32_t FailOn = 0;
  std::vector<std::int32_t> Deleted;
};

// The reminder links go with the object in the layer's transaction: an object whose links cannot
// be deleted stays with its records; without the reminders module none are asked for.
TEST_F(LayerGrf, DeletingAnObjectRemovesItsReminderLinksOrLeavesItWhole) {
  Ref<IGrfFile> f = NewFile("Park");
  Exec("CREATE TABLE Attr (N INTEGER)");
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(f->ObjectInsert(Shape(2, TMapCoordF{GY0 + 10.0 * i, GX0}, 5, 1, 0, i), true));
    Exec("INSERT INTO Attr VALUES (" + std::to_string(i) + ")");
  }
  f = nullptr;
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->SetActiveFileIndex(0);
  Layer->SetApp(MakeRef<TRecordApp>(Mgr));
  auto links = MakeRef<TReminderLinksDouble>();
  links->FailOn = 2;
  std::vector<std::string> opened;
  Layer->ReminderLinks = [&](const std::string& Db, const std::string& Table, const std::string&) {
    opened.push_back(Db + "/" + Table);
    return Ref<IGrfReminderLinks>(links);
  };
  Layer->Question = [](const std::string&) { return true; };
  auto exists = [&](std::int32_t n) {
    Ref<IGrfFile> file = Layer->GrfCfg()->GetFileReadCache(0);
    return file && file->ObjectExists(TGrfIdt::Make(2, 1, 0, n));
  };
  auto attrCount = [&] {
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", "SELECT N FROM Attr", 10000);
    return q ? q->GetRecordCount() : -1;
  };
  for (int n : {1, 2}) Layer->SelectFile()->Insert(TGrfIdt::Make(2, 1, 0, n), 1);
  Layer->Delete();
  EXPECT_EQ(opened, (std::vector<std::string>{"DATA/Park_LREM"}));
  EXPECT_FALSE(exists(1));
  EXPECT_TRUE(exists(2)) << "its reminder links could not be deleted: it stays";
  EXPECT_EQ(links->Deleted, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(attrCount(), 2) << "the records of 2 and 3 stay";

  // Without the reminders module the links are not opened at all.
  Asc->DisabledModules[9] = true;
  links->FailOn = 0;
  Layer->SelectFile()->Insert(TGrfIdt::Make(2, 1, 0, 2), 1);
  Layer->Delete();
  EXPECT_FALSE(exists(2));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(links->Deleted, (std::vector<std::int32_t>{1}));
  Layer->ReminderLinks = nullptr;
}

TEST_F(LayerGrf, SwitchesAndScaleRangesOfTheLayerAndTheFileHideEverything) {
  Ref<IGrfFile> f = NewFile("Park");
  ASSERT_TRUE(f->ObjectInsert(Shape(2, {GY0 + 200, GX0 + 200}, 10, 1, 0, 1), true));
  f = nullptr;
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  auto drawn = [&](double Scale) {
    Ref<TRecordingCanvas> c = Canvas(Scale);
    EXPECT_EQ(Layer->Draw(twPaint, 0, c), lrOK);
    return c->Drawn.size();
  };
  EXPECT_EQ(drawn(5000), 1u);
  // The layer's range is 0 to 20000 by default: its upper bound is inside, beyond it nothing.
  EXPECT_EQ(drawn(20000), 1u);
  EXPECT_EQ(drawn(20001), 0u);
  cfg->SetDraw(0, false);
  EXPECT_EQ(drawn(5000), 0u);
  cfg->SetDraw(0, true);
  cfg->GetFileCfg(0)->SetDraw(0, false);
  EXPECT_EQ(drawn(5000), 0u);
  cfg->GetFileCfg(0)->SetDraw(0, true);
  cfg->SetFileUse(0, false);
  EXPECT_EQ(drawn(5000), 0u);
}

TEST_F(LayerGrf, AFileThatFailsIsReportedAndTheOthersAreStillDrawn) {
  Ref<IGrfFile> f = NewFile("Park");
  ASSERT_TRUE(f->ObjectInsert(Shape(2, {GY0 + 200, GX0 + 200}, 10, 1, 0, 1), true));
  f = nullptr;
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  // A listed file whose table is gone, before and after the good one: either way the pass says
  // lrError, reports one line and draws the good file.
  for (bool failingFirst : {true, false}) {
    cfg->FileClear();
    if (failingFirst) cfg->FileAdd(true, "Zmizely", "");
    cfg->FileAdd(true, "Park", "");
    if (!failingFirst) cfg->FileAdd(true, "Zmizely", "");
    Reg->Report->Lines.clear();
    Ref<TRecordingCanvas> c = Canvas();
    EXPECT_EQ(Layer->Draw(twPaint, 0, c), lrError);
    EXPECT_EQ(c->Drawn.size(), 1u);
    ASSERT_EQ(Reg->Report->Lines.size(), 1u);
    EXPECT_EQ(Reg->Report->Lines[0].rfind("Zmizely: ", 0), 0u) << Reg->Report->Lines[0];
  }
}

TEST_F(LayerGrf, JustEditedObjectsOfTheActiveFileAreLeftOutAndThoseOfOtherFilesDrawn) {
  for (const char* name : {"Park", "Ulice"}) {
    Ref<IGrfFile> f = NewFile(name);
    const double dx = std::string(name) == "Park" ? 0 : 100;
    ASSERT_TRUE(f->ObjectInsert(Shape(2, {GY0 + 200, GX0 + 200 + dx}, 10, 1, 0, 5), true));
  }
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->FileAdd(true, "Ulice", "");
  cfg->SetActiveFileIndex(0);
  Layer->JustEditedObjectAdd(TGrfIdt::Make(2, 1, 0, 5));
  Ref<TRecordingCanvas> c = Canvas();
  EXPECT_EQ(Layer->Draw(twPaint, 0, c), lrOK);
  EXPECT_EQ(c->Drawn, (std::set<std::pair<std::int64_t, std::int64_t>>{Key({GY0 + 200, GX0 + 300})}));
}

// An application that lists, for each line it is asked to let through, whether its stationing
// is drawn.
class TStationingApp : public TGrfAppInterface {
public:
  TStationingApp() : TGrfAppInterface(nullptr) {}
  bool GetDrawIdentObject(const Ref<IGrfObject>& Obj, int, int) override {
    if (Ref<IGrfLine> line = QueryInterface<IGrfLine>(Obj)) Stationing.push_back(line->StatDraw());
    return true;
  }
  std::vector<bool> Stationing;
};

TEST_F(LayerGrf, EveryLineOfEveryFileDrawsItsStationingWhenTheApplicationAndTheLabelsSaySo) {
  // Lines between areas, in two files: each file's pass makes its own line and the flag is set
  // on the line drawn, each time anew.
  for (const char* name : {"Park", "Ulice"}) {
    Ref<IGrfFile> f = NewFile(name);
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(f->ObjectInsert(Shape(i % 2 ? 3 : 2, {GY0 + 100 + 30 * i, GX0 + 200}, 10, 1, 0, i + 1), true));
  }
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->FileAdd(true, "Ulice", "");
  for (int k = 0; k < 2; ++k) {
    Ref<IGrfFileCfg> fc = cfg->GetFileCfg(k);
    fc->SetLabelDraw(0, true);
    fc->SetLevelCfg(1, 0, lcLabelDraw, true);
  }
  auto app = MakeRef<TStationingApp>();
  Layer->SetApp(app);
  for (const bool on : {true, false, true}) {
    app->SetUseStationing(on);
    app->Stationing.clear();
    EXPECT_EQ(Layer->Draw(twPaint, 0, Canvas()), lrOK);
    EXPECT_EQ(app->Stationing, std::vector<bool>(4, on));
  }
  // Labels off in the first file: its lines leave the stationing out, the other file's keep it.
  cfg->GetFileCfg(0)->SetLabelDraw(0, false);
  app->Stationing.clear();
  EXPECT_EQ(Layer->Draw(twPaint, 0, Canvas()), lrOK);
  EXPECT_EQ(app->Stationing, (std::vector<bool>{false, false, true, true}));
}

TEST_F(LayerGrf, ADrawMaskLimitsTheFileOrDrawsItAllAndTheExpiryAndTheApplicationFilterJoin) {
  Ref<IGrfFile> f = NewFile("Park");
  for (int i = 0; i < 4; ++i) {
    Ref<IGrfObject> o = Shape(2, {GY0 + 100 + 20 * i, GX0 + 200}, 10, 1, i < 2 ? 7 : 8, i + 1);
    ASSERT_TRUE(f->ObjectInsert(o, true));
  }
  // One object expired yesterday.
  Ref<IGrfObject> old = Shape(2, {GY0 + 300, GX0 + 300}, 10, 1, 7, 9);
  ASSERT_TRUE(f->ObjectInsert(old, true));
  f = nullptr;
  Exec("UPDATE \"Park\" SET ExpireTime = " + SqlTimestampLiteral(Now() - 1) + " WHERE Number = 9");
  f = nullptr;
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  Ref<IGrfFileCfg> fc = cfg->GetFileCfg(0);
  auto count = [&] {
    Ref<TRecordingCanvas> c = Canvas();
    EXPECT_NE(Layer->Draw(twPaint, 0, c), lrAbort);
    return c->Drawn.size();
  };
  fc->SetAcceptExpiried(true);
  EXPECT_EQ(count(), 5u);
  // Expiry is judged by the server's clock, not the client's.
  Asc->Time = Now();
  fc->SetAcceptExpiried(false);
  EXPECT_EQ(count(), 4u);
  Asc->Time = Now() - 2;
  EXPECT_EQ(count(), 5u);
  Asc->Time = Now();
  // The application's filter joins the expiry filter: both must hold.
  auto app = MakeRef<TFilterApp>();
  app->Filter = "Specif = 7";
  Layer->SetApp(app);
  EXPECT_EQ(count(), 2u);
  fc->SetAcceptExpiried(true);
  EXPECT_EQ(count(), 3u);
  app->Filter.clear();

  auto mask = MakeRef<TMaskDouble>();
  mask->Idts = {TGrfIdt::Make(2, 1, 7, 1)};
  std::vector<std::string> opened;
  SelectFileOpener = [&](const std::string& Db, const std::string& Select, const std::string& Table,
                         const std::string&) -> Ref<ISelectFile> {
    opened.push_back(Db + "/" + Select + "/" + Table);
    return mask;
  };
  fc->SetActiveDrawMask("stromy");
  fc->SetDrawMasked(false);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(opened.back(), "DATA/_SAVE_Park_stromy/Park");
  fc->SetDrawMasked(true);  // everything, the rest in the single style
  EXPECT_EQ(count(), 5u);
  mask->Idts.clear();
  fc->SetDrawMasked(false);
  EXPECT_EQ(count(), 0u);
  // A mask that cannot be opened is reported; the file is drawn whole.
  SelectFileOpener = nullptr;
  Reg->Report->Lines.clear();
  EXPECT_EQ(count(), 5u);
  ASSERT_EQ(Reg->Report->Lines.size(), 1u);
  EXPECT_EQ(Reg->Report->Lines[0], "Park: maska kreslení stromy nejde otevřít");
}

TEST_F(LayerGrf, ARecordThatDoesNotLoadIsReportedAndNeverDrawnAsThePreviousObject) {
  Ref<IGrfFile> f = NewFile("Park");
  ASSERT_TRUE(f->ObjectInsert(Shape(2, {GY0 + 100, GX0 + 100}, 10, 1, 0, 1), true));
  ASSERT_TRUE(f->ObjectInsert(Shape(2, {GY0 + 200, GX0 + 200}, 10, 1, 0, 2), true));
  // The second object's stored form broken: its data stream cut short.
  f = nullptr;
  Exec("UPDATE \"Park\" SET Version = 4000 WHERE Number = 2");
  f = nullptr;
  Layer->GrfCfg()->FileAdd(true, "Park", "");
  Ref<TRecordingCanvas> c = Canvas();
  Layer->Draw(twPaint, 0, c);
  EXPECT_EQ(c->Drawn, (std::set<std::pair<std::int64_t, std::int64_t>>{Key({GY0 + 100, GX0 + 100})}));
  ASSERT_EQ(Reg->Report->Lines.size(), 1u) << ::testing::PrintToString(Reg->Report->Lines);
  EXPECT_EQ(Reg->Report->Lines[0].rfind("Park: ", 0), 0u) << Reg->Report->Lines[0];
}

// --- identification and search -----------------------------------------------------------------

// An identification canvas that says whether the masked drawing hit the rectangle.
class TIdentCanvas : public TRecordingCanvas {
public:
  using TRecordingCanvas::TRecordingCanvas;
  bool TestIdent(const TMapRectF&) override { return Hit; }
  bool Hit = false;
};

std::vector<TGrfIdt> IdtsOf(const Ref<IMapObjects>& Objects) {
  std::vector<TGrfIdt> out;
  for (int i = 0; i < Objects->Count(); ++i) out.push_back(Objects->GetObject(i)->Idt());
  return out;
}

TEST_F(LayerGrf, IdentificationFindsTheTopmostFileFirstByItsIdentifySwitches) {
  for (const char* name : {"Park", "Ulice"}) {
    Ref<IGrfFile> f = NewFile(name);
    ASSERT_TRUE(f->ObjectInsert(Shape(3, {GY0 + 200, GX0 + 200}, 10, 1, 0, std::string(name) == "Park" ? 1 : 2), true));
    ASSERT_TRUE(f->ObjectInsert(Shape(3, {GY0 + 400, GX0 + 400}, 10, 2, 0, 3), true));
  }
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->FileAdd(true, "Ulice", "");
  auto ident = [&](const TMapRectF& R, bool Hit = false) {
    auto c = MakeRef<TIdentCanvas>(TMapCoordF{GY0 + 250, GX0 + 250}, 5000);
    c->Hit = Hit;
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    EXPECT_EQ(Layer->Ident(0, c, R, found), lrOK);
    return IdtsOf(found);
  };
  // A rectangle inside both areas: the file drawn last (Ulice) comes first.
  const TMapRectF inside{{GY0 + 203, GX0 + 203}, {GY0 + 205, GX0 + 205}, 0};
  EXPECT_EQ(ident(inside), (std::vector<TGrfIdt>{TGrfIdt::Make(3, 1, 0, 2), TGrfIdt::Make(3, 1, 0, 1)}));
  // Beside every object: the masked drawing decides.
  const TMapRectF beside{{GY0 + 300, GX0 + 300}, {GY0 + 301, GX0 + 301}, 0};
  EXPECT_TRUE(ident(beside).empty());
  // A file or a level whose identify switch is off takes no part, nor a layer switched off.
  cfg->GetFileCfg(1)->SetIdent(0, false);
  EXPECT_EQ(ident(inside), (std::vector<TGrfIdt>{TGrfIdt::Make(3, 1, 0, 1)}));
  cfg->GetFileCfg(0)->SetLevelCfg(1, 0, lcIdent, false);
  EXPECT_TRUE(ident(inside).empty());
  cfg->GetFileCfg(0)->SetLevelCfg(1, 0, lcIdent, true);
  cfg->SetIdent(0, false);
  EXPECT_TRUE(ident(inside).empty());
  cfg->SetIdent(0, true);

  // The quick information may be identified only where every switch lets it.
  TSnapInfo info;
  info.Layer = ltGrf;
  info.TableName = "Park";
  info.Idt = TGrfIdt::Make(3, 1, 0, 1);
  EXPECT_TRUE(Layer->IsIdent(0, info));
  cfg->GetFileCfg(0)->SetKindIdent(3, 0, false);
  EXPECT_FALSE(Layer->IsIdent(0, info));
  cfg->GetFileCfg(0)->SetKindIdent(3, 0, true);
  info.TableName = "Neni";
  EXPECT_FALSE(Layer->IsIdent(0, info));
  info.TableName = "Ulice";  // its identify switch is off
  EXPECT_FALSE(Layer->IsIdent(0, info));
}

TEST_F(LayerGrf, FindTextSearchesNumbersWithoutSignsOrLettersAndTheApplicationsDatabases) {
  Ref<IGrfFile> f = NewFile("Park");
  ASSERT_TRUE(f->ObjectInsert(Shape(2, {GY0 + 10, GX0 + 10}, 5, 1, 0, 12), true));
  ASSERT_TRUE(f->ObjectInsert(Shape(3, {GY0 + 20, GX0 + 20}, 5, 1, 0, 12), true));
  ASSERT_TRUE(f->ObjectInsert(Shape(3, {GY0 + 30, GX0 + 30}, 5, 2, 0, 40), true));
  ASSERT_TRUE(f->ObjectInsert(Shape(3, {GY0 + 40, GX0 + 40}, 5, 2, 7, 12), true));  // specif 7: not by number
  f->CalcSystemInfo();
  f = nullptr;
  auto find = [&](const std::string& Text) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    EXPECT_EQ(Layer->FindText(Text, found), lrOK) << Text;
    return IdtsOf(found);
  };
  // Without an active file nothing is searched.
  EXPECT_TRUE(find("12").empty());
  Layer->GrfCfg()->FileAdd(true, "Park", "");
  ASSERT_TRUE(Layer->IsActiveFile());
  const std::vector<TGrfIdt> twelve{TGrfIdt::Make(2, 1, 0, 12), TGrfIdt::Make(3, 1, 0, 12)};
  EXPECT_EQ(find("12"), twelve);
  EXPECT_EQ(find("0012"), twelve);
  for (const char* no : {"12x", "$12", "0x0C", "-12", "0", "+12", "1 2", ""}) EXPECT_TRUE(find(no).empty()) << no;

  // An application's database of level 2 searched by a column: its records name objects; one
  // found by number too is listed once.
  TjivFields fields = {TjivField::Make("Kind", "", jivByte, 1, fmData, ""),
                       TjivField::Make("Level", "", jivWord16, 2, fmData, ""),
                       TjivField::Make("Specif", "", jivInt32, 4, fmData, ""),
                       TjivField::Make("Number", "", jivInt32, 4, fmData, ""),
                       TjivField::Make("Strom", "", jivInt32, 4, fmData, "")};
  TjivIndex idx;
  idx.Name = "Idt";
  idx.Definition = "Kind;Level;Specif;Number";
  idx.Primary = true;
  idx.Unique = true;
  TWizardFields wizards(5);
  wizards[4].Name = "Strom";
  wizards[4].Find = wfEqualNumber;
  Layer->AppEx()->RegisterDatabase(2, "_STR", TVersion(0x0100), 15, fields, {idx}, wizards, "");
  Ref<IDbFile> db = Layer->AppEx()->PrimaryDatabase("Park", "", 2, true, false);
  ASSERT_TRUE(db);
  std::vector<std::uint8_t> rec(15, 0);
  auto write = [&](const TGrfIdt& Idt, std::int32_t Tree) {
    SetDbRecIdt(rec.data(), Idt);
    std::memcpy(rec.data() + 11, &Tree, 4);
    ASSERT_TRUE(db->RecordWrite(rec.data()));
  };
  write(TGrfIdt::Make(3, 2, 0, 40), 12);
  write(TGrfIdt::Make(3, 2, 7, 12), 12);
  write(TGrfIdt::Make(3, 2, 0, 99), 12);  // a record without its object
  db = nullptr;
  std::vector<TGrfIdt> want = twelve;
  want.push_back(TGrfIdt::Make(3, 2, 0, 40));
  want.push_back(TGrfIdt::Make(3, 2, 7, 12));
  std::vector<TGrfIdt> got = find("12");
  EXPECT_EQ(got, want);
}

TEST_F(LayerGrf, TheSavedSelectionsOfTheActiveFileKeepTheirStoredCase) {
  NewFile("Park");
  NewFile("ParkX");
  for (const char* t : {"_SAVE_Park_Stromy", "_save_PARK_lipy", "_SAVE_ParkX_jine", "_SAVE_Parky"})
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", t, "", MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, "A")}),
                                 {}, {}, true, ""));
  EXPECT_TRUE(Layer->ActiveSavedSele().empty());  // no active file
  Layer->GrfCfg()->FileAdd(true, "Park", "");
  std::vector<std::string> got = Layer->ActiveSavedSele();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"Stromy", "lipy"}));
}

// --- the display tree ----------------------------------------------------------------------------

// "Name:text" of each item under Item, depth-first, indented by depth.
void TreeLines(IldItem* Item, int Depth, std::vector<std::string>& Out) {
  for (int i = 0; i < Item->ItemCount(); ++i) {
    Ref<IldItem> c = Item->Items(i);
    Out.push_back(std::string(static_cast<std::size_t>(Depth) * 2, ' ') + c->Name() + ":" + c->Text() +
                  (c->StaticText().empty() ? "" : " [" + c->StaticText() + "]"));
    TreeLines(c.get(), Depth + 1, Out);
  }
}

Ref<IldItem> Child(const Ref<IldItem>& Item, const std::string& Name, const TVariant& Tag = TVariant()) {
  for (int i = 0; i < Item->ItemCount(); ++i)
    if (Ref<IldItem> c = Item->Items(i); c->Name() == Name && (Tag.IsEmpty() || LdTagText(c->Tag()) == LdTagText(Tag)))
      return c;
  return nullptr;
}

TEST_F(LayerGrf, TheDisplayTreeListsEachFileInUseWithItsGroupsLevelsAndKindsAndSwitchesThem) {
  {
    Ref<IGrfFile> f = Layer->CreateGrfFile("Park", "", {});
    Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    ASSERT_TRUE(levels);
    levels->AddGroup(1, "Zeleň");
    levels->AddGroup(2, "Zeleň\\Keře");
    levels->AddLevel(1, "Stromy");
    levels->AddLevel(2, "Zeleň\\Keře\\Živé ploty");
    levels->AddLevel(3, "Zeleň\\Trávníky");
    ASSERT_TRUE(f->ObjectWrite(levels, true));
  }
  Archive->Outside.clear();
  Archive->Steps.clear();
  Layer->CreateGrfFile("Vypnuty", "", {});
  // The new file's levels and palette are written in one step of the change archive.
  EXPECT_EQ(Archive->Outside, std::vector<std::string>{});
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"založení aplikačního souboru Vypnuty"});
  EXPECT_EQ(Archive->Depth, 0);
  Reg->GrfCache->Clear();
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->FileAdd(false, "Vypnuty", "");  // switched off: no item
  cfg->FileAdd(true, "Zmizely", "");   // its table is gone
  Ref<IldItem> root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  std::vector<std::string> lines;
  TreeLines(root.get(), 0, lines);
  const std::vector<std::string> want{
      "Layer:Aplikační soubory",
      "  File:Park",
      "    Vertices:Vrcholy",
      "    Labels:Popisky",
      "      Label:1 Stromy",
      "      LabelGroupe:Zeleň",
      "        Label:3 Trávníky",
      "        LabelGroupe:Keře",
      "          Label:2 Živé ploty",
      "    Levels:Vrstvy",
      "      Level:1 Stromy",
      "      Groupe:Zeleň",
      "        Level:3 Trávníky",
      "        Groupe:Keře",
      "          Level:2 Živé ploty",
      "    Kinds:Druhy",
      "      Kind:Bod",
      "      Kind:Linie",
      "      Kind:Plocha",
      "      Kind:Text",
      "      Kind:Elipsa",
      "      Kind:Kóta",
      "      Kind:Obrázek",
      "      Kind:Skupina",
      "      Kind:Oblouk",
      "  File:Zmizely [" + JivErrorText(Layer->GrfCfg()->GetFileReadCache(2)->FetchOpenResult()) + "]",
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(Child(root, "Layer")->TextStyle(), FontStyleBit(fsBold)) << "the layer's name stands out";

  // Values go to the file's configuration and come back for the same window only.
  Ref<IldItem> park = Child(Child(root, "Layer"), "File", TVariant(std::string("Park")));
  ASSERT_TRUE(park);
  Ref<IldItem> levelsItem = Child(park, "Levels");
  Ref<IldItem> green = Child(levelsItem, "Groupe");
  ASSERT_TRUE(green);
  Ref<IGrfFileCfg> fc = cfg->GetFileCfg(0);
  green->OnSaveValue()(atDraw, green.get(), 1, false);
  EXPECT_FALSE(fc->GetLevelCfg(3, 1, lcDraw)) << "a group switches its levels";
  EXPECT_TRUE(fc->GetLevelCfg(3, 0, lcDraw));
  EXPECT_FALSE(green->OnLoadValue()(atDraw, green.get(), 1));
  EXPECT_TRUE(green->OnLoadValue()(atDraw, green.get(), 0));
  Ref<IldItem> area = Child(Child(park, "Kinds"), "Kind", TVariant(3));
  area->OnSaveValue()(atIdent, area.get(), 0, false);
  EXPECT_FALSE(fc->GetKindIdent(3, 0));
  area->OnSaveValue()(atActive, area.get(), 0, true);
  EXPECT_EQ(cfg->ActiveKind(), 3);
  EXPECT_TRUE(area->OnLoadValue()(atActive, area.get(), 0));
  Ref<IldItem> layerItem = Child(root, "Layer");
  layerItem->OnSaveValue()(atDraw, layerItem.get(), 2, false);
  EXPECT_FALSE(cfg->GetDraw(2));

  // Orders: the layer's file order by table names (an unknown name keeps its place as -1, which
  // the window's order passes over), the level tree's pre-order after a move inside a group.
  layerItem->OnSaveOrder()(layerItem.get(), 0, TWdaOrder{TVariant(std::string("Zmizely")), TVariant(std::string("Nikde")),
                                                         TVariant(std::string("Park"))});
  EXPECT_EQ(cfg->StoredWindowFileOrder(0), (TIntegerDynArray{2, -1, 0}));
  TWdaOrder files;
  layerItem->OnLoadOrder()(layerItem.get(), 0, files);
  ASSERT_GE(files.size(), 2u);
  EXPECT_EQ(VarToStr(files[0]), "Zmizely");
  green->OnSaveOrder()(green.get(), 0, TWdaOrder{TVariant(3), TVariant(100002)});
  EXPECT_EQ(fc->GetLevelOrder(0), (TIntegerDynArray{1, 100001, 3, 100002, 2}));
  TWdaOrder inGreen;
  green->OnLoadOrder()(green.get(), 0, inGreen);
  ASSERT_EQ(inGreen.size(), 2u);
  EXPECT_EQ(inGreen[0].AsInteger(), 3);
}

// --- the settings pages ----------------------------------------------------------------------

TEST_F(LayerGrf, ThePagesOfTheLayerAndOfEachFileInUseWriteTheKeysTheConfigurationsRead) {
  NewFile("Park");
  NewFile("Ulice");
  Ref<TLayerGrfCfg> cfg = Layer->GrfCfg();
  cfg->FileAdd(true, "Park", "");
  cfg->FileAdd(false, "Ulice", "");  // switched off: no pages
  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  cfg->RegisterConfiguration(reg, "Layers\\GRF", "Mapové vrstvy\\Aplikační soubory");
  std::vector<std::string> pages;
  for (const TRegisterFrame& f : reg->RegFrames()) pages.push_back(f.Section + " | " + f.Description + " | " + f.Caption);
  ASSERT_GE(pages.size(), 9u);
  EXPECT_EQ(pages[0], "Layers\\GRF | Mapové vrstvy\\Aplikační soubory | Aplikační soubory");
  EXPECT_EQ(pages[1], "Layers\\GRF\\File-Park | Mapové vrstvy\\Aplikační soubory\\Soubor Park | Nastavení parametrů souboru Park");
  EXPECT_EQ(pages[2], "Layers\\GRF\\File-Park\\Monostyle | Mapové vrstvy\\Aplikační soubory\\Soubor Park\\Jednotný styl | "
                      "Atributy jednotného stylu souboru Park");
  for (const std::string& p : pages) EXPECT_EQ(p.find("Ulice"), std::string::npos) << p;
  EXPECT_EQ(pages.back(), "Layers\\GRF\\File-Park\\Style | Mapové vrstvy\\Aplikační soubory\\Soubor Park\\Styl | Styly Park");
  // The application's own pages come last, under "Aplikace".
  class TPageApp : public TGrfAppInterface {
  public:
    using TGrfAppInterface::TGrfAppInterface;
    void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                               const std::string& Description) override {
      Cfg->RegisterFrame(Section, Description, "Nastavení aplikace", TOnActivateCfgUniFrame([](ICfgUniFrame*) {}));
    }
  };
  Layer->SetApp(MakeRef<TPageApp>(Layer->NewAppEnv()));
  auto withApp = MakeRef<TCfgReg>(NewMapCfgStorage());
  cfg->RegisterConfiguration(withApp, "Layers\\GRF", "Mapové vrstvy\\Aplikační soubory");
  ASSERT_EQ(withApp->RegFrames().size(), pages.size() + 1);
  const TRegisterFrame app = withApp->RegFrames().back();
  EXPECT_EQ(app.Section + " | " + app.Description + " | " + app.Caption,
            "Layers\\GRF\\App | Mapové vrstvy\\Aplikační soubory\\Aplikace | Nastavení aplikace");
  Layer->SetApp(nullptr);

  // The file page: what it saves is what the file's configuration reads back.
  const TRegisterFrame file = reg->RegFrames()[1];
  TCfgUniFrm page;
  page.SetSection(file.Section);
  page.SetOnActivate(file.OnActivate);
  page.Activate();
  page.Load(NewMapCfgStorage());
  auto* expired = qobject_cast<QCheckBox*>(page.ItemControl(8, 0));
  ASSERT_TRUE(expired);
  EXPECT_FALSE(expired->isChecked());
  expired->setChecked(true);
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  page.Save(out);
  Ref<IGrfFileCfg> fc = cfg->GetFileCfg(0);
  fc->LoadConfiguration(*out, file.Section);
  EXPECT_TRUE(fc->AcceptExpiried());

  // The kinds page lists the nine kinds, the group kind first; the levels page the file's levels.
  for (const TRegisterFrame& f : reg->RegFrames()) {
    if (f.Caption != "Nastavení druhů souboru Park" && f.Caption != "Nastavení vrstev souboru Park") continue;
    TCfgDrawIdentTreeFrm tree;
    tree.SetSection(f.Section);
    tree.SetOnActivate(f.OnActivate);
    tree.Activate();
    if (f.Caption == "Nastavení druhů souboru Park") {
      ASSERT_EQ(tree.Items().size(), 9u);
      EXPECT_EQ(tree.Items().front(), "8=Skupina");
      EXPECT_EQ(tree.Items().back(), "1=Bod");
    } else {
      EXPECT_EQ(tree.Items(), (std::vector<std::string>{"1=Vrstva 1", "2=Vrstva 2", "3=Vrstva 3", "4=Vrstva 4"}));
    }
  }
}

}  // namespace
}  // namespace korvi
