#include "modes/edit/Tb_ActiveLevel.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "base/R_GlobalFlags.h"
#include "config/Tw_LayerDisplay.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "modes/edit/Tb_ActiveKind.h"
#include "rtl/SysUtils.h"
#include "shell/gui/MapGUI.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const QColor ActiveLevelEnabledColor(0x00, 0x00, 0x80);  // navy

// The level of a level button: its name is "Level" followed by the number.
int LevelOfItemName(const QString& Name) {
  if (Name.size() <= 5) return 0;
  bool ok = false;
  const int n = Name.mid(5).toInt(&ok);
  return ok && n > 0 ? n : 0;
}

std::string ToolbarShortName(const std::string& LongName) {
  const std::size_t p = LongName.rfind('\\');
  return p == std::string::npos ? LongName : LongName.substr(p + 1);
}

std::string ToolbarGroupOf(const std::string& LongName) {
  const std::size_t p = LongName.find('\\');
  return p == std::string::npos ? std::string() : LongName.substr(0, p);
}

std::vector<std::string> MenuPathParts(const std::string& Name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = Name.find('\\', start);
    parts.push_back(Name.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

// The names of the running modes that hold the active choice, joined by ", ".
std::string BlockingModeNames() {
  Ref<IMapOMD> omd = ViewOMD();
  const TOperatingModeTypes running = omd ? omd->RunningModes() & ActiveChoiceBlockingModes : 0;
  std::string names;
  for (int m = 0; m < OperatingModeCount; ++m)
    if (running & ModeBit(static_cast<TOperatingModeType>(m))) {
      if (!names.empty()) names += ", ";
      names += OperatingModeName(static_cast<TOperatingModeType>(m));
    }
  return names;
}

TMapGUI* ActiveLevelGUIOf(const Ref<IViewGUI>& Gui) { return dynamic_cast<TMapGUI*>(Gui.get()); }

}  // namespace

// --- shared with the active-kind toolbar -------------------------------------------------------

bool ActiveChoiceAllowed() {
  if (TestGlobalFlag(gfProcessRunning)) return false;
  Ref<IMapOMD> omd = ViewOMD();
  return !omd || (omd->RunningModes() & ActiveChoiceBlockingModes) == 0;
}

Ref<ILayerGrfApp> ActiveGrfLayer() { return QueryInterface<ILayerGrfApp>(ObjLayerGrf()); }

Ref<ILayerGrfCfgEx> ActiveGrfLayerCfg() {
  Ref<ILayerGrfApp> layer = ActiveGrfLayer();
  return layer ? QueryInterface<ILayerGrfCfgEx>(layer->Cfg()) : nullptr;
}

// The levels of the active file as the graphic cache holds them; none without the cache (the
// controls' pass reads no file).
Ref<INVLevels> CachedGrfLevels() {
  Ref<ILayerGrfApp> layer = ActiveGrfLayer();
  if (!layer || !layer->IsActiveFile()) return nullptr;
  Ref<IMapObjServices> services = ObjServices();
  Ref<IGRFCache> cache = services ? services->GRFCache() : nullptr;
  if (!cache) return nullptr;
  const TJivFullName table =
      TJivFullName::Make(layer->ActiveDatabaseName(), layer->ActiveTableName(), layer->ActivePassword());
  return QueryInterface<INVLevels>(cache->CreateDefinition(ltGrf, table, 128));
}

std::string LevelsSignature(const Ref<INVLevels>& Levels, TGrfLevelSorting Sorting) {
  std::string s;
  if (!Levels) return s;
  for (std::uint16_t level : Levels->LevelOrder(Sorting)) s += std::to_string(level) + "=" + Levels->GetLevelName(level) + "\n";
  return s;
}

Ref<INVLevels> ActiveGrfLevels() {
  Ref<ILayerGrfApp> layer = ActiveGrfLayer();
  if (!layer || !layer->IsActiveFile()) return nullptr;
  Ref<IMapObjServices> services = ObjServices();
  if (Ref<IGRFCache> cache = services ? services->GRFCache() : nullptr) {
    const TJivFullName table =
        TJivFullName::Make(layer->ActiveDatabaseName(), layer->ActiveTableName(), layer->ActivePassword());
    if (Ref<INVLevels> levels = QueryInterface<INVLevels>(cache->CreateDefinition(ltGrf, table, 128))) return levels;
  }
  Ref<IGrfFile> file;
  if (!layer->ActiveFile(false, file) || !file) return nullptr;
  return QueryInterface<INVLevels>(file->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
}

void LayerDisplayUpdateData() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* tw = gui ? dynamic_cast<TTwLayerDisplay*>(gui->FindToolWindow(TTwLayerDisplay::StaticClassName)) : nullptr)
    tw->UpdateData();
}

