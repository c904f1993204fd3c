// CSV export of data sources and record browsers.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dbaccess/R_JivCsv.h"
#include "dbaccess/R_JivRecordScope.h"
#include "dbaccess/T_JivBrowser.h"
#include "dbaccess/tests/DbfTestUtils.h"
#include "dbaccess/tests/MemBackEnd.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "rtl/CodePage.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

using namespace korvi;
using namespace korvi::memtest;

namespace {

// Two code books: "Druhy" flat (1 Dub, 2 Lípa, 3 Javor), "Stav" with a subtree
// (10 Zdravý, 20 Poškozený with 21 Kmen and 22 Koruna).
class TFakeCodeBooks : public virtual ICodeBookMgr, public virtual TInterfacedObject {
public:
  struct TItem {
    std::int64_t Parent, Code;
    std::string Text;
  };
  std::map<std::string, std::vector<TItem>> Books = {
      {"Druhy", {{0, 1, "Dub"}, {0, 2, "Lípa"}, {0, 3, "Javor"}}},
      {"Stav", {{0, 10, "Zdravý"}, {0, 20, "Poškozený"}, {20, 21, "Kmen"}, {20, 22, "Koruna"}}}};

  std::vector<TItem> Under(const std::string& b, std::int64_t parent) {
    std::vector<TItem> r;
    for (const auto& i : Books[b])
      if (i.Parent == parent) r.push_back(i);
    return r;
  }
  std::int32_t GetCount(const std::string& b, std::int64_t p) override { return static_cast<int>(Under(b, p).size()); }
  std::int32_t GetTotalCount(const std::string& b) override { return static_cast<int>(Books[b].size()); }
  std::string GetTextAtPos(const std::string& b, std::int32_t pos, std::int64_t p) override {
    auto u = Under(b, p);
    return pos < static_cast<int>(u.size()) ? u[static_cast<std::size_t>(pos)].Text : "";
  }
  std::int64_t GetCodeAtPos(const std::string& b, std::int32_t pos, std::int64_t p) override {
    auto u = Under(b, p);
    return pos < static_cast<int>(u.size()) ? u[static_cast<std::size_t>(pos)].Code : 0;
  }
  std::string GetTextAtTotalPos(const std::string& b, std::int32_t pos) override { return Books[b][static_cast<std::size_t>(pos)].Text; }
  std::int64_t GetCodeAtTotalPos(const std::string& b, std::int32_t pos) override { return Books[b][static_cast<std::size_t>(pos)].Code; }
  std::int32_t ChildrenCount(const std::string& b, std::int64_t code) override {
    return code == 0 ? 0 : static_cast<int>(Under(b, code).size());
  }
  TCodeArray GetCodesOfSet(const std::string& b, std::int64_t set) override {
    TCodeArray r;
    for (const auto& i : Books[b])
      if (i.Code >= 0 && i.Code <= 62 && (set >> i.Code) & 1) r.push_back(i.Code);
    return r;
  }
  TCodeArray GetCodesOfTextSet(const std::string& b, const std::string& text) override {
    TCodeArray r;
    for (const auto& part : SplitString(text, ";")) {
      std::int64_t c;
      if (TryStrToInt64(part, c))
        for (const auto& i : Books[b])
          if (i.Code == c) r.push_back(c);
    }
    return r;
  }
  std::string GetText(const std::string&, std::int64_t) override { return {}; }
  std::int32_t GetOrder(const std::string&, std::int64_t) override { return 0; }
  std::string GetCodePathText(const std::string&, const std::string&, std::int64_t) override { return {}; }
  std::int64_t GetCode(const std::string&, const std::string&, std::int64_t d, std::int64_t) override { return d; }
  bool GetCodeExists(const std::string&, std::int64_t) override { return false; }
  bool GetActive(const std::string&, std::int64_t) override { return false; }
  bool GetIsPicture(const std::string&, std::int64_t) override { return false; }
  std::string GetCodeBookCaption(const std::string& b) override { return b; }
  std::string GetCodeBookShortCaption(const std::string& b) override { return b; }
  std::string GetCodeBookRegisterCaption(const std::string&) override { return {}; }
};

class TFakeDbTools : public virtual IDbToolsMgr, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> Books = MakeRef<TFakeCodeBooks>();
  Ref<ICodeBookMgr> CodeBookMgr() override { return Books; }
};

