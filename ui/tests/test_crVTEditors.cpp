// In-place editors of the tree view: loading, value reports, commit, cancel and the keyboard.

#include <gtest/gtest.h>

#include <QPainter>

#include "rtl/DateTime.h"
#include "ui/crVTEditors.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TCell {
  std::string Text[3];
};

class crVTEditorTest : public ::testing::Test {
protected:
  THost host{500, 400};
  TcrTreeView* tree = new TcrTreeView(host);
  TVTEditorType kind = etEdit;
  std::vector<std::string> reports;
  std::vector<std::string> newTexts;
  Ref<TcrVTEditorLink> lastLink;
  std::function<void(TcrVTEditorLink&)> prepare;

  void SetUp() override {
    tree->resize(450, 300);
    tree->Header().AddColumn("Vlastnost", 150);
    tree->Header().AddColumn("Hodnota", 200);
    TcrTreeViewOptions o = tree->TreeOptions();
    o.MiscOptions |= toEditable;
    tree->SetTreeOptions(o);
    tree->OnGetText = [](TcrCustomTreeView* t, PVirtualNode n, int c, TVSTTextType, std::string& s) {
      s = t->GetNodeData<TCell>(n)->Text[c < 0 ? 0 : c];
    };
    tree->OnNewText = [this](TcrCustomTreeView* t, PVirtualNode n, int c, const std::string& s) {
      t->GetNodeData<TCell>(n)->Text[c] = s;
      newTexts.push_back(s);
    };
    tree->OnCreateEditor = [this](TcrCustomTreeView* t, PVirtualNode, int, Ref<IVTEditLink>& link) {
      auto l = MakeRef<TcrVTEditorLink>(t, kind);
      l->PutOnChangeEditedValue([this](IcrVTEditorLink*, TcrCustomTreeView*, PVirtualNode, int,
                                       const TVariant& v) { reports.push_back(VarToStr(v)); });
      if (prepare) prepare(*l);
      lastLink = l;
      link = l;
    };
    tree->show();
    THost::Focus(tree);
  }
  void TearDown() override {
    if (tree->IsEditing()) tree->CancelEditNode();
    lastLink = nullptr;
    QApplication::processEvents();
  }
  PVirtualNode Add(const std::string& a, const std::string& b) {
    return tree->AddChild(nullptr, TCell{{a, b, ""}});
  }
  QWidget* Editor() const { return lastLink ? lastLink->GetEditor() : nullptr; }
};

TEST_F(crVTEditorTest, EditLoadsTheCellAndReportsEveryKeystroke) {
  PVirtualNode n = Add("Název", "lípa");
  ASSERT_TRUE(tree->EditNode(n, 1));
  auto* ed = lastLink->Editor<TcrVTEdit>();
  ASSERT_TRUE(ed);
  EXPECT_TRUE(ed->isVisible());
  EXPECT_TRUE(ed->hasFocus());
  EXPECT_EQ(ed->Text(), "lípa");
  EXPECT_EQ(ed->parentWidget(), tree->viewport());
  EXPECT_EQ(ed->geometry(), tree->GetDisplayRect(n, 1));
  ed->end(false);
  Type(ed, "ab");
  EXPECT_EQ(reports, (std::vector<std::string>{"lípaa", "lípaab"}));
  Key(ed, Qt::Key_Return);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(tree->Text(n, 1), "lípaab");
  EXPECT_EQ(newTexts, std::vector<std::string>{"lípaab"});
  EXPECT_EQ(reports.size(), 2u);  // nothing more at the commit
  EXPECT_TRUE(tree->hasFocus());
  EXPECT_FALSE(ed->isVisible());
  // A second end or cancel changes nothing.
  EXPECT_FALSE(lastLink->EndEdit());
  EXPECT_FALSE(lastLink->CancelEdit());
  EXPECT_FALSE(lastLink->PrepareEdit(tree, n, 1));
  EXPECT_EQ(newTexts.size(), 1u);
}

TEST_F(crVTEditorTest, WithoutPromptingOneReportAtTheCommit) {
  PVirtualNode n = Add("Název", "buk");
  prepare = [](TcrVTEditorLink& l) { l.PutPromptChangeValue(false); };
  ASSERT_TRUE(tree->EditNode(n, 1));
  auto* ed = lastLink->Editor<TcrVTEdit>();
  ed->end(false);
  Type(ed, "xy");
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(lastLink->FetchEditedValueChanged());
  Key(ed, Qt::Key_Return);
  EXPECT_EQ(reports, std::vector<std::string>{"bukxy"});
}

