#include "shell/gui/A_Shell.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "base/R_GlobalFlags.h"
#include "mapview/T_MapWindow.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"

namespace korvi {

TShellActions::TShellActions(QObject* Owner, TMapGUI* GUI) : TMapActionModule(Owner), FGUI(GUI) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_Logout = AddAction("A_Logout", "Odhlásit uživatele");
  A_Exit = AddAction("A_Exit", "Konec");
  A_Exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  A_NewMapWindow = AddAction("A_NewMapWindow", "Nové mapové okno");
  A_TileWindows = AddAction("A_TileWindows", "Uspořádat vedle sebe");
  A_CascadeWindows = AddAction("A_CascadeWindows", "Uspořádat do kaskády");
  A_About = AddAction("A_About", "O programu...");
  for (auto [a, category] : {std::pair{A_Logout, "Systém"}, {A_Exit, "Systém"}, {A_NewMapWindow, "Okna"},
                             {A_TileWindows, "Okna\\Uspořádat"}, {A_CascadeWindows, "Okna\\Uspořádat"},
                             {A_About, "Nápověda"}})
    a->setProperty("Category", QString::fromUtf8(category));
  connect(A_Logout, &QAction::triggered, this, [this] {
    if (OnLogout) OnLogout();
  });
  connect(A_Exit, &QAction::triggered, this, [this] {
    if (FGUI && FGUI->Main()) FGUI->Main()->close();
  });
  connect(A_NewMapWindow, &QAction::triggered, this, [this] {
    if (FGUI) FGUI->NewWindow(true);
  });
  connect(A_TileWindows, &QAction::triggered, this, [this] {
    if (FGUI) FGUI->Tile();
  });
  connect(A_CascadeWindows, &QAction::triggered, this, [this] {
    if (FGUI) FGUI->Cascade();
  });
  connect(A_About, &QAction::triggered, this, [this] {
    if (OnAbout) OnAbout();
  });
}

void TShellActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  if (!menu) return;
  if (auto sys = menu->GetItem("SystemMnu")) {
    sys->Add(mikItem, "", 90)->SetAction(A_Logout);
    sys->Add(mikSeparator, "", 98);
    sys->Add(mikItem, "", 99)->SetAction(A_Exit);
  }
  if (auto win = menu->GetItem("WindowsMnu")) {
    win->Add(mikItem, "", 0)->SetAction(A_NewMapWindow);
    win->Add(mikItem, "", 1)->SetAction(A_TileWindows);
    win->Add(mikItem, "", 2)->SetAction(A_CascadeWindows);
    win->Add(mikSeparator, "", 3);
    // The open map windows, listed as the menu opens; choosing one activates it.
    auto list = win->Add(mikItem, "WindowListMnu", 4);
    list->SetCaption("Mapová okna");
    TMapGUI* gui = FGUI;
    list->SetOnVisible([gui]() -> bool { return gui && gui->Count() > 0; });
    list->SetOnPopup([gui](QMenu* m) {
      m->clear();
      for (int i = 0; i < TMapGUI::MaxMapWindows; ++i)
        if (IMapWindow* w = gui->Window(i)) {
          QAction* a = m->addAction(QString::fromStdString(w->GetCaption()));
          a->setCheckable(true);
          a->setChecked(gui->Active() == w);
          QObject::connect(a, &QAction::triggered, m, [gui, i] { gui->SetActive(i); });
        }
    });
  }
  if (auto show = menu->GetItem("ShowMnu")) {
    auto tools = show->Add(mikItem, "ToolsVisibilityMnu", 0);
    tools->SetCaption("Nástrojové panely");
    TMapGUI* gui = FGUI;
    tools->SetOnVisible([] { return true; });
    tools->SetOnPopup([gui](QMenu* m) {
      m->clear();
      gui->CreateMenuVisibilityItems(m);
    });
  }
  if (auto help = menu->GetItem("HelpMnu")) help->Add(mikItem, "", 99)->SetAction(A_About);
}

void TShellActions::UpdateActions() {
  bool free = !TestGlobalFlag(gfProcessRunning);
  int count = FGUI ? FGUI->Count() : 0;
  A_NewMapWindow->setEnabled(free && count < TMapGUI::MaxMapWindows);
  A_TileWindows->setEnabled(count > 1);
  A_CascadeWindows->setEnabled(count > 1);
  A_Logout->setEnabled(free);
}

}  // namespace korvi
