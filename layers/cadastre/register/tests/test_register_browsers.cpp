// The register's lists over the register that GDAL read from an exchange fixture: their
// calculated columns, the area restriction of the title deeds, the temporary list of a title
// deed's parcels, and the lists opened from their openers (closed by a timer once shown).

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

#include "layers/cadastre/register/Br_Iskn.h"
#include "layers/cadastre/register/F_IsknFind.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/tests/RegisterTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace registertest;

class RegisterBrowsers : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    if (!ToolThere("ogr2ogr")) GTEST_SKIP() << "ogr2ogr is missing";
    Sqlite = ConvertVfk(DataFile("relations.vfk"), Folder);
    ASSERT_FALSE(Sqlite.empty()) << "ogr2ogr failed";
    std::string error;
    ASSERT_TRUE(LoadRegister(Mgr, "eng", "DATA", Sqlite, error)) << error;
    Yard = std::make_unique<TSqlite>(Sqlite);
  }

  // Runs Open, and once its modal window shows, What on it; the window is then closed.
  void WhileShown(const std::function<void()>& Open, const std::function<void(QWidget*)>& What) {
    bool seen = false;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      timer.stop();
      seen = true;
      What(w);
      if (QWidget* still = QApplication::activeModalWidget()) still->close();
    });
    timer.start();
    Open();
    EXPECT_TRUE(seen) << "the window did not show";
  }

  std::string Sqlite;
  std::unique_ptr<TSqlite> Yard;
};

// The calculated columns of a parcel as the list shows them, against sqlite3 over the same rows:
// names from the code books (also the area's name the stored row lacks), the title deed's
// number, and the owners without birth numbers for a user without their right.
TEST_F(RegisterBrowsers, ParcelColumnsComeFromTheCodeBooks) {
  SysAdmin->RightsMgr->AllowAll = false;
  TJivError error;
  const Ref<IIsknParFile> file = TIsknParFile::Open("DATA", error, TIsknStoredProc(), "", TjivTableOpenOptions{ooTestType});
  ASSERT_TRUE(file) << error.Info;
  const Ref<IjivDataSource> par = file->FetchDataSource();
  auto books = std::make_shared<TIsknCodeBooks>();
  books->Open(ParCodeBooks);
  par->SetStoredProc(IsknListHandler(books, par.get()));
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(par->GetRecordSize()), 0);
  par->ActivatePrimaryIndex();
  for (const std::string& id : Yard->Column("SELECT id FROM par ORDER BY id")) {
    SCOPED_TRACE("PAR " + id);
    ASSERT_TRUE(par->RecordFindF({TjivValue(id)}, rec.data(), true));
    const auto text = [&](const char* Field) {
      const TjivValue v = par->GetValue(rec.data(), Field);
      return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
    };
    EXPECT_EQ(text("KATUZE_NAME"), Yard->Column("SELECT k.nazev FROM par p JOIN katuze k ON k.kod = p.katuze_kod "
                                                "WHERE p.id = '" + id + "'")[0]);
    const std::vector<std::string> land =
        Yard->Column("SELECT d.nazev || CASE WHEN ifnull(d.platnost_do, '') <> '' THEN '#' ELSE '' END FROM par p "
                     "JOIN drupoz d ON d.kod = p.drupoz_kod WHERE p.id = '" + id + "'");
    EXPECT_EQ(text("DRUPOZ_NAME"), land.empty() ? std::string() : land[0]);
    EXPECT_EQ(text("LV"), Yard->Column("SELECT ifnull((SELECT t.cislo_tel FROM tel t WHERE t.id = p.tel_id), 0) "
                                       "FROM par p WHERE p.id = '" + id + "'")[0]);
    const std::string owners = text("VLASTNIK");
    for (const std::string& name : Yard->Column("SELECT ifnull(o.prijmeni, substr(o.nazev, 1, 5)) FROM par p JOIN vla v ON "
                                                "v.tel_id = p.tel_id JOIN opsub o ON o.id = v.opsub_id WHERE p.id = '" +
                                                id + "'"))
      EXPECT_NE(owners.find(name), std::string::npos) << owners;
    // Without the right the birth numbers are masked.
    for (const std::string& rc : Yard->Column("SELECT substr(rodne_cislo, 1, 6) FROM opsub WHERE ifnull(rodne_cislo, '') <> ''"))
      EXPECT_EQ(owners.find(rc), std::string::npos) << "a birth number shown without its right: " << owners;
    par->RecordNull(rec.data());
  }
  par->SetStoredProc(nullptr);
  // With the right the owners carry their birth numbers.
  SysAdmin->RightsMgr->Granted[IsknBirthNumberRightKey] = true;
  par->SetStoredProc(IsknListHandler(books, par.get()));
  ASSERT_TRUE(par->RecordFindF({TjivValue(std::string("3002"))}, rec.data(), true));
  EXPECT_NE(par->GetValue(rec.data(), "VLASTNIK").AsString().find("RČ: 750101/1234"), std::string::npos);
  par->RecordNull(rec.data());
  par->SetStoredProc(nullptr);
}