TEST_F(crVTEditorTest, EnterWithoutChangeReportsTheValueOnce) {
  PVirtualNode n = Add("Název", "dub");
  ASSERT_TRUE(tree->EditNode(n, 1));
  Key(Editor(), Qt::Key_Return);
  EXPECT_EQ(reports, std::vector<std::string>{"dub"});
  EXPECT_EQ(newTexts, std::vector<std::string>{"dub"});
}

TEST_F(crVTEditorTest, EscapeCancels) {
  PVirtualNode n = Add("Název", "jasan");
  ASSERT_TRUE(tree->EditNode(n, 1));
  Type(Editor(), "x");
  Key(Editor(), Qt::Key_Escape);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_TRUE(newTexts.empty());
  EXPECT_EQ(tree->Text(n, 1), "jasan");
  EXPECT_TRUE(tree->hasFocus());
}

TEST_F(crVTEditorTest, TabMovesTheEditToTheNextRowAndOffTheEnds) {
  PVirtualNode a = Add("a", "1");
  PVirtualNode b = Add("b", "2");
  ASSERT_TRUE(tree->EditNode(a, 1));
  Type(Editor(), "0");
  Key(Editor(), Qt::Key_Tab);
  EXPECT_EQ(tree->Text(a, 1), "10");
  ASSERT_TRUE(tree->IsEditing());
  EXPECT_EQ(tree->EditedNode(), b);
  EXPECT_EQ(tree->FocusedNode(), b);
  EXPECT_TRUE(tree->Selected(b));
  EXPECT_FALSE(tree->Selected(a));
  // Tab on the last row commits and gives the focus to the tree.
  Key(Editor(), Qt::Key_Tab);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_TRUE(tree->hasFocus());
  // Shift+Tab on the first row likewise.
  ASSERT_TRUE(tree->EditNode(a, 1));
  Key(Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_TRUE(tree->hasFocus());
  EXPECT_EQ(newTexts.size(), 3u);
}

TEST_F(crVTEditorTest, LeavingTheEditorCommitsOrCancels) {
  PVirtualNode n = Add("a", "1");
  auto* other = new TcrEdit(host);
  other->move(0, 320);
  other->show();
  ASSERT_TRUE(tree->EditNode(n, 1));
  Type(Editor(), "2");
  THost::Focus(other);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(tree->Text(n, 1), "12");
  TcrTreeViewOptions o = tree->TreeOptions();
  o.StringOptions &= ~toAutoAcceptEditChange;
  tree->SetTreeOptions(o);
  ASSERT_TRUE(tree->EditNode(n, 1));
  Type(Editor(), "3");
  THost::Focus(other);
  EXPECT_FALSE(tree->IsEditing());
  EXPECT_EQ(tree->Text(n, 1), "12");
}

TEST_F(crVTEditorTest, NumericCellThatIsNoNumberKeepsTheEditorValue) {
  kind = etNumeric;
  PVirtualNode good = Add("a", "2,5");
  PVirtualNode bad = Add("b", "neznámé");
  prepare = [](TcrVTEditorLink& l) {
    auto* e = l.Editor<TcrVTNumericEdit>();
    e->SetDecimal(1);
    e->SetValue(TVariant(7.0));
  };
  ASSERT_TRUE(tree->EditNode(good, 1));
  EXPECT_DOUBLE_EQ(lastLink->Editor<TcrVTNumericEdit>()->AsDouble(), 2.5);
  Key(Editor(), Qt::Key_Return);
  EXPECT_EQ(tree->Text(good, 1), "2,5");
  ASSERT_TRUE(tree->EditNode(bad, 1));
  EXPECT_DOUBLE_EQ(lastLink->Editor<TcrVTNumericEdit>()->AsDouble(), 7.0);
  Key(Editor(), Qt::Key_Return);
  EXPECT_EQ(tree->Text(bad, 1), "7");
}

TEST_F(crVTEditorTest, ComboChoosesNameValueItemsByTheirName) {
  kind = etComboBox;
  PVirtualNode n = Add("Zarovnání", "R");
  prepare = [](TcrVTEditorLink& l) {
    l.Editor<TcrVTComboBox>()->SetItems({"L=vlevo", "R=vpravo", "C=na střed"});
  };
  ASSERT_TRUE(tree->EditNode(n, 1));
  auto* combo = lastLink->Editor<TcrVTComboBox>();
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(VarToStr(combo->EditorValue()), "R");
  EXPECT_GE(combo->ListWidth(), combo->width());
  combo->SetItemIndex(2);
  Key(combo, Qt::Key_Return);
  EXPECT_EQ(tree->Text(n, 1), "C");
}

TEST_F(crVTEditorTest, DateTimeAndCheckBoxCells) {
  kind = etDate;
  PVirtualNode d = Add("Datum", "24.12.2023");
  ASSERT_TRUE(tree->EditNode(d, 1));
  EXPECT_EQ(lastLink->Editor<TcrVTDateEdit>()->Date(), EncodeDate(2023, 12, 24));
  Key(Editor(), Qt::Key_Return);
  EXPECT_EQ(tree->Text(d, 1), "24.12.2023");

  kind = etTime;
  PVirtualNode t = Add("Čas", "7:05:00");
  ASSERT_TRUE(tree->EditNode(t, 1));
  EXPECT_DOUBLE_EQ(lastLink->Editor<TcrVTTimeEdit>()->Time(), EncodeTime(7, 5, 0, 0));
  Key(Editor(), Qt::Key_Escape);

  kind = etCheckBox;
  PVirtualNode c = Add("Aktivní", "True");
  ASSERT_TRUE(tree->EditNode(c, 1));
  auto* box = lastLink->Editor<TcrVTCheckBox>();
  EXPECT_TRUE(box->isChecked());
  reports.clear();
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(reports, std::vector<std::string>{"False"});
  Key(box, Qt::Key_Return);
  EXPECT_EQ(tree->Text(c, 1), "False");
}

TEST_F(crVTEditorTest, ComboEditShowsTheTextOfItsValue) {
  kind = etComboEdit;
  PVirtualNode n = Add("Druh", "lípa");
  ASSERT_TRUE(tree->EditNode(n, 1));
  auto* ce = lastLink->Editor<TcrVTComboEdit>();
  EXPECT_EQ(ce->Text(), "lípa");
  ce->OnGetText = [](IcrVTEditorLink*, TcrCustomTreeView*, PVirtualNode, int) {
    return std::string("dub letní");
  };
  ce->SetValue(TVariant(42));
  EXPECT_EQ(ce->Text(), "dub letní");
  EXPECT_EQ(reports.back(), "42");
  Key(ce, Qt::Key_Return);
  EXPECT_EQ(tree->Text(n, 1), "dub letní");
}

TEST_F(crVTEditorTest, ColourTextMustBeANameOrANumber) {
  kind = etColor;
  PVirtualNode a = Add("Barva", "clNavy");
  PVirtualNode b = Add("Barva", "255");
  PVirtualNode c = Add("Barva", "modrá");
  ASSERT_TRUE(tree->EditNode(a, 1));
  EXPECT_EQ(lastLink->Editor<TcrVTColorButton>()->SelectionColor(), clNavy);
  tree->CancelEditNode();
  ASSERT_TRUE(tree->EditNode(b, 1));
  EXPECT_EQ(lastLink->Editor<TcrVTColorButton>()->SelectionColor(), clRed);
  tree->CancelEditNode();
  EXPECT_THROW(tree->EditNode(c, 1), EConvertError);
  EXPECT_FALSE(tree->IsEditing());  // the refused cell leaves no edit behind
  EXPECT_TRUE(tree->EditNode(a, 1));
}

TEST(crVTHelpers, FullyExpandedAndDrawing) {
  THost host;
  TcrTreeView tree(host);
  PVirtualNode a = tree.AddChild(nullptr);
  PVirtualNode a1 = tree.AddChild(a);
  PVirtualNode a11 = tree.AddChild(a1);
  EXPECT_TRUE(crNodeFullyExpanded(a));
  EXPECT_FALSE(crNodeFullyExpanded(a11));
  tree.SetExpanded(a, true);
  tree.SetExpanded(a1, true);
  EXPECT_TRUE(crNodeFullyExpanded(a11));

  QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  PaintColorSampleCell(p, QRect(0, 0, 40, 20), clRed);
  EXPECT_EQ(img.pixelColor(3, 4), Rgb(160, 150, 131));
  EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(30, 10), QColor(Qt::white));
  p.setBrush(Qt::white);
  crDrawCheckBox(p, QRect(10, 0, 30, 20), true, true);
  p.end();
  // The box's frame on its left edge (3 pixels left of the rectangle) and a green tick inside.
  bool frame = false, green = false;
  for (int y = 0; y < 20; ++y) frame |= img.pixelColor(7, y) == Rgb(160, 150, 131);
  for (int x = 7; x < 19; ++x)
    for (int y = 0; y < 20; ++y) green |= img.pixelColor(x, y) == Rgb(0, 128, 0);
  EXPECT_TRUE(frame);
  EXPECT_TRUE(green);
}

}  // namespace
