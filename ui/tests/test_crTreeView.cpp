// The tree view with columns: incremental search, saved layout, header menu, node moves, check
// boxes and the family colour.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>

#include "ui/crTreeView.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TRowCrTreeView {
  std::string Name;
  std::string Value;
};

class crTreeViewTest : public ::testing::Test {
protected:
  THost host{500, 400};
  TcrTreeView* tree = new TcrTreeView(host);

  void SetUp() override {
    tree->SetName("Tree");
    tree->resize(400, 300);
    tree->OnGetText = [](TcrCustomTreeView* t, PVirtualNode n, int col, TVSTTextType, std::string& s) {
      const TRowCrTreeView* r = t->GetNodeData<TRowCrTreeView>(n);
      s = col == 1 ? r->Value : r->Name;
    };
    tree->OnGetNodeName = [](TcrCustomTreeView* t, PVirtualNode n, std::string& s) {
      s = t->GetNodeData<TRowCrTreeView>(n)->Name;
    };
    tree->Header().SetOptions(tree->Header().Options() | hoVisible);
    TcrTreeViewColumn* c0 = tree->Header().AddColumn("Název", 150);
    c0->SetIncSearchMode(ismText);
    c0->SetSortable(true);
    TcrTreeViewColumn* c1 = tree->Header().AddColumn("Hodnota", 100);
    c1->SetIncSearchMode(ismNumber);
    tree->SetIncrementalSearch(isAll);
    tree->show();
    THost::Focus(tree);
  }
  PVirtualNode Add(PVirtualNode parent, std::string name, std::string value = {}) {
    return tree->AddChild(parent, TRowCrTreeView{std::move(name), std::move(value)});
  }
  std::string FocusedName() const {
    PVirtualNode n = tree->FocusedNode();
    return n ? tree->GetNodeData<TRowCrTreeView>(n)->Name : "(none)";
  }
  QColor HintColour() const {
    return tree->IncSearchHintBox()->palette().color(QPalette::WindowText);
  }
};

TEST_F(crTreeViewTest, DefaultsOfTheFamilyTree) {
  EXPECT_EQ(tree->DefaultNodeHeight(), 19);
  EXPECT_EQ(tree->font().family(), "Verdana");
  EXPECT_TRUE(tree->IncrementalSearchShowHint());
  EXPECT_EQ(tree->IncrementalSearchStart(), ssAlwaysStartOver);
  EXPECT_EQ(tree->IncrementalSearchTimeout(), 5000);
  TcrTreeViewColumn* c = tree->Header().AddColumn("x");
  EXPECT_FALSE(c->Options() & coAllowClick);
  EXPECT_TRUE(c->Options() & coAllowFocus);
  EXPECT_TRUE(c->Options() & coVisible);
  c->SetSortable(true);
  EXPECT_TRUE(c->Options() & coAllowClick);
  c->SetOptions(coVisible);  // a sortable column keeps clicks and focus
  EXPECT_TRUE(c->Options() & coAllowClick);
  EXPECT_TRUE(c->Options() & coAllowFocus);
  // Sortable captions are bold, humble ones italic.
  c->SetHumble(true);
  QFont f = tree->model()->headerData(c->Index(), Qt::Horizontal, Qt::FontRole).value<QFont>();
  EXPECT_TRUE(f.bold());
  EXPECT_TRUE(f.italic());
  QFont f1 = tree->model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>();
  EXPECT_FALSE(f1.bold());
  EXPECT_FALSE(f1.italic());
}

