#include "modes/edit/Tb_PresetCreate.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "base/R_GlobalFlags.h"
#include "dbaccess/tables/F_TemplateDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/R_PresetCaption.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "modes/edit/Dlg_PresetEditor.h"
#include "modes/edit/T_PresetCreate.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "objects/R_ObjFactory.h"
#include "rtl/Format.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const CreationAttribsSection = "GrfCreationAttribs\\Map";
const char* const PathProperty = "PresetPath";

std::string PresetKindName(int Kind) {
  const std::string name = DroKindName(Kind);
  return name.empty() ? "???" : name;
}

std::vector<int> PathOf(QAction* Item) {
  std::vector<int> path;
  for (const QVariant& v : Item->property(PathProperty).toList()) path.push_back(v.toInt());
  return path;
}

// The "mode" child at a position among the "mode" children.
Ref<IXmlNode> ModeChild(const Ref<IXmlNode>& Element, int Position) {
  if (!Element || Position < 0) return nullptr;
  int i = 0;
  for (int c = 0; c < Element->ChildCount(); ++c) {
    Ref<IXmlNode> child = Element->GetChildNodes(c);
    if (!child || child->Name() != "mode") continue;
    if (i++ == Position) return child;
  }
  return nullptr;
}

}  // namespace

TOperatingModeTypes PresetEndedModes() {
  TOperatingModeTypes s = 0;
  for (TOperatingModeType m : {omGrfSelect, omZoom, omMoveView, omRotateView, omScaleView, omSkewView,
                               omMeasureDistance, omIdent, omEquidistantLine, omFollowContour, omGeodetic, omGrfTran,
                               omGrfAlign, omVideo, omStreetView, omPanorama, OmSetLocation})
    s |= ModeBit(m);
  return s;
}

bool PresetIsEditingMode(TOperatingModeType Mode) {
  return (Mode >= omEditPoint && Mode <= omEditGroup) || Mode == omCreateByStn || Mode == omSelectArea;
}

std::function<bool(TTemplateCfg&)> TTbPresetCreate::EditSetting;

TTbPresetCreate::TTbPresetCreate(QWidget* Owner) : TMapGUIToolBar(Owner) {
  FXmlCfg = PresetDocumentFromText("");
}

void TTbPresetCreate::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  FSettingAct = new QAction(QString::fromUtf8("Nastavení přednastavené tvorby..."), this);
  FSettingAct->setObjectName("actPresetCreateSetting");
  FSettingAct->setToolTip(QString::fromUtf8("Nastavení přednastavené tvorby"));
  FSettingAct->setStatusTip(FSettingAct->toolTip());
  FSettingAct->setProperty("Category", QString::fromUtf8("Nastavení"));
  FSettingAct->setProperty("ImageIndex", 244);
  QObject::connect(FSettingAct, &QAction::triggered, this, [this] { SettingExecute(); });
  TBActions.push_back(FSettingAct);

  QMenu* popup = PopupMenu();
  QAction* before = CfgMnu();
  auto* display = new QMenu(QString::fromUtf8("Zobrazovat"), popup);
  display->setObjectName("mniDisplaySettings");
  FVisibleModeCaptionMnu = display->addAction(QString::fromUtf8("Název režimu"));
  FVisibleModeCaptionMnu->setObjectName("mniVisibleModeCaption");
  FVisibleModeCaptionMnu->setCheckable(true);
  QObject::connect(FVisibleModeCaptionMnu, &QAction::triggered, this, [this] { ApplyDisplayMode(); });
  FVisibleSettingItemMnu = display->addAction(QString::fromUtf8("Výběr šablon"));
  FVisibleSettingItemMnu->setObjectName("mniVisibleSettingItem");
  FVisibleSettingItemMnu->setCheckable(true);
  FVisibleSettingItemMnu->setChecked(true);
  QObject::connect(FVisibleSettingItemMnu, &QAction::triggered, this,
                   [this](bool Checked) { if (FTemplateItem) FTemplateItem->setVisible(Checked); });
  popup->insertMenu(before, display);
  popup->insertSeparator(before);
  FSettingItemMnu = new QAction(FSettingAct->text(), popup);
  FSettingItemMnu->setObjectName("mniSettingItem");
  QObject::connect(FSettingItemMnu, &QAction::triggered, FSettingAct, &QAction::trigger);
  popup->insertAction(before, FSettingItemMnu);
  popup->insertSeparator(before);
}

