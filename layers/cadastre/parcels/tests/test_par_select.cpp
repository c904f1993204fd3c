// The parcel layer's search by number and its parcel selection over the exchange fixture's
// parcels, with the register's parcels and cadastral areas beside them: the browse table is built
// once from the parcel list and the areas, the find toolbar's text and the exact number search
// find what they should, and the selection's inserts, limits, reads and set operations with
// stored selections agree with what the rows say.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>

#include <algorithm>
#include <map>
#include <set>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/parcels/Dlg_ParSeleSave.h"
#include "layers/cadastre/parcels/Dlg_ParSelect.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjArea.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/parcels/tests/ParFixtureKit.h"
#include "base/R_Geom.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjGroup.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace partest;

class ParSelect : public ParFixture {
protected:
  void SetUp() override {
    ParFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetSilentMode(true);
    RunTool("ogr2ogr -f CSV " + (Work / "katuze.csv").string() + " " + (Work / "parcels.vfk").string() +
            " KATUZE 2>&1");
    std::string error;
    ASSERT_TRUE(ReadOgrAreaCsv((Work / "katuze.csv").string(), Areas, error)) << error;
    ASSERT_EQ(Areas.size(), 2u);
    ASSERT_TRUE(WriteRegisterParcels(Session, "DATA", Parcels, Areas, error)) << error;
    Mgr->SessionAddAlias("applic", "eng");
    Layer = TLayerPar::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    ASSERT_TRUE(Layer->ExistsIsknPar());
    Sel = Layer->FetchSelectPlotFile();
  }
  void TearDown() override {
    Sel = nullptr;
    if (Layer) Layer->Deactivate();
    Layer = nullptr;
    ParFixture::TearDown();
  }
  const TParFixtureParcel& Parcel(const char* Id) {
    return *std::find_if(Parcels.begin(), Parcels.end(), [&](const TParFixtureParcel& p) { return p.Id == Id; });
  }
  std::set<std::int32_t> Selected() {
    const std::vector<std::int32_t> n = Sel->Numbers();
    return {n.begin(), n.end()};
  }
  // A stored selection of the parcels' register ids, made as the store command makes it.
  void Store(const std::string& Name, std::initializer_list<const char*> Ids) {
    Sel->Clear();
    for (const char* id : Ids) ASSERT_TRUE(Sel->Insert(std::string(id))) << id;
    ASSERT_NE(Mgr->TableCopy(Sel->GetFile(), "eng", "DATA", StoredSelectPlotPrefix + Name, "", 0, "", true, nullptr,
                             nullptr),
              lrError);
    Sel->Clear();
  }
  std::vector<TParFixtureArea> Areas;
  Ref<TLayerPar> Layer;
  Ref<tSelectPlotFile> Sel;
};

TEST_F(ParSelect, TheBrowseTableIsBuiltOnceWithTheAreaNames) {
  Ref<IjivTable> t = Layer->BrowserTable();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetRecordCount(), static_cast<int>(Parcels.size()));
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->SetActiveIndex("ID");
  ASSERT_TRUE(t->RecordFindF({TjivValue(std::int64_t{600001}), TjivValue(std::int64_t{102}), TjivValue(std::int64_t{2}),
                              TjivValue(std::int64_t{0})},
                             rec.data(), false));
  EXPECT_EQ(t->GetValueAsString(rec.data(), "CadName"), "Zelená Hora");
  EXPECT_EQ(t->GetValueAsString(rec.data(), "ISKN_ID"), "4002");
  t->RecordNull(rec.data());
  // A row changed in the built table stays: the table is reused, not filled again.
  t->SetActiveIndex("ID");
  t->First();
  ASSERT_TRUE(t->RecordRead(rec.data(), false));
  t->SetValue(rec.data(), "CadName", TjivValue(std::string("Jinde")));
  ASSERT_TRUE(t->RecordModify(rec.data(), false));
  t->RecordNull(rec.data());
  t->Close();
  EXPECT_EQ(Layer->CadastralAreas().front().second, "Jinde");
  // Deleted, as the parcel actions do after a new parcel list, it is built again.
  ASSERT_TRUE(Mgr->TableDelete("eng", "DATA", ParBrwTable));
  const auto areas = Layer->CadastralAreas();
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].first, 600001);
  EXPECT_EQ(areas[0].second, "Zelená Hora");
}

