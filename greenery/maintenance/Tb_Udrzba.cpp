#include "greenery/maintenance/Tb_Udrzba.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>

#include "base/R_GlobalFlags.h"
#include "greenery/maintenance/F_UdrzbaBrw.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr const char* NoAreaText = "Oblast údržby není zadána";
TTbUdrzba* TheUdrzbaToolBar = nullptr;

// The modes during which the active area rests: editing, constructions, connections, printing and
// the record updates; viewing, selecting and measuring leave it.
TOperatingModeTypes UdrzbaBlockingModes() {
  TOperatingModeTypes s = 0;
  for (TOperatingModeType m :
       {omIdent, omEditPoint, omEditLine, omEditArea, omEditText, omEditArc, omEditEllipse, omEditDimension,
        omEditPicture, omEditGroup, omEquidistantLine, omIntersection, omInterpolation, omDropper, omPrint, omCutOut,
        omGrfTran, omGrfAlign, omStnConnect, omAdrConnect, omRdnConnect, omLgtConnect, omGrfLabel, omCreateByStn,
        omConnect, omJumper, omContent, omMonitoring, omUdiLap, omCollision, omTrailingCurve, omTrailingSpline,
        omViewTriangle, omViewExit, omViewCurve, omSelectArea, omDbUpdate})
    s |= ModeBit(m);
  return s;
}

}  // namespace

TUdrzbaToolBarHooks& UdrzbaToolBarHooks() {
  static TUdrzbaToolBarHooks hooks;
  return hooks;
}

TTbUdrzba::TTbUdrzba(QWidget* Owner) : TMapGUIToolBar(Owner) { TheUdrzbaToolBar = this; }

TTbUdrzba::~TTbUdrzba() {
  if (TheUdrzbaToolBar == this) TheUdrzbaToolBar = nullptr;
}

TTbUdrzba* TTbUdrzba::Instance() { return TheUdrzbaToolBar; }

void TTbUdrzba::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  FToolBar->addSeparator();
  FLabel = new QLabel(QString::fromUtf8(NoAreaText), FToolBar);
  FLabel->setObjectName("UdrzbaName");
  FToolBar->addWidget(FLabel);
  FToolBar->addSeparator();
  FSelect = new QAction(QString::fromUtf8("Výběr aktivní oblasti údržby"), FToolBar);
  FSelect->setObjectName("A_SelectUdrzba");
  FSelect->setToolTip(QString::fromUtf8("Vybere aktivní oblast údržby ze seznamu"));
  FSelect->setProperty("ImageIndex", 382);
  QObject::connect(FSelect, &QAction::triggered, this, [this] { A_SelectUdrzbaExecute(); });
  FToolBar->addAction(FSelect);
  TBActions.push_back(FSelect);
}

void TTbUdrzba::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Aktivní oblast údržby"));
  // At the top or the bottom only.
  SetDockableTo(0x3);
  SetDockPlace(2, 1);
  SetDefaultVisible(true);
  FUdrzba = 0;
}

std::string TTbUdrzba::AreaName(std::int32_t Id) {
  return TUdrzbaBrw::DodejNazev(Id, "???", UdrzbaWorkTable(), UdrzbaWorkPassword());
}

bool TTbUdrzba::ChooseArea(std::int32_t& Id) { return TUdrzbaBrw::Vyber(Id, false); }

bool TTbUdrzba::Busy() { return TestGlobalFlag(gfProcessRunning); }

bool TTbUdrzba::Blocked() {
  const Ref<IMapOMD> omd = ViewOMD();
  return omd && (omd->RunningModes() & UdrzbaBlockingModes()) != 0;
}

void TTbUdrzba::ShowArea(std::int32_t Id, const std::string& Name) {
  if (FLabel) FLabel->setText(QString::fromStdString(" " + std::to_string(Id) + " - " + Name));
}

void TTbUdrzba::ShowNone() {
  if (FLabel) FLabel->setText(QString::fromUtf8(NoAreaText));
}

void TTbUdrzba::SetAktivniUdrzba(std::int32_t Value) {
  if (Value == 0) return;
  const std::string name = AreaName(Value);
  if (name == "???") return;
  FUdrzba = Value;
  ShowArea(Value, name);
}

void TTbUdrzba::A_SelectUdrzbaExecute() {
  std::int32_t id = FUdrzba;
  if (!ChooseArea(id)) return;
  FUdrzba = id;
  ShowArea(id, AreaName(id));
}

void TTbUdrzba::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  FActiveTableName = Cfg->ReadString(Section, "UdrzbaGrfTblName", "");
  FUdrzba = Cfg->ReadInteger(Section, "Udrzba", 0);
  if (FUdrzba == 0) return;
  const std::string name = AreaName(FUdrzba);
  if (name == "???") {
    FUdrzba = 0;
    ShowNone();
  } else {
    ShowArea(FUdrzba, name);
  }
}

void TTbUdrzba::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "Udrzba", FUdrzba);
  Cfg->WriteString(Section, "UdrzbaGrfTblName", FActiveTableName);
}

void TTbUdrzba::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  const TUdrzbaToolBarHooks& h = UdrzbaToolBarHooks();
  const bool busy = Busy();
  const std::string active = h.ActiveTableName ? h.ActiveTableName() : std::string();
  // Another active graphic file drops the active area.
  if (active != FActiveTableName) {
    FActiveTableName = active;
    FUdrzba = 0;
    ShowNone();
  }
  const std::string udrzba = UdrzbaGrfName();
  const bool enabled = UdrzbaUsed() && !udrzba.empty() && UpperCase(UdrzbaWorkTable()) == UpperCase(udrzba) &&
                       !Blocked();
  if (enabled && !active.empty() && h.ActiveLevel && h.ActiveLevel() == 210) {
    FSelect->setVisible(true);
    FLabel->setVisible(true);
    FSelect->setEnabled(!busy);
    FLabel->setEnabled(true);
  } else {
    FSelect->setEnabled(false);
    FLabel->setEnabled(false);
  }
}

}  // namespace korvi
