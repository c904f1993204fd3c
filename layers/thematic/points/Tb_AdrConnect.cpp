#include "layers/thematic/points/Tb_AdrConnect.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include "layers/grf/I_NetworkLayers.h"
#include "layers/thematic/points/O_AdrConnect.h"
#include "layers/thematic/points/S_LayerAdr.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapInterface.h"

namespace korvi {

namespace {


QLineEdit* AddEdit(QToolBar* Tb, const char* Name, int Width, const char* Hint, const char* Color) {
  auto* e = new QLineEdit(Tb);
  e->setObjectName(Name);
  e->setFixedWidth(Width);
  if (Hint) e->setToolTip(QString::fromUtf8(Hint));
  if (Color) e->setStyleSheet(QString("color: %1;").arg(Color));
  Tb->addWidget(e);
  return e;
}

QLabel* AddLabel(QToolBar* Tb, const char* Name, const char* Text, const char* Color) {
  auto* l = new QLabel(QString::fromUtf8(Text), Tb);
  l->setObjectName(Name);
  if (Color) l->setStyleSheet(QString("color: %1;").arg(Color));
  Tb->addWidget(l);
  return l;
}

}  // namespace

TTBAdrConnect::TTBAdrConnect(QWidget* Owner) : TConnectToolBar(Owner, omAdrConnect, dbaAdrConnect) {}

void TTBAdrConnect::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  QToolBar* tb = ToolBar();
  auto own = [this](const char* Name, const char* Caption, const char* Hint, int Image) {
    return OwnItem(Name, Caption, Hint, Image);
  };
  A_AdrSelect = new QAction(QString::fromUtf8("Vyhledat adresu"), this);
  A_AdrSelect->setObjectName("A_AdrSelect");
  A_AdrSelect->setToolTip(QString::fromUtf8("Vyhledat adresu v seznamu"));
  A_AdrSelect->setStatusTip(A_AdrSelect->toolTip());
  A_AdrSelect->setProperty("Category", QString::fromUtf8("Režimy\\Připojení adresy"));
  A_AdrSelect->setProperty("ImageIndex", 150);
  TBActions.push_back(A_AdrSelect);
  QObject::connect(A_AdrSelect, &QAction::triggered, this, [this] { A_AdrSelectExecute(); });

  AdrConnectBtn = own("AdrConnectBtn", "Změna adresy", "Připojit k jiné adrese", 152);
  tb->addAction(AdrConnectBtn);
  tb->addSeparator();
  AddLabel(tb, "TBXLabelItem3", " Katastr", nullptr);
  CadasterEdi = AddEdit(tb, "CadasterEdi", 120, nullptr, nullptr);
  CadasterEdi->setReadOnly(true);
  AddLabel(tb, "GIDLab", " č.p.", "red");
  // Nothing reads what is typed here: it is read-only like the others.
  DescriptiveNumberEdi = AddEdit(tb, "DescriptiveNumberEdi", 50, "Číslo popisné", "red");
  DescriptiveNumberEdi->setReadOnly(true);
  AddLabel(tb, "StreetLab", " Ulice", nullptr);
  StreetEdi = AddEdit(tb, "StreetEdi", 120, nullptr, nullptr);
  StreetEdi->setReadOnly(true);
  AddLabel(tb, "DotLab", " č.o.", "blue");
  OrientationNumberEdi = AddEdit(tb, "OrientationNumberEdi", 50, "Číslo orientační", "blue");
  OrientationNumberEdi->setReadOnly(true);
  tb->addSeparator();
  tb->addAction(A_AdrSelect);
  ClearBtn = own("ClearBtn", "Vymazat", "Vymazat připojení k adrese", 39);
  tb->addAction(ClearBtn);
  tb->addSeparator();
  AcceptBtn = own("AcceptBtn", "Potvrdit", "Potvrzení adresy", 1);
  AcceptBtn->setShortcut(QKeySequence(Qt::Key_Return));
  tb->addAction(AcceptBtn);
  CancelBtn = own("CancelBtn", "Přerušit", "Zrušit režim připojení k adrese", 2);
  tb->addAction(CancelBtn);
}

void TTBAdrConnect::SetProperties() {
  TMapGUIToolBar::SetProperties();
  SetConnectProperties("Připojení adresy", 363);
}

void TTBAdrConnect::Activate() {
  AdrConnectBtn = Bind(AdrConnectBtn, "A_AdrConnect");
  BindModeCommands("Vymazat připojení k adrese", "Potvrzení adresy", "Zrušit režim připojení k adrese");
}

TOMAdrConnect* TTBAdrConnect::Mode() const { return dynamic_cast<TOMAdrConnect*>(RunningMode().get()); }

void TTBAdrConnect::A_AdrSelectExecute() {
  TOMAdrConnect* mode = Mode();
  TLayerAdr* layer = AdrLayerOfMap();
  if (!mode || !layer) return;
  Ref<IOperatingMode> keep(mode);
  std::int32_t number = mode->AddressId();
  if (layer->Select(number)) mode->SetAddressId(number);
  UpdateControls();
}

void TTBAdrConnect::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  HideWithoutAction();
  const bool live = Live();
  TOMAdrConnect* mode = Mode();
  UpdateModeCommands(mode);
  A_AdrSelect->setEnabled(live);
  for (QLineEdit* e : {CadasterEdi, DescriptiveNumberEdi, StreetEdi, OrientationNumberEdi}) e->setEnabled(live);
  TLayerAdr* layer = AdrLayerOfMap();
  // Without a connection (or with a number the table does not hold) nothing is shown.
  const TAddressRec r = mode && layer ? layer->GetData(mode->AddressId()) : TAddressRec{};
  if (r.ID == 0) {
    for (QLineEdit* e : {CadasterEdi, DescriptiveNumberEdi, StreetEdi, OrientationNumberEdi}) e->clear();
    return;
  }
  Ref<ILayerMgr> layers = ObjLayerMgr();
  Ref<ILayerStn> street = layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
  Ref<ILayerArea> cad = layers ? QueryInterface<ILayerArea>(layers->GetLayer(ltCad)) : nullptr;
  StreetEdi->setText(QString::fromStdString(street ? street->StreetName(r.StreetNumber) : std::to_string(r.StreetNumber)));
  std::string on = std::to_string(r.Number.OrientationNumber);
  if (r.Number.ONSequence != 0) on += AdrLetterText(r.Number.ONSequence);
  OrientationNumberEdi->setText(QString::fromStdString(on));
  CadasterEdi->setText(QString::fromStdString(cad ? cad->GetName(r.CadNumber, std::to_string(r.CadNumber))
                                                  : std::to_string(r.CadNumber)));
  DescriptiveNumberEdi->setText(QString::fromStdString(std::to_string(r.Number.DescriptiveNumber) + r.Number.DNSpecs));
}

void RegisterAdrConnectToolBar(TMapGUI& Gui) {
  Gui.RegisterToolBar(TTBAdrConnect::StaticClassName, [](QWidget* o) { return new TTBAdrConnect(o); });
}

}  // namespace korvi