TEST_F(crTreeViewTest, TextSearchFocusesAsTheUserTypes) {
  Add(nullptr, "Abc");
  Add(nullptr, "abd");
  Add(nullptr, "Xyz");
  tree->Header().SetSortColumn(0);
  tree->SetFocusedColumn(0);
  int beeps = crBeepCount();
  Type(tree, "ab");
  EXPECT_EQ(FocusedName(), "Abc");
  EXPECT_TRUE(tree->Selected(tree->FocusedNode()));
  EXPECT_TRUE(tree->IncSearchHintBox()->isVisible());
  EXPECT_EQ(tree->IncSearchHintBox()->text(), QString::fromUtf8("Název: \"ab\""));
  EXPECT_EQ(HintColour(), Of(clInfoText));
  Type(tree, "q");  // a miss: red, focus kept, no beep without a start node
  EXPECT_EQ(FocusedName(), "Abc");
  EXPECT_EQ(HintColour(), QColor(Qt::red));
  EXPECT_EQ(crBeepCount(), beeps);
  // Backspace takes the miss back and finds again.
  Key(tree, Qt::Key_Backspace);
  EXPECT_EQ(tree->SearchBuffer(), "ab");
  Type(tree, "d");
  EXPECT_EQ(FocusedName(), "abd");
  // The hint box sits 10 pixels inside the client area's left and bottom edges.
  const QRect client = tree->viewport()->geometry();
  const QRect box = tree->IncSearchHintBox()->geometry();
  EXPECT_EQ(box.left(), client.left() + 10);
  EXPECT_EQ(box.bottom(), client.bottom() - 10);
}

TEST_F(crTreeViewTest, MissFromTheFocusedNodeBeeps) {
  Add(nullptr, "Abc");
  Add(nullptr, "abd");
  Add(nullptr, "Xyz");
  tree->SetIncrementalSearchStart(ssFocusedNode);
  tree->SetFocusedColumn(0);
  Type(tree, "x");
  EXPECT_EQ(FocusedName(), "Xyz");
  int beeps = crBeepCount();
  Type(tree, "q");
  EXPECT_EQ(FocusedName(), "Xyz");
  EXPECT_EQ(crBeepCount(), beeps + 1);
  // From the focused node the walk goes round the end of the tree.
  Key(tree, Qt::Key_Escape);
  Type(tree, "ab");
  EXPECT_EQ(FocusedName(), "Abc");
}

TEST_F(crTreeViewTest, NumberSearchComparesValues) {
  Add(nullptr, "a", "4");
  Add(nullptr, "b", "x5");
  Add(nullptr, "c", "05");
  Add(nullptr, "d", "5,0");
  Add(nullptr, "e", "5");
  tree->SetFocusedColumn(1);
  Type(tree, "5");
  EXPECT_EQ(FocusedName(), "c");
  EXPECT_EQ(tree->IncSearchHintBox()->text(), QString::fromUtf8("Hodnota: 5"));
  tree->SetIncrementalSearchStart(ssLastHit);
  Key(tree, Qt::Key_Escape);
  Type(tree, "5");
  EXPECT_EQ(FocusedName(), "c");  // the last hit is tested first
  // Letters are no number keys; the walk never matches a text that is not a number.
  Type(tree, "a");
  EXPECT_EQ(tree->SearchBuffer(), "5");
  Key(tree, Qt::Key_Escape);
  tree->SetFocusedNode(nullptr);
  Type(tree, "-");
  EXPECT_EQ(FocusedName(), "(none)");
}

TEST_F(crTreeViewTest, ColumnWithoutSearchModeIgnoresTyping) {
  Add(nullptr, "Abc");
  tree->Header().Column(0)->SetIncSearchMode(ismNone);
  tree->SetFocusedColumn(0);
  Type(tree, "a");
  EXPECT_EQ(FocusedName(), "(none)");
  EXPECT_FALSE(tree->Searching());
  EXPECT_FALSE(tree->IncSearchHintBox()->isVisible());
}

