// The active-area toolbar's commands over a real maintenance graphic file: the selected objects
// assigned to the active area (a surface stored again under it, never lost when a write is
// refused; an area object of another level given a surface of its outline), the surfaces of an
// area found as the new selection, the display filter set and cleared, and the area list's filter
// mode checking the areas of a filter and writing the checked ones back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <limits>
#include <map>
#include <set>

#include "greenery/maintenance/F_UdrzbaBrw.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/Tb_Udrzba.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"

namespace korvi::udrzbatest::toolbar {

using TKey = std::tuple<int, int, std::int32_t, std::int32_t>;  // kind, level, specif, number

class TCommandsBar : public TTbUdrzba {
public:
  using TTbUdrzba::TTbUdrzba;
  std::int32_t Choice = 0;  // 0: the area list is cancelled
  bool FilterConfirmed = true;
  std::string FilterChosen;
  bool Answer = true;
  std::string FailAt;  // the reassignment's write that is refused
  std::vector<std::string> Said;

protected:
  std::string AreaName(std::int32_t Id) override { return "Oblast " + std::to_string(Id); }
  bool ChooseArea(std::int32_t& Id) override {
    Said.push_back("choose");
    if (Choice == 0) return false;
    Id = Choice;
    return true;
  }
  bool ChooseFilter(std::string& Filter) override {
    if (!FilterConfirmed) return false;
    Filter = FilterChosen;
    return true;
  }
  void Warning(const std::string& Text) override { Said.push_back("warning " + Text); }
  void Error(const std::string& Text) override { Said.push_back("error " + Text); }
  bool Question(const std::string& Text) override {
    Said.push_back("question " + Text);
    return Answer;
  }
  void MapWarning(const std::string& Key, const std::string& Text) override {
    Said.push_back("map warning " + Key + "|" + Text);
  }
  bool MapConfirm(const std::string& Key, const std::string& Text) override {
    Said.push_back("map confirm " + Key + "|" + Text);
    return Answer;
  }
  bool Written(const char* Step, bool Result) override { return Result && FailAt != Step; }
  bool Busy() override { return false; }
  bool Blocked() override { return false; }
};

class ToolBarCommands : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    RegisterNVObjectClasses();
    TUdrzbaToolBarHooks& h = UdrzbaToolBarHooks();
    h = TUdrzbaToolBarHooks{};
    h.ActiveTableName = [] { return std::string("Udrzba"); };
    h.ActiveLevel = [] { return std::uint16_t{210}; };
    h.ActiveFile = [this] { return Grf(); };
    h.SelectCount = [this] { return static_cast<int>(Selection.size()); };
    h.Selected = [this] { return Selection; };
    h.ClearSelection = [this] {
      Selection.clear();
      ++Cleared;
    };
    h.SetSelection = [this](const std::vector<TGrfIdt>& Found, bool Join) {
      if (!Join) Selection.clear();
      Selection.insert(Selection.end(), Found.begin(), Found.end());
    };
    h.ViewSelection = [this] { ++Viewed; };
    h.RedrawFiltered = [this] { ++Redrawn; };
    h.ActiveFilter = [this] { return Filter; };
    h.SetActiveFilter = [this](const std::string& F) { Filter = F; };
    h.FileAccess = [this](const std::string& Table) {
      AccessAsked = Table;
      return Access;
    };
    Bar = std::make_unique<TCommandsBar>(nullptr);
    Bar->Init();
    Bar->SetProperties();
  }
  void TearDown() override {
    Bar.reset();
    UdrzbaToolBarHooks() = TUdrzbaToolBarHooks{};
    MaintenanceFixture::TearDown();
  }
  Ref<IGrfFile> Grf() {
    TJivError e;
    return TGrfFile::FreeOpen(ltGrf, "eng", "DATA", "Udrzba", "", 0, "",
                              TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion,
                                                   ooTestRecordSize, ooTestFields, ooTestIndices},
                              e);
  }
  // An area object (a square of the side given) or a point, stored under its identity.
  TGrfIdt Put(std::uint8_t Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number, double Side = 10) {
    const Ref<IGrfFile> g = Grf();
    EXPECT_TRUE(g);
    Ref<IMapObject> obj;
    if (Kind == 3) {
      auto a = MakeRef<tObjArea>();
      a->SetElementCount(1);
      a->SetElementCoords(0, TDynCoordFArray{{0, 0}, {Side, 0}, {Side, Side}, {0, Side}, {0, 0}});
      obj = Ref<IMapObject>(a);
    } else {
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(TMapCoordF{1, 2});
      obj = Ref<IMapObject>(p);
    }
    const TGrfIdt idt = TGrfIdt::Make(Kind, Level, Specif, Number);
    obj->SetIdt(idt);
    EXPECT_TRUE(g->ObjectInsert(obj, true)) << GrfIdtText(idt);
    g->Close();
    return idt;
  }
  // Every stored object: its key and the area of its outline (0 for no area object).
  std::map<TKey, double> Stored() {
    std::map<TKey, double> r;
    const Ref<IGrfFile> g = Grf();
    for (std::uint8_t kind = 1; kind <= 9; ++kind)
      g->ReadObjects(pmNone, "", TGrfIdt::Make(kind, 0, std::numeric_limits<std::int32_t>::min(), 0),
                     TGrfIdt::Make(kind, 65535, std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::max()),
                     "", TGrfReadProc([&](const Ref<IGrfObject>& O) {
                       const TGrfIdt i = O->Idt();
                       auto* area = dynamic_cast<tObjArea*>(O.get());
                       r[{i.Kind, i.Level, i.Specif, i.Number}] = area ? area->AreaSize() : 0;
                     }));
    g->Close();
    return r;
  }

  std::unique_ptr<TCommandsBar> Bar;
  std::vector<TGrfIdt> Selection;
  std::string Filter, AccessAsked;
  bool Access = true;
  int Cleared = 0, Viewed = 0, Redrawn = 0;
};

