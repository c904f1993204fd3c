#include "greenery/maintenance/F_UdrzbaOpBrw.h"

#include <limits>

#include <QAction>
#include <QToolBar>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "dbaccess/tables/S_LockFile.h"
#include "greenery/maintenance/F_UdrzbaOpDlg.h"
#include "greenery/maintenance/R_UdrzbaBrwKit.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "layers/grf/I_GrfLayerState.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* OpTableCaption = "databázi operací údržby";

TWizardField& Column(TWizardFields& W, const char* Name) { return BrwColumn(W, Name); }

TGrfIdt OpKey(const TUdrzbaOpRec& Rec) { return TGrfIdt::Make(0, 0, Rec.Id, Rec.Order); }

}  // namespace

TUdrzbaOpBrw::TUdrzbaOpBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("UdrzbaOpBrw");
  setWindowTitle(QString::fromUtf8("Seznam operací údržby"));
  QToolBar* bar = Toolbar();
  auto add = [&](const char* Name, const char* Hint, void (TUdrzbaOpBrw::*Click)()) {
    return UdrzbaBrwButton(bar, Name, Hint, [this, Click] { (this->*Click)(); });
  };
  FShowBtn = add("ShowBtn", "Prohlížení záznamu", &TUdrzbaOpBrw::ShowBtnClick);
  FInsertBtn = add("InsertBtn", "Nový záznam", &TUdrzbaOpBrw::InsertBtnClick);
  FEditBtn = add("EditBtn", "Editace záznamu", &TUdrzbaOpBrw::EditBtnClick);
  FDeleteBtn = add("DeleteBtn", "Vymazání záznamu", &TUdrzbaOpBrw::DeleteBtnClick);
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (FEdit)
      EditBtnClick();
    else
      ShowBtnClick();
  });
}

TUdrzbaOpBrw::~TUdrzbaOpBrw() {
  if (FDb) FDb->Close();
}

TWizardFields TUdrzbaOpBrw::Wizards() {
  TWizardFields w(UdrzbaOpFields.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i].Name = UdrzbaOpFields[i].Name;
    // The decade fields and the stored terms are no columns of their own.
    w[i].Visible = wvNever;
  }
  for (const char* n : {"Order", "Firm", "Level", "NameLevel", "Operation", "PriceUM1", "Year", "Cetnost"})
    Column(w, n).Visible = wvShow;
  for (const char* n : {"Linkage", "NameCodebook", "Value", "PriceBySlope", "PriceUM2", "PriceUM3", "Comment",
                        "CreationTime", "CreationUser", "UpdateTime", "UpdateUser"})
    Column(w, n).Visible = wvHide;
  Column(w, "IdUdrzba").DataType = wtSpecial;
  Column(w, "Order").LinkIndex = "Id";
  Column(w, "Order").ReadOnly = true;
  Column(w, "Firm").DataType = wtSpecial;
  Column(w, "Level").DataType = wtGrfLevel;
  for (const char* n : {"Operation", "Comment", "CreationUser", "UpdateUser"}) {
    Column(w, n).Width = 100;
    Column(w, n).Alignment = waLeftJustify;
  }
  for (const char* n : {"Firm", "Operation", "Linkage", "NameCodebook", "Value", "PriceBySlope", "Year", "Cetnost",
                        "CreationUser", "UpdateUser"})
    Column(w, n).Agregation = agCase;
  for (const char* n : {"PriceUM1", "PriceUM2", "PriceUM3"}) Column(w, n).Agregation = agSum;
  const struct {
    const char* Name;
    TWizardDataType Type;
  } history[] = {{"CreationTime", wtCreationTime},
                 {"CreationUser", wtCreationUser},
                 {"UpdateTime", wtUpdateTime},
                 {"UpdateUser", wtUpdateUser}};
  for (const auto& h : history) {
    TWizardField& f = Column(w, h.Name);
    f.DataType = h.Type;
    f.ReadOnly = true;
    if (h.Type == wtCreationTime || h.Type == wtUpdateTime) f.Agregation = agInterval;
  }
  return w;
}

void TUdrzbaOpBrw::Warning(const std::string& Text) { MessageWarning(Text); }
void TUdrzbaOpBrw::Error(const std::string& Text) { MessageError(Text); }
bool TUdrzbaOpBrw::Question(const std::string& Text) { return MessageQuestion(Text); }
bool TUdrzbaOpBrw::RecordDialog(TUdrzbaOpRec& Rec, int Mode) { return TUdrzbaOpDlg::Execute(Rec, FNameUdr, Mode); }
void TUdrzbaOpBrw::Run(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, const std::string& Name,
                       const std::string& Caption) {
  InternalExecute(DataSource, Wizards, Name, "", Caption);
}

