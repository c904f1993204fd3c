// dBase files we write are read by other programs (GDAL's ogrinfo, Python's dbfread) with the
// same field names, types, values and deleted flags, and files that ogr2ogr writes are read by
// us. A check is skipped only when its tool is not installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "dbaccess/tests/DbfTestUtils.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

using namespace korvi;
using namespace korvi::dbftest;
namespace fs = std::filesystem;

namespace {

// The table of the checks: every type the back end writes, a deleted record and empty values.
TjivFields InteropFields() {
  return MakeJivFields({
      TjivField::Make("NAZEV", "", jivUniString, 30, fmData, "Název"),
      TjivField::Make("PLATNY", "", jivBoolean, 0, fmData, ""),
      TjivField::Make("MALE", "", jivByte, 0, fmData, ""),
      TjivField::Make("KRATKE", "", jivInt16, 0, fmData, ""),
      TjivField::Make("CELE", "", jivInt32, 0, fmData, ""),
      TjivField::Make("VELKE", "", jivInt64, 0, fmData, ""),
      TjivField::Make("CENA", "", jivDouble, 0, fmData, ""),
      TjivField::Make("DEN", "", jivDate, 0, fmData, ""),
      TjivField::Make("OKAMZIK", "", jivDateTime, 0, fmData, ""),
      TjivField::Make("POZNAMKA", "", jivUniText, 0, fmData, ""),
  });
}

struct TRow {
  std::string Name;
  bool Valid;
  int Small, Short, Whole;
  long long Big;
  double Price;
  int Year, Month, Day;
  std::string Moment;
  std::string Note;
};

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = {
      {"Žluťoučký kůň", true, 12, -300, -2000000000, 123456789012LL, 1234.5, 2024, 3, 5, "2024-03-05 08:07:06",
       "první řádek\r\ndruhý řádek"},
      {"smazaný", false, 1, 2, 3, 4, 0.25, 2000, 1, 1, "2000-01-01 00:00:01", "pryč"},
      {"Čtvrť & spol.", false, 255, 32767, 2147483647, -987654321098LL, -0.125, 1999, 12, 31,
       "1999-12-31 23:59:59", "ž"},
  };
  return rows;
}

class InteropTest : public DbfFixture {
protected:
  // Writes the table "Inter" with the three rows, the second deleted, and a fourth row whose
  // numbers, date and text are empty.
  void WriteTable() {
    Ref<IjivTable> t = Mgr->TableOpen("dbf", "DATA", "Inter", "", InteropFields(), {}, EmptyJivTableInfo, {},
                                      nullptr, nullptr);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    for (const auto& r : Rows()) {
      t->RecordNull(rec.data());
      void* p = rec.data();
      t->SetValue(p, "NAZEV", TjivValue(r.Name));
      t->SetValue(p, "PLATNY", TjivValue(r.Valid));
      t->SetValue(p, "MALE", TjivValue(r.Small));
      t->SetValue(p, "KRATKE", TjivValue(r.Short));
      t->SetValue(p, "CELE", TjivValue(r.Whole));
      t->SetValue(p, "VELKE", TjivValue(r.Big));
      t->SetValue(p, "CENA", TjivValue(r.Price));
      t->SetValue(p, "DEN", TjivValue::FromDate(EncodeDate(r.Year, r.Month, r.Day)));
      TDateTime m = 0;
      ASSERT_TRUE(TryStrToDateTime(r.Moment.substr(8, 2) + "." + r.Moment.substr(5, 2) + "." +
                                       r.Moment.substr(0, 4) + " " + r.Moment.substr(11), m));
      t->SetValue(p, "OKAMZIK", TjivValue::FromDate(m));
      t->SetValue(p, "POZNAMKA", TjivValue(r.Note));
      ASSERT_TRUE(t->RecordAdd(p)) << t->LastErrorStr();
    }
    t->RecordNull(rec.data());
    // The empty row: only a flag set.
    t->SetValue(nullptr, t->FieldIndex("PLATNY"), TjivValue(true));
    ASSERT_TRUE(t->RecordAdd(nullptr));
    t->First();
    ASSERT_TRUE(t->Next());
    ASSERT_TRUE(t->RecordDelete());
    t->Close();
  }
};

}  // namespace

