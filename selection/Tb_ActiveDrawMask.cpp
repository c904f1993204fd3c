#include "selection/Tb_ActiveDrawMask.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "mapview/I_MapViewMgrs.h"
#include "objects/dialogs/Tb_ActiveTheme.h"
#include "rtl/SysUtils.h"
#include "selection/Dlg_SelectLoad.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMenu.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace drawmask {

const QColor UsableColor(0x00, 0x00, 0x80);  // navy
const char* const MaskRole = "MaskName";

Ref<IGrfFileCfg> FileCfg() {
  const TDrawMaskToolBarHooks& h = DrawMaskToolBarHooks();
  return h.FileCfg ? h.FileCfg() : nullptr;
}

TSelectSite Site() {
  const TDrawMaskToolBarHooks& h = DrawMaskToolBarHooks();
  return h.Site ? h.Site() : TSelectSite{};
}

void Underlined(QAction* A) {
  QFont f = A->font();
  f.setUnderline(true);
  A->setFont(f);
}

}  // namespace drawmask

TDrawMaskToolBarHooks& DrawMaskToolBarHooks() {
  static TDrawMaskToolBarHooks hooks;
  return hooks;
}

TTbActiveDrawMask::TTbActiveDrawMask(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTbActiveDrawMask::NewAction(const char* Name, const char* Caption, const char* Hint, int Image) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  a->setProperty("Category", QString::fromUtf8("Nástroje\\Soubor stylů"));
  if (Hint) {
    a->setToolTip(QString::fromUtf8(Hint));
    a->setStatusTip(a->toolTip());
  }
  if (Image >= 0) a->setProperty("ImageIndex", Image);
  TBActions.push_back(a);
  return a;
}

void TTbActiveDrawMask::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  // The menu entry's own action: its submenu carries the choices.
  FActiveDrawMask = NewAction("A_ActiveDrawMask", "Aktivní maska zobrazení", nullptr, -1);
  FSeleToMask = NewAction("A_SeleToMask", "Nová maska", "Ustavit novou masku podle výběru", 627);
  FClearMask = NewAction("A_ClearMask", "vypnuto", "Nepoužít žádnou masku kresby", -1);
  FClearMask->setCheckable(true);
  FDeleteMask = NewAction("A_DeleteMask", "Vymazat", "Vymazat vybranou masku", 155);
  FDrawMasked = NewAction("A_DrawMasked", "Kreslit maskované", "objekty mimo masku kreslit obrysem", 640);
  QObject::connect(FSeleToMask, &QAction::triggered, this, [this] { A_SeleToMaskExecute(); });
  QObject::connect(FClearMask, &QAction::triggered, this, [this] { A_ClearMaskExecute(); });
  QObject::connect(FDeleteMask, &QAction::triggered, this, [this] { A_DeleteMaskExecute(); });
  QObject::connect(FDrawMasked, &QAction::triggered, this, [this] { A_DrawMaskedExecute(); });
}

void TTbActiveDrawMask::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Aktivní maska kresby"));
  SetChevronMoves(false);
  SetDockPlace(1, 6);
  SetHidden(true);
  SetImageIndex(627);
  SetDefaultVisible(false);
  SetShrinkable(true);
}

void TTbActiveDrawMask::Activate() {
  TMapGUIToolBar::Activate();
  RebuildItems();
  TMapGUI* gui = dynamic_cast<TMapGUI*>(ViewGUIMgr().get());
  TTbMainMenu* menu = gui ? gui->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  Ref<TMapMenuItem> styles = tools ? tools->GetItem("GrfStyles") : nullptr;
  if (!styles) return;
  Ref<TMapMenuItem> item = styles->Add(mikItem, "GrfActiveDrawMask", 3.0);
  item->SetCaption("Aktivní maska zobrazení");
  item->SetAction(FActiveDrawMask);
  item->SetOnPopup([this](QMenu* Menu) { OnPopup(Menu); });
}

bool TTbActiveDrawMask::Usable() const { return ThemeChoiceAllowed(); }

