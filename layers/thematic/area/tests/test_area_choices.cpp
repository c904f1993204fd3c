// The area layers' numbers in other tables: the names every list's columns show for them, the
// choice of several areas in the multiple-selection browsers (driven offscreen with keys), and the
// filter wizard's condition made of that choice.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "base/tests/BaseTestKit.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "layers/thematic/area/R_AreaChoices.h"
#include "layers/thematic/area/tests/AreaFixtureKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace areatest;

TLines Box(double Cy, double Cx) {
  return {{TMapCoordF{Cy - 50, Cx - 50}, TMapCoordF{Cy + 50, Cx - 50}, TMapCoordF{Cy + 50, Cx + 50},
           TMapCoordF{Cy - 50, Cx + 50}}};
}

class AreaChoices : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Mgr->SessionAddAlias("applic", "eng");
    Cfg = MakeRef<TMemCfgStorage>();
    Registry->SetCfg(MakeRef<TCfgMgr>(Cfg));
    Make(CadMember(), {{101, "Bystrc", 0, 0, 0, Box(Y0, X0), {}},
                       {102, "Líšeň", 0, 0, 0, Box(Y0, X0 + 200), {}},
                       {103, "Žebětín", 0, 0, 0, Box(Y0, X0 + 400), {}}});
    Make(DstMember(), {{551, "Královo Pole", 0, 0, 0, Box(Y0, X0), {0, false, false, false, 4, "Sever"}},
                       {552, "Líšeň", 0, 0, 0, Box(Y0, X0 + 200), {0, false, false, false, 5, "Východ"}}});
    Make(RegMember(), {{7, "Jihomoravský", 0, 0, 0, Box(Y0, X0), {}}, {8, "Zlínský", 0, 0, 0, Box(Y0, X0 + 200), {}}});
    Make(TwsMember(), {{3702, "Brno-město", 0, 0, 0, Box(Y0, X0), {7, false, false, false, 0, ""}},
                       {3703, "Brno-venkov", 0, 0, 0, Box(Y0, X0 + 200), {7, false, false, false, 0, ""}}});
    Make(VlgMember(), {{582786, "Brno", 0, 0, 0, Box(Y0, X0), {3702, true, true, false, 0, ""}},
                       {583201, "Šlapanice", 0, 0, 0, Box(Y0, X0 + 200), {3703, true, false, true, 0, ""}}});
    InstallAreaChoices(LayerOf());
  }
  void TearDown() override {
    InstallAreaChoices(nullptr);
    for (auto& [kind, l] : Layers) l->Deactivate();
    Layers.clear();
    TablesFixture::TearDown();
  }
  void Make(const TAreaMember& M, const std::vector<TAreaFixtureArea>& Areas) {
    std::string error;
    ASSERT_TRUE(WriteAreaTables(Session, "DATA", M, Areas, error)) << error;
    Ref<TLayerArea> l = TLayerArea::CreateWithCfg(M);
    l->SetDatabaseName("DATA");
    l->Activate();
    Layers[M.Kind] = l;
  }
  // The layers of the log-in, less those the test takes away.
  TAreaLayerOf LayerOf() {
    return [this](TLayerType Kind) -> Ref<TLayerArea> {
      if (Missing.count(Kind)) return nullptr;
      auto it = Layers.find(Kind);
      return it == Layers.end() ? nullptr : it->second;
    };
  }
  // Runs Body on the browser once it is shown; a browser still open afterwards is cancelled.
  static void OnBrowser(std::function<void(TbrwMulti&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TbrwMulti*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
  }
  static int Rows(TbrwMulti& D) { return D.Grid()->model()->rowCount(); }
  static std::string RowText(TbrwMulti& D, int Row, int Column) {
    return D.Grid()->model()->index(Row, Column).data().toString().toStdString();
  }
  static bool RowChecked(TbrwMulti& D, int Row) {
    QAbstractItemModel* m = D.Grid()->model();
    const QModelIndex i = m->index(Row, D.SelectFieldColumn());
    (void)i.data(Qt::DisplayRole);
    return i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  // The row of the grid whose shown texts include Text, -1 when none.
  static int RowOf(TbrwMulti& D, const std::string& Text) {
    for (int r = 0; r < Rows(D); ++r)
      for (int c = 0; c < D.Grid()->model()->columnCount(); ++c)
        if (RowText(D, r, c) == Text) return r;
    return -1;
  }
  // Space on the row, as the user marks it.
  static void MarkRow(TbrwMulti& D, int Row) {
    D.Grid()->setFocus();
    QTest::keyClick(D.Grid(), Qt::Key_Home);
    for (int i = 0; i < Row; ++i) QTest::keyClick(D.Grid(), Qt::Key_Down);
    QTest::keyClick(D.Grid(), Qt::Key_Space);
  }
  static std::string Shown(const TWizardField& W, const TjivValue& V) {
    std::string text;
    StoredProcedureText(W, V, text);
    return text;
  }

  Ref<TMemCfgStorage> Cfg;
  std::map<TLayerType, Ref<TLayerArea>> Layers;
  std::set<TLayerType> Missing;
  TSilentModeScope Silent{true};
};

TWizardField Column(TWizardDataType Type) {
  TWizardField w;
  w.Name = "Area";
  w.DataType = Type;
  return w;
}

TEST_F(AreaChoices, ListColumnsShowTheNamesOfTheAreasNumbers) {
  struct TCase {
    TWizardDataType Type;
    std::int64_t Value;
    const char* Text;
  };
  const TCase cases[] = {
      {wtCadaster, 102, "Líšeň"},      {wtCadaster, 999, "999"},  // no such area: its number
      {wtDistrict, 551, "Královo Pole"}, {wtWard, 5, "Východ"},   {wtWard, 9, "9"},
      {wtRegion, 8, "Zlínský"},        {wtTownship, 3702, "Brno-město"}, {wtVillage, 583201, "Šlapanice"},
      {wtVillage, 0, "0"},             {wtCadaster, 5000000000LL, "5000000000"},  // beyond the numbers' range
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Type) + " " + std::to_string(c.Value));
    EXPECT_EQ(Shown(Column(c.Type), TjivValue(c.Value)), c.Text);
    // Through the value, as a list's calculated field asks.
    TjivValue v(static_cast<std::int32_t>(c.Value));
    if (c.Value <= INT32_MAX) {
      StoredProcedureValue(Column(c.Type), v);
      EXPECT_EQ(v.AsString(), c.Text);
    }
  }
  // An empty value stays empty.
  TjivValue null = TjivValue::Null();
  StoredProcedureValue(Column(wtCadaster), null);
  EXPECT_TRUE(null.IsNull());
}

