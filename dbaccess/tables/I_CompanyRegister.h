#pragma once
// The company register the database masks read while one is shown or designed: the names and
// other fields of companies, and the choice of one, by code book and number. The database tools
// keep a current one: the company module's register while a log-in has that module, swapped for a
// sharing's own register while that sharing's records are shown or its masks designed. An empty
// reference means that there is no register to read.

#include <cstdint>
#include <string>

#include "dbaccess/T_JIV.h"
#include "rtl/Interfaces.h"

namespace korvi {

class ICompanyRegister : public virtual IInterface {
public:
  // The value of the company record's field FieldName (as the company table names its fields,
  // case ignored); false (Value unchanged) when the register holds no such company or field.
  virtual bool CompanyFieldValue(const std::string& CodeBook, std::uint32_t Id, const std::string& FieldName,
                                 TjivValue& Value) = 0;
  // The company's name; empty for 0; NotFound with "%d" replaced by the number when not held.
  virtual std::string CompanyName(const std::string& CodeBook, std::uint32_t Id, const std::string& NotFound) = 0;
  // The user chooses one active company of the code book in the register's browser, Id the one
  // to start at; true with its number, false (Id unchanged) when cancelled.
  virtual bool SelectCompany(const std::string& CodeBook, std::uint32_t& Id) = 0;
};

// The database tools' current company register of the calling thread (see above).
Ref<ICompanyRegister> CurrentCompanyRegister();
void SetCurrentCompanyRegister(const Ref<ICompanyRegister>& Value);

// Another register made the current one for the scope's lifetime; the one before comes back at
// its end. With an empty Value the scope leaves no register current (a view that must not read
// the log-in's register).
class TCompanyRegisterScope {
public:
  explicit TCompanyRegisterScope(const Ref<ICompanyRegister>& Value)
      : FPrevious(CurrentCompanyRegister()) { SetCurrentCompanyRegister(Value); }
  ~TCompanyRegisterScope() { SetCurrentCompanyRegister(FPrevious); }
  TCompanyRegisterScope(const TCompanyRegisterScope&) = delete;
  TCompanyRegisterScope& operator=(const TCompanyRegisterScope&) = delete;

private:
  Ref<ICompanyRegister> FPrevious;
};

}  // namespace korvi
