// The list of a graphic file's objects over the vector layer on the embedded engine: the check
// column against the layer's selection, only the selected objects in their temporary table, the
// popup menu's selection commands with and without a usable filter against sets computed here,
// the identity range of the list, the focused object as the layer's work and its localisation,
// and which object actions the toolbar offers.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <random>
#include <set>
#include <tuple>

#include "base/R_Log.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/browser/Br_Grf.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "mapview/tests/ViewTestKit.h"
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
constexpr int ObjectCount = 300;

class TPaint : public viewkit::TPaintDouble, public virtual IPaintMgr, public virtual IViewDrawingReport {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
  void DrawingReportClear() override {}
  void DrawingReportAdd(const std::string&) override {}
};

class TRegistry : public layertest::TLayerTestRegistry {
public:
  TRegistry() {
    Cache = GrfCache;
    ObjPaint = Paint;
    ViewPaintMgr = Paint;
  }
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
  Ref<TPaint> Paint = MakeRef<TPaint>();
};

// An application that offers the actions it is told to, accepts those it is told to and records
// what it runs; deleting takes the layer's work object out of the file, as the layer's command does.
class TActionApp : public TGrfAppInterface {
public:
  explicit TActionApp(Ref<IGrfAppEnv> Env) : TGrfAppInterface(std::move(Env)) {}
  bool ActionExists(TDBAction A) override { return Exists.count(A) > 0; }
  bool AcceptAction(TDBAction A, std::string& LogText) override {
    LogText = Accepted.count(A) ? "" : "nelze";
    return Accepted.count(A) > 0;
  }
  void ActionExecute(TDBAction A) override {
    Executed.push_back(A);
    if (A == dbaDelete && OnDelete) OnDelete();
  }
  std::set<TDBAction> Exists, Accepted;
  std::vector<TDBAction> Executed;
  std::function<void()> OnDelete;
};

using TKey = std::tuple<int, int, int, int>;
TKey Key(const TGrfIdt& I) { return {I.Kind, I.Level, I.Specif, I.Number}; }
using TKeys = std::set<TKey>;

