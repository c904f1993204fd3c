// The fast delete dialog over the vector layer on the embedded engine: the trees from the file's
// system information, the refusals of an empty choice, and the deletion of objects, document
// links, locks and database records, whose survivors are compared with SQLite's rows after the
// same DELETE over the same identities.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstring>
#include <set>
#include <tuple>

#include "documents/S_DocumentLink.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/admin/Ed_FastDelete.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjText.h"
#include "ui/tests/UiTestUtils.h"

// The tests use the embedded engine only: no server program.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using Key = std::tuple<int, int, int, int>;  // kind, level, specif, number

TGrfIdt IdtOf(const Key& K) {
  return TGrfIdt::Make(static_cast<std::uint8_t>(std::get<0>(K)), static_cast<std::uint16_t>(std::get<1>(K)),
                       std::get<2>(K), std::get<3>(K));
}

// The rows of the file: points (1), texts (4) and ellipses (5) on the levels 1, 2 and 3, some
// numbered below zero as a client without its numbering server numbers them.
std::vector<Key> Rows() {
  std::vector<Key> r;
  int n = 10;
  for (int kind : {1, 4, 5})
    for (int level : {1, 2, 3})
      for (int i = 0; i < 3; ++i) r.emplace_back(kind, level, i == 2 ? -5 : 0, (i == 1 ? -1 : 1) * n++);
  return r;
}

