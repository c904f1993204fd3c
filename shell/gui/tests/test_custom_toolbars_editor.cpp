// The editor of the user's toolbars driven with the mouse and keys: a new toolbar, a group, a
// command added from the right tree, a rename and a removal; what it writes builds the toolbars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "shell/gui/Ed_CustomToolBars.h"
#include "shell/gui/tests/EditorDragKit.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

QTreeWidgetItem* EditorNode(QTreeWidget* Tree, const QString& Text) {
  auto found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive, 0);
  return found.isEmpty() ? nullptr : found.first();
}

void EditorClick(QTreeWidget* Tree, QTreeWidgetItem* Node, bool Double = false) {
  Tree->scrollToItem(Node);
  QPoint at = Tree->visualItemRect(Node).center();
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, at);
  if (Double) QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, at);
}

void EditorButton(TCustomToolBarsEdi& D, QAction* A) {
  for (QToolBar* bar : D.findChildren<QToolBar*>())
    if (QWidget* b = bar->widgetForAction(A)) {
      QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << A->text().toStdString();
}

TEST(CustomToolBarsEditor, ToolbarsGroupsCommandsAndRenamesBecomeATemplateThatBuilds) {
  TEditorActions actions = {{"A_Zoom", "Lupa ...", "Zvětšit mapu", "Režimy", "TModes", 12, 0},
                            {"A_Print", "Tisk", "", "Systém", "TKernel", -1, 0},
                            {"A_Debug", "Ladění", "", "x", "TDebug", -1, 0}};
  TCustomToolBarsEdi d(nullptr, actions);
  std::vector<std::string> answers = {"Moje", "Skupina A", "Zvětšení", "Zvětšit hodně"};
  std::size_t asked = 0;
  d.AskText = [&](const std::string&, const std::string&, bool, std::string& Text) {
    if (asked >= answers.size()) return false;
    Text = answers[asked++];
    return true;
  };
  d.show();
  d.SetTemplateData("<CustomToolbars><toolbar Name='TB1' Caption='Stará'><separator/></toolbar></CustomToolbars>");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_FALSE(d.A_AddSubmenu()->isEnabled());  // nothing focused yet
  EXPECT_FALSE(EditorNode(d.ActionsTree(), "Ladění"));

  EditorButton(d, d.A_AddToolbar());  // "Moje", named TB and a number
  QTreeWidgetItem* mine = EditorNode(d.Tree(), "Moje");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->data(0, erName).toString().left(2), "TB");
  EditorClick(d.Tree(), mine);
  EditorButton(d, d.A_AddSubmenu());  // first child of the focused toolbar
  ASSERT_EQ(mine->childCount(), 1);
  EXPECT_EQ(mine->child(0)->text(0), "Skupina A");
  // A command by double click: after the focused group; its caption without " ...".
  EditorClick(d.ActionsTree(), EditorNode(d.ActionsTree(), "Lupa"), true);
  ASSERT_EQ(mine->childCount(), 2);
  EXPECT_EQ(mine->child(1)->text(0), "Lupa");
  EXPECT_TRUE(d.A_IconDelete()->isEnabled());
  EditorButton(d, d.A_Rename());
  EXPECT_EQ(mine->child(1)->text(0), "Zvětšení");
  // The old toolbar goes after the question.
  EditorClick(d.Tree(), EditorNode(d.Tree(), "Stará"));
  {
    TSilentModeScope loud(false);
    QTimer::singleShot(50, [] {
      if (auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget())) QTest::mouseClick(box->OKBtn, Qt::LeftButton);
    });
    EditorButton(d, d.A_Delete());
  }
  EXPECT_FALSE(EditorNode(d.Tree(), "Stará"));

  std::string data = d.GetTemplateData();
  TCustomToolNodes built = ReadCustomToolBars(data);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].Caption, "Moje");
  ASSERT_EQ(built[0].Children.size(), 2u);
  EXPECT_EQ(built[0].Children[0].Kind, cnkSubmenu);
  EXPECT_EQ(built[0].Children[1].Name, "A_Zoom");
  EXPECT_EQ(built[0].Children[1].Hint, "Zvětšit hodně");
  EXPECT_EQ(built[0].Children[1].ImageIndex, 12);
  // Read back into the editor, the same text again.
  d.SetTemplateData(data);
  EXPECT_EQ(d.GetTemplateData(), data);
}

}  // namespace