// --- the toolbar -------------------------------------------------------------------------------

TTbActiveLevel::TTbActiveLevel(QWidget* Owner) : TMapGUIToolBar(Owner) {}

QAction* TTbActiveLevel::NewMenuCheck(QMenu* Menu, const char* Name, const char* Caption, bool Checked) {
  QAction* a = Menu->addAction(QString::fromUtf8(Caption));
  a->setObjectName(Name);
  a->setCheckable(true);
  a->setChecked(Checked);
  QObject::connect(a, &QAction::triggered, this, [this] { Update(); });
  return a;
}

void TTbActiveLevel::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  FActiveLevelAction = new QAction(QString::fromUtf8("Aktivní vrstva"), this);
  FActiveLevelAction->setObjectName("A_GrfActiveLevel");
  FActiveLevelAction->setProperty("Category", QString::fromUtf8("Nástroje\\Aktivní soubor"));
  FActiveLevelAction->setProperty("ImageIndex", 26);
  TBActions.push_back(FActiveLevelAction);

  auto* error = new QLabel(QString::fromUtf8(" Vrstvy nenalezeny "));
  error->setObjectName("ErrorLb");
  FToolBar->addWidget(error);

  // The toolbar's own items come before the inherited settings item of the context menu.
  QMenu* popup = PopupMenu();
  QAction* before = CfgMnu();
  popup->insertSeparator(before);
  FSetupMnu = new QAction(QString::fromUtf8("Nastavení vrstev"), popup);
  FSetupMnu->setObjectName("SetupMnu");
  FSetupMnu->setToolTip(QString::fromUtf8("Nastavení vrstev aktivního souboru"));
  FSetupMnu->setStatusTip(FSetupMnu->toolTip());
  FSetupMnu->setProperty("ImageIndex", 26);
  QObject::connect(FSetupMnu, &QAction::triggered, this, [this] { SetupClick(); });
  popup->insertAction(before, FSetupMnu);
  popup->insertSeparator(before);

  auto* show = new QMenu(QString::fromUtf8("Zobrazovat"), popup);
  show->setObjectName("TBXSubmenuItem1");
  FShowGroupesMnu = NewMenuCheck(show, "ShowGroupesMnu", "Popis skupin", true);
  FShowLevelsMnu = NewMenuCheck(show, "ShowLevelsMnu", "Popis vrstev", false);
  FShowSetupMnu = NewMenuCheck(show, "ShowSetupMnu", "Tlačítko \"Nastavení\"", true);
  popup->insertMenu(before, show);

  auto* sort = new QMenu(QString::fromUtf8("Třídit podle"), popup);
  sort->setObjectName("TBXSubmenuItem2");
  auto* group = new QActionGroup(sort);
  group->setExclusive(true);
  FSortByNamesMnu = NewMenuCheck(sort, "SortByNamesMnu", "Názvů", false);
  FSortByLevelsMnu = NewMenuCheck(sort, "SortByLevelsMnu", "Vrstev", false);
  FSortByGroupeAndNamesMnu = NewMenuCheck(sort, "SortByGroupeAndNamesMnu", "Skupin a názvů", false);
  FSortByGroupeAndLevelsMnu = NewMenuCheck(sort, "SortByGroupeAndLevelsMnu", "Skupin a vrstev", true);
  for (QAction* a : {FSortByNamesMnu, FSortByLevelsMnu, FSortByGroupeAndNamesMnu, FSortByGroupeAndLevelsMnu})
    group->addAction(a);
  popup->insertMenu(before, sort);
  popup->insertSeparator(before);
}

void TTbActiveLevel::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Aktivní vrstva"));
  SetChevronMoves(false);
  SetDockPlace(1, 3);
  SetHidden(true);
  SetImageIndex(26);
  SetDefaultVisible(false);
  SetShrinkable(true);
}