class FastDelete : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    GrfAdminHooks().Layer = [this] { return Ref<ILayerGrfApp>(Layer); };
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f);
    // The fixture's three trees go; the file gets the rows of the table above and the levels
    // 1 to 3 (level 4 has a registered database but is no level of the file).
    ASSERT_TRUE(f->DeleteDroObjects());
    auto levels = MakeRef<TObjLevels>();
    levels->AddLevel(1, "Stromy");
    levels->AddLevel(2, "Keře");
    levels->AddLevel(3, "Trávníky");
    ASSERT_TRUE(f->ObjectReplace(levels, true) || f->ObjectInsert(levels, true));
    for (const Key& k : Rows()) {
      Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(std::get<0>(k))));
      ASSERT_TRUE(o);
      o->SetLevel(static_cast<std::uint16_t>(std::get<1>(k)));
      o->SetSpecif(std::get<2>(k));
      o->SetNumber(std::get<3>(k));
      // The system information sums objects that lie on the map only.
      const TMapCoordF at{workobjectstest::Y0 + 10 * std::get<3>(k), workobjectstest::X0};
      if (auto p = QueryInterface<IGrfPoint>(o)) p->SetOrigin(at);
      if (auto t = QueryInterface<IGrfText>(o)) {
        t->SetOrigin(at);
        t->SetText("t");
      }
      if (auto e = QueryInterface<IGrfEllipse>(o)) {
        e->SetOrigin(at);
        e->SetAxisA(2);
        e->SetAxisB(1);
      }
      ASSERT_TRUE(f->ObjectInsert(o, true)) << std::get<3>(k);
    }
    f->CalcSystemInfo();
      // Database parts of levels 1, 2 and 4, with a record for every object of their level.
    for (std::uint16_t level : {1, 2, 4}) {
      Layer->AppEx()->RegisterDatabase(level, "_L" + std::to_string(level), TVersion(0x0100), 15, DbFields(),
                                       {DbIndex()}, TWizardFields(5), "");
      Ref<IDbFile> db = Layer->AppEx()->PrimaryDatabase("Park", "", level, true, false);
      ASSERT_TRUE(db) << level;
      std::vector<std::uint8_t> rec(15, 0);
      for (const Key& k : Rows())
        if (std::get<1>(k) == level || level == 4) {
          Key kk = k;
          std::get<1>(kk) = level;
          SetDbRecIdt(rec.data(), IdtOf(kk));
          ASSERT_TRUE(db->RecordWrite(rec.data()));
        }
    }
    // A document link and a lock on every object; a lock and a link of another table stay.
    Ref<TDocumentLinkFile> links =
        TDocumentLinkFile::Open(Mgr->DefaultSession(), "DATA", "Park_Doc", "", true, e);
    ASSERT_TRUE(links) << JivErrorText(e);
    for (const Key& k : Rows()) {
      ASSERT_TRUE(links->AddLink(IdtOf(k), TDocumentLink{"", std::get<3>(k)}));
      ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", IdtOf(k), "zámek", LockNeverExpires, 1));
    }
    links->Close();
    ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Sad", IdtOf(Rows()[0]), "jiný", LockNeverExpires, 1));
    // The cache still holds the fixture's levels object.
    Reg->GrfCache->UpdateDefinition("DATA", "Park", 128, 0, 0);
    Layer->WorkUpdate();
    ASSERT_TRUE(Layer->WorkLevelObj());
    ASSERT_TRUE(Layer->WorkLevelObj()->GetLevelExists(2));
  }
  void TearDown() override {
    Dlg.reset();
    GrfAdminHooks() = TGrfAdminHooks{};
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
  void OpenDialog() {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f);
    Dlg = std::make_unique<TFastDeleteDlg>(f);
  }
  static QTreeWidgetItem* Node(QTreeWidget* T, int Id) {
    for (QTreeWidgetItemIterator it(T); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toInt() == Id) return *it;
    return nullptr;
  }
  // Checks the nodes of these ids with the space key, as the user does.
  void Check(QTreeWidget* T, std::initializer_list<int> Ids) {
    T->clearSelection();
    for (int id : Ids) {
      QTreeWidgetItem* n = Node(T, id);
      ASSERT_TRUE(n) << id;
      n->setSelected(true);
      T->setCurrentItem(n, 0, QItemSelectionModel::NoUpdate);
    }
    QTest::keyClick(T, Qt::Key_Space);
  }
  // Clicks "Ok" and answers the question box (if one comes) with the button of this text.
  std::string ClickOk(const char* Button) {
    TSilentModeScope loud(false);
    std::string asked;
    // The timer deletes itself once it answered; one that found no box is deleted here.
    QPointer<QTimer> t = test::WhenDialog<TAniDialog>([&](TAniDialog* box) {
      asked = box->Text();
      for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
        if (b->isVisible() && b->text() == QString::fromUtf8(Button)) {
          b->click();
          return;
        }
      box->OKBtn->click();
    });
    QTest::mouseClick(Dlg->OkBtn(), Qt::LeftButton);
    delete t.data();
    return asked;
  }

  // What stays in the engine after a deletion, per table of rows.
  struct TState {
    std::set<Key> Objects, Links, Locks, Records;
    bool operator==(const TState&) const = default;
  };
  TState Engine() {
    TState s;
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    Ref<TDocumentLinkFile> links =
        TDocumentLinkFile::Open(Mgr->DefaultSession(), "DATA", "Park_Doc", "", false, e);
    EXPECT_TRUE(f && links);
    for (const Key& k : Rows()) {
      if (f && f->ObjectRead(IdtOf(k))) s.Objects.insert(k);
      if (links && !links->ReadLinks(IdtOf(k)).empty()) s.Links.insert(k);
      if (Lock(IdtOf(k)) != ltUnlocked) s.Locks.insert(k);
    }
    for (std::uint16_t level : {1, 2, 4}) {
      Ref<IDbFile> db = Layer->AppEx()->PrimaryDatabase("Park", "", level, false, false);
      EXPECT_TRUE(db) << level;
      for (const Key& k : Rows()) {
        Key kk = k;
        std::get<1>(kk) = level;
        if (db && db->Exists(IdtOf(kk))) s.Records.insert(kk);
      }
    }
    return s;
  }
  TLockType Lock(const TGrfIdt& I) {
    TLockRec r{};
    const TLockType t = Tools->Locks->Info("DATA", "Park", I, r);
    r.TableName.Clear();
    r.Description.Clear();
    return t;
  }

  // SQLite's answer: the same rows in four tables and the same DELETE statements.
  TState Sqlite(const std::string& Where, const std::string& RecordsWhere) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    auto exec = [&](const std::string& Sql) {
      char* err = nullptr;
      EXPECT_EQ(sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << Sql;
      sqlite3_free(err);
    };
    for (const char* t : {"objects", "links", "locks", "records"})
      exec(std::string("CREATE TABLE ") + t + "(kind, level, specif, number)");
    for (const Key& k : Rows()) {
      const std::string v = "(" + std::to_string(std::get<0>(k)) + "," + std::to_string(std::get<1>(k)) + "," +
                            std::to_string(std::get<2>(k)) + "," + std::to_string(std::get<3>(k)) + ")";
      for (const char* t : {"objects", "links", "locks"}) exec(std::string("INSERT INTO ") + t + " VALUES " + v);
      for (int level : {1, 2, 4})
        if (std::get<1>(k) == level || level == 4)
          exec("INSERT INTO records VALUES (" + std::to_string(std::get<0>(k)) + "," + std::to_string(level) + "," +
               std::to_string(std::get<2>(k)) + "," + std::to_string(std::get<3>(k)) + ")");
    }
    for (const char* t : {"objects", "links", "locks"}) exec(std::string("DELETE FROM ") + t + " WHERE " + Where);
    exec("DELETE FROM records WHERE " + RecordsWhere);
    TState s;
    auto read = [&](const char* T, std::set<Key>& Into) {
      sqlite3_stmt* st = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + T).c_str(), -1, &st, nullptr), SQLITE_OK);
      while (sqlite3_step(st) == SQLITE_ROW)
        Into.emplace(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2),
                     sqlite3_column_int(st, 3));
      sqlite3_finalize(st);
    };
    read("objects", s.Objects);
    read("links", s.Links);
    read("locks", s.Locks);
    read("records", s.Records);
    sqlite3_close(db);
    return s;
  }

  std::unique_ptr<TFastDeleteDlg> Dlg;
};

