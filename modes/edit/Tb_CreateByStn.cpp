#include "modes/edit/Tb_CreateByStn.h"

#include <QComboBox>
#include <QLabel>
#include <QToolBar>

#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "modes/edit/O_CreateByStn.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"
#include "ui/I_MapToolBar.h"

namespace korvi {

namespace {

constexpr std::uint8_t CbsBusyFlag = 2;
const char* const CbsCategory = "Režimy\\Tvorba podle uliční sítě";

// The editing and tool modes under which the options rest. The creation along the street network
// ends the editing modes when it starts, so none of them runs beside it: were one of them required,
// as the options' rule once read, the options could never be used.
constexpr TOperatingModeTypes CbsBlockingModes = [] {
  TOperatingModeTypes s = 0;
  for (int m = 9; m <= 18; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  for (int m : {20, 21, 49, 50}) s |= ModeBit(static_cast<TOperatingModeType>(m));
  for (int m = 24; m <= 32; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  for (int m = 38; m <= 43; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  return s;
}();

}  // namespace

TTbCreateByStn::TTbCreateByStn(QWidget* Owner) : TMapGUIToolBar(Owner) {}

void TTbCreateByStn::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  auto action = [this](const char* Name, const char* Caption, int Image) {
    auto* a = new QAction(QString::fromUtf8(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(a->text());
    a->setStatusTip(a->text());
    a->setProperty("Category", QString::fromUtf8(CbsCategory));
    a->setProperty("ImageIndex", Image);
    TBActions.push_back(a);
    return a;
  };
  actStreetAtOnce = action("actStreetAtOnce", "Celá komunikace najednou", 338);
  actStreetAtOnce->setCheckable(true);
  QObject::connect(actStreetAtOnce, &QAction::triggered, this, [this] { actStreetAtOnceExecute(); });
  actInversionStreetLaps = action("actInversionStreetLaps", "Inverze úseků komunikace", 339);
  actInversionStreetLaps->setCheckable(true);
  QObject::connect(actInversionStreetLaps, &QAction::triggered, this, [this] { actInversionStreetLapsExecute(); });
  // Until the layer's command is found the item does nothing.
  FOwnCreate = new QAction(QString::fromUtf8("Tvorba podle uliční sítě"), this);
  FOwnCreate->setObjectName("mniCreateByStn");
  FOwnCreate->setProperty("ImageIndex", 337);
  FOwnCreate->setEnabled(false);
  mniCreateByStn = FOwnCreate;
  QToolBar* tb = ToolBar();
  tb->addAction(mniCreateByStn);
  tb->addAction(actStreetAtOnce);
  tb->addAction(actInversionStreetLaps);
  tb->addSeparator();
  lbiSeparationType = new QLabel(QString::fromUtf8("Rozdělovat na hranici "), tb);
  lbiSeparationTypeItem = tb->addWidget(lbiSeparationType);
  cbiSeparationType = new QComboBox(tb);
  cbiSeparationType->setObjectName("cbiSeparationType");
  cbiSeparationType->setMinimumWidth(100);
  QObject::connect(cbiSeparationType, &QComboBox::activated, this, [this] { cbiSeparationTypeChange(); });
  cbiSeparationTypeItem = tb->addWidget(cbiSeparationType);
}

void TTbCreateByStn::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Grafická tvorba podle uliční sítě"));
  SetCurrentDock(1);
  SetDockableTo(1u | 2u);
  SetChevronMoves(false);
  SetDockPlace(1, 0);
  SetImageIndex(337);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omCreateByStn));
  SetShrinkable(true);
}

void TTbCreateByStn::Activate() {
  Ref<IMapActions> actions = MapActions();
  if (QAction* command = actions ? actions->Find("A_CreateByStn") : nullptr; command && command != mniCreateByStn) {
    ToolBar()->insertAction(mniCreateByStn, command);
    ToolBar()->removeAction(mniCreateByStn);
    mniCreateByStn = command;
  }
  cbiSeparationType->clear();
  cbiSeparationType->addItem(QString::fromUtf8("Nerozdělovat"), 0);
  if (AreaLayer(ltDst)) cbiSeparationType->addItem(QString::fromUtf8("Městské části"), 1);
  if (AreaLayer(ltCad)) cbiSeparationType->addItem(QString::fromUtf8("Katastru"), 2);
  if (AreaLayer(ltSec)) cbiSeparationType->addItem(QString::fromUtf8("Oblasti vlivu"), 3);
  cbiSeparationType->setCurrentIndex(0);
}

Ref<IOmCreateByStn> TTbCreateByStn::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOmCreateByStn>(omd->GetRunningMode(omCreateByStn)) : nullptr;
}

void TTbCreateByStn::ActivateDependentMode() {
  Ref<IOmCreateByStn> mode = Mode();
  if (!mode) return;
  actStreetAtOnce->setChecked(mode->GetStreetAtOnce());
  actInversionStreetLaps->setChecked(mode->GetInversionStreetLaps());
  const int index = cbiSeparationType->findData(static_cast<int>(mode->GetSeparationType()));
  if (index >= 0)
    cbiSeparationType->setCurrentIndex(index);
  else
    // A split whose layer is gone falls back to the line shown.
    mode->SetSeparationType(static_cast<TSeparationType>(cbiSeparationType->currentData().toInt()));
  UpdateControls();
}

void TTbCreateByStn::actStreetAtOnceExecute() {
  if (Ref<IOmCreateByStn> mode = Mode()) mode->SetStreetAtOnce(actStreetAtOnce->isChecked());
  UpdateControls();
}

void TTbCreateByStn::actInversionStreetLapsExecute() {
  if (Ref<IOmCreateByStn> mode = Mode()) mode->SetInversionStreetLaps(actInversionStreetLaps->isChecked());
  UpdateControls();
}

void TTbCreateByStn::cbiSeparationTypeChange() {
  const int value = cbiSeparationType->currentData().toInt();
  if (Ref<IOmCreateByStn> mode = Mode(); mode && value >= 0 && value < SeparationTypeCount)
    mode->SetSeparationType(static_cast<TSeparationType>(value));
}

void TTbCreateByStn::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<IMapOMD> omd = ViewOMD();
  IMapWindows* windows = ViewMapWindows();
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  const bool editing = windows && windows->Active() && !TestGlobalFlag(CbsBusyFlag) && omd &&
                       !(omd->RunningModes() & CbsBlockingModes) && layer && layer->IsWorkFile() &&
                       layer->WorkFileIsActive();
  Ref<IGrfFileCfg> cfg = layer ? layer->WorkFileCfg() : nullptr;
  const bool lines = editing && omd->ActiveMode() == omCreateByStn && cfg && cfg->ActiveKind() == 2;
  actStreetAtOnce->setEnabled(lines);
  cbiSeparationType->setEnabled(lines);
  actInversionStreetLaps->setEnabled(lines && actStreetAtOnce->isChecked());
  Ref<IGrfAppInterfaceEx> app = CreateByStnApp();
  const bool split = cbiSeparationType->count() >= 2 && app && app->ObjectCountForCBS() >= 2 && !app->UseAppSeparationForCBS();
  lbiSeparationTypeItem->setVisible(split);
  cbiSeparationTypeItem->setVisible(split);
}

void RegisterCreateByStnToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbCreateByStn::StaticClassName, [](QWidget* o) { return new TTbCreateByStn(o); });
}

}  // namespace korvi
