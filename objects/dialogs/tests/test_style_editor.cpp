// The style editor over the standard and the private style file on the engine, two clients of
// one in-process server: a private style overrides the standard one, an edited standard style
// becomes private, "Načíst standard" returns to the standard definition and drops the private one
// on "OK", " Uložit jako standard" moves private styles into the standard file, added and
// removed styles reach the files only on "OK", and the lock on the standard styles is refused to
// the second client while the first edits and released on "Návrat".

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

#include "config/Ed_InputEdit.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/attributes/T_GrfAttributesFrame.h"
#include "objects/dialogs/Dlg_ObjStyles.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "objects/dialogs/tests/StyleFilesKit.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "ui/R_Graphics.h"
#include "ui/R_Msg.h"
#include "ui/tests/UiTestUtils.h"

// The in-process route only: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using namespace stylekit;

class StyleEditor : public TStyleFilesFixture {
protected:
  // The standard styles of the theme: "dub" and "lipa" (lines); user 1's private "dub".
  void MakeFiles() override {
    TJivError e;
    Ref<IGrfFile> std = TGrfFile::Open("DATA", "Styles", "", true, e);
    ASSERT_TRUE(std) << JivErrorText(e);
    auto s = MakeRef<tObjStyles>();
    s->SetIdt(TGrfIdt::Make(132, 0, Theme, 0));
    s->StyleWrite("dub", "Dub", LineOf(1));
    s->StyleWrite("lipa", "Lípa", LineOf(2));
    ASSERT_TRUE(std->ObjectInsert(s, true));
    std->Close();
    Ref<IGrfFile> priv = TGrfFile::Open("DATA", "PrivateStyles", "", true, e);
    ASSERT_TRUE(priv) << JivErrorText(e);
    auto p = MakeRef<tObjStyles>();
    p->SetIdt(TGrfIdt::Make(132, 0, Theme, 1));
    p->StyleWrite("dub", "Můj dub", LineOf(5));
    ASSERT_TRUE(priv->ObjectInsert(p, true));
    priv->Close();
  }
  std::unique_ptr<TfrmObjStyles> OpenEditor() {
    auto d = std::make_unique<TfrmObjStyles>();
    d->Open(Theme, "DATA", "Styles", "");
    d->show();
    return d;
  }
  // The frame's attributes written into the shown style as an edit of the pen width would.
  void Select(TfrmObjStyles& D, const std::string& Name) {
    PVirtualNode item = D.FindStyleItem(Name);
    ASSERT_NE(item, nullptr) << Name;
    D.SelectItems({item});
  }

};

TEST_F(StyleEditor, PrivateOverridesStandardAndLoadDefaultDropsThePrivateOne) {
  auto d = OpenEditor();
  EXPECT_EQ(d->windowTitle().toStdString(), "Editor stylů - 4");
  EXPECT_TRUE(d->RightSAD());
  // Registered "registrovany", standard "dub" and "lipa": three rows, "dub" counted once.
  EXPECT_EQ(d->StyleCount(), 3);
  EXPECT_EQ(d->StatusCountText(), " Počet definovaných stylů: 3");
  TStyleRow* dub = d->Row(d->FindStyleItem("dub"));
  ASSERT_NE(dub, nullptr);
  EXPECT_EQ(dub->Source, 2) << "the private definition wins";
  EXPECT_DOUBLE_EQ(WidthOf(dub->Sample(2)), 5);
  EXPECT_EQ(dub->OwnCaption, "Dub") << "the caption of the first definition read stays";
  TStyleRow* reg = d->Row(d->FindStyleItem("registrovany"));
  ASSERT_NE(reg, nullptr);
  EXPECT_TRUE(reg->Registered);
  EXPECT_EQ(reg->Source, 0);

  struct TCase {
    const char* Style;
    bool Remove, Rename, LoadDefault;
  } cases[] = {
      {"dub", true, true, true},            // private over standard: all three
      {"lipa", true, true, false},          // standard only: removable with the right, nothing to load
      {"registrovany", false, false, false}  // registered without definition
  };
  for (const TCase& c : cases) {
    Select(*d, c.Style);
    EXPECT_EQ(d->actRemoveStyle->isEnabled(), c.Remove) << c.Style;
    EXPECT_EQ(d->actRenameStyle->isEnabled(), c.Rename) << c.Style;
    EXPECT_EQ(d->actLoadDefault->isEnabled(), c.LoadDefault) << c.Style;
  }

  Select(*d, "dub");
  d->actLoadDefault->trigger();
  EXPECT_EQ(dub->Source, 1);
  EXPECT_EQ(dub->SaveMark, 1);
  EXPECT_DOUBLE_EQ(WidthOf(dub->Sample(2)), 1) << "the standard attributes are shown";
  QTest::mouseClick(d->sbtOK, Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Accepted);
  // Without the tick: the private definition is gone, the standard one stays.
  EXPECT_DOUBLE_EQ(StoredWidth("PrivateStyles", 1, "dub"), -1);
  EXPECT_DOUBLE_EQ(StoredWidth("Styles", 0, "dub"), 1);
}