TEST_F(crTreeViewTest, EscapeArrowsClicksAndColumnChangesEndTheSearch) {
  Add(nullptr, "Abc");
  Add(nullptr, "Bcd");
  tree->SetFocusedColumn(0);
  for (int way = 0; way < 4; ++way) {
    SCOPED_TRACE(way);
    Type(tree, "b");
    ASSERT_TRUE(tree->Searching());
    switch (way) {
      case 0: Key(tree, Qt::Key_Escape); break;
      case 1: Key(tree, Qt::Key_Up); break;
      case 2:
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->GetDisplayRect(tree->GetFirst(), 0).center());
        break;
      case 3: tree->SetFocusedColumn(1); break;
    }
    EXPECT_FALSE(tree->Searching());
    EXPECT_EQ(tree->SearchBuffer(), "");
    EXPECT_FALSE(tree->IncSearchHintBox()->isVisible());
    tree->SetFocusedColumn(0);
  }
  // The next key starts a new buffer.
  Type(tree, "a");
  EXPECT_EQ(tree->SearchBuffer(), "a");
}

TEST_F(crTreeViewTest, HintTimeOutOnlyHidesTheBox) {
  Add(nullptr, "Abc");
  // Long enough that typing on a loaded machine does not outlast it; the hiding is waited for.
  tree->SetIncrementalSearchTimeout(300);
  tree->SetFocusedColumn(0);
  Type(tree, "a");
  EXPECT_TRUE(tree->IncSearchHintBox()->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tree->IncSearchHintBox()->isVisible(); }, 10000));
  EXPECT_TRUE(tree->Searching());
  EXPECT_EQ(tree->SearchBuffer(), "a");
}

TEST_F(crTreeViewTest, HeaderLayoutKeysAndSnapshot) {
  tree->Header().Column(1)->SetName("Value");
  TMemCfgStorage ini;
  tree->SaveHeaderLayout(ini, "Form");
  auto items = ini.Items();
  // Never loaded: every column's alignment, position and width; visibility of visible columns.
  const std::vector<std::string> expected = {
      "Form|Tree\\Columns\\Col0\\Alignment", "Form|Tree\\Columns\\Col0\\Position",
      "Form|Tree\\Columns\\Col0\\Visible",   "Form|Tree\\Columns\\Col0\\Width",
      "Form|Tree\\Columns\\Value\\Alignment", "Form|Tree\\Columns\\Value\\Position",
      "Form|Tree\\Columns\\Value\\Visible",   "Form|Tree\\Columns\\Value\\Width",
      "Form|Tree\\FocusedColumn",            "Form|Tree\\SortColumn",
      "Form|Tree\\SortDirection"};
  std::vector<std::string> keys;
  for (const auto& [k, v] : items) keys.push_back(k);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(items["Form|Tree\\Columns\\Col0\\Width"], "150");
  EXPECT_EQ(items["Form|Tree\\Columns\\Value\\Position"], "1");

  // Load a changed layout: widths, order, visibility, alignment, sort.
  TMemCfgStorage stored;
  stored.WriteInteger("Form", "Tree\\Columns\\Col0\\Width", 222);
  stored.WriteInteger("Form", "Tree\\Columns\\Col0\\Position", 1);
  stored.WriteInteger("Form", "Tree\\Columns\\Value\\Position", 0);
  stored.WriteInteger("Form", "Tree\\Columns\\Value\\Alignment", 1);
  stored.WriteBool("Form", "Tree\\Columns\\Value\\Visible", false);
  stored.WriteInteger("Form", "Tree\\SortColumn", 0);
  stored.WriteInteger("Form", "Tree\\SortDirection", 1);
  stored.WriteInteger("Form", "Tree\\FocusedColumn", 1);
  tree->LoadHeaderLayout(stored, "Form");
  EXPECT_EQ(tree->Header().Column(0)->Width(), 222);
  EXPECT_EQ(tree->header()->sectionSize(0), 222);
  EXPECT_EQ(tree->Header().Column(0)->Position(), 1);
  EXPECT_EQ(tree->Header().Column(1)->Position(), 0);
  EXPECT_EQ(tree->Header().Column(1)->Alignment(), taRightJustify);
  EXPECT_FALSE(tree->Header().Column(1)->Visible());
  EXPECT_TRUE(tree->header()->isSectionHidden(1));
  EXPECT_EQ(tree->Header().SortColumn(), 0);
  EXPECT_EQ(tree->Header().SortDirection(), sdDescending);
  EXPECT_EQ(tree->FocusedColumn(), 1);

  // Saving right after loading writes only the three tree keys.
  TMemCfgStorage again;
  tree->SaveHeaderLayout(again, "Form");
  keys.clear();
  for (const auto& [k, v] : again.Items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"Form|Tree\\FocusedColumn", "Form|Tree\\SortColumn",
                                            "Form|Tree\\SortDirection"}));
  // A changed width is written again.
  tree->Header().Column(0)->SetWidth(99);
  TMemCfgStorage third;
  tree->SaveHeaderLayout(third, "Form");
  EXPECT_EQ(third.ReadInteger("Form", "Tree\\Columns\\Col0\\Width", 0), 99);
  EXPECT_FALSE(third.KeyExists("Form", "Tree\\Columns\\Col0\\Position"));
}

