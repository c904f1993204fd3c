// The shortcut editor driven as the user does: choosing commands and keys with the mouse and the
// keyboard, answering its questions; what it writes is only the differences from the defaults.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "shell/gui/Ed_ShortCuts.h"
#include "shell/gui/tests/EditorDragKit.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

// Clicks the buttons of the message boxes that come up, in order, by caption.
class TKeyBoxAnswers : public QObject {
public:
  explicit TKeyBoxAnswers(std::vector<QString> Buttons) : FButtons(std::move(Buttons)) {
    connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
    FTimer.start(10);
  }
  std::size_t Answered = 0;
  std::vector<std::string> Texts;

private:
  void Answer() {
    auto* box = dynamic_cast<TAniDialog*>(QApplication::activeModalWidget());
    if (!box || Answered >= FButtons.size()) return;
    for (QPushButton* b : {box->OKBtn, box->NoBtn, box->CancelBtn})
      if (b->isVisible() && b->text() == FButtons[Answered]) {
        ++Answered;
        QTest::mouseClick(b, Qt::LeftButton);
        return;
      }
  }
  std::vector<QString> FButtons;
  QTimer FTimer;
};

TEditorActions KeyActions() {
  return {{"A_Open", "Otevřít ...", "", "Soubor", "TFileActions", -1, 0},
          {"A_Save", "Uložit", "", "Soubor", "TFileActions", -1, 0},
          {"A_Zoom", "Lupa", "", "Režimy\\Pohled", "TModes", -1, 0},
          {"A_ZoomSelected", "Výřez na vybrané objekty aktivní vrstvy", "", "Režimy\\Pohled", "TModes", -1, 0},
          {"A_Hidden", "Skrytá", "", "xLadění", "TDebug", -1, 0}};
}

TDefaultShortCuts KeyDefaults() {
  TDefaultShortCuts d;
  d.Assign({{"A_Open", scCtrl | 'O'}, {"A_Save", scCtrl | 'S'}, {"A_Hidden", 0x7B}});
  return d;
}

QTreeWidgetItem* FindNode(QTreeWidget* Tree, const QString& Text) {
  auto found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive, 0);
  if (found.isEmpty()) found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive, 1);
  return found.isEmpty() ? nullptr : found.first();
}

void ClickNode(QTreeWidget* Tree, QTreeWidgetItem* Node, int Column = 0) {
  Tree->scrollToItem(Node);
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualItemRect(Node).center() +
                                                                QPoint(Column ? 0 : 0, 0));
}

struct TKeyEditor {
  TDefaultShortCuts Defaults = KeyDefaults();
  TShortCutsEdi Dlg{nullptr, KeyActions(), Defaults};
  std::string Answer;
  TKeyEditor(const std::string& Data) {
    Dlg.AskKey = [this](const std::string&, std::string& Text) {
      if (Answer.empty()) return false;
      Text = Answer;
      return true;
    };
    Dlg.show();  // the show starts from the dialog's own (empty) template, as a run of it does
    Dlg.SetTemplateData(Data);
  }
};

TEST(ShortCutsEditor, OffersCommandsByCategoryAndShowsTheTemplatesKeys) {
  TKeyEditor e("<ShortCuts><a_save>0</a_save><A_Zoom>122</A_Zoom><A_Gone>5</A_Gone></ShortCuts>");
  QTreeWidget* actions = e.Dlg.ActionsTree();
  // Folders first, captions without " ...", the "x" category left out.
  ASSERT_EQ(actions->topLevelItemCount(), 2);
  EXPECT_EQ(actions->topLevelItem(0)->text(0), "Režimy");
  EXPECT_TRUE(FindNode(actions, "Otevřít"));
  EXPECT_FALSE(FindNode(actions, "Skrytá"));
  // The commands' names are not cut.
  const QAbstractItemView* view = actions;
  EXPECT_GE(actions->columnWidth(0), std::max(view->sizeHintForColumn(0), actions->header()->sectionSizeHint(0)));
  // Ctrl+O by default, Ctrl+S removed by the template, F11 given by it.
  QTreeWidget* tree = e.Dlg.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_TRUE(FindNode(tree, "Ctrl+O"));
  ASSERT_TRUE(FindNode(tree, "F11"));
  EXPECT_EQ(FindNode(tree, "F11")->text(1), "Režimy - Pohled - Lupa");
  // Saving the same state writes the removal again and nothing for keys at their default; the
  // hidden command keeps its default without a child.
  EXPECT_EQ(ApplyShortCutsTemplate(e.Dlg.GetTemplateData(), {"A_Open", "A_Save", "A_Zoom", "A_Hidden"}, e.Defaults),
            (TShortCutArray{{"A_Open", scCtrl | 'O'}, {"A_Save", 0}, {"A_Zoom", 122}, {"A_Hidden", 0x7B}}));
  TKeyEditor plain("");
  EXPECT_EQ(plain.Dlg.GetTemplateData().find("<A_"), std::string::npos) << plain.Dlg.GetTemplateData();
}