TEST_F(ParSelect, WithoutTheRegistersAreasThereIsNoBrowseTable) {
  ASSERT_TRUE(Mgr->TableDelete("eng", "DATA", "KATUZE"));
  EXPECT_FALSE(Layer->BrowserTable());
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  EXPECT_EQ(Layer->FindText("Zelená 101", found), lrError);
}

TEST_F(ParSelect, TheFindTextNamesAnAreaPrefixAndTheLeadingPartsOfANumber) {
  struct TCase {
    const char* Text;
    std::set<std::string> Found;  // the parcels' register ids
  } const cases[] = {
      {"Zelená 101", {"4001"}},
      {"zel 102", {"4002"}},  // the area's name compares without regard to case
      {"Zelená 102/2", {"4002"}},
      {"Zelená 102/3", {}},
      {"Dolní 101", {}},  // an area without these parcels
      {"101", {}},        // no area name: nothing is searched
      {"Zelená 0", {}},
  };
  for (const TCase& c : cases) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    EXPECT_EQ(Layer->FindText(c.Text, found), lrOK) << c.Text;
    std::set<std::string> ids;
    for (int k = 0; k < found->Count(); ++k)
      if (Ref<IGrfObject> o = QueryInterface<IGrfObject>(found->GetObject(k))) ids.insert(o->GetAppData("ISKN_ID"));
    EXPECT_EQ(ids, c.Found) << c.Text;
  }
}

TEST_F(ParSelect, TheNumberSearchAnswersOnlyTheExactKey) {
  struct TCase {
    std::uint32_t Tribe;
    std::uint16_t Sap;
    tDruhCislovaniPar Kind;
    const char* Id;  // empty: nothing found
  } const cases[] = {
      {101, 0, dcPozemkova, "4001"}, {102, 2, dcPozemkova, "4002"}, {102, 0, dcPozemkova, ""},
      {105, 0, dcStavebni, "4005"},  {105, 0, dcPozemkova, ""},     {101, 0, dcStavebni, ""},
  };
  for (const TCase& c : cases) {
    tPlotID plot;
    plot.CadNumber = 600001;
    plot.PlotNumber.Make(c.Tribe, c.Sap, 0);
    std::string id;
    std::int32_t ent = -1;
    tPlotRec label;
    const bool found = Layer->FindPlotNumber(plot, c.Kind, id, ent, label);
    EXPECT_EQ(found, *c.Id != 0) << c.Tribe << "/" << c.Sap;
    if (!found || !*c.Id) continue;
    EXPECT_EQ(id, c.Id);
    EXPECT_EQ(ent, Parcel(c.Id).EntNumber);
    EXPECT_TRUE(Layer->GetPlotObject(ent));
  }
}