void TTbActiveLevel::Activate() {
  TMapGUI* gui = ActiveLevelGUIOf(ViewGUIMgr());
  TTbMainMenu* menu = gui ? gui->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> tools = menu ? menu->GetItem("ToolsMnu") : nullptr;
  Ref<TMapMenuItem> file = tools ? tools->GetItem("GrfActiveFile") : nullptr;
  if (!file) return;
  Ref<TMapMenuItem> item = file->Add(mikItem, "GrfActiveLevel", 2);
  item->SetCaption("Aktivní vrstva");
  item->SetAction(FActiveLevelAction);
  item->SetOnPopup([this](QMenu* Menu) { MenuPopup(Menu); });
}

TGrfLevelSorting TTbActiveLevel::Sorting() const {
  if (FSortByGroupeAndNamesMnu->isChecked()) return lsGroupeName;
  if (FSortByGroupeAndLevelsMnu->isChecked()) return lsGroupeNumber;
  if (FSortByNamesMnu->isChecked()) return lsName;
  return lsNumber;
}

bool TTbActiveLevel::SetupVisible() const {
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  return cfg && cfg->HasRight(SetupRight);
}

void TTbActiveLevel::Update() {
  Ref<ILayerGrfApp> layer = ActiveGrfLayer();
  const bool active = layer && layer->IsActiveFile();
  PutCfgFrame(active ? "Layers\\Grf\\file-" + layer->ActiveTableName() + "\\Levels" : std::string());
  Ref<INVLevels> levels = active ? ActiveGrfLevels() : nullptr;
  const TWordArray order = levels ? levels->LevelOrder(Sorting()) : TWordArray{};
  const TGrfLevelSorting sorting = Sorting();
  const std::string signature = LevelsSignature(levels, sorting);
  const bool byGroup = sorting == lsGroupeName || sorting == lsGroupeNumber;
  // The setup goes through the registered command of the level-table editor.
  Ref<IMapActions> actions = MapActions();
  QAction* edit = actions ? actions->Find("A_EditObjLevels") : nullptr;
  const bool setup = SetupVisible() && edit;
  FSetupMnu->setVisible(setup);
  FShowSetupMnu->setVisible(setup);
  // Every redraw refreshes the toolbars: buttons built from the same levels stay as they are.
  const std::string built = signature + (FShowGroupesMnu->isChecked() ? "G" : "-") +
                            (FShowLevelsMnu->isChecked() ? "L" : "-") +
                            (setup && FShowSetupMnu->isChecked() ? "S" : "-");
  if (built == FBuiltSignature && !FToolBar->actions().isEmpty()) {
    UpdateControls();
    return;
  }
  if (RebuildLater([this] { Update(); })) return;
  FBuiltLevels = signature;
  FBuiltSignature = built;

  FToolBar->setUpdatesEnabled(false);
  for (QAction* a : FToolBar->actions()) {
    FToolBar->removeAction(a);
    if (a->parent() == FToolBar || a->parent() == this) a->deleteLater();
  }
  auto label = [this](const QString& Text, const char* Name, bool Bold) {
    auto* l = new QLabel(Text);
    l->setObjectName(Name);
    if (Bold) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
    }
    auto* wa = new QWidgetAction(FToolBar);
    wa->setDefaultWidget(l);
    wa->setObjectName(Name);
    FToolBar->addAction(wa);
  };
  if (order.empty()) label(QString::fromUtf8(" Vrstvy nenalezeny "), "ErrorLb", false);

  std::string previous;
  bool first = true;
  for (std::uint16_t level : order) {
    const std::string longName = levels->GetLevelName(level);
    const std::string group = byGroup ? ToolbarGroupOf(longName) : std::string();
    if (first || AnsiCompareText(group, previous) != 0) {
      // The first level opens no separator; each later group does.
      if (!first) FToolBar->addSeparator();
      if (!group.empty() && FShowGroupesMnu->isChecked()) label(QString::fromStdString(group), "GroupLb", true);
      previous = group;
    }
    first = false;
    const std::string shortName = ToolbarShortName(longName);
    const std::string hint = std::to_string(level) + " " + shortName;
    auto* a = new QAction(QString::fromStdString(FShowLevelsMnu->isChecked() ? hint : std::to_string(level)), FToolBar);
    a->setObjectName(QString("Level%1").arg(level));
    a->setProperty("Tag", static_cast<int>(level));
    a->setToolTip(QString::fromStdString(hint));
    a->setStatusTip(a->toolTip());
    a->setCheckable(true);
    QFont f = a->font();
    f.setUnderline(true);
    a->setFont(f);
    QObject::connect(a, &QAction::triggered, this, OwnCommand([this, level] { LevelClick(level); }));
    FToolBar->addAction(a);
  }

  if (setup && FShowSetupMnu->isChecked()) {
    FToolBar->addSeparator();
    auto* b = new QAction(FSetupMnu->icon(), FShowLevelsMnu->isChecked() ? QString::fromUtf8("Nastavení") : QString(),
                          FToolBar);
    b->setObjectName("EditLevels");
    b->setToolTip(FSetupMnu->toolTip());
    b->setProperty("ImageIndex", 26);
    QObject::connect(b, &QAction::triggered, this, OwnCommand([this] { SetupClick(); }));
    FToolBar->addAction(b);
    if (auto* button = qobject_cast<QToolButton*>(FToolBar->widgetForAction(b)))
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  FToolBar->setUpdatesEnabled(true);
  UpdateControls();
}