// The title deeds' area restriction keeps the rows of the chosen area; " - vše - " all of them.
TEST_F(RegisterBrowsers, TitleDeedsRestrictedToOneArea) {
  WhileShown([] { BrowserIsknTel(); }, [&](QWidget* W) {
    auto* dlg = dynamic_cast<TfrmBrIsknTel*>(W);
    ASSERT_TRUE(dlg);
    ASSERT_TRUE(dlg->AreaCombo());
    EXPECT_EQ(dlg->AreaCombo()->itemText(0).toStdString(), " - vše - ");
    const auto rows = [&] { return dlg->Grid()->DataSource()->GetRecordCount(); };
    const auto count = [&](const std::string& Where) {
      return std::stoi(Yard->Column("SELECT count(*) FROM tel" + Where)[0]);
    };
    EXPECT_EQ(rows(), count(""));
    dlg->ChooseArea(600002);
    EXPECT_EQ(dlg->AreaInForce(), 600002u);
    EXPECT_EQ(dlg->AreaCombo()->currentText().toStdString(), "Dolní Lhota");
    EXPECT_EQ(rows(), count(" WHERE katuze_kod = 600002"));
    dlg->ChooseArea(0);
    EXPECT_EQ(rows(), count(""));
  });
}

// The parcels of a title deed go into a temporary list of the register's form, each once.
TEST_F(RegisterBrowsers, TemporaryListHoldsTheTitleDeedsParcels) {
  const std::vector<std::string> ids = GetParIdsOfTel(nullptr, "5001");
  const Ref<IIsknParFile> list = MakeTempParTable({ids.begin(), ids.end()});
  ASSERT_TRUE(list);
  EXPECT_EQ(list->FetchTableName().front(), '<');
  EXPECT_EQ(static_cast<int>(list->RecordCount()), std::stoi(Yard->Column("SELECT count(*) FROM par WHERE tel_id = '5001'")[0]));
  tPar p;
  ASSERT_TRUE(list->GetParRec(ids.front(), p, ikPAR));
  EXPECT_EQ(p.Tel_Id, "5001");
  // Listed twice, kept once; none of them in the register, no list.
  std::vector<std::string> twice = {ids.begin(), ids.end()};
  twice.insert(twice.end(), ids.begin(), ids.end());
  const Ref<IIsknParFile> again = MakeTempParTable(twice);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->RecordCount(), list->RecordCount());
  EXPECT_FALSE(MakeTempParTable({"404"}));
}

// The title-deed search without an area stays open; an area confirmed is offered the next time.
TEST_F(RegisterBrowsers, TitleDeedSearchNeedsAnArea) {
  TSilentModeScope silent;
  TfrmFindLV::LastCad() = 0;
  {
    TfrmFindLV dlg;
    dlg.FormShow();
    dlg.OkBtnClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.FCadNumber = 600002;
    dlg.OkBtnClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  TfrmFindLV again;
  again.FormShow();
  EXPECT_EQ(again.FCadNumber, 600002u);
  EXPECT_EQ(again.crcCad->text().toStdString(), "Dolní Lhota");
  TfrmFindLV::LastCad() = 0;
}

// Declining the rebuild of the legal relations opens the table as it is (here new and empty).
TEST_F(RegisterBrowsers, DecliningTheRebuildOpensTheTableUnchanged) {
  TSilentModeScope silent;  // the question answers no
  WhileShown([] { BrowserIsknJpv(0); }, [&](QWidget* W) {
    auto* dlg = dynamic_cast<TfrmBrwJpv*>(W);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(W->windowTitle().toStdString(), "Listiny a jiné právní vztahy - PARCELY");
    EXPECT_EQ(dlg->Grid()->DataSource()->GetRecordCount(), 0);
  });
  EXPECT_FALSE(TJpvBrwFile::ActualTest(joPAR, "DATA"));
}

// The subjects' list holds every subject; its command lists a subject's parcels.
TEST_F(RegisterBrowsers, SubjectListWithEverySubject) {
  WhileShown([] { BrowserIsknSub(); }, [&](QWidget* W) {
    auto* dlg = dynamic_cast<TfrmBrIsknOpsub*>(W);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(W->windowTitle().toStdString(), "Seznam oprávnených subjektů");
    EXPECT_EQ(dlg->Grid()->DataSource()->GetRecordCount(), std::stoi(Yard->Column("SELECT count(*) FROM opsub")[0]));
  });
}

TEST_F(RegisterBrowsers, ParcelListShowsTheRegister) {
  WhileShown([] { BrowserIsknPlot(); }, [&](QWidget* W) {
    auto* dlg = dynamic_cast<TfrmBrIsknPar*>(W);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(W->windowTitle().toStdString(), "Seznam parcel ( ISKN )");
  });
}

}  // namespace
}  // namespace korvi
