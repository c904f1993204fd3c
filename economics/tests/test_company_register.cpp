// The company register in the rest of the program: the names in company columns, the filter
// wizard's choice of companies, the bank code book, and the editor's pickers of addresses and
// banks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/F_Company.h"
#include "economics/R_CompanyRegister.h"
#include "economics/S_CompanyBankFile.h"
#include "shell/startup/R_ShellFilterSelect.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

TCompanyRec Firm(const std::string& Book, std::uint32_t Id, const std::string& Name) {
  TCompanyRec r;
  r.CodeBookName = Book;
  r.CodeBookCaption = "Dodavatelé";
  r.Id = Id;
  r.Name = Name;
  r.Active = true;
  return r;
}

TWizardField CompanyColumn(const std::string& Book) {
  TWizardField w;
  w.Name = "Firma";
  w.DataType = wtCompany;
  w.Params = Book;
  return w;
}

class CompanyRegister : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    TJivError error;
    File = TCompanyFile::Open("DATA", CompanyTableName, "", error);
    ASSERT_TRUE(File) << JivErrorText(error);
    for (const TCompanyRec& r : {Firm("DOD", 5, "Zahradnictví Šťovík"), Firm("DOD", 7, "Lípa s.r.o."),
                                 Firm("ODB", 9, "Odběratel")}) {
      TCompanyRec w = r;
      ASSERT_TRUE(File->RecordWrite(w));
    }
  }
  void TearDown() override {
    RemoveCompanyRegisterHooks();
    if (File) File->Close();
    File = nullptr;
    TablesFixture::TearDown();
  }
  std::string Text(const TWizardField& W, const TjivValue& V) {
    std::string text;
    StoredProcedureText(W, V, text);
    return text;
  }
  Ref<ICompanyFile> File;
  TSilentModeScope Silent{true};
};

TEST_F(CompanyRegister, CompanyColumnsShowTheNameOfTheirCodeBook) {
  const struct {
    const char* What;
    const char* Book;
    TjivValue Value;
    const char* Shown;
  } cases[] = {
      {"a company of the code book", "DOD", TjivValue(std::int32_t(7)), "Lípa s.r.o."},
      {"Czech letters kept", "DOD", TjivValue(std::int32_t(5)), "Zahradnictví Šťovík"},
      {"a number the code book does not hold", "DOD", TjivValue(std::int32_t(17)), "??? (17)"},
      {"another code book's company is not this one's", "DOD", TjivValue(std::int32_t(9)), "??? (9)"},
      {"the other code book names it", "ODB", TjivValue(std::int32_t(9)), "Odběratel"},
      {"no company", "DOD", TjivValue(std::int32_t(0)), ""},
      {"no value", "DOD", TjivValue(), ""},
      {"a negative number", "DOD", TjivValue(std::int32_t(-3)), "??? (-3)"},
      {"a 64-bit number past the register's range", "DOD", TjivValue(std::int64_t(0x100000005LL)),
       "??? (4294967301)"},
  };
  const auto reg = MakeRef<TCompanyTableRegister>("DATA", CompanyTableName, "");
  for (const auto& c : cases) {
    TjivValue v = c.Value;
    ASSERT_TRUE(CompanyColumnText(reg.get(), CompanyColumn(c.Book), v)) << c.What;
    EXPECT_EQ(VarToStr(v.Variant()), c.Shown) << c.What;
  }
  // Without a table nothing is changed.
  TjivValue v(std::int32_t(7));
  EXPECT_FALSE(CompanyColumnText(nullptr, CompanyColumn("DOD"), v));
  EXPECT_EQ(v.AsInt64(), 7);
}