TEST_F(InteropTest, GdalReadsOurFiles) {
  const std::string ogrinfo = FindTool("ogrinfo");
  if (ogrinfo.empty()) GTEST_SKIP() << "ogrinfo is not installed";
  WriteTable();
  const TToolResult r = RunTool(ogrinfo, {"-ro", "-al", File("Inter.dbf")}, Folder);
  ASSERT_EQ(r.ExitCode, 0) << r.Out;

  // Field definitions: name, GDAL's type and width.
  std::map<std::string, std::string> types;
  std::regex def(R"(^(\w+): (\w+) \((\d+)\.(\d+)\)\s*$)");
  std::istringstream lines(r.Out);
  std::string line;
  std::vector<std::map<std::string, std::string>> features;
  std::regex value(R"(^  (\w+) \((\w+)\) = (.*)$)");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_match(line, m, def)) types[m[1]] = m[2].str() + " " + m[3].str() + "." + m[4].str();
    if (line.rfind("OGRFeature(", 0) == 0) features.emplace_back();
    if (!features.empty() && std::regex_match(line, m, value)) features.back()[m[1]] = m[3];
  }
  EXPECT_EQ(types["NAZEV"], "String 30.0");
  EXPECT_EQ(types["PLATNY"], "String 1.0");  // GDAL shows a logical field by its letter
  EXPECT_EQ(types["MALE"], "Integer 5.0");
  EXPECT_EQ(types["KRATKE"], "Integer 6.0");
  EXPECT_EQ(types["CELE"], "Integer64 11.0");
  EXPECT_EQ(types["VELKE"], "Real 20.0");
  EXPECT_EQ(types["CENA"], "Real 20.8");
  EXPECT_EQ(types["DEN"], "Date 10.0");
  EXPECT_EQ(types["OKAMZIK"], "String 19.0");
  EXPECT_EQ(types["POZNAMKA"].substr(0, 6), "String");  // GDAL shows a memo's block number

  // The deleted record is not among the features.
  ASSERT_EQ(features.size(), 3u) << r.Out;
  const TRow& a = Rows()[0];
  EXPECT_EQ(features[0]["NAZEV"], a.Name);
  EXPECT_EQ(features[0]["PLATNY"], "T");
  EXPECT_EQ(features[0]["MALE"], "12");
  EXPECT_EQ(features[0]["KRATKE"], "-300");
  EXPECT_EQ(features[0]["CELE"], "-2000000000");
  EXPECT_DOUBLE_EQ(std::stod(features[0]["VELKE"]), 123456789012.0);
  EXPECT_DOUBLE_EQ(std::stod(features[0]["CENA"]), 1234.5);
  EXPECT_EQ(features[0]["DEN"], "2024/03/05");
  EXPECT_EQ(features[0]["OKAMZIK"], "2024-03-05 08:07:06");
  const TRow& c = Rows()[2];
  EXPECT_EQ(features[1]["NAZEV"], c.Name);
  EXPECT_EQ(features[1]["PLATNY"], "F");
  EXPECT_EQ(features[1]["MALE"], "255");
  EXPECT_EQ(features[1]["CELE"], "2147483647");
  EXPECT_DOUBLE_EQ(std::stod(features[1]["VELKE"]), -987654321098.0);
  EXPECT_DOUBLE_EQ(std::stod(features[1]["CENA"]), -0.125);
  EXPECT_EQ(features[1]["DEN"], "1999/12/31");
  // Empty numbers and dates are empty for GDAL too.
  EXPECT_EQ(features[2]["CELE"], "(null)");
  EXPECT_TRUE(features[2]["DEN"].empty() || features[2]["DEN"] == "(null)") << features[2]["DEN"];
  EXPECT_EQ(features[2]["PLATNY"], "T");
}