class GrfBrowser : public tablestest::TablesFixture {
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
    Reg->GrfCache->Activate();
    SetMapInterface(Reg);
    Layer = TLayerGRF::CreateWithCfg();
    Layer->Activate();
    MakeFile();
    TGrfBrwHooks& h = GrfBrwHooks();
    h.Layer = [this] { return Ref<ILayerGrfApp>(Layer); };
    h.SelectFile = [this] { return Layer->SelectFile(); };
    h.WorkActivate = [this](const std::string& W, const std::string& T, const std::string& P, const TGrfIdt& I) {
      Layer->Work().WorkActivate(W, T, P, I);
    };
    h.WorkDeactivate = [this](const std::string& W) { Layer->Work().WorkDeactivate(W); };
    h.Localize = [this](const Ref<IGrfObject>& O) { Localized.push_back(O); };
    h.LayerAction = [](TDBAction A) { return A == dbaDelete; };
  }
  void TearDown() override {
    Brw.reset();
    // The application holds the layer's services: the default one comes back.
    if (Actions) Layer->SetApp(MakeRef<TGrfAppInterface>(Layer->NewAppEnv()));
    Actions = nullptr;
    GrfBrwHooks() = TGrfBrwHooks{};
    File = nullptr;
    Localized.clear();
    Layer->Deactivate();
    Layer = nullptr;
    Reg->GrfCache->Deactivate();
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  // "Park": the levels 1 to 4 and 300 lines and areas spread over them, with identities that
  // are not in order of writing.
  void MakeFile() {
    Ref<IGrfFile> f = Layer->CreateGrfFile("Park", "", {});
    ASSERT_TRUE(f);
    Ref<INVLevels> levels = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    ASSERT_TRUE(levels);
    for (std::uint16_t l = 1; l <= 4; ++l) levels->AddLevel(l, "Vrstva " + std::to_string(l));
    ASSERT_TRUE(f->ObjectWrite(levels, true));
    std::mt19937 rnd(17);
    for (int i = 0; i < ObjectCount; ++i) {
      const TGrfKind kind = i % 3 == 0 ? 3 : 2;
      const auto level = static_cast<std::uint16_t>(1 + rnd() % 4);
      const auto number = static_cast<std::int32_t>(1000 + (i * 7919) % 5003);
      const TMapCoordF p{GY0 + 10.0 * (i % 20), GX0 + 10.0 * (i / 20)};
      Ref<IGrfObject> o;
      if (kind == 2) {
        auto l = MakeRef<TObjLine>();
        l->SetElementCount(1);
        l->SetElementCoords(0, {p, TMapCoordF{p.Y + 4, p.X + 2}});
        o = l;
      } else {
        auto a = MakeRef<tObjArea>();
        a->SetElementCount(1);
        a->SetElementCoords(0, {p, TMapCoordF{p.Y + 4, p.X}, TMapCoordF{p.Y + 4, p.X + 4}, TMapCoordF{p.Y, p.X + 4}});
        o = a;
      }
      o->SetIdt(TGrfIdt::Make(kind, level, 0, number));
      ASSERT_TRUE(f->ObjectWrite(o, true));
      All.insert(Key(o->Idt()));
    }
    ASSERT_EQ(All.size(), static_cast<std::size_t>(ObjectCount));
    f = nullptr;
    Reg->GrfCache->Clear();
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    ASSERT_TRUE(Layer->IsActiveFile());
    File = Layer->ActiveFile(true);
    ASSERT_TRUE(File);
  }

  // The list as the layer's command opens it.
  void OpenBrowser(bool CanEdit = true) {
    Brw = std::make_unique<TGrfBrw>();
    ASSERT_TRUE(Brw->Open(File->FetchDataSource(), GrfFileWizards, "GRF", "Grafický soubor", CanEdit, false));
  }

  TKeys Selected() {
    TKeys r;
    Layer->SelectFile()->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) { r.insert(Key(I)); });
    return r;
  }
  // Every row of a data source, read through it.
  static TKeys Rows(const Ref<IjivDataSource>& S) {
    TKeys r;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(S->GetRecordSize()));
    S->First();
    while (S->RecordRead(rec.data(), false)) {
      r.insert(Key(reinterpret_cast<const TGrfFileRecBuf*>(rec.data())->Idt()));
      if (!S->Next()) break;
    }
    return r;
  }
  TKeys Where(const std::function<bool(const TKey&)>& Pred) {
    TKeys r;
    for (const TKey& k : All)
      if (Pred(k)) r.insert(k);
    return r;
  }
  std::vector<PVirtualNode> Nodes() {
    std::vector<PVirtualNode> r;
    for (PVirtualNode n = Brw->Grid()->GetFirst(); n; n = Brw->Grid()->GetNext(n)) r.push_back(n);
    return r;
  }
  TKey NodeKey(PVirtualNode N) {
    TGrfIdt i;
    EXPECT_TRUE(Brw->NodeIdt(N, i));
    return Key(i);
  }

  // The application double in place of the layer's own one.
  Ref<TActionApp> UseActionApp() {
    Actions = MakeRef<TActionApp>(Layer->NewAppEnv());
    Layer->SetApp(Actions);
    return Actions;
  }

  Ref<TRegistry> Reg;
  Ref<TLayerGRF> Layer;
  Ref<TActionApp> Actions;
  Ref<IGrfFile> File;
  TKeys All;
  std::unique_ptr<TGrfBrw> Brw;
  std::vector<Ref<IGrfObject>> Localized;
};

TEST_F(GrfBrowser, CheckingAndUncheckingRowsChangesTheLayersSelectionAndBack) {
  OpenBrowser();
  const std::vector<PVirtualNode> nodes = Nodes();
  ASSERT_GE(nodes.size(), 6u);
  EXPECT_EQ(Brw->Grid()->Header().MainColumn(), Brw->SelectFieldColumn());
  for (PVirtualNode n : nodes) {
    EXPECT_EQ(n->CheckType, ctCheckBox);
    EXPECT_FALSE(IsChecked(n->CheckState));
  }
  EXPECT_FALSE(Brw->SelectBtn()->isEnabled());
  EXPECT_FALSE(Brw->DeselectAllMnu()->isEnabled());

  TKeys expected;
  for (std::size_t i = 0; i < 6; i += 2) {
    Brw->Grid()->SetCheckState(nodes[i], csCheckedNormal);
    expected.insert(NodeKey(nodes[i]));
  }
  EXPECT_EQ(Selected(), expected);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(IsChecked(nodes[i]->CheckState), i % 2 == 0) << i;
  EXPECT_EQ(Brw->StatusText(1), " Vybrané: 3  ");
  EXPECT_TRUE(Brw->SelectBtn()->isEnabled());
  EXPECT_TRUE(Brw->DeselectAllMnu()->isEnabled());

  // Unchecking gives the selection back as it was.
  Brw->Grid()->SetCheckState(nodes[2], csUncheckedNormal);
  expected.erase(NodeKey(nodes[2]));
  EXPECT_EQ(Selected(), expected);
  Brw->Grid()->SetCheckState(nodes[0], csUncheckedNormal);
  Brw->Grid()->SetCheckState(nodes[4], csUncheckedNormal);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Brw->StatusText(1), "");
  EXPECT_FALSE(Brw->SelectBtn()->isEnabled());

  // A selection changed elsewhere shows in the rows.
  TGrfIdt i1;
  ASSERT_TRUE(Brw->NodeIdt(nodes[1], i1));
  Layer->SelectFile()->Insert(i1, 1);
  Brw->Grid()->RereadRecords();
  EXPECT_TRUE(IsChecked(Nodes()[1]->CheckState));
}

