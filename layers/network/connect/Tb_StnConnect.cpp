#include "layers/network/connect/Tb_StnConnect.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "base/R_Conv.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/network/T_StreetNet.h"
#include "layers/network/connect/O_StnConnect.h"
#include "objects/I_ObjServices.h"
#include "rtl/Exceptions.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {

// The process control's run flag: a long operation is running.
constexpr std::uint8_t ConnectBusyFlag = 2;
const char* const ConnectCategory = "Režimy\\Připojení uliční sítě";

QLineEdit* ReadOnlyEdit(QToolBar* Tb, const char* Name, int Width) {
  auto* e = new QLineEdit(Tb);
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setFixedWidth(Width);
  return e;
}

Ref<ILayerComm> StreetLayerOfMap() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? layers->GetLayer(ltStn) : nullptr;
}

}  // namespace

TTbStnConnect::TTbStnConnect(QWidget* Owner) : TMapGUIToolBar(Owner) {}

void TTbStnConnect::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  auto own = [this](const char* Name, const char* Caption, int Image) {
    auto* a = new QAction(QString::fromUtf8(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(a->text());
    a->setStatusTip(a->text());
    a->setProperty("ImageIndex", Image);
    // Until the shell's command is bound, the item does nothing.
    a->setEnabled(false);
    return a;
  };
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
  StnConnectBtn = own("StnConnectBtn", "Připojit k úseku uliční sítě", 152);
  tb->addAction(StnConnectBtn);
  tb->addSeparator();
  UsekLab = label("UsekLab", " Úsek ", false);
  CrossLab = label("CrossLab", " Křižovatka", false);
  CrossLab->setVisible(false);
  Crossing1Edi = ReadOnlyEdit(tb, "Crossing1Edi", 55);
  tb->addWidget(Crossing1Edi);
  DotLab = label("DotLab", " · ", true);
  Crossing2Edi = ReadOnlyEdit(tb, "Crossing2Edi", 55);
  Crossing2Item = tb->addWidget(Crossing2Edi);
  label("StreetLab", " Ulice ", false);
  LapNameEdi = ReadOnlyEdit(tb, "LapNameEdi", 130);
  tb->addWidget(LapNameEdi);
  GIDLab = label("GIDLab", " GID", false);
  GidEdi = ReadOnlyEdit(tb, "GidEdi", 90);
  GidItem = tb->addWidget(GidEdi);

  auto listAction = [this](const char* Name, const char* Caption, const char* Hint) {
    auto* a = new QAction(QString::fromUtf8(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(QString::fromUtf8(Hint));
    a->setStatusTip(QString::fromUtf8(Hint));
    a->setProperty("Category", QString::fromUtf8(ConnectCategory));
    TBActions.push_back(a);
    return a;
  };
  A_StreetLapSelect = listAction("A_StreetLapSelect", "Úsek ...", "Vyhledat úsek uliční sítě v seznamu");
  QObject::connect(A_StreetLapSelect, &QAction::triggered, this, [this] { A_StreetLapSelectExecute(); });
  A_StreetCrossSelect =
      listAction("A_StreetCrossSelect", "Křižovatku ...", "Vyhledat křižovatku uliční sítě v seznamu");
  QObject::connect(A_StreetCrossSelect, &QAction::triggered, this, [this] { A_StreetCrossSelectExecute(); });
  auto* menu = new QMenu(tb);
  menu->addAction(A_StreetLapSelect);
  menu->addAction(A_StreetCrossSelect);
  FindBtn = new QAction(QString::fromUtf8("Vyhledat"), this);
  FindBtn->setObjectName("FindBtn");
  FindBtn->setProperty("ImageIndex", 150);
  FindBtn->setMenu(menu);
  tb->addAction(FindBtn);
  if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(FindBtn)))
    button->setPopupMode(QToolButton::InstantPopup);

  ClearBtn = own("ClearBtn", "Vymazat připojení k úseku", 39);
  tb->addAction(ClearBtn);
  tb->addSeparator();
  AcceptBtn = own("AcceptBtn", "Potvrzení úseku", 1);
  tb->addAction(AcceptBtn);
  CancelBtn = own("CancelBtn", "Přerušit", 2);
  tb->addAction(CancelBtn);
}

void TTbStnConnect::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Připojení úseku uliční sítě"));
  SetCurrentDock(1);
  SetDockableTo(1u | 2u);
  SetDockPlace(3, 0);
  SetImageIndex(152);
  SetDefaultVisible(false);
  SetDependentModes(ModeBit(omStnConnect));
}

QAction* TTbStnConnect::Bind(QAction* Own, const char* Name) {
  Ref<IMapActions> actions = MapActions();
  QAction* command = actions ? actions->Find(Name) : nullptr;
  if (!command || command == Own) return Own;
  ToolBar()->insertAction(Own, command);
  ToolBar()->removeAction(Own);
  return command;
}

void TTbStnConnect::Activate() {
  StnConnectBtn = Bind(StnConnectBtn, "A_StnConnect");
  ClearBtn = Bind(ClearBtn, "A_ClearMode");
  AcceptBtn = Bind(AcceptBtn, "A_AcceptMode");
  CancelBtn = Bind(CancelBtn, "A_CancelMode");
  // The shell's commands speak of modes in general; here they are about the lap.
  AcceptBtn->setToolTip(QString::fromUtf8("Potvrzení úseku"));
  ClearBtn->setToolTip(QString::fromUtf8("Vymazat připojení k úseku"));
}