class CsvTest : public ::testing::Test {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    Silent = std::make_unique<TSilentModeScope>(true);
    Folder = dbftest::MakeTempFolder("csv");
    Session = Ref<IjivSession>(new TMemSession("mem", stVizer4));
    Db = Session->DatabaseOpen("d");
    const TjivFields f = MakeJivFields({TjivField::Make("Nazev", "", jivUniString, 40, fmData, "Název"),
                                        TjivField::Make("Cena", "", jivDouble, 0, fmData, "Cena"),
                                        TjivField::Make("Druhy", "", jivInt64, 0, fmData, "Druhy"),
                                        TjivField::Make("Stav", "", jivUniString, 40, fmData, "Stav"),
                                        TjivField::Make("Pozn", "", jivUniText, 0, fmData, "Poznámka")});
    ASSERT_TRUE(Db->TableCreate("T", "", f, {}, EmptyJivTableInfo, true, ""));
    T = Db->TableOpen("T", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  }
  void TearDown() override {
    SetMapInterface(nullptr);
    T = nullptr;
    Db = nullptr;
    Session->Close();
    std::filesystem::remove_all(Folder);
  }
  void Add(const std::string& name, double price, std::int64_t kinds, const std::string& state,
           const std::string& note) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(T->GetRecordSize()), 0);
    T->SetValue(rec.data(), 0, TjivValue(name));
    T->SetValue(rec.data(), 1, TjivValue(price));
    T->SetValue(rec.data(), 2, TjivValue(static_cast<long long>(kinds)));
    T->SetValue(rec.data(), 3, TjivValue(state));
    T->SetValue(rec.data(), 4, TjivValue(note));
    ASSERT_TRUE(T->RecordAdd(rec.data()));
    T->RecordNull(rec.data());
  }
  // The file's text read back from the ANSI code page.
  std::string Csv(const std::string& name) {
    return Cp1250ToUtf8(dbftest::ReadFileBytes(Folder + "/" + name));
  }

  std::unique_ptr<TSilentModeScope> Silent;
  std::string Folder;
  Ref<IjivSession> Session;
  Ref<IjivDatabase> Db;
  Ref<IjivTable> T;
};

}  // namespace

TEST_F(CsvTest, ValuesAreQuotedAndKeptOnOneLine) {
  Add("Dub; letní", 1234.5, 10, ";21;", "řádek 1\r\nřádek 2\nřádek 3");
  Add("Lípa \"srdčitá\"", -0.25, 0, "", "");
  Add("zlom\r\nřádku", 3, 4, ";10;", "x");
  ExportDataSourceToCsv(Folder + "/a.csv", Ref<IjivDataSource>(T));
  EXPECT_EQ(Csv("a.csv"),
            "Nazev;Cena;Druhy;Stav;Pozn\r\n"
            "\"Dub; letní\";1234,5;10;\";21;\";řádek 1¶řádek 2¶řádek 3\r\n"
            "Lípa ''srdčitá'';-0,25;0;;\r\n"
            "zlom¶řádku;3;4;\";10;\";x\r\n");
  // The file is in the ANSI code page without a byte-order mark.
  const std::string raw = dbftest::ReadFileBytes(Folder + "/a.csv");
  EXPECT_NE(raw.find("\xF8\xE1" "dek"), std::string::npos);  // "řá" in Windows-1250
  EXPECT_EQ(raw.rfind("\xEF\xBB\xBF", 0), std::string::npos);
}

TEST_F(CsvTest, EmptySourcesWriteTheHeaderOnly) {
  ExportDataSourceToCsv(Folder + "/e.csv", Ref<IjivDataSource>(T));
  EXPECT_EQ(Csv("e.csv"), "Nazev;Cena;Druhy;Stav;Pozn\r\n");

  const TjivFields calc = MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmCalculated, ""),
                                         TjivField::Make("B", "", jivUniString, 0, fmCalculated, "")});
  ASSERT_TRUE(Db->TableCreate("C", "", calc, {}, EmptyJivTableInfo, true, ""));
  Ref<IjivTable> c = Db->TableOpen("C", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  ASSERT_EQ(c->GetRecordSize(), 0);
  c->RecordAdd(nullptr);
  ExportDataSourceToCsv(Folder + "/z.csv", Ref<IjivDataSource>(c));
  EXPECT_EQ(Csv("z.csv"), "A;B\r\n");

  // A file that cannot be created is an error before anything starts.
  EXPECT_THROW(ExportDataSourceToCsv(Folder + "/none/x.csv", Ref<IjivDataSource>(T)), Exception);
}

