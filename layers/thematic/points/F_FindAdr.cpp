#include "layers/thematic/points/F_FindAdr.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <memory>

#include "layers/grf/I_NetworkLayers.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/thematic/points/O_AdrConnect.h"
#include "layers/thematic/points/S_LayerAdr.h"
#include "objects/I_ObjServices.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString QS(const char* Text) { return QString::fromUtf8(Text); }

Ref<ILayerComm> MapLayer(TLayerType Type) {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? layers->GetLayer(Type) : nullptr;
}

QLineEdit* NumberEdit(QWidget* Owner, const char* Name, int Length) {
  auto* e = new QLineEdit(Owner);
  e->setObjectName(Name);
  e->setMaxLength(Length);
  e->setAlignment(Qt::AlignRight);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  e->setFixedWidth(60);
  return e;
}

QToolButton* SpeedButton(QWidget* Owner, const char* Name, const char* Text, const char* Hint) {
  auto* b = new QToolButton(Owner);
  b->setObjectName(Name);
  b->setText(QS(Text));
  if (Hint) b->setToolTip(QS(Hint));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

TfrmFindAdr::TfrmFindAdr(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmFindAdr");
  // The class has no meta-object of its own: its placement and last search get their section by
  // name.
  FormStorage().SetSection("TfrmFindAdr");
  setWindowTitle(QS("Hledání adresy"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  auto* grid = new QGridLayout(this);
  auto* label1 = new QLabel(QS("Katastr"), this);
  label1->setObjectName("Label1");
  auto* label6 = new QLabel(QS("Popisné číslo"), this);
  label6->setObjectName("Label6");
  auto* label3 = new QLabel(QS("Ulice"), this);
  label3->setObjectName("Label3");
  auto* label4 = new QLabel(QS("Orientační číslo"), this);
  label4->setObjectName("Label4");

  cmbCad = new QLineEdit(this);
  cmbCad->setObjectName("cmbCad");
  cmbCad->setToolTip(QS("Katastr"));
  cmbCad->setMinimumWidth(180);
  cmbCadBtn = SpeedButton(this, "cmbCadButton", "...", "Katastr");
  ClearCadBtn = SpeedButton(this, "ClearCadBtn", "X", "Vyprázdnit údaje katastru a pop čísla");
  edtPop = NumberEdit(this, "edtPop", 5);
  edtSpc = new QLineEdit(this);
  edtSpc->setObjectName("edtSpc");
  edtSpc->setMaxLength(4);
  edtSpc->setFixedWidth(45);

  cmbUlice = new QLineEdit(this);
  cmbUlice->setObjectName("cmbUlice");
  cmbUlice->setToolTip(QS("Ulice"));
  cmbUlice->setMinimumWidth(180);
  cmbUliceBtn = SpeedButton(this, "cmbUliceButton", "...", "Ulice");
  ClearStrBtn = SpeedButton(this, "ClearStrBtn", "X", "Vyprázdnit údaje ulice a orientačního čísla");
  edtOri = NumberEdit(this, "edtOri", 5);
  edtPor = new QLineEdit(this);
  edtPor->setObjectName("edtPor");
  edtPor->setMaxLength(1);
  edtPor->setFixedWidth(45);

  auto row = [this](QWidget* A, QWidget* B) {
    auto* box = new QHBoxLayout;
    box->setSpacing(2);
    box->addWidget(A);
    if (B) box->addWidget(B);
    box->addStretch(1);
    return box;
  };
  grid->addWidget(label1, 0, 0);
  auto* cad = new QHBoxLayout;
  cad->setSpacing(2);
  cad->addWidget(cmbCad, 1);
  cad->addWidget(cmbCadBtn);
  cad->addWidget(ClearCadBtn);
  grid->addLayout(cad, 0, 1);
  grid->addWidget(label6, 1, 0);
  grid->addLayout(row(edtPop, edtSpc), 1, 1);
  grid->addWidget(label3, 2, 0);
  auto* str = new QHBoxLayout;
  str->setSpacing(2);
  str->addWidget(cmbUlice, 1);
  str->addWidget(cmbUliceBtn);
  str->addWidget(ClearStrBtn);
  grid->addLayout(str, 2, 1);
  grid->addWidget(label4, 3, 0);
  grid->addLayout(row(edtOri, edtPor), 3, 1);

  OkBtn = new QPushButton(QS("OK"), this);
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QS("Návrat"), this);
  CancelBtn->setObjectName("CancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  grid->addLayout(buttons, 4, 0, 1, 2);

  setTabOrder(cmbUlice, edtOri);
  setTabOrder(edtOri, edtPor);
  setTabOrder(edtPor, cmbCad);
  setTabOrder(cmbCad, edtPop);
  setTabOrder(edtPop, edtSpc);
  setTabOrder(edtSpc, OkBtn);
  setTabOrder(OkBtn, CancelBtn);

  connect(cmbCadBtn, &QToolButton::clicked, this, [this] { cmbCadButtonClick(); });
  connect(cmbUliceBtn, &QToolButton::clicked, this, [this] { cmbUliceButtonClick(); });
  connect(ClearCadBtn, &QToolButton::clicked, this, [this] { ClearCadBtnClick(); });
  connect(ClearStrBtn, &QToolButton::clicked, this, [this] { ClearStrBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { sbtOKClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  LoadStored();
}

TfrmFindAdr::~TfrmFindAdr() = default;

void TfrmFindAdr::LoadStored() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  const std::string s = FormStorage().Section();
  auto text = [&](QLineEdit* E, const char* Key) {
    E->setText(QString::fromStdString(cfg->ReadString(s, Key, "")));
  };
  text(cmbCad, "cmbCad.Text");
  text(cmbUlice, "cmbUlice.Text");
  text(edtOri, "edtOri.Text");
  text(edtPop, "edtPop.Text");
  text(edtPor, "edtPor.Text");
  text(edtSpc, "edtSpc.Text");
  FCadTag = cfg->ReadInteger(s, "cmbCad.Tag", 0);
  FStreetTag = cfg->ReadInteger(s, "cmbUlice.Tag", 0);
}

void TfrmFindAdr::SaveStored() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  const std::string s = FormStorage().Section();
  auto text = [&](QLineEdit* E, const char* Key) { cfg->WriteString(s, Key, E->text().toStdString()); };
  text(cmbCad, "cmbCad.Text");
  text(cmbUlice, "cmbUlice.Text");
  text(edtOri, "edtOri.Text");
  text(edtPop, "edtPop.Text");
  text(edtPor, "edtPor.Text");
  text(edtSpc, "edtSpc.Text");
  cfg->WriteInteger(s, "cmbCad.Tag", FCadTag);
  cfg->WriteInteger(s, "cmbUlice.Tag", FStreetTag);
}

void TfrmFindAdr::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  cmbUlice->setFocus();
}

void TfrmFindAdr::hideEvent(QHideEvent* Event) {
  SaveStored();
  TxForm::hideEvent(Event);
}

void TfrmFindAdr::Warning(const std::string& Text) {
  FLastWarning = Text;
  MessageWarning(Text);
}

void TfrmFindAdr::cmbCadButtonClick() {
  Ref<ILayerComm> layer = MapLayer(ltCad);
  Ref<ILayerAreaSelect> select = QueryInterface<ILayerAreaSelect>(layer);
  Ref<ILayerArea> area = QueryInterface<ILayerArea>(layer);
  if (!select || !area) {
    Warning("Vrstva katastrů není k dispozici");
    return;
  }
  std::int32_t number = FCadTag;
  if (!select->Select(number)) return;
  FCadTag = number;
  cmbCad->setText(QString::fromStdString(area->GetName(number, "")));
}

void TfrmFindAdr::cmbUliceButtonClick() {
  Ref<ILayerComm> layer = MapLayer(ltStn);
  Ref<ILayerStnRegister> reg = QueryInterface<ILayerStnRegister>(layer);
  Ref<ILayerStn> street = QueryInterface<ILayerStn>(layer);
  if (!reg || !street) {
    Warning("Vrstva uliční sítě není k dispozici");
    return;
  }
  std::int32_t number = FStreetTag;
  if (!reg->SelectStreet(number)) return;
  FStreetTag = number;
  cmbUlice->setText(QString::fromStdString(street->StreetName(number)));
}

void TfrmFindAdr::ClearCadBtnClick() {
  cmbCad->clear();
  edtPop->clear();
  edtSpc->clear();
}

void TfrmFindAdr::ClearStrBtnClick() {
  cmbUlice->clear();
  edtOri->clear();
  edtPor->clear();
}

void TfrmFindAdr::sbtOKClick() {
  FAdr.clear();
  FLastWarning.clear();
  const QString ori = edtOri->text().trimmed(), pop = edtPop->text().trimmed();
  if (ori.isEmpty() && pop.isEmpty()) {
    Warning("Není zadáno číslo popisné ani orientační");
    edtOri->setFocus();
    return;
  }
  // The edits take digits only, at most five: a number above the field's range finds nothing.
  auto number = [](const QString& T, bool& Fits) -> std::uint16_t {
    const unsigned v = T.isEmpty() ? 0u : T.toUInt();
    Fits = v <= 0xFFFFu;
    return static_cast<std::uint16_t>(Fits ? v : 0u);
  };
  bool oriFits = true, popFits = true;
  const std::uint16_t on = number(ori, oriFits), dn = number(pop, popFits);
  const QString por = edtPor->text();
  const char16_t seq = por.isEmpty() ? char16_t{0} : static_cast<char16_t>(por.at(0).unicode());
  TLayerAdr* layer = AdrLayerOfMap();
  if (layer && oriFits && popFits)
    layer->Find(cmbCad->text().toStdString(), dn, edtSpc->text().toStdString(), cmbUlice->text().toStdString(), on,
                seq, FAdr);
  if (FAdr.empty()) {
    QApplication::beep();
    return;
  }
  if (FAdr.size() > 1)
    Warning("Zadané podmínce vyhovuje více adres (" + std::to_string(FAdr.size()) + ")");
  SetModalResult(mrOk);
}

bool TfrmFindAdr::Execute(TAddressRec& Rec) {
  std::unique_ptr<TfrmFindAdr> form(new TfrmFindAdr(MainForm()));
  if (!form->ShowModalEx() || form->FAdr.empty()) return false;
  Rec = form->FAdr.front();
  return true;
}

}  // namespace korvi
