// INSERT ... SELECT of tables with BLOB columns, written as text: every kind of stored BLOB (none,
// empty, short, long, larger than a batch takes, kept in a file of its own) comes out in the copy
// with its bytes, the copy's BLOBs are its own (changing or deleting the source's record leaves
// them whole, also within one table), a refused statement and a rolled-back transaction leave the
// target as it was, and a BLOB column the copy cannot take by its bytes still takes its value.

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// What a row's BLOB columns hold as the source is filled.
enum TKind { kNull, kEmpty, kShort, kLong, kHuge, kFile };

class BlobCopies : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    Stmt = NewSqlStatement(Engine, Db);
    for (const char* t : {"Zdroj", "Kopie"})
      ASSERT_EQ(Exec(std::string("CREATE TABLE ") + t +
                     " (Id INTEGER PRIMARY KEY, Kod NULLSTRING(12), Pozn TEXT, Data BLOB, Cislo INTEGER)"),
                "");
  }
  void TearDown() override {
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }

  // The bytes a row of a kind holds in its memo and binary column ("" for none).
  static std::string MemoOf(int aId, TKind aKind) {
    switch (aKind) {
      case kShort: return "pozn\xe1mka " + std::to_string(aId);  // Windows-1250 "poznámka"
      case kLong: {
        std::string s;
        for (int i = 0; s.size() < 300000; ++i) s += "\xe8\xe1st " + std::to_string(aId * 7 + i) + "; ";
        return s;
      }
      case kHuge: return std::string(5 << 20, static_cast<char>('a' + aId % 26));
      case kFile: return "ze souboru " + std::to_string(aId);
      default: return "";
    }
  }
  static std::string DataOf(int aId, TKind aKind) {
    std::string s;
    const std::size_t n = aKind == kShort ? 3 : aKind == kLong ? 100000 : aKind == kHuge ? (6 << 20) : aKind == kFile ? 17 : 0;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 131 + static_cast<std::size_t>(aId)) & 0xff);
    return s;
  }

  // Writes bytes into a BLOB column of the table's current record as kind aKind stores them.
  void PutBlob(TnxSqlTableProxy* t, std::int32_t aField, int aId, TKind aKind, const std::string& aBytes) {
    TnxSqlAbstractCursor* c = t->Cursor();
    std::int64_t blob = 0;
    if (aKind == kNull) return;
    if (aKind == kFile) {
      const std::string path = (std::filesystem::path(Folder.Path) / ("blob" + std::to_string(aId) + "_" +
                                                                       std::to_string(aField) + ".bin")).string();
      std::ofstream(path, std::ios::binary) << aBytes;
      ASSERT_EQ(c->BlobCreateFile(aField, path, blob), 0u);
    } else {
      ASSERT_EQ(c->BlobCreate(aField, blob), 0u);
      if (!aBytes.empty()) {
        ASSERT_EQ(c->sbcBlobWrite(aField, blob, 0, static_cast<std::uint32_t>(aBytes.size()), aBytes.data()), 0u);
      }
    }
    t->FieldNC(aField)->SetBLOBNo(blob);
  }
  // Rows of the source, one per kind given (Id = index + 1), in one transaction.
  void FillSource(const std::vector<TKind>& aKinds) {
    auto t = Open("Zdroj");
    Start();
    for (std::size_t i = 0; i < aKinds.size(); ++i) {
      const int id = static_cast<int>(i) + 1;
      t->Insert();
      t->FieldNC(0)->SetValue(TVariant(id), false, false);
      t->FieldNC(1)->SetValue(TVariant("k" + std::to_string(id)), false, false);
      PutBlob(t.get(), 2, id, aKinds[i], MemoOf(id, aKinds[i]));
      PutBlob(t.get(), 3, id, aKinds[i], DataOf(id, aKinds[i]));
      t->FieldNC(4)->SetValue(TVariant(id * 10), false, false);
      ASSERT_EQ(t->PostNoDefaults(), 0u) << LastMessage();
    }
    Commit();
    Kinds = aKinds;
  }
  // Every row of a table by its Id: the code, the memo's and binary column's stored bytes ("∅" for
  // null) and the number. A BLOB reads as null when it is none or empty.
  std::map<int, std::vector<std::string>> Stored(const std::string& aTable) {
    std::map<int, std::vector<std::string>> rows;
    auto t = Open(aTable);
    TnxSqlAbstractCursor* c = t->Cursor();
    for (bool ok = t->First(); ok; ok = t->Next()) {
      std::vector<std::string> r{CellText(t->FieldNC(1)->GetValue())};
      for (std::int32_t f : {2, 3}) {
        const std::int64_t blob = t->FieldNC(f)->GetBLOBNo();
        std::uint32_t len = 0;
        if (blob != 0) {
          EXPECT_EQ(c->sbcBlobGetLength(f, blob, len, false), 0u);
        }
        if (len == 0) {
          r.push_back("∅");
          continue;
        }
        TnxMemoryStream s;
        EXPECT_EQ(c->sbcBlobRead(f, blob, 0, len, s, false), 0u);
        r.emplace_back(reinterpret_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
      }
      r.push_back(CellText(t->FieldNC(4)->GetValue()));
      rows[t->FieldNC(0)->GetValue().AsInteger()] = r;
    }
    return rows;
  }
  // The row the source's row aId is expected to hold (its Id shifted by aShift in the copy).
  std::vector<std::string> Expected(int aId) const {
    const TKind k = Kinds[static_cast<std::size_t>(aId - 1)];
    const std::string memo = MemoOf(aId, k), data = DataOf(aId, k);
    return {"k" + std::to_string(aId), memo.empty() ? "∅" : memo, data.empty() ? "∅" : data, std::to_string(aId * 10)};
  }
  void ExpectCopyOf(const std::map<int, std::vector<std::string>>& aRows, const std::vector<int>& aIds, int aShift = 0) {
    std::vector<int> ids;
    for (const auto& [id, row] : aRows) ids.push_back(id);
    std::vector<int> want;
    for (int id : aIds) want.push_back(id + aShift);
    EXPECT_EQ(ids, want);
    for (int id : aIds) {
      auto it = aRows.find(id + aShift);
      if (it == aRows.end()) continue;
      const std::vector<std::string> e = Expected(id);
      ASSERT_EQ(it->second.size(), e.size());
      for (std::size_t i = 0; i < e.size(); ++i)
        EXPECT_TRUE(it->second[i] == e[i]) << "row " << id << " column " << i << ": " << it->second[i].size()
                                           << " bytes against " << e[i].size();
    }
  }

  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  std::vector<TKind> Kinds;
};

