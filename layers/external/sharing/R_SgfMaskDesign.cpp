#include "layers/external/sharing/R_SgfMaskDesign.h"

#include "layers/external/sharing/R_SgfQuery.h"

#include "base/R_Log.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/R_JIV.h"

namespace korvi {

TSgfMaskSource SgfMaskSourceOf(const TSgfDatEntry& Row, const TSgfTable* Grf) {
  TSgfMaskSource source;
  source.DatabaseName = !Row.DatabaseName.empty() || !Grf ? Row.DatabaseName : Grf->DatabaseName;
  source.TableName = Row.TableName;
  if (!Grf) return source;
  source.Password = Grf->Password;
  if (IsSgfSqlTable(Row.TableName)) {
    // The file's table as the sharing's query names it, as the viewer will run it.
    source.TableName = SgfSqlWithTable(Row.TableName, Grf->TableName);
  } else if (const std::size_t star = source.TableName.find('*'); star != std::string::npos) {
    source.TableName.replace(star, 1, Grf->TableName);
  }
  return source;
}

TSgfCodeBookScope::TSgfCodeBookScope(const TSgfTable& CodeBook) {
  if (CodeBook.DatabaseName.empty() || CodeBook.TableName.empty()) return;
  TJivError error;
  FOpened = TCodeBookMgr::Open(CodeBook.DatabaseName, CodeBook.TableName, CodeBook.Password, false, error);
  if (!FOpened) {
    WriteLogFmtV(mtWrn, "Číselník sdílení %s v databázi %s nelze otevřít: %s",
                 {CodeBook.TableName, CodeBook.DatabaseName, error.ToString()});
    return;
  }
  FPrevious = CurrentCodeBookMgr();
  SetCurrentCodeBookMgr(Ref<ICodeBookMgr>(FOpened));
  FSwapped = true;
}

TSgfCodeBookScope::~TSgfCodeBookScope() {
  if (FSwapped) SetCurrentCodeBookMgr(FPrevious);
  if (FOpened) FOpened->Close();
}

}  // namespace korvi
