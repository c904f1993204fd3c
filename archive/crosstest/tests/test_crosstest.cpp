// The cross test over the vector layer on the embedded engine: a file "Park" with faults planted
// (a stored rectangle that is not the object's, repeated points, a missing global identifier, a
// line and an area that cross themselves, an object of a level the file does not define, two
// elements where the level allows one, an object without its record and a record without its
// object), driven by clicks on the dialog: listed without a change, selected, repaired in one
// step of the change archive, and a second run then finds nothing to repair.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <cstring>
#include <set>
#include <tuple>

#include "archive/crosstest/D_CrossTest.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "mapview/tests/ViewTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_GrfStream.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"

// The in-memory engine serves these tests; no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

constexpr double GY0 = 700000, GX0 = 1000000;

class TPaint : public viewkit::TPaintDouble, public virtual IPaintMgr, public virtual IViewDrawingReport {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
  void DrawingReportClear() override {}
  void DrawingReportAdd(const std::string&) override {}
};

class TLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType T) override { return T == ltGrf ? Ref<ILayerComm>(Grf()) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<ILayerGRF> Layer;
};

class TRegistry : public layertest::TLayerTestRegistry {
public:
  TRegistry() {
    Cache = GrfCache;
    ObjPaint = Paint;
    ViewPaintMgr = Paint;
  }
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
  Ref<TPaint> Paint = MakeRef<TPaint>();
  Ref<TLayers> LayerMgr = MakeRef<TLayers>();
};

using TKey = std::tuple<int, int, int, int>;
TKey Key(const TGrfIdt& I) { return {I.Kind, I.Level, I.Specif, I.Number}; }
using TKeys = std::set<TKey>;

// The identities of the planted objects.
const TGrfIdt GoodArea = TGrfIdt::Make(3, 1, 0, 1);
const TGrfIdt WrongRect = TGrfIdt::Make(2, 1, 0, 2);
const TGrfIdt DuplPoints = TGrfIdt::Make(2, 2, 0, 3);
const TGrfIdt NoGid = TGrfIdt::Make(3, 2, 0, 4);
const TGrfIdt CrossingLine = TGrfIdt::Make(2, 3, 0, 5);
const TGrfIdt CrossingArea = TGrfIdt::Make(3, 3, 0, 6);
const TGrfIdt UnknownLevel = TGrfIdt::Make(2, 9, 0, 7);
const TGrfIdt TwoElements = TGrfIdt::Make(2, 2, 0, 8);
const TGrfIdt NoRecord = TGrfIdt::Make(2, 1, 0, 9);
const TGrfIdt Orphan = TGrfIdt::Make(2, 1, 0, 99);

