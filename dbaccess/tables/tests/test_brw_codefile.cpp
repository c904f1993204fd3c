// The code-list browser on the engine, driven offscreen: one list of a shared table shown, codes
// picked by number, by name and several at once, and codes added, edited and deleted through
// the record dialog with its checks and the change-archive steps.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "base/R_Log.h"
#include "dbaccess/tables/F_BrwCodeFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

// A browser whose delete question answers what the test says.
class TTestCodeBrowser : public TBrwCodeFile {
public:
  using TBrwCodeFile::TBrwCodeFile;
  static inline bool Yes = true;
  static inline int Asked = 0;

protected:
  bool ConfirmDelete(const TCodeFileRec&) override {
    ++Asked;
    return Yes;
  }
};

class BrwCodeFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Cfg = MakeRef<TMemCfgStorage>();
    Registry->SetCfg(MakeRef<TCfgMgr>(Cfg));
    Codes = TCodeFile::Attach(ftStnCodeBook, "DATA", "Codes", true);
    ASSERT_TRUE(Codes);
    ASSERT_TRUE(Codes->Add("Druh", "Druh dřeviny", 1, "dub"));
    ASSERT_TRUE(Codes->Add("Druh", "Druh dřeviny", 2, "lípa"));
    ASSERT_TRUE(Codes->Add("Druh", "Druh dřeviny", 3, "buk"));
    ASSERT_TRUE(Codes->Add("Druh", "Druh dřeviny", 5, "javor"));
    ASSERT_TRUE(Codes->Add("Stav", "Stav", 1, "dobrý"));
    ASSERT_TRUE(Codes->Add("O'Neil", "Apostrof", 1, "cizí"));
  }
  void TearDown() override {
    if (Codes) Codes->Close();
    Codes = nullptr;
    TablesFixture::TearDown();
  }
  // Runs Body on the next modal window once it is up (the browser, then its record dialog).
  template <class W>
  static void OnModal(std::function<void(W&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
      ASSERT_TRUE(w);
      Body(*w);
      if (auto* d = dynamic_cast<TxForm*>(w); d && d->isVisible()) d->SetModalResult(mrCancel);
      if (auto* d = dynamic_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    });
  }
  static std::vector<int> Numbers(TBrwCodeFile& D) {
    std::vector<int> n;
    for (int r = 0; r < D.Grid()->model()->rowCount(); ++r)
      n.push_back(D.Grid()->model()->index(r, 2).data().toString().toInt());
    return n;
  }
  static void GoToRow(TBrwCodeFile& D, int Row) {
    QTest::keyClick(D.Grid(), Qt::Key_Home);
    for (int i = 0; i < Row; ++i) QTest::keyClick(D.Grid(), Qt::Key_Down);
  }
  // Fills the record dialog's name (and number) by typing (QTest types ASCII only) and confirms with Enter.
  static void TypeRecord(QDialog& Dlg, const std::string& Name, int Number = -1) {
    if (Number >= 0) {
      auto* n = Dlg.findChild<QLineEdit*>("Number");
      n->selectAll();
      QTest::keyClicks(n, QString::number(Number));
    }
    auto* e = Dlg.findChild<QLineEdit*>("Name");
    e->selectAll();
    QTest::keyClicks(e, QString::fromStdString(Name));
    QTest::keyClick(e, Qt::Key_Return);
  }

  Ref<TMemCfgStorage> Cfg;
  Ref<ICodeFile> Codes;
  TSilentModeScope Silent{true};
};

TEST_F(BrwCodeFile, ListsOneCodeListAndKeepsItsSetupApart) {
  struct TCase {
    std::string Code;
    std::vector<int> Numbers;
    std::string Caption;
  };
  const TCase cases[] = {{"Druh", {1, 2, 3, 5}, "Druh dřeviny"}, {"Stav", {1}, "Stav"}, {"O'Neil", {1}, "Apostrof"}};
  for (const TCase& c : cases) {
    OnModal<TBrwCodeFile>([&](TBrwCodeFile& d) {
      EXPECT_EQ(Numbers(d), c.Numbers) << c.Code;
      EXPECT_EQ(d.windowTitle().toStdString(), c.Caption);
      EXPECT_EQ(d.Section(), "Browser\\Codes\\" + c.Code);
      // Read-only: nothing can be changed.
      EXPECT_FALSE(d.RecordAddAction()->isEnabled());
      EXPECT_FALSE(d.RecordEditAction()->isEnabled());
    });
    TBrwCodeFile::Execute(ftStnCodeBook, "DATA", "Codes", c.Code, "", false);
  }
  // The list's filter is gone afterwards.
  EXPECT_EQ(Codes->FetchDataSource()->GetFilterCount(), 0);
}

