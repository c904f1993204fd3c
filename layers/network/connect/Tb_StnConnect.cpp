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

const char* const ConnectCategory = "Režimy\\Připojení uliční sítě";

Ref<ILayerComm> StreetLayerOfMap() {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? layers->GetLayer(ltStn) : nullptr;
}

}  // namespace

TTbStnConnect::TTbStnConnect(QWidget* Owner) : TConnectToolBar(Owner, omStnConnect, dbaStnConnect) {}

void TTbStnConnect::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  auto own = [this](const char* Name, const char* Caption, int Image) { return OwnItem(Name, Caption, Caption, Image); };
  auto label = [this](const char* Name, const char* Text, bool Bold) { return AddToolLabel(Name, Text, Bold); };
  StnConnectBtn = own("StnConnectBtn", "Připojit k úseku uliční sítě", 152);
  tb->addAction(StnConnectBtn);
  tb->addSeparator();
  UsekLab = label("UsekLab", " Úsek ", false);
  CrossLab = label("CrossLab", " Křižovatka", false);
  CrossLab->setVisible(false);
  Crossing1Edi = ReadOnlyEdit("Crossing1Edi", 55);
  tb->addWidget(Crossing1Edi);
  DotLab = label("DotLab", " · ", true);
  Crossing2Edi = ReadOnlyEdit("Crossing2Edi", 55);
  Crossing2Item = tb->addWidget(Crossing2Edi);
  label("StreetLab", " Ulice ", false);
  LapNameEdi = ReadOnlyEdit("LapNameEdi", 130);
  tb->addWidget(LapNameEdi);
  GIDLab = label("GIDLab", " GID", false);
  GidEdi = ReadOnlyEdit("GidEdi", 90);
  GidItem = tb->addWidget(GidEdi);

  auto listAction = [this](const char* Name, const char* Caption, const char* Hint) {
    return ToolAction(Name, Caption, Hint, ConnectCategory);
  };
  A_StreetLapSelect = listAction("A_StreetLapSelect", "Úsek ...", "Vyhledat úsek uliční sítě v seznamu");
  QObject::connect(A_StreetLapSelect, &QAction::triggered, this, [this] { A_StreetLapSelectExecute(); });
  A_StreetCrossSelect =
      listAction("A_StreetCrossSelect", "Křižovatku ...", "Vyhledat křižovatku uliční sítě v seznamu");
  QObject::connect(A_StreetCrossSelect, &QAction::triggered, this, [this] { A_StreetCrossSelectExecute(); });
  FindBtn = AddFindMenu({A_StreetLapSelect, A_StreetCrossSelect});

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
  SetConnectProperties("Připojení úseku uliční sítě", 152);
}

void TTbStnConnect::Activate() {
  StnConnectBtn = Bind(StnConnectBtn, "A_StnConnect");
  BindModeCommands("Vymazat připojení k úseku", "Potvrzení úseku", nullptr);
}

TOmStnConnect* TTbStnConnect::Mode() const { return dynamic_cast<TOmStnConnect*>(RunningMode().get()); }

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
  HideWithoutAction();
  const bool live = Live();
  TOmStnConnect* mode = Mode();
  UpdateModeCommands(mode);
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