TEST_F(ParSelect, InsertsKeepEachParcelOnceWithinTheLimit) {
  EXPECT_EQ(Sel->Count(), 0);
  EXPECT_FALSE(Sel->IsOpen());
  ASSERT_TRUE(Sel->Insert(std::string("4001")));
  const std::string first = Sel->GetTableName();
  EXPECT_EQ(first.front(), '<');
  EXPECT_EQ(first.back(), '>');
  // The same parcel by its number, or by its id, is refused; an unknown one too.
  tPlotID p101;
  p101.CadNumber = 600001;
  p101.PlotNumber.Make(101, 0, 0);
  EXPECT_FALSE(Sel->Insert(p101, dcPozemkova));
  EXPECT_FALSE(Sel->Insert(std::string("4001")));
  EXPECT_FALSE(Sel->Insert(std::string("9999")));
  tPlotID p102;
  p102.CadNumber = 600001;
  p102.PlotNumber.Make(102, 2, 0);
  EXPECT_TRUE(Sel->Insert(p102, dcPozemkova));
  EXPECT_EQ(Sel->Count(), 2);
  // The number is found whatever its kind of numbering; the extent comes from the area object.
  EXPECT_TRUE(Sel->Exists(p102));
  p102.PlotNumber.Make(102, 0, 0);
  EXPECT_FALSE(Sel->Exists(p102));
  tSelectPlotRec rec;
  ASSERT_TRUE(Sel->ReadRecord("4002", rec));
  EXPECT_EQ(rec.SelPlot.Number, Parcel("4002").EntNumber);
  EXPECT_EQ(rec.KindNum, dcPozemkova);
  EXPECT_GT(rec.Rect.P2.Y, rec.Rect.P1.Y);
  EXPECT_GT(rec.Rect.P2.X, rec.Rect.P1.X);
  Sel->Delete("4001");
  Sel->Delete("4002");
  // Found empty, the selection closes; the next one is a new table.
  EXPECT_EQ(Sel->Count(), 0);
  EXPECT_FALSE(Sel->IsOpen());
  Layer->Cfg()->SetMaxSelePlots(1);
  EXPECT_TRUE(Sel->Insert(std::string("4003")));
  EXPECT_NE(Sel->GetTableName(), first);
  EXPECT_FALSE(Sel->Insert(std::string("4004")));
  EXPECT_EQ(Sel->LastErr(), "Dosaženo max. počtu parcel výběru !");
  EXPECT_EQ(Sel->Count(), 1);
}

TEST_F(ParSelect, TheRectangleReadGivesTheSelectedParcelsItMeets) {
  for (const char* id : {"4001", "4002", "4006"}) ASSERT_TRUE(Sel->Insert(std::string(id)));
  const auto read = [&](const TMapRectF& R) {
    std::set<std::int32_t> out;
    EXPECT_EQ(Sel->ReadObjectsRect([&](const Ref<IGrfObject>& O, bool&) { out.insert(O->Number()); }, R), 0);
    return out;
  };
  EXPECT_EQ(read(TMapRectF{}), (std::set<std::int32_t>{4001, 4002, 4006}));
  // A small rectangle inside one parcel meets that parcel alone.
  const TParFixtureParcel& p = Parcel("4002");
  Ref<IGrfObject> area = Layer->GetPlotObject(p.EntNumber);
  ASSERT_TRUE(area);
  const TMapRectF b = MapRectBounds(area->Rect(0));
  const TMapCoordF c{(b.P1.Y + b.P2.Y) / 2, (b.P1.X + b.P2.X) / 2};
  const std::set<std::int32_t> near = read(TMapRectF{{c.Y - 0.1, c.X - 0.1}, {c.Y + 0.1, c.X + 0.1}, 0});
  EXPECT_TRUE(near.count(4002));
  EXPECT_FALSE(near.count(4006));
  // Far away: none.
  EXPECT_TRUE(read(TMapRectF{{b.P2.Y + 5000, b.P2.X + 5000}, {b.P2.Y + 5001, b.P2.X + 5001}, 0}).empty());
  // The group of the selection holds the three areas.
  auto group = MakeRef<tObjGroup>();
  Layer->GetPlotSeleGroup(group, pmNone, "");
  EXPECT_EQ(group->ObjectCount(), 3);
}

