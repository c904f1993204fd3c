#include "layers/cadastre/register/F_IsknFind.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <vector>

#include "dbaccess/tables/F_BrwMulti.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString FindQ(const std::string& S) { return QString::fromStdString(S); }
QString FindQ(const char* S) { return QString::fromUtf8(S); }

QSpinBox* NumberEdit(const char* Name, int Max) {
  auto* e = new QSpinBox;
  e->setObjectName(Name);
  e->setRange(0, Max);
  e->setSpecialValueText(" ");
  e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  e->setMinimumWidth(90);
  return e;
}

// A read-only edit with the button that offers the areas.
QWidget* CadEdit(const char* Hint, QLineEdit*& Edit, QToolButton*& Button) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  Edit = new QLineEdit;
  Edit->setObjectName("crcCad");
  Edit->setReadOnly(true);
  Edit->setToolTip(FindQ(Hint));
  Edit->setMinimumWidth(220);
  Button = new QToolButton;
  Button->setObjectName("crcCadBtn");
  Button->setText(FindQ("..."));
  row->addWidget(Edit, 1);
  row->addWidget(Button);
  return box;
}

QHBoxLayout* Buttons(QPushButton*& Ok, QPushButton*& Cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  Ok = new QPushButton(FindQ("OK"));
  Ok->setObjectName("OkBtn");
  Ok->setDefault(true);
  Cancel = new QPushButton(FindQ("Návrat"));
  Cancel->setObjectName("CancelBtn");
  row->addWidget(Ok);
  row->addWidget(Cancel);
  return row;
}

}  // namespace

std::string IsknKatuzeName(std::uint32_t Code) {
  if (Code == 0) return {};
  return tIsknCodebook::GetText(btKATUZE, nullptr, "", std::to_string(Code));
}

bool SelectKatuze(std::uint32_t& Code) {
  const Ref<IjivTable> katuze = OpenIsknTable(btKATUZE, false, true);
  if (!katuze) {
    MessageError("Chyba otevření tabulky: KATUZE !");
    return false;
  }
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(katuze->GetRecordSize()), 0);
  const bool chosen = TBrowserDlg::Select(katuze, GetIsknWizardFld(btKATUZE), "PAR_KATUZE", "",
                                          "Seznam katastrů ( ISKN )", rec.data());
  if (chosen) Code = static_cast<std::uint32_t>(katuze->GetValue(rec.data(), "KOD").AsInt64());
  katuze->RecordNull(rec.data());
  return chosen;
}

bool SelectKatuzeMulti(std::vector<tKatuze>& Areas) {
  Areas.clear();
  const Ref<IjivManager> jiv = TablesJIV();
  // The stored form decides which of the program's fields the list can show.
  const Ref<IjivTable> stored = OpenIsknTable(btKATUZE, false, true);
  if (!jiv || !stored) return false;
  const TjivFields all = GetIsknFieldsSel(btKATUZE, true);
  const TjivFields fields = FilterFields(stored, all, static_cast<int>(all.size()) - 1);
  stored->Close();
  const std::string database = IsknDatabase();
  const TjivIndices indices = GetIsknIndices(btKATUZE);
  Ref<IjivTable> katuze;
  try {
    katuze = jiv->TableOpen(jiv->DefaultSession(), database, BlockTypeName(btKATUZE), "", fields, indices,
                            IsknTableInfo(false), TjivTableOpenOptions{ooTestFields, ooTestIndices}, nullptr, nullptr);
  } catch (...) {
    katuze = nullptr;
  }
  if (!katuze) return false;
  const Ref<IjivTable> chosenRows = OpenIsknTempTable(database, BlockTypeName(btKATUZE), fields, indices);
  if (!chosenRows) {
    katuze->Close();
    return false;
  }
  const TWizardFields allColumns = GetIsknWizardFld(btKATUZE);
  const TWizardFields listed = FilterWizardFld(katuze, allColumns, static_cast<int>(allColumns.size()) - 1);
  const TWizardFields columns = AddSelectWizard(listed, static_cast<int>(listed.size()) - 1);
  const bool chosen = TbrwMulti::MultiSelect(Ref<IjivDataSource>(katuze), Ref<IjivDataSource>(chosenRows), columns,
                                             "PAR_KATUZE_MULTI", "", "Seznam katastrů ( ISKN )");
  if (chosen) {
    // The chosen rows in one batch; a batch shorter than the table's count gives nothing.
    const int count = chosenRows->GetRecordCount();
    const std::size_t size = static_cast<std::size_t>(chosenRows->GetRecordSize());
    std::vector<std::uint8_t> block(size * static_cast<std::size_t>(std::max(count, 1)), 0);
    int read = 0;
    chosenRows->First();
    if (count > 0) chosenRows->RecordsRead(block.data(), count, read, false, rdForward);
    if (read == count)
      for (int i = 0; i < read; ++i)
        Areas.push_back(tIsknCodebook::GetKatuzeLogicRec(chosenRows, block.data() + size * static_cast<std::size_t>(i)));
    chosenRows->RecordsNullDynFields(block.data(), read);
  }
  chosenRows->Close();
  katuze->Close();
  return chosen;
}

