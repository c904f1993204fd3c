// The company register on the engine: its record and table form, the choice of key, numbering
// within a code book, the look-ups with and without inactive rows, the renumbering of a company in
// one transaction, the archive entries, and the upgrade of older tables.
#include <gtest/gtest.h>

#include <set>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/S_CompanyFile.h"
#include "rtl/StringList.h"
#include "ui/R_Msg.h"

// The fixture's engine stays in this process: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

TCompanyRec Company(const std::string& Book, std::uint32_t Id, const std::string& Name, bool Active = true) {
  TCompanyRec r;
  r.CodeBookName = Book;
  r.CodeBookCaption = "Dodavatelé";
  r.Id = Id;
  r.Name = Name;
  r.Active = Active;
  return r;
}

// Every field, compared one by one so that a failure names it.
void ExpectSame(const TCompanyRec& A, const TCompanyRec& B) {
  EXPECT_EQ(A.CodeBookName, B.CodeBookName);
  EXPECT_EQ(A.CodeBookCaption, B.CodeBookCaption);
  EXPECT_EQ(A.Active, B.Active);
  EXPECT_EQ(A.Id, B.Id);
  EXPECT_EQ(A.Type, B.Type);
  EXPECT_EQ(A.Name, B.Name);
  EXPECT_EQ(A.ShortName, B.ShortName);
  EXPECT_EQ(A.PersonName.Prefix, B.PersonName.Prefix);
  EXPECT_EQ(A.PersonName.First, B.PersonName.First);
  EXPECT_EQ(A.PersonName.Last, B.PersonName.Last);
  EXPECT_EQ(A.PersonName.Suffix, B.PersonName.Suffix);
  EXPECT_EQ(A.PublicID, B.PublicID);
  EXPECT_EQ(A.MainId, B.MainId);
  EXPECT_EQ(A.IC, B.IC);
  EXPECT_EQ(A.RC, B.RC);
  EXPECT_DOUBLE_EQ(A.Birthday, B.Birthday);
  EXPECT_EQ(A.AsStamp(), B.AsStamp());
  EXPECT_EQ(A.POBox, B.POBox);
  EXPECT_EQ(A.Country, B.Country);
  EXPECT_EQ(A.Bank, B.Bank);
  EXPECT_EQ(A.Comment, B.Comment);
  EXPECT_EQ(A.History, B.History);
}

class CompanyTable : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    TJivError error;
    File = TCompanyFile::Open("DATA", CompanyTableName, "", error);
    ASSERT_TRUE(File) << JivErrorText(error);
  }
  void TearDown() override {
    if (File) File->Close();
    File = nullptr;
    TablesFixture::TearDown();
  }
  void Write(TCompanyRec R) { ASSERT_TRUE(File->RecordWrite(R)) << R.Name; }
  Ref<ICompanyFile> File;
  TSilentModeScope Silent{true};
};