TEST_F(CompanyRegister, ListsShowNamesOnlyWhileTheLogInHasTheRegister) {
  const TWizardField column = CompanyColumn("DOD");
  // Before the log-in's hooks the stored number stands.
  EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "7");
  InstallCompanyRegisterHooks(nullptr);
  EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "Lípa s.r.o.");
  EXPECT_EQ(Text(column, TjivValue(std::int32_t(8))), "??? (8)");
  // A company renamed meanwhile shows its new name: the names are read, not kept.
  TCompanyRec r = Firm("DOD", 7, "Lípa a syn");
  ASSERT_TRUE(File->RecordWrite(r));
  EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "Lípa a syn");
  RemoveCompanyRegisterHooks();
  EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "7");
  // Without the company module there is nothing to name them from.
  Asc->DisabledModules[amCompany] = true;
  InstallCompanyRegisterHooks(nullptr);
  EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "7");
  EXPECT_FALSE(ShellFilterCompanyHook());
}

TEST_F(CompanyRegister, ATableRegisterReadsFieldsAndNamesOfItsOwnTable) {
  TCompanyRec ic = Firm("DOD", 11, "Buk a.s.");
  ic.IC = "12345679";
  ic.Village = "Čáslav";
  ASSERT_TRUE(File->RecordWrite(ic));
  auto reg = MakeRef<TCompanyTableRegister>("DATA", CompanyTableName, "");
  const struct {
    const char* What;
    const char* Book;
    std::uint32_t Id;
    const char* Field;
    bool Held;
    const char* Value;
  } cases[] = {
      {"the name", "DOD", 11, "Name", true, "Buk a.s."},
      {"a field named in other case", "DOD", 11, "ic", true, "12345679"},
      {"Czech letters kept", "DOD", 11, "Village", true, "Čáslav"},
      {"a field the table does not have", "DOD", 11, "Nothing", false, ""},
      {"another code book's number", "ODB", 11, "Name", false, ""},
      {"a number nobody holds", "DOD", 12, "Name", false, ""},
      {"no company", "DOD", 0, "Name", false, ""},
  };
  for (const auto& c : cases) {
    TjivValue v(std::string("unchanged"));
    EXPECT_EQ(reg->CompanyFieldValue(c.Book, c.Id, c.Field, v), c.Held) << c.What;
    EXPECT_EQ(v.AsString(), c.Held ? c.Value : "unchanged") << c.What;
  }
  EXPECT_EQ(reg->CompanyName("DOD", 11, "??? (%d)"), "Buk a.s.");
  EXPECT_EQ(reg->CompanyName("DOD", 12, "??? (%d)"), "??? (12)");
  EXPECT_EQ(reg->CompanyName("DOD", 0, "??? (%d)"), "");

  // A table that does not open names nothing and is not tried again; its failure is told.
  auto missing = MakeRef<TCompanyTableRegister>("DATA", "NoSuchCompanies", "");
  TJivError error;
  EXPECT_FALSE(missing->Open(error));
  EXPECT_NE(error.Number, jivNone);
  EXPECT_EQ(missing->CompanyName("DOD", 7, "??? (%d)"), "??? (7)");
  TjivValue v(std::string("unchanged"));
  EXPECT_FALSE(missing->CompanyFieldValue("DOD", 7, "Name", v));
  EXPECT_FALSE(OpenCompanyRegister("DATA", "NoSuchCompanies", "", error));
  EXPECT_TRUE(OpenCompanyRegister("DATA", CompanyTableName, "", error)) << JivErrorText(error);
}

