#include "shell/gui/Tb_Custom.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "base/R_GlobalFlags.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

QIcon CustomToolIcon(int Image) {
  if (Image < 0) return {};
  TAplikRes* res = AplikRes();
  return res ? res->Images.Icon(Image) : QIcon();
}

}  // namespace

TTbCustom::TTbCustom(QWidget* Owner, TFindAction FindAction) : TMapGUIToolBar(Owner), FFindAction(std::move(FindAction)) {}

TTbCustom::~TTbCustom() = default;

void TTbCustom::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QMenu* popup = PopupMenu();
  FSettingsMnu = new QAction(QStringLiteral("Nastavení"), this);
  auto* show = new QMenu(QStringLiteral("Zobrazovat"), FToolBar);
  FVisibleLabelsBtn = show->addAction(QStringLiteral("Popisky"));
  FVisibleLabelsBtn->setCheckable(true);
  FVisibleSettingsButton = show->addAction(QStringLiteral("Tlačítko nastavení"));
  FVisibleSettingsButton->setCheckable(true);
  // The check items invert themselves by the click; the handlers only bring the bar up to date.
  QObject::connect(FVisibleLabelsBtn, &QAction::triggered, this, [this] { UpdateControls(); });
  QObject::connect(FVisibleSettingsButton, &QAction::triggered, this, [this] { UpdateControls(); });
  if (popup) {
    QAction* first = popup->actions().isEmpty() ? nullptr : popup->actions().first();
    popup->insertAction(first, FSettingsMnu);
    popup->insertMenu(first, show);
    popup->insertSeparator(first);
  }
}

void TTbCustom::VisibleLabelsBtnClick() {
  FVisibleLabelsBtn->setChecked(!FVisibleLabelsBtn->isChecked());
  UpdateControls();
}

void TTbCustom::VisibleSettingsButtonClick() {
  FVisibleSettingsButton->setChecked(!FVisibleSettingsButton->isChecked());
  UpdateControls();
}

QAction* TTbCustom::ProxyOf(QAction* Target, const std::string& Caption, const std::string& Hint, int Image,
                            QObject* Parent) {
  auto* item = new QAction(QString::fromStdString(Caption), Parent);
  item->setToolTip(QString::fromStdString(Hint));
  item->setStatusTip(QString::fromStdString(Hint));
  item->setIcon(CustomToolIcon(Image));
  // Without a picture of its own the button shows the command's, else its caption.
  if (item->icon().isNull() && Target) item->setIcon(Target->icon());
  if (!Target) {
    item->setEnabled(false);
    return item;
  }
  item->setEnabled(Target->isEnabled());
  item->setCheckable(Target->isCheckable());
  item->setChecked(Target->isChecked());
  QPointer<QAction> target(Target);
  QObject::connect(item, &QAction::triggered, this, [target] {
    if (target && target->isEnabled()) target->trigger();
  });
  QObject::connect(Target, &QAction::changed, item, [item, target] {
    if (!target) return;
    item->setEnabled(target->isEnabled() && target->isVisible());
    item->setChecked(target->isChecked());
  });
  FProxies.push_back({item, Target});
  return item;
}

void TTbCustom::CreateItems(const std::vector<TCustomToolNode>& Nodes, QMenu* Parent) {
  auto append = [this, Parent](QAction* a) {
    if (Parent)
      Parent->addAction(a);
    else
      FToolBar->addAction(a);
  };
  for (const TCustomToolNode& n : Nodes) switch (n.Kind) {
      case cnkSubmenu: {
        auto* menu = new QMenu(QString::fromStdString(n.Caption), FToolBar);
        QAction* a = menu->menuAction();
        a->setToolTip(QString::fromStdString(n.Hint));
        a->setIcon(CustomToolIcon(n.ImageIndex));
        append(a);
        if (!Parent)
          if (auto* b = qobject_cast<QToolButton*>(FToolBar->widgetForAction(a)))
            b->setPopupMode(QToolButton::InstantPopup);
        FSubmenus.push_back(a);
        CreateItems(n.Children, menu);
        break;
      }
      case cnkAction: {
        QAction* target = FFindAction ? FFindAction(n.Name) : nullptr;
        QAction* a = target ? ProxyOf(target, n.Caption, n.HintGiven ? n.Hint : target->toolTip().toStdString(),
                                      n.ImageIndex, Parent ? static_cast<QObject*>(Parent) : FToolBar)
                            : ProxyOf(nullptr, "Akce nenalezena", "", CustomMissingActionImage,
                                      Parent ? static_cast<QObject*>(Parent) : FToolBar);
        if (!target) a->setObjectName(QStringLiteral("ActionNotFound"));
        append(a);
        break;
      }
      case cnkSeparator:
        if (Parent)
          Parent->addSeparator();
        else
          FToolBar->addSeparator();
        break;
      case cnkText: {
        if (Parent) {
          // A label in a drop-down group: an inert entry.
          QAction* a = Parent->addAction(QString::fromStdString(n.Caption));
          a->setEnabled(false);
          FLabels.push_back(a);
        } else {
          auto* label = new QLabel(QString::fromStdString(n.Caption), FToolBar);
          FLabels.push_back(FToolBar->addWidget(label));
        }
        break;
      }
      case cnkToolbar:
        break;  // toolbars do not nest
    }
}

