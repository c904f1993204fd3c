// The address table: reading and writing by number, the range searches by cadastral area and by
// street, the searches by several parts and by free text compared with what sqlite3 gives on the
// same rows, the renaming of names, the number texts and the display values of the browser.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "base/R_CoordText.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/thematic/points/tests/AdrTestKit.h"
#include "layers/thematic/points/S_AdrFile.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using adrtest::Shell;

TAddressRec Adr(std::int32_t ID, std::int32_t Cad, const std::string& CadName, std::int32_t Street,
                const std::string& StreetName, std::uint16_t DN, const std::string& Specs, TDNKind Kind,
                std::uint16_t ON, char16_t Seq) {
  TAddressRec r;
  r.ID = ID;
  r.Coord = TMapCoordI{static_cast<std::uint32_t>(742000000 + ID * 1000), static_cast<std::uint32_t>(1042000000)};
  r.Rotation = 0.5f;
  r.CadNumber = Cad;
  r.CadName = CadName;
  r.StreetNumber = Street;
  r.StreetName = StreetName;
  r.Number = TAdrNumberRec{DN, Specs, Kind, ON, Seq};
  return r;
}

std::set<std::int32_t> Ids(const TAddressRecArray& A) {
  std::set<std::int32_t> s;
  for (const TAddressRec& r : A) s.insert(r.ID);
  return s;
}

class AdrFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    File = TAdrFile::Open("eng", "DATA", "Address", true, e);
    ASSERT_TRUE(File) << e.Info;
  }
  void TearDown() override {
    if (File) File->Close();
    File = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Write(const std::vector<TAddressRec>& Recs) {
    for (const TAddressRec& r : Recs) ASSERT_TRUE(File->RecordWrite(r)) << r.ID;
  }
  Ref<TAdrFile> File;
};

TEST(AdrNumber, TextsOfTheFormats) {
  struct Case {
    TAdrNumberRec N;
    TAdrDisplayFormat F;
    const char* Text;
  };
  const Case cases[] = {
      {{1234, "a", dnkDescriptive, 5, 'b'}, adfBoth, "1234a/5b"},
      {{1234, "", dnkDescriptive, 0, 0}, adfBoth, "1234"},
      {{0, "", dnkDescriptive, 7, 0}, adfBoth, "7"},
      {{0, "", dnkDescriptive, 12, 'b'}, adfBoth, "12b"},
      {{0, "", dnkDescriptive, 12, 'b'}, adfON, "12b"},
      {{0, "c", dnkDescriptive, 12, 'b'}, adfDN, "0c"},
      {{1234, "a", dnkDescriptive, 5, 0}, adfBoth, "1234a/5"},
      {{1234, "a", dnkDescriptive, 5, 0}, adfDN, "1234a"},
      {{1234, "a", dnkDescriptive, 0, 0}, adfON, "0"},
      {{65535, "xyz", dnkTerritory, 65535, 'z'}, adfBoth, "65535xyz/65535z"},
  };
  for (const Case& c : cases) EXPECT_EQ(AdrNumberToText(c.N, c.F), c.Text) << c.Text;
}

TEST(AdrNumber, KindWordsAndTheirListItems) {
  EXPECT_EQ(DNKindWord(dnkDescriptive), "popisné");
  EXPECT_EQ(DNKindWord(dnkTerritory), "areálové");
  EXPECT_EQ(DNKindWord(5), "");
  EXPECT_EQ(DNKindWord(-1), "");
  EXPECT_EQ(DNKindItems(), "\"0=popisné\", \"1=evidenční\", \"2=zástavby\", \"3=dočasné\", \"4=areálové\"");
}