const std::vector<TKind> kMixed{kNull, kEmpty, kShort, kLong, kHuge, kFile, kShort, kNull, kLong, kEmpty};

// Every kind of BLOB in one statement, by the copy of a whole table, by a query with a condition,
// by one that reads the target (its rows made before the first goes in) and through a view.
TEST_F(BlobCopies, EveryKindOfBlobComesOutWithItsBytes) {
  FillSource(kMixed);
  const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct TCase {
    const char* Text;
    std::vector<int> Ids;
  };
  const TCase cases[] = {
      {"INSERT INTO Kopie SELECT * FROM Zdroj", all},
      {"INSERT INTO Kopie SELECT z.* FROM Zdroj AS z WHERE z.Cislo > 30 AND z.Kod <> 'k9'", {4, 5, 6, 7, 8, 10}},
      {"INSERT INTO Kopie SELECT * FROM Zdroj WHERE NOT EXISTS (SELECT * FROM Kopie WHERE Kopie.Id = Zdroj.Id)", all},
      {"INSERT INTO Kopie (Id, Kod, Pozn, Data, Cislo) SELECT Id, Kod, Pozn, Data, Cislo FROM Zdroj WHERE Id IN (2, 3, 5)",
       {2, 3, 5}},
      {"INSERT INTO Kopie SELECT * FROM Pohled WHERE Id <> 1", {2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  ASSERT_EQ(Exec("CREATE VIEW Pohled AS SELECT * FROM Zdroj"), "");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    ASSERT_EQ(Exec("DELETE FROM Kopie"), "");
    ASSERT_EQ(Exec(c.Text), "");
    ExpectCopyOf(Stored("Kopie"), c.Ids);
  }
  // The source is untouched.
  ExpectCopyOf(Stored("Zdroj"), all);
}

// The copy's BLOBs are its own: deleting or changing the source's records (or the copy's) leaves
// the other side whole, between two tables and within one.
TEST_F(BlobCopies, TheCopysBlobsAreIndependentOfTheSource) {
  FillSource(kMixed);
  ASSERT_EQ(Exec("INSERT INTO Kopie SELECT * FROM Zdroj"), "");
  ASSERT_EQ(Exec("INSERT INTO Zdroj SELECT Id + 100, Kod, Pozn, Data, Cislo FROM Zdroj"), "");
  ASSERT_EQ(Exec("DELETE FROM Zdroj WHERE Id < 100 AND Id <> 3"), "");
  ASSERT_EQ(Exec("UPDATE Zdroj SET Pozn = 'jiná', Data = NULL WHERE Id = 3"), "");
  const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ExpectCopyOf(Stored("Kopie"), all);
  std::map<int, std::vector<std::string>> copies = Stored("Zdroj");
  ASSERT_EQ(copies.count(3), 1u);
  EXPECT_EQ(copies[3][1], "jin\xe1");
  EXPECT_EQ(copies[3][2], "∅");
  copies.erase(3);
  ExpectCopyOf(copies, all, 100);
  // And the other way: the copies gone, the source's rows keep theirs.
  ASSERT_EQ(Exec("DELETE FROM Kopie WHERE Id > 5"), "");
  ASSERT_EQ(Exec("INSERT INTO Kopie SELECT Id - 100, Kod, Pozn, Data, Cislo FROM Zdroj WHERE Id > 105"), "");
  ASSERT_EQ(Exec("DELETE FROM Zdroj"), "");
  ExpectCopyOf(Stored("Kopie"), all);
}

// A statement refused at a later row, and a transaction rolled back after a copy, leave the target
// as it was; the BLOBs of what stays are whole.
TEST_F(BlobCopies, ARefusedOrRolledBackCopyLeavesTheTargetAsItWas) {
  FillSource(kMixed);
  ASSERT_EQ(Exec("INSERT INTO Kopie SELECT * FROM Zdroj WHERE Id IN (7, 9)"), "");
  const auto before = Stored("Kopie");
  // Row 7 is there already: the key refuses it after six rows with BLOBs went in.
  EXPECT_NE(Exec("INSERT INTO Kopie SELECT * FROM Zdroj"), "");
  EXPECT_EQ(Stored("Kopie"), before);
  ASSERT_EQ(Exec("START TRANSACTION"), "");
  ASSERT_EQ(Exec("INSERT INTO Kopie SELECT * FROM Zdroj WHERE Id < 7"), "");
  EXPECT_EQ(Stored("Kopie").size(), 8u);
  ASSERT_EQ(Exec("ROLLBACK"), "");
  EXPECT_EQ(Stored("Kopie"), before);
  ExpectCopyOf(before, {7, 9});
}

// Columns the copy cannot take by their bytes go the value path and still come out right (a wide
// memo beside a memo), and BLOB columns left out of the target's columns stay null.
TEST_F(BlobCopies, OtherBlobColumnsTakeTheirValues) {
  FillSource({kShort, kNull, kLong});
  ASSERT_EQ(Exec("CREATE TABLE Siroka (Id INTEGER PRIMARY KEY, Pozn TEXT, Siroky NTEXT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Siroka VALUES (1, 'ač', 'bč'), (2, NULL, 'c'), (3, 'd', NULL)"), "");
  ASSERT_EQ(Exec("CREATE TABLE Siroka2 (Id INTEGER PRIMARY KEY, Pozn TEXT, Siroky NTEXT)"), "");
  ASSERT_EQ(Exec("INSERT INTO Siroka2 SELECT * FROM Siroka"), "");
  EXPECT_EQ(TableRows(Open("Siroka2").get()), TableRows(Open("Siroka").get()));

  ASSERT_EQ(Exec("INSERT INTO Kopie (Id, Kod, Cislo) SELECT Id, Kod, Cislo FROM Zdroj"), "");
  const auto rows = Stored("Kopie");
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& [id, row] : rows) {
    EXPECT_EQ(row[1], "∅");
    EXPECT_EQ(row[2], "∅");
    EXPECT_EQ(row[3], std::to_string(id * 10));
  }
}

}  // namespace
