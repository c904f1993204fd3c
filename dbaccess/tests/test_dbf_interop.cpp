// dBase files we write are read by other programs (GDAL's ogrinfo, Python's dbfread) with the
// same field names, types, values and deleted flags, and files that ogr2ogr writes are read by
// us. The tools are the truth of these checks and tools/install-deps installs them, so a missing
// tool fails the check instead of passing it unseen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>

#include "dbaccess/tests/DbfTestUtils.h"
#include "rtl/CodePage.h"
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
  ASSERT_FALSE(ogrinfo.empty()) << "ogrinfo (gdal-bin) is missing";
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
  const std::string python = "/usr/bin/python3";
  ASSERT_EQ(access(python.c_str(), X_OK), 0) << "python3 is missing";
  const TToolResult probe = RunTool(python, {"-c", "import dbfread"}, Folder);
  ASSERT_EQ(probe.ExitCode, 0) << "python3-dbfread is missing";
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
  ASSERT_FALSE(ogr2ogr.empty() || ogrinfo.empty()) << "ogr2ogr and ogrinfo (gdal-bin) are missing";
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
      // No language driver stands for Latin 2: the ".cpg" file names it.
      {"latin2", {"-lco", "ENCODING=ISO-8859-2"}, "Müller & Söhne"},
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

// ---------------------------------------------------------------------------------------------
// Tables of other programs with memo fields

namespace {

struct TFoxRow {
  std::string Name;    // in Windows-1250
  std::string Note;    // a text memo; empty for none
  std::string Blob;    // an object memo; empty for none
  int Count;
  bool Deleted;
};

const std::vector<TFoxRow>& FoxRows() {
  static const std::vector<TFoxRow> rows = {
      {"Lípa srdčitá", "Stará lípa u kapličky,\r\nošetřena 2019.", std::string("\x00\x1A\xFF\x01obr\x1A\x1A", 9), 12, false},
      {"Dub letní", "", "", 3, false},
      {"smazaný", "pryč", "", 1, true},
      {"Jasan", std::string(300, 'j') + " konec", std::string(130, '\x1A'), 7, false},
  };
  return rows;
}

// A FoxPro table as FoxPro writes it: version 0xF5 (FoxPro 2, memo block numbers as text) or
// 0x30 (Visual FoxPro, block numbers as four bytes), language driver 0xC8 (Windows-1250), and
// its ".fpt" memo file with the block size given: a 512-byte header (the next free block and the
// block size, big-endian), then blocks holding a kind and a length, big-endian, and the bytes.
void WriteFoxTable(const std::string& base, std::uint8_t version, std::uint16_t blockSize) {
  const bool visual = version == 0x30;
  const int memoSize = visual ? 4 : 10;
  struct TDef {
    const char* Name;
    char Type;
    int Size;
  } defs[] = {{"NAZEV", 'C', 20}, {"POZN", 'M', memoSize}, {"OBR", 'G', memoSize}, {"POCET", 'N', 5}};
  const int recSize = 1 + 20 + 2 * memoSize + 5;
  const std::size_t headerSize = 32 + 32 * 4 + 1 + (visual ? 263 : 0);
  std::string h(headerSize, '\0');
  h[0] = static_cast<char>(version);
  h[1] = 124;
  h[2] = 5;
  h[3] = 1;
  const auto rows = FoxRows();
  h[4] = static_cast<char>(rows.size());
  h[8] = static_cast<char>(headerSize & 0xFF);
  h[9] = static_cast<char>(headerSize >> 8);
  h[10] = static_cast<char>(recSize);
  if (visual) h[28] = 0x02;  // the table has a memo file
  h[29] = static_cast<char>(0xC8);
  int offset = 1;
  for (int i = 0; i < 4; ++i) {
    char* p = &h[32 + 32 * i];
    std::memcpy(p, defs[i].Name, std::strlen(defs[i].Name));
    p[11] = defs[i].Type;
    p[12] = static_cast<char>(offset);  // Visual FoxPro keeps each field's place
    p[16] = static_cast<char>(defs[i].Size);
    offset += defs[i].Size;
  }
  h[32 + 32 * 4] = 0x0D;

  std::string memo(512, '\0');
  auto be32 = [](std::uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (24 - 8 * i));
    return b;
  };
  const std::uint32_t first = (512 + blockSize - 1) / blockSize;
  memo.resize(static_cast<std::size_t>(first) * blockSize, '\0');
  auto addMemo = [&](std::uint32_t kind, const std::string& bytes) -> std::uint32_t {
    if (bytes.empty()) return 0;
    const std::uint32_t block = static_cast<std::uint32_t>(memo.size() / blockSize);
    memo += be32(kind) + be32(static_cast<std::uint32_t>(bytes.size())) + bytes;
    memo.resize((memo.size() + blockSize - 1) / blockSize * blockSize, '\0');
    return block;
  };
  auto memoField = [&](std::uint32_t block) {
    if (visual) {
      std::string b(4, '\0');
      for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(block >> (8 * i));
      return b;
    }
    std::string t = block ? std::to_string(block) : "";
    return std::string(10 - t.size(), ' ') + t;
  };
  std::string records;
  for (const auto& r : rows) {
    std::string rec(1, r.Deleted ? '*' : ' ');
    const std::string name = Utf8ToCp1250(r.Name);
    rec += name + std::string(20 - name.size(), ' ');
    rec += memoField(addMemo(1, Utf8ToCp1250(r.Note)));
    rec += memoField(addMemo(2, r.Blob));
    const std::string count = std::to_string(r.Count);
    rec += std::string(5 - count.size(), ' ') + count;
    records += rec;
  }
  const std::string next = be32(static_cast<std::uint32_t>(memo.size() / blockSize));
  memo.replace(0, 4, next);
  memo[6] = static_cast<char>(blockSize >> 8);
  memo[7] = static_cast<char>(blockSize & 0xFF);
  WriteFileBytes(base + ".dbf", h + records + "\x1A");
  WriteFileBytes(base + ".fpt", memo);
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// What dbfread reads from a table: one line per record, the deleted ones marked, text memos as
// text and object memos in hexadecimal.
std::vector<std::string> DbfreadRows(const std::string& python, const std::string& file, const std::string& folder) {
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True, char_decode_errors='strict')\n"
      "def fmt(v):\n"
      "    if v is None: return '<null>'\n"
      "    if isinstance(v, bytes): return v.hex()\n"
      "    return repr(v)\n"
      "for r in t.records: print('R', *[fmt(v) for v in r.values()], sep='\\t')\n"
      "for r in t.deleted: print('D', *[fmt(v) for v in r.values()], sep='\\t')\n";
  const TToolResult r = RunTool(python, {"-c", script, file}, folder, {"PYTHONIOENCODING=utf-8"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out;
  std::vector<std::string> lines;
  std::istringstream in(r.Out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("R\t", 0) == 0 || line.rfind("D\t", 0) == 0) lines.push_back(line);
  return lines;
}

std::string PythonRepr(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\'') out += "\\'";
    else out += c;
  }
  return out + "'";
}

}  // namespace