namespace {

TEST(CustomToolBarsEditor, DraggingAddsCommandsRearrangesTheDefinitionAndRemovesNodes) {
  TEditorActions actions = {{"A_Zoom", "Lupa ...", "Zvětšit mapu", "Režimy", "TModes", 12, 0},
                            {"A_Print", "Tisk", "", "Systém", "TKernel", -1, 0}};
  TCustomToolBarsEdi d(nullptr, actions);
  d.resize(700, 500);
  d.show();
  d.SetTemplateData("<CustomToolbars><toolbar Name='TB1' Caption='První'><submenu Caption='Skupina'/>"
                    "<text Caption='Popiska'/></toolbar><toolbar Name='TB2' Caption='Druhý'/></CustomToolbars>");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  d.Tree()->expandAll();
  d.ActionsTree()->expandAll();
  QApplication::processEvents();
  QTreeWidget* t = d.Tree();
  auto node = [&](const char* Text) { return EditorNode(t, QString::fromUtf8(Text)); };
  auto command = [&](const char* Text) { return EditorNode(d.ActionsTree(), QString::fromUtf8(Text)); };

  // A command dropped on a toolbar becomes its first button; on a group's middle, the group's
  // first member; on a label's lower quarter, the node after it.
  EditorDrag(d.ActionsTree(), command("Lupa"), t, EditorSpot(t, node("Druhý"), edpOn));
  ASSERT_TRUE(node("Lupa"));
  EXPECT_EQ(node("Lupa")->parent(), node("Druhý"));
  EXPECT_EQ(t->currentItem(), node("Lupa"));
  EditorDrag(d.ActionsTree(), command("Tisk"), t, EditorSpot(t, node("Skupina"), edpOn));
  EXPECT_EQ(node("Tisk")->parent(), node("Skupina"));
  // Categories are no commands: dragging one adds nothing.
  const std::string before = d.GetTemplateData();
  EditorDrag(d.ActionsTree(), command("Režimy"), t, EditorSpot(t, node("Popiska"), edpBelow));
  EXPECT_EQ(d.GetTemplateData(), before);

  // Inside the definition: the label above the group; the second toolbar on the first, which
  // lies before it, goes before it; a toolbar onto a group is refused; a group into its own
  // content is refused.
  EditorDrag(t, node("Popiska"), t, EditorSpot(t, node("Skupina"), edpAbove));
  EXPECT_EQ(node("První")->indexOfChild(node("Popiska")), 0);
  EXPECT_EQ(node("První")->indexOfChild(node("Skupina")), 1);
  EditorDrag(t, node("Druhý"), t, EditorSpot(t, node("První"), edpOn));
  EXPECT_EQ(t->indexOfTopLevelItem(node("Druhý")), 0);
  EXPECT_FALSE(d.MoveNode(node("Druhý"), node("Skupina"), edpOn));
  EXPECT_FALSE(d.MoveNode(node("Skupina"), node("Tisk"), edpBelow));
  EXPECT_EQ(node("Tisk")->parent(), node("Skupina"));

  // A node dragged onto the commands is removed.
  EditorDrag(t, node("Lupa"), d.ActionsTree(), EditorSpot(d.ActionsTree(), command("Tisk"), edpOn));
  EXPECT_EQ(node("Lupa"), nullptr);
  EXPECT_NE(command("Lupa"), nullptr);  // the command itself stays offered

  // What the drags made is a template that reads back the same.
  TCustomToolNodes bars = ReadCustomToolBars(d.GetTemplateData());
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].Caption, "Druhý");
  EXPECT_TRUE(bars[0].Children.empty());
  ASSERT_EQ(bars[1].Children.size(), 2u);
  EXPECT_EQ(bars[1].Children[0].Caption, "Popiska");
  ASSERT_EQ(bars[1].Children[1].Children.size(), 1u);
  EXPECT_EQ(bars[1].Children[1].Children[0].Name, "A_Print");

  // The drop positions by the quarters of a node's row.
  const QRect row(0, 100, 200, 20);
  struct TCase {
    int Y;
    TEditorDropPos Pos;
  };
  for (TCase c : {TCase{99, edpNone}, {100, edpAbove}, {104, edpAbove}, {105, edpOn}, {114, edpOn}, {115, edpBelow},
                  {119, edpBelow}, {120, edpNone}})
    EXPECT_EQ(EditorDropPosition(row, c.Y), c.Pos) << c.Y;
}

}  // namespace

namespace {

// The editors free their trees before the tracker (their children go in the order they were
// made), and a viewport still sends events on its way out and while the other tree lives on:
// the tracker must not reach through a tree that is gone.
TEST(EditorDragTracker, ATreeFreedBeforeTheTrackerIsNeverReachedAgain) {
  QWidget owner;
  auto* left = new QTreeWidget(&owner);
  auto* right = new QTreeWidget(&owner);
  left->setGeometry(0, 0, 200, 200);
  right->setGeometry(200, 0, 200, 200);
  auto* first = new QTreeWidgetItem(right, QStringList{QStringLiteral("První")});
  auto* second = new QTreeWidgetItem(right, QStringList{QStringLiteral("Druhá")});
  auto* tracker = new TEditorDragTracker(&owner, left, right);
  int drops = 0;
  QTreeWidgetItem* dropTarget = nullptr;
  tracker->OnDrop = [&](QTreeWidget*, QTreeWidgetItem*, QTreeWidget* To, QTreeWidgetItem* Target, TEditorDropPos) {
    ++drops;
    EXPECT_EQ(To, right);
    dropTarget = Target;
  };
  owner.resize(400, 200);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

  delete left;
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(right->viewport(), &leave);
  // A drag inside the tree that is left still ends on its node.
  EditorDrag(right, first, right, EditorSpot(right, second, edpOn));
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(dropTarget, second);
}

}  // namespace