TEST_F(ParSelect, StoredSelectionsAreAssignedJoinedAndIntersected) {
  Store("A", {"4001", "4002"});
  Store("B", {"4002", "4003"});
  Store("C", {"4006"});
  const auto e = [&](const char* Id) { return Parcel(Id).EntNumber; };
  ASSERT_TRUE(Sel->Assign("_SPLOT_A")) << Sel->LastErr();
  EXPECT_EQ(Selected(), (std::set<std::int32_t>{e("4001"), e("4002")}));
  ASSERT_TRUE(Sel->Integration("_SPLOT_B")) << Sel->LastErr();
  EXPECT_EQ(Selected(), (std::set<std::int32_t>{e("4001"), e("4002"), e("4003")}));
  std::vector<std::int32_t> removed;
  ASSERT_TRUE(Sel->Intersection("_SPLOT_B", removed)) << Sel->LastErr();
  EXPECT_EQ(Selected(), (std::set<std::int32_t>{e("4002"), e("4003")}));
  EXPECT_EQ(removed, std::vector<std::int32_t>{e("4001")});
  // With a disjoint selection nothing stays, and every former parcel is reported removed.
  ASSERT_TRUE(Sel->Intersection("_SPLOT_C", removed)) << Sel->LastErr();
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(std::set<std::int32_t>(removed.begin(), removed.end()), (std::set<std::int32_t>{e("4002"), e("4003")}));
  // A stored table that is not there fails with the engine's reason.
  ASSERT_TRUE(Sel->Assign("_SPLOT_A"));
  EXPECT_FALSE(Sel->Integration("_SPLOT_Missing"));
  EXPECT_FALSE(Sel->LastErr().empty());
  // A name with a quote stays one identifier: it cannot close the statement's name.
  EXPECT_FALSE(Sel->Integration("_SPLOT_A\" WHERE 1=0; --"));
  EXPECT_EQ(Sel->Count(), 2);
}

TEST_F(ParSelect, TheSelectionIsStoredUnderACheckedNameAndListed) {
  ASSERT_TRUE(Sel->Insert(std::string("4001")));
  ASSERT_TRUE(Sel->Insert(std::string("4002")));
  std::string error;
  int asked = 0;
  const auto yes = [&] { ++asked; return true; };
  const auto no = [&] { ++asked; return false; };
  EXPECT_EQ(StoreSelePlot(*Sel, "DATA", "park", yes, error), TSeleStoreResult::Stored) << error;
  EXPECT_EQ(asked, 0);
  // Names the database does not take, or with a quote, are refused before anything is written.
  for (const char* bad : {"", "a\"b", "a/b", "a\\b"})
    EXPECT_EQ(StoreSelePlot(*Sel, "DATA", bad, yes, error), TSeleStoreResult::BadName) << bad;
  // A table of that name that is no selection is not overwritten.
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "_SPLOT_lst", "", PlotLstFields, PlotLstIndices, TParFile::TableInfo(),
                               true, ""));
  EXPECT_EQ(StoreSelePlot(*Sel, "DATA", "lst", yes, error), TSeleStoreResult::NameUsed);
  EXPECT_EQ(asked, 0);
  // Storing again under the same name asks; no keeps the old rows.
  Sel->Delete("4002");
  EXPECT_EQ(StoreSelePlot(*Sel, "DATA", "park", no, error), TSeleStoreResult::Kept);
  EXPECT_EQ(asked, 1);
  auto stored = StoredSelePlots("DATA");
  const auto park = [&] {
    return *std::find_if(stored.begin(), stored.end(), [](const TStoredSelePlot& S) { return S.Name == "park"; });
  };
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(park().Count, 2);
  EXPECT_TRUE(park().OpenError.empty());
  EXPECT_GT(park().Created, 0);
  EXPECT_EQ(StoreSelePlot(*Sel, "DATA", "park", yes, error), TSeleStoreResult::Stored) << error;
  stored = StoredSelePlots("DATA");
  EXPECT_EQ(park().Count, 1);
  // The table of another definition is listed with its open error and no count.
  const auto lst = *std::find_if(stored.begin(), stored.end(), [](const TStoredSelePlot& S) { return S.Name == "lst"; });
  EXPECT_FALSE(lst.OpenError.empty());
  // The stored selection loads back.
  Sel->Clear();
  ASSERT_TRUE(Sel->Assign("_SPLOT_park")) << Sel->LastErr();
  EXPECT_EQ(Selected(), (std::set<std::int32_t>{Parcel("4001").EntNumber}));
}