void TTbPresetCreate::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Přednastavená tvorba"));
  SetDockPlace(2, 2);
  SetShrinkable(true);
  SetImageIndex(244);
}

void TTbPresetCreate::Activate() {
  auto* gui = dynamic_cast<TMapGUI*>(ViewGUIMgr().get());
  TTbMainMenu* menu = gui ? gui->MainMenuBar() : nullptr;
  if (Ref<TMapMenuItem> parent = menu ? menu->GetItem("SettingsMnu") : nullptr)
    parent->Add(mikItem, "PresetCreationSetting", -1)->SetAction(FSettingAct);
  RebuildItems();
}

void TTbPresetCreate::RegisterRights(const TRightAdder& Add) {
  Add(SettingRight, "Nastavení\\Přednastavená tvorba", sgUsers);
}

bool TTbPresetCreate::SettingAllowed() const {
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  return cfg && cfg->HasRight(SettingRight);
}

void TTbPresetCreate::RefreshRights() {
  TMapGUIToolBar::RefreshRights();
  FSettingAct->setVisible(SettingAllowed());
  UpdateControls();
}

void TTbPresetCreate::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  const bool allowed = !TestGlobalFlag(gfProcessRunning);
  Ref<IMapOMD> omd = ViewOMD();
  // A finished creation releases its button.
  if (!omd || !PresetIsEditingMode(omd->ActiveMode()))
    for (QAction* a : FModeItems) a->setChecked(false);
  FSettingAct->setEnabled(FSettingAct->isVisible() && allowed);
}

void TTbPresetCreate::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  FVisibleModeCaptionMnu->setChecked(Cfg->ReadBool(Section, "VisibleModeCaption", false));
  FVisibleSettingItemMnu->setChecked(Cfg->ReadBool(Section, "VisibleSettingItem", true));
  SetCfg(TTemplateDlg::LoadCfg(*Cfg, Section + "\\Modes", tmPresetCreate, ""));
}

void TTbPresetCreate::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteBool(Section, "VisibleModeCaption", FVisibleModeCaptionMnu->isChecked());
  Cfg->WriteBool(Section, "VisibleSettingItem", FVisibleSettingItemMnu->isChecked());
  TTemplateDlg::SaveCfg(*Cfg, Section + "\\Modes", FCfg);
}

void TTbPresetCreate::SetCfg(const TTemplateCfg& Value) {
  FCfg = Value;
  FXmlCfg = PresetDocumentFromText(FCfg.Data);
}

void TTbPresetCreate::TBXPopupMenuPopup() {
  FSettingItemMnu->setText(QString::fromStdString(Format("Upravit šablonu %s ...", FCfg.Name)));
  FSettingItemMnu->setVisible(FSettingAct->isVisible());
  FSettingItemMnu->setEnabled(FSettingAct->isEnabled());
  TMapGUIToolBar::TBXPopupMenuPopup();
}

// --- building ----------------------------------------------------------------------------------

void TTbPresetCreate::AddItem(QAction* Item, QMenu* Menu) {
  if (Menu)
    Menu->addAction(Item);
  else
    FToolBar->addAction(Item);
  FItems.push_back(Item);
}

void TTbPresetCreate::RebuildItems() {
  FToolBar->setUpdatesEnabled(false);
  for (QAction* a : FItems) {
    FToolBar->removeAction(a);
    if (QMenu* m = a->menu()) m->deleteLater();
    a->deleteLater();
  }
  FItems.clear();
  FModeItems.clear();
  FTemplateItem = nullptr;
  FTemplateSeparator = nullptr;
  BuildItems(FXmlCfg ? FXmlCfg->DocumentElement() : nullptr, nullptr, {});
  AddTemplateItems();
  FToolBar->setUpdatesEnabled(true);
  UpdateControls();
}