std::vector<QAction*> TTbActiveDrawMask::MaskButtons() const {
  std::vector<QAction*> out;
  for (QAction* a : FToolBar->actions())
    if (a->property(drawmask::MaskRole).isValid()) out.push_back(a);
  return out;
}

void TTbActiveDrawMask::RebuildItems() {
  const TSelectSite site = drawmask::Site();
  const bool active = !site.Active.TableName.empty();
  PutCfgFrame(active ? "Layers\\Grf\\file-" + site.Active.TableName + "\\Style" : std::string());
  std::vector<std::string> names;
  // Only tables that open as selections are offered: a table that merely bears the prefix is none.
  if (active)
    for (const TKeptSelection& k : KeptSelections(site.SessionName, site.Active.DatabaseName, site.Active.TableName))
      names.push_back(k.Name);

  auto textBeside = [this](QAction* A) {
    if (auto* b = qobject_cast<QToolButton*>(FToolBar->widgetForAction(A))) b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  };
  // The commands' buttons are made once and never taken out. A toolbar's button taken out is
  // deleted at the next pass of the event loop, and every redraw rebuilds the items: a redraw
  // started by a click on one of them (the mask switched off, a mask kept or deleted) would
  // delete the button whose click is still being handled.
  if (!FSeparator) {
    FToolBar->addAction(FClearMask);
    textBeside(FClearMask);
    FSeparator = FToolBar->addSeparator();
    for (QAction* a : {FDrawMasked, FSeleToMask, FDeleteMask}) {
      FToolBar->addAction(a);
      textBeside(a);
    }
  }
  // The names' buttons change only with the names; a mask's own click changes none of them.
  if (names != FNames || MaskButtons().size() != FNames.size()) {
    FNames = std::move(names);
    FToolBar->setUpdatesEnabled(false);
    for (QAction* a : MaskButtons()) {
      FToolBar->removeAction(a);
      a->deleteLater();
    }
    for (const std::string& n : FNames) {
      auto* a = new QAction(QString::fromStdString(n), FToolBar);
      a->setObjectName(QString::fromStdString("Mask_" + n));
      a->setProperty(drawmask::MaskRole, QString::fromStdString(n));
      a->setCheckable(true);
      drawmask::Underlined(a);
      QObject::connect(a, &QAction::triggered, this, [this, n] { MaskClick(n); });
      FToolBar->insertAction(FSeparator, a);
      textBeside(a);
    }
    FToolBar->setUpdatesEnabled(true);
  }
  // "vypnuto" stands only beside names to choose from.
  FClearMask->setVisible(!FNames.empty());
  UpdateControls();
}

void TTbActiveDrawMask::OnPopup(QMenu* Menu) {
  Menu->clear();
  const Ref<IGrfFileCfg> cfg = drawmask::FileCfg();
  const std::string active = cfg ? cfg->ActiveDrawMask() : std::string();
  const bool usable = Usable();
  if (!FNames.empty()) {
    Menu->addAction(FClearMask);
    for (const std::string& n : FNames) {
      QAction* item = Menu->addAction(QString::fromStdString(n));
      item->setObjectName(QString::fromStdString("Mask_" + n));
      item->setCheckable(true);
      item->setChecked(AnsiSameText(n, active));
      item->setEnabled(usable);
      QObject::connect(item, &QAction::triggered, this, [this, n] { MaskClick(n); });
    }
  }
  Menu->addSeparator();
  Menu->addAction(FSeleToMask);
  Menu->addAction(FDeleteMask);
}