void TUdrzbaOpBrw::RangeApply(const Ref<IjivDataSource>& S) {
  if (FView || !S || S->GetActiveIndex() != "Id") return;
  S->RangeClear();
  S->RangeApplyF(TjivValues{TjivValue(static_cast<std::int64_t>(FId)), TjivValue(std::int64_t{0})},
                 TjivValues{TjivValue(static_cast<std::int64_t>(FId)),
                            TjivValue(static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()))});
}

void TUdrzbaOpBrw::RunExecute(std::int32_t Id, std::int32_t Firm, bool Editable, const std::string& GrfPassword,
                              const std::string& GrfTableName, const std::string& Database, const std::string& Session,
                              TjivTableOpenOptions Options, const std::string& FirmName, const std::string& AreaName) {
  TJivError error;
  const std::string table = GrfTableName + UdrzbaOpSuffix;
  FDb = TUdrzbaOpFile::Open(Options, TUdrzbaOpFile::TableInfo(), Session, Database, table, GrfPassword, error);
  if (!FDb) {
    MessageJivOpenError(OpTableCaption, Database, table, JivErrorText(error));
    return;
  }
  TWizardFields w = Wizards();
  Column(w, "IdUdrzba").Visible = wvNever;
  Column(w, "IdUdrzba").SearchConst = std::to_string(Id);
  Column(w, "Firm").Visible = wvNever;
  const std::string caption = "Seznam operací údržby  ( Údržba: " + std::to_string(Id) + " .. " + AreaName +
                              " /   Firma: " + FirmName + " )";
  FId = Id;
  FFirm = Firm;
  FNameUdr = AreaName;
  FEdit = Editable;
  if (FEdit) {
    // A synchronised table is changed only with the server's consent.
    std::string message;
    if (!UdrzbaSyncEditable(FDb->FetchDatabaseName(), FDb->FetchTableName(), message)) {
      Warning(message);
      FEdit = false;
    }
  }
  FView = false;
  FSelectMode = false;
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Id");
  RangeApply(list);
  Run(list, w, "UdrzbaOpBrw", caption);
}

void TUdrzbaOpBrw::Execute(std::int32_t Id, std::int32_t Firm, bool Editable, const std::string& GrfPassword,
                           const std::string& GrfTableName, const std::string& Database, const std::string& Session,
                           TjivTableOpenOptions Options, const std::string& FirmName, const std::string& AreaName) {
  TUdrzbaOpBrw brw(MainForm());
  brw.RunExecute(Id, Firm, Editable, GrfPassword, GrfTableName, Database, Session, Options, FirmName, AreaName);
}

void TUdrzbaOpBrw::RunReview(const std::string& GrfTableName, const std::string& GrfPassword) {
  TJivError error;
  FDb = TUdrzbaOpFile::Open(BrwReadOptions(), GrfTableName, GrfPassword, error);
  if (!FDb) {
    MessageJivOpenError(OpTableCaption, UdrzbaWorkDatabase(), GrfTableName + UdrzbaOpSuffix, JivErrorText(error));
    return;
  }
  TWizardFields w = Wizards();
  Column(w, "IdUdrzba").Visible = wvShow;
  Column(w, "IdUdrzba").LinkIndex = "Id";
  Column(w, "Order").LinkIndex.clear();
  for (const char* n : {"NameUdrzba", "Firm", "NameFirm"}) Column(w, n).Visible = wvShow;
  FId = FFirm = 0;
  FNameUdr.clear();
  FEdit = false;
  FSelectMode = false;
  FView = true;
  FDb->OpenFirm();
  FDb->OpenUdrzba();
  Run(FDb->FetchDataSource()->Duplicate(), w, "VUdrzbaOpBrw", "Seznam operací údržby");
}

void TUdrzbaOpBrw::Review(const std::string& GrfTableName, const std::string& GrfPassword) {
  TUdrzbaOpBrw brw(MainForm());
  brw.RunReview(GrfTableName, GrfPassword);
}