TEST_F(InteropTest, FoxProMemosReadAsDbfreadReadsThem) {
  const std::string python = "/usr/bin/python3";
  ASSERT_EQ(access(python.c_str(), X_OK), 0) << "python3 is missing";
  ASSERT_EQ(RunTool(python, {"-c", "import dbfread"}, Folder).ExitCode, 0) << "python3-dbfread is missing";
  const struct {
    const char* Tag;
    std::uint8_t Version;
    std::uint16_t BlockSize;
  } cases[] = {{"fox2_64", 0xF5, 64}, {"vfp_64", 0x30, 64}, {"vfp_512", 0x30, 512}, {"fox2_33", 0xF5, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tag);
    const std::string name = std::string("Fox_") + c.Tag;
    WriteFoxTable(File(name), c.Version, c.BlockSize);
    std::vector<std::string> expected;
    for (const auto& r : FoxRows())
      expected.push_back(std::string(r.Deleted ? "D" : "R") + "\t" + PythonRepr(r.Name) + "\t" +
                         (r.Note.empty() ? "<null>" : PythonRepr(r.Note)) + "\t" + (r.Blob.empty() ? "<null>" : Hex(r.Blob)) +
                         "\t" + std::to_string(r.Count));
    std::stable_partition(expected.begin(), expected.end(), [](const std::string& l) { return l[0] == 'R'; });
    // The fixture is what dbfread reads...
    ASSERT_EQ(DbfreadRows(python, File(name + ".dbf"), Folder), expected);

    // ...and so do we.
    Ref<IjivTable> t = Mgr->TableOpen("dbf", "DATA", name, "");
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    ASSERT_EQ(t->GetFieldCount(), 4);
    EXPECT_EQ(t->GetField(1).DataType, jivUniText);
    EXPECT_EQ(t->GetField(2).DataType, jivPicture);
    EXPECT_EQ(t->GetRecordCount(), 3);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->First();
    for (const auto& r : FoxRows()) {
      if (r.Deleted) continue;
      ASSERT_TRUE(t->RecordRead(rec.data(), true));
      EXPECT_EQ(t->GetValue(rec.data(), "NAZEV").AsString(), r.Name);
      const TjivValue note = t->GetValue(rec.data(), "POZN");
      EXPECT_EQ(note.IsNull() ? std::string() : note.AsString(), r.Note) << r.Name;
      Ref<IStream> blob = t->GetValue(rec.data(), "OBR").Stream();
      std::string bytes;
      if (blob) {
        TIStreamAdapter s(blob);
        s.SetPosition(0);
        bytes.resize(static_cast<std::size_t>(s.Size()));
        if (!bytes.empty()) s.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
      }
      EXPECT_EQ(Hex(bytes), Hex(r.Blob)) << r.Name;
      EXPECT_EQ(t->GetValue(rec.data(), "POCET").AsInteger(), r.Count);
      t->RecordNull(rec.data());
      t->Next();
    }

    // Memos we write go into the FoxPro memo file as FoxPro writes them.
    t->SetValue(nullptr, "NAZEV", TjivValue(std::string("Bříza")));
    t->SetValue(nullptr, "POZN", TjivValue(std::string("nová poznámka\r\nřádek ") + std::string(100, 'x')));
    t->SetValue(nullptr, "POCET", TjivValue(99));
    ASSERT_TRUE(t->RecordAdd(nullptr)) << t->LastErrorStr();
    t->Close();
    t = nullptr;
    const std::vector<std::string> after = DbfreadRows(python, File(name + ".dbf"), Folder);
    ASSERT_EQ(after.size(), expected.size() + 1);
    EXPECT_EQ(after[3], "R\t'Bříza'\t" + PythonRepr("nová poznámka\r\nřádek " + std::string(100, 'x')) + "\t<null>\t99");
  }
}

