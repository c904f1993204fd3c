// Writes the cadastre register's tables into the embedded default's map database of a local data
// folder, before the program first starts on it, from the SQLite file that GDAL's ogr2ogr writes
// of an exchange file ("ogr2ogr -f SQLite register.sqlite file.vfk"): every block the file holds
// becomes the register table of its name with the program's own definitions, columns matched by
// name (the file's names are lower case); the program's own columns stay empty. Given the exchange
// file too, its header's date and person-data mark ("&HOSOBDATA;0" for a register delivered with
// its subjects anonymised) go into the parcel table's comment as "dd.mm.yyyy|OSOBDATA=n", which the
// register's readers take the delivery's date and anonymisation from (ogr2ogr keeps no header).
//
//   korvi_seed_cadastre <local data folder> <SQLite file of the exchange file> [<exchange file>]

#include <QApplication>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "layers/cadastre/register/R_IsknTables.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "shell/korvi/tests/SeedKit.h"

namespace {

using namespace korvi;

// "dd.mm.yyyy hh:nn:ss" of the exchange format; 0 for an empty or malformed text.
TDateTime VfkDate(const std::string& Text) {
  int d, m, y, h = 0, n = 0, s = 0;
  if (std::sscanf(Text.c_str(), "%d.%d.%d %d:%d:%d", &d, &m, &y, &h, &n, &s) < 3) return 0;
  TDateTime t = 0;
  if (!TryEncodeDate(y, m, d, t)) return 0;
  return EncodeDateTime(y, m, d, h, n, s, 0);
}

TjivValue ValueFor(const TjivField& Field, const char* Text) {
  if (!Text) return TjivValue::Null();
  switch (Field.DataType) {
    case jivDate:
    case jivDateTime: {
      const TDateTime t = VfkDate(Text);
      return t == 0 ? TjivValue::Null() : TjivValue::FromDate(t);
    }
    case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32:
      return TjivValue(static_cast<std::int64_t>(std::strtoll(Text, nullptr, 10)));
    case jivDouble:
      return TjivValue(std::strtod(Text, nullptr));
    default:
      return TjivValue(std::string(Text));
  }
}

bool TableThere(sqlite3* Db, const std::string& Name) {
  sqlite3_stmt* st = nullptr;
  const std::string sql = "SELECT 1 FROM sqlite_master WHERE type='table' AND name='" + Name + "'";
  if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  const bool there = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return there;
}

// The header value of Key ("&HKey;value", quotes taken off); the header ends at the first block.
std::string HeaderValue(const std::string& File, const std::string& Key) {
  std::ifstream in(File, std::ios::binary);
  const std::string prefix = "&H" + Key + ";";
  for (std::string line; std::getline(in, line) && line.rfind("&B", 0) != 0;) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string v = Trim(line.substr(prefix.size()));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
  }
  return "";
}

// "dd.mm.yyyy|OSOBDATA=n" of the exchange file's header; empty when it has no person-data mark.
std::string ParComment(const std::string& File) {
  const std::string mark = HeaderValue(File, "OSOBDATA");
  if (mark.empty()) return "";
  return HeaderValue(File, "VYTVORENO").substr(0, 10) + "|OSOBDATA=" + mark;
}

int Load(const Ref<IjivManager>& Mgr, const std::string& Session, sqlite3* Db, tBlockType Kind,
         const std::string& ParNote, std::string& Error) {
  const std::string name = BlockTypeName(Kind);
  if (!TableThere(Db, LowerCase(name))) return 0;
  TjivTableInfo info = IsknTableInfo(Kind == btPAR);
  if (Kind == btPAR) info.Comment = ParNote;
  if (!Mgr->TableCreate(Session, "DATA", name, "", GetIsknFields(Kind), GetIsknIndices(Kind), info, true, "")) {
    Error = "cannot create " + name;
    return -1;
  }
  const Ref<IjivTable> table = Mgr->TableOpen(Session, "DATA", name, "");
  if (!table) {
    Error = "cannot open " + name;
    return -1;
  }
  sqlite3_stmt* st = nullptr;
  const std::string sql = "SELECT * FROM " + LowerCase(name) + " ORDER BY ogc_fid";
  if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    Error = sqlite3_errmsg(Db);
    return -1;
  }
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(table->GetRecordSize()), 0);
  int rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    table->RecordNull(rec.data());
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const int f = table->FieldIndex(sqlite3_column_name(st, c));
      if (f < 0) continue;
      const TjivField field = table->GetField(f);
      if (field.Mode != fmData) continue;
      table->SetValue(rec.data(), f, ValueFor(field, reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
    }
    if (!table->RecordAdd(rec.data())) {
      Error = "cannot add a row to " + name;
      rows = -1;
      break;
    }
    ++rows;
  }
  table->RecordNull(rec.data());
  sqlite3_finalize(st);
  table->Close();
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s <local data folder> <SQLite file of the exchange file> [<exchange file>]\n",
                 argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  TSeedDatabase db = OpenSeedDatabase(std::string(argv[1]) + "/data/data");
  if (!db) return 1;
  sqlite3* file = nullptr;
  if (sqlite3_open_v2(argv[2], &file, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    sqlite3_close(file);
    return 1;
  }
  const std::string parNote = argc == 4 ? ParComment(argv[3]) : std::string();
  int result = 0;
  std::string error;
  for (int k = 1; k < BlockTypeCount && result == 0; ++k) {
    const tBlockType kind = static_cast<tBlockType>(k);
    const int rows = Load(db.Jiv, "seed", file, kind, parNote, error);
    if (rows < 0) {
      std::fprintf(stderr, "%s: %s\n", BlockTypeName(kind).c_str(), error.c_str());
      result = 1;
    } else if (rows > 0) {
      std::printf("%s: %d rows\n", BlockTypeName(kind).c_str(), rows);
    }
  }
  sqlite3_close(file);
  SetMapInterface(nullptr);
  db.Session = nullptr;
  return result;
}
