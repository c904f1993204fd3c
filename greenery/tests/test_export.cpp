// What the greenery levels carry into exports: the design-file links of each level (object kinds
// and linked fields) as table cases, and the shapefile columns of every level written through the
// dBase back end and read back by GDAL's ogrinfo and Python's dbfread with their names, types and
// values.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "dbaccess/tests/DbfTestUtils.h"
#include "greenery/Korvi_ExportDefs.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi::exporttest {

using namespace korvi::dbftest;

TEST(ExportLinks, TheObjectKindsALevelLinks) {
  struct TCase {
    std::uint8_t Kind;
    std::uint16_t Level;
    bool Fits;
  };
  const TCase cases[] = {
      {1, 40, false}, {3, 40, true},   {9, 125, true},  {3, 125, true},  {2, 125, false}, {2, 115, true},
      {3, 115, false}, {1, 30, true},  {3, 30, false},  {1, 126, true},  {3, 10, true},   {1, 10, false},
      {2, 160, true},  {1, 160, true}, {2, 150, true},  {3, 161, true},  {9, 80, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(KorviDgnKindFits(c.Kind, c.Level), c.Fits) << int(c.Kind) << " on " << c.Level;
}

TEST(ExportLinks, TheFieldsALevelLinks) {
  struct TCase {
    const char* Field;
    std::uint16_t Level;
    bool Linked;
  };
  const TCase cases[] = {
      {"GID", 30, true},          {"gid", 160, true},        {"MSLINK", 210, true},     {"Select", 30, false},
      {"Oblast", 30, true},       {"OBLAST", 80, true},      {"Oblast", 160, false},    {"PlochaOrezu", 61, false},
      {"Taxony", 61, false},      {"Taxony", 40, true},      {"Sirka", 61, true},       {"VymeraGr", 142, true},
      {"Vymera", 142, false},     {"Nazev", 10, true},       {"Nazev", 30, false},      {"DatumKontroly", 111, true},
      {"SvazSK2", 80, true},      {"SvazSK2", 40, false},    {"Perspektiva", 30, false}, {"Sklon", 20, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(KorviExportFieldAccept(c.Field, c.Level), c.Linked) << c.Field << " of " << c.Level;
  EXPECT_TRUE(KorviExportStoredValue("typ"));
  EXPECT_TRUE(KorviExportStoredValue("ZpSberu"));
  EXPECT_FALSE(KorviExportStoredValue("Vymera"));
  EXPECT_FALSE(KorviExportStoredValue("Nazev"));
}

TEST(ExportShapefileColumns, DefinedOnlyForTheTablesOfAnExportByLevels) {
  EXPECT_TRUE(KorviShpDbDefFields(30, false).empty());
  EXPECT_TRUE(KorviShpDbDefFields(160, true).empty());
  EXPECT_TRUE(KorviShpDbDefFields(210, true).empty());
  // Every level with a table has columns of at most ten characters, each once.
  for (std::uint16_t level : DbLevels()) {
    const TjivFields f = KorviShpDbDefFields(level, true);
    ASSERT_FALSE(f.empty()) << level;
    std::map<std::string, int> seen;
    for (const TjivField& c : f) {
      EXPECT_LE(c.Name.size(), 10u) << c.Name << " of " << level;
      EXPECT_EQ(++seen[UpperCase(c.Name)], 1) << c.Name << " of " << level;
    }
  }
  const std::pair<std::uint16_t, std::size_t> counts[] = {{10, 17}, {20, 2}, {30, 27}, {40, 35}, {80, 23},
                                                          {111, 17}, {126, 27}, {142, 24}, {161, 16}};
  for (const auto& [level, n] : counts) EXPECT_EQ(KorviShpDbDefFields(level, true).size(), n) << level;
}

// The value a test record holds in a stored field: distinct per level and field.
struct TFilled {
  std::vector<std::uint8_t> Rec;
  std::map<std::string, std::string> Text;  // field -> what dbfread should read from its column
};

class ShapefileColumns : public DbfFixture {
protected:
  // A record of the level with every stored field filled.
  static void Fill(std::uint16_t Level, std::vector<std::uint8_t>& Rec) {
    const TKorviDatabaseDef* def = KorviDatabase(Level);
    Rec.assign(static_cast<std::size_t>(def->Rec.RecordSize), 0);
    int i = 0, offset = 0;
    for (const TjivField& f : def->Rec.FieldDef) {
      if (f.Mode != fmData) continue;
      ++i;
      switch (f.DataType) {
        case jivInt32: KorviSetRecInt32(Rec.data(), Level, f.Name, Level * 100 + i); break;
        case jivWord16:
        case jivWord32: KorviSetRecInt32(Rec.data(), Level, f.Name, i); break;
        case jivDouble: KorviSetRecDouble(Rec.data(), Level, f.Name, Level + i / 8.0); break;
        case jivDateTime: KorviSetRecDouble(Rec.data(), Level, f.Name, 45000 + i + 0.5); break;
        case jivAnsiString: JivSlotSetText(Rec.data() + offset, "T" + std::to_string(i) + "ř"); break;
        default: break;
      }
      offset += JivFieldDataSize(f);
    }
  }
  static void Release(std::uint16_t Level, std::vector<std::uint8_t>& Rec) {
    const TKorviDatabaseDef* def = KorviDatabase(Level);
    int offset = 0;
    for (const TjivField& f : def->Rec.FieldDef) {
      if (f.Mode != fmData) continue;
      if (f.DataType == jivAnsiString) JivSlotSetText(Rec.data() + offset, "");
      offset += JivFieldDataSize(f);
    }
  }
  // What dbfread reads of the column, as text (dates as ISO, numbers as Python prints them).
  static std::string Expected(std::uint16_t Level, const std::vector<std::uint8_t>& Rec, const TjivField& Col) {
    // Defined, not filled: a record buffer holds no empty number, so the column reads 0.
    if (Col.Name.rfind("SvazSK", 0) == 0) return "0";
    std::string field = KorviShpSourceField(Level, Col.Name);
    const TKorviDatabaseDef* def = KorviDatabase(Level);
    if ((Col.Name == "DVysadby" || Col.Name == "DVzniku") && KorviRecordOffset(def->Rec, field) < 0)
      field = field == "DatumVysadby" ? "DatumVzniku" : "DatumVysadby";
    const int at = KorviRecordOffset(def->Rec, field);
    if (at < 0) return "<no field " + field + ">";
    switch (Col.DataType) {
      case jivAnsiString: return JivSlotText(Rec.data() + at);
      case jivDouble: {
        std::ostringstream s;
        s << KorviRecDouble(Rec.data(), Level, field);
        return s.str();
      }
      case jivDateTime: return FormatDateTime("yyyy-mm-dd hh:nn:ss", KorviRecDouble(Rec.data(), Level, field));
      default: return std::to_string(KorviRecInt32(Rec.data(), Level, field));
    }
  }
};

TEST_F(ShapefileColumns, EveryLevelsColumnsReadBackInOgrinfoAndDbfread) {
  const std::string python = "/usr/bin/python3";
  ASSERT_EQ(RunTool(python, {"-c", "import dbfread"}, Folder).ExitCode, 0) << "python3-dbfread is missing";
  const std::string ogrinfo = FindTool("ogrinfo");
  ASSERT_FALSE(ogrinfo.empty()) << "ogrinfo is missing";
  std::map<std::uint16_t, std::vector<std::string>> want;
  std::vector<std::string> files;
  for (std::uint16_t level : DbLevels()) {
    const TjivFields cols = KorviShpDbDefFields(level, true);
    const std::string name = "L" + std::to_string(level);
    Ref<IjivTable> t = Mgr->TableOpen("dbf", "DATA", name, "", cols, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    std::vector<std::uint8_t> src;
    Fill(level, src);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(t->GetRecordSize()), 0);
    KorviShpDbAddData(level, src.data(), true, t, row.data());
    ASSERT_TRUE(t->RecordAdd(row.data())) << level << ": " << t->LastErrorStr();
    t->RecordNull(row.data());
    for (const TjivField& c : cols) want[level].push_back(c.Name + "=" + Expected(level, src, c));
    Release(level, src);
    t = nullptr;
    files.push_back(File(name + ".dbf"));
  }
  // dbfread: per file its name and per column "name=value".
  const std::string script =
      "import sys, dbfread\n"
      "for path in sys.argv[1:]:\n"
      "    t = dbfread.DBF(path, load=True, char_decode_errors='strict')\n"
      "    for r in t.records:\n"
      "        print('T', path.rsplit('/', 1)[1][1:-4], sep='\\t')\n"
      "        for k, v in r.items():\n"
      "            if v is None: s = 'None'\n"
      "            elif isinstance(v, float): s = repr(v)\n"
      "            else: s = str(v).strip()\n"
      "            print('C', k + '=' + s, sep='\\t')\n";
  std::vector<std::string> args{"-c", script};
  args.insert(args.end(), files.begin(), files.end());
  const TToolResult r = RunTool(python, args, Folder, {"PYTHONIOENCODING=utf-8"});
  ASSERT_EQ(r.ExitCode, 0) << r.Out;
  std::map<std::uint16_t, std::vector<std::string>> got;
  std::istringstream lines(r.Out);
  std::uint16_t level = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("T\t", 0) == 0) level = static_cast<std::uint16_t>(std::stoi(line.substr(2)));
    if (line.rfind("C\t", 0) == 0) got[level].push_back(line.substr(2));
  }
  for (auto& [l, cols] : want) {
    // Python writes a whole float with ".0"; C++ without.
    for (std::string& c : got[l])
      if (c.size() > 2 && c.compare(c.size() - 2, 2, ".0") == 0) c.resize(c.size() - 2);
    EXPECT_EQ(got[l], cols) << "level " << l;
  }
  // ogrinfo lists the same columns with the dBase kinds.
  for (std::uint16_t l : {30, 40, 126, 142}) {
    const TToolResult o = RunTool(ogrinfo, {"-ro", "-al", "-so", File("L" + std::to_string(l) + ".dbf")}, Folder);
    ASSERT_EQ(o.ExitCode, 0) << o.Out;
    for (const TjivField& c : KorviShpDbDefFields(l, true)) {
      const char* kind = c.DataType == jivDouble ? "Real" : c.DataType == jivAnsiString || c.DataType == jivDateTime ? "String"
                         : c.DataType == jivWord32                                       ? "Integer64"
                                                                                         : "Integer";
      EXPECT_NE(o.Out.find(c.Name + ": " + kind), std::string::npos) << c.Name << " of " << l << "\n" << o.Out;
    }
  }
}

TEST_F(ShapefileColumns, AnExportNotByLevelsFillsOnlyTheBlockColumnsTheTargetHas) {
  const TjivFields cols = MakeJivFields({TjivField::Make("Oblast", "", jivInt32, 0, fmData, ""),
                                         TjivField::Make("Typ", "", jivInt32, 0, fmData, ""),
                                         TjivField::Make("DKontroly", "", jivDateTime, 0, fmData, "")});
  Ref<IjivTable> t = Mgr->TableOpen("dbf", "DATA", "Mixed", "", cols, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  std::vector<std::uint8_t> src;
  Fill(80, src);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(t->GetRecordSize()), 0);
  KorviShpDbAddData(80, src.data(), false, t, row.data());
  EXPECT_EQ(t->GetValue(row.data(), "Oblast").AsInteger(), KorviRecInt32(src.data(), 80, "Oblast"));
  EXPECT_TRUE(t->GetValue(row.data(), "Typ").AsInteger() == 0) << "not a block column";
  EXPECT_NEAR(t->GetValue(row.data(), "DKontroly").AsDouble(), KorviRecDouble(src.data(), 80, "DatumKontroly"), 1e-6);
  t->RecordNull(row.data());
  Release(80, src);
}

// By levels every own column of the level is the target's: one it lacks is an error of its
// definition (the export then writes the identifiers alone), while a block column is left out.
TEST_F(ShapefileColumns, AnOwnColumnTheTargetLacksIsAnErrorABlockColumnIsLeftOut) {
  const TjivFields cols = MakeJivFields({TjivField::Make("Oblast", "", jivInt32, 0, fmData, ""),
                                         TjivField::Make("Typ", "", jivInt32, 0, fmData, "")});
  Ref<IjivTable> t = Mgr->TableOpen("dbf", "DATA", "Short", "", cols, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  std::vector<std::uint8_t> src;
  Fill(80, src);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(t->GetRecordSize()), 0);
  EXPECT_THROW(KorviShpDbAddData(80, src.data(), true, t, row.data()), Exception);  // "Lista"
  EXPECT_EQ(t->GetValue(row.data(), "Oblast").AsInteger(), KorviRecInt32(src.data(), 80, "Oblast"));
  t->RecordNull(row.data());
  Release(80, src);
}

}  // namespace korvi::exporttest