TEST_F(AreaChoices, WithoutTheLayerTheNumberStands) {
  // The application has no municipalities: their column keeps the stored number, the others
  // still show names.
  Missing.insert(ltVlg);
  TjivValue v(std::int32_t{582786});
  StoredProcedureValue(Column(wtVillage), v);
  EXPECT_EQ(v.AsInt64(), 582786);
  EXPECT_EQ(Shown(Column(wtTownship), TjivValue(std::int32_t{3703})), "Brno-venkov");
  // The areas of influence are not in this log-in at all.
  EXPECT_EQ(Shown(Column(wtSector), TjivValue(std::int32_t{3})), "3");
  // A column of another kind is not the layers' to name.
  TjivValue other(std::int32_t{102});
  EXPECT_FALSE(AreaColumnText(LayerOf(), Column(wtUnchanged), other));
  // Hooks taken away: every column keeps its number.
  InstallAreaChoices(nullptr);
  EXPECT_EQ(Shown(Column(wtCadaster), TjivValue(std::int32_t{102})), "102");
}

TEST_F(AreaChoices, CadastralAreasChosenSeveralAtOnce) {
  Ref<TLayerArea> cad = Layers[ltCad];
  // 999 names no area: it is not marked and does not come back.
  std::vector<std::int32_t> numbers{102, 999};
  OnBrowser([](TbrwMulti& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Katastry");
    ASSERT_EQ(Rows(d), 3);
    // In name order, the one chosen before marked.
    EXPECT_EQ(RowOf(d, "Bystrc"), 0);
    EXPECT_EQ(RowOf(d, "Žebětín"), 2);
    EXPECT_TRUE(RowChecked(d, RowOf(d, "Líšeň")));
    EXPECT_FALSE(RowChecked(d, RowOf(d, "Bystrc")));
    MarkRow(d, RowOf(d, "Žebětín"));
    EXPECT_TRUE(RowChecked(d, RowOf(d, "Žebětín")));
    d.OkButton()->click();
  });
  ASSERT_TRUE(cad->MultiSelect(numbers));
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{102, 103}));

  // Cancelled: the numbers stay as they were.
  OnBrowser([](TbrwMulti& d) {
    MarkRow(d, 0);
    QTest::keyClick(d.Grid(), Qt::Key_Escape);
  });
  EXPECT_FALSE(cad->MultiSelect(numbers));
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{102, 103}));

  // Nothing chosen before: nothing marked; OK takes the focused area.
  std::vector<std::int32_t> none;
  OnBrowser([](TbrwMulti& d) {
    for (int r = 0; r < Rows(d); ++r) EXPECT_FALSE(RowChecked(d, r)) << r;
    d.Grid()->setFocus();
    QTest::keyClick(d.Grid(), Qt::Key_Home);
    QTest::keyClick(d.Grid(), Qt::Key_Return);
  });
  ASSERT_TRUE(cad->MultiSelect(none));
  EXPECT_EQ(none, (std::vector<std::int32_t>{101}));
}

