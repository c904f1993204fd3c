#include "economics/R_CompanyRegister.h"

#include <memory>
#include <vector>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/F_BrwCodeFile.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "economics/F_Company.h"
#include "economics/F_CompanyBrw.h"
#include "economics/S_CompanyBankFile.h"
#include "rtl/SysUtils.h"
#include "shell/startup/R_ShellFilterSelect.h"
#include "ui/R_Msg.h"

namespace korvi {

bool CompanyColumnText(ICompanyFile* Table, const TWizardField& Wizard, TjivValue& Value) {
  if (!Table) return false;
  const std::int64_t id = Value.IsNull() ? 0 : Value.AsInt64();
  // A number outside the register's range names no company of it.
  if (id < 0 || id > 0xFFFFFFFFLL) {
    Value = TjivValue("??? (" + std::to_string(id) + ")");
    return true;
  }
  Value = TjivValue(Table->GetName(Wizard.Params, static_cast<std::uint32_t>(id), "??? (%d)"));
  return true;
}

std::vector<TCompanyRec> CompanyFilterPreset(const std::string& CodeBook, const std::string& Value) {
  std::vector<TCompanyRec> recs;
  std::size_t from = 0;
  while (from <= Value.size()) {
    const std::size_t comma = Value.find(',', from);
    const std::string part = Trim(Value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    std::int64_t n = 0;
    if (TryStrToInt64(part, n) && n > 0 && n <= 0xFFFFFFFFLL) {
      TCompanyRec r;
      r.Init(CodeBook, static_cast<std::uint32_t>(n));
      recs.push_back(r);
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return recs;
}

bool CompanyFilterChosen(const std::vector<TCompanyRec>& Chosen, TFilterCondition& Condition) {
  if (Chosen.empty()) return false;
  std::string names, ids;
  for (const TCompanyRec& r : Chosen) {
    if (!ids.empty()) {
      names += ", ";
      ids += ",";
    }
    names += r.Name;
    ids += std::to_string(r.Id);
  }
  Condition.Text = "= " + names;
  Condition.Value = ids;
  return true;
}

int SelectFilterCompanies(const std::string& CodeBook, TFilterCondition& Condition,
                          const std::function<bool(std::vector<TCompanyRec>& Recs)>& Choose) {
  std::vector<TCompanyRec> recs = CompanyFilterPreset(CodeBook, Condition.Value);
  if (!Choose || !Choose(recs)) return 0;
  return CompanyFilterChosen(recs, Condition) ? 1 : 0;
}

namespace {

// The company table the column texts read, opened at the first company column a list shows and
// kept until the log-out; a table that does not open is not tried again in this log-in.
struct TCompanyNames {
  std::string Database;
  Ref<ICompanyFile> File;
  bool Failed = false;
  ICompanyFile* Table() {
    if (!File && !Failed) {
      TJivError error;
      File = TCompanyFile::PublicOpen(Database, CompanyTableName, "", error);
      Failed = !File;
    }
    return File.get();
  }
  ~TCompanyNames() {
    if (File) File->Close();
  }
};

std::shared_ptr<TCompanyNames>& CompanyNamesSlot() {
  static std::shared_ptr<TCompanyNames> slot;
  return slot;
}

bool TableInModuleDatabase(const std::string& Database, const char* Table) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || Database.empty()) return false;
  try {
    return jiv->TableExists(jiv->DefaultSession(), Database, Table);
  } catch (...) {
    return false;
  }
}

}  // namespace

void InstallCompanyRegisterHooks(TCompanyBookOf BookOf) {
  RemoveCompanyRegisterHooks();
  const Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(amCompany)) return;
  const std::string database = asc->GetAppModuleProxy(amCompany);
  auto names = std::make_shared<TCompanyNames>();
  names->Database = database;
  CompanyNamesSlot() = names;
  SetCompanyColumnHook([names](const TWizardField& Wizard, TjivValue& Value) {
    return CompanyColumnText(names->Table(), Wizard, Value);
  });
  ShellFilterCompanyHook() = [BookOf, database](QWidget*, const TWizardField& Wizard, TFilterCondition& Condition) {
    TAppCompanyRec book;
    if (!BookOf || !BookOf(Wizard.Params, book)) return -1;
    return SelectFilterCompanies(book.Name, Condition, [&](std::vector<TCompanyRec>& Recs) {
      return TBrwCompanyFile::MultiSelect({database, CompanyTableName, ""}, book, Recs, false);
    });
  };
  TCompanyPickers& pickers = CompanyPickers();
  pickers.Country.Available = [database] { return TableInModuleDatabase(database, CompanyCountryTableName); };
  pickers.Country.Pick = [database](std::string& Name) {
    std::string chosen = Name;
    if (!TBrwCodeFile::Select(ftCountries, database, CompanyCountryTableName, "Country", chosen)) return false;
    Name = chosen;
    return true;
  };
  pickers.Bank.Available = [database] { return TCompanyBankFile::Exists(database); };
  pickers.Bank.Pick = [database](TBankRec& Bank) {
    TJivError error;
    const Ref<ICompanyBankFile> banks = TCompanyBankFile::Open(database, error);
    if (!banks) {
      MessageJivOpenError("číselník bank", database, CompanyBankTableName, JivErrorText(error));
      return false;
    }
    const Ref<IjivDataSource> list = banks->FetchDataSource();
    list->SetActiveIndex("Code");
    std::vector<std::uint8_t> buf(CompanyBankBufferSize, 0);
    CompanyBankToBuffer(Bank, buf.data());
    const bool chosen =
        TBrowserDlg::Select(list, CompanyBankWizardFields(), "Bank", "", "Číselník bank", buf.data());
    if (chosen) Bank = CompanyBankFromBuffer(buf.data());
    CompanyBankFreeBuffer(buf.data());
    banks->Close();
    return chosen;
  };
}

void RemoveCompanyRegisterHooks() {
  SetCompanyColumnHook(nullptr);
  ShellFilterCompanyHook() = nullptr;
  CompanyNamesSlot().reset();
  TCompanyPickers& pickers = CompanyPickers();
  pickers.Country = {};
  pickers.Bank = {};
}

}  // namespace korvi
