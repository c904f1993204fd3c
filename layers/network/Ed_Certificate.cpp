#include "layers/network/Ed_Certificate.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "documents/S_DocumentLink.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/network/T_StreetNet.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* CertificateTable = "StreetNet_Cer";

QString CerQ(const std::string& S) { return QString::fromStdString(S); }
std::string CerS(const QString& Q) { return Q.toStdString(); }

std::string CerNominative(std::uint8_t Type) { return CertificateTypeNominative[Type == ctApproval ? 1 : 0]; }
std::string CerGenitive(std::uint8_t Type) { return CertificateTypeGenitive[Type == ctApproval ? 1 : 0]; }

std::string CerNetworkDb() {
  if (const Ref<ILayerStnRegister> stn = StnRegister()) return stn->NetworkDatabase();
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

QLineEdit* CerEdit(QWidget* Parent, const char* Name, bool ReadOnly = false) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(ReadOnly);
  return e;
}

QLabel* CerLabel(QWidget* Parent, const char* Name, const char* Text) {
  auto* l = new QLabel(QString::fromUtf8(Text), Parent);
  l->setObjectName(Name);
  return l;
}

// The list's names into the combo box, the item of Code chosen (none when no code matches).
void CerFillCombo(QComboBox* Box, const std::vector<std::string>& Lines, std::vector<std::int32_t>& Codes,
               std::int32_t Code) {
  std::vector<std::string> names;
  StnSplitCodeList(Lines, Codes, names);
  Box->clear();
  for (const std::string& n : names) Box->addItem(CerQ(n));
  int chosen = -1;
  for (std::size_t i = 0; i < Codes.size(); ++i)
    if (Codes[i] == Code) {
      chosen = int(i);
      break;
    }
  Box->setCurrentIndex(chosen);
}

}  // namespace

void StnSplitCodeList(const std::vector<std::string>& Lines, std::vector<std::int32_t>& Codes,
                      std::vector<std::string>& Names) {
  Codes.clear();
  Names.clear();
  for (const std::string& line : Lines) {
    const std::size_t eq = line.find('=');
    std::int32_t code = 0;
    if (!TryStrToInt(Trim(line.substr(0, eq)), code)) code = 0;
    Codes.push_back(code);
    Names.push_back(eq == std::string::npos ? std::string() : line.substr(eq + 1));
  }
}