TEST_F(ToolBarCommands, AssigningStoresTheSurfaceUnderTheAreaAndOutlinesAnAreaObject) {
  Selection = {Put(3, 210, 3, 1, 10), Put(3, 50, 0, 7, 4), Put(1, 50, 0, 8), Put(3, 210, 5, 2, 6)};
  Bar->SetAktivniUdrzba(5);
  ForgetArchive();
  Bar->A_ApplyUdrzbaExecute();
  EXPECT_EQ(AccessAsked, "Udrzba");
  EXPECT_EQ(Bar->Said, (std::vector<std::string>{"question Zařadit objekt/y do aktivní oblasti údržby ?"}));
  // The surface of area 3 is area 5's now (a new number there), the lawn stays and has a surface
  // of its outline in area 5, the point and area 5's own surface are left.
  EXPECT_EQ(Stored(), (std::map<TKey, double>{{{3, 50, 0, 7}, 16},
                                              {{1, 50, 0, 8}, 0},
                                              {{3, 210, 5, 2}, 36},
                                              {{3, 210, 5, 3}, 100},
                                              {{3, 210, 5, 4}, 16}}));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"Záměna příslušnosti k oblasti údržby"}));
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_TRUE(Archive->Outside.empty());
  EXPECT_EQ(Cleared, 1);
  EXPECT_TRUE(Selection.empty());
}

TEST_F(ToolBarCommands, ARefusedWriteLeavesTheSurfaceWhereItWas) {
  for (const char* step : {"add", "delete", "commit"}) {
    SCOPED_TRACE(step);
    Selection = {Put(3, 210, 3, 1, 10)};
    Bar->SetAktivniUdrzba(5);
    Bar->FailAt = step;
    Bar->Said.clear();
    Bar->A_ApplyUdrzbaExecute();
    EXPECT_EQ(Stored(), (std::map<TKey, double>{{{3, 210, 3, 1}, 100}}));
    ASSERT_EQ(Bar->Said.size(), 2u);
    EXPECT_EQ(Bar->Said[1], "error Tyto objekty se nepodařilo zařadit do aktivní oblasti údržby:\r" +
                                GrfIdtText(TGrfIdt::Make(3, 210, 3, 1)));
    Grf()->ObjectDelete(TGrfIdt::Make(3, 210, 3, 1));
  }
}

TEST_F(ToolBarCommands, AssigningStopsWithoutAreaAccessOrConsent) {
  Selection = {Put(3, 210, 3, 1)};
  const std::map<TKey, double> before = Stored();
  const struct {
    const char* What;
    std::int32_t Active, Choice;
    bool Access, Answer;
    std::vector<std::string> Said;
  } cases[] = {
      {"no active area, the list cancelled", 0, 0, true, true, {"choose"}},
      {"the access refused", 5, 0, false, true, {"warning Nemáte právo aktivního přístupu k databázím údržby Udrzba"}},
      {"the question declined", 5, 0, true, false, {"question Zařadit objekt/y do aktivní oblasti údržby ?"}},
  };
  for (const auto& c : cases) {
    Bar = std::make_unique<TCommandsBar>(nullptr);
    Bar->Init();
    Bar->SetProperties();
    Bar->SetAktivniUdrzba(c.Active);
    Bar->Choice = c.Choice;
    Bar->Answer = c.Answer;
    Access = c.Access;
    Bar->A_ApplyUdrzbaExecute();
    EXPECT_EQ(Bar->Said, c.Said) << c.What;
    EXPECT_EQ(Stored(), before) << c.What;
    EXPECT_EQ(Cleared, 0) << c.What;
  }
  // An area chosen when none was active is the one assigned to.
  Bar = std::make_unique<TCommandsBar>(nullptr);
  Bar->Init();
  Bar->SetProperties();
  Bar->Choice = 7;
  Access = true;
  Bar->A_ApplyUdrzbaExecute();
  EXPECT_EQ(Bar->AktivniUdrzba(), 7);
  EXPECT_EQ(Stored(), (std::map<TKey, double>{{{3, 210, 7, 1}, 100}}));
}

