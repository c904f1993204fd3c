#include "objects/dialogs/Tb_ActiveTheme.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "base/R_GlobalFlags.h"
#include "config/Tw_LayerDisplay.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "mapview/T_MapWindow.h"
#include "shell/gui/MapGUI.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const QColor ThemeEnabledColor(0x00, 0x00, 0x80);  // navy

// The theme of a theme button: its name is "Theme" followed by a number of 0 or more.
int ThemeOfItemName(const QString& Name) {
  if (Name.size() <= 5 || !Name.startsWith("Theme")) return -1;
  bool ok = false;
  const int n = Name.mid(5).toInt(&ok);
  return ok && n >= 0 ? n : -1;
}

Ref<ILayerGrfApp> GrfLayer() { return QueryInterface<ILayerGrfApp>(ObjLayerGrf()); }

Ref<ILayerGrfCfgEx> GrfLayerCfg() {
  Ref<ILayerGrfApp> layer = GrfLayer();
  return layer ? QueryInterface<ILayerGrfCfgEx>(layer->Cfg()) : nullptr;
}

bool HasRight(const char* Right) {
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  return Right && cfg && cfg->HasRight(Right);
}

QAction* FindAction(const char* Name) {
  Ref<IMapActions> actions = MapActions();
  return Name && actions ? actions->Find(Name) : nullptr;
}

// The themes of the style file as (number, name) in the order asked: 0 by number, 1 by name.
std::vector<std::pair<std::int32_t, std::string>> ThemeList(bool Labels, std::uint8_t SortMode) {
  std::vector<std::pair<std::int32_t, std::string>> out;
  const TThemeToolBarHooks& h = ThemeToolBarHooks();
  Ref<IObjStyleThemes> themes = h.Themes ? h.Themes(Labels) : nullptr;
  if (!themes) return out;
  TStringList list;
  themes->ThemesToStrings(list, SortMode);
  for (int i = 0; i < list.Count(); ++i) {
    int n = 0;
    try {
      n = std::stoi(list.Names(i));
    } catch (const std::exception&) {
      continue;
    }
    out.emplace_back(n, list.ValueFromIndex(i));
  }
  return out;
}

void LayerDisplayUpdate() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* tw = gui ? dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName)) : nullptr)
    tw->UpdateData();
}

// Every map window draws its map again: its objects now take the new theme's styles or labels.
void RedrawMapWindows() {
  IMapWindows* windows = ViewMapWindows();
  if (!windows) return;
  for (int i = 0; i < 4; ++i)
    if (IMapWindow* w = windows->Window(i)) w->RedrawMap();
}

}  // namespace

TThemeToolBarHooks& ThemeToolBarHooks() {
  static TThemeToolBarHooks hooks;
  return hooks;
}

TOperatingModeTypes ThemeChoiceBlockingModes() {
  TOperatingModeTypes s = 0;
  for (TOperatingModeType m : {omEditPoint, omEditLine, omEditArea, omEditText, omEditArc, omEditEllipse,
                               omEditDimension, omEditPicture, omGrfTran, omGrfAlign, omStnConnect, omAdrConnect,
                               omRdnConnect, omLgtConnect, omGrfLabel, omCreateByStn, omConnect, omJumper, omContent,
                               omMonitoring, omUdiLap, omSelectArea, omDbUpdate})
    s |= ModeBit(m);
  return s;
}

bool ThemeChoiceAllowed() {
  if (TestGlobalFlag(gfProcessRunning)) return false;
  Ref<IMapOMD> omd = ViewOMD();
  return !omd || (omd->RunningModes() & ThemeChoiceBlockingModes()) == 0;
}

// --- the toolbar -------------------------------------------------------------------------------

TTbActiveTheme::TTbActiveTheme(QWidget* Owner, bool Labels) : TMapGUIToolBar(Owner), FLabels(Labels) {}

QAction* TTbActiveTheme::NewMenuCheck(QMenu* Menu, const char* Name, const char* Caption, bool Checked) {
  QAction* a = Menu->addAction(QString::fromUtf8(Caption));
  a->setObjectName(Name);
  a->setCheckable(true);
  a->setChecked(Checked);
  QObject::connect(a, &QAction::triggered, this, [this] { Update(); });
  return a;
}