TfrmCertificate::TfrmCertificate(QWidget* Owner, TMaskActionType ActionType, const TCertificateRec& Rec)
    : TxForm(Owner), FActionType(ActionType), FRec(Rec) {
  setObjectName("frmCertificate");
  setWindowTitle(QString::fromUtf8("Údaje osvědčení"));
  auto* root = new QVBoxLayout(this);

  pgcCertificate = new QTabWidget(this);
  pgcCertificate->setObjectName("pgcCertificate");
  sbxCommon = new QWidget(pgcCertificate);
  sbxCommon->setObjectName("sbxCommon");
  auto* common = new QFormLayout(sbxCommon);
  edtReferenceNumber = CerEdit(sbxCommon, "edtReferenceNumber");
  edtReferenceNumber->setMaxLength(40);
  edAuthority = new QComboBox(sbxCommon);
  edAuthority->setObjectName("edAuthority");
  edDivision = new QComboBox(sbxCommon);
  edDivision->setObjectName("edDivision");
  dedDate = CerEdit(sbxCommon, "dedDate");
  edtDescription = CerEdit(sbxCommon, "edtDescription");
  edtDescription->setMaxLength(100);
  edtPlace = CerEdit(sbxCommon, "edtPlace");
  edtPlace->setMaxLength(100);
  common->addRow(CerLabel(sbxCommon, "lblReferenceNumber", "Číslo jednací"), edtReferenceNumber);
  common->addRow(CerLabel(sbxCommon, "lblAuthority", "Vydal"), edAuthority);
  common->addRow(CerLabel(sbxCommon, "lblDivision", "Odbor"), edDivision);
  common->addRow(CerLabel(sbxCommon, "lblDate", "Datum vydání"), dedDate);
  common->addRow(CerLabel(sbxCommon, "lblDescription", "Popis listiny"), edtDescription);
  common->addRow(CerLabel(sbxCommon, "lblPlace", "Místo"), edtPlace);
  pgcCertificate->addTab(sbxCommon, QString::fromUtf8("Obecné"));

  sbxComment = new QWidget(pgcCertificate);
  sbxComment->setObjectName("sbxComment");
  auto* comment = new QVBoxLayout(sbxComment);
  memComment = new QPlainTextEdit(sbxComment);
  memComment->setObjectName("memComment");
  comment->addWidget(memComment);
  pgcCertificate->addTab(sbxComment, QString::fromUtf8("Poznámka"));

  sbxHistory = new QWidget(pgcCertificate);
  sbxHistory->setObjectName("sbxHistory");
  auto* history = new QGridLayout(sbxHistory);
  lblCreationUserName = CerLabel(sbxHistory, "lblCreationUserName", "Založil");
  edtCreationUserName = CerEdit(sbxHistory, "edtCreationUserName", true);
  lblCreationDate = CerLabel(sbxHistory, "lblCreationDate", "Datum založení");
  dedCreationTime = CerEdit(sbxHistory, "dedCreationTime", true);
  tedCreationTime = CerEdit(sbxHistory, "tedCreationTime", true);
  lblUpdateUserName = CerLabel(sbxHistory, "lblUpdateUserName", "Změnil");
  edtUpdateUserName = CerEdit(sbxHistory, "edtUpdateUserName", true);
  lblLastUpdate = CerLabel(sbxHistory, "lblLastUpdate", "Datum změny");
  dedUpdateTime = CerEdit(sbxHistory, "dedUpdateTime", true);
  tedUpdateTime = CerEdit(sbxHistory, "tedUpdateTime", true);
  history->addWidget(lblCreationUserName, 0, 0);
  history->addWidget(edtCreationUserName, 0, 1, 1, 2);
  history->addWidget(lblCreationDate, 1, 0);
  history->addWidget(dedCreationTime, 1, 1);
  history->addWidget(tedCreationTime, 1, 2);
  history->addWidget(lblUpdateUserName, 2, 0);
  history->addWidget(edtUpdateUserName, 2, 1, 1, 2);
  history->addWidget(lblLastUpdate, 3, 0);
  history->addWidget(dedUpdateTime, 3, 1);
  history->addWidget(tedUpdateTime, 3, 2);
  history->setRowStretch(4, 1);
  pgcCertificate->addTab(sbxHistory, QString::fromUtf8("Historie"));
  root->addWidget(pgcCertificate);

  auto* panel = new QHBoxLayout();
  tlbTools = new QToolBar(this);
  tlbTools->setObjectName("tlbTools");
  tlbTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  mniDocumentsShow = tlbTools->addAction(QString::fromUtf8("Prohlížení dokumentace"));
  mniDocumentsShow->setObjectName("mniDocumentsShow");
  mniDocumentsShow->setToolTip(QString::fromUtf8("Prohlížení dokumentace"));
  connect(mniDocumentsShow, &QAction::triggered, this, [this] { mniDocumentsShowClick(); });
  panel->addWidget(tlbTools);
  panel->addStretch(1);
  sbtClose = new QPushButton(QString::fromUtf8("Zavřít"), this);
  sbtClose->setObjectName("sbtClose");
  sbtOK = new QPushButton("OK", this);
  sbtOK->setObjectName("sbtOK");
  sbtOK->setDefault(true);
  sbtCancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  sbtCancel->setObjectName("sbtCancel");
  for (QPushButton* b : {sbtClose, sbtOK, sbtCancel}) panel->addWidget(b);
  root->addLayout(panel);
  connect(sbtClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(sbtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(sbtOK, &QPushButton::clicked, this, [this] {
    if (FormCloseQuery()) SetModalResult(mrOk);
  });
  resize(420, 300);
}

void TfrmCertificate::ShowWarning(const std::string& Text) { MessageWarning(Text); }
void TfrmCertificate::ShowError(const std::string& Text) { MessageError(Text); }

bool TfrmCertificate::Execute(TMaskActionType aActionType, TCertificateRec& aRec) {
  std::unique_ptr<TfrmCertificate> form;
  try {
    form = std::make_unique<TfrmCertificate>(MainForm(), aActionType, aRec);
    if (!form->ShowModalEx()) return false;
    aRec = form->Record();
    return true;
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& e) {
    // A message meant for the user shows as it is; anything else as the module's unexpected error.
    ShowDialogException("TfrmCertificate", e);
    return false;
  }
}

Ref<ICertificateFile> TfrmCertificate::OpenTable(const std::string& TypeGenitive) {
  const std::string db = CerNetworkDb();
  TJivError error;
  Ref<ICertificateFile> file = TCertificateFile::Open(db, CertificateTable, error);
  if (!file)
    throw EMsg("<B>Nepodařilo se otevřít číselník " + TypeGenitive + " ...</B><BR>Databáze: <I>" + db +
               "</I><BR>Soubor: <I>" + CertificateTable + "</I><BR>Popis chyby: <I>" + JivErrorText(error) +
               "</I>");
  return file;
}

void TfrmCertificate::View(TCertificateType aCertificateType, std::uint32_t aId) {
  try {
    TCertificateRec rec;
    const Ref<ICertificateFile> file = OpenTable(CerGenitive(aCertificateType));
    const bool found = file->RecordRead(aCertificateType, aId, rec);
    file->Close();
    if (!found) {
      MessageError("<B>Záznam se nepodařilo přečíst!</B><BR>Id: <I>" + std::to_string(aId) + "</I><BR>Databáze: <I>" +
                   CerNetworkDb() + "</I><BR>Soubor: <I>" + CertificateTable + "</I>");
      return;
    }
    TfrmCertificate form(MainForm(), matShow, rec);
    form.ShowModalEx();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ShowDialogException("TfrmCertificate", e);
  }
}

bool TfrmCertificate::ShowModalEx() {
  const std::string kind = CerGenitive(FRec.CertificateType);
  if (FActionType == matShow && !StnHasRight("Tools\\Stn\\ShowStreetlap")) {
    ShowWarning("Nemáte právo prohlížet záznam číselníku " + kind + "!<BR>Jednací číslo: " + FRec.ReferenceNumber);
    return false;
  }
  // Writing needs street editing (module 28) besides the right: asked here, where the dialog
  // would let the user change the record.
  if ((FActionType == matEdit || FActionType == matCreate) && !StnCanEdit("Tools\\Stn\\EditStreetlap")) {
    ShowWarning("Nemáte právo upravovat záznam číselníku " + kind + "!<BR>Jednací číslo: " + FRec.ReferenceNumber);
    return false;
  }
  return TxForm::ShowModalEx();
}

void TfrmCertificate::BeforeShowModal() {
  if (FActionType == matCreate) {
    FRec.Date = std::floor(Now());
    FRec.History.CreationTime = Now();
    if (const Ref<ISysAdminMgr> sys = TablesSysAdmin()) FRec.History.CreationUser = sys->ActiveUser();
    if (const Ref<IAsc> asc = TablesASC()) FRec.History.CreationTime = asc->ServerTime();
  }
  edtReferenceNumber->setText(CerQ(FRec.ReferenceNumber));
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  CerFillCombo(edAuthority, texts ? texts->AuthorityList() : std::vector<std::string>{}, FAuthorityCodes, FRec.Authority);
  CerFillCombo(edDivision, texts ? texts->DivisionList() : std::vector<std::string>{}, FDivisionCodes, FRec.Division);
  edtDescription->setText(CerQ(FRec.Description));
  edtPlace->setText(CerQ(FRec.Place));
  dedDate->setText(FRec.Date != 0 ? CerQ(DateToStr(FRec.Date)) : QString());
  memComment->setPlainText(CerQ(FRec.Comment));
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const THistoryRec& h = FRec.History;
  edtCreationUserName->setText(sys && h.CreationUser ? CerQ(sys->GetUserName(h.CreationUser)) : QString());
  edtUpdateUserName->setText(sys && h.UpdateUser ? CerQ(sys->GetUserName(h.UpdateUser)) : QString());
  dedCreationTime->setText(h.CreationTime != 0 ? CerQ(DateToStr(h.CreationTime)) : QString());
  tedCreationTime->setText(h.CreationTime != 0 ? CerQ(TimeToStr(h.CreationTime)) : QString());
  dedUpdateTime->setText(h.UpdateTime != 0 ? CerQ(DateToStr(h.UpdateTime)) : QString());
  tedUpdateTime->setText(h.UpdateTime != 0 ? CerQ(TimeToStr(h.UpdateTime)) : QString());
  UpdateControls();
  FormShow();
}

void TfrmCertificate::UpdateControls() {
  pgcCertificate->setCurrentIndex(0);
  const std::string kind = CerNominative(FRec.CertificateType);
  switch (FActionType) {
    case matShow: setWindowTitle(CerQ("Zobrazení údajů " + kind)); break;
    case matEdit: setWindowTitle(CerQ("Oprava údajů " + kind)); break;
    default:
      setWindowTitle(CerQ((FRec.CertificateType == ctApproval ? "Založení nové " : "Založení nového ") + kind));
      break;
  }
  sbtClose->setVisible(FActionType == matShow);
  sbtOK->setVisible(FActionType != matShow);
  sbtCancel->setVisible(FActionType != matShow);
  const THistoryRec& h = FRec.History;
  const bool updated = FActionType != matCreate && h.UpdateTime != 0 && h.UpdateTime != h.CreationTime;
  for (QWidget* w : std::initializer_list<QWidget*>{lblUpdateUserName, edtUpdateUserName, lblLastUpdate, dedUpdateTime,
                                                    tedUpdateTime})
    w->setVisible(updated);
  tedCreationTime->setVisible(FActionType != matCreate);
  const bool ro = FActionType == matShow;
  for (QLineEdit* e : {edtReferenceNumber, edtDescription, edtPlace, dedDate}) e->setReadOnly(ro);
  memComment->setReadOnly(ro);
  edAuthority->setEnabled(!ro);
  edDivision->setEnabled(!ro);
}

void TfrmCertificate::FormShow() {
  bool any = false;
  if (const Ref<IjivManager> jiv = TablesJIV()) {
    TJivError error;
    // The certificates' links lie beside their table, in the default session.
    const Ref<TDocumentLinkFile> docs = TDocumentLinkFile::Open(jiv->DefaultSession(), CerNetworkDb(),
                                                                std::string(CertificateTable) + "_Doc", "", false, error);
    any = docs && docs->AnyDoc(DocIdt());
  }
  mniDocumentsShow->setEnabled(any);
}

void TfrmCertificate::mniDocumentsShowClick() {
  TBrwDocumentLink::Execute(DocIdt(), CerNetworkDb(), std::string(CertificateTable) + "_Doc", "", false, ltStn, 4095,
                            TDocumentSiteTypes(1u << dstLocal));
}

void TfrmCertificate::Refuse(const std::string& Text, QWidget* Focus) {
  ShowWarning(Text);
  pgcCertificate->setCurrentIndex(0);
  Focus->setFocus();
}

bool TfrmCertificate::ReferenceExists(const std::string& ReferenceNumber, bool& TableFailed) {
  TableFailed = false;
  Ref<ICertificateFile> file;
  try {
    file = OpenTable(CerGenitive(FRec.CertificateType));
  } catch (const EMsg& e) {
    ShowError(e.what());
    TableFailed = true;
    return false;
  }
  const bool exists = file->RecordExists(TCertificateType(FRec.CertificateType), ReferenceNumber);
  file->Close();
  return exists;
}

bool TfrmCertificate::FormCloseQuery() {
  const std::string reference = CerS(edtReferenceNumber->text());
  if (reference.empty()) {
    Refuse("Číslo jednací musí být vyplněno.", edtReferenceNumber);
    return false;
  }
  if (FActionType == matCreate || (FActionType == matEdit && reference != FRec.ReferenceNumber)) {
    bool failed = false;
    const bool exists = ReferenceExists(reference, failed);
    // A table that does not open was reported; the dialog closes without the other checks.
    if (failed) return true;
    if (exists) {
      std::string kind = CerNominative(FRec.CertificateType);
      kind = AnsiUpperCase(kind.substr(0, 1)) + kind.substr(1);
      Refuse(kind + " se zadaným číslem jednacím již existuje.<BR>Zadejte prosím jiné číslo jednací.",
             edtReferenceNumber);
      return false;
    }
  }
  const std::string date = Trim(CerS(dedDate->text()));
  TDateTime value = 0;
  if (date.empty()) {
    Refuse("Datum vydání musí být vyplněn.", dedDate);
    return false;
  }
  if (!TryStrToDate(date, value)) {
    Refuse("Datum vydání je neplatný.<BR>Zadejte prosím datum znovu.", dedDate);
    return false;
  }
  return true;
}

bool TfrmCertificate::ModalResultOk(int ModalResult) {
  if (!TxForm::ModalResultOk(ModalResult)) return false;
  FRec.ReferenceNumber = CerS(edtReferenceNumber->text());
  if (const int a = edAuthority->currentIndex(); a >= 0 && std::size_t(a) < FAuthorityCodes.size())
    FRec.Authority = FAuthorityCodes[std::size_t(a)];
  if (const int d = edDivision->currentIndex(); d >= 0 && std::size_t(d) < FDivisionCodes.size())
    FRec.Division = FDivisionCodes[std::size_t(d)];
  FRec.Description = CerS(edtDescription->text());
  FRec.Place = CerS(edtPlace->text());
  TDateTime date = 0;
  if (TryStrToDate(Trim(CerS(dedDate->text())), date)) FRec.Date = date;
  FRec.Comment = CerS(memComment->toPlainText());
  const TDateTime created = FRec.History.CreationTime;
  FRec.History.UpdateTime = Now();
  StnStampHistory(FRec.History, false);
  if (FActionType == matCreate)
    FRec.History.CreationTime = FRec.History.UpdateTime;
  else
    FRec.History.CreationTime = created;
  return true;
}

}  // namespace korvi
