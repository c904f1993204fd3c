#include "shell/gui/A_MapKernel.h"

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QImageWriter>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "config/R_PrintBitmap.h"
#include "mapview/T_MapWindow.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/gui/R_KernelReports.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {
constexpr TShortCut KernelCtrl = scCtrl, KernelShift = scShift, KernelAlt = scAlt;
}

const TKernelActionRec KernelActions[38] = {
    {"A_AcceptMode", "Režimy", "Ukončit režim", "Ukončit aktivní režim, uložit změny", 0x0D},
    {"A_CancelMode", "Režimy", "Přerušit režim", "Přerušit aktivní režim", 0x1B},
    {"A_ClearMode", "Režimy", "Vyčistit režim", "Vymazat všechny změny v aktivním režimu", KernelCtrl | 0x08},
    {"A_ShiftMode", "Režimy", "Rozšířené možnosti ", "Rozšířené možnosti aktivního režimu", 0},
    {"A_NewWindow", "Okna", "Nové okno", "Otevře nové mapové okno", KernelCtrl | 'N'},
    {"A_Cascade", "Okna\\Uspořádat", "na sebe", "Uspořádat okna na sebe do kaskády", 0},
    {"A_TileV", "Okna\\Uspořádat", "vedle sebe", "Uspořádat okna vodorovně vedle sebe", 0},
    {"A_TileH", "Okna\\Uspořádat", "pod sebe", "Uspořádat okna svisle pod sebe", 0},
    {"A_Undo", "Úpravy", "Zpět", "Vrátit o krok zpět", KernelCtrl | 'Z'},
    {"A_Redo", "Úpravy", "Opakovat", "Obnovit poslední vrácený krok", KernelCtrl | 'Y'},
    {"A_Cut", "Úpravy", "Vyjmout", "Odebere vybrané objekty a přesune je do schránky", KernelCtrl | 'X'},
    {"A_Copy", "Úpravy", "Kopírovat", "Zkopíruje vybrané objekty do schránky", KernelCtrl | 'C'},
    {"A_Paste", "Úpravy", "Vložit", "Vloží objekty i s jejich databázemi, zachová vrstvu ", KernelCtrl | 'V'},
    {"A_Delete", "Úpravy", "Vymazat", "Vymazat vybrané objekty", 0x2E},
    {"A_ClipboardClear", "Úpravy", "Vyprázdnit schránku", "Vyprázdní schránku", 0},
    {"A_Undo2", "Úpravy\\Alternativní akce", "Zpět", "Vrátit o krok zpět", KernelAlt | 0x08},
    {"A_Redo2", "Úpravy\\Alternativní akce", "Opakovat", "Obnovit poslední vrácený krok", KernelShift | KernelAlt | 0x08},
    {"A_Cut2", "Úpravy\\Alternativní akce", "Vyjmout", "Odebere vybrané objekty a přesune je do schránky", KernelShift | 0x2E},
    {"A_Copy2", "Úpravy\\Alternativní akce", "Kopírovat", "Zkopíruje vybrané objekty do schránky", KernelCtrl | 0x2D},
    {"A_Paste2", "Úpravy\\Alternativní akce", "Vložit", "Vloží objekty ze schránky do aktivní vrstvy", KernelShift | 0x2D},
    {"A_SelectAll", "Výběr", "Vybrat vše", "Vybrat všechny objekty", KernelCtrl | 'A'},
    {"A_InvertSelect", "Výběr", "Invertovat výběr", "Invertovat výběr všech objektů", KernelCtrl | 'B'},
    {"A_UnselectAll", "Výběr", "Vyprázdnit výběr", "Vyprázdnit výběr všech objektů", 0},
    {"A_RestoreMessages", "Nastavení\\Zprávy", "Znovu zobrazovat nepovinné zprávy",
     "Všechny zprávy označené \"příště nezobrazovat\"\nse budou opět zobrazovat", 0},
    {"A_OptionalMessages", "Nastavení\\Zprávy", "Správce nepovinných zpráv ...",
     "Nastavení zpráv u nichž byla zaškrtnuta volba \"příště nezobrazovat\"", 0},
    {"A_Template", "Nastavení", "Šablony ...", "Správa šablon", 0},
    {"A_GrfCacheEmpty", "Nastavení\\Vyrovnávací paměť", "Vyprázdnit ", "Vyprázdnění vyrovnávací paměti", 0},
    {"A_GrfCacheInfo", "Nastavení\\Vyrovnávací paměť", "Využití", "Informace o chodu vyrovnávací paměti", 0},
    {"A_MapWindowToClipboard", "Systém\\Obsah mapového okna", "do schránky",
     "Uloží obsah mapového okna do schránky operačního systému", 0},
    {"A_MapWindowToFile", "Systém\\Obsah mapového okna", "do souboru ...",
     "Uloží obsah mapového okna do souboru ve formátu bmp, png, jpg, tif nebo pdf", 0},
    {"A_MapWindowToPrinter", "Systém\\Obsah mapového okna", "na tiskárnu ...", "Vytiskne obsah mapového okna", 0},
    {"actStreetViewAccess", "Systém", "Statistika přístupů StreetView ...", "", 0},
    {"A_SystemLock", "Systém", "Zamknout", "Uzamkne ovládání programu dokud se nezadá uživatelovo heslo",
     KernelCtrl | KernelShift | 'Z'},
    {"A_Logout", "Systém", "Odhlášení uživatele", "Odhlásit aktivního uživatele a přihlásit se jako nový uživatel", 0},
    {"A_Exit", "Systém", "Konec", "Ukončení programu", KernelAlt | 0x73},
    {"A_ToolHints", "Nápověda", "Rady a tipy ...", "Rady a tipy, které se vyvolávají v době nečinnosti mapy", 0},
    {"A_News", "Nápověda", "Novinky ...", "", 0},
    {"A_AboutApp", "Nápověda", "O aplikaci ...", "", 0},
};

