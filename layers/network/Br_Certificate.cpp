#include "layers/network/Br_Certificate.h"

#include <QKeySequence>
#include <QToolBar>

#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/Br_StnBase.h"
#include "layers/network/Ed_Certificate.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/network/S_DecreeFile.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* BrwCerTable = "StreetNet_Cer";
constexpr const char* BrwCerDecreeTable = "StreetNet_Dcr";
constexpr const char* BrwCerApprovalTable = "StreetNet_Apr";
constexpr const char* BrwCerTypeFilter = "BrwCertificate";

std::string CerNetworkDatabase() {
  if (const Ref<ILayerStnRegister> stn = StnRegister()) return stn->NetworkDatabase();
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

std::string BrwCerGenitive(TCertificateType Type) { return CertificateTypeGenitive[Type == ctApproval ? 1 : 0]; }
// The delete question names the type in the nominative ("rozhodnutí", "kolaudace").
std::string BrwCerNominative(TCertificateType Type) { return CertificateTypeNominative[Type == ctApproval ? 1 : 0]; }

std::string BrwCerMessage(const char* Head, const char* Label, const std::string& Value, const std::string& Db) {
  return std::string("<B>") + Head + "</B><BR>" + Label + ": <I>" + Value + "</I><BR>Databáze: <I>" + Db +
         "</I><BR>Soubor: <I>" + BrwCerTable + "</I>";
}

// A record buffer of the data source; the texts its slots hold are given back with it.
class TCerRecBuf {
public:
  explicit TCerRecBuf(const Ref<IjivDataSource>& Source)
      : FSource(Source), FBuf(std::size_t(Source ? Source->GetRecordSize() : 0), 0) {}
  ~TCerRecBuf() {
    if (FSource && !FBuf.empty()) FSource->RecordNull(FBuf.data());
  }
  TCerRecBuf(const TCerRecBuf&) = delete;
  TCerRecBuf& operator=(const TCerRecBuf&) = delete;
  void* Data() { return FBuf.data(); }

private:
  Ref<IjivDataSource> FSource;
  std::vector<std::uint8_t> FBuf;
};

}  // namespace

