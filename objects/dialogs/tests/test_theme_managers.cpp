// The style and label theme managers over the style files on the engine: themes added (numbers
// proposed past the registered ones), renamed (its own name is no change) and removed in the
// table, written on "OK" and nothing on "Návrat"; a missing themes object is created only after
// the lock, the lock is refused to the second client while the manager is open and released after
// it; and removing style themes offers to delete their styles from both style files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "config/Ed_InputEdit.h"
#include "objects/dialogs/Dlg_ObjThemes.h"
#include "objects/dialogs/tests/StyleFilesKit.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using namespace stylekit;

class ThemeManagers : public TStyleFilesFixture {
protected:
  // Style themes 4 "Léto" (registered by the application) and 5 "Zima", 6 "Jaro"; styles of the
  // themes 5 (standard and user 1's private) and 6 (private only).
  void MakeFiles() override {
    TJivError e;
    Ref<IGrfFile> std = TGrfFile::Open("DATA", "Styles", "", true, e);
    ASSERT_TRUE(std) << JivErrorText(e);
    auto themes = MakeRef<TObjStyleThemes>();
    themes->SetIdt(TGrfIdt::Make(140, 0, 0, 0));
    themes->ThemesClear();
    themes->ThemeAdd(4, "Léto");
    themes->ThemeAdd(5, "Zima");
    themes->ThemeAdd(6, "Jaro");
    ASSERT_TRUE(std->ObjectInsert(themes, true));
    ASSERT_TRUE(std->ObjectInsert(Styles(5, 0, {"dub", "lipa"}), true));
    std->Close();
    Ref<IGrfFile> priv = TGrfFile::Open("DATA", "PrivateStyles", "", true, e);
    ASSERT_TRUE(priv) << JivErrorText(e);
    ASSERT_TRUE(priv->ObjectInsert(Styles(5, 1, {"dub"}), true));
    ASSERT_TRUE(priv->ObjectInsert(Styles(6, 1, {"buk"}), true));
    priv->Close();
  }
  static Ref<INVStyles> Styles(std::int32_t Theme, std::int32_t User, std::vector<std::string> Names) {
    auto s = MakeRef<tObjStyles>();
    s->SetIdt(TGrfIdt::Make(132, 0, Theme, User));
    for (const auto& n : Names) s->StyleWrite(n, n, LineOf(1));
    return s;
  }
  Ref<IObjStyleThemes> StoredThemes(TGrfKind Kind) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Styles", "", false, e);
    Ref<IObjStyleThemes> t =
        Kind == 141 ? Ref<IObjStyleThemes>(MakeRef<TObjLabelThemes>()) : Ref<IObjStyleThemes>(MakeRef<TObjStyleThemes>());
    if (!f || !f->ObjectRead(TGrfIdt::Make(Kind, 0, 0, 0), t)) return nullptr;
    return t;
  }
  bool StoredStyles(const std::string& Table, std::int32_t Theme, std::int32_t Number) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Table, "", false, e);
    return f && f->ObjectExists(132, 0, Theme, Number);
  }
  // Whether the second client gets the lock on the themes object now (and gives it back).
  bool OtherGetsLock(TGrfKind Kind) {
    As(B);
    Ref<ILockMgr> locks = GrfLockMgr();
    const bool got = locks->Acquire("DATA", "Styles", TGrfIdt::Make(Kind, 0, 0, 0), "editace", false);
    if (got) locks->Release("DATA", "Styles", TGrfIdt::Make(Kind, 0, 0, 0));
    As(A);
    return got;
  }
  // Answers the next input dialog: the texts of its edit rows in order, then OK.
  static void Answer(std::vector<std::string> Texts) {
    test::WhenModal([Texts](QWidget* W) {
      auto* dlg = dynamic_cast<TInputEditDlg*>(W);
      ASSERT_NE(dlg, nullptr);
      for (int i = 0; i < dlg->RowCount() && i < static_cast<int>(Texts.size()); ++i) {
        if (auto* e = qobject_cast<QLineEdit*>(dlg->RowControl(i)))
          e->setText(QString::fromStdString(Texts[static_cast<std::size_t>(i)]));
        else if (auto* s = qobject_cast<QDoubleSpinBox*>(dlg->RowControl(i)))
          s->setValue(std::stod(Texts[static_cast<std::size_t>(i)]));
      }
      QTest::mouseClick(dlg->OkBtn(), Qt::LeftButton);
    });
  }
  // Answers the next message box with "Ano".
  static void Yes() {
    test::WhenModal([](QWidget* W) {
      auto* box = dynamic_cast<TAniDialog*>(W);
      ASSERT_NE(box, nullptr);
      QTest::mouseClick(box->OKBtn, Qt::LeftButton);
    });
  }
};