class CrossTest : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Reg = MakeRef<TRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Reg->SetCfg(MakeRef<TCfgMgr>(Cfg));
    Reg->GrfCache->Activate();
    SetMapInterface(Reg);
    Layer = TLayerGRF::CreateWithCfg();
    Reg->LayerMgr->Layer = Layer;
    Layer->Activate();
    MakeFile();
  }
  void TearDown() override {
    File = nullptr;
    Reg->LayerMgr->Layer = nullptr;
    Layer->Deactivate();
    Layer = nullptr;
    Reg->GrfCache->Deactivate();
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  static Ref<IGrfObject> Line(const TGrfIdt& I, std::vector<TDynCoordFArray> E) {
    auto l = MakeRef<TObjLine>();
    l->SetIdt(I);
    l->SetElementCount(static_cast<int>(E.size()));
    for (std::size_t k = 0; k < E.size(); ++k) l->SetElementCoords(static_cast<int>(k), E[k]);
    return l;
  }
  static Ref<IGrfObject> Area(const TGrfIdt& I, std::vector<TDynCoordFArray> E) {
    auto a = MakeRef<tObjArea>();
    a->SetIdt(I);
    a->SetElementCount(static_cast<int>(E.size()));
    for (std::size_t k = 0; k < E.size(); ++k) a->SetElementCoords(static_cast<int>(k), E[k]);
    return a;
  }
  static TMapCoordF P(double dy, double dx) { return {GY0 + dy, GX0 + dx}; }

  void MakeFile() {
    Ref<IGrfFile> f = Layer->CreateGrfFile("Park", "", {});
    ASSERT_TRUE(f);
    Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    ASSERT_TRUE(levels);
    for (std::uint16_t l = 1; l <= 3; ++l) levels->AddLevel(l, "Vrstva " + std::to_string(l));
    ASSERT_TRUE(f->ObjectWrite(levels, true));
    const std::vector<Ref<IGrfObject>> objs = {
        Area(GoodArea, {{P(0, 0), P(10, 0), P(10, 10), P(0, 10)}}),
        Line(WrongRect, {{P(20, 0), P(30, 5)}}),
        Line(DuplPoints, {{P(40, 0), P(41, 1), P(41, 1), P(42, 3), P(43, 3), P(43, 3)}}),
        Area(NoGid, {{P(50, 0), P(60, 0), P(60, 10)}}),
        Line(CrossingLine, {{P(70, 0), P(80, 10), P(80, 0), P(70, 10)}}),
        Area(CrossingArea, {{P(90, 0), P(100, 10), P(100, 0), P(90, 10)}}),
        Line(UnknownLevel, {{P(110, 0), P(111, 1)}}),
        Line(TwoElements, {{P(120, 0), P(121, 1)}, {P(125, 0), P(126, 1)}}),
        Line(NoRecord, {{P(130, 0), P(131, 1)}}),
    };
    for (const Ref<IGrfObject>& o : objs) {
      if (SameGrfIdt(o->Idt(), NoGid)) o->SetGid(0);
      ASSERT_TRUE(f->ObjectWrite(o, true)) << GrfIdtText(o->Idt());
    }
    ASSERT_EQ(f->ObjectReadGrf(NoGid)->Gid(), 0);
    // The stored rectangle of one row no longer the object's.
    PlantRect(f, WrongRect, 4.0);
    // The primary table of level 1: records of the first two objects and of an object that is gone.
    TjivFields fields = {TjivField::Make("Kind", "", jivByte, 1, fmData, ""),
                         TjivField::Make("Level", "", jivWord16, 2, fmData, ""),
                         TjivField::Make("Specif", "", jivInt32, 4, fmData, ""),
                         TjivField::Make("Number", "", jivInt32, 4, fmData, ""),
                         TjivField::Make("Strom", "", jivInt32, 4, fmData, ""),
                         TjivField::Make("Pozn", "", jivAnsiString, 20, fmData, "")};
    TjivIndex idx;
    idx.Name = "Idt";
    idx.Definition = "Kind;Level;Specif;Number";
    idx.Primary = true;
    idx.Unique = true;
    Layer->AppEx()->RegisterLevel(AppLevel(1));
    Layer->AppEx()->RegisterLevel(AppLevel(2));
    Layer->AppEx()->RegisterLevel(AppLevel(3));
    // The records hold a text: what the test reads of them must go back to the table.
    Layer->AppEx()->RegisterDatabase(1, "_STR", TVersion(0x0100), JivFieldsDataSize(fields), fields, {idx},
                                     TWizardFields(6), "");
    Ref<IDbFile> db = Layer->AppEx()->PrimaryDatabase("Park", "", 1, true, false);
    ASSERT_TRUE(db);
    Ref<IjivDataSource> dbSrc = db->FetchDataSource();
    for (const TGrfIdt& i : {GoodArea, WrongRect, Orphan}) {
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(dbSrc->GetRecordSize()), 0);
      dbSrc->RecordNull(rec.data());
      SetDbRecIdt(rec.data(), i);
      dbSrc->SetValue(rec.data(), "Pozn", TjivValue("poznámka " + GrfIdtText(i)));
      ASSERT_TRUE(db->RecordWrite(rec.data()));
      dbSrc->RecordNullDynFields(rec.data());
    }
    dbSrc = nullptr;
    db = nullptr;
    f = nullptr;
    Reg->GrfCache->Clear();
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    ASSERT_TRUE(Layer->IsActiveFile());
    File = Layer->ActiveFile(true);
    ASSERT_TRUE(File);
    Archive->Steps.clear();
    Archive->Entries.clear();
    Archive->Ended = 0;
  }
  static TGrfAppLevelRec AppLevel(std::uint16_t N) {
    TGrfAppLevelRec r;
    r.Section = "OST";
    r.Number = N;
    r.Name = "Park\\Vrstva " + std::to_string(N);
    return r;
  }
  // Widens the stored extent of a row by Metres in X, as another writer might have left it.
  void PlantRect(const Ref<IGrfFile>& F, const TGrfIdt& Idt, double Metres) {
    Ref<IjivDataSource> src = F->FetchDataSource();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(src->GetRecordSize()), 0);
    src->First();
    bool done = false;
    while (!done && src->RecordRead(buf.data(), true)) {
      auto* r = reinterpret_cast<TGrfFileRecBuf*>(buf.data());
      if (SameGrfIdt(r->Idt(), Idt)) {
        r->RectX2 += static_cast<std::uint32_t>(Metres * 1000);
        ASSERT_TRUE(F->RecordWrite(buf.data()));
        done = true;
      }
      r->Data.Clear();
      if (!src->Next()) break;
    }
    ASSERT_TRUE(done);
  }
  using TRect4 = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;
  static TRect4 R4(const TMapRectI& R) { return {R.P1.Y, R.P1.X, R.P2.Y, R.P2.X}; }
  // The stored extent of a row.
  TRect4 StoredRect(const TGrfIdt& Idt) {
    Ref<IjivDataSource> src = File->FetchDataSource();
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(src->GetRecordSize()), 0);
    src->First();
    while (src->RecordRead(buf.data(), false)) {
      const auto* r = reinterpret_cast<const TGrfFileRecBuf*>(buf.data());
      if (SameGrfIdt(r->Idt(), Idt)) return R4(r->Rect());
      if (!src->Next()) break;
    }
    ADD_FAILURE() << "no row " << GrfIdtText(Idt);
    return {};
  }
  TRect4 ObjectRect(const TGrfIdt& Idt) {
    const TMapRectF r = File->ObjectReadGrf(Idt)->Rect(0);
    return {MetresToStored(r.P1.Y), MetresToStored(r.P1.X), MetresToStored(r.P2.Y), MetresToStored(r.P2.X)};
  }
  bool RecordExists(const TGrfIdt& Idt) {
    Ref<IDbFile> db = Layer->AppEx()->PrimaryActiveDatabase(1, false, false);
    return db && db->Exists(Idt);
  }
  TKeys Selected() {
    TKeys r;
    Layer->SelectFile()->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) { r.insert(Key(I)); });
    return r;
  }
  std::string Name(const TGrfIdt& I) { return Layer->ObjectName("Park", I); }

  // The dialog shown, every test switched on by a click on its box, the mode clicked.
  // The dialog whose question before the repairs is answered by the test.
  class TAnsweringDlg : public TCrossTestDlg {
  public:
    std::vector<std::string> Questions;
    bool Answer = true;

  protected:
    bool ConfirmRepairs(const std::string& Text) override {
      Questions.push_back(Text);
      return Answer;
    }
  };
  std::unique_ptr<TAnsweringDlg> Open() {
    auto d = std::make_unique<TAnsweringDlg>();
    d->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
  }
  static void Click(QAbstractButton* B) {
    ASSERT_TRUE(B);
    QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(6, B->height() / 2));
  }
  void SwitchAllOn(TCrossTestDlg& D) {
    for (const TCrossTest& t : D.Tests()) {
      QCheckBox* b = D.UseBox(t.Name);
      ASSERT_TRUE(b) << t.Name;
      if (!b->isChecked()) Click(b);
      EXPECT_TRUE(b->isChecked()) << t.Name;
    }
  }
  // The findings of one object: the lines after its name up to the next name.
  static std::vector<std::string> Findings(const std::vector<std::string>& Lines, const std::string& Obj) {
    std::vector<std::string> r;
    bool in = false;
    for (const std::string& l : Lines) {
      const bool sub = l.rfind("  ", 0) == 0;
      if (!sub) in = l == Obj;
      else if (in) r.push_back(l.substr(2));
    }
    return r;
  }
  static bool Has(const std::vector<std::string>& F, const std::string& Text) {
    for (const std::string& l : F)
      if (l == Text) return true;
    return false;
  }

  Ref<TMemCfgStorage> Cfg = MakeRef<TMemCfgStorage>();
  Ref<TRegistry> Reg;
  Ref<TLayerGRF> Layer;
  Ref<IGrfFile> File;
};