void TTbActiveTheme::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  FThemeAction = new QAction(QString::fromUtf8(FLabels ? "Aktivní téma popisek" : "Aktivní téma stylů"), this);
  FThemeAction->setObjectName(FLabels ? "A_ActiveLabelTheme" : "A_ActiveStyleTheme");
  FThemeAction->setProperty("Category", QString::fromUtf8("Nástroje\\Soubor stylů"));
  FThemeAction->setProperty("ImageIndex", ImageIndex());
  TBActions.push_back(FThemeAction);

  QMenu* popup = PopupMenu();
  QAction* before = CfgMnu();
  popup->insertSeparator(before);
  auto* show = new QMenu(QString::fromUtf8("Zobrazovat"), popup);
  show->setObjectName("TBXSubmenuItem1");
  FShowThemesMnu = NewMenuCheck(show, "ShowThemesMnu", "Popis témat", true);
  FShowSetupMnu = NewMenuCheck(show, "ShowSetupMnu", "Tlačítko \"Nastavení\"", true);
  if (!FLabels) FShowStylesMnu = NewMenuCheck(show, "ShowStylesMnu", "Tlačítko \"Styly\"", true);
  popup->insertMenu(before, show);

  auto* sort = new QMenu(QString::fromUtf8("Třídit podle"), popup);
  sort->setObjectName("TBXSubmenuItem2");
  auto* group = new QActionGroup(sort);
  group->setExclusive(true);
  FSortByNamesMnu = NewMenuCheck(sort, "SortByNamesMnu", "Názvů", false);
  FSortByNumbersMnu = NewMenuCheck(sort, "SortByNumbersMnu", "Čísel", false);
  group->addAction(FSortByNamesMnu);
  group->addAction(FSortByNumbersMnu);
  // Neither is ticked at first: the themes are then ordered by name.
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  popup->insertMenu(before, sort);
  popup->insertSeparator(before);
}

void TTbActiveTheme::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8(Caption()));
  SetChevronMoves(false);
  SetDockPlace(1, 4);
  SetHidden(true);
  SetImageIndex(ImageIndex());
  SetDefaultVisible(false);
  SetShrinkable(true);
}

void TTbActiveTheme::Activate() {
  TMapGUIToolBar::Activate();
  Update();
  TMapGUI* gui = dynamic_cast<TMapGUI*>(ViewGUIMgr().get());
  TTbMainMenu* menu = gui ? gui->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  Ref<TMapMenuItem> styles = tools ? tools->GetItem("GrfStyles") : nullptr;
  if (!styles) return;
  Ref<TMapMenuItem> item = styles->Add(mikItem, MenuTag(), 2);
  item->SetCaption(Caption());
  item->SetAction(FThemeAction);
  item->SetOnPopup([this](QMenu* Menu) { MenuPopup(Menu); });
}

std::int32_t TTbActiveTheme::ActiveTheme() const {
  Ref<ILayerGrfCfgEx> cfg = GrfLayerCfg();
  if (!cfg) return -1;
  return FLabels ? cfg->ActiveLabelTheme() : cfg->ActiveStyleTheme();
}

