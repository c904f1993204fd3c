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
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "shell/startup/R_ShellFilterSelect.h"
#include "ui/R_Msg.h"

namespace korvi {

bool CompanyColumnText(ICompanyRegister* Register, const TWizardField& Wizard, TjivValue& Value) {
  if (!Register) return false;
  const std::int64_t id = Value.IsNull() ? 0 : Value.AsInt64();
  // A number outside the register's range names no company of it.
  if (id < 0 || id > 0xFFFFFFFFLL) {
    Value = TjivValue("??? (" + std::to_string(id) + ")");
    return true;
  }
  Value = TjivValue(Register->CompanyName(Wizard.Params, static_cast<std::uint32_t>(id), "??? (%d)"));
  return true;
}

TCompanyTableRegister::TCompanyTableRegister(std::string Database, std::string Table, std::string Password,
                                             TCompanyBookOf BookOf)
    : FDatabase(std::move(Database)), FTable(std::move(Table)), FPassword(std::move(Password)),
      FBookOf(std::move(BookOf)) {}

TCompanyTableRegister::~TCompanyTableRegister() {
  if (FFile) FFile->Close();
}

bool TCompanyTableRegister::Open(TJivError& Error) {
  if (FFile) return true;
  if (FFailed) {
    Error = FError;
    return false;
  }
  FFile = TCompanyFile::PublicOpen(FDatabase, FTable, FPassword, FError);
  FFailed = !FFile;
  Error = FError;
  return !FFailed;
}

ICompanyFile* TCompanyTableRegister::Table() {
  TJivError error;
  return Open(error) ? FFile.get() : nullptr;
}

bool TCompanyTableRegister::CompanyFieldValue(const std::string& CodeBook, std::uint32_t Id,
                                              const std::string& FieldName, TjivValue& Value) {
  ICompanyFile* table = Table();
  if (!table || Id == 0) return false;
  TCompanyRec rec;
  rec.Init(CodeBook, Id);
  if (!table->RecordRead(rec, false)) return false;
  const Ref<IjivDataSource> source = table->FetchDataSource();
  const int field = source ? source->FieldIndex(FieldName) : -1;
  if (field < 0) return false;
  std::vector<std::uint8_t> buffer(CompanyBufferSize, 0);
  CompanyToBuffer(rec, buffer.data());
  Value = source->GetValue(buffer.data(), field);
  CompanyFreeBuffer(buffer.data());
  return true;
}

std::string TCompanyTableRegister::CompanyName(const std::string& CodeBook, std::uint32_t Id,
                                               const std::string& NotFound) {
  ICompanyFile* table = Table();
  if (table) return table->GetName(CodeBook, Id, NotFound);
  if (Id == 0) return {};
  try {
    return Format(NotFound, static_cast<long long>(Id));
  } catch (...) {
    return NotFound;
  }
}

bool TCompanyTableRegister::SelectCompany(const std::string& CodeBook, std::uint32_t& Id) {
  if (!Table()) return false;
  TAppCompanyRec book;
  if (!FBookOf || !FBookOf(CodeBook, book)) {
    book = TAppCompanyRec{};
    book.Name = CodeBook;
    book.Caption = CodeBook;
  }
  book.ReadOnly = true;
  TCompanyRec rec;
  rec.Init(CodeBook, Id);
  if (!TBrwCompanyFile::Select({FDatabase, FTable, FPassword}, book, rec, false, "")) return false;
  Id = rec.Id;
  return true;
}

Ref<ICompanyRegister> OpenCompanyRegister(const std::string& Database, const std::string& Table,
                                          const std::string& Password, TJivError& Error) {
  auto reg = MakeRef<TCompanyTableRegister>(Database, Table, Password);
  if (!reg->Open(Error)) return nullptr;
  return reg;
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

// The module's register the log-in made current, to be taken away at its log-out only when it is
// still the current one.
Ref<ICompanyRegister>& ModuleRegisterSlot() {
  static Ref<ICompanyRegister> slot;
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
  // The module's table is opened at the first company a list or a mask names and kept until the
  // log-out.
  const Ref<ICompanyRegister> module = MakeRef<TCompanyTableRegister>(database, CompanyTableName, "", BookOf);
  ModuleRegisterSlot() = module;
  SetCurrentCompanyRegister(module);
  // Lists name companies from the current register: a sharing's own while its records are shown.
  SetCompanyColumnHook([](const TWizardField& Wizard, TjivValue& Value) {
    return CompanyColumnText(CurrentCompanyRegister().get(), Wizard, Value);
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
  if (ModuleRegisterSlot() && CurrentCompanyRegister() == ModuleRegisterSlot()) SetCurrentCompanyRegister(nullptr);
  ModuleRegisterSlot() = nullptr;
  TCompanyPickers& pickers = CompanyPickers();
  pickers.Country = {};
  pickers.Bank = {};
}

}  // namespace korvi