TEST_F(BrwCodeFile, AMissingTableIsCreatedOnlyForEditing) {
  const int errors = LogCounter(mtErr);
  TBrwCodeFile::Execute(ftStnCodeBook, "DATA", "NoCodes", "Druh", "Druh", false);
  EXPECT_GT(LogCounter(mtErr), errors);
  Ref<IjivDatabase> db = Db();
  EXPECT_FALSE(db->TableExists("NoCodes"));

  OnModal<TBrwCodeFile>([](TBrwCodeFile& d) {
    EXPECT_TRUE(Numbers(d).empty());
    EXPECT_TRUE(d.RecordAddAction()->isEnabled());
  });
  TBrwCodeFile::Execute(ftStnCodeBook, "DATA", "NoCodes", "Druh", "Druh", true);
  EXPECT_TRUE(db->TableExists("NoCodes"));
}

TEST_F(BrwCodeFile, SelectByNumberAndByName) {
  std::int32_t number = 1;
  OnModal<TBrwCodeFile>([](TBrwCodeFile& d) {
    EXPECT_FALSE(d.RecordAddAction()->isVisible());
    GoToRow(d, 3);
    QTest::keyClick(d.Grid(), Qt::Key_Return);
  });
  ASSERT_TRUE(TBrwCodeFile::Select(ftStnCodeBook, "DATA", "Codes", "Druh", number));
  EXPECT_EQ(number, 5);

  std::string name = "dub";
  OnModal<TBrwCodeFile>([](TBrwCodeFile& d) {
    GoToRow(d, 2);
    d.OkButton()->click();
  });
  ASSERT_TRUE(TBrwCodeFile::Select(ftStnCodeBook, "DATA", "Codes", "Druh", name));
  EXPECT_EQ(name, "buk");

  OnModal<TBrwCodeFile>([](TBrwCodeFile& d) { QTest::keyClick(d.Grid(), Qt::Key_Escape); });
  EXPECT_FALSE(TBrwCodeFile::Select(ftStnCodeBook, "DATA", "Codes", "Druh", name));
  EXPECT_EQ(name, "buk");
}

TEST_F(BrwCodeFile, MultiSelectStartsWithTheGivenCodesAndFallsBackToTheFocusedOne) {
  std::vector<std::int32_t> numbers{3, 5};
  OnModal<TBrwCodeFile>([](TBrwCodeFile& d) {
    EXPECT_EQ(d.StatusText(1), " Vybrané: 2  ");
    GoToRow(d, 0);
    QTest::keyClick(d.Grid(), Qt::Key_Space);
    d.OkButton()->click();
  });
  ASSERT_TRUE(TBrwCodeFile::MultiSelect(ftStnCodeBook, "DATA", "Codes", "Druh", numbers));
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 3, 5}));

  numbers = {3, 5};
  OnModal<TBrwCodeFile>([](TBrwCodeFile& d) {
    // Unmarking both: OK takes the focused code alone.
    GoToRow(d, 2);
    QTest::keyClick(d.Grid(), Qt::Key_Space);
    QTest::keyClick(d.Grid(), Qt::Key_Down);
    QTest::keyClick(d.Grid(), Qt::Key_Space);
    QTest::keyClick(d.Grid(), Qt::Key_Up);
    QTest::keyClick(d.Grid(), Qt::Key_Up);
    d.OkButton()->click();
  });
  ASSERT_TRUE(TBrwCodeFile::MultiSelect(ftStnCodeBook, "DATA", "Codes", "Druh", numbers));
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{2}));

  // Records of another list are not preselected; a cancel empties the records.
  TCodeFileRecs recs{{"Stav", "", 1, "dobrý"}, {"Druh", "", 2, "lípa"}};
  OnModal<TBrwCodeFile>([](TBrwCodeFile& d) { EXPECT_EQ(d.StatusText(1), " Vybrané: 1  "); });
  EXPECT_FALSE(TBrwCodeFile::MultiSelect(ftStnCodeBook, "DATA", "Codes", "Druh", recs));
  EXPECT_TRUE(recs.empty());
}

