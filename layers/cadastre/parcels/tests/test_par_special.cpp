// The filter wizard's choice of register codes through the parcel layer, over the register loaded
// from the register's fixture: the code books, the cadastral areas and the parcel types chosen in
// the multi-select browser by key presses, against sqlite3 over GDAL's output of the same file,
// and the condition the wizard gets from a choice.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "dbaccess/tables/Ed_FilterWizard.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "layers/cadastre/parcels/R_ParInstall.h"
#include "objects/I_ObjServices.h"
#include "layers/cadastre/parcels/R_ParSpecial.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/register/tests/RegisterTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {


class ParSpecial : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    if (!registertest::ToolThere("ogr2ogr")) GTEST_SKIP() << "ogr2ogr is missing";
    SetSilentMode(true);
    Sqlite = registertest::ConvertVfk(registertest::DataFile("relations.vfk"), Folder);
    ASSERT_FALSE(Sqlite.empty()) << "ogr2ogr failed";
    std::string error;
    ASSERT_TRUE(registertest::LoadRegister(Mgr, "eng", "DATA", Sqlite, error)) << error;
    Yard = std::make_unique<registertest::TSqlite>(Sqlite);
    Layer = TLayerPar::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
  }

  // Runs Body on the multi-select browser once it shows; a browser still open is then cancelled.
  // Shown tells whether a browser showed at all.
  void OnBrowser(std::function<void(TbrwMulti&)> Body) {
    Shown = false;
    QTimer::singleShot(0, [this, Body] {
      auto* dlg = dynamic_cast<TbrwMulti*>(QApplication::activeModalWidget());
      if (!dlg) return;
      Shown = true;
      Caption = dlg->windowTitle().toStdString();
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
  }
  static int Rows(TbrwMulti& D) { return D.Grid()->model()->rowCount(); }
  static int RowOf(TbrwMulti& D, const std::string& Text) {
    QAbstractItemModel* m = D.Grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
      for (int c = 0; c < m->columnCount(); ++c)
        if (m->index(r, c).data().toString().toStdString() == Text) return r;
    return -1;
  }
  // Space on each row whose texts hold one of Names, as the user marks it, then Return.
  static void MarkAndConfirm(TbrwMulti& D, const std::vector<std::string>& Names) {
    D.Grid()->setFocus();
    for (const std::string& n : Names) {
      const int row = RowOf(D, n);
      ASSERT_GE(row, 0) << n << " not in the list";
      QTest::keyClick(D.Grid(), Qt::Key_Home);
      for (int i = 0; i < row; ++i) QTest::keyClick(D.Grid(), Qt::Key_Down);
      QTest::keyClick(D.Grid(), Qt::Key_Space);
    }
    QTest::keyClick(D.Grid(), Qt::Key_Return);
  }
  static std::vector<std::string> Texts(const TParSpecialValue& V) {
    std::vector<std::string> out;
    for (const TjivValue& v : V.Items) out.push_back(v.AsString());
    return out;
  }

  std::string Sqlite;
  std::unique_ptr<registertest::TSqlite> Yard;
  Ref<TLayerPar> Layer;
  bool Shown = false;
  std::string Caption;
};

// Each register code book a column's name opens: the two rows marked give their codes, of the
// code's own type, in the book's key order and their names joined by ",". The names are taken
// without regard to case, and a name that contains the code's column after other letters opens
// that book too.
TEST_F(ParSpecial, ACodeBookChoiceGivesTheCodesAndTheirNames) {
  struct TCase {
    const char* Field;
    const char* Caption;
    const char* Sql;  // code, name of the two rows to mark, in key order
    bool TextCodes;
  };
  const TCase cases[] = {
      {"drupoz_kod", "Druh pozemku ( ISKN )", "SELECT kod, nazev FROM drupoz WHERE kod <> 11 ORDER BY kod", false},
      {"TYPRAV_KOD", "Typ právního vztahu ( ISKN )", "SELECT kod, nazev FROM typrav WHERE kod IN ('30', 'V2') ORDER BY kod",
       true},
      {"MAPLIST_KOD", "Označení mapového listu ( ISKN )", "SELECT id, oznaceni_mapoveho_listu FROM maplis ORDER BY id", true},
      {"LISTIN_DUL_KOD", "Další údaje listin ( ISKN )", "SELECT kod, nazev FROM dul ORDER BY kod", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    const registertest::TSqlite::TRows rows = Yard->Query(c.Sql);
    ASSERT_FALSE(rows.Values.empty());
    std::vector<std::string> codes, names;
    for (const auto& r : rows.Values) codes.push_back(r[0]), names.push_back(r[1]);
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ",") + n;

    TParSpecialValue value;
    OnBrowser([&](TbrwMulti& D) { MarkAndConfirm(D, names); });
    ASSERT_TRUE(Layer->SelectSpecial(c.Field, value));
    EXPECT_EQ(Caption, c.Caption);
    EXPECT_TRUE(value.IsList);
    EXPECT_EQ(Texts(value), codes);
    for (const TjivValue& v : value.Items) EXPECT_EQ(v.IsString(), c.TextCodes);
    EXPECT_EQ(Layer->SpecialDescription(c.Field, value), joined);
  }
}

// A cancel gives false, no value and clears the description of the choice before it; a name
// without a selection shows nothing and gives the same.
TEST_F(ParSpecial, ACancelOrAnUnknownNameGivesNothing) {
  TParSpecialValue value;
  OnBrowser([&](TbrwMulti& D) { MarkAndConfirm(D, {"zahrada"}); });
  ASSERT_TRUE(Layer->SelectSpecial("DRUPOZ_KOD", value));
  EXPECT_EQ(Layer->SpecialDescription("DRUPOZ_KOD", value), "zahrada");

  OnBrowser([&](TbrwMulti& D) {
    D.Grid()->setFocus();
    QTest::keyClick(D.Grid(), Qt::Key_Space);
    QTest::keyClick(D.Grid(), Qt::Key_Escape);
  });
  EXPECT_FALSE(Layer->SelectSpecial("DRUPOZ_KOD", value));
  EXPECT_TRUE(Shown);
  EXPECT_FALSE(value.IsList);
  EXPECT_TRUE(value.Items.empty());
  EXPECT_EQ(Layer->SpecialDescription("DRUPOZ_KOD", value), "");

  for (const char* name : {"PAR_ID", "DRUPOZ", "KATUZE_KOD_X", ""}) {
    SCOPED_TRACE(name);
    OnBrowser([](TbrwMulti&) {});
    EXPECT_FALSE(Layer->SelectSpecial(name, value));
    QApplication::processEvents();
    EXPECT_FALSE(Shown) << "a browser showed for a name without a selection";
    EXPECT_TRUE(value.Items.empty());
    EXPECT_EQ(Layer->SpecialDescription(name, value), "");
  }
}

// The cadastral areas are chosen from the register's list of areas; the old area's column opens
// the same list.
TEST_F(ParSpecial, TheCadastralAreasGiveTheirCodesAndNames) {
  const registertest::TSqlite::TRows areas = Yard->Query("SELECT kod, nazev FROM katuze ORDER BY kod");
  ASSERT_GE(areas.Values.size(), 2u);
  for (const char* field : {"KATUZE_KOD", "katuze_kod_puv"}) {
    SCOPED_TRACE(field);
    TParSpecialValue value;
    OnBrowser([&](TbrwMulti& D) {
      EXPECT_EQ(Rows(D), static_cast<int>(areas.Values.size()));
      MarkAndConfirm(D, {areas.Values[1][1], areas.Values[0][1]});
    });
    ASSERT_TRUE(Layer->SelectSpecial(field, value));
    EXPECT_EQ(Caption, "Seznam katastrů ( ISKN )");
    EXPECT_EQ(Texts(value), (std::vector<std::string>{areas.Values[0][0], areas.Values[1][0]}));
    EXPECT_EQ(Layer->SpecialDescription(field, value), areas.Values[0][1] + "," + areas.Values[1][1]);
  }
}

// The parcel types are the program's fixed list, not a register table.
TEST_F(ParSpecial, TheParcelTypesComeFromTheFixedList) {
  TParSpecialValue value;
  OnBrowser([&](TbrwMulti& D) {
    EXPECT_EQ(Rows(D), 3);
    MarkAndConfirm(D, {"Skupina parcel", "Díl parcely"});
  });
  ASSERT_TRUE(Layer->SelectSpecial("TYP_PARCELY", value));
  EXPECT_EQ(Caption, "Typ parcely ( ISKN )");
  EXPECT_EQ(Texts(value), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(Layer->SpecialDescription("TYP_PARCELY", value), "Díl parcely,Skupina parcel");
}

// The wizard's entry through the layer: a choice writes the condition, a cancel leaves it.
TEST_F(ParSpecial, TheWizardsConditionTakesTheLayersChoice) {
  TFilterCondition cond;
  cond.Name = "Equal";
  cond.Text = "= %VDS%";
  cond.Filter = "%FDS%=%VDS%";
  OnBrowser([&](TbrwMulti& D) { MarkAndConfirm(D, {"Spoluvlastnictví", "Věcné břemeno"}); });
  ASSERT_EQ(ParFilterSpecialChoice(Layer.get(), "TYPRAV_KOD", cond), 1);
  EXPECT_EQ(cond.Filter, "%FDS% in (%VDS%)");
  EXPECT_EQ(cond.Value, "'30','V1'");
  EXPECT_EQ(cond.Text, "= Spoluvlastnictví,Věcné břemeno");
  OnBrowser([&](TbrwMulti& D) { QTest::keyClick(D.Grid(), Qt::Key_Escape); });
  EXPECT_EQ(ParFilterSpecialChoice(Layer.get(), "TYPRAV_KOD", cond), 0);
  EXPECT_TRUE(Shown);
  EXPECT_EQ(cond.Value, "'30','V1'");
  EXPECT_EQ(cond.Text, "= Spoluvlastnictví,Věcné břemeno");
}

// The program's registry with a layer manager that holds the parcel layer or not.
class TParLayers : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Type) override { return Type == ltPar ? Ref<ILayerComm>(Par) : nullptr; }
  Ref<ILayerGRF> Grf() override { return nullptr; }
  Ref<TLayerPar> Par;
};
class TParRegistry : public TTableMgrsSlots, public TObjServicesSlots {
public:
  Ref<IMapGUI> GUI() override { return TTableMgrsSlots::GUI(); }
  Ref<ICfgMgr> Cfg() override { return TTableMgrsSlots::Cfg(); }
  Ref<IDbToolsMgr> DbTools() override { return TTableMgrsSlots::DbTools(); }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
};
class TWizardEntry : public TFilterWizardDlg {
public:
  using TFilterWizardDlg::EnterValue;
};