TOmStnConnect* TTbStnConnect::Mode() const {
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOperatingMode> mode = omd ? omd->GetRunningMode(omStnConnect) : nullptr;
  return dynamic_cast<TOmStnConnect*>(mode.get());
}

void TTbStnConnect::A_StreetLapSelectExecute() {
  TOmStnConnect* mode = Mode();
  Ref<ILayerStnRegister> reg = QueryInterface<ILayerStnRegister>(StreetLayerOfMap());
  if (!mode || !reg) return;
  TStreetLap lap;
  try {
    lap = mode->StreetLap();
  } catch (const EConvertError&) {
  }
  Ref<IOperatingMode> keep(mode);
  if (reg->SelectStreetLap(lap)) mode->SetStreetLap(lap);
  UpdateControls();
}

void TTbStnConnect::A_StreetCrossSelectExecute() {
  TOmStnConnect* mode = Mode();
  Ref<ILayerStnRegister> reg = QueryInterface<ILayerStnRegister>(StreetLayerOfMap());
  if (!mode || !reg) return;
  std::int32_t crossing = 0;
  try {
    crossing = mode->StreetLap().Crossing2;
  } catch (const EConvertError&) {
  }
  Ref<IOperatingMode> keep(mode);
  if (reg->SelectCrossing(crossing)) mode->SetStreetLap(MakeStreetLap(0, crossing));
  UpdateControls();
}

void TTbStnConnect::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  QToolBar* tb = ToolBar();
  tb->setUpdatesEnabled(false);
  Ref<ILayerGRF> grf = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = grf ? QueryInterface<IGrfAppInterfaceEx>(grf->App()) : nullptr;
  if (!app || !app->ActionExists(dbaStnConnect)) tb->setVisible(false);
  Ref<IMapOMD> omd = ViewOMD();
  const bool active = omd && omd->ActiveMode() == omStnConnect;
  const bool live = active && !TestGlobalFlag(ConnectBusyFlag);
  TOmStnConnect* mode = Mode();
  // The shell's commands are enabled by the shell for every mode; only the toolbar's own items
  // (before the commands are bound) follow this mode here.
  if (AcceptBtn && AcceptBtn->objectName() == "AcceptBtn") AcceptBtn->setEnabled(active && mode && mode->CanAccept());
  if (ClearBtn && ClearBtn->objectName() == "ClearBtn") ClearBtn->setEnabled(active && mode && mode->CanClear());
  if (CancelBtn && CancelBtn->objectName() == "CancelBtn") CancelBtn->setEnabled(active);
  A_StreetLapSelect->setEnabled(live);
  Crossing1Edi->setEnabled(live);
  Crossing2Edi->setEnabled(live);
  LapNameEdi->setEnabled(live);
  A_StreetCrossSelect->setVisible(mode && mode->AllowCrossings());
  A_StreetCrossSelect->setEnabled(live);
  TStreetLapInfo info;
  bool shown = false;
  if (mode) {
    try {
      info = mode->LapInfo();
      shown = true;
      FLoggedBadData = false;
    } catch (const EConvertError& e) {
      // Damaged application data of the chosen element: shown as no connection, logged once.
      if (!FLoggedBadData)
        WriteLog(mtWrn, std::string("TTbStnConnect: the chosen element's connection cannot be read (") + e.what() + ")");
      FLoggedBadData = true;
      info = TStreetLapInfo{};
      shown = true;
    }
  }
  if (!shown) {
    Crossing1Edi->clear();
    Crossing2Edi->clear();
    LapNameEdi->clear();
    UsekLab->setVisible(true);
    CrossLab->setVisible(false);
    DotLab->setVisible(true);
    Crossing2Item->setVisible(true);
    GIDLab->setVisible(false);
    GidItem->setVisible(false);
  } else {
    const bool lap = info.StreetLap.Crossing1 != 0 || info.StreetLap.Crossing2 == 0;
    UsekLab->setVisible(lap);
    DotLab->setVisible(lap);
    Crossing2Item->setVisible(lap);
    CrossLab->setVisible(!lap);
    if (lap) {
      Crossing1Edi->setText(QString::number(info.StreetLap.Crossing1));
      Crossing2Edi->setText(QString::number(info.StreetLap.Crossing2));
    } else {
      Crossing1Edi->setText(QString::number(info.StreetLap.Crossing2));
      Crossing2Edi->clear();
    }
    Ref<ILayerStnTexts> texts = QueryInterface<ILayerStnTexts>(StreetLayerOfMap());
    LapNameEdi->setText(QString::fromStdString(texts ? texts->StreetName(info.StreetNumber, "") : std::string()));
    GIDLab->setVisible(info.GID != 0);
    GidItem->setVisible(info.GID != 0);
    GidEdi->setText(info.GID != 0 ? QString::fromStdString(FormatNumber(static_cast<double>(info.GID), 3, false))
                                  : QString());
  }
  tb->setUpdatesEnabled(true);
}

void RegisterStnConnectToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTbStnConnect::StaticClassName, [](QWidget* o) { return new TTbStnConnect(o); });
}

}  // namespace korvi
