#pragma once
// The company register in the rest of the program while a log-in has the company module: the
// names of companies in the lists' company columns, the filter wizard's choice of companies, and
// the editor's pickers of the country and the bank from the code books of the company module's
// database.

#include <functional>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/I_CompanyRegister.h"
#include "economics/S_CompanyFile.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"

class QWidget;

namespace korvi {

struct TFilterCondition;

// The text of a company column's value: the company's name in the code book named by the
// column's parameter, "??? (n)" for a number the code book does not hold, empty for 0 or no
// value. False (Value unchanged) without a register.
bool CompanyColumnText(ICompanyRegister* Register, const TWizardField& Wizard, TjivValue& Value);

// The registered company code book of a name; false when the application has none of it.
using TCompanyBookOf = std::function<bool(const std::string& CodeBook, TAppCompanyRec& Book)>;

// The company register over one company table (database, table, password), opened at its first
// use (or by Open) and closed with the register; a table that does not open is not tried again.
// Its choice is the company browser over the same table, read-only, the code book as the
// application registered it (BookOf) or, for a code book it does not register, under its name.
class TCompanyTableRegister : public virtual ICompanyRegister, public virtual TInterfacedObject {
public:
  TCompanyTableRegister(std::string Database, std::string Table, std::string Password, TCompanyBookOf BookOf = nullptr);
  ~TCompanyTableRegister() override;
  TCompanyTableRegister(const TCompanyTableRegister&) = delete;
  TCompanyTableRegister& operator=(const TCompanyTableRegister&) = delete;

  // Opens the table now; false with the reason when it does not open.
  bool Open(TJivError& Error);
  // The open table; nullptr when it does not open.
  ICompanyFile* Table();

  bool CompanyFieldValue(const std::string& CodeBook, std::uint32_t Id, const std::string& FieldName,
                         TjivValue& Value) override;
  std::string CompanyName(const std::string& CodeBook, std::uint32_t Id, const std::string& NotFound) override;
  bool SelectCompany(const std::string& CodeBook, std::uint32_t& Id) override;

private:
  std::string FDatabase, FTable, FPassword;
  TCompanyBookOf FBookOf;
  Ref<ICompanyFile> FFile;
  TJivError FError;
  bool FFailed = false;
};

// The register of a company table another part names (a sharing's), opened now; nothing (with
// the reason) when it does not open.
Ref<ICompanyRegister> OpenCompanyRegister(const std::string& Database, const std::string& Table,
                                          const std::string& Password, TJivError& Error);

// The companies a filter condition's value names ("3,7"), of the code book, to start marked;
// what is no number is left out.
std::vector<TCompanyRec> CompanyFilterPreset(const std::string& CodeBook, const std::string& Value);
// The condition the chosen companies make: Text "= " and their names joined by ", ", Value
// their numbers joined by ",". False (the condition as it was) when none is chosen.
bool CompanyFilterChosen(const std::vector<TCompanyRec>& Chosen, TFilterCondition& Condition);
// The wizard's choice over Choose (the browser's multiple selection in the program), preset
// with the condition's companies: 1 chosen, 0 cancelled or nothing chosen.
int SelectFilterCompanies(const std::string& CodeBook, TFilterCondition& Condition,
                          const std::function<bool(std::vector<TCompanyRec>& Recs)>& Choose);

// Sets the hooks above at log-in while the company module is on, with the module's table as the
// database tools' current company register; Remove takes them away at log-out (the pickers of street, municipality and part of municipality, which the program sets
// from the layers it carries, stay).
void InstallCompanyRegisterHooks(TCompanyBookOf BookOf);
void RemoveCompanyRegisterHooks();

}  // namespace korvi