TEST_F(CompanyTable, IsCreatedWithItsIdentityAndKeepsEveryField) {
  const TjivTableInfo info = File->FetchTableInfo();
  EXPECT_EQ(info.FileType, ftCompany);
  EXPECT_EQ(info.Version, TVersion(0x0107));
  EXPECT_EQ(info.RecordSize, 170);
  EXPECT_EQ(info.Owner, 77u);
  EXPECT_EQ(info.AppName, "Zeleň");
  EXPECT_EQ(File->FetchDataSource()->GetFieldCount(), 42);

  TCompanyRec r = Company("DOD", 4000000000u, "Zahradnictví Lípa s.r.o.");
  r.Type = TCompanyType::ctOSVC;
  r.ShortName = "Lípa";
  r.PersonName = {"Ing.", "Jan", "Novák", "Ph.D."};
  r.PublicID = 12;
  r.MainId = 3;
  r.IC = "12345678";
  r.RC = "7501011234";
  r.Birthday = 27395;
  r.DIC = "CZ12345678";
  r.IdDataBox = "abc1234";
  r.Street = "Dlouhá";
  r.DescriptiveNumber = "12";
  r.OrientationNumber = "3";
  r.POBox = "P5";
  r.Village = "Brno";
  r.District = "Židenice";
  r.PSC = "602 00";
  r.Country = "Česká republika";
  r.Phone_1 = "+420 123";
  r.Phone_2 = "456";
  r.Fax = "789";
  r.Email_1 = "a@b.cz";
  r.Email_2 = "c@d.cz";
  r.URL = "https://lipa.cz";
  r.Bank = {"Banka", "0800", "19", "123456789"};
  r.Comment = std::string(3000, 'x') + " údržba";
  r.History = {46000.25, 1, 46001.5, 2};
  Write(r);
  TCompanyRec read;
  read.CodeBookName = "DOD";
  read.Id = r.Id;
  ASSERT_TRUE(File->RecordRead(read, true));
  ExpectSame(read, r);
  // The archive got the addition only.
  ASSERT_EQ(Archive->Entries.size(), 1u);
  EXPECT_TRUE(Archive->Entries[0].HasNew);
  EXPECT_FALSE(Archive->Entries[0].HasOld);
}

TEST_F(CompanyTable, ReadsByTheFirstKeySetAndNeverWithoutOne) {
  TCompanyRec a = Company("DOD", 5, "Alfa");
  a.PersonName = {"", "Jan", "Novák", ""};
  a.PublicID = 50;
  a.IC = "11111111";
  a.RC = "7501011234";
  Write(a);
  TCompanyRec b = Company("DOD", 6, "Beta");
  b.IC = "22222222";
  Write(b);
  Write(Company("JINE", 5, "Gama"));  // the same number in another code book
  struct {
    const char* Case;
    std::function<void(TCompanyRec&)> Key;
    bool Found;
    std::string Name;
  } cases[] = {
      {"id", [](TCompanyRec& k) { k.Id = 6; }, true, "Beta"},
      {"id wins over name", [](TCompanyRec& k) { k.Id = 6; k.Name = "Alfa"; }, true, "Beta"},
      {"name, any case", [](TCompanyRec& k) { k.Name = "ALFA"; }, true, "Alfa"},
      {"last name", [](TCompanyRec& k) { k.PersonName = {"", "Jan", "Novák", ""}; }, true, "Alfa"},
      {"public id", [](TCompanyRec& k) { k.PublicID = 50; }, true, "Alfa"},
      {"IČ", [](TCompanyRec& k) { k.IC = "22222222"; }, true, "Beta"},
      {"birth number", [](TCompanyRec& k) { k.RC = "7501011234"; }, true, "Alfa"},
      {"missing id", [](TCompanyRec& k) { k.Id = 7; }, false, ""},
      {"no key at all", [](TCompanyRec& k) { k.ShortName = "Alfa"; }, false, ""},
  };
  for (const auto& c : cases) {
    TCompanyRec key;
    key.CodeBookName = "DOD";
    c.Key(key);
    EXPECT_EQ(File->RecordExists(key), c.Found) << c.Case;
    ASSERT_EQ(File->RecordRead(key, false), c.Found) << c.Case;
    if (c.Found) {
      EXPECT_EQ(key.Name, c.Name) << c.Case;
    }
  }
  TCompanyRec other;
  other.CodeBookName = "JINE";
  other.Id = 5;
  ASSERT_TRUE(File->RecordRead(other, false));
  EXPECT_EQ(other.Name, "Gama");
}