TEST_F(StyleEditor, EditedStandardStyleBecomesPrivateOrMovesIntoTheStandardWithTheTick) {
  for (bool asDefault : {false, true}) {
    SCOPED_TRACE(asDefault ? "as standard" : "private");
    auto d = OpenEditor();
    Select(*d, "lipa");
    TStyleRow* lipa = d->Row(d->FindStyleItem("lipa"));
    // The first pass left a private "lipa".
    EXPECT_EQ(lipa->Source, asDefault ? 2 : 1);
    // The pen width edited in the frame as its editor leaves it.
    PVirtualNode width = d->frmAttributes->FindAttrNode(2, akLineWidth);
    ASSERT_NE(width, nullptr);
    d->frmAttributes->NodeData(width)->Value = TVariant(std::string(asDefault ? "7 pt" : "3 pt"));
    d->frmAttributes->MarkNodeChanged(width);
    if (asDefault) d->chbSaveAsDefault->setChecked(true);
    QTest::mouseClick(d->sbtOK, Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    if (asDefault) {
      EXPECT_DOUBLE_EQ(StoredWidth("Styles", 0, "lipa"), 7);
      EXPECT_DOUBLE_EQ(StoredWidth("PrivateStyles", 1, "lipa"), -1) << "moved out of the private file";
      EXPECT_EQ(A.Archive->Steps.back(), "editace standardních stylů");
    } else {
      EXPECT_DOUBLE_EQ(StoredWidth("PrivateStyles", 1, "lipa"), 3);
      EXPECT_DOUBLE_EQ(StoredWidth("Styles", 0, "lipa"), 2) << "the standard file keeps its own";
    }
  }
}

TEST_F(StyleEditor, AClickOnAnotherRowKeepsTheEditAndTheSpaceBarFlipsTheMark) {
  auto d = OpenEditor();
  Select(*d, "lipa");
  PVirtualNode width = d->frmAttributes->FindAttrNode(2, akLineWidth);
  ASSERT_NE(width, nullptr);
  d->frmAttributes->NodeData(width)->Value = TVariant(std::string("4 pt"));
  d->frmAttributes->MarkNodeChanged(width);
  // A real click on the row "dub": the edit goes into "lipa", which turns private and marked.
  PVirtualNode dubItem = d->FindStyleItem("dub");
  const QRect r = d->trvStyles->GetTextRect(dubItem, 0);
  QTest::mouseClick(d->trvStyles->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_TRUE(d->trvStyles->Selected(dubItem));
  TStyleRow* lipa = d->Row(d->FindStyleItem("lipa"));
  EXPECT_EQ(lipa->Source, 2);
  EXPECT_EQ(lipa->SaveMark, 1);
  EXPECT_DOUBLE_EQ(WidthOf(lipa->Sample(2)), 4);
  EXPECT_TRUE(IsChecked(d->trvStyles->CheckState(d->FindStyleItem("lipa"))));
  // The space bar unmarks "lipa"; selected again it shows what its files hold: the edit is gone.
  Select(*d, "lipa");
  QTest::keyClick(d->trvStyles, Qt::Key_Space);
  EXPECT_EQ(lipa->SaveMark, 0);
  EXPECT_EQ(lipa->Source, 1);
  EXPECT_DOUBLE_EQ(WidthOf(lipa->Sample(2)), 2);
}

TEST_F(StyleEditor, RenamingChangesTheCaptionInBothFilesButNeverTheName) {
  auto d = OpenEditor();
  Select(*d, "dub");
  // A name with "\\" is refused and the dialog comes again; then a plain one is taken.
  int asked = 0;
  std::function<void(QWidget*)> answer = [&](QWidget* W) {
    auto* dlg = dynamic_cast<TInputEditDlg*>(W);
    ASSERT_NE(dlg, nullptr);
    ++asked;
    qobject_cast<QLineEdit*>(dlg->RowControl(0))->setText(asked == 1 ? "Stromy\\Dub" : "Dub letní");
    QTest::mouseClick(dlg->OkBtn(), Qt::LeftButton);
    if (asked == 1) test::WhenModal(answer);
  };
  test::WhenModal(answer);
  d->actRenameStyle->trigger();
  EXPECT_EQ(asked, 2);
  PVirtualNode item = d->FindStyleItem("dub");
  ASSERT_NE(item, nullptr) << "the identifier stays";
  EXPECT_EQ(d->trvStyles->Text(item, 0), "Dub letní");
  EXPECT_EQ(d->Row(item)->Description, "Dub letní");
  QTest::mouseClick(d->sbtOK, Qt::LeftButton);
  // The private definition and the standard one both carry the new caption.
  EXPECT_EQ(Stored("PrivateStyles", 1)->StyleFind("dub", 2).Description, "Dub letní");
  EXPECT_EQ(Stored("Styles", 0)->StyleFind("dub", 2).Description, "Dub letní");
}

TEST_F(StyleEditor, TheTableSortsRenamesInPlaceMarksByItsBoxesAndKeepsTheNameColumn) {
  auto d = OpenEditor();
  TcrTreeView* t = d->trvStyles;
  // The rows come sorted by their captions; a style without a definition is drawn grey.
  std::vector<std::string> captions;
  for (PVirtualNode n = t->GetFirst(); n; n = t->GetNextSibling(n)) captions.push_back(t->Text(n, 0));
  ASSERT_EQ(captions.size(), 3u);
  EXPECT_TRUE(std::is_sorted(captions.begin(), captions.end(),
                             [](const std::string& A, const std::string& B) { return AnsiCompareText(A, B) < 0; }));
  EXPECT_EQ(t->Text(d->FindStyleItem("dub"), 1), "Linie");
  for (auto [style, grey] : {std::pair{"registrovany", true}, std::pair{"dub", false}}) {
    TVTPaintTextInfo info{t->font(), clWindowText};
    t->DoPaintText(d->FindStyleItem(style), 0, ttNormal, info);
    EXPECT_EQ(info.Color == clGray, grey) << style;
  }

  // F2 on a registered style edits nothing; on "dub" its caption is typed in place.
  Select(*d, "registrovany");
  t->setFocus();
  QTest::keyClick(t, Qt::Key_F2);
  EXPECT_FALSE(t->IsEditing());
  Select(*d, "dub");
  t->SetFocusedColumn(0);
  QTest::keyClick(t, Qt::Key_F2);
  ASSERT_TRUE(t->IsEditing());
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : t->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "Dub zimni");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_FALSE(t->IsEditing());
  EXPECT_EQ(d->Row(d->FindStyleItem("dub"))->Description, "Dub zimni");
  EXPECT_EQ(t->Text(d->FindStyleItem("dub"), 0), "Dub zimni");

  // A click on a row's box marks its style for saving and a second one unmarks it.
  PVirtualNode lipa = d->FindStyleItem("lipa");
  const QRect text = t->GetTextRect(lipa, 0);
  const QRect cell = t->GetDisplayRect(lipa, 0);
  QStyleOptionViewItem option;
  option.initFrom(t->viewport());
  option.rect = cell;
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  const QRect box = t->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, t);
  ASSERT_LT(box.center().x(), text.left()) << "the box lies before the caption";
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(d->Row(lipa)->SaveMark, 1);
  EXPECT_TRUE(IsChecked(t->CheckState(lipa)));
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(d->Row(lipa)->SaveMark, 0);

  // The header's menu hides the kind column but never the style's name.
  auto* menu = dynamic_cast<TcrTVHeaderPopupMenu*>(t->HeaderPopupMenu());
  ASSERT_NE(menu, nullptr);
  menu->BuildItems();
  const QList<QAction*> items = menu->actions();
  ASSERT_GE(items.size(), 2);
  EXPECT_FALSE(items[0]->isEnabled()) << "Název stylu";
  EXPECT_TRUE(items[1]->isEnabled()) << "Druh";
  menu->ColumnItemClick(items[1]);
  EXPECT_FALSE(t->Header().Column(1)->Visible());
}