TEST_F(ThemeManagers, RowsAreAddedRenamedAndRemovedAndRegisteredOnesStay) {
  TObjThemesDlg dlg(nullptr, false);
  dlg.LoadRows(StoredThemes(140));
  EXPECT_EQ(dlg.StatusCount->text().toStdString(), " Počet témat: 3");
  EXPECT_TRUE(dlg.lvThemes->IsDisabled(dlg.FindRow(4))) << "registered by the application";
  // Even selected, a registered theme is neither renamed nor removed.
  dlg.lvThemes->SetSelected(dlg.FindRow(4), true);
  EXPECT_TRUE(dlg.SelectedRows().empty());
  EXPECT_FALSE(dlg.actRemove->isEnabled());
  dlg.lvThemes->ClearSelection();
  // The proposed number: one above the largest enabled row.
  int proposed = 0;
  test::WhenModal([&proposed](QWidget* W) {
    auto* d = dynamic_cast<TInputEditDlg*>(W);
    proposed = static_cast<int>(qobject_cast<QDoubleSpinBox*>(d->RowControl(0))->value());
    qobject_cast<QLineEdit*>(d->RowControl(1))->setText("Podzim");
    QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
  });
  dlg.AddClick();
  EXPECT_EQ(proposed, 7);
  ASSERT_NE(dlg.FindRow(7), nullptr);
  EXPECT_EQ(dlg.lvThemes->Text(dlg.FindRow(7), 1), "Podzim");
  EXPECT_TRUE(dlg.lvThemes->Selected(dlg.FindRow(7)));

  struct TCase {
    std::vector<std::string> Input;
    int Rows;
  } adds[] = {
      {{"5", "Nové"}, 4},       // the number exists
      {{"8", "zima"}, 4},       // the name exists, letter case aside
      {{"9", "Sucho"}, 5},      // fine
  };
  for (const TCase& c : adds) {
    Answer(c.Input);
    dlg.AddClick();
    EXPECT_EQ(dlg.lvThemes->RootNodeCount(), static_cast<std::uint32_t>(c.Rows)) << c.Input[1];
  }
  // Renaming: its own name is no change; another row's name is refused; a new one is taken.
  struct TRename {
    const char* Name;
    const char* Result;
  } renames[] = {{"Zima", "Zima"}, {"Jaro", "Zima"}, {"Mráz", "Mráz"}};
  for (const TRename& r : renames) {
    dlg.lvThemes->ClearSelection();
    dlg.lvThemes->SetSelected(dlg.FindRow(5), true);
    Answer({r.Name});
    dlg.RenameClick();
    EXPECT_EQ(dlg.lvThemes->Text(dlg.FindRow(5), 1), r.Result) << r.Name;
  }
  // Removing two rows after the question.
  SetSilentMode(false);
  dlg.lvThemes->ClearSelection();
  dlg.lvThemes->SetSelected(dlg.FindRow(6), true);
  dlg.lvThemes->SetSelected(dlg.FindRow(9), true);
  Yes();
  dlg.RemoveClick();
  SetSilentMode(true);
  EXPECT_EQ(dlg.FindRow(6), nullptr);
  EXPECT_EQ(dlg.FindRow(9), nullptr);
  EXPECT_EQ(dlg.StatusCount->text().toStdString(), " Počet témat: 3");
  auto themes = MakeRef<TObjStyleThemes>();
  dlg.SaveRows(themes);
  EXPECT_EQ(themes->ThemesCommaText(0), "4=Léto,5=Mráz,7=Podzim");
}