// The wizard's value entry of a register column goes to the parcel layer the program installed,
// found when the value is asked for; without the layer the entry is cancelled and nothing shows.
TEST_F(ParSpecial, TheWizardAsksTheParcelLayerOfTheLogIn) {
  auto layers = MakeRef<TParLayers>();
  auto registry = MakeRef<TParRegistry>();
  registry->SetJIV(Mgr);
  registry->SetASC(Asc);
  registry->TTableMgrsSlots::SetSysAdmin(SysAdmin);
  registry->TObjServicesSlots::SetSysAdmin(SysAdmin);
  registry->SetArchive(Archive);
  registry->SetLayers(layers);
  SetMapInterface(registry);
  InstallParLayer();
  TFilterField field;
  field.Wizard.Name = "DRUPOZ_KOD";
  field.Wizard.DataType = wtIskn;
  field.FieldType = jivByte;
  field.Caption = "Druh pozemku";
  TFilterCondition cond;
  cond.Name = "Equal";
  cond.Text = "= %VDS%";
  cond.Filter = "%FDS%=%VDS%";
  {
    TWizardEntry wizard;
    OnBrowser([](TbrwMulti& D) { QTest::keyClick(D.Grid(), Qt::Key_Escape); });
    EXPECT_FALSE(wizard.EnterValue(field, cond));
    QApplication::processEvents();
    EXPECT_FALSE(Shown) << "a code book showed without the parcel layer";
    EXPECT_EQ(cond.Filter, "%FDS%=%VDS%");

    layers->Par = Layer;
    OnBrowser([&](TbrwMulti& D) { MarkAndConfirm(D, {"vodní plocha"}); });
    EXPECT_TRUE(wizard.EnterValue(field, cond));
    EXPECT_EQ(cond.Filter, "%FDS% in (%VDS%)");
    EXPECT_EQ(cond.Value, "14");
    EXPECT_EQ(cond.Text, "= vodní plocha");
  }
  SetFilterSelectTypeHook(wtIskn, nullptr);
  SetMapInterface(Registry);
}