TEST_F(AreaChoices, EveryListedMemberChoosesAndATableThatCannotOpenIsSaid) {
  struct TCase {
    TLayerType Kind;
    std::vector<std::int32_t> Before, After;
    const char* Marked;  // the row the user adds
  };
  const TCase cases[] = {
      {ltDst, {552}, {551, 552}, "Královo Pole"},
      {ltTws, {3702}, {3702, 3703}, "Brno-venkov"},
      {ltVlg, {}, {582786}, "Brno"},
      {ltReg, {8}, {7, 8}, "Jihomoravský"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Layers[c.Kind]->Member().Sign);
    std::vector<std::int32_t> numbers = c.Before;
    const std::string marked = c.Marked;
    OnBrowser([marked](TbrwMulti& d) {
      const int row = RowOf(d, marked);
      ASSERT_GE(row, 0);
      EXPECT_FALSE(RowChecked(d, row));
      MarkRow(d, row);
      d.OkButton()->click();
    });
    ASSERT_TRUE(Layers[c.Kind]->MultiSelect(numbers));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, c.After);
  }
  // The table gone: the user is told, nothing is chosen.
  testkit::LogCapture log;
  Ref<IjivDatabase> db = Session->DatabaseOpen("DATA");
  Layers[ltTws]->Deactivate();
  ASSERT_TRUE(db && db->TableDelete("Township"));
  std::vector<std::int32_t> numbers{3702};
  EXPECT_FALSE(Layers[ltTws]->MultiSelect(numbers));
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{3702}));
  EXPECT_TRUE(log.Has("Township")) << log.Text();
  // Water areas have no list to choose from.
  std::vector<std::int32_t> water;
  Ref<TLayerArea> wtr = TLayerArea::CreateWithCfg(WtrMember());
  EXPECT_FALSE(wtr->MultiSelect(water));
}

TEST_F(AreaChoices, WardsChosenFromTheirCodeListOrSaidMissing) {
  Ref<TLayerArea> dst = Layers[ltDst];
  std::vector<std::int32_t> wards{4};
  OnBrowser([](TbrwMulti& d) {
    const int row = RowOf(d, "Východ");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(RowChecked(d, RowOf(d, "Sever")));
    MarkRow(d, row);
    d.OkButton()->click();
  });
  ASSERT_TRUE(dst->MultiSelectWard(wards));
  EXPECT_EQ(wards, (std::vector<std::int32_t>{4, 5}));
  // Only the city districts keep wards.
  EXPECT_FALSE(Layers[ltCad]->MultiSelectWard(wards));

  testkit::LogCapture log;
  Ref<IjivDatabase> db = Session->DatabaseOpen("DATA");
  dst->Deactivate();
  ASSERT_TRUE(db && db->TableDelete("District_Wrd"));
  dst->Activate();
  EXPECT_FALSE(dst->MultiSelectWard(wards));
  EXPECT_TRUE(log.Has("Číselník obvodů nenalezen!")) << log.Text();
  EXPECT_EQ(wards, (std::vector<std::int32_t>{4, 5}));
}

