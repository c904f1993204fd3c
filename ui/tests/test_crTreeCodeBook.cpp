// The tree code-book combo and its drop-down tree.

#include <gtest/gtest.h>

#include "ui/crTreeCodeBook.h"
#include "ui/tests/crTestCodeBook.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

Ref<TTestCodeBookMgr> Operations() {
  auto mgr = MakeRef<TTestCodeBookMgr>();
  auto& b = mgr->Books["OPERACE"];
  b.Caption = "Údržba\\Operace";
  b.RegisterCaption = "Operace údržby";
  mgr->Item("OPERACE", 1, "řez").Item("OPERACE", 11, "zdravotní", 1).Item("OPERACE", 12, "redukční", 1);
  mgr->Item("OPERACE", 13, "starý řez", 1, false).Item("OPERACE", 2, "kácení", 0, true, true);
  mgr->Books["PRAZDNA"].RegisterCaption = "Prázdná";
  return mgr;
}

class crTreeCodeBookTest : public ::testing::Test {
protected:
  THost host{400, 400};
  TcrTreeCodeBook* combo = new TcrTreeCodeBook(host);
  int changes = 0;
  void SetUp() override {
    combo->resize(200, combo->height());
    combo->show();
    combo->OnChange = [this](QObject*) { ++changes; };
  }
  void TearDown() override {
    combo->PopupCloseUp(false);
    combo->OnChange = nullptr;
  }
  QColor TextColour() const { return combo->palette().color(QPalette::Text); }
  PVirtualNode FindNode(std::int64_t code) const {
    TcrTreeViewCodeBook* t = combo->PopupCodeBook()->Tree();
    for (PVirtualNode n = t->GetFirst(); n; n = t->GetNext(n))
      if (t->GetNodeData<TcrCodeBookNodeData>(n)->Code == code) return n;
    return nullptr;
  }
  void DoubleClick(PVirtualNode n) {
    TcrTreeViewCodeBook* t = combo->PopupCodeBook()->Tree();
    t->ScrollIntoView(n);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, t->GetDisplayRect(n, NoColumn).center());
  }
};

TEST_F(crTreeCodeBookTest, DisplayStatesAndHints) {
  EXPECT_EQ(combo->Text(), "chybí propojení na databázi");
  EXPECT_EQ(TextColour(), QColor(Qt::red));
  EXPECT_EQ(combo->Hint(),
            "Chyba: není zadáno propojení s databází číselníku - obraťte se na programátora!");
  TCurrentCodeBookScope scope(Operations());
  combo->RefreshDisplay();
  EXPECT_EQ(combo->Text(), "číselník nezadán!");
  combo->SetCodeBookName("NEZNAMY");
  EXPECT_EQ(combo->Text(), "číselník nedefinován!");
  EXPECT_EQ(combo->Hint(), "Chyba: číselník NEZNAMY není nadefinován - obraťte se na programátora!");
  combo->SetCodeBookName("PRAZDNA");
  EXPECT_EQ(combo->Text(), "číselník nenaplněn!");
  EXPECT_EQ(TextColour(), QColor(Qt::red));
  combo->SetCodeBookName("OPERACE");
  combo->SetCode(12);
  EXPECT_EQ(combo->Text(), "řez - redukční");
  EXPECT_TRUE(combo->Valid());
  EXPECT_EQ(combo->Hint(), "Údržba\\Operace: redukční, kód: 12");
  EXPECT_EQ(TextColour(), Of(clWindowText));
  combo->SetCode(13);  // inactive: grey
  EXPECT_EQ(TextColour(), Rgb(128, 128, 128));
  combo->SetCode(2);
  EXPECT_EQ(combo->Hint(), "%CODEBOOK:OPERACE:2");
  combo->SetPictureHint(false);
  combo->RefreshDisplay();
  EXPECT_EQ(combo->Hint(), "Údržba\\Operace: kácení, kód: 2");
  EXPECT_EQ(changes, 0);  // setting the code fires nothing
  combo->SetRequired(true);
  EXPECT_EQ(combo->Color(), RGBToColor(255, 255, 231));
}

TEST_F(crTreeCodeBookTest, DropDownChoosesOnlyActiveLeaves) {
  TCurrentCodeBookScope scope(Operations());
  combo->SetCodeBookName("OPERACE");
  combo->SetCode(11);
  QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(10, 5));  // a click in the edit opens it
  ASSERT_TRUE(combo->PopupVisible());
  TcrTreeViewCodeBook* t = combo->PopupCodeBook()->Tree();
  EXPECT_EQ(t->TotalCount(), 5u);
  ASSERT_NE(t->FocusedNode(), nullptr);
  EXPECT_EQ(t->GetNodeData<TcrCodeBookNodeData>(t->FocusedNode())->Code, 11);
  EXPECT_TRUE(t->Expanded(FindNode(1)));
  EXPECT_TRUE(t->IsDisabled(FindNode(13)));
  // An item with children and an inactive leaf choose nothing.
  DoubleClick(FindNode(1));
  DoubleClick(FindNode(13));
  EXPECT_TRUE(combo->PopupVisible());
  EXPECT_EQ(combo->Code(), 11);
  // Moving the focus to an active leaf sets the code without OnChange.
  t->SetFocusedNode(FindNode(12));
  EXPECT_EQ(combo->Code(), 12);
  EXPECT_EQ(combo->Text(), "řez - redukční");
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(combo->PopupVisible());
  // A double click on an active leaf chooses and closes.
  DoubleClick(FindNode(2));
  EXPECT_FALSE(combo->PopupVisible());
  EXPECT_EQ(combo->Code(), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(combo->hasFocus());
}

TEST_F(crTreeCodeBookTest, ParentCodeShowsTheSubtreeWithRootLines) {
  TCurrentCodeBookScope scope(Operations());
  combo->SetCodeBookName("OPERACE");
  combo->SetParentCode(1);
  combo->SetCode(12);
  combo->PopupDropDown();
  TcrTreeViewCodeBook* t = combo->PopupCodeBook()->Tree();
  EXPECT_EQ(t->TotalCount(), 3u);
  EXPECT_EQ(FindNode(2), nullptr);
  EXPECT_TRUE(t->rootIsDecorated());
}

TEST_F(crTreeCodeBookTest, TypingChangesNothingAndTheDropDownFollowsTheWidth) {
  TCurrentCodeBookScope scope(Operations());
  combo->SetCodeBookName("OPERACE");
  combo->SetCode(2);
  THost::Focus(combo);
  Type(combo, "abc");
  Key(combo, Qt::Key_Backspace);
  EXPECT_EQ(combo->Text(), "kácení");
  combo->resize(250, combo->height());
  EXPECT_EQ(combo->PopupCodeBook()->width(), 250);
  combo->SetHeightPopup(150);
  EXPECT_EQ(combo->PopupCodeBook()->height(), 150);
  EXPECT_EQ(combo->height(), QFontMetrics(combo->font()).height() + 6);
}

}  // namespace
