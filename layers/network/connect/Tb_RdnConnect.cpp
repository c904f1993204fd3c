#include "layers/network/connect/Tb_RdnConnect.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/network/R_RoadLap.h"
#include "layers/network/connect/O_RdnConnect.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

// The process control's run flag: a long operation is running.
constexpr std::uint8_t RdnConnectBusyFlag = 2;
const char* const RdnConnectCategory = "Režimy\\Připojení silniční sítě";

QLineEdit* RdnReadOnlyEdit(QToolBar* Tb, const char* Name, int Width) {
  auto* e = new QLineEdit(Tb);
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setFixedWidth(Width);
  return e;
}

}  // namespace

TTbRdnConnect::TTbRdnConnect(QWidget* Owner) : TMapGUIToolBar(Owner) {}

void TTbRdnConnect::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  auto label = [tb](const char* Name, const char* Text, bool Bold) {
    auto* l = new QLabel(QString::fromUtf8(Text), tb);
    l->setObjectName(Name);
    if (Bold) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
    }
    return tb->addWidget(l);
  };
  auto action = [this](const char* Name, const char* Caption, const char* Hint, int Image) {
    auto* a = new QAction(QString::fromUtf8(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(QString::fromUtf8(Hint));
    a->setStatusTip(QString::fromUtf8(Hint));
    a->setProperty("Category", QString::fromUtf8(RdnConnectCategory));
    if (Image >= 0) a->setProperty("ImageIndex", Image);
    TBActions.push_back(a);
    return a;
  };
  RdnConnectBtn = new QAction(QString::fromUtf8("Připojit k úseku silniční sítě"), this);
  RdnConnectBtn->setObjectName("RdnConnectBtn");
  RdnConnectBtn->setToolTip(RdnConnectBtn->text());
  RdnConnectBtn->setProperty("ImageIndex", 152);
  RdnConnectBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  // Until the vector layer's command is bound, the item does nothing.
  RdnConnectBtn->setEnabled(false);
  tb->addAction(RdnConnectBtn);
  tb->addSeparator();
  UsekLab = label("UsekLab", " Úsek ", false);
  CrossLab = label("CrossLab", " Uzel", false);
  CrossLab->setVisible(false);
  LapNumber1Edi = RdnReadOnlyEdit(tb, "LapNumber1Edi", 70);
  tb->addWidget(LapNumber1Edi);
  DotLab = label("DotLab", " · ", true);
  LapNumber2Edi = RdnReadOnlyEdit(tb, "LapNumber2Edi", 70);
  LapNumber2Item = tb->addWidget(LapNumber2Edi);
  label("RoadLab", " Silnice", false);
  LapNameEdi = RdnReadOnlyEdit(tb, "LapNameEdi", 40);
  tb->addWidget(LapNameEdi);

  A_RoadLapSelect = action("A_RoadLapSelect", "Úsek ...", "Vyhledat úsek silniční sítě v seznamu", -1);
  QObject::connect(A_RoadLapSelect, &QAction::triggered, this, [this] { A_RoadLapSelectExecute(); });
  A_RoadCrossSelect = action("A_RoadCrossSelect", "Uzel ...", "Vyhledat uzel silniční sítě v seznamu", -1);
  QObject::connect(A_RoadCrossSelect, &QAction::triggered, this, [this] { A_RoadCrossSelectExecute(); });
  auto* menu = new QMenu(tb);
  menu->addAction(A_RoadLapSelect);
  menu->addAction(A_RoadCrossSelect);
  FindBtn = new QAction(QString::fromUtf8("Vyhledat"), this);
  FindBtn->setObjectName("FindBtn");
  FindBtn->setProperty("ImageIndex", 150);
  FindBtn->setMenu(menu);
  tb->addAction(FindBtn);
  if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(FindBtn)))
    button->setPopupMode(QToolButton::InstantPopup);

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
  ToolBar()->setWindowTitle(QString::fromUtf8("Připojení úseku silniční sítě"));
  SetCurrentDock(1);
  SetDockableTo(1u | 2u);
  SetDockPlace(3, 0);
  SetImageIndex(152);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omRdnConnect));
}

void TTbRdnConnect::Activate() {
  Ref<IMapActions> actions = MapActions();
  QAction* command = actions ? actions->Find("A_RdnConnect") : nullptr;
  if (!command || command == RdnConnectBtn) return;
  ToolBar()->insertAction(RdnConnectBtn, command);
  ToolBar()->removeAction(RdnConnectBtn);
  RdnConnectBtn = command;
}

TOmRdnConnect* TTbRdnConnect::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOperatingMode> mode = omd ? omd->GetRunningMode(omRdnConnect) : nullptr;
  return dynamic_cast<TOmRdnConnect*>(mode.get());
}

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
  Ref<ILayerGRF> grf = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = grf ? QueryInterface<IGrfAppInterfaceEx>(grf->App()) : nullptr;
  if (!app || !app->ActionExists(dbaRdnConnect)) tb->setVisible(false);
  Ref<IMapOMD> omd = ViewOMD();
  const bool live = omd && omd->ActiveMode() == omRdnConnect && !TestGlobalFlag(RdnConnectBusyFlag);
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