TEST_F(CrossTest, ListingNamesEachPlantedFaultUnderItsObjectAndChangesNothing) {
  auto d = Open();
  SwitchAllOn(*d);
  ASSERT_TRUE(d->ListChk()->isChecked());
  Click(d->OkBtn());
  const std::vector<std::string> lines = d->ResultLines();
  // Each object with what is wrong with it; the objects without a fault are not named.
  struct TCase {
    TGrfIdt Idt;
    std::vector<std::string> Want;
  };
  const std::vector<TCase> cases = {
      {GoodArea, {}},
      {WrongRect, {"Obdélník objektu: uložený obdélník nesouhlasí s objektem"}},
      {DuplPoints, {"Opakované body: opakované body: 2"}},
      {NoGid, {"Grafický identifikátor: chybí grafický identifikátor"}},
      {CrossingLine, {"Protnutí linií: prvek 1 protíná sám sebe"}},
      {CrossingArea, {"Křížení ploch: hranice prvku 1 kříží sama sebe"}},
      {UnknownLevel, {"Druh a vrstva: vrstva 9 není v souboru definována"}},
      {TwoElements, {"Více prvků: objekt má 2 prvků, vrstva povoluje jen jeden"}},
      {NoRecord, {"Primární databáze: nenalezen záznam databáze"}},
      {Orphan, {"Grafický objekt: nenalezen grafický objekt"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Findings(lines, Name(c.Idt)), c.Want) << GrfIdtText(c.Idt);
  EXPECT_EQ(d->Counts().Found, 9);
  EXPECT_EQ(d->Counts().Objects, 9);
  EXPECT_EQ(d->Counts().Records, 3);
  EXPECT_EQ(d->Counts().Repaired, 0);
  // Listing writes nothing and selects nothing.
  EXPECT_NE(StoredRect(WrongRect), ObjectRect(WrongRect));
  EXPECT_EQ(File->ObjectReadGrf(NoGid)->Gid(), 0);
  EXPECT_TRUE(RecordExists(Orphan));
  EXPECT_TRUE(Archive->Steps.empty());
  EXPECT_TRUE(Archive->Entries.empty());
  EXPECT_TRUE(Selected().empty());
}

TEST_F(CrossTest, SelectingPutsTheFoundObjectsIntoTheSelection) {
  auto d = Open();
  SwitchAllOn(*d);
  Click(d->SelectChk());
  ASSERT_TRUE(d->SelectChk()->isChecked());
  ASSERT_FALSE(d->ListChk()->isChecked());
  Click(d->OkBtn());
  const TKeys want = {Key(WrongRect),    Key(DuplPoints),   Key(NoGid),       Key(CrossingLine),
                      Key(CrossingArea), Key(UnknownLevel), Key(TwoElements), Key(NoRecord)};
  EXPECT_EQ(Selected(), want);  // the record without an object has nothing to select
  EXPECT_TRUE(Archive->Steps.empty());
  EXPECT_NE(StoredRect(WrongRect), ObjectRect(WrongRect));
}

TEST_F(CrossTest, RepairingStoresTheUnambiguousRepairsInOneStepAndASecondRunFindsNothingToRepair) {
  auto d = Open();
  SwitchAllOn(*d);
  Click(d->RepairChk());
  ASSERT_TRUE(d->RepairChk()->isChecked());
  ASSERT_FALSE(d->ListChk()->isChecked());
  ASSERT_FALSE(d->SelectChk()->isChecked());
  Click(d->OkBtn());
  std::vector<std::string> lines = d->ResultLines();
  EXPECT_EQ(Findings(lines, Name(WrongRect)),
            std::vector<std::string>{"Obdélník objektu: uložený obdélník nesouhlasí s objektem - obdélník opraven"});
  EXPECT_EQ(Findings(lines, Name(DuplPoints)), std::vector<std::string>{"Opakované body: opakované body: 2 - odstraněny"});
  EXPECT_EQ(Findings(lines, Name(NoGid)),
            std::vector<std::string>{"Grafický identifikátor: chybí grafický identifikátor - přidělen"});
  EXPECT_EQ(Findings(lines, Name(Orphan)), std::vector<std::string>{"Grafický objekt: nenalezen grafický objekt - smazáno"});
  // What cannot be repaired without a choice is listed as it was.
  EXPECT_EQ(Findings(lines, Name(CrossingLine)), std::vector<std::string>{"Protnutí linií: prvek 1 protíná sám sebe"});
  EXPECT_EQ(d->Counts().Repaired, 4);
  EXPECT_EQ(d->Counts().Failed, 0);

  EXPECT_EQ(StoredRect(WrongRect), ObjectRect(WrongRect));
  EXPECT_NE(File->ObjectReadGrf(NoGid)->Gid(), 0);
  Ref<IGrfLine> dupl = QueryInterface<IGrfLine>(File->ObjectReadGrf(DuplPoints));
  ASSERT_TRUE(dupl);
  EXPECT_EQ(dupl->GetElementCoords(0), (TDynCoordFArray{P(40, 0), P(41, 1), P(42, 3), P(43, 3)}));
  EXPECT_FALSE(RecordExists(Orphan));
  EXPECT_TRUE(RecordExists(GoodArea));
  EXPECT_TRUE(File->ObjectExists(NoRecord));
  // One step of the archive holds every write of the run: three objects and one record.
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"Křížový test grafiky a databází"});
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_EQ(Archive->Entries.size(), 4u);

  // The second run repairs nothing: only what needs a person's choice is still there.
  Click(d->OkBtn());
  lines = d->ResultLines();
  EXPECT_EQ(d->Counts().Repaired, 0);
  EXPECT_EQ(d->Counts().Found, 5);
  for (const TGrfIdt& i : {WrongRect, DuplPoints, NoGid, Orphan}) EXPECT_TRUE(Findings(lines, Name(i)).empty()) << GrfIdtText(i);
  for (const TGrfIdt& i : {CrossingLine, CrossingArea, UnknownLevel, TwoElements, NoRecord})
    EXPECT_EQ(Findings(lines, Name(i)).size(), 1u) << GrfIdtText(i);
  EXPECT_EQ(Archive->Steps.size(), 1u) << "a run that writes nothing opens no step";
}