TEST_F(CompanyRegister, ListsNameCompaniesFromTheCurrentRegisterWhileASharingSwapsItsOwnIn) {
  const TWizardField column = CompanyColumn("DOD");
  TJivError error;
  Ref<ICompanyFile> other = TCompanyFile::Open("DATA", "CompanyShared", "", error);
  ASSERT_TRUE(other) << JivErrorText(error);
  TCompanyRec r = Firm("DOD", 7, "Sdílená firma");
  ASSERT_TRUE(other->RecordWrite(r));
  other->Close();

  InstallCompanyRegisterHooks(nullptr);
  const Ref<ICompanyRegister> module = CurrentCompanyRegister();
  ASSERT_TRUE(module);
  EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "Lípa s.r.o.");
  {
    TCompanyRegisterScope shared(OpenCompanyRegister("DATA", "CompanyShared", "", error));
    EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "Sdílená firma");
    {
      // A view whose sharing has no register reads none, not the log-in's.
      TCompanyRegisterScope none(nullptr);
      EXPECT_FALSE(CurrentCompanyRegister());
      EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "7");
    }
    EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "Sdílená firma");
  }
  EXPECT_EQ(CurrentCompanyRegister(), module);
  EXPECT_EQ(Text(column, TjivValue(std::int32_t(7))), "Lípa s.r.o.");

  // The log-out takes the module's register away, but not one another part made current.
  const Ref<ICompanyRegister> foreign = OpenCompanyRegister("DATA", "CompanyShared", "", error);
  SetCurrentCompanyRegister(foreign);
  RemoveCompanyRegisterHooks();
  EXPECT_EQ(CurrentCompanyRegister(), foreign);
  SetCurrentCompanyRegister(nullptr);
  InstallCompanyRegisterHooks(nullptr);
  RemoveCompanyRegisterHooks();
  EXPECT_FALSE(CurrentCompanyRegister());
}

TEST(CompanyFilter, PresetAndChosenCompaniesMakeTheCondition) {
  const struct {
    const char* Value;
    std::vector<std::uint32_t> Ids;
  } presets[] = {{"", {}}, {"0", {}}, {"3", {3}}, {"3, 7,12", {3, 7, 12}}, {"3,x,-1,7", {3, 7}},
                 {"4294967295,4294967296", {4294967295u}}};
  for (const auto& p : presets) {
    std::vector<std::uint32_t> ids;
    for (const TCompanyRec& r : CompanyFilterPreset("DOD", p.Value)) {
      EXPECT_EQ(r.CodeBookName, "DOD");
      ids.push_back(r.Id);
    }
    EXPECT_EQ(ids, p.Ids) << p.Value;
  }

  TFilterCondition c;
  c.Text = "= %VDS%";
  c.Filter = "%FDS% in (%VDS%)";
  c.Value = "5";
  std::vector<TCompanyRec> seen;
  // Cancelled: the condition as it was.
  EXPECT_EQ(SelectFilterCompanies("DOD", c, [&](std::vector<TCompanyRec>& Recs) {
              seen = Recs;
              return false;
            }),
            0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Id, 5u);
  EXPECT_EQ(c.Text, "= %VDS%");
  EXPECT_EQ(c.Value, "5");
  // Confirmed with nothing marked: no condition to make.
  EXPECT_EQ(SelectFilterCompanies("DOD", c, [](std::vector<TCompanyRec>& Recs) {
              Recs.clear();
              return true;
            }),
            0);
  EXPECT_EQ(c.Value, "5");
  // Two companies: their names and numbers.
  EXPECT_EQ(SelectFilterCompanies("DOD", c, [](std::vector<TCompanyRec>& Recs) {
              Recs = {Firm("DOD", 5, "Zahradnictví Šťovík"), Firm("DOD", 7, "Lípa s.r.o.")};
              return true;
            }),
            1);
  EXPECT_EQ(c.Text, "= Zahradnictví Šťovík, Lípa s.r.o.");
  EXPECT_EQ(c.Value, "5,7");
  EXPECT_EQ(c.Filter, "%FDS% in (%VDS%)");
}

TEST_F(CompanyRegister, TheWizardsChoiceNeedsARegisteredCodeBook) {
  InstallCompanyRegisterHooks([](const std::string& CodeBook, TAppCompanyRec& Book) {
    if (CodeBook != "DOD") return false;
    Book.Name = "DOD";
    Book.Caption = "Dodavatelé";
    return true;
  });
  ASSERT_TRUE(ShellFilterCompanyHook());
  TFilterCondition c;
  // A code book the application does not register is not served: the wizard says so.
  EXPECT_EQ(ShellFilterCompanyHook()(nullptr, CompanyColumn("XYZ"), c), -1);
}

