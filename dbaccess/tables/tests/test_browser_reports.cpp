// The list browser's report menu over a report host double: the templates of the browser's group
// by access (factory, common, private), the designer item by the report-editing right, the check
// "Pouze vybraný záznam", hidden without module 13 or without a host, and what a report gets: the
// focused record, the list's variables and visible columns, and AfterReport after every report.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <map>
#include <tuple>

#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/I_ReportHost.h"
#include "dbaccess/tables/S_Template.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class TReportStore : public virtual ITemplateMgr, public virtual TInterfacedObject {
public:
  using TKey = std::tuple<TTemplateMode, std::string, TTemplateAccess, std::string>;
  void Activate() override {}
  void Deactivate() override {}
  void RegisterRights(const Ref<IRightsReg>&) override {}
  bool HasRight(TTemplateMode, TTemplateAccess) override { return true; }
  bool HasRight(TTemplateMode) override { return true; }
  bool Exists(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N) override {
    return Data.count({M, G, A, N}) > 0;
  }
  bool Read(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N, std::string& D) override {
    auto it = Data.find({M, G, A, N});
    if (it == Data.end()) return false;
    D = it->second;
    return true;
  }
  bool Read(TTemplateMode, const std::string&, TTemplateCfg&) override { return false; }
  bool Write(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N, const std::string& D,
             bool) override {
    Data[{M, G, A, N}] = D;
    return true;
  }
  bool Delete(TTemplateMode, const std::string&, TTemplateAccess, const std::string&) override { return false; }
  void ListNames(TTemplateMode M, const std::string& G, TTemplateAccess A, TStringList& Names) override {
    for (const auto& [k, v] : Data)
      if (std::get<0>(k) == M && std::get<1>(k) == G && std::get<2>(k) == A) Names.Add(std::get<3>(k));
  }
  int Count(TTemplateMode, const std::string&, TTemplateAccess) override { return 0; }
  std::string Default(TTemplateMode, const std::string&) override { return {}; }
  std::string DefaultFactory(TTemplateMode, const std::string&) override { return {}; }
  void RegisterTemplate(TTemplateMode M, const std::string& G, const std::string& N, const std::string& R,
                        bool) override {
    Data[{M, G, tacFactory, N}] = "factory:" + R;
  }
  std::map<TKey, std::string> Data;
};

class TReportHostDouble : public virtual IReportHost, public virtual TInterfacedObject {
public:
  bool Preview(const TReportArgs& Args, TTemplateCfg& Template) override {
    ++Previews;
    Last = Args;
    LastTemplate = Template;
    // The record the list stands on is the data source's current one.
    if (Args.DataSource) {
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(Args.DataSource->GetRecordSize()), 0);
      Args.DataSource->RecordNull(rec.data());
      if (Args.DataSource->RecordRead(rec.data(), false)) CurrentId = Args.DataSource->GetValue(rec.data(), "Id").AsInteger();
      Args.DataSource->RecordNullDynFields(rec.data());
    }
    if (OnPreview) OnPreview();
    return true;
  }
  bool Design(const TReportArgs& Args, TTemplateCfg& Template) override {
    ++Designs;
    Last = Args;
    LastTemplate = Template;
    Template.Data = "designed";
    return AskReport;
  }
  void RegisterFactoryTemplates(ITemplateMgr& Store, const std::string& GroupName) override {
    Store.RegisterTemplate(tmFastReport, GroupName, "standardní výpis A4", "LIST", false);
  }
  int Previews = 0, Designs = 0;
  bool AskReport = false;
  TReportArgs Last;
  TTemplateCfg LastTemplate;
  std::int64_t CurrentId = -1;
  std::function<void()> OnPreview;
};

class TReportBrowser : public TBrowserDlg {
public:
  using TBrowserDlg::TBrowserDlg;
  using TBrowserDlg::UpdateActions;
  int Before = 0, After = 0;
  bool Allow = true;

protected:
  bool BeforeReport(const Ref<IjivDataSource>&) override {
    ++Before;
    return Allow;
  }
  void AfterReport(const Ref<IjivDataSource>&) override { ++After; }
};

TWizardFields Wizards() {
  TWizardFields w(3);
  w[0].Name = "Id";
  w[0].LinkIndex = "Id";
  w[1].Name = "Name";
  w[1].LinkIndex = "Name";
  w[2].Name = "Height";
  w[2].Visible = wvNever;
  return w;
}