void TTbPresetCreate::BuildItems(const Ref<IXmlNode>& Element, QMenu* Menu, const std::vector<int>& Path) {
  if (!Element) return;
  // A document nested deeper than any the editor writes is shown to the same depth as read.
  if (static_cast<int>(Path.size()) > PresetMaxNesting) return;
  const bool withCaption = FVisibleModeCaptionMnu->isChecked();
  int i = -1;
  for (int c = 0; c < Element->ChildCount(); ++c) {
    Ref<IXmlNode> mode = Element->GetChildNodes(c);
    if (!mode || mode->Name() != "mode") continue;
    ++i;
    std::vector<int> path = Path;
    path.push_back(i);
    QVariantList pathList;
    for (int p : path) pathList.push_back(p);
    const std::int64_t type = mode->ReadInteger("item-type", 0, pitSeparator);
    const std::string caption = mode->ReadStr("caption", 0, "");
    QAction* item = new QAction(QString::fromStdString(caption), Menu ? static_cast<QObject*>(Menu) : this);
    item->setProperty("Tag", i);
    item->setProperty(PathProperty, pathList);
    item->setProperty("ItemType", static_cast<int>(type));
    item->setProperty("ImageIndex", 0);
    if (type == pitSeparator) {
      item->setSeparator(true);
      AddItem(item, Menu);
      continue;
    }
    if (type == pitGroup) {
      auto* sub = new QMenu(QString::fromStdString(caption), Menu ? static_cast<QWidget*>(Menu) : FToolBar);
      item->setMenu(sub);
      AddItem(item, Menu);
      if (!Menu)
        if (auto* b = qobject_cast<QToolButton*>(FToolBar->widgetForAction(item)))
          b->setPopupMode(QToolButton::InstantPopup);
      BuildItems(mode->Find("modes", 0), sub, path);
    } else {
      item->setCheckable(true);
      if (type == pitMode) {
        item->setProperty("GroupIndex", 1);
        if (Ref<IXmlNode> obj = mode->Find("grf-object", 0)) {
          const int kind = static_cast<int>(obj->ReadInteger("kind", 0, 0));
          const int level = static_cast<int>(obj->ReadInteger("level", 0, 0));
          std::string hint;
          Ref<INVLevels> levels = ActiveGrfLevels();
          Ref<ILayerGrfApp> layer = ActiveGrfLayer();
          Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
          if (!levels || level < 0 || level > 65535 || !levels->GetLevelExists(static_cast<std::uint16_t>(level))) {
            hint = "%LOGTEXT:Vrstva č. " + std::to_string(level) + " neexistuje ve vybraném aktivním souboru!";
          } else if (!app || kind < 0 || kind > 15 ||
                     !KindIn(app->GetLevel(static_cast<std::uint16_t>(level)).Kinds, static_cast<std::uint8_t>(kind))) {
            hint = "%LOGTEXT:Vrstva č. " + std::to_string(level) + " nedovoluje tvorbu objektu druhu " +
                   PresetKindName(kind) + "!";
          }
          if (!hint.empty()) {
            item->setEnabled(false);
            hint += "\\" + Format("Název: %s<BR>Druh: %s<BR>Vrstva: %d", caption, PresetKindName(kind), level);
          } else {
            hint = Format("Název: %s\rDruh: %s\rVrstva: %d", caption, PresetKindName(kind), level);
          }
          item->setToolTip(QString::fromStdString(hint));
        }
      }
      QObject::connect(item, &QAction::triggered, this, [this, item] { ModeItemClick(item); });
      AddItem(item, Menu);
      FModeItems.push_back(item);
    }
    if (!Menu)
      if (auto* b = qobject_cast<QToolButton*>(FToolBar->widgetForAction(item)))
        b->setToolButtonStyle(withCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    ModeItemDrawImage(item);
  }
}

void TTbPresetCreate::AddTemplateItems() {
  FTemplateSeparator = new QAction(this);
  FTemplateSeparator->setSeparator(true);
  AddItem(FTemplateSeparator, nullptr);
  FTemplateItem = new QAction(QString::fromStdString(FCfg.Name.empty() ? "Bez názvu" : FCfg.Name), this);
  FTemplateItem->setObjectName("TemplateItem");
  auto* sub = new QMenu(FToolBar);
  FTemplateItem->setMenu(sub);
  QObject::connect(sub, &QMenu::aboutToShow, this, [this, sub] { TemplateMenuPopup(sub); });
  AddItem(FTemplateItem, nullptr);
  if (auto* b = qobject_cast<QToolButton*>(FToolBar->widgetForAction(FTemplateItem))) {
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  FTemplateItem->setVisible(FVisibleSettingItemMnu->isChecked());
}

void TTbPresetCreate::ApplyDisplayMode() {
  const bool withCaption = FVisibleModeCaptionMnu->isChecked();
  for (QAction* a : FItems) {
    if (a == FTemplateItem || a->isSeparator()) continue;
    if (auto* b = qobject_cast<QToolButton*>(FToolBar->widgetForAction(a)))
      b->setToolButtonStyle(withCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  }
}

void TTbPresetCreate::ModeItemDrawImage(QAction* Item) {
  Ref<IXmlNode> mode = FindModeNode(FXmlCfg ? FXmlCfg->DocumentElement() : nullptr, Item);
  if (!mode) return;
  const std::string glyph = mode->ReadStr("glyph", 0, "");
  if (!glyph.empty())
    if (Ref<IGdiPicture> picture = PresetGlyphFromText(glyph)) {
      const int side = std::max(picture->Width(), picture->Height());
      if (side > 32) {
        const double zoom = 32.0 / side;
        const int w = std::max(1, static_cast<int>(std::lround(picture->Width() * zoom)));
        const int h = std::max(1, static_cast<int>(std::lround(picture->Height() * zoom)));
        picture->LoadFromBitmap(picture->Image().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // Later paintings need no resizing; the stored setting is not changed.
        mode->SetChildValues("glyph", 0, TVariant(PictureToBase64(Ref<IPicture>(picture))));
      }
      Item->setIcon(QIcon(QPixmap::fromImage(picture->Image())));
      Item->setProperty("IconSize", QSize(picture->Width(), picture->Height()));
      return;
    }
  const std::int64_t type = mode->ReadInteger("item-type", 0, pitSeparator);
  if (type == pitGroup) {
    Item->setProperty("ImageIndex", PresetGroupImage);
  } else if (type == pitMode) {
    Ref<IXmlNode> obj = mode->Find("grf-object", 0);
    Item->setProperty("ImageIndex", PresetModeImage(obj ? static_cast<int>(obj->ReadInteger("kind", 0, 0)) : 0, true));
  }
}

Ref<IXmlNode> TTbPresetCreate::FindModeNode(const Ref<IXmlNode>& Element, QAction* Item) const {
  const std::vector<int> path = PathOf(Item);
  if (path.empty()) return nullptr;
  Ref<IXmlNode> node = ModeChild(Element, path[0]);
  for (std::size_t i = 1; node && i < path.size(); ++i) node = ModeChild(node->Find("modes", 0), path[i]);
  return node;
}

// --- running -----------------------------------------------------------------------------------

bool TTbPresetCreate::EndRunningEditing() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd) return true;
  if (!omd->ModesDeactivate(PresetEndedModes())) return false;
  if (PresetIsEditingMode(omd->ActiveMode())) omd->ModeDeactivate(omd->ActiveMode());
  return !PresetIsEditingMode(omd->ActiveMode());
}

void TTbPresetCreate::ModeItemClick(QAction* Item) {
  // The click has toggled the check already; the state before it is restored when the running
  // editing cannot end.
  const bool checked = Item->isChecked();
  if (!EndRunningEditing()) {
    Item->setChecked(!checked);
    return;
  }
  // Clicking the checked preset ends its creation.
  if (!checked) return;
  for (QAction* a : FModeItems)
    if (a != Item) a->setChecked(false);
  Ref<IXmlNode> mode = FindModeNode(FXmlCfg ? FXmlCfg->DocumentElement() : nullptr, Item);
  Ref<ILayerGrfApp> layer = ActiveGrfLayer();
  Ref<ILayerGrfCfgEx> cfg = ActiveGrfLayerCfg();
  if (!mode || !layer || !cfg) return;
  Ref<IXmlNode> obj = mode->Find("grf-object", 0);
  cfg->SetActiveKind(static_cast<std::uint8_t>(obj ? obj->ReadInteger("kind", 0, 0) : 0));
  cfg->SetActiveLevel(static_cast<std::uint16_t>(obj ? obj->ReadInteger("level", 0, 0) : 0));
  LayerDisplayUpdateData();
  Ref<IMapCfgStorage> dyn = MapCfgDyn();
  if (dyn) dyn->WriteString(CreationAttribsSection, "LastPresetCaption", PresetCaptionToText(Item->text().toStdString()));
  if (mode->ReadInteger("create-type", 0, pctGraphic) != pctGraphic) {
    layer->CreationByStn();
    return;
  }
  const int kind = cfg->ActiveKind();
  Ref<IGrfObject> attrs = kind >= 1 && kind <= 9
                              ? QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(kind)))
                              : nullptr;
  Ref<ICfgStorage> store = QueryInterface<ICfgStorage>(dyn);
  if (attrs && obj && store) {
    attrs->LoadAttributesXML(obj);
    attrs->SaveAttributes(store, std::string(CreationAttribsSection) + "\\" + PresetKindName(kind));
  }
  if (dyn) dyn->WriteInteger(CreationAttribsSection, "LastKind", kind);
  layer->GrfCreation(dbaPresetCreate);
}