// The selection can change under an open list (from the map) before its rows are drawn again: a
// row's tick then says what the user wants, not which way the membership flips.
TEST_F(GrfBrowser, ATickOnARowThatTheSelectionChangedUnderMakesTheObjectWhatTheTickShows) {
  struct TCase {
    const char* Name;
    bool SelectedElsewhere;  // the object's membership after the outside change
    bool OnlySelected;       // the list narrowed to the selected before the change
    bool Tick;               // what the user sets on the row, which still shows the old state
    bool Listed;             // whether the row is still listed afterwards
  };
  const TCase cases[] = {
      {"selected elsewhere, ticked", true, false, true, true},
      {"deselected elsewhere, unticked", false, false, false, true},
      {"deselected elsewhere while only the selected are listed, unticked", false, true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Layer->SelectFile()->Clear();
    OpenBrowser();
    std::vector<PVirtualNode> nodes = Nodes();
    ASSERT_GE(nodes.size(), 3u);
    if (!c.SelectedElsewhere) {
      // Rows 0 and 1 are selected and shown ticked (only the selected: the list holds both).
      Brw->Grid()->SetCheckState(nodes[0], csCheckedNormal);
      Brw->Grid()->SetCheckState(nodes[1], csCheckedNormal);
      if (c.OnlySelected) {
        Brw->SelectBtnClick();
        ASSERT_TRUE(Brw->OnlySelected());
        nodes = Nodes();
        ASSERT_EQ(nodes.size(), 2u);
      }
    }
    PVirtualNode row = nodes[0];
    const TKey key = NodeKey(row);
    const TGrfIdt idt = TGrfIdt::Make(std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key));
    ASSERT_EQ(IsChecked(row->CheckState), !c.SelectedElsewhere);
    if (c.SelectedElsewhere)
      Layer->SelectFile()->Insert(idt, 1);
    else
      Layer->SelectFile()->Delete(idt);
    ASSERT_EQ(Selected().count(key) == 1, c.SelectedElsewhere);

    Brw->Grid()->SetCheckState(row, c.Tick ? csCheckedNormal : csUncheckedNormal);
    EXPECT_EQ(Selected().count(key) == 1, c.Tick);
    EXPECT_EQ(Rows(Brw->Grid()->DataSource()).count(key) == 1, c.Listed);
    bool found = false;
    for (PVirtualNode n : Nodes())
      if (NodeKey(n) == key) {
        found = true;
        EXPECT_EQ(IsChecked(n->CheckState), c.Tick);
      }
    EXPECT_EQ(found, c.Listed);
    Brw->Close();
    Brw.reset();
  }
}

TEST_F(GrfBrowser, OnlyTheSelectedListsExactlyTheSelectedObjectsOfTheFile) {
  OpenBrowser();
  // An empty selection: the mode stays off.
  Brw->SelectBtnClick();
  EXPECT_FALSE(Brw->OnlySelected());

  Ref<ISelectFile> sel = Layer->SelectFile();
  std::mt19937 rnd(5);
  TKeys expected;
  for (const TKey& k : All)
    if (rnd() % 7 == 0) {
      expected.insert(k);
      sel->Insert(TGrfIdt::Make(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)), 1);
    }
  // A member the file does not hold is not listed.
  sel->Insert(TGrfIdt::Make(2, 1, 0, 999999), 1);
  ASSERT_GT(expected.size(), 20u);
  Brw->UpdateActions();
  ASSERT_TRUE(Brw->SelectBtn()->isEnabled());
  Brw->SelectBtnClick();
  ASSERT_TRUE(Brw->OnlySelected());
  EXPECT_TRUE(Brw->SelectBtn()->isChecked());
  EXPECT_EQ(Brw->Caption(), "Grafický soubor - výběr - Park");
  EXPECT_FALSE(Brw->SelectAllMnu()->isEnabled());
  EXPECT_FALSE(Brw->InvertAllMnu()->isEnabled());
  const Ref<IjivDataSource> shown = Brw->Grid()->DataSource();
  ASSERT_TRUE(shown);
  EXPECT_NE(shown.get(), File->FetchDataSource().get());
  EXPECT_EQ(Rows(shown), expected);
  EXPECT_EQ(Brw->StatusText(1), " Vybrané: " + std::to_string(expected.size()) + "  ");
  for (PVirtualNode n : Nodes()) EXPECT_TRUE(IsChecked(n->CheckState));

  // The list's filter narrows the selected rows; the status counts them against all selected.
  Brw->ApplyFilter("", "Level = 2", "vrstva 2");
  TKeys level2;
  for (const TKey& k : expected)
    if (std::get<1>(k) == 2) level2.insert(k);
  EXPECT_EQ(Rows(Brw->Grid()->DataSource()), level2);
  EXPECT_EQ(Brw->StatusText(1),
            " Vybrané: " + std::to_string(level2.size()) + "/" + std::to_string(expected.size()) + "  ");
  Brw->ApplyFilter("", "", "");
  EXPECT_EQ(Rows(Brw->Grid()->DataSource()), expected);

  // Unchecking a row takes it out of the selection and of the list.
  PVirtualNode first = Nodes().front();
  const TKey gone = NodeKey(first);
  Brw->Grid()->SetCheckState(first, csUncheckedNormal);
  expected.erase(gone);
  EXPECT_EQ(Rows(Brw->Grid()->DataSource()), expected);
  EXPECT_FALSE(Selected().count(gone));

  // Off again: the whole list.
  Brw->SelectBtnClick();
  EXPECT_FALSE(Brw->OnlySelected());
  EXPECT_EQ(Brw->Grid()->DataSource().get(), File->FetchDataSource().get());
  EXPECT_EQ(Brw->Caption(), "Grafický soubor - Park");
}

