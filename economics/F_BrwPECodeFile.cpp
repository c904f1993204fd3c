#include "economics/F_BrwPECodeFile.h"

#include <QShowEvent>

#include "dbaccess/R_JIV.h"
#include "dbaccess/T_JivBrowser.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "ui/R_Msg.h"

namespace korvi {

TBrwPECodeFile::TBrwPECodeFile(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("BrwPECodeFile");
  setWindowTitle(QString::fromUtf8("Číselník PE"));
  // Picking, a double click confirms the code; browsing, it does nothing.
  Grid()->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (Node && FSelectMode) OkBtnClick();
  };
}

TBrwPECodeFile::~TBrwPECodeFile() {
  if (FPECodeFile) FPECodeFile->Close();
}

bool TBrwPECodeFile::OpenList(const std::string& aName) {
  TJivError error;
  const std::string database = PEDatabaseName();
  FPECodeFile = TPECodeFile::Open(ftUndetermined, database, PECodeTableName, PECodeFileReadOptions(), error);
  if (!FPECodeFile) {
    MessageJivOpenError(PECodeOpenSubject, database, PECodeTableName, JivErrorText(error));
    return false;
  }
  FName = aName;
  FCaption = FPECodeFile->CodeCaption(aName);
  return true;
}

void TBrwPECodeFile::RangeApply(const Ref<IjivDataSource>& DataSource) {
  DataSource->RangeClear();
  const std::string index = DataSource->GetActiveIndex();
  // A range on the list's name alone: the first key field of both indices.
  if (SameText(index, "Number") || SameText(index, "Code")) DataSource->RangeApplyF({FName}, {FName});
}

void TBrwPECodeFile::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  // The list opens sorted by the outside system's code.
  if (Grid()->DataSource() && !SameText(Grid()->DataSource()->GetActiveIndex(), "Code")) Grid()->ChangeIndex("Code");
  UpdateActions();
}

void TBrwPECodeFile::RunSeznam(const std::string& aName) {
  if (!OpenList(aName)) return;
  TWizardFields w = PECodeFileWizardFields();
  BrwColumn(w, "Name").SearchConst = aName;
  const Ref<IjivDataSource> list = FPECodeFile->FetchDataSource()->Duplicate();
  InternalExecute(list, w, "SCodeFile_PECO\\" + aName, "", FCaption);
}

bool TBrwPECodeFile::RunVyber(const std::string& aName, std::int32_t& oNumber, std::string& oContent) {
  if (!OpenList(aName)) return false;
  TWizardFields w = PECodeFileWizardFields();
  BrwColumn(w, "Name").SearchConst = aName;
  const Ref<IjivDataSource> list = FPECodeFile->FetchDataSource()->Duplicate();
  TBrwRecBuf chosen(list);
  list->SetValue(chosen.Data.data(), "Name", TjivValue(aName));
  if (!InternalSelect(list, w, "CodeFile_PECO\\" + aName, "", FCaption, chosen.Data.data())) return false;
  // A record of another list (none chosen at all) is no pick.
  if (!SameText(list->GetTrueValue(chosen.Data.data(), "Name").AsString(), aName)) return false;
  oNumber = list->GetTrueValue(chosen.Data.data(), "Number").AsInteger();
  oContent = list->GetTrueValue(chosen.Data.data(), "Content").AsString();
  return true;
}

void TBrwPECodeFile::Seznam(const std::string& aName) {
  TBrwPECodeFile dlg(MainForm());
  dlg.RunSeznam(aName);
}

bool TBrwPECodeFile::Vyber(const std::string& aName, std::int32_t& oNumber, std::string& oContent) {
  TBrwPECodeFile dlg(MainForm());
  return dlg.RunVyber(aName, oNumber, oContent);
}

}  // namespace korvi
