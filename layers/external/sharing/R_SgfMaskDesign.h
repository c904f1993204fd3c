#pragma once
// What the database-mask designer of a sharing's attribute-table entry works on. An entry names a
// table, a table pattern ("*" standing for the graphic file's table) or a query ("%*%" standing
// for it), in its own database or, without one, in the graphic file's; the designer needs the
// source one of the sharing's objects would be shown from, so the focused graphic file fills in
// what the entry leaves to it. While the designer is open the sharing's code book and company
// register are the current ones, as they are while the sharing's records are shown.

#include <optional>
#include <string>

#include "dbaccess/tables/I_CompanyRegister.h"
#include "layers/external/sharing/R_SgfDefinition.h"
#include "ui/I_CodeBookMgr.h"

namespace korvi {

class ICodeBookTableMgr;

struct TSgfMaskSource {
  std::string DatabaseName, TableName, Password;
};

// The database (the entry's, else the file's), the table text (with a file: the first "*" of a
// plain text, or every "%*%" of a query, the file's quoted table name) and the file's password.
// Grf may be null (no file focused). A query keeps its object placeholders ("%NUMBER%" ...); the
// designer runs it only as one SELECT.
TSgfMaskSource SgfMaskSourceOf(const TSgfDatEntry& Row, const TSgfTable* Grf);

// The sharing's code book made the current one for its lifetime, when it names a database and a
// table that opens; the code book before comes back at its end. ClearFirst (the view of a
// sharing's record) leaves no code book current while the sharing names none or it does not open:
// the log-in's own code book does not name another application's codes.
class TSgfCodeBookScope {
public:
  explicit TSgfCodeBookScope(const TSgfTable& CodeBook, bool ClearFirst = false);
  ~TSgfCodeBookScope();
  TSgfCodeBookScope(const TSgfCodeBookScope&) = delete;
  TSgfCodeBookScope& operator=(const TSgfCodeBookScope&) = delete;
  bool Swapped() const { return FSwapped; }

private:
  Ref<ICodeBookTableMgr> FOpened;
  Ref<ICodeBookMgr> FPrevious;
  bool FSwapped = false;
};

// The same for the sharing's company register (its "Číselník firem").
class TSgfCompanyScope {
public:
  explicit TSgfCompanyScope(const TSgfTable& Company, bool ClearFirst = false);
  bool Swapped() const { return FScope.has_value(); }

private:
  std::optional<TCompanyRegisterScope> FScope;
};

}  // namespace korvi
