// The reports of the selected objects over the vector layer on the embedded engine: the submenu
// of the first work object's level's templates, its refusals, and the report run by a click of
// its item over the copied primary-database records, whose rows equal SQLite's after the same
// statement over the same rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <map>
#include <tuple>

#include "dbaccess/tables/I_ReportHost.h"
#include "dbaccess/tables/S_Template.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/admin/Ed_FastDelete.h"
#include "layers/grf/admin/R_GrfReports.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "rtl/StringList.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

TEST(ReportStatement, NamesAreQuotedAndNeverReadAsFormat) {
  EXPECT_EQ(GrfReportCopyStatement("<Park1>", "Sel%s", "Park\"_L1"),
            "INSERT INTO \"<Park1>\" SELECT source.* FROM \"Sel%s\" AS sel LEFT JOIN \"Park\"\"_L1\" AS source ON "
            "(source.Kind = sel.Kind) AND (source.Level = sel.Level) AND (source.Specif = sel.Specif) AND "
            "(source.Number = sel.Number) WHERE (not source.Kind is null)");
}

class TStore : public virtual ITemplateMgr, public virtual TInterfacedObject {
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
  void RegisterTemplate(TTemplateMode, const std::string&, const std::string&, const std::string&, bool) override {}
  std::map<TKey, std::string> Data;
};

using Row = std::tuple<int, int, int, int, int>;  // kind, level, specif, number, tree

class THost : public virtual IReportHost, public virtual TInterfacedObject {
public:
  bool Preview(const TReportArgs& Args, TTemplateCfg& Template) override {
    Templates.push_back(Template);
    Groups.push_back(Args.GroupName);
    Rows.clear();
    if (const Ref<IjivDataSource>& d = Args.DataSource) {
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(d->GetRecordSize()), 0);
      d->First();
      while (d->RecordRead(rec.data(), false)) {
        auto v = [&](const char* F) { return static_cast<int>(d->GetValue(rec.data(), F).AsInteger()); };
        Rows.emplace_back(v("Kind"), v("Level"), v("Specif"), v("Number"), v("Strom"));
        d->RecordNull(rec.data());
        if (!d->Next()) break;
      }
    }
    std::sort(Rows.begin(), Rows.end());
    return true;
  }
  bool Design(const TReportArgs&, TTemplateCfg&) override { return false; }
  void RegisterFactoryTemplates(ITemplateMgr&, const std::string&) override {}
  std::vector<TTemplateCfg> Templates;
  std::vector<std::string> Groups;
  std::vector<Row> Rows;
};

class Reports : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    Reg->SetTemplate(Store);
    GrfAdminHooks().Layer = [this] { return Ref<ILayerGrfApp>(Layer); };
    SetReportHost(Host);
    App->RegisterDatabase(1, "_L1", TVersion(0x0100), 15, DbFields(), {DbIndex()}, TWizardFields(5), "");
    Ref<IDbFile> db = App->PrimaryDatabase("Park", "", 1, true, false);
    ASSERT_TRUE(db);
    // Records of trees 1, 3 and 4 (tree 2 has none; tree 4 is not selected).
    for (int n : {1, 3, 4}) {
      std::vector<std::uint8_t> rec(15, 0);
      SetDbRecIdt(rec.data(), workobjectstest::Idt(n));
      const std::int32_t tree = 100 + n;
      std::memcpy(rec.data() + 11, &tree, 4);
      ASSERT_TRUE(db->RecordWrite(rec.data()));
      Stored_.emplace_back(1, 1, 0, n, tree);
    }
    db->Close();
  }
  void TearDown() override {
    GrfAdminHooks() = TGrfAdminHooks{};
    SetReportHost(nullptr);
    TWorkObjectsFixture::TearDown();
  }
  static TjivFields DbFields() {
    return {TjivField::Make("Kind", "", jivByte, 1, fmData, ""), TjivField::Make("Level", "", jivWord16, 2, fmData, ""),
            TjivField::Make("Specif", "", jivInt32, 4, fmData, ""),
            TjivField::Make("Number", "", jivInt32, 4, fmData, ""),
            TjivField::Make("Strom", "", jivInt32, 4, fmData, "")};
  }
  static TjivIndex DbIndex() {
    TjivIndex idx;
    idx.Name = "Idt";
    idx.Definition = "Kind;Level;Specif;Number";
    idx.Primary = true;
    idx.Unique = true;
    return idx;
  }
  // The rows SQLite gives for the same statement over the same selection and records.
  std::vector<Row> SqliteRows(const std::vector<int>& Selected) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    auto exec = [&](const std::string& Sql) {
      char* err = nullptr;
      EXPECT_EQ(sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << Sql;
      sqlite3_free(err);
    };
    exec("CREATE TABLE \"sel\" (Kind, Level, Specif, Number)");
    exec("CREATE TABLE \"src\" (Kind, Level, Specif, Number, Strom)");
    exec("CREATE TABLE \"tmp\" (Kind, Level, Specif, Number, Strom)");
    for (int n : Selected) exec("INSERT INTO sel VALUES (1, 1, 0, " + std::to_string(n) + ")");
    for (const Row& r : Stored_)
      exec("INSERT INTO src VALUES (" + std::to_string(std::get<0>(r)) + "," + std::to_string(std::get<1>(r)) + "," +
           std::to_string(std::get<2>(r)) + "," + std::to_string(std::get<3>(r)) + "," +
           std::to_string(std::get<4>(r)) + ")");
    exec(GrfReportCopyStatement("tmp", "sel", "src"));
    std::vector<Row> out;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM tmp ORDER BY 1, 2, 3, 4", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
      out.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2),
                       sqlite3_column_int(st, 3), sqlite3_column_int(st, 4));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }
  std::vector<std::string> Items(QMenu& Menu) {
    std::vector<std::string> r;
    for (QAction* a : Menu.actions())
      r.push_back(a->isSeparator() ? "-" : a->text().toStdString() + " " + std::to_string(a->data().toInt()));
    return r;
  }

  Ref<TStore> Store = MakeRef<TStore>();
  Ref<THost> Host = MakeRef<THost>();
  std::vector<Row> Stored_;

