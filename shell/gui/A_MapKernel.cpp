#include "shell/gui/A_MapKernel.h"

#include <QAction>

#include "base/R_GlobalFlags.h"
#include "shell/gui/MapGUI.h"

namespace korvi {

namespace {
constexpr TShortCut KernelCtrl = scCtrl, KernelShift = scShift, KernelAlt = scAlt;
}

const TKernelActionRec KernelActions[33] = {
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
    {"A_GrfCacheEmpty", "Nastavení\\Vyrovnávací paměť", "Vyprázdnit ", "Vyprázdnění vyrovnávací paměti", 0},
    {"A_GrfCacheInfo", "Nastavení\\Vyrovnávací paměť", "Využití", "Informace o chodu vyrovnávací paměti", 0},
    {"A_MapWindowToClipboard", "Systém\\Obsah mapového okna", "do schránky",
     "Uloží obsah mapového okna do schránky operačního systému", 0},
    {"A_MapWindowToFile", "Systém\\Obsah mapového okna", "do souboru ...",
     "Uloží obsah mapového okna do souboru ve formátu bmp, gif nebo jpg", 0},
    {"A_MapWindowToPrinter", "Systém\\Obsah mapového okna", "na tiskárnu ...", "Vytiskne obsah mapového okna", 0},
    {"A_SystemLock", "Systém", "Zamknout", "Uzamkne ovládání programu dokud se nezadá uživatelovo heslo",
     KernelCtrl | KernelShift | 'Z'},
    {"A_Exit", "Systém", "Konec", "Ukončení programu", KernelAlt | 0x73},
    {"A_ToolHints", "Nápověda", "Rady a tipy ...", "Rady a tipy, které se vyvolávají v době nečinnosti mapy", 0},
    {"A_News", "Nápověda", "Novinky ...", "", 0},
    {"A_AboutApp", "Nápověda", "O aplikaci ...", "", 0},
};

TMapKernelActions::TMapKernelActions(QObject* Owner, TMapGUI* GUI) : TMapActionModule(Owner), FGUI(GUI) {
  setObjectName(QString::fromLatin1(StaticClassName));
  for (const TKernelActionRec& r : KernelActions) {
    QAction* a = AddAction(r.Name, r.Caption);
    a->setToolTip(QString::fromUtf8(*r.Hint ? r.Hint : r.Caption));
    a->setProperty("Category", QString::fromUtf8(r.Category));
    a->setShortcut(ShortCutToKeySequence(r.ShortCut));
    FByName[r.Name] = a;
  }
  FByName["A_ShiftMode"]->setCheckable(true);
}

QAction* TMapKernelActions::Action(const std::string& Name) const {
  auto it = FByName.find(Name);
  return it == FByName.end() ? nullptr : it->second;
}

void TMapKernelActions::UpdateActions() {
  const bool idle = !TestGlobalFlag(gfProcessRunning);
  const int count = FGUI ? FGUI->Count() : 0;
  const bool window = idle && FGUI && FGUI->Active();
  auto can = [this, window](const char* Query) { return window && Modes && Modes->Can(Query); };
  auto set = [this](const char* Name, bool Enabled) { FByName[Name]->setEnabled(Enabled); };
  for (const char* n : {"A_Exit", "A_GrfCacheEmpty", "A_GrfCacheInfo"}) set(n, idle);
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
  set("A_ClipboardClear", window && ClipboardHasObjects && ClipboardHasObjects());
  for (auto [twin, first] : {std::pair{"A_Undo2", "A_Undo"}, {"A_Redo2", "A_Redo"}, {"A_Cut2", "A_Cut"},
                             {"A_Copy2", "A_Copy"}, {"A_Paste2", "A_Paste"}})
    set(twin, FByName[first]->isEnabled());
  const int mode = Modes ? Modes->ActiveMode() : 0;
  set("A_AcceptMode", can("CanAccept"));
  set("A_CancelMode", window && mode > 1);
  set("A_ClearMode", can("CanClear"));
  set("A_ShiftMode", window && mode != 0);
  FByName["A_ShiftMode"]->setChecked(Modes && Modes->ActiveModeShift());
  for (const char* n : {"A_SystemLock", "A_ToolHints", "A_News", "A_AboutApp"}) set(n, true);
}

}  // namespace korvi