TEST_F(ToolBarCommands, FindingMakesTheAreasSurfacesTheSelection) {
  const TGrfIdt a = Put(3, 210, 5, 1), b = Put(3, 210, 5, 4), point = Put(1, 210, 5, 2);
  const TGrfIdt other = Put(3, 210, 3, 1), lawn = Put(3, 50, 5, 9);
  Bar->Choice = 5;
  Bar->A_FindUdrzbaExecute();
  // Nothing was selected: no question, the area's objects of every kind, the view on them.
  EXPECT_EQ(Bar->Said, (std::vector<std::string>{"choose"}));
  EXPECT_EQ(Selection, (std::vector<TGrfIdt>{point, a, b}));
  EXPECT_EQ(Viewed, 1);
  // With a selection the user is asked whether to add to it.
  for (const bool join : {true, false}) {
    Selection = {other};
    Bar->Said.clear();
    Bar->Answer = join;
    Bar->A_FindUdrzbaExecute();
    EXPECT_EQ(Bar->Said, (std::vector<std::string>{"choose",
                                                   "map confirm Výběr objektů údržby\\Přidat k existujícímu výběru|"
                                                   "Nalezeno 3 objektů.\rPřidat k existujícímu výběru ?"}));
    EXPECT_EQ(Selection, join ? (std::vector<TGrfIdt>{other, point, a, b}) : (std::vector<TGrfIdt>{point, a, b}));
  }
  // An area without surfaces warns and keeps the selection; a cancelled list does nothing.
  Selection = {lawn};
  Bar->Said.clear();
  Bar->Choice = 9;
  Bar->A_FindUdrzbaExecute();
  EXPECT_EQ(Bar->Said, (std::vector<std::string>{
                           "choose", "map warning Výběr objektů údržby\\Nenalezení objektů|Nenalezen žádný objekt!"}));
  EXPECT_EQ(Selection, (std::vector<TGrfIdt>{lawn}));
  Bar->Choice = 0;
  Bar->A_FindUdrzbaExecute();
  EXPECT_EQ(Selection, (std::vector<TGrfIdt>{lawn}));
  EXPECT_EQ(Viewed, 3);
}

TEST_F(ToolBarCommands, TheFilterIsSetAndClearedAndRedrawnOnlyWhenChanged) {
  const std::string five = "((Level<>210))or(((Level=210))and((Specif=5)))";
  const std::string fiveSeven = "((Level<>210))or(((Level=210))and((Specif=5)or(Specif=7)))";
  const struct {
    const char* What;
    std::string Before;
    bool Confirmed;
    std::string Chosen, After;
    int Redrawn;
  } cases[] = {
      {"set", "", true, fiveSeven, fiveSeven, 1},
      {"changed", five, true, fiveSeven, fiveSeven, 1},
      {"the same", five, true, five, five, 0},
      {"cleared in the list", five, true, "", "", 1},
      {"the list cancelled over a filter", five, false, fiveSeven, "", 1},
      {"the list cancelled over none", "", false, five, "", 0},
  };
  for (const auto& c : cases) {
    Filter = c.Before;
    Redrawn = 0;
    Bar->FilterConfirmed = c.Confirmed;
    Bar->FilterChosen = c.Chosen;
    Bar->A_FilterUdrzbaExecute();
    EXPECT_EQ(Filter, c.After) << c.What;
    EXPECT_EQ(Redrawn, c.Redrawn) << c.What;
    // The command shows checked while a filter is on.
    Bar->UpdateControls();
    EXPECT_EQ(Bar->A_FilterUdrzba()->isChecked(), !c.After.empty()) << c.What;
  }
}

TEST_F(ToolBarCommands, TheCommandsAreOfferedOnTheSurfacesLevelAssignmentWithASelection) {
  Bar->UpdateControls();
  for (QAction* a : {Bar->A_FindUdrzba(), Bar->A_SelectUdrzba(), Bar->A_FilterUdrzba()})
    EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->objectName().toStdString();
  EXPECT_TRUE(Bar->A_ApplyUdrzba()->isVisible());
  EXPECT_FALSE(Bar->A_ApplyUdrzba()->isEnabled()) << "nothing is selected";
  Selection = {TGrfIdt::Make(3, 50, 0, 1)};
  Bar->UpdateControls();
  EXPECT_TRUE(Bar->A_ApplyUdrzba()->isEnabled());
  UdrzbaToolBarHooks().ActiveLevel = [] { return std::uint16_t{120}; };
  Bar->UpdateControls();
  for (QAction* a : {Bar->A_FindUdrzba(), Bar->A_SelectUdrzba(), Bar->A_ApplyUdrzba(), Bar->A_FilterUdrzba()}) {
    EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  }
}