TEST_F(crTreeViewTest, StoredSortColumnMustBeSortable) {
  TMemCfgStorage stored;
  stored.WriteInteger("Form", "Tree\\SortColumn", 1);  // not sortable
  tree->LoadHeaderLayout(stored, "Form");
  EXPECT_EQ(tree->Header().SortColumn(), NoColumn);
  stored.WriteInteger("Form", "Tree\\SortColumn", 7);  // no such column
  tree->LoadHeaderLayout(stored, "Form");
  EXPECT_EQ(tree->Header().SortColumn(), NoColumn);
  // A renamed column loses its layout.
  stored.WriteInteger("Form", "Tree\\Columns\\Col0\\Width", 77);
  tree->Header().Column(0)->SetName("Renamed");
  tree->LoadHeaderLayout(stored, "Form");
  EXPECT_EQ(tree->Header().Column(0)->Width(), 150);
}

TEST_F(crTreeViewTest, BodyLayoutRoundTripsPathsWithCommasAndBlanks) {
  PVirtualNode a = Add(nullptr, "Stromy, keře");
  PVirtualNode a1 = Add(a, "lípa \"malolistá\"");
  Add(a1, "list");
  PVirtualNode b = Add(nullptr, "B");
  PVirtualNode b1 = Add(b, "b1");
  tree->SetExpanded(a, true);
  tree->SetExpanded(a1, true);
  tree->SetFocusedNode(b1);
  TMemCfgStorage ini;
  tree->SaveBodyLayout(ini, "S", false);
  EXPECT_EQ(ini.ReadString("S", "Tree\\FocusedNode", ""), "B\\b1");
  EXPECT_EQ(ini.ReadString("S", "Tree\\ExpandedNodes", ""),
            "\"Stromy, keře\",\"Stromy, keře\\lípa \"\"malolistá\"\"\"");
  tree->FullCollapse();
  tree->SetExpanded(b, true);
  tree->SetFocusedNode(a);
  tree->LoadBodyLayout(ini, "S", false);
  EXPECT_TRUE(tree->Expanded(a));
  EXPECT_TRUE(tree->Expanded(a1));
  EXPECT_FALSE(tree->Expanded(b));  // collapsed: not in the list
  EXPECT_EQ(tree->FocusedNode(), b1);
  EXPECT_TRUE(tree->Selected(b1));
}

TEST_F(crTreeViewTest, CheckStatesAreSavedWithCheckSupport) {
  TcrTreeViewOptions o = tree->TreeOptions();
  o.MiscOptions |= toCheckSupport;
  tree->SetTreeOptions(o);
  PVirtualNode a = Add(nullptr, "a");
  PVirtualNode b = Add(nullptr, "b");
  tree->SetCheckType(a, ctCheckBox);
  tree->SetCheckType(b, ctCheckBox);
  tree->SetCheckState(b, csCheckedNormal);
  TMemCfgStorage ini;
  tree->SaveBodyLayout(ini, "S", true);
  EXPECT_EQ(ini.ReadString("S", "Tree\\CheckStates", ""), "a=0,b=2");
  tree->SetCheckState(b, csUncheckedNormal);
  tree->SetCheckState(a, csCheckedNormal);
  tree->LoadBodyLayout(ini, "S", true);
  EXPECT_EQ(tree->CheckState(a), csUncheckedNormal);
  EXPECT_EQ(tree->CheckState(b), csCheckedNormal);
}