class BrowserReports : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Store = MakeRef<TReportStore>();
    Registry->SetTemplate(Store);
    Host = MakeRef<TReportHostDouble>();
    SetReportHost(Host);
    Table = Open("Trees",
                 MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Jméno"),
                                TjivField::Make("Height", "", jivWord16, 0, fmData, "Výška")}),
                 {TjivIndex::Make("Id", "Id", "Podle čísla", true, true, false, false),
                  TjivIndex::Make("Name", "Name", "Podle jména", false, false, false, false)});
    ASSERT_TRUE(Table);
    for (int i = 1; i <= 5; ++i) {
      vizertest::TRec r(Table);
      r.Set("Id", i * 10);
      r.Set("Name", "strom " + std::to_string(i));
      ASSERT_TRUE(Table->RecordAdd(r.data()));
    }
    Store->Write(tmFastReport, "Stromy", tacCommon, "společný", "c", false);
    Store->Write(tmFastReport, "Stromy", tacPrivate, "můj", "p", false);
    Store->Write(tmFastReport, "Jiné", tacPrivate, "cizí", "x", false);
  }
  void TearDown() override {
    SetReportHost(nullptr);
    Table = nullptr;
    TablesFixture::TearDown();
  }
  static std::vector<std::string> Items(QMenu* Menu) {
    std::vector<std::string> out;
    for (QAction* a : Menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  }
  static QAction* Item(QMenu* Menu, const std::string& Text) {
    for (QAction* a : Menu->actions())
      if (a->text().toStdString() == Text) return a;
    return nullptr;
  }
  void Run(std::function<void(TReportBrowser&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TReportBrowser*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
    TBrowserDlg::Execute<TReportBrowser>(Table, Fields, "Stromy", "", "Solitérní stromy");
  }

  TWizardFields Fields = Wizards();

  Ref<TReportStore> Store;
  Ref<TReportHostDouble> Host;
  Ref<IjivTable> Table;
  TSilentModeScope Silent{true};
};

TEST_F(BrowserReports, TheMenuListsTheGroupsTemplatesByAccessAndTheDesignerByRight) {
  struct TCase {
    const char* Name;
    bool Right;
    std::vector<std::string> Items;
  };
  const TCase cases[] = {
      {"with the right", true,
       {"standardní výpis A4", "-", "společný", "-", "můj", "-", "Editor tiskových sestav ...", "-",
        "Pouze vybraný záznam"}},
      {"without", false, {"standardní výpis A4", "-", "společný", "-", "můj", "-", "-", "Pouze vybraný záznam"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SysAdmin->RightsMgr->AllowAll = false;
    SysAdmin->RightsMgr->Granted.clear();
    if (c.Right) SysAdmin->RightsMgr->Granted["Brw\\FastReportEdit"] = true;
    Run([&](TReportBrowser& d) {
      EXPECT_TRUE(d.FastReportAction()->isVisible());
      EXPECT_TRUE(d.FastReportAction()->isEnabled());
      d.BuildFastReportMenu();
      EXPECT_EQ(Items(d.FastReportMenu()), c.Items);
      // The access of each template is the item's tag.
      EXPECT_EQ(Item(d.FastReportMenu(), "standardní výpis A4")->data().toInt(), tacFactory);
      EXPECT_EQ(Item(d.FastReportMenu(), "společný")->data().toInt(), tacCommon);
      EXPECT_EQ(Item(d.FastReportMenu(), "můj")->data().toInt(), tacPrivate);
      // The factory level has no picture; the others have theirs when the image list is there.
      EXPECT_TRUE(Item(d.FastReportMenu(), "standardní výpis A4")->icon().isNull());
    });
  }
}

TEST_F(BrowserReports, HiddenWithoutModule13OrWithoutAHost) {
  for (int round = 0; round < 2; ++round) {
    if (round == 0) Asc->DisabledModules[AppModuleFastReports] = true;
    else SetReportHost(nullptr);
    Run([&](TReportBrowser& d) {
      EXPECT_FALSE(d.FastReportAction()->isVisible());
      d.BuildFastReportMenu();
      EXPECT_TRUE(d.FastReportMenu()->isEmpty());
      EXPECT_FALSE(d.RunFastReport(tacPrivate, "můj"));
    });
    Asc->DisabledModules.clear();
  }
  EXPECT_EQ(Host->Previews, 0);
}

TEST_F(BrowserReports, TheSelectionsTicksAndTheLocksMarksAreNoColumnsOfAPrintedList) {
  // The register's lists show both in front of the records' values; they are the list's own
  // state on the screen, and a printed list began with them.
  Fields[0].DataType = wtSelect;
  Fields[2].Visible = wvShow;
  Fields[2].DataType = wtLock;
  Run([&](TReportBrowser& d) {
    d.BuildFastReportMenu();
    Item(d.FastReportMenu(), "můj")->trigger();
    ASSERT_EQ(Host->Previews, 1);
    ASSERT_EQ(Host->Last.Columns.size(), 1u);
    EXPECT_EQ(Host->Last.Columns[0].Field, "Name");
  });
}

TEST_F(BrowserReports, AReportGetsTheFocusedRecordTheListsVariablesAndVisibleColumns) {
  Run([&](TReportBrowser& d) {
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Down);  // the third tree
    d.BuildFastReportMenu();
    QAction* current = Item(d.FastReportMenu(), "Pouze vybraný záznam");
    ASSERT_TRUE(current);
    EXPECT_FALSE(current->isChecked());
    current->trigger();
    EXPECT_TRUE(d.CurrentRecord());
    d.BuildFastReportMenu();
    EXPECT_TRUE(Item(d.FastReportMenu(), "Pouze vybraný záznam")->isChecked());

    Item(d.FastReportMenu(), "můj")->trigger();
    EXPECT_EQ(Host->Previews, 1);
    EXPECT_EQ(Host->LastTemplate.Access, tacPrivate);
    EXPECT_EQ(Host->LastTemplate.Name, "můj");
    EXPECT_EQ(Host->LastTemplate.Data, "p");
    EXPECT_EQ(Host->CurrentId, 30);
    const TReportArgs& a = Host->Last;
    EXPECT_EQ(a.GroupName, "Stromy");
    EXPECT_TRUE(a.CurrentRecordOnly);
    ASSERT_EQ(a.Variables.size(), 3u);
    EXPECT_EQ(a.Variables[0].Name, "Filtr seznamu");
    EXPECT_EQ(a.Variables[1].Name, "Název seznamu");
    EXPECT_EQ(a.Variables[1].Value, "Solitérní stromy");
    EXPECT_EQ(a.Variables[2].Name, "Třídění seznamu");
    EXPECT_EQ(a.Variables[2].Value, "Podle čísla");
    for (const TReportVariable& v : a.Variables) EXPECT_EQ(v.Category, "Seznam");
    // The never shown column is no column of the report.
    ASSERT_EQ(a.Columns.size(), 2u);
    EXPECT_EQ(a.Columns[0].Field, "Id");
    EXPECT_EQ(a.Columns[1].Field, "Name");
    EXPECT_EQ(a.Columns[1].Caption, "Jméno");
    EXPECT_EQ(d.Before, 1);
    EXPECT_EQ(d.After, 1);

    // A template that cannot be read says so and shows nothing.
    const int errors = LogCounter(mtErr);
    EXPECT_FALSE(d.RunFastReport(tacCommon, "není"));
    EXPECT_EQ(LogCounter(mtErr), errors + 1);
    EXPECT_EQ(Host->Previews, 1);
    // BeforeReport may refuse; AfterReport then does not follow.
    d.Allow = false;
    EXPECT_FALSE(d.RunFastReport(tacCommon, "společný"));
    EXPECT_EQ(d.After, 1);
    d.Allow = true;

    // The designer starts on an empty private template; asking for the report previews it.
    Host->AskReport = true;
    d.DesignFastReport();
    EXPECT_EQ(Host->Designs, 1);
    EXPECT_EQ(Host->LastTemplate.Data, "designed");
    EXPECT_EQ(Host->Previews, 2);
    EXPECT_EQ(d.After, 2);  // one report and one design; the refused one had none
  });
}

TEST_F(BrowserReports, InternalReportPrintsADataSourceAsAWhole) {
  TReportBrowser d;
  TTemplateCfg t;
  t.Make(tacFactory, "standardní výpis A4", "data");
  d.InternalReport(Table, Wizards(), "Výběr stromů", "Vybrané stromy", t);
  EXPECT_EQ(Host->Previews, 1);
  EXPECT_FALSE(Host->Last.CurrentRecordOnly);
  EXPECT_EQ(Host->Last.GroupName, "Výběr stromů");
  EXPECT_EQ(Host->Last.Variables[0].Value, "Výběr");
  EXPECT_EQ(Host->Last.Variables[1].Value, "Vybrané stromy");
  EXPECT_EQ(Host->LastTemplate.Data, "data");
  EXPECT_EQ(d.After, 1);
}

}  // namespace
}  // namespace korvi