TEST(ParSelectText, FindTextsAreSplitIntoAreaAndNumber) {
  struct TCase {
    const char* Text;
    bool Ok;
    const char* Name;
    std::uint32_t Tribe;
    std::uint16_t Sap;
    std::uint8_t Part;
  } const cases[] = {
      {"Zelená 12", true, "Zelená", 12, 0, 0},  {"Zelená 12/3", true, "Zelená", 12, 3, 0},
      {"Zelená 12/3/4", true, "Zelená", 12, 3, 4}, {"  Zel   7  ", true, "Zel", 7, 0, 0},
      {"12/3", false, "", 12, 3, 0},            {"Zelená x/3", false, "Zelená", 0, 3, 0},
      {"Zelená 12/99999", true, "Zelená", 12, 65535, 0}, {"", false, "", 0, 0, 0},
  };
  for (const TCase& c : cases) {
    std::string name;
    TPlotNumber n;
    EXPECT_EQ(ParseParFindText(c.Text, name, n), c.Ok) << c.Text;
    EXPECT_EQ(name, c.Name) << c.Text;
    EXPECT_EQ(n.Tribe, c.Tribe) << c.Text;
    EXPECT_EQ(n.Sap, c.Sap) << c.Text;
    EXPECT_EQ(n.Part, c.Part) << c.Text;
  }
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

using namespace partest;

// The selected parcels saved as a graphic file: the file holds the drawing's palette, the
// parcels' level and one area per selected parcel with the selected parcels' style and the
// parcel's own boundary; a second save of the same name replaces the file instead of adding.
TEST_F(ParSelect, TheSelectionIsSavedAsAGraphicFile) {
  RegisterNVObjectClasses();
  for (const char* id : {"4001", "4006"}) ASSERT_TRUE(Sel->Insert(std::string(id)));
  const std::string session = TablesJIV()->DefaultSession();
  TSeleGrfResult r = SaveSelePlotsToGrf(*Layer, session, "DATA", "Vystup", pmNone);
  ASSERT_TRUE(r.Opened) << r.OpenError;
  EXPECT_TRUE(r.PaletteWritten);
  EXPECT_TRUE(r.LevelsWritten);
  EXPECT_TRUE(r.Read);
  EXPECT_EQ(r.Saved, 2);
  EXPECT_TRUE(r.Failed.empty());

  const TPileAttr sele = Layer->Cfg()->SeleAttr();
  const auto readBack = [&](std::map<std::int32_t, TLines>& Areas) {
    TJivError error;
    const Ref<IGrfFile> f = TGrfFile::FreeOpen(ltGrf, session, "DATA", "Vystup", "", 0, "", TjivTableOpenOptions{}, error);
    ASSERT_TRUE(f) << JivErrorText(error);
    ASSERT_TRUE(f->ObjectExists(130, 0, 0, 0)) << "no palette";
    ASSERT_TRUE(f->ObjectExists(128, 0, 0, 0)) << "no levels";
    std::string log;
    const Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
    ASSERT_TRUE(levels) << "no levels: " << log;
    EXPECT_EQ(levels->LevelCount(), 1);
    EXPECT_EQ(levels->GetLevelName(3), "Hranice parcel");
    f->ReadObjects(pmNone, "", TGrfReadProc([&](const Ref<IGrfObject>& O) {
      if (O->Idt().Kind < 1 || O->Idt().Kind > 9) return;
      EXPECT_EQ(O->Idt().Kind, 3);
      EXPECT_EQ(O->Idt().Level, 3);
      const Ref<IObjAreaDisplay> a = QueryInterface<IObjAreaDisplay>(O);
      ASSERT_TRUE(a);
      const TAreaDisplayRec d = a->AreaDisplay();
      EXPECT_EQ(d.OutlineColor, sele.LineColor);
      EXPECT_EQ(d.OutlineDashStyle, sele.LineStyle);
      EXPECT_EQ(d.FillingMode, sele.FillingUse ? dmStandard : dmNone);
      EXPECT_EQ(d.FillingHatchStyle, sele.FillingStyle);
      Areas[O->Number()] = O->BasicContour();
    }));
    f->Close();
  };
  std::map<std::int32_t, TLines> areas;
  readBack(areas);
  ASSERT_EQ(areas.size(), 2u);
  // Each written boundary is its parcel's: the same rings as the parcel layer's own area object.
  for (const char* id : {"4001", "4006"}) {
    const Ref<IGrfObject> own = Layer->GetPlotObject(Parcel(id).EntNumber);
    ASSERT_TRUE(own);
    const TLines rings = own->BasicContour();
    const bool found = std::any_of(areas.begin(), areas.end(), [&](const auto& A) {
      if (A.second.size() != rings.size()) return false;
      for (std::size_t i = 0; i < rings.size(); ++i)
        if (A.second[i].size() != rings[i].size() || !(A.second[i].front() == rings[i].front())) return false;
      return true;
    });
    EXPECT_TRUE(found) << "parcel " << id << " is not in the file with its boundary";
  }
  // The parcel layer's own objects keep their display.
  EXPECT_EQ(Layer->GetPlotObject(Parcel("4001").EntNumber)->Idt().Kind, 3);

  Sel->Clear();
  ASSERT_TRUE(Sel->Insert(std::string("4002")));
  r = SaveSelePlotsToGrf(*Layer, session, "DATA", "Vystup", pmNone);
  ASSERT_TRUE(r.Opened) << r.OpenError;
  EXPECT_EQ(r.Saved, 1);
  areas.clear();
  readBack(areas);
  EXPECT_EQ(areas.size(), 1u) << "the second save added to the first file";
}

// Where the dialog's answer leads: a local file is its folder and name, a network answer the two
// parts of "<database>-><table>"; a text naming no table leads nowhere.
TEST_F(ParSelect, TheSaveTargetsAreSplitIntoDatabaseAndTable) {
  std::string session, database, table;
  ASSERT_TRUE(SeleGrfTargetNames(SeleSaveLocal, (Work / "vystup.nx3").string(), session, database, table));
  EXPECT_EQ(database, Work.string());
  EXPECT_EQ(table, "vystup");
  EXPECT_FALSE(session.empty());
  ASSERT_TRUE(SeleGrfTargetNames(SeleSaveNetwork, "REFDB->Parcely", session, database, table));
  EXPECT_EQ(database, "REFDB");
  EXPECT_EQ(table, "Parcely");
  EXPECT_EQ(session, TablesJIV()->DefaultSession());
  EXPECT_FALSE(SeleGrfTargetNames(SeleSaveNetwork, "", session, database, table));
  EXPECT_TRUE(TfrmSeleSave::LocalNameAccepted((Work / "vystup.nx3").string()));
  EXPECT_FALSE(TfrmSeleSave::LocalNameAccepted((Work / " vystup.nx3").string()));
}

// The save dialog closes with Ok only on a name it can write: an empty name or a local file whose
// name is no table name keeps it open; the network choice needs the reference files' layer; a
// change of the choice empties the name.
TEST_F(ParSelect, TheSaveDialogTakesOnlyANameItCanWrite) {
  TfrmSeleSave dlg(nullptr);
  EXPECT_TRUE(dlg.LokalRad()->isChecked());
  EXPECT_FALSE(dlg.SitRad()->isEnabled()) << "no reference files' layer here";
  const struct {
    const char* Name;
    bool InWork;  // a file of the test's folder
    bool Closes;
  } cases[] = {{"", false, false}, {"   ", false, false}, {" vystup.nx3", true, false}, {"vystup.nx3", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dlg.setResult(mrNone);
    const std::string name = c.InWork ? (Work / c.Name).string() : std::string(c.Name);
    dlg.SourceFileName()->setEditText(QString::fromStdString(name));
    dlg.OkBtnClick();
    EXPECT_EQ(dlg.ModalResult() == mrOk, c.Closes);
  }
  dlg.SitRad()->setEnabled(true);
  dlg.SitRad()->setChecked(true);
  EXPECT_TRUE(dlg.SourceFileName()->currentText().isEmpty());
}

}  // namespace
}  // namespace korvi