TEST_F(FastDelete, TheTreesListTheKindsAndLevelsOfTheSystemInformationWithTheirCounts) {
  OpenDialog();
  EXPECT_EQ(Dlg->windowTitle().toStdString(), "Rychle odstranění objektů  - Park");
  auto listed = [](QTreeWidget* T) {
    std::vector<std::string> r;
    for (QTreeWidgetItemIterator it(T); *it; ++it)
      r.push_back((*it)->text(0).toStdString() + "|" + (*it)->text(1).toStdString() + "|" +
                  std::to_string((*it)->checkState(0)));
    return r;
  };
  EXPECT_EQ(listed(Dlg->KindTree()), (std::vector<std::string>{"Druhy||0", "Bod|9|0", "Text|9|0", "Elipsa|9|0"}));
  EXPECT_EQ(listed(Dlg->LevelTree()),
            (std::vector<std::string>{"Vrstvy||0", "1 Stromy|9|0", "2 Keře|9|0", "3 Trávníky|9|0"}));
  EXPECT_TRUE(Dlg->CalcChk()->isChecked());
}

TEST_F(FastDelete, AnEmptyChoiceIsRefusedAndDeletesNothing) {
  OpenDialog();
  const TState before = Engine();
  EXPECT_EQ(ClickOk("OK"), "Není vybrán žádný druh!");
  Check(Dlg->KindTree(), {1});
  EXPECT_EQ(ClickOk("OK"), "Není vybrána žádná vrstva!");
  EXPECT_EQ(Engine(), before);
  EXPECT_EQ(Dlg->result(), 0);
}

TEST_F(FastDelete, DeclinedQuestionDeletesNothing) {
  OpenDialog();
  const TState before = Engine();
  Check(Dlg->KindTree(), {1});
  Check(Dlg->LevelTree(), {2});
  EXPECT_EQ(ClickOk("Ne"), "Nenávratně odstranit objekty (3) ?");
  EXPECT_EQ(Engine(), before);
}

// A choice of kinds and levels against SQLite's DELETE of the same rows. The database part of
// level 4 belongs to no level of the file and is never touched.
TEST_F(FastDelete, ChosenKindsOnChosenLevelsGoWithTheirLinksLocksAndRecordsAsSqlitesDelete) {
  struct TCase {
    std::initializer_list<int> Kinds, Levels;
    const char* Where;
    const char* RecordsWhere;
    const char* Question;
  };
  const TCase cases[] = {
      {{1}, {2}, "kind = 1 AND level = 2", "kind = 1 AND level = 2", "Nenávratně odstranit objekty (3) ?"},
      {{4, 5}, {1, 3}, "kind IN (4, 5) AND level IN (1, 3)", "kind IN (4, 5) AND level = 1",
       "Nenávratně odstranit objekty (12) ?"},
      {{1, 4, 5}, {3}, "level = 3", "0", "Nenávratně odstranit objekty (9) ?"},
  };
  for (const TCase& c : cases) {
    TearDown();
    SetUp();
    OpenDialog();
    Check(Dlg->KindTree(), c.Kinds);
    Check(Dlg->LevelTree(), c.Levels);
    EXPECT_EQ(ClickOk("Ano"), c.Question) << c.Where;
    EXPECT_EQ(Dlg->result(), QDialog::Accepted) << c.Where;
    const TState got = Engine(), want = Sqlite(c.Where, c.RecordsWhere);
    EXPECT_EQ(got.Objects, want.Objects) << c.Where;
    EXPECT_EQ(got.Links, want.Links) << c.Where;
    EXPECT_EQ(got.Locks, want.Locks) << c.Where;
    EXPECT_EQ(got.Records, want.Records) << c.Where;
  }
}