namespace {
// The application module of the street-view statistics and of the template browser.
constexpr int KernelStreetViewModule = 27;
constexpr int KernelTemplateModule = 34;
// The pictures of "Rozšířené možnosti " with and without its check mark.
constexpr int KernelShiftImageOn = 518, KernelShiftImageOff = 517;
}  // namespace

TMapKernelActions::TMapKernelActions(QObject* Owner, TMapGUI* GUI) : TMapActionModule(Owner), FGUI(GUI) {
  setObjectName(QString::fromLatin1(StaticClassName));
  HelpFolder = QCoreApplication::applicationDirPath().toStdString();
  for (const TKernelActionRec& r : KernelActions) {
    QAction* a = AddAction(r.Name, r.Caption);
    a->setToolTip(QString::fromUtf8(*r.Hint ? r.Hint : r.Caption));
    a->setProperty("Category", QString::fromUtf8(r.Category));
    a->setShortcut(ShortCutToKeySequence(r.ShortCut));
    FByName[r.Name] = a;
  }
  // Shift+Del cuts as well (the second key of both cut commands).
  for (const char* n : {"A_Cut", "A_Cut2"}) {
    QAction* a = FByName[n];
    QList<QKeySequence> keys{a->shortcut()};
    if (a->shortcut() != QKeySequence(Qt::SHIFT | Qt::Key_Delete)) keys.push_back(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    a->setShortcuts(keys);
  }
  FByName["A_ShiftMode"]->setCheckable(true);
  FByName["A_ShiftMode"]->setProperty("ImageIndex", KernelShiftImageOff);

  auto modeRun = [this](const char* Command) {
    return [this, Command] {
      if (Modes) Modes->Run(Command);
    };
  };
  for (auto [name, command] : {std::pair{"A_Undo", "Undo"}, {"A_Redo", "Redo"}, {"A_Cut", "CutSelect"},
                               {"A_Copy", "CopySelect"}, {"A_Paste", "PasteSelect"}, {"A_Delete", "DeleteSelect"},
                               {"A_SelectAll", "SelectAll"}, {"A_InvertSelect", "InvertSelect"},
                               {"A_UnselectAll", "UnselectAll"}, {"A_Undo2", "Undo"}, {"A_Redo2", "Redo"},
                               {"A_Cut2", "CutSelect"}, {"A_Copy2", "CopySelect"}, {"A_Paste2", "PasteSelect"}})
    Connect(name, modeRun(command));
  Connect("A_AcceptMode", [this] {
    if (Modes) Modes->Accept();
  });
  Connect("A_CancelMode", [this] {
    if (Modes && Modes->ActiveMode() > 1) Modes->ModeDeactivate(Modes->ActiveMode());
  });
  Connect("A_ClearMode", [this] {
    if (Modes) Modes->Clear();
  });
  Connect("A_ShiftMode", [this] {
    if (Modes) Modes->SetActiveModeShift(!Modes->ActiveModeShift());
    UpdateActions();
  });
  Connect("A_NewWindow", [this] {
    if (FGUI) FGUI->NewWindow(true);
  });
  Connect("A_Cascade", [this] {
    if (FGUI) FGUI->Cascade();
  });
  Connect("A_TileV", [this] {
    if (FGUI) FGUI->TileSideBySide();
  });
  Connect("A_TileH", [this] {
    if (FGUI) FGUI->TileOneUnderAnother();
  });
  Connect("A_RestoreMessages", [this] {
    if (MessageQuestion("Chcete znovu zobrazovat všechny nepovinné zprávy?") && Hooks.RestoreMessages)
      Hooks.RestoreMessages();
  });
  auto hook = [](std::function<void()> TKernelHooks::*Member, TKernelHooks* H) {
    return [Member, H] {
      if (H->*Member) (H->*Member)();
    };
  };
  Connect("A_OptionalMessages", hook(&TKernelHooks::OptionalMessages, &Hooks));
  Connect("A_Template", hook(&TKernelHooks::Template, &Hooks));
  Connect("A_GrfCacheEmpty", hook(&TKernelHooks::GrfCacheEmpty, &Hooks));
  Connect("A_GrfCacheInfo", hook(&TKernelHooks::GrfCacheInfo, &Hooks));
  Connect("actStreetViewAccess", hook(&TKernelHooks::StreetViewAccess, &Hooks));
  Connect("A_SystemLock", hook(&TKernelHooks::SystemLock, &Hooks));
  Connect("A_ToolHints", hook(&TKernelHooks::ToolHints, &Hooks));
  Connect("A_News", hook(&TKernelHooks::News, &Hooks));
  Connect("A_AboutApp", hook(&TKernelHooks::AboutApp, &Hooks));
  Connect("A_Logout", [this] { LogoutExecute(); });
  Connect("A_Exit", [this] {
    // From the event loop: closing logs out, which frees the menus, and the menu this command
    // was chosen from still runs its own key or mouse handler when the command returns.
    if (QWidget* main = FGUI ? FGUI->Main() : nullptr)
      QMetaObject::invokeMethod(main, [main] { main->close(); }, Qt::QueuedConnection);
  });
  Connect("A_ClipboardClear", [this] {
    QApplication::clipboard()->clear();
    if (FGUI) FGUI->RefreshControls();
  });
  Connect("A_MapWindowToClipboard", [this] {
    IMapWindow* w = FGUI ? FGUI->Active() : nullptr;
    if (!w) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QImage bmp;
    w->CopyCacheToBmp(bmp);
    QApplication::clipboard()->setImage(bmp);
    QApplication::restoreOverrideCursor();
  });
  Connect("A_MapWindowToFile", [this] {
    if (!FGUI || !FGUI->Active()) return;
    std::string file;
    if (AskExportFile) {
      file = AskExportFile(MapExportFilter());
    } else {
      QString filter = QString::fromStdString(MapExportFilter());
      // The stored filter lines "name|mask|" become the dialog's "name (mask);;" entries.
      QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
      QStringList entries;
      for (int i = 0; i + 1 < parts.size(); i += 2) entries << parts[i];
      QString chosen = QFileDialog::getSaveFileName(FGUI->Main(), QString(), QStringLiteral("Obrázek.bmp"),
                                                    entries.join(QStringLiteral(";;")));
      file = chosen.toStdString();
    }
    if (!file.empty()) MapWindowToFile(file);
  });
  Connect("A_MapWindowToPrinter", [this] {
    IMapWindow* w = FGUI ? FGUI->Active() : nullptr;
    if (!w) return;
    QImage bmp;
    w->CopyCacheToBmp(bmp);
    PrintMapWindowBitmap(w->FetchWinID(), bmp, FGUI->Main());
  });
  OpenDocument = [](const std::string& FileName) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FileName)));
  };
}