void TTbActiveLevel::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<ILayerGrfApp> layer = ActiveGrfLayer();
  const std::string table = layer && layer->IsActiveFile() ? layer->ActiveTableName() : std::string();
  if (table != FActiveTableName) {
    FActiveTableName = table;
    Update();
    return;
  }
  if (!table.empty())
    if (Ref<INVLevels> cached = CachedGrfLevels(); cached && LevelsSignature(cached, Sorting()) != FBuiltLevels) {
      Update();
      return;
    }
  const bool allowed = ActiveChoiceAllowed() && !FActiveTableName.empty();
  FActiveLevelAction->setEnabled(allowed);
  Ref<ILayerGrfCfgEx> cfg = ActiveGrfLayerCfg();
  const int activeLevel = cfg ? cfg->ActiveLevel() : -1;
  for (QAction* a : FToolBar->actions()) {
    const int level = LevelOfItemName(a->objectName());
    if (level == 0) continue;
    a->setEnabled(allowed);
    a->setChecked(level == activeLevel);
    if (QWidget* button = FToolBar->widgetForAction(a)) {
      QPalette p = button->palette();
      p.setColor(QPalette::ButtonText, allowed ? ActiveLevelEnabledColor : FToolBar->palette().color(QPalette::ButtonText));
      button->setPalette(p);
    }
  }
  Ref<IMapActions> actions = MapActions();
  QAction* edit = actions ? actions->Find("A_EditObjLevels") : nullptr;
  const bool setupEnabled = edit && edit->isEnabled();
  FSetupMnu->setEnabled(setupEnabled);
  if (QAction* b = SetupButton()) b->setEnabled(setupEnabled);
}

void TTbActiveLevel::RefreshCfg() {
  TMapGUIToolBar::RefreshCfg();
  UpdateData();
}

void TTbActiveLevel::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  FShowGroupesMnu->setChecked(Cfg->ReadBool(Section, "ShowGroupes", true));
  FShowLevelsMnu->setChecked(Cfg->ReadBool(Section, "ShowLevels", false));
  FSortByNamesMnu->setChecked(Cfg->ReadBool(Section, "SortByNames", false));
  FSortByLevelsMnu->setChecked(Cfg->ReadBool(Section, "SortByLevels", false));
  FSortByGroupeAndNamesMnu->setChecked(Cfg->ReadBool(Section, "SortByGroupeAndNames", false));
  FSortByGroupeAndLevelsMnu->setChecked(Cfg->ReadBool(Section, "SortByGroupeAndLevels", true));
  FShowSetupMnu->setChecked(Cfg->ReadBool(Section, "ShowSetup", true));
}