// "Opravit / smazat" lists the findings first and asks: declined, nothing is written and the
// list says so; agreed, the repairs run.
TEST_F(CrossTest, RepairsAreListedAndDoneOnlyAfterTheQuestion) {
  auto d = Open();
  SwitchAllOn(*d);
  Click(d->RepairChk());
  d->Answer = false;
  Click(d->OkBtn());
  ASSERT_EQ(d->Questions.size(), 1u);
  EXPECT_EQ(d->Questions[0], "Křížový test našel chyby u " + std::to_string(d->Counts().Found) +
                                 " objektů, záznamů či vazeb (vypsány v okně).<br>Provést jejich opravy a výmazy?");
  std::vector<std::string> lines = d->ResultLines();
  EXPECT_EQ(lines.back(), "Opravy a výmazy nebyly provedeny.");
  EXPECT_EQ(Findings(lines, Name(WrongRect)),
            std::vector<std::string>{"Obdélník objektu: uložený obdélník nesouhlasí s objektem"});
  EXPECT_EQ(d->Counts().Repaired, 0);
  EXPECT_TRUE(Archive->Steps.empty());
  EXPECT_NE(StoredRect(WrongRect), ObjectRect(WrongRect));
  EXPECT_TRUE(RecordExists(Orphan));
  d->Answer = true;
  Click(d->OkBtn());
  EXPECT_EQ(d->Questions.size(), 2u);
  EXPECT_EQ(d->Counts().Repaired, 4);
  EXPECT_EQ(StoredRect(WrongRect), ObjectRect(WrongRect));
  EXPECT_FALSE(RecordExists(Orphan));
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"Křížový test grafiky a databází"});
}

