#include "shell/startup/A_Localization.h"

#include <QKeySequence>
#include <cstdlib>

#include "base/I_SysAdmin.h"
#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "mapview/I_MapViewMgrs.h"
#include "shell/gui/MapGUI.h"

namespace korvi {

namespace {
const QString CatFind = QStringLiteral("Vyhledat");
}  // namespace

TLocalizationActions::TLocalizationActions(QObject* Owner, TMapGUI* GUI, TLocalizationHooks Hooks)
    : TMapActionModule(Owner), FGUI(GUI), FHooks(std::move(Hooks)) {
  setObjectName(QString::fromLatin1(StaticClassName));
  A_LocClear = AddAction("A_LocClear", "Zapomenout vyhledané objekty");
  A_LocClear->setToolTip(QString::fromUtf8("Vyprázdnt paměť vyhledaných objektů"));
  A_LocShow = AddAction("A_LocShow", "Přesunout výřez na vyhledané objekty");
  A_LocCoordJtsk = AddAction("A_LocCoordJtsk", "JTSK ...");
  A_LocCoordJtsk->setToolTip(QString::fromUtf8("Najít souřadnici zadanou v JTSK"));
  A_LocCoordWGS84 = AddAction("A_LocCoordWGS84", "WGS 84 ...");
  A_LocCoordWGS84->setToolTip(QString::fromUtf8("Najít souřadnici zadanou v WGS 84"));
  // A kind the application record does not enable gets no command, no right and no menu item.
  for (int k = 0; k < LocalizationKindCount; ++k) {
    const TLocalizationKind& kind = LocalizationKinds[k];
    if (!kind.Browser || !FHooks.LayerEnabled || !FHooks.LayerEnabled(k)) continue;
    const std::string name = LayerTypeName(static_cast<TLayerType>(k), true);
    QAction* a = AddAction(std::string("A_Locate_") + kind.Sign, name + " ...");
    a->setToolTip(QString::fromStdString("Vyhledat objekt z vrstvy " + name));
    if (*kind.Shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(kind.Shortcut)));
    a->setData(k);
    connect(a, &QAction::triggered, this, [this, k] { LocateExecute(k); });
    FActions[k] = a;
  }
  for (QAction* a : Actions()) a->setProperty("Category", CatFind);

  connect(A_LocClear, &QAction::triggered, this, [this] {
    Ref<TLocalizationMgr> loc = FHooks.Manager ? FHooks.Manager() : nullptr;
    if (!loc) return;
    loc->Obj()->Clear();
    if (FHooks.RedrawSelect) FHooks.RedrawSelect();
  });
  connect(A_LocShow, &QAction::triggered, this, [this] {
    if (Ref<TLocalizationMgr> loc = FHooks.Manager ? FHooks.Manager() : nullptr) loc->ShowLocalized();
  });
  connect(A_LocCoordJtsk, &QAction::triggered, this, [this] {
    if (Ref<TLocalizationMgr> loc = FHooks.Manager ? FHooks.Manager() : nullptr) loc->LocateJtsk();
  });
  connect(A_LocCoordWGS84, &QAction::triggered, this, [this] {
    if (Ref<TLocalizationMgr> loc = FHooks.Manager ? FHooks.Manager() : nullptr) loc->LocateWgs84();
  });
}

QAction* TLocalizationActions::KindAction(int Kind) const {
  return Kind >= 0 && Kind < LocalizationKindCount ? FActions[Kind] : nullptr;
}

std::string TLocalizationActions::KindRight(int Kind) {
  return Kind >= 0 && Kind < LocalizationKindCount ? std::string("Localization\\") + LocalizationKinds[Kind].Sign
                                                   : std::string();
}

bool TLocalizationActions::Present(int Kind) const {
  return FActions[Kind] && FHooks.LayerPresent && FHooks.LayerPresent(Kind);
}

void TLocalizationActions::Activate() {
  TTbMainMenu* menu = FGUI ? FGUI->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> loc = menu ? menu->GetItem("LocalizationMnu") : nullptr;
  if (!loc) return;
  // The menu orders its entries by position (the table's), together with the entries that the
  // layers' own modules add to the same menu.
  for (int k = 0; k < LocalizationKindCount; ++k)
    if (FActions[k])
      loc->Add(mikItem, LocalizationKinds[k].Sign, std::atof(LocalizationKinds[k].Position))->SetAction(FActions[k]);
  Ref<TMapMenuItem> coord = loc->Add(mikItem, "", 100);
  coord->SetCaption("Vyhledat souřadnici");
  coord->Add(mikItem, "", 1)->SetAction(A_LocCoordJtsk);
  coord->Add(mikItem, "", 2)->SetAction(A_LocCoordWGS84);
  loc->Add(mikSeparator, "", 101);
  loc->Add(mikItem, "", 102)->SetAction(A_LocClear);
  loc->Add(mikItem, "", 103)->SetAction(A_LocShow);
}

void TLocalizationActions::UpdateActions() {
  const bool free = !TestGlobalFlag(gfProcessRunning);
  for (int k = 0; k < LocalizationKindCount; ++k)
    if (Present(k)) FActions[k]->setEnabled(free && FActions[k]->isVisible());
  Ref<TLocalizationMgr> loc = FHooks.Manager ? FHooks.Manager() : nullptr;
  const bool any = free && loc && loc->HasObjects();
  A_LocClear->setEnabled(any);
  A_LocShow->setEnabled(any);
  A_LocCoordJtsk->setEnabled(free && loc);
  A_LocCoordWGS84->setEnabled(free && loc);
}

// Finding is open to every user, guests included, kind by kind.
void TLocalizationActions::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  for (int k = 0; k < LocalizationKindCount; ++k)
    if (Present(k))
      Rights->RegisterRight(KindRight(k), "Vyhledat\\" + LayerTypeName(static_cast<TLayerType>(k), true), sgGuests);
}

void TLocalizationActions::RefreshRights(const Ref<IRightsMgr>& Rights) {
  // A command of a layer the program does not have is never shown.
  for (int k = 0; k < LocalizationKindCount; ++k)
    if (FActions[k]) FActions[k]->setVisible(Present(k) && (!Rights || Rights->HasRight(KindRight(k))));
}

void TLocalizationActions::LocateExecute(int Kind) {
  if (!Present(Kind) || !FHooks.Browse) return;
  Ref<IGrfObject> obj;
  if (!FHooks.Browse(Kind, obj)) return;
  if (!obj) {
    if (FHooks.Warning) FHooks.Warning("Grafický objekt nenalezen!");
    return;
  }
  if (Ref<TLocalizationMgr> loc = FHooks.Manager ? FHooks.Manager() : nullptr) loc->Localize(obj);
}

}  // namespace korvi