TEST_F(StyleEditor, ThePreviewUnderTheAttributesDrawsTheSelectedStyle) {
  auto d = OpenEditor();
  auto* preview = d->frmAttributes->PreviewPanel()->findChild<TGrfPreviewFrame*>();
  ASSERT_NE(preview, nullptr) << "the editor puts a preview under its attributes";
  Select(*d, "dub");
  ASSERT_TRUE(preview->Obj());
  EXPECT_EQ(preview->Obj()->Kind(), 2);
  EXPECT_DOUBLE_EQ(WidthOf(preview->Obj()), 5) << "the private definition's pen";
  const QImage image = preview->PreviewImage(160, 60);
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 128;
  EXPECT_GT(inked, 100) << "a line of 5 points is drawn, not an empty box";
}

TEST_F(StyleEditor, AddedAndRemovedStylesReachTheFilesOnlyOnOK) {
  auto d = OpenEditor();
  // "Přidat styl": a name with a group and the kind "Linie", answered in the input dialog.
  auto answer = [](const std::string& Name, int Kind) {
    test::WhenModal([Name, Kind](QWidget* W) {
      auto* Dlg = dynamic_cast<TInputEditDlg*>(W);
      ASSERT_NE(Dlg, nullptr);
      auto* edit = qobject_cast<QLineEdit*>(Dlg->RowControl(0));
      edit->setText(QString::fromStdString(Name));
      auto* combo = qobject_cast<QComboBox*>(Dlg->RowControl(1));
      combo->setCurrentIndex(Kind);
      QTest::mouseClick(Dlg->OkBtn(), Qt::LeftButton);
    });
  };
  answer("Parky\\javor", 1);
  d->actAddStyle->trigger();
  PVirtualNode item = d->FindStyleItem("Parky\\javor");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(d->Row(d->ParentItem(item))->Group);
  EXPECT_EQ(d->Row(item)->Source, 2);
  EXPECT_EQ(d->Row(item)->SaveMark, 1);
  EXPECT_EQ(d->StyleCount(), 4);
  // From the top level again: the same name and kind warns and reopens the dialog (left with
  // "Návrat"); the same name with "Bod" adds a second sample to the same row.
  Select(*d, "dub");
  int reopened = 0;
  test::WhenModal([&reopened](QWidget* W) {
    auto* Dlg = dynamic_cast<TInputEditDlg*>(W);
    ASSERT_NE(Dlg, nullptr);
    qobject_cast<QLineEdit*>(Dlg->RowControl(0))->setText("Parky\\javor");
    qobject_cast<QComboBox*>(Dlg->RowControl(1))->setCurrentIndex(1);
    QTest::mouseClick(Dlg->OkBtn(), Qt::LeftButton);
    test::WhenModal([&reopened](QWidget* W2) {
      ++reopened;
      QTest::mouseClick(dynamic_cast<TInputEditDlg*>(W2)->CancelBtn(), Qt::LeftButton);
    });
  });
  d->actAddStyle->trigger();
  EXPECT_EQ(reopened, 1);
  EXPECT_EQ(d->StyleCount(), 4);
  Select(*d, "dub");
  answer("Parky\\javor", 0);
  d->actAddStyle->trigger();
  EXPECT_NE(d->Row(item)->Sample(1), nullptr);
  EXPECT_EQ(d->StyleCount(), 4);
  // "lipa" removed: the count stays, the standard file still has it until OK.
  Select(*d, "lipa");
  d->actRemoveStyle->trigger();
  EXPECT_EQ(d->FindStyleItem("lipa"), nullptr);
  EXPECT_EQ(d->StyleCount(), 4);
  EXPECT_DOUBLE_EQ(StoredWidth("Styles", 0, "lipa"), 2);
  QTest::mouseClick(d->sbtOK, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(StoredWidth("Styles", 0, "lipa"), -1);
  Ref<INVStyles> priv = Stored("PrivateStyles", 1);
  ASSERT_TRUE(priv);
  EXPECT_TRUE(priv->StyleExists("Parky\\javor", 2));
  EXPECT_TRUE(priv->StyleExists("Parky\\javor", 1));
}

TEST_F(StyleEditor, TheLockIsRefusedToTheSecondClientAndReleasedOnReturn) {
  auto d = OpenEditor();
  As(B);
  std::vector<std::string> warnings;
  {
    TfrmObjStyles other;
    EXPECT_THROW(other.Open(Theme, "DATA", "Styles", ""), EAbort);
  }
  As(A);
  QTest::mouseClick(d->sbtCancel, Qt::LeftButton);
  EXPECT_EQ(d->result(), mrCancel);
  // Nothing written by "Návrat".
  EXPECT_DOUBLE_EQ(StoredWidth("PrivateStyles", 1, "dub"), 5);
  As(B);
  {
    TfrmObjStyles other;
    EXPECT_NO_THROW(other.Open(Theme, "DATA", "Styles", ""));
    other.CloseEditor();
  }
  As(A);
  // A user without the right opens without any lock and cannot remove standard styles.
  A.Admin->RightsMgr->Granted.clear();
  auto e = OpenEditor();
  EXPECT_FALSE(e->RightSAD());
  EXPECT_FALSE(e->chbSaveAsDefault->isVisibleTo(e.get()));
  Select(*e, "lipa");
  EXPECT_FALSE(e->actRemoveStyle->isEnabled());
}

TEST_F(StyleEditor, AThemeBelowOneIsCaptionedWithoutTheme) {
  TfrmObjStyles d;
  d.Open(0, "DATA", "Styles", "");
  EXPECT_EQ(d.windowTitle().toStdString(), "Editor stylů - bez tématu");
  d.CloseEditor();
}

}  // namespace
}  // namespace korvi
