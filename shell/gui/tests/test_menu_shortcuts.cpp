// The main menu's tree, the keyboard shortcuts with their template, and the map windows of the
// main window's document area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include "mapview/T_MapWindow.h"
#include "rtl/Exceptions.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/gui/MapMenu.h"
#include "shell/gui/R_ShortCuts.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

// xmllint, the outside judge of the XML we write: true when it accepts the text.
bool XmllintAccepts(const std::string& Xml) {
  char tmpl[] = "/tmp/korvi-xmllint-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) return false;
  ::close(fd);
  std::ofstream(tmpl, std::ios::binary) << Xml;
  int rc = std::system(("xmllint --noout " + std::string(tmpl) + " 2>/dev/null").c_str());
  fs::remove(tmpl);
  return rc == 0;
}

std::vector<std::string> Tags(const Ref<TMapMenuItem>& Node) {
  std::vector<std::string> out;
  for (auto& c : Node->SortedItems()) out.push_back(c->TagName());
  return out;
}

TEST(MainMenuTree, TwelveEntriesAndChildrenOrderedByPositionWithNegativesLastInOrderOfAdding) {
  auto root = NewMainMenuRoot();
  ASSERT_EQ(root->ItemCount(), 12);
  EXPECT_EQ(root->GetItem(0)->TagName(), "SystemMnu");
  EXPECT_EQ(root->GetItem(11)->Caption(), "Nápo&věda");
  // Tag names match without regard to the case of a to z; the search does not descend.
  auto settings = root->GetItem("settingsmnu");
  ASSERT_TRUE(settings);
  settings->Add(mikItem, "Deep", 1);
  EXPECT_FALSE(root->GetItem("Deep"));
  EXPECT_FALSE(root->GetItem(12));
  EXPECT_FALSE(root->GetItem(-1));

  auto n = MakeRef<TMapMenuItem>(mikItem, "n", 0);
  for (auto [tag, pos] : {std::pair{"neg1", -1.0}, {"b", 2.0}, {"a", 0.5}, {"neg2", -5.0}, {"c", 2.5}, {"zero", 0.0}})
    n->Add(mikItem, tag, pos);
  EXPECT_EQ(Tags(n), (std::vector<std::string>{"zero", "a", "b", "c", "neg1", "neg2"}));
}