TEST(crCommaText, QuotesWhatNeedsQuoting) {
  EXPECT_EQ(crCommaText({"a", "b c", "d,e", "f\"g", ""}), "a,\"b c\",\"d,e\",\"f\"\"g\",");
  EXPECT_EQ(crParseCommaText("a,\"b c\",\"d,e\",\"f\"\"g\","),
            (std::vector<std::string>{"a", "b c", "d,e", "f\"g", ""}));
  EXPECT_TRUE(crParseCommaText("").empty());
}

TEST_F(crTreeViewTest, HeaderMenuKeepsTheLastVisibleColumn) {
  TcrTVHeaderPopupMenu menu;
  menu.SetPopupComponent(tree);
  std::vector<std::pair<int, bool>> changes;
  menu.OnColumnChange = [&](TcrCustomTreeView*, int c, bool v) { changes.emplace_back(c, v); };
  menu.SetOptions(0);
  menu.BuildItems();
  ASSERT_EQ(menu.actions().size(), 2);
  EXPECT_TRUE(menu.actions()[0]->isEnabled());
  menu.ColumnItemClick(menu.actions()[1]);
  EXPECT_FALSE(tree->Header().Column(1)->Visible());
  EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, false}}));
  menu.BuildItems();
  EXPECT_FALSE(menu.actions()[0]->isEnabled());  // the one visible column
  EXPECT_TRUE(menu.actions()[1]->isEnabled());
  EXPECT_FALSE(menu.actions()[1]->isChecked());
  // With poAllowHideAll it stays enabled; a hidden item is not offered.
  menu.SetOptions(poAllowHideAll);
  menu.OnAddHeaderPopupItem = [](TcrCustomTreeView*, int c, TAddPopupItemType& cmd) {
    if (c == 1) cmd = apHidden;
  };
  menu.BuildItems();
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_TRUE(menu.actions()[0]->isEnabled());
}