// Over the selected only, the status counts the listed against all selected while the list's
// filter works; a filter that failed lists nothing of them, so the count of all selected stands.
TEST_F(GrfBrowser, TheStatusOfTheSelectedCountsTheListedOnlyUnderAFilterThatWorks) {
  OpenBrowser();
  const TKeys some = Where([](const TKey& k) { return std::get<3>(k) % 4 == 0; });
  TKeys level2;
  for (const TKey& k : some) {
    Layer->SelectFile()->Insert(TGrfIdt::Make(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)), 1);
    if (std::get<1>(k) == 2) level2.insert(k);
  }
  ASSERT_FALSE(level2.empty());
  ASSERT_LT(level2.size(), some.size());
  Brw->UpdateActions();
  Brw->SelectBtnClick();
  ASSERT_TRUE(Brw->OnlySelected());
  auto count = [](std::size_t N) { return FormatNumber(static_cast<double>(N), 0, false); };
  struct TCase {
    const char* Filter;
    std::string Status;
  };
  const TCase cases[] = {
      {"Level = 2", " Vybrané: " + count(level2.size()) + "/" + count(some.size()) + "  "},
      {"Level = = 2", " Vybrané: " + count(some.size()) + "  "},
      {"", " Vybrané: " + count(some.size()) + "  "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Filter);
    Brw->ApplyFilter("", c.Filter, "filtr");
    EXPECT_EQ(Brw->FilterResult(), std::string(c.Filter) != "Level = = 2");
    EXPECT_EQ(Brw->StatusText(1), c.Status);
  }
}

TEST_F(GrfBrowser, UncheckingTheLastRowOfTheSelectedSwitchesBackToTheWholeList) {
  OpenBrowser();
  const TKey k = *All.begin();
  Layer->SelectFile()->Insert(TGrfIdt::Make(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)), 1);
  Brw->SelectBtnClick();
  ASSERT_TRUE(Brw->OnlySelected());
  ASSERT_EQ(Nodes().size(), 1u);
  Brw->Grid()->SetCheckState(Nodes().front(), csUncheckedNormal);
  EXPECT_FALSE(Brw->OnlySelected());
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Brw->Grid()->DataSource().get(), File->FetchDataSource().get());
  EXPECT_GT(Nodes().size(), 1u);
}

TEST_F(GrfBrowser, AFilterThatFailsTheCheckChangesNoSelection) {
  OpenBrowser();
  Ref<ISelectFile> sel = Layer->SelectFile();
  const TKeys some = Where([](const TKey& k) { return std::get<3>(k) % 5 == 0; });
  for (const TKey& k : some) sel->Insert(TGrfIdt::Make(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)), 1);
  for (const char* bad : {"Level = = 3", "(Kind < 4", "NeniSloupec > 2"}) {
    SCOPED_TRACE(bad);
    Brw->ApplyFilter("", bad, "chybný");
    ASSERT_FALSE(Brw->FilterResult());
    // No statement runs with the failing text either (it would end in the selection's error box).
    const int errors = LogCounter(mtErr);
    Brw->SelectAllClick();
    EXPECT_EQ(Selected(), some);
    Brw->InvertAllClick();
    EXPECT_EQ(Selected(), some);
    Brw->DeselectAllClick();
    EXPECT_EQ(Selected(), some);
    EXPECT_EQ(LogCounter(mtErr), errors);
  }
}