TEST(MainMenuTree, SpecialNodesRefuseChildrenAndASubmenuRefusesAnAction) {
  auto root = MakeRef<TMapMenuItem>(mikItem, "root", -1);
  struct TCase {
    TmnuItemKind Kind;
    const char* Message;
  };
  const TCase cases[] = {{mikSeparator, "TSeparatorMenuItem.Add: cannot have subitems"},
                         {mikVisibilityToggle, "TVisibilityToggleMenuItem.Add: cannot have subitems"},
                         {mikMDIWindowList, "TMDIWindowMenuItem.Add: cannot have subitems"}};
  for (const TCase& c : cases) {
    auto node = root->Add(c.Kind, "", -1);
    try {
      node->Add(mikItem, "x", 0);
      ADD_FAILURE() << c.Message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  QAction action(QStringLiteral("Konec"));
  auto sub = root->Add(mikItem, "sub", 0);
  sub->Add(mikItem, "child", 0);
  EXPECT_THROW(sub->SetAction(&action), Exception);
  EXPECT_EQ(sub->Action(), nullptr);
}

TEST(MainMenuTree, EntriesShowExactlyWhenACommandInThemIsVisible) {
  auto root = NewMainMenuRoot();
  QAction visible(QStringLiteral("Konec")), hidden(QStringLiteral("Tajné"));
  hidden.setVisible(false);
  root->GetItem("SystemMnu")->Add(mikItem, "", 0)->SetAction(&visible);
  root->GetItem("SystemMnu")->Add(mikSeparator, "", 1);
  root->GetItem("ToolsMnu")->Add(mikItem, "", 0)->SetAction(&hidden);
  root->GetItem("ToolsMnu")->Add(mikSeparator, "", 1);
  auto byEvent = root->GetItem("HelpMnu")->Add(mikItem, "", 0);
  bool helpShown = false;
  byEvent->SetOnVisible([&] { return helpShown; });
  QMenuBar bar;
  root->BuildRoot(&bar);
  root->UpdateVisibility();
  std::set<std::string> shown;
  for (QAction* a : bar.actions())
    if (a->isVisible()) shown.insert(a->text().toStdString());
  EXPECT_EQ(shown, std::set<std::string>{"&Systém"});
  helpShown = true;
  root->UpdateVisibility();
  shown.clear();
  for (QAction* a : bar.actions())
    if (a->isVisible()) shown.insert(a->text().toStdString());
  EXPECT_EQ(shown, (std::set<std::string>{"&Systém", "Nápo&věda"}));
  root->Clear();
}

// A command chosen in a menu runs the event loop (a repaint, then a modal dialog) and the tree is
// rebuilt meanwhile (a module's commands changed); when the command ends the menu's own handler
// goes on, so its menu must still be there, and goes once that handler is over.
TEST(MainMenuTree, ARebuildFromACommandOfAMenuKeepsThatMenuUntilItsHandlerIsOver) {
  auto root = NewMainMenuRoot();
  QAction command(QStringLiteral("Referenční soubory ..."));
  root->GetItem("ToolsMnu")->Add(mikItem, "RefTable", 0)->SetAction(&command);
  QMenuBar bar;
  root->BuildRoot(&bar);
  QPointer<QMenu> tools;
  for (QAction* a : bar.actions())
    if (a->menu() && a->menu()->actions().contains(&command)) tools = a->menu();
  ASSERT_TRUE(tools);
  int runs = 0;
  bool aliveAfterCommand = false;
  int shownInNewMenus = 0;
  QObject::connect(&command, &QAction::triggered, [&] {
    ++runs;
    QTimer::singleShot(0, [&] { root->BuildRoot(&bar); });
    QCoreApplication::processEvents();
    QEventLoop modal;
    QTimer::singleShot(300, &modal, &QEventLoop::quit);
    modal.exec();
    aliveAfterCommand = !tools.isNull();
    for (QAction* a : bar.actions())
      if (a->menu() && a->menu() != tools && a->menu()->actions().contains(&command)) ++shownInNewMenus;
  });
  QEventLoop outer;
  QTimer::singleShot(0, &outer, [&] {
    QObject::connect(tools, &QObject::destroyed, &outer, &QEventLoop::quit);
    tools->popup(QPoint(10, 10));
    tools->setActiveAction(&command);
    QTest::keyClick(tools, Qt::Key_Return);
  });
  QTimer::singleShot(3000, &outer, &QEventLoop::quit);
  outer.exec();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(aliveAfterCommand);
  EXPECT_EQ(shownInNewMenus, 1);
  EXPECT_TRUE(tools.isNull());
  root->Clear();
}

TEST(MainMenuTree, XmlFormRoundTripsAndPassesXmllint) {
  QAction exitAction(QStringLiteral("Konec"));
  exitAction.setObjectName(QStringLiteral("A_Exit"));
  auto root = NewMainMenuRoot();
  auto sys = root->GetItem("SystemMnu");
  sys->Add(mikItem, "", -1.0)->SetAction(&exitAction);
  sys->Add(mikSeparator, "", 0.25);
  auto sub = sys->Add(mikItem, "Sub<&>\"", 1e-7);
  sub->SetCaption("Podnabídka \"<&>\" ř");
  sub->Add(mikVisibilityToggle, "", 3)->SetCaption("Panel");
  root->GetItem("WindowsMnu")->Add(mikMDIWindowList, "", 5);
  std::string xml = MenuTreeToXml(root);
  EXPECT_TRUE(XmllintAccepts(xml)) << xml;
  auto back = MenuTreeFromXml(xml, [&](const std::string& n) { return n == "A_Exit" ? &exitAction : nullptr; });
  ASSERT_TRUE(back);
  EXPECT_EQ(MenuTreeToXml(back), xml);
  EXPECT_EQ(back->GetItem("SystemMnu")->GetItem(0)->Action(), &exitAction);
  EXPECT_EQ(back->GetItem("SystemMnu")->GetItem(2)->Position(), 1e-7);
  root->Clear();
  back->Clear();
}

TEST(MainMenuTree, TextsThatAreNoMenuTreeAreRefused) {
  const char* bad[] = {
      "",
      "<main-menu/>",
      "<jiny><menu-item kind=\"item\" position=\"0\"/></jiny>",
      "<main-menu><menu-item kind=\"nic\" position=\"0\"/></main-menu>",
      "<main-menu><menu-item kind=\"item\" position=\"x\"/></main-menu>",
      "<main-menu><menu-item kind=\"item\" position=\"nan\"/></main-menu>",
      "<main-menu><menu-item kind=\"separator\" position=\"0\"><menu-item kind=\"item\" position=\"0\"/></menu-item></main-menu>",
      "<main-menu><menu-item kind=\"item\" position=\"0\"><menu-item kind=\"item\" position=\"0\"/>",
      "<main-menu><menu-item kind=\"item\" position=\"0\"/><menu-item kind=\"item\" position=\"1\"/></main-menu>",
  };
  for (const char* text : bad) EXPECT_FALSE(MenuTreeFromXml(text, nullptr)) << text;
  // Nesting deeper than any menu is refused, not followed.
  std::string deep = "<main-menu>";
  for (int i = 0; i < 100; ++i) deep += "<menu-item kind=\"item\" position=\"0\">";
  for (int i = 0; i < 100; ++i) deep += "</menu-item>";
  EXPECT_FALSE(MenuTreeFromXml(deep + "</main-menu>", nullptr));
}

TEST(ShortCuts, StoredCodesTextsAndQtKeysAgree) {
  struct TCase {
    TShortCut Code;
    const char* Text;
    QKeySequence Keys;
  };
  const TCase cases[] = {
      {scCtrl | 'O', "Ctrl+O", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {scShift | scCtrl | 'P', "Shift+Ctrl+P", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_P)},
      {0x7B, "F12", QKeySequence(Qt::Key_F12)},
      {0x2E, "Del", QKeySequence(Qt::Key_Delete)},
      {scAlt | 0x73, "Alt+F4", QKeySequence(Qt::ALT | Qt::Key_F4)},
      {scShift | scCtrl | scAlt | '5', "Shift+Ctrl+Alt+5", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_5)},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ShortCutToText(c.Code), c.Text);
    EXPECT_EQ(TextToShortCut(c.Text), c.Code) << c.Text;
    EXPECT_EQ(ShortCutToKeySequence(c.Code), c.Keys) << c.Text;
    EXPECT_EQ(KeySequenceToShortCut(c.Keys), c.Code) << c.Text;
  }
  EXPECT_EQ(TextToShortCut("ctrl+shift+p"), scShift | scCtrl | 'P');
  for (const char* none : {"", "Ctrl+", "Ctrl+Ctrl+O", "Hyper+O", "F25", "Ctrl+OO"}) EXPECT_EQ(TextToShortCut(none), 0) << none;
  EXPECT_TRUE(ShortCutToText(0).empty());
  EXPECT_TRUE(ShortCutToKeySequence(0x07).isEmpty());  // a code without a key
}