TEST_F(BrwCodeFile, AddEditAndDeleteWithChecksAndArchiveSteps) {
  OnModal<TBrwCodeFile>([this](TBrwCodeFile& d) {
    // Adding proposes the highest number + 1; a taken number and then a taken name (in another
    // letter case) are refused, and the dialog comes back each time.
    int rounds = 0;
    std::function<void(QDialog&)> answer = [&](QDialog& dlg) {
      ++rounds;
      EXPECT_EQ(dlg.windowTitle().toStdString(), "Založení záznamu číselníku");
      if (rounds == 1) {
        EXPECT_EQ(dlg.findChild<QLineEdit*>("Number")->text().toStdString(), "6");
        OnModal<QDialog>(answer);
        TypeRecord(dlg, "habr", 2);
      } else if (rounds == 2) {
        OnModal<QDialog>(answer);
        TypeRecord(dlg, "DUB", 7);
      } else {
        TypeRecord(dlg, "habr", 7);
      }
    };
    OnModal<QDialog>(answer);
    d.RecordAddAction()->trigger();
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(Codes->Name("Druh", 7, "?"), "habr");
    EXPECT_EQ(Numbers(d), (std::vector<int>{1, 2, 3, 5, 7}));

    // Editing the focused code: only the name changes.
    GoToRow(d, 1);
    OnModal<QDialog>([](QDialog& dlg) {
      EXPECT_EQ(dlg.windowTitle().toStdString(), "Editace záznamu číselníku");
      EXPECT_TRUE(dlg.findChild<QLineEdit*>("Number")->isReadOnly());
      TypeRecord(dlg, "lipa malolista");
    });
    d.RecordEditAction()->trigger();
    Codes->ClearCache();
    EXPECT_EQ(Codes->Name("Druh", 2, "?"), "lipa malolista");

    // Deleting asks first: no keeps the code.
    GoToRow(d, 0);
    TTestCodeBrowser::Yes = false;
    d.RecordDeleteAction()->trigger();
    EXPECT_TRUE(Codes->Exists("Druh", 1));
    TTestCodeBrowser::Yes = true;
    d.RecordDeleteAction()->trigger();
    EXPECT_EQ(TTestCodeBrowser::Asked, 2);
    EXPECT_FALSE(Codes->Exists("Druh", 1));
    EXPECT_EQ(Numbers(d), (std::vector<int>{2, 3, 5, 7}));
  });
  TBrwCodeFile::Execute<TTestCodeBrowser>(ftStnCodeBook, "DATA", "Codes", "Druh", "", true);
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"přidání záznamu číselníku Druh dřeviny",
                                                      "úprava záznamu číselníku Druh dřeviny",
                                                      "vymazání záznamu číselníku Druh dřeviny"}));
  ASSERT_EQ(Archive->Entries.size(), 3u);
  EXPECT_TRUE(Archive->Entries[0].HasNew && !Archive->Entries[0].HasOld);
  EXPECT_TRUE(Archive->Entries[1].HasNew && Archive->Entries[1].HasOld);
  EXPECT_NE(Archive->Entries[1].NewXml.find("malolist"), std::string::npos);
  EXPECT_TRUE(!Archive->Entries[2].HasNew && Archive->Entries[2].HasOld);
}

TEST_F(BrwCodeFile, DeletingTheLastShownMarkedCodeReturnsToTheWholeList) {
  OnModal<TBrwCodeFile>([](TBrwCodeFile& d) {
    GoToRow(d, 1);
    QTest::keyClick(d.Grid(), Qt::Key_Space);
    d.SelectAction()->trigger();
    ASSERT_EQ(Numbers(d), (std::vector<int>{2}));
    d.RecordDeleteAction()->trigger();
    EXPECT_FALSE(d.ShowingSelected());
    EXPECT_EQ(Numbers(d), (std::vector<int>{1, 3, 5}));
  });
  TBrwCodeFile::MultiExecute<TTestCodeBrowser>(ftStnCodeBook, "DATA", "Codes", "Druh", "", true);
  EXPECT_FALSE(Codes->Exists("Druh", 2));
}

}  // namespace
}  // namespace korvi