// The check column's header box, clicked with the mouse: checked selects every listed object
// (within a usable filter), unchecked empties the selection of them; the box shows whether the
// listed objects are all selected where that is known (none selected, only the selected listed).
TEST_F(GrfBrowser, TheCheckColumnsHeaderBoxSelectsAndEmptiesTheListed) {
  OpenBrowser();
  const int col = Brw->SelectFieldColumn();
  ASSERT_GE(col, 0);
  TcrTreeViewColumn* c = Brw->Grid()->Header().Column(col);
  ASSERT_TRUE(c->CheckBox());
  for (int i = 0; i < Brw->Grid()->Header().ColumnCount(); ++i)
    EXPECT_EQ(Brw->Grid()->Header().Column(i)->CheckBox(), i == col) << i;
  auto click = [&] {
    const QRect box = Brw->Grid()->HeaderCheckRect(col);
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseClick(Brw->Grid()->header()->viewport(), Qt::LeftButton, {}, box.center());
  };
  auto level = [](const TKey& k) { return std::get<1>(k); };
  struct TStep {
    const char* Name;
    const char* Filter;  // applied before the click; empty: none
    TKeys Expected;
    TCheckState Box;
  };
  const TStep steps[] = {
      {"all listed", "", All, csCheckedNormal},
      {"none", "", {}, csUncheckedNormal},
      {"the listed of level 2", "Level = 2", Where([&](const TKey& k) { return level(k) == 2; }), csCheckedNormal},
  };
  ASSERT_FALSE(IsChecked(c->CheckState()));
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    if (*s.Filter) {
      Brw->ApplyFilter("", s.Filter, "filtr");
      ASSERT_TRUE(Brw->FilterResult());
    }
    click();
    EXPECT_EQ(Selected(), s.Expected);
    EXPECT_EQ(c->CheckState(), s.Box);
    for (PVirtualNode n : Nodes()) EXPECT_EQ(IsChecked(n->CheckState), IsChecked(s.Box));
  }
  // Only the selected listed: the box is checked; its click empties the selection's list by
  // leaving it, as "Vyprázdnit výběr" does there.
  Brw->SelectBtnClick();
  ASSERT_TRUE(Brw->OnlySelected());
  // The list is bound anew: its columns are new ones.
  c = Brw->Grid()->Header().Column(Brw->SelectFieldColumn());
  EXPECT_TRUE(c->CheckBox());
  EXPECT_TRUE(IsChecked(c->CheckState()));
  click();
  EXPECT_FALSE(Brw->OnlySelected());
  // A selection emptied elsewhere unchecks the box at the next update of the commands.
  c = Brw->Grid()->Header().Column(Brw->SelectFieldColumn());
  if (!IsChecked(c->CheckState())) click();
  ASSERT_TRUE(IsChecked(c->CheckState()));
  ASSERT_FALSE(Selected().empty());
  Layer->SelectFile()->Clear();
  Brw->UpdateActions();
  EXPECT_FALSE(IsChecked(c->CheckState()));
}

TEST_F(GrfBrowser, SelectInvertAndDeselectAllFollowAUsableFilter) {
  OpenBrowser();
  auto level = [](const TKey& k) { return std::get<1>(k); };
  auto kind = [](const TKey& k) { return std::get<0>(k); };
  auto number = [](const TKey& k) { return std::get<3>(k); };

  // Without a filter: every drawable object, not the file's definitions.
  Brw->SelectAllClick();
  EXPECT_EQ(Selected(), All);
  Brw->DeselectAllClick();
  EXPECT_TRUE(Selected().empty());

  Brw->ApplyFilter("", "Level = 3", "vrstva 3");
  ASSERT_TRUE(Brw->FilterResult());
  Brw->SelectAllClick();
  TKeys expected = Where([&](const TKey& k) { return level(k) == 3; });
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Selected(), expected);

  Brw->ApplyFilter("", "Kind = 2", "linie");
  Brw->InvertAllClick();
  TKeys inverted;
  for (const TKey& k : All)
    if ((expected.count(k) > 0) != (kind(k) == 2)) inverted.insert(k);
  EXPECT_EQ(Selected(), inverted);

  Brw->ApplyFilter("", "Number < 3000", "čísla");
  Brw->DeselectAllClick();
  TKeys left;
  for (const TKey& k : inverted)
    if (number(k) >= 3000) left.insert(k);
  EXPECT_EQ(Selected(), left);
  EXPECT_EQ(Brw->StatusText(1), " Vybrané: " + FormatNumber(static_cast<double>(left.size()), 0, false) + "  ");
}