TEST_F(InteropTest, DbfreadReadsOurFiles) {
  const std::string python = FindTool("python3").empty() ? "" : "/usr/bin/python3";
  if (python.empty() || access(python.c_str(), X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  const TToolResult probe = RunTool(python, {"-c", "import dbfread"}, Folder);
  if (probe.ExitCode != 0) GTEST_SKIP() << "python3-dbfread is not installed";
  WriteTable();
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True, char_decode_errors='strict')\n"
      "for f in t.fields: print('F', f.name, f.type, f.length, f.decimal_count, sep='\\t')\n"
      "def fmt(v):\n"
      "    if v is None: return '<null>'\n"
      "    if isinstance(v, bool): return 'True' if v else 'False'\n"
      "    if hasattr(v, 'isoformat'): return v.isoformat()\n"
      "    return repr(v)\n"
      "for r in t.records: print('R', *[fmt(v) for v in r.values()], sep='\\t')\n"
      "for r in t.deleted: print('D', *[fmt(v) for v in r.values()], sep='\\t')\n";
  const TToolResult r = RunTool(python, {"-c", script, File("Inter.dbf")}, Folder, {"PYTHONIOENCODING=utf-8"});
  ASSERT_EQ(r.ExitCode, 0) << r.Out;
  std::vector<std::string> fields, records, deleted;
  std::istringstream lines(r.Out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("F\t", 0) == 0) fields.push_back(line.substr(2));
    if (line.rfind("R\t", 0) == 0) records.push_back(line.substr(2));
    if (line.rfind("D\t", 0) == 0) deleted.push_back(line.substr(2));
  }
  const std::vector<std::string> expectFields = {
      "NAZEV\tC\t30\t0",  "PLATNY\tL\t1\t0", "MALE\tN\t5\t0",     "KRATKE\tN\t6\t0",   "CELE\tN\t11\t0",
      "VELKE\tN\t20\t0",  "CENA\tN\t20\t8",  "DEN\tD\t8\t0",      "OKAMZIK\tC\t19\t0", "POZNAMKA\tM\t10\t0"};
  EXPECT_EQ(fields, expectFields);
  ASSERT_EQ(records.size(), 3u) << r.Out;
  ASSERT_EQ(deleted.size(), 1u) << r.Out;
  EXPECT_EQ(records[0],
            "'Žluťoučký kůň'\tTrue\t12\t-300\t-2000000000\t123456789012\t1234.5\t2024-03-05\t"
            "'2024-03-05 08:07:06'\t'první řádek\\r\\ndruhý řádek'");
  EXPECT_EQ(records[1],
            "'Čtvrť & spol.'\tFalse\t255\t32767\t2147483647\t-987654321098\t-0.125\t1999-12-31\t"
            "'1999-12-31 23:59:59'\t'ž'");
  EXPECT_EQ(records[2], "''\tTrue\t<null>\t<null>\t<null>\t<null>\t<null>\t<null>\t''\t<null>");
  EXPECT_EQ(deleted[0],
            "'smazaný'\tFalse\t1\t2\t3\t4\t0.25\t2000-01-01\t'2000-01-01 00:00:01'\t'pryč'");
}

