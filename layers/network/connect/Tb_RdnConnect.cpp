#include "layers/network/connect/Tb_RdnConnect.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/network/R_RoadLap.h"
#include "layers/network/connect/O_RdnConnect.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

const char* const RdnConnectCategory = "Režimy\\Připojení silniční sítě";

// Whether the vector layer's application can start the road connection at all.
bool RdnConnectOffered() {
  Ref<ILayerGRF> grf = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = grf ? QueryInterface<IGrfAppInterfaceEx>(grf->App()) : nullptr;
  return app && app->ActionExists(dbaRdnConnect);
}

}  // namespace

TTbRdnConnect::TTbRdnConnect(QWidget* Owner) : TConnectToolBar(Owner, omRdnConnect, dbaRdnConnect) {}

void TTbRdnConnect::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  auto label = [this](const char* Name, const char* Text, bool Bold) { return AddToolLabel(Name, Text, Bold); };
  auto action = [this](const char* Name, const char* Caption, const char* Hint, int Image) {
    QAction* a = ToolAction(Name, Caption, Hint, RdnConnectCategory);
    if (Image >= 0) a->setProperty("ImageIndex", Image);
    return a;
  };
  RdnConnectBtn = OwnItem("RdnConnectBtn", "Připojit k úseku silniční sítě", "Připojit k úseku silniční sítě", 152);
  RdnConnectBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  tb->addAction(RdnConnectBtn);
  tb->addSeparator();
  UsekLab = label("UsekLab", " Úsek ", false);
  CrossLab = label("CrossLab", " Uzel", false);
  CrossLab->setVisible(false);
  LapNumber1Edi = ReadOnlyEdit("LapNumber1Edi", 70);
  tb->addWidget(LapNumber1Edi);
  DotLab = label("DotLab", " · ", true);
  LapNumber2Edi = ReadOnlyEdit("LapNumber2Edi", 70);
  LapNumber2Item = tb->addWidget(LapNumber2Edi);
  label("RoadLab", " Silnice", false);
  LapNameEdi = ReadOnlyEdit("LapNameEdi", 40);
  tb->addWidget(LapNameEdi);

  A_RoadLapSelect = action("A_RoadLapSelect", "Úsek ...", "Vyhledat úsek silniční sítě v seznamu", -1);
  QObject::connect(A_RoadLapSelect, &QAction::triggered, this, [this] { A_RoadLapSelectExecute(); });
  A_RoadCrossSelect = action("A_RoadCrossSelect", "Uzel ...", "Vyhledat uzel silniční sítě v seznamu", -1);
  QObject::connect(A_RoadCrossSelect, &QAction::triggered, this, [this] { A_RoadCrossSelectExecute(); });
  FindBtn = AddFindMenu({A_RoadLapSelect, A_RoadCrossSelect});

  A_RoadLapClear = action("A_RoadLapClear", "Vymazat připojení", "Vymazat připojení", 39);
  QObject::connect(A_RoadLapClear, &QAction::triggered, this, [this] { A_RoadLapClearExecute(); });
  tb->addAction(A_RoadLapClear);
  tb->addSeparator();
  A_RoadLapAccept = action("A_RoadLapAccept", "Potvrzení připojení", "Potvrzení připojení", 1);
  A_RoadLapAccept->setShortcut(QKeySequence(Qt::Key_Return));
  QObject::connect(A_RoadLapAccept, &QAction::triggered, this, [this] { A_RoadLapAcceptExecute(); });
  tb->addAction(A_RoadLapAccept);
}

void TTbRdnConnect::SetProperties() {
  TMapGUIToolBar::SetProperties();
  SetConnectProperties("Připojení úseku silniční sítě", 152);
}

// Only the connect command is the shell's: accepting and clearing are the toolbar's own.
void TTbRdnConnect::Activate() { RdnConnectBtn = Bind(RdnConnectBtn, "A_RdnConnect"); }

TOmRdnConnect* TTbRdnConnect::Mode() const { return dynamic_cast<TOmRdnConnect*>(RunningMode().get()); }

void TTbRdnConnect::A_RoadLapSelectExecute() {
  TOmRdnConnect* mode = Mode();
  Ref<IRdnConnectNetwork> net = RdnConnectNetwork();
  if (!mode || !net) return;
  Ref<IOperatingMode> keep(mode);
  TRoadLap lap = mode->RoadLap();
  if (net->SelectRoadLap(lap)) mode->SetRoadLap(lap);
  UpdateControls();
}

void TTbRdnConnect::A_RoadCrossSelectExecute() {
  TOmRdnConnect* mode = Mode();
  Ref<IRdnConnectNetwork> net = RdnConnectNetwork();
  if (!mode || !net) return;
  Ref<IOperatingMode> keep(mode);
  std::int32_t junction = mode->RoadLap().Junction2;
  if (net->SelectJunction(junction)) {
    TRoadLap lap;
    RoadLapSet(0, junction, lap);
    mode->SetRoadLap(lap);
  }
  UpdateControls();
}

void TTbRdnConnect::A_RoadLapAcceptExecute() {
  TOmRdnConnect* mode = Mode();
  if (!mode) return;
  Ref<IOperatingMode> keep(mode);
  mode->AcceptRoadLap();
}

void TTbRdnConnect::A_RoadLapClearExecute() {
  TOmRdnConnect* mode = Mode();
  if (!mode) return;
  Ref<IOperatingMode> keep(mode);
  mode->SetRoadLap(TRoadLap{});
  UpdateControls();
}

void TTbRdnConnect::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  QToolBar* tb = ToolBar();
  tb->setUpdatesEnabled(false);
  HideWithoutAction();
  // Where the application cannot start the mode the toolbar could only be hidden again at once:
  // its entry in the toolbars' list is not offered either.
  tb->toggleViewAction()->setEnabled(RdnConnectOffered());
  const bool live = Live();
  TOmRdnConnect* mode = Mode();
  Ref<IRdnConnectNetwork> net = RdnConnectNetwork();
  const bool lists = net && net->CanSelect();
  A_RoadLapAccept->setEnabled(live && mode && mode->CanAcceptRoadLap());
  A_RoadLapClear->setEnabled(live);
  // The lists are offered only where the network has them.
  A_RoadLapSelect->setEnabled(live && lists);
  A_RoadCrossSelect->setEnabled(live && lists);
  A_RoadCrossSelect->setVisible(mode && mode->AllowJunction());
  LapNumber1Edi->setEnabled(live);
  LapNumber2Edi->setEnabled(live);
  LapNameEdi->setEnabled(live);
  if (!mode) {
    LapNumber1Edi->clear();
    LapNumber2Edi->clear();
    LapNameEdi->clear();
  } else {
    const TRoadLapInfo info = mode->RoadLapInfo();
    const bool lap = info.RoadLap.Junction1 != 0 || info.RoadLap.Junction2 == 0;
    UsekLab->setVisible(lap);
    DotLab->setVisible(lap);
    LapNumber2Item->setVisible(lap);
    CrossLab->setVisible(!lap);
    if (lap) {
      LapNumber1Edi->setText(QString::number(info.RoadLap.Junction1));
      LapNumber2Edi->setText(QString::number(info.RoadLap.Junction2));
    } else {
      LapNumber1Edi->setText(QString::number(info.RoadLap.Junction2));
      LapNumber2Edi->clear();
    }
    LapNameEdi->setText(QString::fromStdString(info.RoadNumber));
  }
  tb->setUpdatesEnabled(true);
}

void RegisterRdnConnectToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbRdnConnect::StaticClassName, [](QWidget* o) { return new TTbRdnConnect(o); });
}

}  // namespace korvi