void TTbCustom::CreateActions(const TCustomToolNode& Toolbar) {
  FComponentName = Toolbar.Name;
  FToolBar->setObjectName(QString::fromStdString(FComponentName));
  FToolBar->setWindowTitle(QString::fromStdString(Toolbar.Caption));
  SetImageIndex(Toolbar.ImageIndex);
  CreateItems(Toolbar.Children, nullptr);
  FToolBar->addSeparator();
  QAction* edit = FFindAction ? FFindAction("A_CustomToolBarsEdit") : nullptr;
  FSettingsBtn = ProxyOf(edit, "Nastavení", edit ? edit->toolTip().toStdString() : "", edit ? -1 : CustomMissingActionImage,
                         FToolBar);
  FSettingsBtn->setText(QStringLiteral("Nastavení"));
  FSettingsBtn->setObjectName(QStringLiteral("SettingsBtn"));
  FToolBar->addAction(FSettingsBtn);
  if (edit) {
    QPointer<QAction> target(edit);
    QObject::connect(FSettingsMnu, &QAction::triggered, this, [target] {
      if (target && target->isEnabled()) target->trigger();
    });
  } else {
    FSettingsMnu->setEnabled(false);
  }
  RefreshCfg();
}

QList<QAction*> TTbCustom::Items() const { return FToolBar->actions(); }

void TTbCustom::SetProperties() {
  TMapGUIToolBar::SetProperties();
  SetDefaultVisible(true);
  SetDockableTo(0xF);
  FToolBar->setMovable(true);
}

void TTbCustom::ApplyDisplayMode() {
  // Buttons without captions show their images only; a button without an image keeps its text.
  FToolBar->setToolButtonStyle(FVisibleLabelsBtn->isChecked() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

void TTbCustom::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  // The GUI manager disables every bar while a controlled process runs; this one stays usable,
  // its groups and labels do not.
  FToolBar->setEnabled(true);
  bool free = !TestGlobalFlag(gfProcessRunning);
  ApplyDisplayMode();
  for (QAction* s : FSubmenus) s->setEnabled(free);
  for (QAction* l : FLabels)
    if (QWidget* w = FToolBar->widgetForAction(l)) w->setEnabled(free);
  for (const TProxy& p : FProxies)
    if (p.Item && p.Target) p.Item->setEnabled(p.Target->isEnabled() && p.Target->isVisible());
  if (FSettingsBtn) FSettingsBtn->setVisible(FVisibleSettingsButton->isChecked());
}

void TTbCustom::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  // The base names the bar for the window's layout; a custom bar keeps its component name.
  FToolBar->setObjectName(QString::fromStdString(FComponentName));
  if (!Cfg) return;
  FVisibleLabelsBtn->setChecked(Cfg->ReadBool(Section, "VisibleLabels", false));
  FVisibleSettingsButton->setChecked(Cfg->ReadBool(Section, "VisibleSettings", false));
}

void TTbCustom::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteBool(Section, "VisibleLabels", FVisibleLabelsBtn->isChecked());
  Cfg->WriteBool(Section, "VisibleSettings", FVisibleSettingsButton->isChecked());
}

}  // namespace korvi