TEST_F(InteropTest, WeReadFilesOfOgr2ogr) {
  const std::string ogr2ogr = FindTool("ogr2ogr");
  const std::string ogrinfo = FindTool("ogrinfo");
  if (ogr2ogr.empty() || ogrinfo.empty()) GTEST_SKIP() << "ogr2ogr is not installed";
  const std::string csv =
      "name,num,big,val,d\n"
      "\"Müller & Söhne\",42,12345678901,3.25,2024-03-05\n"
      "plain,7,-5,-1.5,\n"
      "\"gone\",9,1,0.5,2001-02-03\n";
  struct TVariantCase {
    const char* Tag;
    std::vector<std::string> Extra;
    std::string Text;  // the first name as it comes back
  } cases[] = {
      {"default", {}, "Müller & Söhne"},       // language driver 87, Latin-1 texts
      {"utf8", {"-lco", "ENCODING=UTF-8"}, "Müller & Söhne"},
      {"cp1250", {"-lco", "ENCODING=CP1250"}, "Müller & Söhne"},
  };
  for (const auto& c : cases) {
    const std::string dir = Folder + "/" + c.Tag;
    fs::create_directory(dir);
    WriteFileBytes(dir + "/src.csv", csv);
    std::vector<std::string> args = {"-f", "ESRI Shapefile", dir + "/out", dir + "/src.csv", "-oo", "AUTODETECT_TYPE=YES"};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    ASSERT_EQ(RunTool(ogr2ogr, args, dir).ExitCode, 0) << c.Tag;
    // GDAL deletes like every dBase writer, by marking the record (kept when it does not repack).
    ASSERT_EQ(RunTool(ogrinfo, {dir + "/out/src.dbf", "-oo", "AUTO_REPACK=NO", "-dialect", "SQLite", "-sql",
                                "DELETE FROM src WHERE num = 9"},
                      dir)
                  .ExitCode,
              0);
    const std::string bytes = ReadFileBytes(dir + "/out/src.dbf");
    const std::size_t header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    const std::size_t recLen = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
    ASSERT_EQ(bytes[header + 2 * recLen], '*') << c.Tag;

    Ref<IjivTable> t = Mgr->TableOpen("dbf", dir + "/out", "src", "");
    ASSERT_TRUE(t) << c.Tag << ": " << Mgr->LastErrorStr();
    ASSERT_EQ(t->GetFieldCount(), 5);
    EXPECT_EQ(t->GetField(0).Name, "name");
    EXPECT_EQ(t->GetField(0).DataType, jivUniString);
    EXPECT_EQ(t->GetField(0).DataSize, 80);
    EXPECT_EQ(t->GetField(1).DataType, jivInt32);
    EXPECT_EQ(t->GetField(2).DataType, jivInt64);
    EXPECT_EQ(t->GetField(3).DataType, jivDouble);
    EXPECT_EQ(t->GetField(4).DataType, jivDate);
    EXPECT_EQ(t->GetRecordCount(), 2) << c.Tag;  // the deleted one is not counted
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->First();
    ASSERT_TRUE(t->RecordRead(rec.data(), true));
    EXPECT_EQ(t->GetValue(rec.data(), "name").AsString(), c.Text) << c.Tag;
    EXPECT_EQ(t->GetValue(rec.data(), "num").AsInteger(), 42);
    EXPECT_EQ(t->GetValue(rec.data(), "big").AsInt64(), 12345678901LL);
    EXPECT_DOUBLE_EQ(t->GetValue(rec.data(), "val").AsDouble(), 3.25);
    EXPECT_DOUBLE_EQ(t->GetValue(rec.data(), "d").AsDateTime(), EncodeDate(2024, 3, 5));
    ASSERT_TRUE(t->Next());
    ASSERT_TRUE(t->RecordRead(rec.data(), true));
    EXPECT_EQ(t->GetValue(rec.data(), "name").AsString(), "plain");
    EXPECT_EQ(t->GetValue(rec.data(), "big").AsInt64(), -5);
    EXPECT_EQ(t->GetValueAsString(rec.data(), "d"), "");  // an empty date
    EXPECT_FALSE(t->Next());  // the deleted record is passed over
    t->RecordNull(rec.data());
  }

  // Czech text through the code pages that carry it.
  const std::string czech = "name,n\n\"Příliš žluťoučký kůň\",1\n";
  for (const std::string enc : {"UTF-8", "CP1250"}) {
    const std::string dir = Folder + "/cz" + enc;
    fs::create_directory(dir);
    WriteFileBytes(dir + "/src.csv", czech);
    ASSERT_EQ(RunTool(ogr2ogr, {"-f", "ESRI Shapefile", dir + "/out", dir + "/src.csv", "-lco", "ENCODING=" + enc}, dir)
                  .ExitCode,
              0);
    Ref<IjivTable> t = Mgr->TableOpen("dbf", dir + "/out", "src", "");
    ASSERT_TRUE(t);
    t->First();
    EXPECT_EQ(t->GetValue(nullptr, "name").AsString(), "Příliš žluťoučký kůň") << enc;
  }
}