public:
  void ModuleOff(int Module) { Asc->DisabledModules[Module] = true; }
};

TEST_F(Reports, SubmenuListsTheLevelsTemplatesByAccess) {
  QMenu menu;
  Select({1, 2});
  // No templates at all: three separators.
  GrfReportPopup(*Layer, &menu);
  EXPECT_EQ(Items(menu), (std::vector<std::string>{"-", "-", "-"}));
  Store->Data[{tmFastReport, "Db_L1", tacPrivate, "moje"}] = "p";
  Store->Data[{tmFastReport, "Db_L1", tacFactory, "A4"}] = "f";
  Store->Data[{tmFastReport, "Db_L1", tacCommon, "společná"}] = "c";
  Store->Data[{tmFastReport, "Db_L2", tacCommon, "jiná vrstva"}] = "x";
  Store->Data[{tmFilter, "Db_L1", tacCommon, "filtr"}] = "x";
  GrfReportPopup(*Layer, &menu);
  EXPECT_EQ(Items(menu), (std::vector<std::string>{"A4 2", "-", "společná 1", "-", "moje 0", "-"}));
}

TEST_F(Reports, SubmenuIsLeftAsItWasWithoutTheModuleHostWorkObjectsOrPrimaryDatabase) {
  Store->Data[{tmFastReport, "Db_L1", tacFactory, "A4"}] = "f";
  struct Case {
    const char* Name;
    std::function<void(Reports&)> Arrange;
  } cases[] = {
      {"module off", [](Reports& F) { F.ModuleOff(13); }},
      {"no report host", [](Reports&) { SetReportHost(nullptr); }},
      {"no work objects", [](Reports& F) { F.Select({}); }},
      {"level without a primary database",
       [](Reports& F) {
         Ref<IGrfFile> f;
         ASSERT_TRUE(F.Layer->ActiveFile(false, f));
         Ref<TObjPoint> p(new TObjPoint());
         p->SetLevel(7);
         p->SetNumber(70);
         p->SetOrigin(TMapCoordF{workobjectstest::Y0, workobjectstest::X0});
         ASSERT_TRUE(f->ObjectInsert(p, true));
         Ref<ISelectFile> s = F.Layer->SelectFile();
         s->Clear();
         s->Insert(TGrfIdt::Make(1, 7, 0, 70), 1);
         F.Layer->WorkUpdate();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Asc->DisabledModules.clear();
    SetReportHost(Host);
    Select({1});
    c.Arrange(*this);
    QMenu menu;
    menu.addAction("dřívější");
    test::TTestLog log("reports-popup");
    GrfReportPopup(*Layer, &menu);
    EXPECT_EQ(Items(menu), std::vector<std::string>{"dřívější 0"});
    if (std::string(c.Name) == "level without a primary database") {
      EXPECT_NE(log.Text().find("Vrstva 7 neobsahuje primární databázi"), std::string::npos);
    }
  }
}

TEST_F(Reports, ClickedTemplateReportsTheRecordsOfTheSelectedObjectsAsSqlite) {
  Store->Data[{tmFastReport, "Db_L1", tacCommon, "seznam stromů"}] = "<report/>";
  const std::vector<int> selected{1, 2, 3};
  Select({1, 2, 3});
  QMenu menu;
  GrfReportPopup(*Layer, &menu);
  QAction* item = nullptr;
  for (QAction* a : menu.actions())
    if (a->text() == "seznam stromů") item = a;
  ASSERT_TRUE(item);
  // The user opens the submenu and clicks the item.
  menu.popup(QPoint(0, 0));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
  ASSERT_EQ(Host->Templates.size(), 1u);
  EXPECT_EQ(Host->Templates[0].Name, "seznam stromů");
  EXPECT_EQ(Host->Templates[0].Access, tacCommon);
  EXPECT_EQ(Host->Templates[0].Data, "<report/>");
  // Tree 2 has no record and tree 4 is not selected.
  EXPECT_EQ(Host->Rows, (std::vector<Row>{{1, 1, 0, 1, 101}, {1, 1, 0, 3, 103}}));
  EXPECT_EQ(Host->Rows, SqliteRows(selected));
}

TEST_F(Reports, TemplateThatCannotBeReadOpensNoReport) {
  Select({1});
  test::TTestLog log("reports-template");
  EXPECT_FALSE(GrfReport(*Layer, tacPrivate, "chybí"));
  EXPECT_TRUE(Host->Templates.empty());
  EXPECT_NE(log.Text().find("Chyba při čtení záznamu šablony chybí"), std::string::npos);
}

}  // namespace
}  // namespace korvi