TEST_F(AreaChoices, TheAreasListOpensAtTheAreaChosenBefore) {
  // Enter on the list as it opens takes the focused row: the area given (Líšeň, the second by
  // name), or the first by name without one.
  for (const auto& [given, taken] : {std::pair{102, 102}, std::pair{0, 101}}) {
    SCOPED_TRACE(given);
    QTimer::singleShot(0, [] {
      auto* dlg = dynamic_cast<TBrowserDlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      QTest::keyClick(dlg->Grid(), Qt::Key_Return);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
    std::int32_t number = given;
    ASSERT_TRUE(Layers[ltCad]->Select(number));
    EXPECT_EQ(number, taken);
  }
}

TEST_F(AreaChoices, ARegionAndAWardAreChosenOneFromTheirCodeLists) {
  // The user walks to the row and confirms with Enter.
  const auto chooseRow = [](const std::string& Text) {
    OnBrowser([Text](TbrwMulti& d) {
      const int row = RowOf(d, Text);
      ASSERT_GE(row, 0);
      d.Grid()->setFocus();
      QTest::keyClick(d.Grid(), Qt::Key_Home);
      for (int i = 0; i < row; ++i) QTest::keyClick(d.Grid(), Qt::Key_Down);
      QTest::keyClick(d.Grid(), Qt::Key_Return);
    });
  };
  // The list opens at the region chosen before: Enter takes it again.
  std::int32_t region = 8;
  OnBrowser([](TbrwMulti& d) { QTest::keyClick(d.Grid(), Qt::Key_Return); });
  ASSERT_TRUE(Layers[ltReg]->Select(region));
  EXPECT_EQ(region, 8);
  chooseRow("Jihomoravský");
  ASSERT_TRUE(Layers[ltReg]->Select(region));
  EXPECT_EQ(region, 7);
  // Cancelled: the number stays.
  OnBrowser([](TbrwMulti& d) { QTest::keyClick(d.Grid(), Qt::Key_Escape); });
  EXPECT_FALSE(Layers[ltReg]->Select(region));
  EXPECT_EQ(region, 7);

  Ref<TLayerArea> dst = Layers[ltDst];
  std::int32_t ward = 4;
  chooseRow("Východ");
  ASSERT_TRUE(dst->SelectWard(ward));
  EXPECT_EQ(ward, 5);
  // Only the city districts keep wards; without their list the user is told.
  EXPECT_FALSE(Layers[ltCad]->SelectWard(ward));
  testkit::LogCapture log;
  Ref<IjivDatabase> db = Session->DatabaseOpen("DATA");
  dst->Deactivate();
  ASSERT_TRUE(db && db->TableDelete("District_Wrd"));
  dst->Activate();
  EXPECT_FALSE(dst->SelectWard(ward));
  EXPECT_TRUE(log.Has("Číselník obvodů nenalezen!")) << log.Text();
  EXPECT_EQ(ward, 5);
}

TEST_F(AreaChoices, TheFilterConditionIsMadeOfTheChosenAreas) {
  TFilterCondition c;
  c.Text = "= %VDS%";
  c.Value = "103, x";  // what is no number is left out
  OnBrowser([](TbrwMulti& d) {
    EXPECT_TRUE(RowChecked(d, RowOf(d, "Žebětín")));
    MarkRow(d, RowOf(d, "Bystrc"));
    d.OkButton()->click();
  });
  EXPECT_EQ(AreaFilterChoice(LayerOf(), nullptr, Column(wtCadaster), c), 1);
  EXPECT_EQ(c.Value, "101,103");
  EXPECT_EQ(c.Text, "= Bystrc, Žebětín");

  // Wards are named by their code list.
  TFilterCondition w;
  w.Value = "5";
  OnBrowser([](TbrwMulti& d) { d.OkButton()->click(); });
  EXPECT_EQ(AreaFilterChoice(LayerOf(), nullptr, Column(wtWard), w), 1);
  EXPECT_EQ(w.Text, "= Východ");
  EXPECT_EQ(w.Value, "5");

  // Cancelled: unchanged, and the wizard leaves the condition unchecked.
  const TFilterCondition before = c;
  OnBrowser([](TbrwMulti& d) { QTest::keyClick(d.Grid(), Qt::Key_Escape); });
  EXPECT_EQ(AreaFilterChoice(LayerOf(), nullptr, Column(wtCadaster), c), 0);
  EXPECT_EQ(c.Value, before.Value);
  EXPECT_EQ(c.Text, before.Text);

  // No layer, or no area column: not served, so the wizard says the layer is not enabled.
  Missing.insert(ltReg);
  EXPECT_EQ(AreaFilterChoice(LayerOf(), nullptr, Column(wtRegion), c), -1);
  EXPECT_EQ(AreaFilterChoice(LayerOf(), nullptr, Column(wtSector), c), -1);
  EXPECT_EQ(AreaFilterChoice(LayerOf(), nullptr, Column(wtCompany), c), -1);
}

TEST_F(AreaChoices, TerritoriesOfAReportAreChosenNamedAndDrawnFromTheirLayers) {
  const TAreaTerritories t = AreaTerritories(LayerOf());
  // City districts and cadastral areas are in this log-in; the areas of influence are not, nor
  // is any place past the three.
  const bool has[] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.Has(i), has[i]) << i;
  EXPECT_FALSE(t.Has(-1));

  struct TCase {
    int Territory;
    std::int32_t Code;
    const char* Name;
  };
  const TCase cases[] = {
      {0, 552, "Líšeň"}, {1, 103, "Žebětín"},
      // No such area, area 0 ("no area") and a territory the log-in lacks: no name, no object.
      {0, 999, ""}, {1, 0, ""}, {2, 1, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Territory) + " " + std::to_string(c.Code));
    EXPECT_EQ(t.Name(c.Territory, c.Code), c.Name);
    const Ref<IGrfObject> o = t.Object(c.Territory, c.Code);
    ASSERT_EQ(static_cast<bool>(o), *c.Name != 0);
    if (!o) continue;
    // The whole area of the number, not any neighbour's: its box around its own centre.
    const double cx = c.Territory == 0 ? X0 + 200 : X0 + 400;
    EXPECT_EQ(o->Kind(), 3);
    const TMapRectF r = o->Rect(0);
    EXPECT_NEAR(std::min(r.P1.X, r.P2.X), cx - 50, 0.01);
    EXPECT_NEAR(std::max(r.P1.X, r.P2.X), cx + 50, 0.01);
  }

  // The choice in the city districts' list: the row below the starting one, by keys.
  auto choose = [](std::function<void(TBrowserDlg&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TBrowserDlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
  };
  std::int32_t code = 551;
  choose([](TBrowserDlg& d) {
    d.Grid()->setFocus();
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Return);
  });
  ASSERT_TRUE(t.Choose(0, code));
  EXPECT_EQ(code, 552);
  // Cancelled: the territory stays.
  choose([](TBrowserDlg& d) {
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Escape);
  });
  EXPECT_FALSE(t.Choose(0, code));
  EXPECT_EQ(code, 552);
  // A territory the log-in lacks offers no list.
  EXPECT_FALSE(t.Choose(2, code));
  EXPECT_EQ(code, 552);
  // A layer taken away after the hooks were made is asked anew.
  Missing.insert(ltDst);
  EXPECT_FALSE(t.Has(0));
  EXPECT_EQ(t.Name(0, 552), "");
}

}  // namespace
}  // namespace korvi