TEST_F(FastDelete, BothRootsEmptyTheFileAndItsTablesAndRecomputeTheSystemInformation) {
  OpenDialog();
  Check(Dlg->KindTree(), {-1});
  Check(Dlg->LevelTree(), {-1});
  EXPECT_EQ(ClickOk("Ano"), "Nenávratně odstranit všechny objekty (27) ?");
  EXPECT_EQ(Dlg->result(), QDialog::Accepted);
  const TState got = Engine(), want = Sqlite("1", "level IN (1, 2)");
  EXPECT_EQ(got.Objects, want.Objects);
  EXPECT_EQ(got.Links, want.Links);
  EXPECT_EQ(got.Locks, want.Locks);
  EXPECT_EQ(got.Records, want.Records) << "level 4 is no level of the file";
  TLockRec r{};
  EXPECT_EQ(Tools->Locks->Info("DATA", "Sad", IdtOf(Rows()[0]), r), ltPermanent) << "another table's lock stays";
  r.TableName.Clear();
  r.Description.Clear();
  TJivError e;
  Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->SystemInfo()->IncludedKinds() & 0x3FE, 0);
  EXPECT_TRUE(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0))) << "the levels object is no drawable object";
}

// The application refuses the tool on the table: its text, and no dialog.
class TRefusingApp : public workobjectstest::TApp {
public:
  using workobjectstest::TApp::TApp;
  bool FileAccessTool(const std::string& TableName, TFileAccessTools Tool, std::string& Why) override {
    Asked.emplace_back(TableName, Tool);
    Why = "Rychlé mazání souboru " + TableName + " je omezeno";
    return false;
  }
  std::vector<std::pair<std::string, TFileAccessTools>> Asked;
};

TEST_F(FastDelete, TheApplicationsRefusalOfTheToolIsShownAndNothingOpens) {
  const TState before = Engine();
  auto app = MakeRef<TRefusingApp>(Layer->NewAppEnv());
  Layer->SetApp(app);
  TSilentModeScope loud(false);
  std::vector<std::string> shown;
  QPointer<QTimer> t = test::WhenModal([&](QWidget* W) {
    if (auto* box = qobject_cast<TAniDialog*>(W)) {
      shown.push_back(box->Text());
      box->OKBtn->click();
    } else if (auto* d = qobject_cast<QDialog*>(W)) {
      shown.push_back("dialog");
      d->reject();
    }
  });
  TFastDeleteDlg::Execute(TJivFullName::Make("DATA", "Park", ""));
  delete t.data();
  Layer->SetApp(App);
  EXPECT_EQ(shown, std::vector<std::string>{"Rychlé mazání souboru Park je omezeno"});
  ASSERT_EQ(app->Asked.size(), 1u);
  EXPECT_EQ(app->Asked[0].second, fanFastDelete);
  EXPECT_EQ(Engine(), before);
}

TEST_F(FastDelete, ExecuteNeverCreatesAMissingFile) {
  TSilentModeScope loud(false);
  std::vector<std::string> asked;
  auto answer = [&] {
    return test::WhenModal([&](QWidget* W) {
      if (auto* box = qobject_cast<TAniDialog*>(W)) {
        asked.push_back(box->Text());
        box->OKBtn->click();
      } else if (auto* d = qobject_cast<QDialog*>(W)) {
        asked.push_back("dialog");
        d->reject();
      }
    });
  };
  QPointer<QTimer> t = answer();
  TFastDeleteDlg::Execute(TJivFullName::Make("DATA", "Nikde", ""));
  delete t.data();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Nikde"), std::string::npos) << asked[0];
  EXPECT_FALSE(Mgr->TableExists(Mgr->DefaultSession(), "DATA", "Nikde"));
}

}  // namespace
}  // namespace korvi