TEST_F(crTreeViewTest, NodeNavigationHelpers) {
  PVirtualNode a = Add(nullptr, "a");
  PVirtualNode a1 = Add(a, "a1");
  PVirtualNode a11 = Add(a1, "a11");
  PVirtualNode a2 = Add(a, "a2");
  PVirtualNode b = Add(nullptr, "b");
  EXPECT_EQ(tree->GetNextDescendant(a, a), a1);
  EXPECT_EQ(tree->GetNextDescendant(a, a1), a11);
  EXPECT_EQ(tree->GetNextDescendant(a, a11), a2);
  EXPECT_EQ(tree->GetNextDescendant(a, a2), nullptr);  // no climbing past a
  EXPECT_EQ(tree->GetRootParentNode(a11), a);
  EXPECT_EQ(tree->GetRootParentNode(b), b);
  EXPECT_EQ(tree->GetNodePath(a11), "a\\a1\\a11");
  std::vector<std::string> seen;
  tree->ForSubtree(a, [&](TcrCustomTreeView* t, PVirtualNode n) {
    seen.push_back(t->GetNodeData<TRowCrTreeView>(n)->Name);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a11", "a2"}));
  int freed = 0;
  tree->OnFreeNode = [&](TcrCustomTreeView*, PVirtualNode) { ++freed; };
  tree->DeleteNode(a1);
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(tree->TotalCount(), 3u);
  tree->OnFreeNode = nullptr;
}

// A view going away tells no one that its focus and selection went with it: its owner may be
// half destroyed already (a drop-down that goes with its combo).
TEST_F(crTreeViewTest, ADyingViewReportsNoFocusOrSelectionChange) {
  PVirtualNode a = Add(nullptr, "a");
  Add(nullptr, "b");
  tree->SetFocusedNode(a);
  tree->SetSelected(a, true);
  int reports = 0;
  tree->OnFocusChanged = [&](TcrCustomTreeView*, PVirtualNode, int) { ++reports; };
  tree->OnChange = [&](TcrCustomTreeView*, PVirtualNode) { ++reports; };
  delete tree;
  tree = nullptr;
  EXPECT_EQ(reports, 0);
}

TEST_F(crTreeViewTest, MoveSelectionKeepsTheOrderOfTheMovedNodes) {
  std::vector<PVirtualNode> n;
  for (const char* s : {"0", "1", "2", "3", "4"}) n.push_back(Add(nullptr, s));
  TcrTreeViewOptions o = tree->TreeOptions();
  o.SelectionOptions |= toMultiSelect;
  tree->SetTreeOptions(o);
  auto order = [&] {
    std::string r;
    for (PVirtualNode p = tree->GetFirst(); p; p = tree->GetNextSibling(p))
      r += tree->GetNodeData<TRowCrTreeView>(p)->Name;
    return r;
  };
  tree->SetSelected(n[3], true);
  tree->SetSelected(n[4], true);
  tree->MoveSelection(n[1], dmAbove, false);
  EXPECT_EQ(order(), "03412");
  tree->MoveSelection(n[2], dmBelow, false);
  EXPECT_EQ(order(), "01234");
  tree->MoveSelection(n[3], dmOnNode, false);  // a selected target: nothing
  EXPECT_EQ(order(), "01234");
  tree->MoveSelection(n[0], dmOnNode, false);  // onto a node above: before it
  EXPECT_EQ(order(), "34012");
  tree->MoveSelection(n[2], dmOnNode, false);  // onto a node below: after it
  EXPECT_EQ(order(), "01234");
  tree->ClearSelection();
  tree->SetSelected(n[0], true);
  tree->MoveSelection(nullptr, dmNowhere, false);
  EXPECT_EQ(order(), "12340");
  // The focus and the selection stay on the moved nodes.
  EXPECT_TRUE(tree->Selected(n[0]));
  EXPECT_EQ(tree->IndexOf(n[0]).row(), 4);
}

TEST_F(crTreeViewTest, TriStateTicksFollowTheChildren) {
  PVirtualNode p = Add(nullptr, "p");
  PVirtualNode c1 = Add(p, "c1");
  PVirtualNode c2 = Add(p, "c2");
  for (PVirtualNode x : {p, c1, c2}) tree->SetCheckType(x, ctTriStateCheckBox);
  std::vector<std::string> checked;
  tree->OnChecked = [&](TcrCustomTreeView* t, PVirtualNode n) {
    checked.push_back(t->GetNodeData<TRowCrTreeView>(n)->Name);
  };
  tree->SetCheckState(c1, csCheckedNormal);
  EXPECT_EQ(tree->CheckState(p), csMixedNormal);
  tree->SetCheckState(c2, csCheckedNormal);
  EXPECT_EQ(tree->CheckState(p), csCheckedNormal);
  checked.clear();
  tree->SetCheckState(p, csUncheckedNormal);
  EXPECT_EQ(tree->CheckState(c1), csUncheckedNormal);
  EXPECT_EQ(tree->CheckState(c2), csUncheckedNormal);
  EXPECT_EQ(checked, (std::vector<std::string>{"p", "c1", "c2"}));
  // A disabled child keeps its state; the parent then shows mixed.
  tree->SetIsDisabled(c2, true);
  tree->SetCheckState(p, csCheckedNormal);
  EXPECT_EQ(tree->CheckState(c2), csUncheckedNormal);
  EXPECT_EQ(tree->CheckState(p), csMixedNormal);
  // A click on the check box goes the same way.
  tree->SetIsDisabled(c2, false);
  QModelIndex i = tree->IndexOf(c2);
  EXPECT_TRUE(tree->model()->setData(i, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(tree->CheckState(p), csCheckedNormal);
  tree->OnChecked = nullptr;
}

TEST_F(crTreeViewTest, RequiredAndReadOnlyColours) {
  tree->SetRequired(true);
  EXPECT_EQ(tree->Color(), RGBToColor(255, 255, 231));
  EXPECT_EQ(Pixel(tree->viewport(), 5, 100), Rgb(255, 255, 231));
  tree->SetReadOnly(true);
  EXPECT_EQ(tree->Color(), RGBToColor(248, 248, 248));
}

TEST_F(crTreeViewTest, WheelScrollsByPages) {
  for (int i = 0; i < 200; ++i) Add(nullptr, "n" + std::to_string(i));
  QApplication::processEvents();
  QScrollBar* bar = tree->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  const int page = bar->pageStep();
  QWheelEvent down(QPointF(10, 10), tree->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(tree->viewport(), &down);
  EXPECT_EQ(bar->value(), std::min(page, bar->maximum()));
  QWheelEvent up(QPointF(10, 10), tree->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                 QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(tree->viewport(), &up);
  EXPECT_EQ(bar->value(), 0);
}

}  // namespace

namespace {

// The header's pixels of a column's check box.
QImage HeaderCheckPixels(TcrTreeView* Tree, int Column) {
  Tree->header()->viewport()->repaint();
  return Tree->header()->viewport()->grab(Tree->HeaderCheckRect(Column)).toImage();
}

}  // namespace

// A header check box is drawn in its column's header and toggled by a click on it (a click on the
// caption beside it sorts as before); the state set by code is drawn and fires nothing.
TEST_F(crTreeViewTest, AHeaderCheckBoxIsDrawnAndToggledByItsClickAlone) {
  Add(nullptr, "Borovice", "2");
  Add(nullptr, "Akát", "1");
  tree->Header().SetOptions(tree->Header().Options() | hoHeaderClickAutoSort);
  tree->TreeOptions().AutoOptions |= toAutoSort;
  TcrTreeViewColumn* c0 = tree->Header().Column(0);
  c0->SetOptions(c0->Options() | coAllowClick);
  EXPECT_TRUE(tree->HeaderCheckRect(0).isEmpty()) << "no box before the column asks for one";
  c0->SetCheckBox(true);
  const QRect box = tree->HeaderCheckRect(0);
  ASSERT_FALSE(box.isEmpty());
  EXPECT_TRUE(tree->HeaderCheckRect(1).isEmpty());
  EXPECT_LT(box.left(), tree->header()->sectionViewportPosition(0) + 10);
  std::vector<int> clicks;
  tree->OnHeaderCheckClick = [&](TcrCustomTreeView*, int Column) { clicks.push_back(Column); };
  const QImage unchecked = HeaderCheckPixels(tree, 0);

  struct TStep {
    const char* Name;
    bool OnBox;                // the click on the box, else on the caption
    TCheckState Expected;
    std::size_t Clicks;
  };
  const TStep steps[] = {
      {"box: checked", true, csCheckedNormal, 1},
      {"caption: sorts, the box stays", false, csCheckedNormal, 1},
      {"box again: unchecked", true, csUncheckedNormal, 2},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    const int sortBefore = tree->Header().SortColumn();
    const QPoint at = s.OnBox ? box.center() : QPoint(tree->header()->sectionViewportPosition(0) + 100, box.center().y());
    QTest::mouseClick(tree->header()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(c0->CheckState(), s.Expected);
    EXPECT_EQ(clicks.size(), s.Clicks);
    if (s.OnBox)
      EXPECT_EQ(tree->Header().SortColumn(), sortBefore) << "a click on the box sorts nothing";
    else
      EXPECT_EQ(tree->Header().SortColumn(), 0);
  }
  EXPECT_EQ(clicks, (std::vector<int>{0, 0}));
  // The state shows: set by code it paints the box otherwise, and no click event is fired.
  c0->SetCheckState(csCheckedNormal);
  const QImage checked = HeaderCheckPixels(tree, 0);
  EXPECT_NE(checked, unchecked);
  c0->SetCheckState(csUncheckedNormal);
  EXPECT_EQ(HeaderCheckPixels(tree, 0), unchecked);
  EXPECT_EQ(clicks.size(), 2u);
}