TEST_F(CompanyTable, NewCompaniesGetAFreeNumberOfTheirCodeBook) {
  std::set<std::pair<std::string, std::uint32_t>> ids;
  for (int i = 0; i < 20; ++i) {
    TCompanyRec r = Company(i % 2 ? "DOD" : "ODB", 0, "Firma " + std::to_string(i));
    ASSERT_TRUE(File->RecordWrite(r));
    EXPECT_GE(r.Id, 1u);
    EXPECT_LE(r.Id, 2147483647u);
    EXPECT_TRUE(ids.insert({r.CodeBookName, r.Id}).second) << r.Id;
    TCompanyRec back;
    back.CodeBookName = r.CodeBookName;
    back.Id = r.Id;
    ASSERT_TRUE(File->RecordRead(back, false));
    EXPECT_EQ(back.Name, r.Name);
  }
  EXPECT_EQ(File->RecordCount("DOD"), 10);
  EXPECT_EQ(File->RecordCount("ODB"), 10);
  EXPECT_EQ(File->RecordCount("NIC"), 0);
  EXPECT_EQ(File->RecordCountAll(), 20);
}

TEST_F(CompanyTable, ModifyNeverAddsAndWriteUpdatesWithTheOldRowArchived) {
  EXPECT_FALSE(File->RecordModify(Company("DOD", 9, "Nova")));
  EXPECT_EQ(File->RecordCountAll(), 0);
  Write(Company("DOD", 9, "Stara"));
  Archive->Entries.clear();
  // (The archive's XML form is in the program's code page: the names are plain.)
  TCompanyRec r = Company("DOD", 9, "Nova");
  EXPECT_TRUE(File->RecordModify(r));
  ASSERT_EQ(Archive->Entries.size(), 1u);
  EXPECT_TRUE(Archive->Entries[0].HasOld);
  EXPECT_NE(Archive->Entries[0].OldXml.find("Stara"), std::string::npos);
  EXPECT_NE(Archive->Entries[0].NewXml.find("Nova"), std::string::npos);
  EXPECT_EQ(Archive->Entries[0].Idt, TGrfIdt{});
  EXPECT_EQ(File->GetName("DOD", 9, ""), "Nova");
  EXPECT_EQ(File->RecordCountAll(), 1);
  Archive->Entries.clear();
  ASSERT_TRUE(File->RecordDelete(Company("DOD", 9, "")));
  ASSERT_EQ(Archive->Entries.size(), 1u);
  EXPECT_TRUE(Archive->Entries[0].HasOld);
  EXPECT_FALSE(Archive->Entries[0].HasNew);
  EXPECT_FALSE(File->RecordDelete(Company("DOD", 9, "")));
}

TEST_F(CompanyTable, ExistenceTestsSkipInactiveRowsOnlyWhenAsked) {
  TCompanyRec old = Company("DOD", 1, "Lípa", false);
  old.IC = "12345678";
  old.RC = "7501011234";
  old.PersonName = {"Ing.", "Jan", "Novák", "CSc."};
  Write(old);
  std::uint32_t id = 0;
  EXPECT_TRUE(File->NameExists("DOD", "lípa", false, id));
  EXPECT_EQ(id, 1u);
  EXPECT_FALSE(File->NameExists("DOD", "Lípa", true, id));
  EXPECT_TRUE(File->ICExists("DOD", "12345678"));
  EXPECT_FALSE(File->ICExists("DOD", "12345678", true, id));
  EXPECT_TRUE(File->RCExists("DOD", "7501011234"));
  EXPECT_FALSE(File->RCExists("DOD", "7501011234", true, id));
  EXPECT_FALSE(File->NameExists("JINE", "Lípa"));
  EXPECT_FALSE(File->NameExists("DOD", "Líp"));  // the whole key value

  TCompanyRec active = Company("DOD", 2, "Lípa");
  active.PersonName = {"Ing.", "Jan", "Novák", "Ph.D."};
  Write(active);
  id = 0;
  EXPECT_TRUE(File->NameExists("DOD", "Lípa", true, id));
  EXPECT_EQ(id, 2u);
  // Without a suffix the active search takes any suffix; the plain one only an empty suffix.
  const TUserName noSuffix{"Ing.", "Jan", "Novák", ""};
  id = 0;
  EXPECT_TRUE(File->PersonNameExists("DOD", noSuffix, true, id));
  EXPECT_EQ(id, 2u);
  EXPECT_FALSE(File->PersonNameExists("DOD", noSuffix));
  EXPECT_TRUE(File->PersonNameExists("DOD", TUserName{"Ing.", "Jan", "Novák", "CSc."}));
  EXPECT_FALSE(File->PersonNameExists("DOD", TUserName{"Ing.", "Jan", "Novák", "CSc."}, true, id));
  EXPECT_FALSE(File->PersonNameExists("DOD", TUserName{"", "Jan", "Novák", ""}, true, id));
  Write(Company("DOD", 3, "Jiná", true));
  EXPECT_TRUE(File->IdExists("DOD", 3));
  EXPECT_FALSE(File->IdExists("DOD", 4));
}