TEST_F(CrossTest, OnlyTheSelectedObjectsAndTheirRecordsAreTestedWhenChosen) {
  Layer->SelectFile()->Insert(WrongRect, 0);
  Layer->SelectFile()->Insert(NoGid, 0);
  auto d = Open();
  SwitchAllOn(*d);
  ASSERT_TRUE(d->SelectedObjsRad()->isChecked()) << "a selection makes the test apply to it";
  Click(d->OkBtn());
  EXPECT_EQ(d->Counts().Objects, 2);
  EXPECT_EQ(d->Counts().Records, 1);
  EXPECT_EQ(d->Counts().Found, 2);
  EXPECT_TRUE(Findings(d->ResultLines(), Name(Orphan)).empty());
  Click(d->AllObjsRad());
  Click(d->OkBtn());
  EXPECT_EQ(d->Counts().Objects, 9);
}

// The tests of the records read the records' objects too: those are counted as examined (each
// once), so a run of the record tests alone does not say it examined no object.
TEST_F(CrossTest, TheObjectsTheRecordTestsReadAreCounted) {
  auto d = Open();
  for (const TCrossTest& t : d->Tests()) {
    QCheckBox* b = d->UseBox(t.Name);
    ASSERT_TRUE(b) << t.Name;
    if (b->isChecked() != (t.TestType == ttDb)) Click(b);
  }
  Click(d->OkBtn());
  ASSERT_GT(d->Counts().Records, 1);
  // Every record but the orphan's has its object.
  EXPECT_EQ(d->Counts().Objects, d->Counts().Records - 1);
  SwitchAllOn(*d);
  Click(d->OkBtn());
  EXPECT_EQ(d->Counts().Objects, 9) << "an object both kinds of tests read counts once";
}