TEST_F(CompanyRegister, BankCodeBookIsReadAndNeverCreatedByTheProgram) {
  TJivError error;
  EXPECT_FALSE(TCompanyBankFile::Exists("DATA"));
  EXPECT_FALSE(TCompanyBankFile::Open("DATA", error));
  EXPECT_FALSE(TCompanyBankFile::Exists("DATA"));
  InstallCompanyRegisterHooks(nullptr);
  EXPECT_FALSE(CompanyPickers().Bank.Usable());

  // An administrator's load, here through the seed's way of opening.
  {
    Ref<ICompanyBankFile> load = TCompanyBankFile::Open("eng", "DATA", {ooCanCreate}, error);
    ASSERT_TRUE(load) << JivErrorText(error);
    for (const TBankRec& b : {TBankRec{"0800", "Česká spořitelna, a.s.", "GIBACZPX"},
                              TBankRec{"0100", "Komerční banka, a.s.", "KOMBCZPP"},
                              TBankRec{"2010", "Fio banka, a.s.", "FIOBCZPP"}})
      EXPECT_TRUE(load->RecordAdd(b)) << b.Code;
    // The code is the key: a second bank of a code is refused.
    EXPECT_FALSE(load->RecordAdd({"0100", "Jiná banka", ""}));
    load->Close();
  }
  EXPECT_TRUE(TCompanyBankFile::Exists("DATA"));
  EXPECT_TRUE(CompanyPickers().Bank.Usable());
  Ref<ICompanyBankFile> banks = TCompanyBankFile::Open("DATA", error);
  ASSERT_TRUE(banks) << JivErrorText(error);
  TBankRec b;
  b.Code = "0800";
  ASSERT_TRUE(banks->RecordRead(b));
  EXPECT_EQ(b.Name, "Česká spořitelna, a.s.");
  EXPECT_EQ(b.Swift, "GIBACZPX");
  b = {};
  b.Code = "9999";
  EXPECT_FALSE(banks->RecordRead(b));
  b.Code.clear();
  EXPECT_FALSE(banks->RecordRead(b));
  std::vector<std::string> codes;
  for (const TBankRec& r : banks->ReadAll()) codes.push_back(r.Code);
  EXPECT_EQ(codes, (std::vector<std::string>{"0100", "0800", "2010"}));
  banks->Close();
}

// The editor's buttons over pickers that answer what the test says.
class CompanyPickersTest : public CompanyRegister {
protected:
  void SetUp() override {
    CompanyRegister::SetUp();
    Saved = CompanyPickers();
    TCompanyPickers& p = CompanyPickers();
    p.Street = {nullptr, [this](std::string& Name) {
                  Asked.push_back("street " + Name);
                  Name = "Polní";
                  return true;
                }};
    p.Village = {[this] { return VillageThere; }, [](std::string& Name) {
                   Name = "Brno";
                   return true;
                 }};
    p.District = {nullptr, [](std::string&) { return false; }};
    p.Country = {};
    p.Bank = {[this] { return BanksThere; }, [this](TBankRec& Bank) {
                Asked.push_back("bank " + Bank.Code);
                Bank = {"2010", "Fio banka, a.s.", "FIOBCZPP"};
                return true;
              }};
    Book.Name = "DOD";
    Book.Caption = "Dodavatelé";
  }
  void TearDown() override {
    CompanyPickers() = Saved;
    CompanyRegister::TearDown();
  }
  TCompanyPickers Saved;
  std::vector<std::string> Asked;
  bool VillageThere = true, BanksThere = true;
  TAppCompanyRec Book;
};

