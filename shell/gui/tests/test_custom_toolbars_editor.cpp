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