TEST_F(GrfBrowser, ListedByIdentityTheListHoldsTheDrawableObjectsOnly) {
  OpenBrowser();
  Brw->Grid()->ChangeIndex("Idt");
  EXPECT_EQ(Rows(Brw->Grid()->DataSource()), All);
  // The file holds its definitions too (levels, palette), which the other orders list.
  Brw->Grid()->ChangeIndex("Specif");
  EXPECT_GT(Rows(Brw->Grid()->DataSource()).size(), All.size());
}

TEST_F(GrfBrowser, TheFocusedObjectIsTheLayersWorkAndIsFoundInTheMap) {
  OpenBrowser();
  const std::vector<PVirtualNode> nodes = Nodes();
  ASSERT_GE(nodes.size(), 4u);
  Brw->Grid()->SetFocusedNode(nodes[3]);
  Brw->UpdateActions();
  TGrfIdt focused;
  ASSERT_TRUE(Brw->FocusedIdt(focused));
  EXPECT_TRUE(SameGrfIdt(Layer->WorkFirstIdt(), focused));
  EXPECT_EQ(Layer->WorkTableName(), "Park");
  ASSERT_TRUE(Brw->ViewBtn()->isVisible());
  ASSERT_TRUE(Brw->ViewBtn()->isEnabled());
  Brw->ViewBtn()->trigger();
  ASSERT_EQ(Localized.size(), 1u);
  ASSERT_TRUE(Localized[0]);
  EXPECT_TRUE(SameGrfIdt(Localized[0]->Idt(), focused));
  EXPECT_EQ(Localized[0]->Kind(), focused.Kind);

  // Closed, the browser's work leaves the layer's stack.
  Brw->Close();
  EXPECT_FALSE(SameGrfIdt(Layer->WorkFirstIdt(), focused));
}

TEST_F(GrfBrowser, ChoosingOneObjectNeverShowsTheCheckAndLockColumns) {
  const TWizardFields w = TGrfBrw::SelectWizards(GrfFileWizards);
  ASSERT_EQ(w.size(), GrfFileWizards.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    const bool hidden = GrfFileWizards[i].DataType == wtSelect || GrfFileWizards[i].DataType == wtLock;
    EXPECT_EQ(w[i].Visible, hidden ? wvNever : GrfFileWizards[i].Visible) << w[i].Name;
  }
}

TEST_F(GrfBrowser, ChoosingOneObjectReturnsTheFocusedRowWithoutCheckOrSelectionCommands) {
  Ref<IjivDataSource> source = File->FetchDataSource();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(source->GetRecordSize()));
  TGrfIdt chosen;
  bool seen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dlg = dynamic_cast<TGrfBrw*>(QApplication::activeModalWidget());
    if (!dlg || seen) return;
    seen = true;
    poll.stop();
    TcrTreeViewHeader& header = dlg->Grid()->Header();
    for (std::size_t i = 0; i < GrfFileWizards.size(); ++i) {
      const TWizardDataType t = GrfFileWizards[i].DataType;
      if (t == wtSelect || t == wtLock) {
        EXPECT_FALSE(header.Column(static_cast<int>(i))->Visible()) << GrfFileWizards[i].Name;
      }
    }
    EXPECT_EQ(dlg->SelectFieldColumn(), -1);
    EXPECT_FALSE(dlg->SelectBtn()->isVisible());
    EXPECT_FALSE(dlg->ViewBtn()->isVisible());
    for (const char* sep : {"Grf2Sep", "GrfNextSep"}) {
      QAction* a = dlg->findChild<QAction*>(sep);
      ASSERT_NE(a, nullptr) << sep;
      EXPECT_FALSE(a->isVisible()) << sep;
    }
    std::vector<PVirtualNode> nodes;
    for (PVirtualNode n = dlg->Grid()->GetFirst(); n; n = dlg->Grid()->GetNext(n)) {
      EXPECT_EQ(n->CheckType, ctNone);
      nodes.push_back(n);
    }
    if (nodes.size() < 3) return dlg->CancelButton()->click();
    dlg->Grid()->SetFocusedNode(nodes[2]);
    dlg->UpdateActions();
    ASSERT_TRUE(dlg->FocusedIdt(chosen));
    dlg->OkBtnClick();
  });
  poll.start();
  ASSERT_TRUE(TGrfBrw::Select(source, GrfFileWizards, "GRF", "Grafický soubor", rec.data()));
  ASSERT_TRUE(seen);
  const TGrfIdt got = reinterpret_cast<const TGrfFileRecBuf*>(rec.data())->Idt();
  source->RecordNull(rec.data());
  EXPECT_FALSE(chosen.IsNull());
  EXPECT_TRUE(SameGrfIdt(got, chosen));
  // The choice left the selection alone.
  EXPECT_TRUE(Selected().empty());
}