TEST_F(InteropTest, AMissingOrUnknownMemoFileIsRefusedByName) {
  const std::string python = "/usr/bin/python3";
  // A dBase table whose ".dbt" is missing.
  {
    Ref<IjivTable> t = Mgr->TableOpen("dbf", "DATA", "Poz", "",
                                      MakeJivFields({TjivField::Make("POZN", "", jivUniText, 0, fmData, "")}), {},
                                      EmptyJivTableInfo, {}, nullptr, nullptr);
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    t->SetValue(nullptr, 0, TjivValue(std::string("text")));
    ASSERT_TRUE(t->RecordAdd(nullptr));
  }
  ASSERT_TRUE(fs::remove(File("Poz.dbt")));
  // A FoxPro table whose ".fpt" is missing, and one whose ".fpt" is of a kind we do not read.
  WriteFoxTable(File("FoxBez"), 0xF5, 64);
  ASSERT_TRUE(fs::remove(File("FoxBez.fpt")));
  WriteFoxTable(File("FoxJiny"), 0x30, 64);
  std::string fpt = ReadFileBytes(File("FoxJiny.fpt"));
  fpt[6] = fpt[7] = '\0';  // no block size
  WriteFileBytes(File("FoxJiny.fpt"), fpt);

  const struct {
    const char* Table;
    TjivErrorNumber Number;
    std::string Message;
  } cases[] = {
      {"Poz", jivTblMemoMissing,
       "K tabulce " + File("Poz.dbf") + " chybí soubor poznámek " + File("Poz.dbt") + ", bez něj ji nelze otevřít"},
      {"FoxBez", jivTblMemoMissing,
       "K tabulce " + File("FoxBez.dbf") + " chybí soubor poznámek " + File("FoxBez.fpt") +
           ", bez něj ji nelze otevřít"},
      {"FoxJiny", jivTblMemoUnknown,
       "Soubor poznámek " + File("FoxJiny.fpt") + " má neznámý tvar (velikost bloku 0), tabulku " +
           File("FoxJiny.dbf") + " nelze otevřít"},
  };
  for (const auto& c : cases) {
    for (const bool readOnly : {false, true}) {
      TjivTableOpenOptions options;
      if (readOnly) options.Include(ooReadOnly);
      EXPECT_FALSE(Mgr->TableOpen("dbf", "DATA", c.Table, "", {}, {}, EmptyJivTableInfo, options, nullptr, nullptr))
          << c.Table;
      EXPECT_EQ(Mgr->LastError().Number, c.Number) << c.Table;
      EXPECT_NE(Mgr->LastErrorStr().find(c.Message), std::string::npos) << c.Table << ": " << Mgr->LastErrorStr();
    }
  }
  // dbfread refuses the missing ones too.
  ASSERT_EQ(access(python.c_str(), X_OK), 0);
  for (const char* table : {"Poz.dbf", "FoxBez.dbf"}) {
    const TToolResult r = RunTool(python, {"-c", "import sys, dbfread; dbfread.DBF(sys.argv[1], load=True)", File(table)},
                                  Folder);
    EXPECT_NE(r.ExitCode, 0) << table;
  }
  // Put back, the memo file makes the table open again, nothing of it lost.
  WriteFoxTable(File("FoxBez"), 0xF5, 64);
  Ref<IjivTable> t = Mgr->TableOpen("dbf", "DATA", "FoxBez", "");
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  t->First();
  EXPECT_EQ(t->GetValue(nullptr, "POZN").AsString(), FoxRows()[0].Note);
}