TEST(ShortCutsEditor, AddingAKeyInUseAsksForEveryUserAndYesGivesItToBoth) {
  TKeyEditor e("");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.Dlg));
  QTreeWidgetItem* save = FindNode(e.Dlg.ActionsTree(), "Uložit");
  // A command with a key cannot be added again.
  ClickNode(e.Dlg.ActionsTree(), save);
  EXPECT_FALSE(e.Dlg.A_Add()->isEnabled());

  ClickNode(e.Dlg.ActionsTree(), FindNode(e.Dlg.ActionsTree(), "Lupa"));
  ASSERT_TRUE(e.Dlg.A_Add()->isEnabled());
  e.Answer = "ctrl+o";
  {
    TKeyBoxAnswers no({"Ne"});
    e.Dlg.A_Add()->trigger();
    EXPECT_EQ(no.Answered, 1u);
  }
  EXPECT_EQ(e.Dlg.Tree()->topLevelItemCount(), 2);
  {
    TKeyBoxAnswers yes({"Ano"});
    e.Dlg.A_Add()->trigger();
    EXPECT_EQ(yes.Answered, 1u);
  }
  EXPECT_EQ(e.Dlg.Tree()->topLevelItemCount(), 3);
  TShortCutArray keys = ApplyShortCutsTemplate(e.Dlg.GetTemplateData(), {"A_Open", "A_Zoom"}, e.Defaults);
  EXPECT_EQ(keys[0].ShortCut, scCtrl | 'O');
  EXPECT_EQ(keys[1].ShortCut, scCtrl | 'O');
  EXPECT_FALSE(e.Dlg.A_Add()->isEnabled());  // Lupa has its key now

  // A text that names no key is refused with a warning.
  ClickNode(e.Dlg.Tree(), FindNode(e.Dlg.Tree(), "Režimy - Pohled - Lupa"));
  e.Answer = "Ctrl+Neexistuje";
  {
    TKeyBoxAnswers ok({"OK"});
    e.Dlg.A_Edit()->trigger();
    EXPECT_EQ(ok.Answered, 1u);
  }
  e.Answer = "Shift+F5";
  e.Dlg.A_Edit()->trigger();
  ASSERT_TRUE(FindNode(e.Dlg.Tree(), "Shift+F5"));
  EXPECT_EQ(FindNode(e.Dlg.ActionsTree(), "Lupa")->text(1), "Shift+F5");
}

TEST(ShortCutsEditor, DeleteKeyRemovesTheFocusedKeyAfterTheQuestion) {
  TKeyEditor e("");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.Dlg));
  QTreeWidgetItem* open = FindNode(e.Dlg.Tree(), "Ctrl+O");
  ClickNode(e.Dlg.Tree(), open);
  e.Dlg.Tree()->setFocus();
  {
    TKeyBoxAnswers yes({"Ano"});
    QTest::keyClick(e.Dlg.Tree(), Qt::Key_Delete);
    EXPECT_EQ(yes.Answered, 1u);
  }
  EXPECT_FALSE(FindNode(e.Dlg.Tree(), "Ctrl+O"));
  EXPECT_EQ(FindNode(e.Dlg.ActionsTree(), "Otevřít")->text(1), "");
  EXPECT_EQ(ApplyShortCutsTemplate(e.Dlg.GetTemplateData(), {"A_Open"}, e.Defaults)[0].ShortCut, 0);
}

TEST(ShortCutsEditor, DraggingAddsExchangesAndRemovesKeys) {
  TKeyEditor e("");
  e.Dlg.resize(700, 500);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e.Dlg));
  e.Dlg.ActionsTree()->expandAll();
  QApplication::processEvents();
  QTreeWidget* tree = e.Dlg.Tree();
  QTreeWidget* actions = e.Dlg.ActionsTree();
  auto keysNow = [&] {
    return ApplyShortCutsTemplate(e.Dlg.GetTemplateData(), {"A_Open", "A_Save", "A_Zoom"}, e.Defaults);
  };

  // A command with a key cannot be dragged; one without gets the key asked for.
  EditorDrag(actions, FindNode(actions, "Uložit"), tree, EditorSpot(tree, FindNode(tree, "Ctrl+O"), edpOn));
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  e.Answer = "F11";
  EditorDrag(actions, FindNode(actions, "Lupa"), tree, EditorSpot(tree, FindNode(tree, "Ctrl+O"), edpBelow));
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(keysNow()[2].ShortCut, 0x7A);

  // A key dropped on another, confirmed: the two commands exchange their keys.
  {
    TKeyBoxAnswers yes({"Ano"});
    EditorDrag(tree, FindNode(tree, "F11"), tree, EditorSpot(tree, FindNode(tree, "Ctrl+S"), edpOn));
    EXPECT_EQ(yes.Answered, 1u);
  }
  TShortCutArray k = keysNow();
  EXPECT_EQ(k[0].ShortCut, scCtrl | 'O');
  EXPECT_EQ(k[1].ShortCut, 0x7A);           // Uložit now has F11
  EXPECT_EQ(k[2].ShortCut, scCtrl | 'S');   // Lupa has Ctrl+S
  EXPECT_EQ(FindNode(tree, "F11")->text(1), "Soubor - Uložit");

  // A key dragged onto the commands is removed after the question.
  {
    TKeyBoxAnswers yes({"Ano"});
    EditorDrag(tree, FindNode(tree, "Ctrl+O"), actions, EditorSpot(actions, FindNode(actions, "Lupa"), edpOn));
    EXPECT_EQ(yes.Answered, 1u);
  }
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(keysNow()[0].ShortCut, 0);
}

}  // namespace
