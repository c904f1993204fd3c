// The open-table dialog on the engine, driven offscreen with key and mouse events: the refusals
// before it opens, the listing of a database's tables with and without their kinds read, one
// table, several tables and the name of a new table.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "base/R_Log.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/S_CodeFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class OpenTableDlg : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    for (const char* name : {"Kody", "Ciselnik"}) {
      Ref<ICodeFile> f = TCodeFile::Attach(ftStnCodeBook, "DATA", name, true);
      ASSERT_TRUE(f && f->Add("Druh", "Druh", 1, "dub"));
      f->Close();
    }
    Plain = Open("Stromy", MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo")}));
    ASSERT_TRUE(Plain);
    Plain->Close();
    Plain = nullptr;
  }
  static void OnModal(std::function<void(TOpenTableDlg&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TOpenTableDlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
  }
  static QTreeWidgetItem* Database(TOpenTableDlg& D) { return D.Tree()->topLevelItem(0); }
  static std::vector<std::string> Tables(TOpenTableDlg& D) {
    std::vector<std::string> t;
    for (int i = 0; i < Database(D)->childCount(); ++i) t.push_back(Database(D)->child(i)->text(0).toStdString());
    std::sort(t.begin(), t.end());
    return t;
  }
  static QTreeWidgetItem* TableRow(TOpenTableDlg& D, const std::string& Name) {
    for (int i = 0; i < Database(D)->childCount(); ++i)
      if (Database(D)->child(i)->text(0).toStdString() == Name) return Database(D)->child(i);
    return nullptr;
  }
  static void Click(TOpenTableDlg& D, QTreeWidgetItem* Item, Qt::KeyboardModifiers Mods = {}) {
    QTest::mouseClick(D.Tree()->viewport(), Qt::LeftButton, Mods, D.Tree()->visualItemRect(Item).center());
  }

  Ref<IjivTable> Plain;
  TSilentModeScope Silent{true};
};

TEST_F(OpenTableDlg, RefusalsBeforeTheDialogOpens) {
  struct TCase {
    std::string Session;
    bool Lock, Create;
  };
  // A missing session, and creation outside one given database: an error and no dialog (a
  // modal dialog would wait here for ever).
  for (const TCase& c : {TCase{"nic", true, false}, TCase{"eng", false, true}}) {
    const int errors = LogCounter(mtErr);
    TJivFullName t = TJivFullName::Make("DATA", "", "");
    EXPECT_FALSE(TOpenTableDlg::Execute("" + c.Session, t, c.Lock, TjivFileTypes{}, false, c.Create));
    EXPECT_GT(LogCounter(mtErr), errors) << c.Session;
  }
}

TEST_F(OpenTableDlg, KindsReadFilterTheListAndOneTableIsChosen) {
  struct TCase {
    bool ReadInfo;
    std::vector<std::string> Listed;
  };
  const TCase cases[] = {{true, {"Kody", "Ciselnik"}}, {false, {"Kody", "Stromy", "Ciselnik"}}};
  for (const TCase& c : cases) {
    std::string db = "DATA", table, password;
    OnModal([&](TOpenTableDlg& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), "Výběr tabulky");
      EXPECT_FALSE(d.CreatePanel()->isVisible());
      std::vector<std::string> listed = Tables(d);
      std::vector<std::string> expected = c.Listed;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(listed, expected);
      // The database row cannot be confirmed; a table row can.
      EXPECT_FALSE(d.OkButton()->isEnabled());
      Click(d, TableRow(d, "Kody"));
      EXPECT_TRUE(d.OkButton()->isEnabled());
      if (c.ReadInfo) {
        EXPECT_NE(d.StatusText().find(" aplikace: "), std::string::npos);
      }
      QTest::mouseDClick(d.Tree()->viewport(), Qt::LeftButton, {}, d.Tree()->visualItemRect(TableRow(d, "Kody")).center());
    });
    TjivFileTypes kinds;
    kinds.Include(ftStnCodeBook);
    ASSERT_TRUE(TOpenTableDlg::Execute("eng", db, table, password, true, kinds, c.ReadInfo, false));
    EXPECT_EQ(table, "Kody");
    EXPECT_EQ(db, "DATA");
  }
}

TEST_F(OpenTableDlg, SeveralTablesComeSortedAndADatabaseRowAloneIsNoChoice) {
  std::vector<TJivFullName> tables{TJivFullName::Make("X", "Y", "")};
  OnModal([](TOpenTableDlg& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Výběr tabulek");
    Click(d, Database(d));
    d.OkButton()->click();
    ASSERT_TRUE(d.isVisible());
    Click(d, TableRow(d, "Stromy"));
    Click(d, TableRow(d, "Kody"), Qt::ControlModifier);
    d.OkButton()->click();
  });
  ASSERT_TRUE(TOpenTableDlg::Execute("eng", "DATA", tables, true, TjivFileTypes{}, false));
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].TableName, "Kody");
  EXPECT_EQ(tables[1].TableName, "Stromy");

  OnModal([](TOpenTableDlg&) {});
  EXPECT_FALSE(TOpenTableDlg::Execute("eng", "DATA", tables, true, TjivFileTypes{}, false));
  EXPECT_TRUE(tables.empty());
}

TEST_F(OpenTableDlg, ANewTableNameIsTypedWithoutForbiddenCharacters) {
  TJivFullName t = TJivFullName::Make("DATA", "", "");
  OnModal([](TOpenTableDlg& d) {
    ASSERT_TRUE(d.CreatePanel()->isVisible());
    EXPECT_TRUE(d.OkButton()->isEnabled());
    // An empty name keeps the dialog open.
    d.OkButton()->click();
    ASSERT_TRUE(d.isVisible());
    QTest::keyClicks(d.TableEdit(), "Nove?stromy*");
    EXPECT_EQ(d.TableEdit()->text().toStdString(), "Novestromy");
    QTest::keyClicks(d.PasswordEdit(), "tajne");
    d.OkButton()->click();
  });
  ASSERT_TRUE(TOpenTableDlg::Execute("eng", t, true, TjivFileTypes{}, false, true));
  EXPECT_EQ(t.DatabaseName, "DATA");
  EXPECT_EQ(t.TableName, "Novestromy");
  EXPECT_EQ(t.Password, "tajne");
}

}  // namespace
}  // namespace korvi
