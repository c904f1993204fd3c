#pragma once
// The register's tests: the exchange fixture turned by GDAL (ogr2ogr -f SQLite) into a SQLite
// file, our loader that takes that file into the register's tables on the embedded engine, and
// sqlite3 queries over the same file as the yardstick of the readers.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi::registertest {

// The fixtures' folder (defined by the test program, which has its path).
std::string TestDataFolder();
inline std::string DataFile(const std::string& Name) { return TestDataFolder() + "/" + Name; }

inline bool ToolThere(const char* Tool) {
  return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What a command wrote on its standard output; Ok false when it failed.
inline std::string RunCommand(const std::string& Command, bool& Ok) {
  std::string said;
  Ok = false;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) said.append(buf, n);
    Ok = ::pclose(p) == 0;
  }
  return said;
}

// "dd.mm.yyyy hh:nn:ss" of the exchange format; 0 for an empty or malformed text.
inline TDateTime VfkDate(const std::string& Text) {
  int d, m, y, h = 0, n = 0, s = 0;
  if (std::sscanf(Text.c_str(), "%d.%d.%d %d:%d:%d", &d, &m, &y, &h, &n, &s) < 3) return 0;
  TDateTime t = 0;
  if (!TryEncodeDate(y, m, d, t)) return 0;
  return EncodeDateTime(y, m, d, h, n, s, 0);
}

// A SQLite file read with the C interface.
class TSqlite {
public:
  explicit TSqlite(const std::string& File) {
    if (sqlite3_open_v2(File.c_str(), &FDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(FDb);
      FDb = nullptr;
    }
  }
  ~TSqlite() { sqlite3_close(FDb); }
  TSqlite(const TSqlite&) = delete;
  TSqlite& operator=(const TSqlite&) = delete;
  bool Ok() const { return FDb != nullptr; }

  struct TRows {
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Values;  // NULL read as empty text
    std::vector<std::vector<bool>> Nulls;
  };
  TRows Query(const std::string& Sql) const {
    TRows rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "sqlite3: " << sqlite3_errmsg(FDb) << " in " << Sql;
      return rows;
    }
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) rows.Columns.push_back(sqlite3_column_name(st, i));
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> v;
      std::vector<bool> nulls;
      for (int i = 0; i < n; ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        nulls.push_back(sqlite3_column_type(st, i) == SQLITE_NULL);
        v.push_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      rows.Values.push_back(std::move(v));
      rows.Nulls.push_back(std::move(nulls));
    }
    sqlite3_finalize(st);
    return rows;
  }
  // The first column of every row.
  std::vector<std::string> Column(const std::string& Sql) const {
    std::vector<std::string> out;
    for (const auto& r : Query(Sql).Values) out.push_back(r.empty() ? "" : r[0]);
    return out;
  }

private:
  sqlite3* FDb = nullptr;
};

// The fixture converted by ogr2ogr into Folder; empty when that failed.
// The driver keeps a cache database beside the file it reads: it reads a copy in Folder, so that
// the source tree stays as it is.
inline std::string CopyInto(const std::string& File, const std::string& Folder) {
  const std::string copy = Folder + "/" + std::filesystem::path(File).filename().string();
  std::filesystem::copy_file(File, copy, std::filesystem::copy_options::overwrite_existing);
  return copy;
}

inline std::string ConvertVfk(const std::string& Vfk, const std::string& Folder) {
  const std::string out = Folder + "/register.sqlite";
  std::filesystem::remove(out);
  bool ok = false;
  RunCommand("ogr2ogr -f SQLite '" + out + "' '" + CopyInto(Vfk, Folder) + "' 2>/dev/null", ok);
  return ok && std::filesystem::exists(out) ? out : std::string();
}

// The value of one SQLite text for a field of ours.
inline TjivValue ValueForField(const TjivField& Field, const std::string& Text, bool Null) {
  if (Null) return TjivValue::Null();
  switch (Field.DataType) {
    case jivDate:
    case jivDateTime: {
      const TDateTime t = VfkDate(Text);
      return t == 0 ? TjivValue::Null() : TjivValue::FromDate(t);
    }
    case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32:
      return TjivValue(static_cast<std::int64_t>(std::strtoll(Text.c_str(), nullptr, 10)));
    case jivDouble:
      return TjivValue(std::strtod(Text.c_str(), nullptr));
    default:
      return TjivValue(Text);
  }
}

// Our loader: every register table that the SQLite file holds is created in Database with our
// definitions and gets the file's rows, columns matched by name (the file's names are lower case;
// columns of the program's own, which the exchange format lacks, stay null).
inline bool LoadRegister(const Ref<IjivManager>& Mgr, const std::string& Session, const std::string& Database,
                         const std::string& SqliteFile, std::string& Error) {
  TSqlite db(SqliteFile);
  if (!db.Ok()) {
    Error = "cannot open " + SqliteFile;
    return false;
  }
  for (int k = 1; k < BlockTypeCount; ++k) {
    const tBlockType kind = static_cast<tBlockType>(k);
    const std::string name = BlockTypeName(kind);
    if (db.Column("SELECT name FROM sqlite_master WHERE type='table' AND name='" + LowerCase(name) + "'").empty())
      continue;
    const TjivFields fields = GetIsknFields(kind);
    if (!Mgr->TableCreate(Session, Database, name, "", fields, GetIsknIndices(kind), IsknTableInfo(kind == btPAR),
                          true, "")) {
      Error = "cannot create " + name;
      return false;
    }
    const Ref<IjivTable> table = Mgr->TableOpen(Session, Database, name, "");
    if (!table) {
      Error = "cannot open " + name;
      return false;
    }
    const TSqlite::TRows rows = db.Query("SELECT * FROM " + LowerCase(name) + " ORDER BY ogc_fid");
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(table->GetRecordSize()), 0);
    for (std::size_t r = 0; r < rows.Values.size(); ++r) {
      table->RecordNull(rec.data());
      for (std::size_t c = 0; c < rows.Columns.size(); ++c) {
        const int f = table->FieldIndex(rows.Columns[c]);
        if (f < 0) continue;
        const TjivField field = table->GetField(f);
        if (field.Mode != fmData) continue;
        table->SetValue(rec.data(), f, ValueForField(field, rows.Values[r][c], rows.Nulls[r][c]));
      }
      if (!table->RecordAdd(rec.data())) {
        Error = "cannot add a row to " + name;
        table->RecordNull(rec.data());
        return false;
      }
    }
    table->RecordNull(rec.data());
    table->Close();
  }
  return true;
}

// The engine fixture with the register loaded from the exchange fixture.
class RegisterFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    if (!ToolThere("ogr2ogr")) GTEST_SKIP() << "ogr2ogr is missing";
    Sqlite = ConvertVfk(DataFile("register.vfk"), Folder);
    ASSERT_FALSE(Sqlite.empty()) << "ogr2ogr failed";
    std::string error;
    ASSERT_TRUE(LoadRegister(Mgr, "eng", "DATA", Sqlite, error)) << error;
    Yard = std::make_unique<TSqlite>(Sqlite);
    ASSERT_TRUE(Yard->Ok());
  }
  std::string Sqlite;
  std::unique_ptr<TSqlite> Yard;
};

}  // namespace korvi::registertest