void TTbActiveLevel::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteBool(Section, "ShowGroupes", FShowGroupesMnu->isChecked());
  Cfg->WriteBool(Section, "ShowLevels", FShowLevelsMnu->isChecked());
  Cfg->WriteBool(Section, "SortByNames", FSortByNamesMnu->isChecked());
  Cfg->WriteBool(Section, "SortByLevels", FSortByLevelsMnu->isChecked());
  Cfg->WriteBool(Section, "SortByGroupeAndNames", FSortByGroupeAndNamesMnu->isChecked());
  Cfg->WriteBool(Section, "SortByGroupeAndLevels", FSortByGroupeAndLevelsMnu->isChecked());
  Cfg->WriteBool(Section, "ShowSetup", FShowSetupMnu->isChecked());
}

void TTbActiveLevel::LevelClick(std::uint16_t Level) {
  // The buttons rest in the blocking modes, but a menu opened before one started may still be
  // clicked: the choice is refused here as the layer's configuration would.
  if (!ActiveChoiceAllowed()) {
    const std::string modes = BlockingModeNames();
    if (!modes.empty()) MessageWarning("Aktivní vrstvu nelze měnit během režimu " + modes + "!");
    UpdateControls();
    return;
  }
  if (Ref<ILayerGrfCfgEx> cfg = ActiveGrfLayerCfg()) cfg->SetActiveLevel(Level);
  LayerDisplayUpdateData();
  UpdateControls();
}

void TTbActiveLevel::SetupClick() {
  // The right may have been taken since the item was shown: it is asked again now.
  if (!SetupVisible()) {
    MessageWarning("Nemáte oprávnění k editaci vrstev aplikačního souboru");
    Update();
    return;
  }
  Ref<IMapActions> actions = MapActions();
  if (QAction* edit = actions ? actions->Find("A_EditObjLevels") : nullptr)
    if (edit->isEnabled()) edit->trigger();
}

void TTbActiveLevel::MenuPopup(QMenu* Menu) {
  Menu->clear();
  Ref<INVLevels> levels = ActiveGrfLevels();
  const TWordArray order = levels ? levels->LevelOrder(lsGroupeNumber) : TWordArray{};
  if (order.empty()) {
    QAction* none = Menu->addAction(QString::fromUtf8("Vrstvy nenalezeny"));
    none->setEnabled(false);
    QFont f = none->font();
    none->setFont(f);
    none->setProperty("FontColor", QColor(Qt::red));
    return;
  }
  Ref<ILayerGrfCfgEx> cfg = ActiveGrfLayerCfg();
  const int activeLevel = cfg ? cfg->ActiveLevel() : -1;
  const bool allowed = ActiveChoiceAllowed();
  for (std::uint16_t level : order) {
    const std::vector<std::string> parts = MenuPathParts(levels->GetLevelName(level));
    QMenu* parent = Menu;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      QMenu* sub = nullptr;
      for (QAction* a : parent->actions())
        if (a->menu() && a->text() == QString::fromStdString(parts[i])) sub = a->menu();
      if (!sub) sub = parent->addMenu(QString::fromStdString(parts[i]));
      parent = sub;
    }
    QAction* item = parent->addAction(QString::fromStdString(std::to_string(level) + " " + parts.back()));
    item->setObjectName(QString("Level%1").arg(level));
    item->setProperty("Tag", static_cast<int>(level));
    item->setCheckable(true);
    item->setChecked(level == activeLevel);
    item->setEnabled(allowed);
    QObject::connect(item, &QAction::triggered, this, [this, level] { LevelClick(level); });
  }
}

QAction* TTbActiveLevel::LevelButton(std::uint16_t Level) const {
  for (QAction* a : FToolBar->actions())
    if (LevelOfItemName(a->objectName()) == Level) return a;
  return nullptr;
}

QAction* TTbActiveLevel::SetupButton() const {
  for (QAction* a : FToolBar->actions())
    if (a->objectName() == "EditLevels") return a;
  return nullptr;
}

void TTbActiveLevel::UpdateData() {
  if (!UseCfgFormPlacement()) return;
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* t = gui ? dynamic_cast<TTbActiveLevel*>(gui->FindToolBar(StaticClassName)) : nullptr) t->Update();
}

void RegisterActiveLevelToolBars(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbActiveLevel::StaticClassName, [](QWidget* o) { return new TTbActiveLevel(o); });
  Gui.RegisterToolBar(TTbActiveKind::StaticClassName, [](QWidget* o) { return new TTbActiveKind(o); });
}

}  // namespace korvi