void TMapKernelActions::Connect(const char* Name, std::function<void()> Handler) {
  connect(FByName.at(Name), &QAction::triggered, this, [Handler = std::move(Handler)] { Handler(); });
}

QAction* TMapKernelActions::Action(const std::string& Name) const {
  auto it = FByName.find(Name);
  return it == FByName.end() ? nullptr : it->second;
}

void TMapKernelActions::LogoutExecute() {
  // A mode that keeps unfinished work refuses to end, and then nobody is logged out.
  if (Modes && !Modes->EndRunningModes()) return;
  if (Hooks.Logout) Hooks.Logout();
}

bool TMapKernelActions::MapWindowToFile(const std::string& FileName) {
  IMapWindow* w = FGUI ? FGUI->Active() : nullptr;
  if (!w) return false;
  const TMapExportKind kind = MapExportKind(FileName);
  if (kind == mekUnknown) {
    MessageError("Neznámý typ souboru!");
    return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QImage bmp;
  w->CopyCacheToBmp(bmp);
  bool ok = false;
  const QString file = QString::fromStdString(FileName);
  if (kind == mekPdf) {
    // One page of the bitmap's size (a pixel a point), the bitmap drawn over all of it.
    QPdfWriter pdf(file);
    pdf.setResolution(72);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(QSizeF(bmp.width(), bmp.height()), QPageSize::Point));
    QPainter p;
    ok = p.begin(&pdf);
    if (ok) {
      p.drawImage(QRect(0, 0, bmp.width(), bmp.height()), bmp);
      ok = p.end();
    }
  } else {
    const std::string ext = FileName.substr(FileName.find_last_of('.') + 1);
    QImageWriter writer(file, QString::fromStdString(ext).toLower().toLatin1());
    if (writer.format() == "jpg" || writer.format() == "jpeg") writer.setQuality(85);
    ok = writer.canWrite() && writer.write(bmp.convertToFormat(QImage::Format_RGB32));
  }
  QApplication::restoreOverrideCursor();
  if (!ok) {
    WriteLog(mtErr, "Obsah mapového okna nelze uložit do " + FileName);
    MessageError("Obsah mapového okna se nepodařilo uložit do souboru<BR>" + FileName);
  }
  return ok;
}