// The wizard's condition: a list compares the column with its items (texts as literals whose
// apostrophes are doubled, so a code cannot change the statement), anything else is the value.
TEST(ParSpecialCondition, TheConditionOfAChoice) {
  struct TCase {
    TParSpecialValue Value;
    const char* Filter;
    const char* Value_;
  };
  const TCase cases[] = {
      {{true, {TjivValue(std::int64_t{2}), TjivValue(std::int64_t{14})}}, "%FDS% in (%VDS%)", "2,14"},
      {{true, {TjivValue(std::string("30")), TjivValue(std::string("O'R"))}}, "%FDS% in (%VDS%)", "'30','O''R'"},
      {{true, {TjivValue(std::string("x') or (1=1"))}}, "%FDS% in (%VDS%)", "'x'') or (1=1'"},
      {{false, {TjivValue(std::int64_t{7})}}, "%FDS%=%VDS%", "7"},
      {{false, {}}, "%FDS%=%VDS%", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value_);
    TFilterCondition cond;
    cond.Name = "Equal";
    cond.Text = "= %VDS%";
    cond.Filter = "%FDS%=%VDS%";
    cond.Value = "old";
    ParSpecialCondition(c.Value, "orná půda,zahrada", cond);
    EXPECT_EQ(cond.Filter, c.Filter);
    EXPECT_EQ(cond.Value, c.Value_);
    EXPECT_EQ(cond.Text, "= orná půda,zahrada");
  }
  // Without the parcel layer the wizard says itself that the layer is not enabled.
  TFilterCondition cond;
  cond.Value = "old";
  EXPECT_EQ(ParFilterSpecialChoice(nullptr, "DRUPOZ_KOD", cond), -1);
  EXPECT_EQ(cond.Value, "old");
}

}  // namespace
}  // namespace korvi