TEST_F(CompanyTable, LookUpsGiveTheRowOrTheirDefault) {
  TCompanyRec r = Company("DOD", 5, "Lípa s.r.o.");
  r.ShortName = "Lípa";
  r.PersonName = {"", "Jan", "Novák", ""};
  r.PublicID = 70;
  r.IC = "12345678";
  r.RC = "7501011234";
  Write(r);
  EXPECT_EQ(File->GetName("DOD", 0, "??? (%d)"), "");
  EXPECT_EQ(File->GetName("DOD", 17, "??? (%d)"), "??? (17)");
  EXPECT_EQ(File->GetName("DOD", 5, "??? (%d)"), "Lípa s.r.o.");
  EXPECT_EQ(File->GetName("JINE", 5, "??? (%d)"), "??? (5)");
  EXPECT_EQ(File->GetName("DOD", 17, "??? (%s)"), "??? (%s)");  // a format of another kind stays
  EXPECT_EQ(File->GetNameFromPublicID("DOD", 70, "??? (%d)"), "Lípa s.r.o.");
  EXPECT_EQ(File->GetNameFromPublicID("DOD", 0, "??? (%d)"), "");
  EXPECT_EQ(File->GetNameFromIC("DOD", "87654321", "??? (%s)"), "??? (87654321)");
  EXPECT_EQ(File->GetNameFromRC("DOD", "7501011234", "??? (r.č. %s)"), "Lípa s.r.o.");
  EXPECT_EQ(File->GetNameFromRC("DOD", "1", "??? (r.č. %s)"), "??? (r.č. 1)");
  EXPECT_EQ(File->GetNameFromPersonName("DOD", TUserName{"", "Jan", "Novák", ""}, "??? (%s)"), "Lípa s.r.o.");
  EXPECT_EQ(File->GetNameFromPersonName("DOD", TUserName{"", "Eva", "Nová", ""}, "??? (%s)"), "??? (Eva Nová)");
  EXPECT_EQ(File->GetNameFromPersonName("DOD", TUserName{}, "??? (%s)"), "");
  EXPECT_EQ(File->GetShortName("DOD", 5, "-"), "Lípa");
  EXPECT_EQ(File->GetShortName("DOD", 6, "-"), "-");
  EXPECT_EQ(File->GetPersonName("DOD", 5, "-"), "Jan Novák");
  EXPECT_EQ(File->GetIC("DOD", 5, "-"), "12345678");
  EXPECT_EQ(File->GetICFromPublicID("DOD", 70, "-"), "12345678");
  EXPECT_EQ(File->GetICFromName("DOD", "LÍPA S.R.O.", "Nevyplněno"), "12345678");
  EXPECT_EQ(File->GetICFromName("DOD", "Jiná", "Nevyplněno"), "Nevyplněno");
  EXPECT_EQ(File->GetIdFromName("DOD", "Lípa s.r.o."), 5u);
  EXPECT_EQ(File->GetIdFromPublicID("DOD", 70), 5u);
  EXPECT_EQ(File->GetIdFromIC("DOD", "12345678"), 5u);
  EXPECT_EQ(File->GetIdFromIC("DOD", "0"), 0u);
  EXPECT_EQ(File->GetPublicID("DOD", 5), 70u);
  EXPECT_EQ(File->GetPublicID("DOD", 6), 0u);
}