TEST(AdrNumber, FreeTextIsReadIntoStreetNumbersAndLetter) {
  struct Case {
    const char* Text;
    bool Search;
    const char* Street;
    int N1, N2;
    char16_t Letter;
    const char* Condition;
  };
  const Case cases[] = {
      {"12", false, "", 12, 0, 0, ""},
      {"Hlavní 12", true, "Hlavní", 12, 0, 0, "(DescriptiveNumber=12)or(OrientationNumber=12)"},
      {"12/5", true, "", 12, 5, 0, "(DescriptiveNumber=12)and(OrientationNumber=5)"},
      {"Hlavní 5a", true, "Hlavní", 5, 0, 'a', "(OrientationNumber=5)and(ONSequence='a')"},
      {"Hlavní 12/5a", true, "Hlavní", 12, 5, 'a',
       "(DescriptiveNumber=12)and(OrientationNumber=5)and(ONSequence='a')"},
      {"Hlavní 5A", false, "Hlavní", 0, 0, 0, ""},
      {"Hlavní 12 ", false, "Hlavní 12", 0, 0, 0, ""},
      {"Nad Stráněmi 1/2/3", true, "Nad Stráněmi", 1, 3, 0, "(DescriptiveNumber=1)and(OrientationNumber=3)"},
      {"Hlavní x/5", false, "Hlavní", 0, 5, 0, ""},
      {"Hlavní 99999", false, "Hlavní", 0, 0, 0, ""},
      {"Hlavní '1", false, "Hlavní", 0, 0, 0, ""},
      {"", false, "", 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    const TAdrTextQuery q = ParseAdrText(c.Text);
    EXPECT_EQ(q.Search, c.Search) << c.Text;
    EXPECT_EQ(q.Street, c.Street) << c.Text;
    EXPECT_EQ(q.N1, c.N1) << c.Text;
    EXPECT_EQ(q.N2, c.N2) << c.Text;
    EXPECT_EQ(q.Letter, c.Letter) << c.Text;
    EXPECT_EQ(q.Condition, c.Condition) << c.Text;
  }
}

TEST(AdrNumber, FindConditionQuotesEveryValue) {
  EXPECT_EQ(AdrFindCondition("", 0, "", "", 0, 0), "");
  EXPECT_EQ(AdrFindCondition("Staré Město", 12, "a", "U Lávky", 5, 'b'),
            "(CadName like 'Staré Město%' ignore case)and(DescriptiveNumber=12)and(DNSpecs like 'a%' ignore case)"
            "and(StreetName like 'U Lávky%' ignore case)and(OrientationNumber=5)and(ONSequence='b')");
  EXPECT_EQ(AdrFindCondition("", 0, "", "x') or (1=1", 0, '\''),
            "(StreetName like 'x'') or (1=1%' ignore case)and(ONSequence='''')");
}

TEST_F(AdrFile, RecordsAreWrittenReadAndDeletedByNumber) {
  const TAddressRec a = Adr(7, 600, "Staré Město", 31, "Hlavní", 1234, "a", dnkRegistration, 5, u'ř');
  Write({a});
  TAddressRec r;
  ASSERT_TRUE(File->RecordRead(7, r));
  EXPECT_EQ(r, a);
  TAddressRec changed = a;
  changed.StreetName = "Nová";
  changed.Number.OrientationNumber = 9;
  Write({changed});
  ASSERT_TRUE(File->RecordRead(7, r));
  EXPECT_EQ(r, changed);
  EXPECT_EQ(File->RecordCount(), 1u);
  EXPECT_FALSE(File->RecordRead(8, r));
  EXPECT_EQ(r.ID, 0);
  EXPECT_FALSE(File->RecordDelete(8));
  EXPECT_TRUE(File->RecordDelete(7));
  EXPECT_FALSE(File->RecordRead(7, r));
  Write({a, Adr(8, 600, "Staré Město", 31, "Hlavní", 1, "", dnkDescriptive, 0, 0)});
  EXPECT_TRUE(File->ClearAll());
  EXPECT_EQ(File->RecordCount(), 0u);
}

TEST_F(AdrFile, RangesByCadastralAreaAndStreet) {
  Write({Adr(1, 600, "Staré Město", 31, "Hlavní", 12, "", dnkDescriptive, 1, 0),
         Adr(2, 600, "Staré Město", 31, "Hlavní", 12, "a", dnkDescriptive, 3, 0),
         Adr(3, 600, "Staré Město", 32, "Krátká", 12, "b", dnkTemporary, 3, 'a'),
         // A suffix of characters above every sentinel letter is still one of number 12's.
         Adr(4, 600, "Staré Město", 32, "Krátká", 12, "žž", dnkTerritory, 3, 'b'),
         Adr(5, 600, "Staré Město", 32, "Krátká", 13, "", dnkDescriptive, 4, 0),
         Adr(6, 601, "Nové Město", 31, "Hlavní", 12, "", dnkDescriptive, 2, 0),
         Adr(7, 600, "Staré Město", 31, "Hlavní", 11, "", dnkRegistration, 3, 'a')});
  TAddressRecArray a;
  EXPECT_TRUE(File->FindByCad(600, 0, "", a));
  EXPECT_EQ(Ids(a), (std::set<std::int32_t>{1, 2, 3, 4, 5, 7}));
  EXPECT_TRUE(File->FindByCad(600, 12, "", a));
  EXPECT_EQ(Ids(a), (std::set<std::int32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(File->FindByCad(600, 12, "a", a));
  EXPECT_EQ(Ids(a), (std::set<std::int32_t>{2}));
  EXPECT_FALSE(File->FindByCad(602, 0, "", a));
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(File->FindByStreet(32, 0, 0, a));
  EXPECT_EQ(Ids(a), (std::set<std::int32_t>{3, 4, 5}));
  EXPECT_TRUE(File->FindByStreet(31, 3, 0, a));
  EXPECT_EQ(Ids(a), (std::set<std::int32_t>{2, 7}));
  EXPECT_TRUE(File->FindByStreet(32, 3, 'b', a));
  EXPECT_EQ(Ids(a), (std::set<std::int32_t>{4}));
  // The searches leave the primary index current: a read by number still works.
  TAddressRec r;
  EXPECT_TRUE(File->RecordRead(5, r));
}

// Random rows of a small town, the same rows in sqlite3 and the same questions asked of both.
class AdrFileSql : public AdrFile {
protected:
  void SetUp() override {
    AdrFile::SetUp();
    if (HasFatalFailure()) return;
    const std::vector<std::string> streets{"Hlavní",      "Hlavní náměstí", "Hlavničkova", "Krátká",
                                           "Kraví hora",  "Na O'Brienově",  "Újezd",       "Žižkova",
                                           "Žžžžžkovská", "Ř"};
    const std::vector<std::string> cads{"Staré Město", "Nové Město", "Stará Ves", "Žabovřesky"};
    std::mt19937 rnd(118);
    for (int id = 1; id <= 400; ++id) {
      const int s = static_cast<int>(rnd() % streets.size()), c = static_cast<int>(rnd() % cads.size());
      const std::uint16_t dn = static_cast<std::uint16_t>(rnd() % 15);
      const std::uint16_t on = static_cast<std::uint16_t>(rnd() % 15);
      const char16_t seq = rnd() % 3 == 0 ? static_cast<char16_t>(u'a' + rnd() % 3) : 0;
      const std::string specs = rnd() % 4 == 0 ? std::string(1, static_cast<char>('a' + rnd() % 2)) : "";
      Rows.push_back(Adr(id, 600 + c, cads[static_cast<std::size_t>(c)], 30 + s, streets[static_cast<std::size_t>(s)],
                         dn, specs, static_cast<TDNKind>(rnd() % 5), on, seq));
    }
    // One address of every form the free text asks for.
    Rows.push_back(Adr(401, 600, "Staré Město", 33, "Krátká", 4, "", dnkDescriptive, 2, u'b'));
    Write(Rows);
    // sqlite3 gets the rows in UTF-8, the letter as text ('' for none).
    Db = std::string(::testing::TempDir()) + "/adr-" + std::to_string(getpid()) + ".sqlite";
    std::remove(Db.c_str());
    std::ofstream sql(Db + ".sql");
    sql << "CREATE TABLE Address(ID INTEGER, CadName TEXT, StreetName TEXT, DescriptiveNumber INTEGER, "
           "DNSpecs TEXT, OrientationNumber INTEGER, ONSequence TEXT);\nBEGIN;\n";
    auto q = [](const std::string& s) {
      std::string o = "'";
      for (char ch : s) o += ch == '\'' ? std::string("''") : std::string(1, ch);
      return o + "'";
    };
    for (const TAddressRec& r : Rows)
      sql << "INSERT INTO Address VALUES(" << r.ID << "," << q(r.CadName) << "," << q(r.StreetName) << ","
          << r.Number.DescriptiveNumber << "," << q(r.Number.DNSpecs) << "," << r.Number.OrientationNumber << ","
          << q(AdrLetterText(r.Number.ONSequence)) << ");\n";
    sql << "COMMIT;\n";
    sql.close();
    Shell("sqlite3 " + Db + " < " + Db + ".sql");
  }
  void TearDown() override {
    std::remove(Db.c_str());
    std::remove((Db + ".sql").c_str());
    AdrFile::TearDown();
  }
  std::set<std::int32_t> Sqlite(const std::string& Where) {
    std::set<std::int32_t> s;
    std::istringstream in(Shell("sqlite3 " + Db + " \"SELECT ID FROM Address WHERE " + Where + "\""));
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) s.insert(std::stoi(line));
    return s;
  }
  std::vector<TAddressRec> Rows;
  std::string Db;
};

TEST_F(AdrFileSql, FreeTextSearchAgreesWithSqlite) {
  struct Case {
    const char* Text;
    const char* Where;  // empty: nothing is searched
  };
  // sqlite's LIKE folds only ASCII letters: the prefixes are typed as the names are stored.
  const Case cases[] = {
      {"Hlavní 12", "StreetName LIKE 'Hlavní%' AND (DescriptiveNumber=12 OR OrientationNumber=12)"},
      {"Hlavn 3", "StreetName LIKE 'Hlavn%' AND (DescriptiveNumber=3 OR OrientationNumber=3)"},
      {"12/5", "DescriptiveNumber=12 AND OrientationNumber=5"},
      {"Krátká 5a", "StreetName LIKE 'Krátká%' AND OrientationNumber=5 AND ONSequence='a'"},
      {"Kr 4/2b", "StreetName LIKE 'Kr%' AND DescriptiveNumber=4 AND OrientationNumber=2 AND ONSequence='b'"},
      // Streets that sort above every sentinel of "Ž" are found too.
      {"Ž 7", "StreetName LIKE 'Ž%' AND (DescriptiveNumber=7 OR OrientationNumber=7)"},
      {"Ř 1", "StreetName LIKE 'Ř%' AND (DescriptiveNumber=1 OR OrientationNumber=1)"},
      {"Na O'Brienově 2", "StreetName LIKE 'Na O''Brienově%' AND (DescriptiveNumber=2 OR OrientationNumber=2)"},
      {"12", ""},
      {"Hlavní 5A", ""},
      {"Hlavní 5 ", ""},
  };
  for (const Case& c : cases) {
    std::set<std::int32_t> got;
    EXPECT_EQ(File->FindText(c.Text, 1000, [&](const TAddressRec& R) { got.insert(R.ID); }), lrOK) << c.Text;
    const std::set<std::int32_t> want = *c.Where ? Sqlite(c.Where) : std::set<std::int32_t>{};
    EXPECT_EQ(got, want) << c.Text;
    if (*c.Where) {
      EXPECT_FALSE(want.empty()) << "a case that finds something: " << c.Text;
    }
  }
  // At most MaxCount records, in street order.
  std::vector<TAddressRec> few;
  EXPECT_EQ(File->FindText("Hlavní 3", 4, [&](const TAddressRec& R) { few.push_back(R); }), lrOK);
  ASSERT_EQ(few.size(), 4u);
  for (std::size_t i = 1; i < few.size(); ++i) EXPECT_LE(AnsiUpperCase(few[i - 1].StreetName), AnsiUpperCase(few[i].StreetName));
  // The filter and range are gone afterwards.
  TAddressRecArray all;
  EXPECT_TRUE(File->FindByCad(600, 0, "", all));
  EXPECT_EQ(Ids(all), Sqlite("CadName='Staré Město'"));
}

TEST_F(AdrFileSql, SearchByPartsAgreesWithSqlite) {
  struct Case {
    const char* Cad;
    std::uint16_t DN;
    const char* Specs;
    const char* Street;
    std::uint16_t ON;
    char16_t Seq;
    const char* Where;
  };
  const Case cases[] = {
      {"Star", 0, "", "", 0, 0, "CadName LIKE 'Star%'"},
      {"Staré", 12, "", "", 0, 0, "CadName LIKE 'Staré%' AND DescriptiveNumber=12"},
      {"", 3, "a", "Hlavní", 0, 0, "DescriptiveNumber=3 AND DNSpecs LIKE 'a%' AND StreetName LIKE 'Hlavní%'"},
      {"", 0, "", "Na O'Brien", 4, 0, "StreetName LIKE 'Na O''Brien%' AND OrientationNumber=4"},
      {"", 0, "", "Ž", 0, 'b', "StreetName LIKE 'Ž%' AND ONSequence='b'"},
      {"", 0, "", "x') or (1=1", 0, 0, "0"},
  };
  for (const Case& c : cases) {
    TAddressRecArray got;
    EXPECT_TRUE(File->Find(c.Cad, c.DN, c.Specs, c.Street, c.ON, c.Seq, got)) << c.Where;
    EXPECT_EQ(Ids(got), Sqlite(c.Where)) << c.Where;
  }
  TAddressRecArray one;
  ASSERT_TRUE(File->Find("", 0, "", "Na O'Brienově", 0, 0, one));
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one[0].StreetName, "Na O'Brienově");
}

TEST_F(AdrFileSql, RenamingChangesEveryAddressOfTheNumberOnly) {
  EXPECT_TRUE(File->UpdateCadasterName(601, "Nové Město u O'Hary"));
  EXPECT_TRUE(File->UpdateStreetName(33, "Kratší"));
  EXPECT_FALSE(File->UpdateStreetName(99, "Nikde"));
  TAddressRecArray a;
  ASSERT_TRUE(File->FindByCad(601, 0, "", a));
  for (const TAddressRec& r : a) EXPECT_EQ(r.CadName, "Nové Město u O'Hary");
  ASSERT_TRUE(File->FindByStreet(33, 0, 0, a));
  for (const TAddressRec& r : a) EXPECT_EQ(r.StreetName, "Kratší");
  int others = 0;
  for (const TAddressRec& row : Rows) {
    TAddressRec r;
    ASSERT_TRUE(File->RecordRead(row.ID, r));
    if (row.CadNumber != 601) {
      EXPECT_EQ(r.CadName, row.CadName);
    }
    if (row.StreetNumber != 33) {
      EXPECT_EQ(r.StreetName, row.StreetName);
      ++others;
    }
  }
  EXPECT_GT(others, 0);
}

TEST(AdrDisplay, LatitudeAndLongitudeAgreeWithCs2cs) {
  // The table's display values need no open table: a stand-alone object reads a record buffer.
  std::mt19937 rnd(1180);
  std::vector<TMapCoordF> points;
  for (int i = 0; i < 40; ++i)
    points.push_back(TMapCoordF{430000.0 + rnd() % 480000000 / 1000.0, 935000.0 + rnd() % 290000000 / 1000.0});
  std::string input;
  char b[128];
  for (const TMapCoordF& p : points) {
    std::snprintf(b, sizeof b, "%.3f %.3f\n", -p.Y, -p.X);
    input += b;
  }
  const std::string file = std::string(::testing::TempDir()) + "/adr-cs2cs-" + std::to_string(getpid());
  std::ofstream(file) << input;
  std::istringstream out(Shell("cs2cs -f %.10f EPSG:5514 EPSG:4326 < " + file));
  std::remove(file.c_str());
  for (const TMapCoordF& p : points) {
    double lat = 0, lon = 0, h = 0;
    ASSERT_TRUE(out >> lat >> lon >> h);
    const std::string latText = TAdrFile::DegreesText(p, true), lonText = TAdrFile::DegreesText(p, false);
    const double gotLat = StrToDegrees(latText), gotLon = StrToDegrees(lonText);
    const double dy = (gotLat - lat) * 111320.0, dx = (gotLon - lon) * 111320.0 * std::cos(lat * M_PI / 180);
    EXPECT_LT(std::hypot(dx, dy), 1.0) << latText << " " << lonText << " / " << lat << " " << lon;
    EXPECT_NE(latText.find("''"), std::string::npos) << latText;
  }
}

}  // namespace
}  // namespace korvi