void TTbActiveDrawMask::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  const bool usable = Usable();
  const Ref<IGrfFileCfg> cfg = drawmask::FileCfg();
  const std::string active = cfg ? cfg->ActiveDrawMask() : std::string();
  FActiveDrawMask->setEnabled(usable);
  for (QAction* a : MaskButtons()) {
    a->setEnabled(usable);
    a->setChecked(AnsiSameText(a->property(drawmask::MaskRole).toString().toStdString(), active));
    if (QWidget* button = FToolBar->widgetForAction(a)) {
      QPalette p = button->palette();
      p.setColor(QPalette::ButtonText, usable ? drawmask::UsableColor : FToolBar->palette().color(QPalette::ButtonText));
      button->setPalette(p);
    }
  }
  FDrawMasked->setEnabled(usable && cfg);
  if (FDrawMasked->isEnabled()) {
    const bool masked = cfg->DrawMasked();
    FDrawMasked->setProperty("ImageIndex", masked ? 640 : 641);
    FDrawMasked->setToolTip(
        QString::fromUtf8(masked ? "objekty mimo masku kreslit obrysem" : "objekty mimo masku nekreslit vůbec"));
    FDrawMasked->setStatusTip(FDrawMasked->toolTip());
  }
  FClearMask->setEnabled(usable);
  FClearMask->setChecked(cfg && active.empty());
  const TSelectSite site = drawmask::Site();
  const Ref<ISelectFile> current = site.Current ? site.Current() : nullptr;
  FSeleToMask->setEnabled(usable && current && current->Count() > 0);
  FDeleteMask->setEnabled(usable && cfg && !active.empty());
}

void TTbActiveDrawMask::RefreshCfg() {
  TMapGUIToolBar::RefreshCfg();
  RebuildItems();
  UpdateControls();
}

void TTbActiveDrawMask::Done(bool Redefine) {
  UpdateControls();
  const TDrawMaskToolBarHooks& h = DrawMaskToolBarHooks();
  if (h.LayerDisplay) h.LayerDisplay(Redefine);
  if (h.RedrawMap) h.RedrawMap();
}

void TTbActiveDrawMask::MaskClick(const std::string& Name) {
  // A menu opened before a blocking mode started may still be clicked: the choice is refused.
  const Ref<IGrfFileCfg> cfg = drawmask::FileCfg();
  if (!Usable() || !cfg) {
    UpdateControls();
    return;
  }
  cfg->SetActiveDrawMask(Name);
  Done(false);
}

void TTbActiveDrawMask::A_ClearMaskExecute() {
  const Ref<IGrfFileCfg> cfg = drawmask::FileCfg();
  if (!Usable() || !cfg) {
    UpdateControls();
    return;
  }
  cfg->SetActiveDrawMask("");
  Done(false);
}

void TTbActiveDrawMask::A_DrawMaskedExecute() {
  const Ref<IGrfFileCfg> cfg = drawmask::FileCfg();
  if (!Usable() || !cfg) return;
  cfg->SetDrawMasked(!cfg->DrawMasked());
  Done(false);
}

void TTbActiveDrawMask::A_SeleToMaskExecute() {
  if (!Usable()) return;
  const TSelectSite site = drawmask::Site();
  std::string name;
  if (!TSelectLoadDlg::Save(site, name)) return;
  if (const Ref<IGrfFileCfg> cfg = drawmask::FileCfg()) cfg->SetActiveDrawMask(name);
  RebuildItems();
  Done(true);
}

void TTbActiveDrawMask::A_DeleteMaskExecute() {
  const Ref<IGrfFileCfg> cfg = drawmask::FileCfg();
  if (!Usable() || !cfg || cfg->ActiveDrawMask().empty()) return;
  const std::string mask = cfg->ActiveDrawMask();
  if (!MessageQuestion("Vymazat uložený výběr " + mask + "?")) return;
  const TSelectSite site = drawmask::Site();
  if (!DeleteKeptSelection(site.SessionName, site.Active.DatabaseName, site.Active.TableName, mask))
    MessageError("Zapamatovaný výběr " + mask + " nejde smazat!");
  // The mask goes in either case: a table that would not go is no mask to draw by.
  cfg->SetActiveDrawMask("");
  RebuildItems();
  Done(true);
}

void TTbActiveDrawMask::UpdateData() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* t = gui ? dynamic_cast<TTbActiveDrawMask*>(gui->FindToolBar(StaticClassName)) : nullptr) t->RebuildItems();
}

void RegisterDrawMaskToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbActiveDrawMask::StaticClassName, [](QWidget* o) { return new TTbActiveDrawMask(o); });
}

}  // namespace korvi