TEST_F(CompanyTable, RenumberingMovesTheRowOrLeavesBothRows) {
  Write(Company("DOD", 5, "Alfa"));
  Write(Company("DOD", 6, "Beta"));
  Archive->Entries.clear();
  // Onto a number another company holds: refused, and the row deleted first is back.
  TCompanyRec onto = Company("DOD", 6, "Alfa nová");
  EXPECT_FALSE(File->RecordReplace(Company("DOD", 5, "Alfa"), onto));
  EXPECT_EQ(File->GetName("DOD", 5, ""), "Alfa");
  EXPECT_EQ(File->GetName("DOD", 6, ""), "Beta");
  EXPECT_EQ(File->RecordCountAll(), 2);
  EXPECT_TRUE(Archive->Entries.empty());
  // From a number that is not there: nothing changes.
  TCompanyRec lost = Company("DOD", 8, "Nikdo");
  EXPECT_FALSE(File->RecordReplace(Company("DOD", 7, ""), lost));
  EXPECT_EQ(File->RecordCountAll(), 2);

  TCompanyRec moved = Company("DOD", 9, "Alfa nová");
  ASSERT_TRUE(File->RecordReplace(Company("DOD", 5, "Alfa"), moved));
  EXPECT_FALSE(File->IdExists("DOD", 5));
  EXPECT_EQ(File->GetName("DOD", 9, ""), "Alfa nová");
  EXPECT_EQ(File->RecordCountAll(), 2);
  ASSERT_EQ(Archive->Entries.size(), 2u);
  EXPECT_TRUE(Archive->Entries[0].HasOld && !Archive->Entries[0].HasNew);
  EXPECT_TRUE(Archive->Entries[1].HasNew && !Archive->Entries[1].HasOld);
  // The same number: an ordinary update.
  TCompanyRec same = Company("DOD", 9, "Alfa třetí");
  ASSERT_TRUE(File->RecordReplace(Company("DOD", 9, ""), same));
  EXPECT_EQ(File->GetName("DOD", 9, ""), "Alfa třetí");
}

TEST_F(CompanyTable, CodeBooksAreClearedReadAndListedApart) {
  for (std::uint32_t i : {3u, 1u, 2u}) Write(Company("DOD", i, "D" + std::to_string(i), i != 2));
  TCompanyRec other = Company("ODB", 1, "O1");
  other.CodeBookCaption = "Odběratelé";
  Write(other);
  std::vector<std::uint32_t> read;
  EXPECT_EQ(File->ReadRecords(pmNone, "", "DOD", "", [&](const TCompanyRec& r) { read.push_back(r.Id); }), lrOK);
  EXPECT_EQ(read, (std::vector<std::uint32_t>{1, 2, 3}));
  read.clear();
  EXPECT_EQ(File->ReadRecords(pmNone, "", "DOD", "Active = True", [&](const TCompanyRec& r) { read.push_back(r.Id); }),
            lrOK);
  EXPECT_EQ(read, (std::vector<std::uint32_t>{1, 3}));

  TStringList books;
  ASSERT_TRUE(File->GetCodeBookList(&books));
  EXPECT_EQ(books.Count(), 2);
  EXPECT_EQ(books.Values("DOD"), "Dodavatelé");
  EXPECT_EQ(books.Values("ODB"), "Odběratelé");

  EXPECT_TRUE(File->Clear("DOD"));
  EXPECT_EQ(File->RecordCount("DOD"), 0);
  EXPECT_EQ(File->RecordCount("ODB"), 1);
  EXPECT_TRUE(File->ClearAll());
  EXPECT_EQ(File->RecordCountAll(), 0);
}