void TMapKernelActions::BuildHelpMenu(QMenu* Menu) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Menu->clear();
  Menu->addAction(FByName["A_ToolHints"]);
  Menu->addAction(FByName["A_News"]);
  Menu->addSeparator();
  std::vector<std::string> docs;
  std::error_code ec;
  if (!HelpFolder.empty())
    for (const auto& e : std::filesystem::directory_iterator(HelpFolder, ec))
      if (e.is_regular_file(ec) && e.path().extension() == ".pdf") docs.push_back(e.path().stem().string());
  std::sort(docs.begin(), docs.end());
  for (const std::string& d : docs) {
    QAction* a = Menu->addAction(QString::fromStdString(d));
    std::string file = (std::filesystem::path(HelpFolder) / (d + ".pdf")).string();
    QObject::connect(a, &QAction::triggered, Menu, [this, file] {
      if (!OpenDocument || !OpenDocument(file)) MessageError("Nenalezen prohlížeč pro soubory PDF!");
    });
  }
  Menu->addSeparator();
  Menu->addAction(FByName["A_AboutApp"]);
  QApplication::restoreOverrideCursor();
}

void TMapKernelActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  if (!menu) return;
  auto item = [this](const Ref<TMapMenuItem>& Parent, const std::string& Tag, double Pos, const char* Action) {
    auto n = Parent->Add(mikItem, Tag, Pos);
    if (Action) n->SetAction(FByName.at(Action));
    return n;
  };
  if (auto sel = menu->GetItem("SelectMnu")) {
    item(sel, "", 1, "A_SelectAll");
    item(sel, "", 2, "A_InvertSelect");
    item(sel, "", 3, "A_UnselectAll");
  }
  if (!DefinitionEditor) {
    if (auto sys = menu->GetItem("SystemMnu")) {
      if (Hooks.ModuleEnabled && Hooks.ModuleEnabled(KernelStreetViewModule))
        item(sys, "StreetViewAccess", 2.1, "actStreetViewAccess");
      auto to = item(sys, "MapWindowTo", 5, nullptr);
      to->SetCaption("Obsah mapového okna");
      item(to, "MapWindowToClipboard", -1, "A_MapWindowToClipboard");
      item(to, "MapWindowToFile", -1, "A_MapWindowToFile");
      item(to, "MapWindowToPrinter", -1, "A_MapWindowToPrinter");
      item(sys, "SystemLock", 5.5, "A_SystemLock");
      item(sys, "Logout", 6, "A_Logout");
      FByName["A_Logout"]->setVisible(!(Hooks.UserSystemLogin && Hooks.UserSystemLogin()));
      sys->Add(mikSeparator, "", -1);
      item(sys, "Exit", -1, "A_Exit");
    }
    if (auto set = menu->GetItem("SettingsMnu")) {
      item(set, "Template", -1, "A_Template");
      auto msgs = item(set, "Messages", -1, nullptr);
      msgs->SetCaption("Zprávy");
      item(msgs, "RestoreMessages", -1, "A_RestoreMessages");
      item(msgs, "OptionalMessages", -1, "A_OptionalMessages");
      // The graphic objects' cache is offered only by a program that keeps one.
      if (Hooks.GrfCacheEmpty && Hooks.GrfCacheInfo) {
        auto cache = item(set, "GrfCache", -1, nullptr);
        cache->SetCaption("Vyrovnávací paměť");
        item(cache, "GrfCacheEmpty", -1, "A_GrfCacheEmpty");
        item(cache, "GrfCacheInfo", -1, "A_GrfCacheInfo");
      }
    }
    if (auto win = menu->GetItem("WindowsMnu")) {
      item(win, "", -1, "A_NewWindow");
      auto order = item(win, "OrderWindows", -1, nullptr);
      order->SetCaption("Uspořádat");
      item(order, "Cascade", -1, "A_Cascade");
      item(order, "TileH", -1, "A_TileH");
      item(order, "TileV", -1, "A_TileV");
      win->Add(mikSeparator, "", -1);
      // The open map windows, listed as the menu opens; choosing one activates it.
      auto list = win->Add(mikMDIWindowList, "WindowList", -1);
      list->SetCaption("Mapová okna");
      TMapGUI* gui = FGUI;
      list->SetOnVisible([gui] { return gui && gui->Count() > 0; });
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
  }
  if (auto edit = menu->GetItem("EditMnu")) {
    item(edit, "Undo", -1, "A_Undo");
    item(edit, "Redo", -1, "A_Redo");
    edit->Add(mikSeparator, "", -1);
    item(edit, "Cut", -1, "A_Cut");
    item(edit, "Copy", -1, "A_Copy");
    item(edit, "Paste", -1, "A_Paste");
    // The vector layer's paste of graphic objects, when its module registered it.
    if (QAction* grfPaste = FGUI->FindAction("A_GrfPaste")) item(edit, "GrfPaste", -1, nullptr)->SetAction(grfPaste);
    item(edit, "Delete", -1, "A_Delete");
    edit->Add(mikSeparator, "", -1);
    item(edit, "ClipboardClear", -1, "A_ClipboardClear");
  }
  if (auto modes = menu->GetItem("OperatingModesMnu")) {
    modes->Add(mikSeparator, "", -1);
    item(modes, "ShiftMode", -1, "A_ShiftMode");
    item(modes, "CancelMode", -1, "A_CancelMode");
    item(modes, "AcceptMode", -1, "A_AcceptMode");
    item(modes, "A_ClearMode", -1, "A_ClearMode");
  }
  if (auto show = menu->GetItem("ShowMnu")) {
    TMapGUI* gui = FGUI;
    show->SetOnVisible([] { return true; });
    show->SetOnPopup([gui](QMenu* m) {
      m->clear();
      gui->CreateMenuVisibilityItems(m);
    });
  }
  if (auto help = menu->GetItem("HelpMnu")) {
    help->SetOnVisible([] { return true; });
    help->SetOnPopup([this](QMenu* m) { BuildHelpMenu(m); });
  }
}