// --- the area list's filter mode ---

class AreaFilterList : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    TJivError e;
    Areas = TUdrzbaFile::Open(TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize},
                              e);
    ASSERT_TRUE(Areas) << JivErrorText(e);
    for (std::int32_t id : {3, 5, 7}) {
      TUdrzbaRec r;
      r.Id = id;
      r.Nazev = "Oblast " + std::to_string(id);
      ASSERT_TRUE(Areas->AddRec(r));
    }
  }
  void TearDown() override {
    Areas->Close();
    Areas = nullptr;
    MaintenanceFixture::TearDown();
  }
  static void OnModal(std::function<void(TUdrzbaBrw&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TUdrzbaBrw*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
  }
  // The areas whose rows show checked (the main column's text asked first, as painting does).
  static std::set<std::int32_t> Checked(TUdrzbaBrw& D) {
    std::set<std::int32_t> r;
    QAbstractItemModel* m = D.Grid()->model();
    const int main = D.Grid()->Header().MainColumn();
    for (int row = 0; row < m->rowCount(); ++row) {
      const QModelIndex i = m->index(row, main);
      (void)i.data(Qt::DisplayRole);
      if (i.data(Qt::CheckStateRole).toInt() == Qt::Checked)
        r.insert(m->index(row, 0).data().toString().toInt());
    }
    return r;
  }
  // The row of the area checked or unchecked as the user's click does.
  static void Click(TUdrzbaBrw& D, std::int32_t Id) {
    for (PVirtualNode n = D.Grid()->GetFirst(); n; n = D.Grid()->GetNext(n)) {
      const void* rec = nullptr;
      if (D.Grid()->GetRecordPointer(n, rec) && rec &&
          D.Grid()->DataSource()->GetTrueValue(rec, "Id").AsInteger() == Id) {
        D.Grid()->SetCheckState(n, IsChecked(n->CheckState) ? csUncheckedNormal : csCheckedNormal);
        return;
      }
    }
    ADD_FAILURE() << "no row of area " << Id;
  }
  Ref<IUdrzbaFile> Areas;
};

TEST_F(AreaFilterList, TheFiltersAreasShowCheckedAndTheCheckedOnesAreWrittenBack) {
  std::string filter = "((Level<>210))or(((Level=210))and((Specif=5)))";
  OnModal([](TUdrzbaBrw& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Filtr objektů oblastí údržby");
    EXPECT_EQ(Checked(d), (std::set<std::int32_t>{5}));
    EXPECT_TRUE(d.NastavPlatnostVseBtn()->isVisible());
    EXPECT_FALSE(d.InsertBtn()->isVisible());
    Click(d, 7);
    EXPECT_EQ(d.Sele(), (std::set<std::int32_t>{5, 7}));
    EXPECT_EQ(d.FilterCountPnl()->text().toStdString(), "2");
    EXPECT_EQ(Checked(d), (std::set<std::int32_t>{5, 7}));
    d.SetModalResult(mrOk);
  });
  ASSERT_TRUE(TUdrzbaBrw::NastaveniFiltruObjektu(filter));
  EXPECT_EQ(filter, "((Level<>210))or(((Level=210))and((Specif=5)or(Specif=7)))");

  // All checked, then none: the filter becomes empty.
  OnModal([](TUdrzbaBrw& d) {
    d.NastavPlatnostVseBtnClick();
    EXPECT_EQ(Checked(d), (std::set<std::int32_t>{3, 5, 7}));
    EXPECT_EQ(d.FilterCountPnl()->text().toStdString(), "3");
    d.ZrusPlatnostVseBtnClick();
    EXPECT_TRUE(Checked(d).empty());
    d.SetModalResult(mrOk);
  });
  ASSERT_TRUE(TUdrzbaBrw::NastaveniFiltruObjektu(filter));
  EXPECT_EQ(filter, "");

  // A cancelled list keeps the text; a filter that is not one of areas starts with none checked.
  filter = "(Specif=x)";
  OnModal([](TUdrzbaBrw& d) {
    EXPECT_TRUE(Checked(d).empty());
    Click(d, 3);
  });
  EXPECT_FALSE(TUdrzbaBrw::NastaveniFiltruObjektu(filter));
  EXPECT_EQ(filter, "(Specif=x)");
}

}  // namespace korvi::udrzbatest::toolbar