TEST_F(CompanyTable, DisplayValuesOfCodedColumns) {
  SysAdmin->Names[7] = "Dvořák";
  TCompanyRec r = Company("DOD", 1, "Lípa");
  r.RC = "7501011234";
  r.Type = TCompanyType::ctPO;
  r.History.CreationUser = 7;
  r.History.UpdateUser = 7;
  Write(r);
  Write(Company("DOD", 2, "Bez"));
  const Ref<IjivDataSource> list = File->FetchDataSource()->Duplicate();
  // The handler is asked for the four fields it gives a value of its own, and for no other.
  const std::vector<bool> asked = list->StoredProcAsked();
  ASSERT_EQ(asked.size(), static_cast<std::size_t>(list->GetFieldCount()));
  for (int i = 0; i < list->GetFieldCount(); ++i) {
    const std::string name = list->GetField(i).Name;
    EXPECT_EQ(asked[static_cast<std::size_t>(i)],
              name == "RC" || name == "Type" || name == "CreationUser" || name == "UpdateUser")
        << name;
  }
  list->SetActiveIndex("Id");
  list->First();
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(list->GetRecordSize()), 0);
  ASSERT_TRUE(list->RecordRead(buf.data(), false));
  EXPECT_EQ(list->GetValueAsString(buf.data(), "RC"), "750101\\1234");
  EXPECT_EQ(list->GetValueAsString(buf.data(), "Type"), "Právnická osoba");
  EXPECT_EQ(list->GetValueAsString(buf.data(), "CreationUser"), "Dvořák");
  EXPECT_EQ(list->GetValueAsString(buf.data(), "UpdateUser"), "Dvořák");
  EXPECT_EQ(list->GetValueAsString(buf.data(), "Name"), "Lípa");
  list->RecordNull(buf.data());
  ASSERT_TRUE(list->Next());
  ASSERT_TRUE(list->RecordRead(buf.data(), false));
  EXPECT_EQ(list->GetValueAsString(buf.data(), "RC"), "");
  EXPECT_EQ(list->GetValueAsString(buf.data(), "Type"), "Neurčeno");
  list->RecordNull(buf.data());
  list->Close();
}

// Older tables are restructured on opening and their rows brought to the present meaning.
class CompanyUpgrade : public tablestest::TablesFixture {
protected:
  void MakeOld(std::uint16_t Version) {
    TjivTableInfo info = TCompanyFile::TableInfo();
    info.Version = TVersion(Version);
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Stara", "", CompanyFields, CompanyIndices, info, true, ""))
        << Mgr->LastErrorStr();
    const char* rows[] = {
        "('DOD', 1, False, 2, 'Alfa', '12345678', 'CZ12345678', '60200')",  // a legal person
        "('DOD', 2, False, 2, 'Beta', '12345678', 'CZ87654321', '')",       // empty postcode
        "('DOD', 3, False, 2, 'Gama', '7501011234', '', '11000')",          // a birth number in IČ
    };
    for (const char* row : rows)
      ASSERT_TRUE(Mgr->ExecQuery("eng", "DATA", "",
                                 std::string("INSERT INTO \"Stara\" (CodeBookName, Id, Active, Type, Name, IC, DIC, "
                                             "PSC) VALUES ") + row,
                                 10000) ||
                  Mgr->LastError().Number == jivNone)
          << Mgr->LastErrorStr();
  }
  TCompanyRec Row(const Ref<ICompanyFile>& F, std::uint32_t Id) {
    TCompanyRec r;
    r.CodeBookName = "DOD";
    r.Id = Id;
    EXPECT_TRUE(F->RecordRead(r, false)) << Id;
    return r;
  }
  TSilentModeScope Silent{true};
};