TEST_F(CsvTest, InterruptingKeepsWhatWasWritten) {
  for (int i = 0; i < 30; ++i) Add("r" + std::to_string(i), i, 0, "", "");
  T->SetStoredProc([&](const void*, int Field, TjivValue& Value, const std::string&) {
    if (Field == 0 && Value.AsString() == "r9") ProgressInterrupt();  // while the tenth record is written
  });
  ExportDataSourceToCsv(Folder + "/i.csv", Ref<IjivDataSource>(T));
  const std::string text = Csv("i.csv");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
  EXPECT_NE(text.find("r9;9;0;;\r\n"), std::string::npos);
  EXPECT_EQ(text.find("r10;"), std::string::npos);
}

TEST_F(CsvTest, BrowserColumnsAndExpandedCodeBooks) {
  Add("Dub", 1, (1 << 1) | (1 << 3), ";21;", "a");
  Add("Lípa", 2, 1 << 2, ";10;22;", "b");
  Ref<TMapInterfaceSlots> map = MakeRef<TMapInterfaceSlots>();
  map->SetDbTools(MakeRef<TFakeDbTools>());
  SetMapInterface(Ref<IMapInterface>(map));

  TWizardFields w(5);
  for (int i = 0; i < 5; ++i) w[static_cast<std::size_t>(i)].Name = T->GetField(i).Name;
  w[2].DataType = wtCodeSet;
  w[2].Params = "Druhy";
  w[3].DataType = wtCodeText;
  w[3].Params = "Stav";
  TjivBrowser browser;
  browser.Activate(Ref<IjivDataSource>(T), w, true);
  browser.Header().Column(4)->SetOptions(browser.Header().Column(4)->Options() & ~coVisible);
  browser.Header().Column(1)->SetPosition(0);  // Cena before Název

  EXPECT_EQ(ExportBrowserToCsv(Folder + "/b.csv", &browser, false), 2);
  EXPECT_EQ(Csv("b.csv"),
            "Cena;Název;Druhy;Stav\r\n"
            "1;Dub;10;\";21;\"\r\n"
            "2;Lípa;4;\";10;22;\"\r\n");

  // Expanded: one yes/no column per code, each code book from its own first code.
  ExportBrowserToCsv(Folder + "/x.csv", &browser, true);
  EXPECT_EQ(Csv("x.csv"),
            "Cena;Název;Dub;Lípa;Javor;Zdravý;Kmen\r\n"
            "1;Dub;Ano;Ne;Ano;Ne;Ano\r\n"
            "2;Lípa;Ne;Ano;Ne;Ano;Ne\r\n");
  browser.Deactivate();
}

// A browser's texts read straight from the records are written as the values the source gives:
// quoted, kept on one line, long and Czech texts whole, an empty first column still a column, and
// a column the calculated-field handler answers with the handler's text, batch after batch.
TEST_F(CsvTest, BrowserTextsAreWrittenAsTheSourceGivesThem) {
  std::string expected = "Název;Cena;Stav\r\n";
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    const char* const names[] = {"Dub; letní ", "Lípa \"srdčitá\" ", "zlom\r\nřádku ", "", "velmi dlouhý název stromu "};
    const std::string name = i % 5 == 3 ? std::string() : names[i % 5] + n;
    Add(name, i, 0, i % 3 == 0 ? "" : "stav " + n, "");
    const char* const written[] = {"\"Dub; letní ", "Lípa ''srdčitá'' ", "zlom¶řádku ", "", "velmi dlouhý název stromu "};
    expected += (i % 5 == 3 ? std::string() : written[i % 5] + n + (i % 5 == 0 ? "\"" : "")) + ";" + n + ";" +
                (i % 3 == 0 ? "-" : "h:stav " + n) + "\r\n";
  }
  T->SetStoredProc([](const void*, int Field, TjivValue& Value, const std::string&) {
    if (Field == 3) Value = TjivValue(Value.AsString().empty() ? std::string("-") : "h:" + Value.AsString());
  });
  T->SetStoredProcAsked({false, false, false, true, false});
  T->SetStoredProcOwnFields(true);
  TWizardFields w(5);
  for (int i = 0; i < 5; ++i) w[static_cast<std::size_t>(i)].Name = T->GetField(i).Name;
  TjivBrowser browser;
  browser.Activate(Ref<IjivDataSource>(T), w, true);
  for (const int hidden : {2, 4})
    browser.Header().Column(hidden)->SetOptions(browser.Header().Column(hidden)->Options() & ~coVisible);
  EXPECT_EQ(ExportBrowserToCsv(Folder + "/t.csv", &browser, false), 300);
  EXPECT_EQ(Csv("t.csv"), expected);
  browser.Deactivate();
  T->SetStoredProc(nullptr);
}