TEST_F(CrossTest, TheSwitchesAndTheApplicationsOptionsAreKeptInTheConfiguration) {
  int loaded = -1;
  int saved = -1;
  int mode = 0;
  auto addOwn = [&](TCrossTestDlg& D) {
    D.AddTest(ttDb, "Vlastni",
              [](const std::string&, TCrossTestItem&, std::string&, std::string&) { return trOk; },
              [&](const Ref<IMapCfgStorage>& C, const std::string& S) {
                C->WriteInteger(S, "Vlastni\\Mode", mode);
                saved = mode;
              },
              [&](const Ref<IMapCfgStorage>& C, const std::string& S) { loaded = C->ReadInteger(S, "Vlastni\\Mode", 0); },
              [&](QWidget* Panel) {
                auto* b = new QPushButton("režim", Panel);
                b->setObjectName("VlastniMode");
                b->move(15, 30);
                QObject::connect(b, &QPushButton::clicked, [&] { mode = 7; });
                Panel->resize(Panel->width(), 52);
              },
              taRepair, "Vlastní test", "Test aplikace");
  };
  {
    auto d = std::make_unique<TCrossTestDlg>();
    addOwn(*d);
    d->show();
    EXPECT_EQ(loaded, 0);
    Click(d->UseBox("GrfRect"));
    Click(d->UseBox("Vlastni"));
    // Each row is as tall as its panel: the option panel's own height, the others' the row's.
    for (const TCrossTest& t : d->Tests()) {
      QWidget* panel = d->findChild<QWidget*>(QString::fromStdString("Panel" + t.Name));
      ASSERT_TRUE(panel) << t.Name;
      EXPECT_EQ(panel->height(), t.Name == "Vlastni" ? 52 : 28) << t.Name;
    }
    QPushButton* own = d->findChild<QPushButton*>("VlastniMode");
    ASSERT_TRUE(own);
    QTest::mouseClick(own, Qt::LeftButton);
    Click(d->CancelBtn());
    EXPECT_EQ(saved, 7);
  }
  auto d = std::make_unique<TCrossTestDlg>();
  addOwn(*d);
  d->show();
  EXPECT_EQ(loaded, 7);
  for (const TCrossTest& t : d->Tests())
    EXPECT_EQ(d->UseBox(t.Name)->isChecked(), t.Name == "GrfRect" || t.Name == "Vlastni") << t.Name;
  // Only the switched-on test runs.
  Click(d->OkBtn());
  EXPECT_EQ(d->Counts().Found, 1);
  EXPECT_EQ(Findings(d->ResultLines(), Name(WrongRect)).size(), 1u);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The shape tests answer objects handed in directly: crossings found and not found, on the
// millimetre grid, for lines and area rings of each kind of contact.
TEST_F(CrossTest, TheShapeTestsTellCrossingsFromTouchesAndRepeatedPoints) {
  TCrossTestDlg d(nullptr);
  auto run = [&](const std::string& Test, const Ref<IGrfObject>& O, bool Repair, std::string& Err) {
    for (TCrossTest& t : d.Tests())
      if (t.Name == Test) {
        TCrossTestItem item;
        item.Obj = O;
        item.Repair = Repair;
        std::string rep;
        return t.OnTestObject(t.Name, item, Err, rep);
      }
    ADD_FAILURE() << Test;
    return trOk;
  };
  struct TCase {
    const char* What;
    const char* Test;
    bool IsArea;
    std::vector<TDynCoordFArray> E;
    TTestResultType Want;
  };
  const std::vector<TCase> cases = {
      {"a zigzag", "GrfIntersection", false, {{P(0, 0), P(5, 5), P(10, 0), P(15, 5)}}, trOk},
      {"a bow tie", "GrfIntersection", false, {{P(0, 0), P(10, 10), P(10, 0), P(0, 10)}}, trList},
      {"a line back over itself", "GrfIntersection", false, {{P(0, 0), P(10, 0), P(5, 0)}}, trList},
      {"a closed line ends where it began", "GrfIntersection", false, {{P(0, 0), P(10, 0), P(10, 10), P(0, 0)}}, trOk},
      {"a closed line through its start", "GrfIntersection", false,
       {{P(0, 0), P(10, 0), P(10, 10), P(-5, -5)}}, trList},
      {"a line touching its own vertex", "GrfIntersection", false, {{P(0, 0), P(10, 0), P(10, 10), P(5, 0)}}, trList},
      {"within a millimetre is no crossing", "GrfIntersection", false,
       {{P(0, 0), P(10, 0), P(10, 10), P(5, 0.002)}}, trOk},
      {"a concave ring", "GrfCrossingArea", true, {{P(0, 0), P(10, 0), P(10, 10), P(5, 3), P(0, 10)}}, trOk},
      {"a ring closed by its first point again", "GrfCrossingArea", true, {{P(0, 0), P(10, 0), P(10, 10), P(0, 0)}}, trOk},
      {"a figure of eight", "GrfCrossingArea", true, {{P(0, 0), P(10, 10), P(10, 0), P(0, 10)}}, trList},
      {"a hole inside", "GrfCrossingArea", true,
       {{P(0, 0), P(10, 0), P(10, 10), P(0, 10)}, {P(2, 2), P(4, 2), P(4, 4)}}, trOk},
      {"a hole across the border", "GrfCrossingArea", true,
       {{P(0, 0), P(10, 0), P(10, 10), P(0, 10)}, {P(8, 2), P(12, 2), P(12, 4)}}, trList},
      {"a line is no area", "GrfCrossingArea", false, {{P(0, 0), P(10, 10), P(10, 0), P(0, 10)}}, trOk},
      {"two points, one element", "GrfBody", false, {{P(0, 0), P(0, 0), P(1, 1)}}, trOk},
      {"one point twice", "GrfBody", false, {{P(0, 0), P(0, 0)}}, trList},
      {"an area of two points and its closing one", "GrfBody", true, {{P(0, 0), P(1, 1), P(0, 0)}}, trList},
      {"no element", "GrfBody", true, {}, trList},
      {"repeated points", "GrfRemDuplPoints", false, {{P(0, 0), P(0, 0), P(1, 1)}}, trRepair},
      {"repeated points leaving one", "GrfRemDuplPoints", false, {{P(0, 0), P(0, 0)}}, trList},
      {"points apart", "GrfRemDuplPoints", false, {{P(0, 0), P(0, 0.001)}}, trOk},
  };
  for (const TCase& c : cases) {
    const TGrfIdt idt = TGrfIdt::Make(c.IsArea ? 3 : 2, 1, 0, 500);
    const Ref<IGrfObject> o = c.IsArea ? Area(idt, c.E) : Line(idt, c.E);
    std::string err;
    EXPECT_EQ(run(c.Test, o, true, err), c.Want) << c.What << ": " << err;
  }
  // The repair leaves one point of each run.
  Ref<IGrfObject> o = Line(TGrfIdt::Make(2, 1, 0, 501), {{P(0, 0), P(0, 0), P(1, 1), P(1, 1), P(1, 1), P(2, 0)}});
  std::string err;
  ASSERT_EQ(run("GrfRemDuplPoints", o, true, err), trRepair);
  EXPECT_EQ(err, "opakované body: 3");
  EXPECT_EQ(QueryInterface<IGrfLine>(o)->GetElementCoords(0), (TDynCoordFArray{P(0, 0), P(1, 1), P(2, 0)}));
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The links of the file's document store: a link to a document the store holds and to an object
// that is there passes; a link to a document that is gone and one to an object that is gone are
// listed and deleted; a link into another store is not looked up there.
TEST_F(CrossTest, DocumentLinksToMissingDocumentsAndObjectsAreListedAndDeleted) {
  TJivError err;
  Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open("eng", "DATA", "Park_Doc", "", true, err);
  ASSERT_TRUE(site);
  TDocumentSiteRec head;
  head.DocId = 11;
  head.Caption = "foto";
  ASSERT_TRUE(site->AddHead(head));
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open("eng", "DATA", "Park_Doc", "", true, err);
  ASSERT_TRUE(links);
  const TDocumentLink present{"", 11}, gone{"", 12}, elsewhere{"Archiv", 12};
  const TGrfIdt goneObject = TGrfIdt::Make(2, 1, 0, 77);
  ASSERT_TRUE(links->AddLink(GoodArea, present));
  ASSERT_TRUE(links->AddLink(WrongRect, gone));
  ASSERT_TRUE(links->AddLink(NoGid, elsewhere));
  ASSERT_TRUE(links->AddLink(goneObject, present));
  site->Close();
  site = nullptr;
  // The tables go back to the engine however the test ends.
  struct TClose {
    Ref<TDocumentLinkFile>& L;
    ~TClose() { L->Close(); }
  } close{links};

  auto d = Open();
  for (const char* n : {"DocXLinkExists", "DocXObject"}) Click(d->UseBox(n));
  d->PageControl()->setCurrentIndex(2);
  Click(d->OkBtn());
  EXPECT_EQ(d->Counts().Links, 4);
  EXPECT_EQ(d->Counts().Found, 2);
  EXPECT_EQ(Findings(d->ResultLines(), Name(WrongRect)),
            std::vector<std::string>{"Vazba s dokumenty: dokument 12 nenalezen"});
  EXPECT_EQ(Findings(d->ResultLines(), Name(goneObject)),
            std::vector<std::string>{"Vazba s objekty: neexistuje objekt " + GrfIdtText(goneObject)});
  EXPECT_EQ(links->Count(), 4);

  Click(d->RepairChk());
  Click(d->OkBtn());
  EXPECT_EQ(d->Counts().Repaired, 2);
  EXPECT_EQ(Findings(d->ResultLines(), Name(WrongRect)),
            std::vector<std::string>{"Vazba s dokumenty: dokument 12 nenalezen - smazáno"});
  EXPECT_TRUE(links->Exists(GoodArea, present));
  EXPECT_TRUE(links->Exists(NoGid, elsewhere));
  EXPECT_FALSE(links->Exists(WrongRect, gone));
  EXPECT_FALSE(links->Exists(goneObject, present));
  EXPECT_EQ(Archive->Steps.size(), 1u);
  Click(d->OkBtn());
  EXPECT_EQ(d->Counts().Found, 0);
  EXPECT_EQ(d->ResultLines(), std::vector<std::string>{"Nenalezeny žádné chyby."});
}

}  // namespace
}  // namespace korvi