void TMapKernelActions::RefreshRights(const Ref<IRightsMgr>&) {
  FLockKnown = false;
  FByName["A_Logout"]->setVisible(!(Hooks.UserSystemLogin && Hooks.UserSystemLogin()));
  FByName["A_Template"]->setVisible(Hooks.ModuleEnabled && Hooks.ModuleEnabled(KernelTemplateModule) &&
                                    (!Hooks.HasRight || Hooks.HasRight("Settings\\Templates\\Brw")));
  // The statistics are the administrators', and only where the program carries them and the
  // server serves the street-view module (whose database holds them): elsewhere the command
  // would do nothing, also from a toolbar or a key.
  FByName["actStreetViewAccess"]->setVisible(Hooks.StreetViewAccess && Hooks.ModuleEnabled &&
                                             Hooks.ModuleEnabled(KernelStreetViewModule) &&
                                             Hooks.UserAdministrator && Hooks.UserAdministrator());
  // Without a cache its commands do nothing: no toolbar or key editor offers them either.
  FByName["A_GrfCacheEmpty"]->setVisible(static_cast<bool>(Hooks.GrfCacheEmpty));
  FByName["A_GrfCacheInfo"]->setVisible(static_cast<bool>(Hooks.GrfCacheInfo));
}

void TMapKernelActions::UpdateActions() {
  const bool idle = !TestGlobalFlag(gfProcessRunning);
  const int count = FGUI ? FGUI->Count() : 0;
  const bool window = idle && FGUI && FGUI->Active();
  auto can = [this, window](const char* Query) { return window && Modes && Modes->Can(Query); };
  auto set = [this](const char* Name, bool Enabled) { FByName[Name]->setEnabled(Enabled); };
  for (const char* n : {"A_Exit", "A_RestoreMessages", "A_OptionalMessages", "A_GrfCacheEmpty", "A_GrfCacheInfo"})
    set(n, idle);
  set("A_NewWindow", idle && count < TMapGUI::MaxMapWindows);
  for (const char* n : {"A_Cascade", "A_TileV", "A_TileH"}) set(n, idle && count > 1);
  for (const char* n : {"A_MapWindowToClipboard", "A_MapWindowToFile", "A_MapWindowToPrinter"}) set(n, window);
  set("A_SelectAll", can("CanSelectAll"));
  set("A_UnselectAll", can("CanUnselectAll"));
  set("A_InvertSelect", can("CanInvertSelect"));
  // The captions follow the modes' even while the commands are disabled.
  set("A_Undo", can("CanUndo"));
  FByName["A_Undo"]->setText(QString::fromStdString("Zpět " + (Modes ? Modes->UndoCaption() : std::string())));
  set("A_Redo", can("CanRedo"));
  FByName["A_Redo"]->setText(QString::fromStdString("Znovu " + (Modes ? Modes->RedoCaption() : std::string())));
  set("A_Cut", can("CanCutSelect"));
  set("A_Copy", can("CanCopySelect"));
  set("A_Paste", can("CanPasteSelect"));
  set("A_Delete", can("CanDeleteSelect"));
  const int onClipboard = window && Hooks.ClipboardObjects ? Hooks.ClipboardObjects() : 0;
  set("A_ClipboardClear", onClipboard > 0);
  FByName["A_ClipboardClear"]->setText(
      QString::fromStdString(onClipboard > 0 ? "Vyprázdnit schránku (" + std::to_string(onClipboard) + ")"
                                             : std::string("Vyprázdnit schránku")));
  for (auto [twin, first] : {std::pair{"A_Undo2", "A_Undo"}, {"A_Redo2", "A_Redo"}, {"A_Cut2", "A_Cut"},
                             {"A_Copy2", "A_Copy"}, {"A_Paste2", "A_Paste"}})
    set(twin, FByName[first]->isEnabled());
  const int mode = Modes ? Modes->ActiveMode() : 0;
  set("A_AcceptMode", can("CanAccept"));
  set("A_CancelMode", window && mode > 1);
  set("A_ClearMode", can("CanClear"));
  set("A_ShiftMode", window && mode != 0);
  const bool shift = Modes && Modes->ActiveModeShift();
  FByName["A_ShiftMode"]->setChecked(shift);
  FByName["A_ShiftMode"]->setProperty("ImageIndex", shift ? KernelShiftImageOn : KernelShiftImageOff);
  for (const char* n : {"A_Logout", "A_Template"}) set(n, FByName[n]->isVisible() && window);
  for (const char* n : {"actStreetViewAccess", "A_ToolHints", "A_News", "A_AboutApp"}) set(n, true);
  // A lock that no password could open is not offered; its hint says why.
  if (!FLockKnown) {
    FLockKnown = true;
    FLockUnavailable = Hooks.SystemLockUnavailable ? Hooks.SystemLockUnavailable() : std::string();
    QAction* lock = FByName["A_SystemLock"];
    for (const TKernelActionRec& r : KernelActions)
      if (std::string(r.Name) == "A_SystemLock") {
        // A menu shows no hint of a disabled command: its caption says it too.
        lock->setText(QString::fromUtf8(r.Caption) +
                      (FLockUnavailable.empty() ? QString() : QStringLiteral(" (heslo nelze ověřit)")));
        lock->setToolTip(FLockUnavailable.empty() ? QString::fromUtf8(r.Hint)
                                                  : QString::fromStdString("Zamknout nelze: " + FLockUnavailable));
      }
    lock->setStatusTip(FLockUnavailable.empty() ? QString() : lock->toolTip());
  }
  set("A_SystemLock", FLockUnavailable.empty());
}

}  // namespace korvi