TEST_F(CompanyPickersTest, ButtonsFillTheFieldsFromTheirRegisters) {
  TfrmCompany dlg(nullptr, matCreate, Book, File.get());
  dlg.SetRecord(Firm("DOD", 0, "Javor a spol."));
  dlg.show();
  EXPECT_TRUE(dlg.Button("btnStreet")->isEnabled());
  EXPECT_TRUE(dlg.Button("btnVillage")->isEnabled());
  EXPECT_TRUE(dlg.Button("btnDistrict")->isEnabled());
  EXPECT_FALSE(dlg.Button("btnCountry")->isEnabled());  // no country code book
  EXPECT_FALSE(dlg.Button("sbtSelectBank")->isHidden());

  dlg.Field("edtStreet")->setText("Pol");
  dlg.Button("btnStreet")->click();
  EXPECT_EQ(dlg.Field("edtStreet")->text().toStdString(), "Polní");
  EXPECT_EQ(dlg.Field("edtStreet")->cursorPosition(), 5);
  dlg.Button("btnVillage")->click();
  EXPECT_EQ(dlg.Field("edtVillage")->text().toStdString(), "Brno");
  // A cancelled choice leaves the text.
  dlg.Field("cbeDistrict")->setText("Židenice");
  dlg.Button("btnDistrict")->click();
  EXPECT_EQ(dlg.Field("cbeDistrict")->text().toStdString(), "Židenice");

  // The bank button is on the bank page.
  dlg.findChild<QTabWidget*>()->setCurrentIndex(cpBank);
  dlg.Field("edtBankCode")->setText("0800");
  dlg.Field("edtBankAccountNumber")->setText("123456");
  dlg.Button("sbtSelectBank")->click();
  EXPECT_EQ(Asked, (std::vector<std::string>{"street Pol", "bank 0800"}));
  EXPECT_EQ(dlg.Field("edtBankName")->text().toStdString(), "Fio banka, a.s.");
  EXPECT_EQ(dlg.Field("edtBankCode")->text().toStdString(), "2010");
  EXPECT_EQ(dlg.focusWidget(), dlg.Field("edtBankAccountNumber"));

  // The chosen values are what the editor returns.
  TCompanyRec out;
  ASSERT_TRUE(dlg.Accept(out));
  EXPECT_EQ(out.Street, "Polní");
  EXPECT_EQ(out.Village, "Brno");
  EXPECT_EQ(out.District, "Židenice");
  EXPECT_EQ(out.Bank.Name, "Fio banka, a.s.");
  EXPECT_EQ(out.Bank.Code, "2010");
  EXPECT_EQ(out.Bank.AccountNumber, "123456");
}

TEST_F(CompanyPickersTest, ShownCompaniesAndMissingRegistersOfferNoChoice) {
  {
    TfrmCompany dlg(nullptr, matShow, Book, File.get());
    dlg.SetRecord(Firm("DOD", 5, "Zahradnictví Šťovík"));
    for (const char* b : {"btnStreet", "btnVillage", "btnDistrict", "btnCountry", "sbtSelectBank"})
      EXPECT_FALSE(dlg.Button(b)->isEnabled()) << b;
    dlg.PickInto("edtStreet", CompanyPickers().Street);
    dlg.PickBank();
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(dlg.Field("edtStreet")->text().toStdString(), "");
  }
  VillageThere = BanksThere = false;
  CompanyPickers().Street = {};
  TfrmCompany dlg(nullptr, matEdit, Book, File.get());
  dlg.SetRecord(Firm("DOD", 5, "Zahradnictví Šťovík"));
  dlg.show();
  EXPECT_FALSE(dlg.Button("btnStreet")->isEnabled());
  EXPECT_FALSE(dlg.Button("btnVillage")->isEnabled());
  EXPECT_TRUE(dlg.Button("sbtSelectBank")->isHidden());
}

}  // namespace
}  // namespace korvi