TBrwCertificateFile::TBrwCertificateFile(QWidget* Owner, TCertificateType CertificateType, bool Editable)
    : TBrowserDlg(Owner), FCertificateType(CertificateType), FEditable(Editable) {
  setObjectName("BrwCertificateFile");
  auto add = [this](const char* Name, const char* Caption, const QKeySequence& Key) {
    QAction* a = Toolbar()->addAction(QString::fromUtf8(Caption));
    a->setObjectName(Name);
    a->setToolTip(QString::fromUtf8(Caption));
    a->setStatusTip(a->toolTip());
    a->setShortcut(Key);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
  };
  FShowAct = add("ShowAct", "Prohlížení záznamu", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  FEditAct = add("EditAct", "Editace záznamu", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  FAddAct = add("AddAct", "Přidání záznamu", QKeySequence(Qt::Key_Insert));
  FDeleteAct = add("DeleteAct", "Vymazání záznamu", QKeySequence(Qt::Key_Delete));
  FDocumentsShowAct = add("DocumentsShowAct", "Prohlížení dokumentace", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
  FDocumentsEditAct = add("DocumentsEditAct", "Editace dokumentace", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  connect(FShowAct, &QAction::triggered, this, [this] { ShowClick(); });
  connect(FEditAct, &QAction::triggered, this, [this] { EditClick(); });
  connect(FAddAct, &QAction::triggered, this, [this] { AddClick(); });
  connect(FDeleteAct, &QAction::triggered, this, [this] { DeleteClick(); });
  connect(FDocumentsShowAct, &QAction::triggered, this, [this] { DocumentsShowClick(); });
  connect(FDocumentsEditAct, &QAction::triggered, this, [this] { DocumentsEditClick(); });
}

TBrwCertificateFile::~TBrwCertificateFile() {
  RemoveTypeFilter();
  if (FDbFile) FDbFile->Close();
}

std::string TBrwCertificateFile::Caption() const { return "Číselník " + BrwCerGenitive(FCertificateType); }
std::string TBrwCertificateFile::DatabaseName() const {
  return FDbFile ? FDbFile->FetchDatabaseName() : CerNetworkDatabase();
}

bool TBrwCertificateFile::Prepare() {
  if (!StnHasRight("Tools\\Stn\\ShowStreetLap")) {
    ShowWarning("Nemáte právo prohlížet číselník " + BrwCerGenitive(FCertificateType) + "!");
    return false;
  }
  const std::string db = CerNetworkDatabase();
  TJivError error;
  FDbFile = TCertificateFile::Open(db, BrwCerTable, error);
  if (!FDbFile) {
    MessageJivOpenError("číselník " + BrwCerGenitive(FCertificateType), db, BrwCerTable, JivErrorText(error));
    return false;
  }
  return true;
}

TWizardFields TBrwCertificateFile::TypeWizards() const {
  TWizardFields w = CertificateWizards;
  for (TWizardField& f : w)
    if (f.Name == "CertificateType") f.SearchConst = std::to_string(int(FCertificateType));
  return w;
}

bool TBrwCertificateFile::ApplyTypeFilter() {
  if (!FDbFile) return false;
  FFiltered = FDbFile->FetchDataSource()->FilterApply(BrwCerTypeFilter,
                                                      "CertificateType = " + std::to_string(int(FCertificateType)));
  return FFiltered;
}

void TBrwCertificateFile::RemoveTypeFilter() {
  if (FFiltered && FDbFile) FDbFile->FetchDataSource()->FilterRemove(BrwCerTypeFilter);
  FFiltered = false;
}

void TBrwCertificateFile::ShowList() {
  if (!FDbFile || !ApplyTypeFilter()) return;
  Show(FDbFile->FetchDataSource(), TypeWizards(), BrwCerTable, "", Caption());
}

void TBrwCertificateFile::Execute(TCertificateType aCertificateType, bool aEditable) {
  TBrwCertificateFile dlg(MainForm(), aCertificateType, aEditable);
  if (!dlg.Prepare() || !dlg.ApplyTypeFilter()) return;
  dlg.InternalExecute(dlg.FDbFile->FetchDataSource(), dlg.TypeWizards(), BrwCerTable, "", dlg.Caption());
  dlg.RemoveTypeFilter();
}

bool TBrwCertificateFile::Select(TCertificateType aCertificateType, TCertificateRec& aRec) {
  TBrwCertificateFile dlg(MainForm(), aCertificateType, false);
  if (!dlg.Prepare() || !dlg.ApplyTypeFilter()) return false;
  const Ref<IjivDataSource> ds = dlg.FDbFile->FetchDataSource();
  TCerRecBuf buf(ds);
  const bool chosen = dlg.InternalSelect(ds, dlg.TypeWizards(), BrwCerTable, "", dlg.Caption(), buf.Data());
  dlg.RemoveTypeFilter();
  if (!chosen) return false;
  TCertificateRec rec;
  if (!dlg.FDbFile->RecordRead(aCertificateType, std::uint32_t(StnFieldInt(ds, buf.Data(), "Id")), rec)) {
    dlg.ShowError(BrwCerMessage("Záznam se nepodařilo přečíst!", "Číslo jednací", "???", dlg.DatabaseName()));
    return false;
  }
  aRec = rec;
  return true;
}

bool TBrwCertificateFile::FocusedCertificate(TCertificateRec& Rec, bool Messages) {
  if (!FDataSource || !FDbFile || !Grid()->IsSelected()) return false;
  TCerRecBuf buf(FDataSource);
  const bool read = Grid()->GetRecord(Grid()->FocusedNode(), buf.Data()) &&
                    FDbFile->RecordRead(FCertificateType, std::uint32_t(StnFieldInt(FDataSource, buf.Data(), "Id")), Rec);
  if (!read && Messages)
    ShowError(BrwCerMessage("Záznam se nepodařilo přečíst!", "Číslo jednací", "???", DatabaseName()));
  return read;
}

std::int32_t TBrwCertificateFile::FocusedDocuments() {
  if (!FDataSource || !Grid()->IsSelected()) return 0;
  TCerRecBuf buf(FDataSource);
  if (!Grid()->GetRecord(Grid()->FocusedNode(), buf.Data())) return 0;
  return StnFieldInt(FDataSource, buf.Data(), "Documents");
}

void TBrwCertificateFile::UpdateActions() {
  TBrowserDlg::UpdateActions();
  const bool focused = Grid()->IsSelected();
  FShowAct->setEnabled(focused);
  for (QAction* a : {FEditAct, FAddAct, FDeleteAct, FDocumentsEditAct}) a->setVisible(!FSelectMode);
  FEditAct->setEnabled(FEditable && focused);
  FAddAct->setEnabled(FEditable);
  FDeleteAct->setEnabled(FEditable && focused);
  FDocumentsEditAct->setEnabled(FEditable && focused);
  FDocumentsShowAct->setEnabled(focused && FocusedDocuments() > 0);
}

void TBrwCertificateFile::AfterWrite(const TCertificateRec& Rec) {
  (void)Rec;
  Grid()->RereadRecords();
  UpdateActions();
  RestartRecordCounter();
}

void TBrwCertificateFile::ShowClick() {
  TCertificateRec rec;
  if (!FocusedCertificate(rec, true)) return;
  RunCertificate(matShow, rec);
}

void TBrwCertificateFile::EditClick() {
  TCertificateRec rec;
  if (FSelectMode || !FEditable || !FocusedCertificate(rec, true)) return;
  if (!RunCertificate(matEdit, rec)) return;
  if (!FDbFile->RecordWrite(rec)) {
    ShowError(BrwCerMessage("Záznam se nepodařilo zapsat!", "Číslo jednací", rec.ReferenceNumber, DatabaseName()));
    return;
  }
  AfterWrite(rec);
}

void TBrwCertificateFile::AddClick() {
  if (FSelectMode || !FEditable || !FDbFile) return;
  TCertificateRec rec;
  rec.CertificateType = FCertificateType;
  if (!RunCertificate(matCreate, rec)) return;
  rec.CertificateType = FCertificateType;
  rec.Id = std::uint32_t(FDbFile->GetLastId(FCertificateType));
  if (rec.Id == 0 || !FDbFile->RecordWrite(rec)) {
    ShowError(BrwCerMessage("Záznam se nepodařilo zapsat!", "Číslo jednací", rec.ReferenceNumber, DatabaseName()));
    return;
  }
  AfterWrite(rec);
}

void TBrwCertificateFile::DeleteClick() {
  TCertificateRec rec;
  if (FSelectMode || !FEditable || !FocusedCertificate(rec, true)) return;
  if (!AskQuestion("Chcete odstranit " + BrwCerNominative(FCertificateType) + " s číslem jednacím \"" + rec.ReferenceNumber +
                   "\"?"))
    return;
  const Ref<IArchiveMgr> archive = TablesArchive();
  const std::string db = DatabaseName();
  if (archive) archive->MemoryBegin("vymazání " + BrwCerGenitive(FCertificateType), db);
  bool deleted = false;
  try {
    // The old record for the archive as the table stores it, read before it goes.
    const Ref<IjivDataSource> ds = FDbFile->FetchDataSource();
    TCerRecBuf old(ds);
    const bool haveOld = Grid()->GetRecord(Grid()->FocusedNode(), old.Data());
    deleted = FDbFile->RecordDelete(FCertificateType, rec.Id);
    if (deleted) {
      if (archive && haveOld) archive->MemoryDb(ds, TGrfIdt{}, old.Data(), nullptr);
      // The laps' decision lists let the certificate go with it: decisions refer to decrees,
      // final approvals to approvals.
      TJivError error;
      if (FCertificateType == ctApproval) {
        if (const Ref<IApprovalFile> approvals = TApprovalFile::Open(db, BrwCerApprovalTable, error)) {
          approvals->RecordsDeleteCertificate(rec.Id);
          approvals->Close();
        }
      } else if (const Ref<IDecreeFile> decrees = TDecreeFile::Open(db, BrwCerDecreeTable, error)) {
        decrees->RecordsDeleteCertificate(rec.Id);
        decrees->Close();
      }
    }
  } catch (...) {
    if (archive) archive->MemoryEnd();
    throw;
  }
  if (archive) archive->MemoryEnd();
  if (!deleted) {
    ShowError(BrwCerMessage("Záznam se nepodařilo smazat!", "číslo jednací", rec.ReferenceNumber, db));
    return;
  }
  AfterWrite(rec);
}

void TBrwCertificateFile::DocumentsShowClick() {
  if (FocusedDocuments() <= 0) return;
  RunDocuments(false);
}

void TBrwCertificateFile::DocumentsEditClick() {
  if (FSelectMode || !FEditable || !Grid()->IsSelected()) return;
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("editace dokumentace", DatabaseName());
  try {
    RunDocuments(true);
  } catch (...) {
    if (archive) archive->MemoryEnd();
    throw;
  }
  if (archive) archive->MemoryEnd();
  Grid()->RereadRecords();
  UpdateActions();
}

bool TBrwCertificateFile::RunCertificate(TMaskActionType ActionType, TCertificateRec& Rec) {
  return TfrmCertificate::Execute(ActionType, Rec);
}

bool TBrwCertificateFile::AskQuestion(const std::string& Text) { return MessageQuestion(Text); }
void TBrwCertificateFile::ShowWarning(const std::string& Text) { MessageWarning(Text); }
void TBrwCertificateFile::ShowError(const std::string& Text) { MessageError(Text); }

void TBrwCertificateFile::RunDocuments(bool Editable) {
  TCerRecBuf buf(FDataSource);
  if (!Grid()->GetRecord(Grid()->FocusedNode(), buf.Data())) return;
  const auto id = std::uint32_t(StnFieldInt(FDataSource, buf.Data(), "Id"));
  TBrwDocumentLink::Execute(CertificateDocIdt(FCertificateType, id), DatabaseName(),
                            std::string(BrwCerTable) + "_Doc", "", Editable, ltStn, 4095,
                            TDocumentSiteTypes(1u << dstLocal));
}

}  // namespace korvi