void TUdrzbaOpBrw::View(std::int32_t Id, std::int32_t Order, const std::string& AreaName,
                        const std::string& GrfTableName, const std::string& GrfPassword) {
  TJivError error;
  const Ref<IUdrzbaOpFile> ops =
      TUdrzbaOpFile::Open(BrwReadOptions(), GrfTableName, GrfPassword, error);
  if (!ops) {
    MessageJivOpenError(OpTableCaption, UdrzbaWorkDatabase(), GrfTableName + UdrzbaOpSuffix, JivErrorText(error));
    return;
  }
  TUdrzbaOpRec rec;
  const bool found = ops->ReadRec(Id, Order, rec, true);
  ops->Close();
  if (found) TUdrzbaOpDlg::Execute(rec, AreaName, TUdrzbaOpDlg::wcematShow);
}

void TUdrzbaOpBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  const bool selected = Grid()->IsSelected();
  FShowBtn->setVisible(true);
  FShowBtn->setEnabled(selected);
  for (QAction* a : {FInsertBtn, FEditBtn, FDeleteBtn}) a->setVisible(FEdit);
  FInsertBtn->setEnabled(FEdit);
  FEditBtn->setEnabled(FEdit && selected);
  FDeleteBtn->setEnabled(FEdit && selected);
}

bool TUdrzbaOpBrw::ReadSelected(TUdrzbaOpRec& Rec) {
  if (!FDataSource || !FDb) return false;
  TBrwRecBuf buf(FDataSource);
  if (!Grid()->GetSelected(buf.Data.data())) return false;
  return FDb->ReadRec(FDataSource->GetTrueValue(buf.Data.data(), "IdUdrzba").AsInteger(),
                      FDataSource->GetTrueValue(buf.Data.data(), "Order").AsInteger(), Rec, true);
}

void TUdrzbaOpBrw::Reread(const TUdrzbaOpRec& Rec) {
  if (!FDataSource) return;
  TBrwRecBuf buf(FDataSource);
  FDataSource->SetValue(buf.Data.data(), "IdUdrzba", TjivValue(Rec.Id));
  FDataSource->SetValue(buf.Data.data(), "Order", TjivValue(Rec.Order));
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
  RestartRecordCounter();
}

void TUdrzbaOpBrw::ShowBtnClick() {
  TUdrzbaOpRec rec;
  if (ReadSelected(rec)) RecordDialog(rec, TUdrzbaOpDlg::wcematShow);
}

void TUdrzbaOpBrw::InsertBtnClick() {
  if (!FEdit) return;
  TUdrzbaOpRec rec;
  rec.Id = FId;
  rec.IdPrice.Firm = FFirm;
  if (!RecordDialog(rec, TUdrzbaOpDlg::wcematCreate)) return;
  std::string message;
  std::int32_t order = 0;
  if (!FDb->UniqueOrder(FId, order, message)) {
    Warning(message);
    order = 0;
  }
  if (order == 0) {
    Error("Nepodařilo se určit nové pořadí!");
    return;
  }
  rec.Id = FId;
  rec.Order = order;
  if (!FDb->AddRec(rec)) {
    Error("Záznam se nepodařilo zapsat!");
    return;
  }
  Reread(rec);
}

void TUdrzbaOpBrw::EditBtnClick() {
  if (!FEdit) return;
  TUdrzbaOpRec rec;
  if (!ReadSelected(rec)) return;
  UdrzbaUnderLock(
      FDb->FetchDatabaseName(), FDb->FetchTableName(), OpKey(rec), "editace",
      "Záznam operace údržby " + UdrzbaOpKeyText(rec.Id, rec.Order), [this](const std::string& M) { Warning(M); },
      [this](const std::string& M) { Error(M); },
      [&] {
        if (!RecordDialog(rec, TUdrzbaOpDlg::wcematEdit)) return;
        if (FDb->WriteRec(rec, true, true))
          Reread(rec);
        else
          Error("Záznam se nepodařilo zapsat!");
      });
}

void TUdrzbaOpBrw::DeleteBtnClick() {
  if (!FEdit) return;
  TUdrzbaOpRec rec;
  if (!ReadSelected(rec)) return;
  const std::string key = UdrzbaOpKeyText(rec.Id, rec.Order);
  if (!Question("Vymazat záznam operace údržby " + key + "?")) return;
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Unlocked(FDb->FetchDatabaseName(), FDb->FetchTableName(), OpKey(rec), true)) {
    Warning("Záznam operace údržby " + key + " " + locks->LastMsg());
    return;
  }
  if (!FDb->DeleteRec(rec, true)) {
    Error("Záznam se nepodařilo vymazat!");
    return;
  }
  Reread(rec);
}

}  // namespace korvi
