// The find toolbar: its history, what it hands to the identification mode, when it is usable and
// what it keeps in the settings; driven by keys typed into its box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include "config/T_MapCfgStorage.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/gui/Tb_Find.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

struct TFindFixture {
  TMapMainForm Main;
  Ref<TMapGUI> GUI;
  TTbFind* Find = nullptr;
  std::vector<std::string> Searched;
  bool Refuse = false;
  bool Found = true;
  std::string Status;
  TFindFixture() {
    Main.SetStatusMessageHandler([this](const std::string& t) { Status = t; });
    Main.resize(900, 600);
    GUI = MakeRef<TMapGUI>(&Main);
    GUI->RegisterToolBar(TTbFind::StaticClassName, [this](QWidget* o) {
      Find = new TTbFind(o, GUI.get());
      Find->FindText = [this](const std::string& t) {
        Searched.push_back(t);
        return Found;
      };
      Find->DeactivateModes = [this] { return !Refuse; };
      return Find;
    });
    GUI->Activate();  // opens the first map window
    Main.show();
    GUI->UpdateControls();  // the idle update of the running program
  }
  ~TFindFixture() { GUI->Deactivate(); }
  void Type(const QString& Text) {
    Find->TextEdi()->lineEdit()->selectAll();
    // The keyboard's keys go to the box, which has the focus (its line is a focus proxy), key by
    // key, each carrying its character (the Czech letters have no key code of their own).
    QComboBox* box = Find->TextEdi();
    for (QChar c : Text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Return);
  }
};

TEST(FindToolBar, TypedSearchesGoToTheModeAndKeepAHistoryOfTwentyWithoutCaseDuplicates) {
  TFindFixture f;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Main));
  f.Type("  Lípa ");
  f.Type("dub");
  f.Type("LÍPA");  // the same text in other capitals (Czech letters compare as they stand)
  f.Type("DUB");
  EXPECT_EQ(f.Searched, (std::vector<std::string>{"Lípa", "dub", "LÍPA", "DUB"}));
  EXPECT_EQ(f.Find->History(), (std::vector<std::string>{"DUB", "LÍPA", "Lípa"}));
  for (int i = 0; i < 25; ++i) f.Type(QString("strom %1").arg(i));
  auto h = f.Find->History();
  ASSERT_EQ(h.size(), 20u);
  EXPECT_EQ(h.front(), "strom 24");
  EXPECT_EQ(h.back(), "strom 5");

  // A blank text is refused with a warning and changes nothing.
  {
    TSilentModeScope silent;
    f.Type("   ");
  }
  EXPECT_EQ(f.Searched.size(), 29u);
  EXPECT_EQ(f.Find->History().size(), 20u);
  // Modes that refuse to end stop the search, the text is in the history already.
  f.Refuse = true;
  f.Type("jasan");
  EXPECT_EQ(f.Searched.size(), 29u);
  EXPECT_EQ(f.Find->History().front(), "jasan");
}

// Enter in the box searches although a command of the window has Enter as its key.
TEST(FindToolBar, EnterSearchesEvenWhereACommandHasEnterAsItsKey) {
  TFindFixture f;
  QAction accept(QStringLiteral("Ukončit režim"));
  accept.setShortcut(QKeySequence(Qt::Key_Return));
  int accepted = 0;
  QObject::connect(&accept, &QAction::triggered, [&] { ++accepted; });
  f.Main.addAction(&accept);
  QApplication::setActiveWindow(&f.Main);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.Main));
  f.Find->TextEdi()->lineEdit()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), f.Find->TextEdi()) << "the box takes the focus of its line";
  f.Type("habr");
  EXPECT_EQ(f.Searched, (std::vector<std::string>{"habr"}));
  EXPECT_EQ(accepted, 0);
}

// A search that finds nothing says so in the status bar; one that finds something leaves it.
TEST(FindToolBar, SearchThatFindsNothingSaysSoInTheStatusBar) {
  TFindFixture f;
  f.Type("buk");
  EXPECT_EQ(f.Status, "");
  f.Found = false;
  f.Type("jilm");
  EXPECT_EQ(f.Status, "Text \"jilm\" nebyl nalezen.");
  // Without a search of the layers nothing can be found either.
  f.Status.clear();
  f.Find->FindText = nullptr;
  f.Type("lípa");
  EXPECT_EQ(f.Status, "Text \"lípa\" nebyl nalezen.");
}

TEST(FindToolBar, UsableOnlyWithAMapWindowAndNoExcludingMode) {
  TFindFixture f;
  bool blocked = false;
  f.Find->SearchBlocked = [&blocked] { return blocked; };
  f.GUI->UpdateControls();
  EXPECT_TRUE(f.Find->TextEdi()->isEnabled());
  blocked = true;
  f.GUI->UpdateControls();
  EXPECT_FALSE(f.Find->A_Find()->isEnabled());
  blocked = false;
  f.GUI->CloseAll();
  f.GUI->UpdateControls();
  EXPECT_FALSE(f.Find->TextEdi()->isEnabled());
  EXPECT_FALSE(f.Find->A_Find()->isEnabled());
  EXPECT_TRUE(f.Find->A_Find()->isVisible());
}

TEST(FindToolBar, HistoryAndTextAreStoredAndReadBack) {
  auto cfg = MakeRef<TMapCfgStorage>();
  {
    TFindFixture f;
    f.Type("javor");
    f.Type("bříza");
    f.Find->TextEdi()->setEditText(QStringLiteral("rozepsáno"));
    f.GUI->SaveConfiguration(cfg);
  }
  EXPECT_EQ(cfg->ReadInteger("ToolBars\\Map\\TTbFind", "Count", -1), 2);
  EXPECT_EQ(cfg->ReadString("ToolBars\\Map\\TTbFind", "Text0", ""), "bříza");
  TFindFixture f;
  f.GUI->LoadConfiguration(cfg);
  EXPECT_EQ(f.Find->History(), (std::vector<std::string>{"bříza", "javor"}));
  EXPECT_EQ(f.Find->TextEdi()->currentText(), "rozepsáno");
}

}  // namespace