void TTbPresetCreate::SettingExecute() {
  // The right may have been taken since the command was shown: it is asked again now.
  if (!SettingAllowed()) {
    MessageWarning("Nemáte oprávnění k nastavení přednastavené tvorby");
    RefreshRights();
    return;
  }
  if (!EndRunningEditing()) return;
  TTemplateCfg edited = FCfg;
  if (!(EditSetting ? EditSetting(edited) : TfrmPresetCreate::Execute(edited))) return;
  SetCfg(edited);
  RebuildItems();
}

void TTbPresetCreate::TemplateMenuPopup(QMenu* Menu) {
  Menu->clear();
  Ref<ITableMgrs> mgrs = TableMgrs();
  Ref<ITemplateMgr> store = mgrs ? mgrs->Template() : nullptr;
  auto list = [&](TTemplateAccess Access, int Image) {
    TStringList names;
    if (store) store->ListNames(tmPresetCreate, "", Access, names);
    for (int i = 0; i < names.Count(); ++i) {
      const std::string name = names[i];
      QAction* a = Menu->addAction(QString::fromStdString(name));
      a->setProperty("ImageIndex", Image);
      a->setProperty("Tag", static_cast<int>(Access));
      QObject::connect(a, &QAction::triggered, this, [this, Access, name] { TemplateItemClick(Access, name); });
    }
  };
  list(tacCommon, 127);
  Menu->addSeparator();
  list(tacPrivate, 126);
  Menu->addSeparator();
  QAction* edit = Menu->addAction(QString::fromStdString(Format("Upravit šablonu %s ...", FCfg.Name)));
  edit->setObjectName("EditTemplateItem");
  edit->setVisible(FSettingAct->isVisible());
  edit->setEnabled(FSettingAct->isEnabled());
  QObject::connect(edit, &QAction::triggered, FSettingAct, &QAction::trigger);
}

void TTbPresetCreate::TemplateItemClick(TTemplateAccess Access, const std::string& Name) {
  Ref<ITableMgrs> mgrs = TableMgrs();
  Ref<ITemplateMgr> store = mgrs ? mgrs->Template() : nullptr;
  TTemplateCfg cfg = FCfg;
  cfg.Access = Access;
  cfg.Name = Name;
  // A template that cannot be read leaves the buttons as they were.
  if (!store || !store->Read(tmPresetCreate, "", cfg)) return;
  SetCfg(cfg);
  RebuildItems();
}

void RegisterPresetToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbPresetCreate::StaticClassName, [](QWidget* o) { return new TTbPresetCreate(o); });
}

}  // namespace korvi