TEST_F(ThemeManagers, OKWritesTheThemesAndOffersToDeleteTheStylesOfRemovedThemes) {
  SetSilentMode(false);
  bool lockedMeanwhile = false;
  test::WhenModal([&](QWidget* W) {
    auto* dlg = dynamic_cast<TObjThemesDlg*>(W);
    ASSERT_NE(dlg, nullptr);
    lockedMeanwhile = !OtherGetsLock(140);
    dlg->lvThemes->DeleteNode(dlg->FindRow(5));
    dlg->lvThemes->DeleteNode(dlg->FindRow(6));
    Yes();  // "Vymazat je?"
    QTest::mouseClick(dlg->sbtOK, Qt::LeftButton);
  });
  EXPECT_TRUE(TObjStyleThemesDlg::Execute());
  SetSilentMode(true);
  EXPECT_TRUE(lockedMeanwhile);
  EXPECT_TRUE(OtherGetsLock(140)) << "released after the dialog";
  Ref<IObjStyleThemes> stored = StoredThemes(140);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->ThemesCommaText(0), "4=Léto");
  // Theme 6 had private styles only: they go too.
  EXPECT_FALSE(StoredStyles("Styles", 5, 0));
  EXPECT_FALSE(StoredStyles("PrivateStyles", 5, 1));
  EXPECT_FALSE(StoredStyles("PrivateStyles", 6, 1));
  EXPECT_EQ(A.Archive->Steps.back(), "změna tématů stylů");
}

TEST_F(ThemeManagers, PrivateStylesAloneOfARemovedThemeAreOfferedToo) {
  SetSilentMode(false);
  int questions = 0;
  test::WhenModal([&](QWidget* W) {
    auto* dlg = dynamic_cast<TObjThemesDlg*>(W);
    ASSERT_NE(dlg, nullptr);
    dlg->lvThemes->DeleteNode(dlg->FindRow(6));  // no standard styles, one private styles object
    test::WhenModal([&questions](QWidget* Q) {
      auto* box = dynamic_cast<TAniDialog*>(Q);
      ASSERT_NE(box, nullptr);
      ++questions;
      QTest::mouseClick(box->OKBtn, Qt::LeftButton);
    });
    QTest::mouseClick(dlg->sbtOK, Qt::LeftButton);
  });
  EXPECT_TRUE(TObjStyleThemesDlg::Execute());
  SetSilentMode(true);
  EXPECT_EQ(questions, 1);
  EXPECT_FALSE(StoredStyles("PrivateStyles", 6, 1));
  EXPECT_TRUE(StoredStyles("PrivateStyles", 5, 1)) << "a kept theme keeps its styles";
  EXPECT_TRUE(StoredStyles("Styles", 5, 0));
}

TEST_F(ThemeManagers, ReturnWritesNothingAndAMissingObjectIsCreatedUnderTheLock) {
  test::WhenModal([](QWidget* W) {
    auto* dlg = dynamic_cast<TObjThemesDlg*>(W);
    ASSERT_NE(dlg, nullptr);
    dlg->lvThemes->DeleteNode(dlg->FindRow(5));
    QTest::mouseClick(dlg->sbtCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(TObjStyleThemesDlg::Execute());
  EXPECT_EQ(StoredThemes(140)->ThemesCommaText(0), "4=Léto,5=Zima,6=Jaro");

  // No label themes yet: the second client holding the lock keeps the object from being made.
  As(B);
  ASSERT_TRUE(GrfLockMgr()->Acquire("DATA", "Styles", TGrfIdt::Make(141, 0, 0, 0), "editace", false));
  As(A);
  EXPECT_FALSE(TObjLabelThemesDlg::Execute());
  EXPECT_EQ(StoredThemes(141), nullptr) << "nothing written without the lock";
  As(B);
  GrfLockMgr()->Release("DATA", "Styles", TGrfIdt::Make(141, 0, 0, 0));
  As(A);
  // With the lock: the question, then the new object and the manager on it.
  SetSilentMode(false);
  Yes();
  test::WhenModal([](QWidget* W) {
    auto* dlg = dynamic_cast<TObjThemesDlg*>(W);
    if (!dlg) return;
    QTest::mouseClick(dlg->sbtOK, Qt::LeftButton);
  }, 10000, [](QWidget* W) { return dynamic_cast<TObjThemesDlg*>(W) != nullptr; });
  EXPECT_TRUE(TObjLabelThemesDlg::Execute());
  SetSilentMode(true);
  EXPECT_NE(StoredThemes(141), nullptr);
}

}  // namespace
}  // namespace korvi