TEST_F(GrfBrowser, EditingActionsAreOfferedOnlyWithEditingAndWhereTheLayerCarriesThem) {
  OpenBrowser(false);
  EXPECT_EQ(Brw->DbAction(dbaDelete), nullptr);
  Brw->Close();
  OpenBrowser(true);
  Ref<IGrfAppInterfaceEx> app = Layer->AppEx();
  ASSERT_TRUE(app);
  ASSERT_TRUE(app->ActionExists(dbaDelete));
  QAction* del = Brw->DbAction(dbaDelete);
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->objectName().toStdString(), "BtnA_GrfDelete");
  EXPECT_EQ(del->text().toStdString(), "Vymazat");
  // Its state is the application's answer for the focused object, with the reason in the hint.
  Brw->Grid()->SetFocusedNode(Nodes().front());
  Brw->UpdateActions();
  std::string reason;
  EXPECT_EQ(del->isEnabled(), app->AcceptAction(dbaDelete, reason));
  EXPECT_EQ(del->statusTip().toStdString(), "%LOGTEXT:" + reason + "\\Vymazat");
  // The actions whose commands the layer does not carry are not offered.
  for (TDBAction a : {dbaInfo, dbaDbShow, dbaDbEdit, dbaLock, dbaDocumentsShow}) EXPECT_EQ(Brw->DbAction(a), nullptr);
}


TEST_F(GrfBrowser, ADoubleClickRunsTheDefaultActionElseDatabaseEditElseDatabaseView) {
  Ref<TActionApp> app = UseActionApp();
  app->Exists = {dbaDbShow, dbaDbEdit};
  GrfBrwHooks().LayerAction = [](TDBAction A) { return A == dbaDbShow || A == dbaDbEdit; };
  struct TCase {
    const char* Name;
    bool CanEdit;
    std::set<TDBAction> Accepted;
    std::vector<TDBAction> Run;
  } const cases[] = {
      {"both enabled: editing", true, {dbaDbShow, dbaDbEdit}, {dbaDbEdit}},
      {"editing refused: view", true, {dbaDbShow}, {dbaDbShow}},
      {"no editing offered: view", false, {dbaDbShow, dbaDbEdit}, {dbaDbShow}},
      {"neither: nothing", true, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    app->Accepted = c.Accepted;
    app->Executed.clear();
    OpenBrowser(c.CanEdit);
    EXPECT_EQ(Brw->DbAction(dbaDbEdit) != nullptr, c.CanEdit);
    ASSERT_NE(Brw->DbAction(dbaDbShow), nullptr);
    Brw->Grid()->SetFocusedNode(Nodes().front());
    Brw->UpdateActions();
    Brw->DblClick();
    EXPECT_EQ(app->Executed, c.Run);
    Brw->Close();
  }
}

TEST_F(GrfBrowser, WithoutEditingNoEditingActionIsOfferedAndTheGroupsStayMarked) {
  Ref<TActionApp> app = UseActionApp();
  app->Exists = {dbaDelete, dbaInfo, dbaLock, dbaShowWCEWorking};
  GrfBrwHooks().LayerAction = [](TDBAction) { return true; };
  OpenBrowser(false);
  EXPECT_EQ(Brw->DbAction(dbaDelete), nullptr);
  EXPECT_EQ(Brw->DbAction(dbaLock), nullptr);
  EXPECT_NE(Brw->DbAction(dbaInfo), nullptr);
  EXPECT_NE(Brw->DbAction(dbaShowWCEWorking), nullptr);
  // Defined actions that the application does not offer are not on the toolbar.
  EXPECT_EQ(Brw->DbAction(dbaDbShow), nullptr);
  auto groups = [this] {
    std::vector<int> r;
    for (int group : {16, 21, 28, 47, 55})
      r.push_back(static_cast<int>(
          Brw->findChildren<QAction*>(QString::fromStdString("GroupSep" + std::to_string(group))).size()));
    return r;
  };
  EXPECT_EQ(groups(), (std::vector<int>{1, 1, 1, 1, 1}));
  // Only a separator between two buttons shows: none before the first, none in a run of empty groups.
  std::vector<bool> shown;
  for (int group : {16, 21, 28, 47, 55})
    shown.push_back(Brw->findChild<QAction*>(QString::fromStdString("GroupSep" + std::to_string(group)))->isVisible());
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, true, false}));
  // Shown again, the toolbar is built again, not added to.
  Brw->Close();
  Brw->Show(File->FetchDataSource(), GrfFileWizards, "GRF", "", "Grafický soubor");
  EXPECT_EQ(groups(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_NE(Brw->DbAction(dbaInfo), nullptr);
  Brw->Close();
  OpenBrowser(true);
  EXPECT_NE(Brw->DbAction(dbaDelete), nullptr);
  EXPECT_NE(Brw->DbAction(dbaLock), nullptr);
}

TEST_F(GrfBrowser, DeletingTheLastSelectedObjectSwitchesBackToTheWholeList) {
  Ref<TActionApp> app = UseActionApp();
  app->Exists = app->Accepted = {dbaDelete};
  // The layer's deletion of its work object (the browser's focused one).
  app->OnDelete = [this] {
    const TGrfIdt idt = Layer->WorkFirstIdt();
    ASSERT_FALSE(idt.IsNull());
    ASSERT_TRUE(File->ObjectDelete(idt));
    Layer->SelectFile()->Delete(idt);
  };
  std::vector<TKey> two(All.begin(), std::next(All.begin(), 2));
  for (const TKey& k : two)
    Layer->SelectFile()->Insert(TGrfIdt::Make(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)), 1);
  OpenBrowser();
  Brw->SelectBtnClick();
  ASSERT_TRUE(Brw->OnlySelected());
  ASSERT_EQ(Rows(Brw->Grid()->DataSource()).size(), 2u);
  QAction* del = Brw->DbAction(dbaDelete);
  ASSERT_NE(del, nullptr);

  Brw->Grid()->SetFocusedNode(Nodes().front());
  const TKey first = NodeKey(Nodes().front());
  Brw->UpdateActions();
  ASSERT_TRUE(del->isEnabled());
  del->trigger();
  ASSERT_TRUE(Brw->OnlySelected());
  TKeys left = Rows(Brw->Grid()->DataSource());
  EXPECT_EQ(left.size(), 1u);
  EXPECT_FALSE(left.count(first));

  Brw->Grid()->SetFocusedNode(Nodes().front());
  Brw->UpdateActions();
  del->trigger();
  EXPECT_FALSE(Brw->OnlySelected());
  TKeys rest = All;
  for (const TKey& k : two) rest.erase(k);
  EXPECT_EQ(Rows(Brw->Grid()->DataSource()), rest);
  EXPECT_EQ(app->Executed, (std::vector<TDBAction>{dbaDelete, dbaDelete}));
}


