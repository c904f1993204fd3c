#include "modes/edit/Tb_ActiveKind.h"

#include <QToolBar>

#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "shell/gui/MapGUI.h"

namespace korvi {

namespace {

struct TActiveKindAction {
  const char* Name;
  std::uint8_t Kind;
  const char* Caption;
  const char* Hint;
  int Image;
  int GroupIndex;
};
// In the order of the toolbar's buttons and of the menu's items.
constexpr TActiveKindAction ActiveKindActions[] = {
    {"A_KindPoint", 1, "Bod", "Tvořit bodový objekt", 165, 1},
    {"A_KindLine", 2, "Linie", "Tvořit liniový objekt", 166, 2},
    {"A_KindArea", 3, "Plocha", "Tvořit plochu", 167, 3},
    {"A_KindText", 4, "Text", "Tvořit text", 168, 4},
    {"A_KindArc", 9, "Eliptický oblouk", "Tvořit eliptický oblouk", 172, 0},
    {"A_KindEllipse", 5, "Elipsa", "Tvořit elipsu", 169, 0},
    {"A_KindDimension", 6, "Kóta", "Tvořit kótu", 170, 0},
    {"A_KindPicture", 7, "Obrázek", "Tvořit obrázek", 171, 0},
    {"A_KindGroup", 8, "Skupina", "Tvořit skupinu", 563, 0},
};

constexpr std::uint16_t ActiveKindBits(std::initializer_list<int> Kinds) {
  std::uint16_t s = 0;
  for (int k : Kinds) s = static_cast<std::uint16_t>(s | (1u << k));
  return s;
}

int GuiEditedDefinitionKind() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? gui->EditedDefinition() : 0;
}

}  // namespace

TDefinitionKindHooks TTbActiveKind::DefinitionKind;

TTbActiveKind::TTbActiveKind(QWidget* Owner) : TMapGUIToolBar(Owner) {}

std::uint16_t TTbActiveKind::OfferedKinds(int EditedDefinitionKind) {
  switch (EditedDefinitionKind) {
    case 0: return ActiveKindBits({1, 2, 3, 4, 5, 6, 7, 8, 9});
    case 1: return ActiveKindBits({2, 3, 4, 5, 7, 9});
    case 2:
    case 3: return ActiveKindBits({2, 3, 4, 5, 9});
    default: return 0;
  }
}

void TTbActiveKind::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  for (const TActiveKindAction& k : ActiveKindActions) {
    auto* a = new QAction(QString::fromUtf8(k.Caption), this);
    a->setObjectName(k.Name);
    a->setToolTip(QString::fromUtf8(k.Hint));
    a->setStatusTip(a->toolTip());
    a->setProperty("Category", QString::fromUtf8("Režimy\\Aktivní druh"));
    a->setProperty("ImageIndex", k.Image);
    a->setProperty("GroupIndex", k.GroupIndex);
    a->setProperty("Tag", static_cast<int>(k.Kind));
    a->setCheckable(true);
    const std::uint8_t kind = k.Kind;
    QObject::connect(a, &QAction::triggered, this, [this, kind] { A_KindExecute(kind); });
    FToolBar->addAction(a);
    FKinds.push_back(a);
    TBActions.push_back(a);
  }
  PopupMenu()->insertSeparator(CfgMnu());
}

void TTbActiveKind::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Aktivní druh"));
  SetChevronMoves(false);
  SetDockPlace(0, 3);
  SetImageIndex(165);
  SetDefaultVisible(GuiEditedDefinitionKind() != 0);
}

void TTbActiveKind::Activate() {
  auto* gui = dynamic_cast<TMapGUI*>(ViewGUIMgr().get());
  TTbMainMenu* menu = gui ? gui->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> parent = menu ? menu->GetItem("ToolsMnu") : nullptr;
  if (parent && GuiEditedDefinitionKind() == 0) parent = parent->GetItem("GrfActiveFile");
  if (!parent) return;
  Ref<TMapMenuItem> item = parent->Add(mikItem, "GrfActiveKind", 1);
  item->SetCaption("Aktivní druh");
  for (QAction* a : FKinds) item->Add(mikItem, a->objectName().toStdString(), -1)->SetAction(a);
}

QAction* TTbActiveKind::Action(const std::string& Name) const {
  for (QAction* a : FKinds)
    if (a->objectName().toStdString() == Name) return a;
  return nullptr;
}

QAction* TTbActiveKind::KindAction(std::uint8_t Kind) const {
  for (QAction* a : FKinds)
    if (a->property("Tag").toInt() == Kind) return a;
  return nullptr;
}

void TTbActiveKind::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<ILayerGrfApp> layer = ActiveGrfLayer();
  const bool activeFile = layer && layer->IsActiveFile();
  const bool allowed = ActiveChoiceAllowed() && activeFile;
  Ref<ILayerGrfCfgEx> cfg = ActiveGrfLayerCfg();
  Ref<IMapOMD> omd = ViewOMD();
  // Group editing creates members of every kind, whatever the level allows.
  const std::uint16_t enabled = omd && omd->ActiveMode() == omEditGroup ? ActiveKindBits({1, 2, 3, 4, 5, 6, 7, 8, 9})
                                : cfg                                    ? cfg->EnableKinds()
                                                                         : 0;
  const int definition = GuiEditedDefinitionKind();
  int activeKind = -1;
  if (definition != 0)
    activeKind = DefinitionKind.GetActiveKind ? DefinitionKind.GetActiveKind() : -1;
  else if (cfg && activeFile)
    activeKind = cfg->ActiveKind();
  PutCfgFrame(activeFile ? "Layers\\Grf\\file-" + layer->ActiveTableName() + "\\Kinds" : std::string());
  const std::uint16_t offered = OfferedKinds(definition);
  for (QAction* a : FKinds) {
    const int kind = a->property("Tag").toInt();
    a->setChecked(kind == activeKind);
    a->setEnabled(allowed && (enabled & (1u << kind)));
    a->setVisible((offered & (1u << kind)) != 0);
  }
}

void TTbActiveKind::A_KindExecute(std::uint8_t Kind) {
  if (GuiEditedDefinitionKind() != 0) {
    if (DefinitionKind.SetActiveKind) DefinitionKind.SetActiveKind(Kind);
  } else if (ActiveChoiceAllowed()) {
    if (Ref<ILayerGrfCfgEx> cfg = ActiveGrfLayerCfg()) cfg->SetActiveKind(Kind);
  }
  LayerDisplayUpdateData();
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
  UpdateControls();
}

}  // namespace korvi