// ---- the parcel search ---------------------------------------------------------------------------

TfrmFindPar::TfrmFindPar(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmFindPar");
  setWindowTitle(FindQ("Hledání parcely"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(FindQ("Katastr :"), CadEdit("Katastr", crcCad, crcCadBtn));
  layout->addLayout(form);
  auto* number = new QGroupBox(FindQ("Parcelní číslo "));
  auto* numbers = new QFormLayout(number);
  numKmen = NumberEdit("numKmen", std::numeric_limits<std::int32_t>::max());
  numPod = NumberEdit("numPod", 65535);
  numDil = NumberEdit("numDil", 255);
  numbers->addRow(FindQ("Kmen :"), numKmen);
  numbers->addRow(FindQ("Podlomení :"), numPod);
  numbers->addRow(FindQ("Díl :"), numDil);
  cmbDruh = new QComboBox;
  cmbDruh->setObjectName("cmbDruh");
  numbers->addRow(FindQ("Druh :"), cmbDruh);
  layout->addWidget(number);
  layout->addLayout(Buttons(OkBtn, CancelBtn));
  connect(crcCadBtn, &QToolButton::clicked, this, [this] { crcCadButtonClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  resize(sizeHint());
}

void TfrmFindPar::FormShow() {
  cmbDruh->clear();
  for (std::uint8_t k : {std::uint8_t{1}, std::uint8_t{2}})
    cmbDruh->addItem(FindQ(ParcelKindName(static_cast<tDruhCislovaniPar>(k))), static_cast<int>(k));
  cmbDruh->setCurrentIndex(1);
  FPlotID.CadNumber = ChosenCad;
  cmbDruh->setEnabled(FIskn && FCisDruh);
  if (FIskn && ChosenCad != 0) {
    crcCad->setText(FindQ(IsknKatuzeName(static_cast<std::uint32_t>(ChosenCad))));
    crcCadBtn->setEnabled(false);
    numKmen->setFocus();
  }
}

void TfrmFindPar::crcCadButtonClick() {
  std::uint32_t code = 0;
  if (!SelectKatuze(code)) return;
  FPlotID.CadNumber = static_cast<std::int32_t>(code);
  crcCad->setText(FindQ(IsknKatuzeName(code)));
}

void TfrmFindPar::OkBtnClick() {
  if (FPlotID.CadNumber == 0) {
    MessageInfo("Katastr nebyl zadán !");
    return;
  }
  FPlotID.PlotNumber.Make(static_cast<std::uint32_t>(numKmen->value()), static_cast<std::uint16_t>(numPod->value()),
                          static_cast<std::uint8_t>(numDil->value()));
  ChosenCad = FPlotID.CadNumber;
  accept();
}

bool TfrmFindPar::Run(TfrmFindPar& Dlg, tPlotID& aPlotID) {
  Dlg.FormShow();
  if (Dlg.exec() != QDialog::Accepted) return false;
  aPlotID = Dlg.FPlotID;
  return true;
}

bool TfrmFindPar::Execute(std::int32_t KatuzeKod, tPlotID& aPlotID) {
  TfrmFindPar dlg(MainForm());
  dlg.ChosenCad = KatuzeKod;
  return Run(dlg, aPlotID);
}

bool TfrmFindPar::Execute(std::int32_t KatuzeKod, tPlotID& aPlotID, std::uint8_t& DruhCisPar) {
  TfrmFindPar dlg(MainForm());
  dlg.ChosenCad = KatuzeKod;
  dlg.FCisDruh = true;
  if (!Run(dlg, aPlotID)) return false;
  DruhCisPar = static_cast<std::uint8_t>(dlg.cmbDruh->currentData().toInt());
  return true;
}

bool TfrmFindPar::Execute(tPlotID& aPlotID, std::uint8_t& DruhCisPar) { return Execute(0, aPlotID, DruhCisPar); }

// ---- the title deed search -----------------------------------------------------------------------

std::uint32_t& TfrmFindLV::LastCad() {
  static std::uint32_t code = 0;
  return code;
}

TfrmFindLV::TfrmFindLV(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmFindLV");
  setWindowTitle(FindQ("Hledání listu vlastnictví"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(FindQ("Katastr :"), CadEdit("Katastr", crcCad, crcCadBtn));
  numLV = NumberEdit("numLV", std::numeric_limits<std::int32_t>::max());
  form->addRow(FindQ("List vlastnictví :"), numLV);
  layout->addLayout(form);
  layout->addLayout(Buttons(OkBtn, CancelBtn));
  connect(crcCadBtn, &QToolButton::clicked, this, [this] { crcCadButtonClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  resize(sizeHint());
}

void TfrmFindLV::FormShow() {
  FCadNumber = LastCad();
  if (FCadNumber != 0) crcCad->setText(FindQ(IsknKatuzeName(FCadNumber)));
  numLV->setFocus();
}

void TfrmFindLV::crcCadButtonClick() {
  std::uint32_t code = 0;
  if (!SelectKatuze(code)) return;
  FCadNumber = code;
  crcCad->setText(FindQ(IsknKatuzeName(code)));
}

void TfrmFindLV::OkBtnClick() {
  if (FCadNumber == 0) {
    MessageInfo("Katastr nebyl zadán !");
    return;
  }
  LastCad() = FCadNumber;
  accept();
}

bool TfrmFindLV::Execute(std::uint32_t& CadNumber, std::int32_t& LV) {
  TfrmFindLV dlg(MainForm());
  dlg.FormShow();
  if (dlg.exec() != QDialog::Accepted) return false;
  CadNumber = dlg.FCadNumber;
  LV = dlg.numLV->value();
  return true;
}

// ---- the entitled persons of a title deed --------------------------------------------------------

std::string VlaLVText(const std::string& TelID) {
  const Ref<IjivTable> vla = OpenIsknTable(btVLA, false, true);
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, true);
  if (!vla || !opsub) return {};
  const Ref<IjivTable> par = OpenIsknTable(btPAR, false, true);
  const bool anonymised = IsAnonymisedTable(par);
  std::vector<tVlaId> ids = tVlaParData::GetVlaIds(vla, TelID);
  tVlaParData::SortVlaID(ids, "30");
  std::string text;
  for (const tVlaId& v : ids) {
    std::string line = tVlaParData::OpSubNameAddress(opsub, v.OpSub, anonymised, IsknBirthNumberRight(), true);
    for (std::size_t p; (p = line.find("\n\r")) != std::string::npos;) line.replace(p, 2, ", ");
    // A subject without an address (a joint property) ends with its name.
    while (line.size() >= 2 && line.compare(line.size() - 2, 2, ", ") == 0) line.resize(line.size() - 2);
    if (v.PodilJme > 0) line += "  (" + std::to_string(v.PodilCit) + "/" + std::to_string(v.PodilJme) + ")";
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

TfrmVlaLV::TfrmVlaLV(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmVlaLV");
  setWindowTitle(FindQ("Oprávněné osoby na listu vlastnictví"));
  resize(620, 320);
  auto* layout = new QVBoxLayout(this);
  sttLV = new QLabel;
  sttLV->setObjectName("sttLV");
  sttKat = new QLabel;
  sttKat->setObjectName("sttKat");
  auto* head = new QFormLayout;
  head->addRow(FindQ("List vlastnictví :"), sttLV);
  head->addRow(FindQ("Katastr :"), sttKat);
  layout->addLayout(head);
  redVlast = new QTextEdit;
  redVlast->setObjectName("redVlast");
  redVlast->setReadOnly(true);
  layout->addWidget(redVlast, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  sbtZavrit = new QPushButton(FindQ("Zavřít"));
  sbtZavrit->setObjectName("sbtZavrit");
  row->addWidget(sbtZavrit);
  layout->addLayout(row);
  connect(sbtZavrit, &QPushButton::clicked, this, [this] { accept(); });
}

void TfrmVlaLV::FormShow() {
  redVlast->setPlainText(FindQ(VlaLVText(FTelID)));
  sbtZavrit->setFocus();
}

void TfrmVlaLV::Execute(const std::string& TelID, std::int32_t LV, std::uint32_t Kat) {
  TfrmVlaLV dlg(MainForm());
  dlg.FTelID = TelID;
  dlg.sttLV->setText(FindQ(std::to_string(LV)));
  dlg.sttKat->setText(FindQ(" " + IsknKatuzeName(Kat)));
  dlg.FormShow();
  dlg.exec();
}

}  // namespace korvi