TEST_F(GrfBrowser, TheKindColumnShowsEachObjectsKindAsAPicture) {
  OpenBrowser();
  int kindColumn = -1, nameColumn = -1, lockColumn = -1;
  for (std::size_t i = 0; i < GrfFileWizards.size(); ++i) {
    if (GrfFileWizards[i].DataType == wtGrfKind) kindColumn = static_cast<int>(i);
    if (GrfFileWizards[i].Name == "ObjectName") nameColumn = static_cast<int>(i);
    if (GrfFileWizards[i].DataType == wtLock) lockColumn = static_cast<int>(i);
  }
  ASSERT_GE(kindColumn, 0);
  ASSERT_GE(nameColumn, 0);
  ASSERT_GE(lockColumn, 0);
  std::set<int> seen;
  // Listed by identity the lines come first; the areas are listed by a filter.
  for (const char* filter : {"", "Kind = 3"}) {
    Brw->ApplyFilter("", filter, "");
    for (PVirtualNode n : Nodes()) {
      const int kind = std::get<0>(NodeKey(n));
      seen.insert(kind);
      EXPECT_EQ(Brw->Grid()->GetNodeImageIndex(n, kindColumn, ikNormal), kind == 2 ? 166 : kind == 3 ? 167 : -2);
      EXPECT_EQ(Brw->Grid()->GetNodeImageIndex(n, nameColumn, ikNormal), -1);
      // No object is locked.
      EXPECT_EQ(Brw->Grid()->GetNodeImageIndex(n, lockColumn, ikNormal), -1);
    }
  }
  EXPECT_EQ(seen, (std::set<int>{2, 3}));
}


TEST_F(GrfBrowser, OpenedToShowTheSelectedItStartsWithThemOnlyWhenThereAreSome) {
  Brw = std::make_unique<TGrfBrw>();
  ASSERT_TRUE(Brw->Open(File->FetchDataSource(), GrfFileWizards, "GRF", "Grafický soubor", true, true));
  EXPECT_FALSE(Brw->OnlySelected());
  Brw->Close();
  const TKey k = *All.rbegin();
  Layer->SelectFile()->Insert(TGrfIdt::Make(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)), 1);
  Brw = std::make_unique<TGrfBrw>();
  ASSERT_TRUE(Brw->Open(File->FetchDataSource(), GrfFileWizards, "GRF", "Grafický soubor", true, true));
  EXPECT_TRUE(Brw->OnlySelected());
  EXPECT_EQ(Rows(Brw->Grid()->DataSource()), TKeys{k});
  // Closed, the list's own table is bound again and the temporary one is gone.
  Brw->Close();
  EXPECT_FALSE(Brw->OnlySelected());
}

}  // namespace
}  // namespace korvi