TEST_F(CompanyUpgrade, FromVersion13RunsEveryStep) {
  MakeOld(0x0103);
  TJivError error;
  Ref<ICompanyFile> f = TCompanyFile::Open("DATA", "Stara", "", error);
  ASSERT_TRUE(f) << JivErrorText(error);
  EXPECT_EQ(f->FetchTableInfo().Version, TVersion(0x0107));
  const TCompanyRec a = Row(f, 1), b = Row(f, 2), c = Row(f, 3);
  EXPECT_EQ(a.PSC, "602 00");
  EXPECT_EQ(b.PSC, "");  // an empty postcode stays empty
  EXPECT_EQ(c.PSC, "110 00");
  for (const TCompanyRec& r : {a, b, c}) EXPECT_TRUE(r.Active) << r.Id;
  EXPECT_EQ(a.Type, TCompanyType::ctPO);
  EXPECT_EQ(b.Type, TCompanyType::ctFO);
  EXPECT_EQ(c.Type, TCompanyType::ctNone);
  EXPECT_EQ(c.IC, "");
  EXPECT_EQ(c.RC, "7501011234");
  f->Close();
}

TEST_F(CompanyUpgrade, FromVersion15RunsOnlyTheBirthNumberAndTypeSteps) {
  MakeOld(0x0105);
  TJivError error;
  Ref<ICompanyFile> f = TCompanyFile::Open("DATA", "Stara", "", error);
  ASSERT_TRUE(f) << JivErrorText(error);
  const TCompanyRec a = Row(f, 1), c = Row(f, 3);
  EXPECT_EQ(a.PSC, "60200");   // the postcode step is older
  EXPECT_FALSE(a.Active);      // and so is the activation
  EXPECT_EQ(a.Type, TCompanyType::ctPO);
  EXPECT_EQ(c.Type, TCompanyType::ctOSVC);  // left as it was
  EXPECT_EQ(c.RC, "7501011234");
  EXPECT_EQ(c.IC, "");
  f->Close();
  // At its version the table is left alone.
  f = TCompanyFile::Open("DATA", "Stara", "", error);
  ASSERT_TRUE(f);
  TCompanyRec again = Row(f, 1);
  again.Type = TCompanyType::ctFO;
  ASSERT_TRUE(f->RecordWrite(again));
  f->Close();
  f = TCompanyFile::Open("DATA", "Stara", "", error);
  ASSERT_TRUE(f);
  EXPECT_EQ(Row(f, 1).Type, TCompanyType::ctFO);
  f->Close();
}

TEST(CompanyRecord, StreetAndStampTexts) {
  struct {
    const char* Street;
    const char* Descriptive;
    const char* Orientation;
    const char* Full;
  } streets[] = {
      {"Dlouhá", "12", "3", "Dlouhá 12/3"},
      {"Dlouhá", "12", "", "Dlouhá 12"},
      {"Dlouhá", "", "3", "Dlouhá 3"},
      {"", "12", "3", ""},
  };
  for (const auto& s : streets) {
    TCompanyRec r;
    r.Street = s.Street;
    r.DescriptiveNumber = s.Descriptive;
    r.OrientationNumber = s.Orientation;
    EXPECT_EQ(r.FullStreet(), s.Full) << s.Street << s.Descriptive << s.Orientation;
  }
  TCompanyRec two;
  two.Name = "Lípa";
  two.Village = "Brno";
  EXPECT_EQ(two.AsStamp(), "Lípa\r\nBrno\r\n");
  TCompanyRec all = two;
  all.PersonName = {"Ing.", "Jan", "Novák", ""};
  all.IC = "12345678";
  all.Street = "Dlouhá";
  all.OrientationNumber = "3";
  all.District = "Židenice";
  all.PSC = " 602 00 ";
  all.Phone_1 = "123";
  all.Email_1 = "a@b.cz";
  all.Bank = {"Banka", "0800", "", "123456789"};
  EXPECT_EQ(all.AsStamp(),
            "Lípa\r\nIng. Jan Novák\r\nIČ: 12345678\r\nDlouhá/3\r\nBrno - Židenice\r\nPSČ: 602 00\r\ntel.: 123\r\n"
            "mail: a@b.cz\r\nč.ú: 123456789/0800\r\n");
}

}  // namespace
}  // namespace korvi