// A handler asked for the values of an export's line is asked within that line's record scope:
// one scope for all values of a line, another for every line, also for the lines of later
// batches read into the same places of the buffer, and none outside the export.
TEST_F(CsvTest, EachLineOfAnExportIsAskedInARecordScopeOfItsOwn) {
  for (int i = 0; i < 300; ++i) Add("strom " + std::to_string(i), i, 0, "stav", "");
  std::vector<std::pair<const void*, std::uint64_t>> asked;  // per line: its record and scope
  int values = 0, outside = 0;
  T->SetStoredProc([&](const void* Rec, int Field, TjivValue&, const std::string&) {
    const std::uint64_t scope = TjivRecordScope::Of(Rec);
    if (scope == 0) ++outside;
    ++values;
    if (Field == 0) asked.emplace_back(Rec, scope);
    else if (asked.empty() || asked.back().first != Rec || asked.back().second != scope) ++outside;
  });
  TWizardFields w(5);
  for (int i = 0; i < 5; ++i) w[static_cast<std::size_t>(i)].Name = T->GetField(i).Name;
  TjivBrowser browser;
  browser.Activate(Ref<IjivDataSource>(T), w, true);
  asked.clear();
  values = outside = 0;
  ExportBrowserToCsv(Folder + "/t.csv", &browser, false);
  EXPECT_EQ(outside, 0) << "a value of a line was asked outside its line's scope";
  ASSERT_EQ(asked.size(), 300u);
  EXPECT_EQ(values, 300 * 5);
  std::set<std::uint64_t> scopes;
  std::set<const void*> places;
  for (const auto& [rec, scope] : asked) {
    scopes.insert(scope);
    places.insert(rec);
  }
  EXPECT_EQ(scopes.size(), 300u) << "two lines shared a scope";
  EXPECT_LT(places.size(), 300u);  // the batches' buffer places were used again
  EXPECT_EQ(TjivRecordScope::Of(asked.back().first), 0u);
  browser.Deactivate();
  T->SetStoredProc(nullptr);
}

TEST_F(CsvTest, NumbersReadAsTheirFloatAndGroupedForms) {
  // Whole numbers and zero take a shorter way than the float formatting: each must still read as
  // the float form of the value, and an integer field grouped by thousands.
  const double prices[] = {0.0, -0.0, 3, -17, 40, 999999999999.0, -999999999999.0, 1e12, 123456789012345.0,
                           1e15, 1e17, 2.5, -0.25, 1e-300, 0.1, 4503599627370496.5};
  const std::int64_t kinds[] = {0, 7, -7, 1234, -1234567, 999999999999LL, 1000000000000LL, (1LL << 53) + 1, 0};
  constexpr std::size_t n = std::max(std::size(prices), std::size(kinds));
  for (std::size_t i = 0; i < n; ++i)
    Add("r", prices[i % std::size(prices)], kinds[i % std::size(kinds)], "", "");
  ExportDataSourceToCsv(Folder + "/n.csv", Ref<IjivDataSource>(T));
  const std::vector<std::string> lines = SplitString(Csv("n.csv"), "\r\n");
  ASSERT_GE(lines.size(), n + 1);
  const char* const grouped[] = {"0", "7", "-7", "1 234", "-1 234 567", "999 999 999 999", "1 000 000 000 000",
                                 "9007199254740993", "0"};
  for (std::size_t i = 0; i < n; ++i) {
    const double price = prices[i % std::size(prices)];
    EXPECT_EQ(lines[i + 1], "r;" + FloatToStr(price, CzechFormatSettings()) + ";" + grouped[i % std::size(kinds)] +
                                ";;")
        << i;
  }
  // The forms themselves for a few of them, whatever the float formatting does.
  EXPECT_EQ(lines[1], "r;0;0;;");
  EXPECT_EQ(lines[2], "r;0;7;;");
  EXPECT_EQ(lines[3], "r;3;-7;;");
  EXPECT_EQ(lines[6], "r;999999999999;999 999 999 999;;");
}
