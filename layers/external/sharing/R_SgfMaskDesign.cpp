#include "layers/external/sharing/R_SgfMaskDesign.h"

#include "layers/external/sharing/R_SgfQuery.h"

#include "base/R_Log.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/R_JIV.h"
#include "economics/R_CompanyRegister.h"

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

TSgfCodeBookScope::TSgfCodeBookScope(const TSgfTable& CodeBook, bool ClearFirst) {
  FPrevious = CurrentCodeBookMgr();
  if (ClearFirst) {
    SetCurrentCodeBookMgr(nullptr);
    FSwapped = true;
  }
  if (CodeBook.DatabaseName.empty() || CodeBook.TableName.empty()) return;
  TJivError error;
  FOpened = TCodeBookMgr::Open(CodeBook.DatabaseName, CodeBook.TableName, CodeBook.Password, false, error);
  if (!FOpened) {
    WriteLogFmtV(mtWrn, "Číselník sdílení %s v databázi %s nelze otevřít: %s",
                 {CodeBook.TableName, CodeBook.DatabaseName, error.ToString()});
    return;
  }
  SetCurrentCodeBookMgr(Ref<ICodeBookMgr>(FOpened));
  FSwapped = true;
}

TSgfCodeBookScope::~TSgfCodeBookScope() {
  if (FSwapped) SetCurrentCodeBookMgr(FPrevious);
  if (FOpened) FOpened->Close();
}

TSgfCompanyScope::TSgfCompanyScope(const TSgfTable& Company, bool ClearFirst) {
  Ref<ICompanyRegister> opened;
  if (!Company.DatabaseName.empty() && !Company.TableName.empty()) {
    TJivError error;
    opened = OpenCompanyRegister(Company.DatabaseName, Company.TableName, Company.Password, error);
    if (!opened)
      WriteLogFmtV(mtWrn, "Číselník firem sdílení %s v databázi %s nelze otevřít: %s",
                   {Company.TableName, Company.DatabaseName, error.ToString()});
  }
  // The register closes its table with its last reference, when the scope gives it back.
  if (opened || ClearFirst) FScope.emplace(opened);
}

}  // namespace korvi