TEST(ShortCuts, TheTemplateKeepsOnlyDifferencesAndReadsBackTheSameKeys) {
  TDefaultShortCuts defaults;
  defaults.Assign({{"A_Exit", scAlt | 0x73}, {"a_find", 0x7A}, {"A_Open", scCtrl | 'O'}});
  EXPECT_EQ(defaults.Find("A_FIND"), 0x7A);
  EXPECT_EQ(defaults.Find("A_None"), 0);
  TShortCutArray current = {{"A_Exit", scAlt | 0x73},       // default: not stored
                            {"A_Open", 0},                  // default removed: stored as 0
                            {"A_Find", scCtrl | 'F'},        // changed
                            {"A_New", scCtrl | 'N'},         // no default
                            {"1bad name", scCtrl | 'B'}};    // no XML name: left out
  std::string xml = SaveShortCutsTemplate(current, defaults);
  EXPECT_TRUE(XmllintAccepts(xml)) << xml;
  EXPECT_EQ(xml.find("A_Exit"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<A_Open>0</A_Open>"), std::string::npos) << xml;
  std::vector<std::string> names = {"A_Exit", "A_Open", "A_Find", "A_New"};
  TShortCutArray back = ApplyShortCutsTemplate(xml, names, defaults);
  EXPECT_EQ(back, TShortCutArray(current.begin(), current.end() - 1));
  // An empty template gives every default back.
  TShortCutArray plain = ApplyShortCutsTemplate("", names, defaults);
  EXPECT_EQ(plain, (TShortCutArray{{"A_Exit", scAlt | 0x73}, {"A_Open", scCtrl | 'O'}, {"A_Find", 0x7A}, {"A_New", 0}}));
}

TEST(ShortCuts, TheFirstChildOfANameCountsAndWhatIsNoNumberGivesTheDefault) {
  TDefaultShortCuts defaults;
  defaults.Assign({{"A_Open", scCtrl | 'O'}, {"A_Find", 0x7A}});
  std::string xml = "<ShortCuts><a_open>78</a_open><A_OPEN>79</A_OPEN><A_Find>F3</A_Find></ShortCuts>";
  TShortCutArray keys = ApplyShortCutsTemplate(xml, {"A_Open", "A_Find"}, defaults);
  EXPECT_EQ(keys[0].ShortCut, 78);
  EXPECT_EQ(keys[1].ShortCut, 0x7A);
  // A damaged or foreign text changes nothing.
  for (const char* bad : {"<ShortCuts><A_Open>1</A_Open>", "<Jine><A_Open>1</A_Open></Jine>", "<ShortCuts><A_Open>70000</A_Open></ShortCuts>"}) {
    TShortCutArray k = ApplyShortCutsTemplate(bad, {"A_Open"}, defaults);
    EXPECT_EQ(k[0].ShortCut, scCtrl | 'O') << bad;
  }
}

TEST(MapWindows, UpToFourTiledWindowsFillTheDocumentArea) {
  TMapMainForm main;
  main.resize(1000, 700);
  main.show();
  auto gui = MakeRef<TMapGUI>(&main);
  std::vector<IMapWindow*> opened;
  for (int i = 0; i < 4; ++i) {
    IMapWindow* w = gui->NewWindow(true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FetchWinID(), i);
    opened.push_back(w);
  }
  EXPECT_EQ(gui->NewWindow(true), nullptr);
  EXPECT_EQ(gui->Count(), 4);
  // Two columns of two rows, side by side, each a quarter of the area.
  QSize area = main.MdiArea()->viewport()->size();
  QRect covered;
  for (QMdiSubWindow* sub : main.MdiArea()->subWindowList()) {
    EXPECT_EQ(sub->width(), area.width() / 2);
    EXPECT_EQ(sub->height(), area.height() / 2);
    covered = covered.united(sub->geometry());
  }
  EXPECT_EQ(covered.size(), QSize(area.width() / 2 * 2, area.height() / 2 * 2));
  // Closing the second frees its number for the next window.
  gui->SetActive(1);
  EXPECT_EQ(gui->Active(), opened[1]);
  main.MdiArea()->activeSubWindow()->close();
  QApplication::processEvents();
  EXPECT_EQ(gui->Count(), 3);
  IMapWindow* again = gui->NewWindow(true);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->FetchWinID(), 1);
  gui->CloseAll();
  EXPECT_EQ(gui->Count(), 0);
}

}  // namespace