void TTbActiveTheme::AddEditorButton(const char* Name, const char* ActionName, const char* Caption) {
  QAction* action = FindAction(ActionName);
  if (!action) return;
  FToolBar->addSeparator();
  auto* b = new QAction(action->icon(), FShowThemesMnu->isChecked() ? QString::fromUtf8(Caption) : QString(), FToolBar);
  b->setObjectName(Name);
  b->setToolTip(action->toolTip());
  b->setEnabled(action->isEnabled());
  QObject::connect(b, &QAction::triggered, this, OwnCommand([ActionName] {
    if (QAction* a = FindAction(ActionName); a && a->isEnabled()) a->trigger();
  }));
  FToolBar->addAction(b);
  if (auto* button = qobject_cast<QToolButton*>(FToolBar->widgetForAction(b)))
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TTbActiveTheme::Update() {
  Ref<ILayerGrfApp> layer = GrfLayer();
  const bool active = layer && layer->IsActiveFile();
  PutCfgFrame(active ? "Layers\\Grf\\file-" + layer->ActiveTableName() + "\\Style" : std::string());
  const auto themes = ThemeList(FLabels, FSortByNumbersMnu->isChecked() ? 0 : 1);
  const bool setup = HasRight(SetupRight());
  FShowSetupMnu->setVisible(setup);
  const bool styles = FShowStylesMnu && HasRight(StylesRight());
  if (FShowStylesMnu) FShowStylesMnu->setVisible(styles);
  const bool setupButton = setup && FShowSetupMnu->isChecked() && FindAction(SetupActionName());
  const bool stylesButton = styles && FShowStylesMnu->isChecked() && FindAction(StylesActionName());
  // Every redraw refreshes the toolbars: buttons built from the same themes stay as they are.
  std::string built = std::string(FShowThemesMnu->isChecked() ? "T" : "-") + (setupButton ? "S" : "-") +
                      (stylesButton ? "Y" : "-");
  for (const auto& [number, name] : themes) built += "\n" + std::to_string(number) + "=" + name;
  if (built == FBuiltSignature) {
    UpdateControls();
    return;
  }
  if (RebuildLater([this] { Update(); })) return;
  FBuiltSignature = built;

  FToolBar->setUpdatesEnabled(false);
  for (QAction* a : FToolBar->actions()) {
    FToolBar->removeAction(a);
    if (a->parent() == FToolBar || a->parent() == this) a->deleteLater();
  }
  for (const auto& [number, name] : themes) {
    const std::string hint = std::to_string(number) + " " + name;
    const std::string caption = std::to_string(number) + " " + (FShowThemesMnu->isChecked() ? name : std::string());
    auto* a = new QAction(QString::fromStdString(caption), FToolBar);
    a->setObjectName(QString("Theme%1").arg(number));
    a->setProperty("Tag", number);
    a->setToolTip(QString::fromStdString(hint));
    a->setStatusTip(a->toolTip());
    a->setCheckable(true);
    QFont f = a->font();
    f.setUnderline(true);
    a->setFont(f);
    const std::int32_t theme = number;
    QObject::connect(a, &QAction::triggered, this, OwnCommand([this, theme] { ThemeClick(theme); }));
    FToolBar->addAction(a);
  }
  if (setupButton) AddEditorButton("EditThemes", SetupActionName(), "Nastavení");
  if (stylesButton) AddEditorButton("EditStyles", StylesActionName(), "Styly");
  FToolBar->setUpdatesEnabled(true);
  UpdateControls();
}

void TTbActiveTheme::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<ILayerGrfApp> layer = GrfLayer();
  const std::string table = layer && layer->IsActiveFile() ? layer->ActiveTableName() : std::string();
  if (table != FActiveTableName) {
    FActiveTableName = table;
    Update();
    return;
  }
  const bool allowed = ThemeChoiceAllowed() && !FActiveTableName.empty();
  FThemeAction->setEnabled(allowed);
  const std::int32_t active = ActiveTheme();
  for (QAction* a : FToolBar->actions()) {
    const int theme = ThemeOfItemName(a->objectName());
    if (theme < 0) continue;
    a->setEnabled(allowed);
    a->setChecked(theme == active);
    if (QWidget* button = FToolBar->widgetForAction(a)) {
      QPalette p = button->palette();
      p.setColor(QPalette::ButtonText, allowed ? ThemeEnabledColor : FToolBar->palette().color(QPalette::ButtonText));
      button->setPalette(p);
    }
  }
  for (auto [name, action] : {std::pair{"EditThemes", SetupActionName()}, std::pair{"EditStyles", StylesActionName()}})
    if (QAction* b = NamedButton(name)) {
      QAction* a = FindAction(action);
      b->setEnabled(a && a->isEnabled());
    }
}

void TTbActiveTheme::RefreshCfg() {
  TMapGUIToolBar::RefreshCfg();
  Update();
}

void TTbActiveTheme::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  FShowThemesMnu->setChecked(Cfg->ReadBool(Section, "ShowThemes", true));
  FShowSetupMnu->setChecked(Cfg->ReadBool(Section, "ShowSetup", true));
  if (FShowStylesMnu) FShowStylesMnu->setChecked(Cfg->ReadBool(Section, "ShowStyles", true));
  FSortByNamesMnu->setChecked(Cfg->ReadBool(Section, "SortByNames", false));
  FSortByNumbersMnu->setChecked(Cfg->ReadBool(Section, "SortByNumbers", false));
  Update();
}

void TTbActiveTheme::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteBool(Section, "ShowThemes", FShowThemesMnu->isChecked());
  Cfg->WriteBool(Section, "ShowSetup", FShowSetupMnu->isChecked());
  if (FShowStylesMnu) Cfg->WriteBool(Section, "ShowStyles", FShowStylesMnu->isChecked());
  Cfg->WriteBool(Section, "SortByNames", FSortByNamesMnu->isChecked());
  Cfg->WriteBool(Section, "SortByNumbers", FSortByNumbersMnu->isChecked());
}

void TTbActiveTheme::ThemeClick(std::int32_t Theme) {
  // A menu opened before a blocking mode started may still be clicked: the choice is refused.
  if (!ThemeChoiceAllowed()) {
    UpdateControls();
    return;
  }
  Ref<ILayerGrfCfgEx> cfg = GrfLayerCfg();
  if (!cfg) return;
  if (FLabels)
    cfg->SetActiveLabelTheme(Theme);
  else
    cfg->SetActiveStyleTheme(Theme);
  LayerDisplayUpdate();
  UpdateControls();
  RedrawMapWindows();
}

void TTbActiveTheme::MenuPopup(QMenu* Menu) {
  Menu->clear();
  const std::int32_t active = ActiveTheme();
  const bool allowed = ThemeChoiceAllowed();
  for (const auto& [number, name] : ThemeList(FLabels, 0)) {
    QAction* item = Menu->addAction(QString::fromStdString(std::to_string(number) + " " + name));
    item->setObjectName(QString("Theme%1").arg(number));
    item->setProperty("Tag", number);
    item->setCheckable(true);
    item->setChecked(number == active);
    item->setEnabled(allowed);
    const std::int32_t theme = number;
    QObject::connect(item, &QAction::triggered, this, [this, theme] { ThemeClick(theme); });
  }
}

QAction* TTbActiveTheme::ThemeButton(std::int32_t Theme) const {
  for (QAction* a : FToolBar->actions())
    if (ThemeOfItemName(a->objectName()) == Theme) return a;
  return nullptr;
}

QAction* TTbActiveTheme::NamedButton(const char* Name) const {
  for (QAction* a : FToolBar->actions())
    if (a->objectName() == Name) return a;
  return nullptr;
}

std::vector<std::int32_t> TTbActiveTheme::ButtonThemes() const {
  std::vector<std::int32_t> out;
  for (QAction* a : FToolBar->actions())
    if (const int t = ThemeOfItemName(a->objectName()); t >= 0) out.push_back(t);
  return out;
}

void TTbActiveStyleTheme::UpdateData() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* t = gui ? dynamic_cast<TTbActiveTheme*>(gui->FindToolBar(StaticClassName)) : nullptr) t->Update();
}

void TTbActiveLabelTheme::UpdateData() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* t = gui ? dynamic_cast<TTbActiveTheme*>(gui->FindToolBar(StaticClassName)) : nullptr) t->Update();
}

void RegisterThemeToolBars(TMapGUI& Gui, bool StyleThemes, bool LabelThemes) {
  if (StyleThemes)
    Gui.RegisterToolBar(TTbActiveStyleTheme::StaticClassName, [](QWidget* o) { return new TTbActiveStyleTheme(o); });
  if (LabelThemes)
    Gui.RegisterToolBar(TTbActiveLabelTheme::StaticClassName, [](QWidget* o) { return new TTbActiveLabelTheme(o); });
}

}  // namespace korvi
