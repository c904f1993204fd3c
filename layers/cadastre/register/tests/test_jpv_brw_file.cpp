// The working table of documents and legal relations, rebuilt on the engine from the register
// that GDAL read from an exchange fixture, against the sqlite3 join over the same rows; the
// refresh of one parcel, and when the table counts as current.

#include <gtest/gtest.h>

#include <algorithm>

#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/cadastre/register/S_JpvBrwFile.h"
#include "layers/cadastre/register/tests/RegisterTestKit.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {
namespace {

using namespace registertest;

class JpvBrwFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    if (!ToolThere("ogr2ogr")) GTEST_SKIP() << "ogr2ogr is missing";
    Sqlite = ConvertVfk(DataFile("relations.vfk"), Folder);
    ASSERT_FALSE(Sqlite.empty()) << "ogr2ogr failed";
    std::string error;
    ASSERT_TRUE(LoadRegister(Mgr, "eng", "DATA", Sqlite, error)) << error;
    Yard = std::make_unique<TSqlite>(Sqlite);
    ASSERT_TRUE(Yard->Ok());
    JpvTableTimeHook() = nullptr;
  }
  void TearDown() override {
    JpvTableTimeHook() = nullptr;
    TablesFixture::TearDown();
  }

  Ref<IJpvBrwFile> OpenTable() {
    TJivError error;
    const Ref<IJpvBrwFile> file = TJpvBrwFile::Open(joPAR, "DATA", true, error, nullptr);
    EXPECT_TRUE(file) << error.ToString() << " " << error.Info;
    return file;
  }

  // Every row of the working table as "column|column|...", sorted.
  std::vector<std::string> Rows(const Ref<IJpvBrwFile>& File) {
    static const char* const columns[] = {"JPV_ID", "PAR_ID_K", "TYPRAV_KOD", "LV", "KATUZE_KOD",
                                          "KMENOVE_CISLO_PAR", "VYMERA_PARCELY", "SUBJEKT_NAZEV", "SUBJEKT_IC",
                                          "LISTIN_ID", "DUL_NAZEV", "TYPLIST_NAZEV", "TPR_KOD", "VLAPRAVO",
                                          "ZAPIS_RIZENIJPV", "LISTINA"};
    std::vector<std::string> out;
    const Ref<IjivTable> t = File->Table();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->ActivatePrimaryIndex();
    t->First();
    while (t->RecordRead(rec.data(), true)) {
      std::string row;
      for (const char* c : columns) {
        const TjivValue v = t->GetValue(rec.data(), c);
        std::string text = v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
        if (std::string(c) == "VLAPRAVO") text = !v.IsNull() && !v.IsEmpty() && v.AsBoolean() ? "1" : "0";
        row += (row.empty() ? "" : "|") + text;
      }
      out.push_back(row);
      t->RecordNull(rec.data());
      if (!t->Next()) break;
    }
    t->RecordNull(rec.data());
    std::sort(out.begin(), out.end());
    return out;
  }

  // Every row with all its stored fields ("null" for a null one), sorted: what the join does
  // not name (the document's kind code, the procedures' numbers and dates) as well.
  std::vector<std::string> WholeRows(const Ref<IJpvBrwFile>& File) {
    std::vector<std::string> out;
    const Ref<IjivTable> t = File->Table();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->ActivatePrimaryIndex();
    t->First();
    while (t->RecordRead(rec.data(), true)) {
      std::string row;
      for (int f = 0; f < t->GetFieldCount(); ++f) {
        if (t->GetField(f).Mode != fmData) continue;
        const TjivValue v = t->GetValue(rec.data(), f);
        row += (v.IsNull() ? std::string("null") : v.AsString()) + "|";
      }
      out.push_back(row);
      t->RecordNull(rec.data());
      if (!t->Next()) break;
    }
    t->RecordNull(rec.data());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The whole rows (WholeRows) that refreshes of each parcel alone make, every one by its own
  // keyed reads, in place of the table's rows.
  std::vector<std::string> RefreshedRows(const Ref<IJpvBrwFile>& File) {
    std::vector<std::string> parcels;
    {
      const Ref<IjivTable> par = OpenIsknTable(btPAR, false, true);
      EXPECT_TRUE(par);
      if (!par) return {};
      std::vector<std::uint8_t> p(static_cast<std::size_t>(par->GetRecordSize()), 0);
      par->First();
      while (par->RecordRead(p.data(), true)) {
        parcels.push_back(par->GetValue(p.data(), "ID").AsString());
        par->RecordNull(p.data());
        if (!par->Next()) break;
      }
      par->RecordNull(p.data());
    }
    EXPECT_GE(parcels.size(), 4u);
    EXPECT_TRUE(File->Table()->Clear());
    std::string log;
    for (const std::string& id : parcels) EXPECT_TRUE(File->RefreshJPVObj(joPAR, "", id, log)) << id << ": " << log;
    return WholeRows(File);
  }

  // Adds a record of the register's table Kind with the texts Values, the other fields null.
  void AddRecord(tBlockType Kind, std::initializer_list<std::pair<const char*, std::string>> Values) {
    const Ref<IjivTable> t = OpenIsknTable(Kind, false, true);
    ASSERT_TRUE(t) << BlockTypeName(Kind);
    std::vector<std::uint8_t> r(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->RecordNull(r.data());
    for (const auto& [field, value] : Values) t->SetValue(r.data(), field, TjivValue(value));
    EXPECT_TRUE(t->RecordAdd(r.data())) << BlockTypeName(Kind) << " " << Values.begin()->second;
    t->RecordNull(r.data());
  }

  // The row of relation Jpv among Rows, empty when none.
  static std::string RowOf(const std::vector<std::string>& Rows, const std::string& Jpv) {
    for (const std::string& r : Rows)
      if (r.rfind(Jpv + "|", 0) == 0) return r;
    return {};
  }

  // The same rows by sqlite3: each parcel's relations with the relations of their "to" subjects
  // that no parcel carries, the first of each type; the document through its first link.
  std::vector<std::string> YardRows() {
    const std::string d = "CAST(substr(%1,1,2) AS INTEGER)||'.'||CAST(substr(%1,4,2) AS INTEGER)||'.'||substr(%1,7,4)";
    auto date = [&](const std::string& Column) {
      std::string s = d;
      for (std::size_t p; (p = s.find("%1")) != std::string::npos;) s.replace(p, 2, Column);
      return s;
    };
    const std::string sql =
        "WITH base AS (SELECT p.id AS par, j.id AS jpv, j.typrav_kod AS typ, j.ogc_fid AS ord "
        "  FROM par p JOIN jpv j ON j.par_id_k = p.id),"
        " extra AS (SELECT DISTINCT b.par, j2.id AS jpv, j2.typrav_kod AS typ, 1000000 + j2.ogc_fid AS ord "
        "  FROM base b JOIN jpv jb ON jb.id = b.jpv JOIN jpv j2 ON j2.opsub_id_k = jb.opsub_id_k "
        "  WHERE ifnull(jb.opsub_id_k,'') <> '' AND ifnull(j2.par_id_k,'') = ''),"
        " alls AS (SELECT * FROM base UNION ALL SELECT * FROM extra),"
        " firsts AS (SELECT par, min(ord) AS ord FROM alls GROUP BY par, typ) "
        "SELECT j.id||'|'||p.id||'|'||j.typrav_kod||'|'||ifnull(t.cislo_tel,0)||'|'||p.katuze_kod||'|'||"
        "  p.kmenove_cislo_par||'|'||p.vymera_parcely||'|'||"
        "  CASE WHEN o.id IS NULL THEN '' WHEN trim(ifnull(o.prijmeni,'')||' '||ifnull(o.jmeno,'')) = '' THEN ifnull(o.nazev,'')"
        "       ELSE trim(ifnull(o.titul_pred_jmenem,'')||ifnull(o.prijmeni,'')||' '||ifnull(o.jmeno,'')||"
        "            CASE WHEN ifnull(o.titul_za_jmenem,'') <> '' THEN ','||o.titul_za_jmenem ELSE '' END) END||'|'||"
        "  ifnull(o.ico,0)||'|'||"
        "  ifnull(l.id,'')||'|'||ifnull(dl.nazev,'')||'|'||ifnull(tl.nazev,'')||'|'||ifnull(tr.tpr_kod,'')||'|'||"
        "  CASE WHEN tr.tpr_kod BETWEEN 3 AND 18 THEN 1 ELSE 0 END||'|'||"
        "  CASE WHEN rj.id IS NULL THEN '' ELSE trim(rj.typriz_kod)||'-'||rj.poradove_cislo||'/'||ifnull(substr(rj.rok,7,4),'')||'-'||"
        "       substr(rj.id, -3) END||'|'||"
        "  CASE WHEN dl.nazev IS NULL OR tl.nazev IS NULL THEN '' ELSE tl.nazev||' '||dl.nazev||' ze dne '||" +
        date("l.datum_vyhotoveni") +
        "||'.'||CASE WHEN ifnull(rl2.datum,'') = '' THEN '' ELSE ' Právní účinky vkladu práva ke dni '||" +
        date("rl2.datum") +
        "||'.' END END "
        "FROM firsts f JOIN alls a ON a.par = f.par AND a.ord = f.ord "
        "JOIN par p ON p.id = a.par JOIN jpv j ON j.id = a.jpv "
        "LEFT JOIN tel t ON t.id = p.tel_id LEFT JOIN opsub o ON o.id = j.opsub_id_pro "
        "LEFT JOIN rl ON rl.ogc_fid = (SELECT min(ogc_fid) FROM rl r WHERE r.jpv_id = j.id) "
        "LEFT JOIN listin l ON l.id = rl.listin_id LEFT JOIN ldu ON ldu.listin_id = l.id "
        "LEFT JOIN dul dl ON dl.kod = ldu.dul_kod LEFT JOIN typlis tl ON tl.kod = l.typlist_kod "
        "LEFT JOIN typrav tr ON tr.kod = j.typrav_kod LEFT JOIN rizeni rj ON rj.id = j.rizeni_id_vzniku "
        "LEFT JOIN rizeni rl2 ON rl2.id = l.rizeni_id "
        "ORDER BY 1";
    return Yard->Column(sql);
  }

  std::string Sqlite;
  std::unique_ptr<TSqlite> Yard;
};

// The rebuilt table equals the join (a number the engine stores has no null: a row without a
// beneficiary has the company number 0): one row per relation type and parcel (a parcel without
// relations gives none, two of one type give one), the relation of a "to" subject that no parcel
// carries joins the parcel, the document's text only with both its kind and its further data,
// and the ownership right flag from the type's subject code (18 yes, 19 and 2 no).
TEST_F(JpvBrwFile, RebuildEqualsTheSqliteJoin) {
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  const std::vector<std::string> yard = YardRows();
  ASSERT_EQ(yard.size(), 5u);
  EXPECT_EQ(Rows(file), yard);
  // The texts the join cannot make wrong by itself: the document with its date of legal effect,
  // and the one whose procedure has no date ending after the document's date.
  const std::vector<std::string> rows = Rows(file);
  const auto row = [&](const std::string& Jpv) {
    for (const std::string& r : rows)
      if (r.rfind(Jpv + "|", 0) == 0) return r;
    return std::string();
  };
  EXPECT_NE(row("4001").find("Smlouva o zřízení věcného břemene Smlouva ze dne 15.3.2012. Právní účinky vkladu práva ke "
                             "dni 5.3.2019."),
            std::string::npos)
      << row("4001");
  EXPECT_EQ(row("4005").substr(row("4005").size() - std::string("ze dne 1.2.2020.").size()), "ze dne 1.2.2020.");
  EXPECT_EQ(row("4006").back(), '|') << "a document without a kind name has no text";
  EXPECT_NE(row("4005").find("|18|1|"), std::string::npos) << row("4005");
  EXPECT_NE(row("4006").find("|19|0|"), std::string::npos) << row("4006");
  EXPECT_NE(row("4008").find("|2|0|"), std::string::npos) << row("4008");
  EXPECT_TRUE(row("4003").empty()) << "a second relation of one type is not listed";
}

// The rows of many parcels go in batches across the walk's commits: each parcel's rows are
// written once, the last batch's too, beside the fixture's own.
TEST_F(JpvBrwFile, ManyParcelsGiveEachOfTheirRowsOnce) {
  constexpr int extra = 250;
  {
    const Ref<IjivTable> par = OpenIsknTable(btPAR, false, true);
    const Ref<IjivTable> jpv = OpenIsknTable(btJPV, false, true);
    ASSERT_TRUE(par && jpv);
    std::vector<std::uint8_t> p(static_cast<std::size_t>(par->GetRecordSize()), 0);
    std::vector<std::uint8_t> j(static_cast<std::size_t>(jpv->GetRecordSize()), 0);
    for (int i = 0; i < extra; ++i) {
      par->RecordNull(p.data());
      par->SetValue(p.data(), "ID", TjivValue("9" + std::to_string(100000 + i)));
      par->SetValue(p.data(), "KATUZE_KOD", TjivValue(std::int64_t{600001}));
      par->SetValue(p.data(), "KMENOVE_CISLO_PAR", TjivValue(std::int64_t{5000 + i}));
      par->SetValue(p.data(), "DRUH_CISLOVANI_PAR", TjivValue(std::int64_t{2}));
      ASSERT_TRUE(par->RecordAdd(p.data())) << i;
      for (const char* type : {"V2", "Z1"}) {
        jpv->RecordNull(j.data());
        jpv->SetValue(j.data(), "ID", TjivValue("8" + std::to_string(100000 + i) + type));
        jpv->SetValue(j.data(), "PAR_ID_K", TjivValue("9" + std::to_string(100000 + i)));
        jpv->SetValue(j.data(), "TYPRAV_KOD", TjivValue(std::string(type)));
        ASSERT_TRUE(jpv->RecordAdd(j.data())) << i << type;
      }
    }
    par->RecordNull(p.data());
    jpv->RecordNull(j.data());
  }
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  const std::size_t live = JivRefLiveCount();
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  EXPECT_EQ(JivRefLiveCount(), live) << "the texts of every row built are given back";
  std::vector<std::string> own, added;
  for (const std::string& r : Rows(file)) {
    const std::string parcel = r.substr(r.find('|') + 1, r.find('|', r.find('|') + 1) - r.find('|') - 1);
    const bool extraRow = parcel.size() == 7 && parcel[0] == '9';
    (extraRow ? added : own).push_back(r.substr(0, r.find('|')) + "|" + parcel);
    // A later batch fills its rows over those of the first one, the fixture's with a subject and
    // a document among them: an added relation has neither, nor its procedure.
    if (extraRow) {
      std::vector<std::string> cells(1);
      for (char c : r)
        if (c == '|')
          cells.emplace_back();
        else
          cells.back().push_back(c);
      ASSERT_EQ(cells.size(), 16u) << r;
      for (int c : {7, 9, 10, 11, 14, 15}) EXPECT_EQ(cells[c], "") << c << " of " << r;
    }
  }
  EXPECT_EQ(own.size(), YardRows().size());
  std::vector<std::string> expected;
  for (int i = 0; i < extra; ++i)
    for (const char* type : {"V2", "Z1"})
      expected.push_back("8" + std::to_string(100000 + i) + type + "|9" + std::to_string(100000 + i));
  std::sort(expected.begin(), expected.end());
  std::sort(added.begin(), added.end());
  EXPECT_EQ(added, expected);
}

// A document linked to several relations gives each of them its columns, and the relation walked
// after them, with a document of its own, gets its own: parcel 3001's relation 4001 reads
// document 7001, then parcel 3002's 4004 is linked to the same document and its 4005 to 7002.
TEST_F(JpvBrwFile, ADocumentOfSeveralRelationsGivesEachItsOwnColumns) {
  {
    const Ref<IjivTable> rl = OpenIsknTable(btRL, false, true);
    ASSERT_TRUE(rl);
    std::vector<std::uint8_t> r(static_cast<std::size_t>(rl->GetRecordSize()), 0);
    rl->RecordNull(r.data());
    rl->SetValue(r.data(), "ID", TjivValue("8004"));
    rl->SetValue(r.data(), "JPV_ID", TjivValue("4004"));
    rl->SetValue(r.data(), "LISTIN_ID", TjivValue("7001"));
    ASSERT_TRUE(rl->RecordAdd(r.data()));
    rl->RecordNull(r.data());
  }
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  // The join without the new link, with 4004's document columns (LISTIN_ID, DUL_NAZEV,
  // TYPLIST_NAZEV and LISTINA) those of 4001.
  const auto cells = [](const std::string& Row) {
    std::vector<std::string> out(1);
    for (char c : Row)
      if (c == '|')
        out.emplace_back();
      else
        out.back().push_back(c);
    return out;
  };
  const auto join = [](const std::vector<std::string>& Cells) {
    std::string row;
    for (std::size_t i = 0; i < Cells.size(); ++i) row += (i ? "|" : "") + Cells[i];
    return row;
  };
  std::vector<std::string> expected = YardRows();
  const auto of = [&](const std::string& Jpv) {
    return std::find_if(expected.begin(), expected.end(), [&](const std::string& r) { return r.rfind(Jpv + "|", 0) == 0; });
  };
  ASSERT_NE(of("4001"), expected.end());
  ASSERT_NE(of("4004"), expected.end());
  ASSERT_NE(of("4005"), expected.end());
  const std::vector<std::string> first = cells(*of("4001"));
  std::vector<std::string> shared = cells(*of("4004"));
  ASSERT_EQ(first.size(), 16u);
  ASSERT_EQ(shared.size(), 16u);
  for (int c : {9, 10, 11, 15}) shared[c] = first[c];
  *of("4004") = join(shared);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Rows(file), expected);
  EXPECT_NE(cells(*of("4005"))[9], first[9]) << "the fixture's 4005 has a document of its own";
}

// What a rebuild reads once for many rows (a subject's name and address, a document's text, a
// procedure's entry) is each row's own: the whole rows of the rebuild equal those that refreshes
// of each parcel alone make, each refresh reading its own. The fixture's subject 1004 has
// relations of two parcels and other subjects beside it, its documents and procedures theirs.
TEST_F(JpvBrwFile, RowsOfSharedSubjectsDocumentsAndProceduresEqualThoseOfEachParcelAlone) {
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  const std::vector<std::string> rebuilt = WholeRows(file);
  EXPECT_EQ(RefreshedRows(file), rebuilt);
  // Not a comparison of empty columns: the rows carry several subjects' addresses and names.
  const Ref<IjivTable> t = file->Table();
  std::vector<std::string> names;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->First();
  while (t->RecordRead(rec.data(), true)) {
    const TjivValue n = t->GetValue(rec.data(), "SUBJEKT_NAZEV"), a = t->GetValue(rec.data(), "SUBJEKT_ADRESA");
    if (!n.IsNull() && !n.IsEmpty() && !a.IsNull() && !a.IsEmpty()) names.push_back(n.AsString());
    t->RecordNull(rec.data());
    if (!t->Next()) break;
  }
  t->RecordNull(rec.data());
  std::sort(names.begin(), names.end());
  EXPECT_GE(std::unique(names.begin(), names.end()) - names.begin(), 2) << "two subjects with names and addresses";
}

// A whole rebuild takes the relations, links and documents from one pass of each table's index
// instead of a search for each: what it takes is what the searches find. A relation's first link
// in the index's order (a second link of 4001 to 7002 added after it), a document's first
// register in its index's order (7002's "A" added after its "S", first by the code), a link to a
// document that is in neither table and a beneficiary the register does not hold (4020), and a
// relation of a type that parcel 3004's first one of it keeps out (4021 after 4006 and 4007).
TEST_F(JpvBrwFile, AWholeRebuildTakesWhatTheSearchesOfEachParcelFind) {
  AddRecord(btRL, {{"ID", "8021"}, {"JPV_ID", "4001"}, {"LISTIN_ID", "7002"}});
  AddRecord(btDUL, {{"KOD", "A"}, {"NAZEV", "Akt"}});
  AddRecord(btLDU, {{"LISTIN_ID", "7002"}, {"DUL_KOD", "A"}});
  AddRecord(btJPV, {{"ID", "4020"}, {"PAR_ID_K", "3004"}, {"TYPRAV_KOD", "V9"}, {"OPSUB_ID_PRO", "9999"}});
  AddRecord(btRL, {{"ID", "8020"}, {"JPV_ID", "4020"}, {"LISTIN_ID", "7999"}});
  AddRecord(btJPV, {{"ID", "4021"}, {"PAR_ID_K", "3004"}, {"TYPRAV_KOD", "Z1"}, {"OPSUB_ID_PRO", "1003"}});
  AddRecord(btRL, {{"ID", "8022"}, {"JPV_ID", "4021"}, {"LISTIN_ID", "7001"}});
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  const std::vector<std::string> rows = Rows(file), rebuilt = WholeRows(file);
  // JPV_ID|PAR_ID_K|TYPRAV_KOD|LV|KATUZE_KOD|KMENOVE_CISLO_PAR|VYMERA_PARCELY|SUBJEKT_NAZEV|SUBJEKT_IC|
  // LISTIN_ID|DUL_NAZEV|TYPLIST_NAZEV|TPR_KOD|VLAPRAVO|ZAPIS_RIZENIJPV|LISTINA
  EXPECT_NE(RowOf(rows, "4001").find("|7001|Smlouva|"), std::string::npos) << RowOf(rows, "4001");
  EXPECT_NE(RowOf(rows, "4005").find("|7002|Akt|"), std::string::npos) << RowOf(rows, "4005");
  EXPECT_NE(RowOf(rows, "4020").find("||0|7999|||0|0||"), std::string::npos) << RowOf(rows, "4020");
  EXPECT_TRUE(RowOf(rows, "4021").empty()) << RowOf(rows, "4021");
  EXPECT_FALSE(RowOf(rows, "4006").empty());
  EXPECT_EQ(RefreshedRows(file), rebuilt);
}

// Keys that are not plain digits are found by the searches as the index compares them, without
// regard to case (a link's "x4030" of the relation "X4030", a document "č7004" of the link's
// "Č7004", a parcel "A3005" of its relation's "a3005"), and a link's id with a blank after it as
// the search finds it: the rebuild takes what they find, as the refresh of each parcel does.
TEST_F(JpvBrwFile, AWholeRebuildFindsKeysThatAreNoPlainDigitsAsTheSearchesDo) {
  AddRecord(btJPV, {{"ID", "X4030"}, {"PAR_ID_K", "3004"}, {"TYPRAV_KOD", "V8"}});
  AddRecord(btRL, {{"ID", "8030"}, {"JPV_ID", "x4030"}, {"LISTIN_ID", "Č7004"}});
  AddRecord(btLISTIN, {{"ID", "č7004"}, {"TYPLIST_KOD", "11"}, {"DATUM_VYHOTOVENI", "01.06.2021"}});
  AddRecord(btLDU, {{"LISTIN_ID", "č7004"}, {"DUL_KOD", "S"}});
  AddRecord(btRL, {{"ID", "8032"}, {"JPV_ID", "4004 "}, {"LISTIN_ID", "7003"}});
  AddRecord(btPAR, {{"ID", "A3005"}, {"KATUZE_KOD", "600001"}, {"KMENOVE_CISLO_PAR", "77"}, {"DRUH_CISLOVANI_PAR", "2"}});
  AddRecord(btJPV, {{"ID", "4031"}, {"PAR_ID_K", "a3005"}, {"TYPRAV_KOD", "V1"}});
  AddRecord(btRL, {{"ID", "8031"}, {"JPV_ID", "4031"}, {"LISTIN_ID", "7001"}});
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  const std::vector<std::string> rows = Rows(file), rebuilt = WholeRows(file);
  EXPECT_NE(RowOf(rows, "X4030").find("|Č7004|Smlouva|"), std::string::npos) << RowOf(rows, "X4030");
  EXPECT_NE(RowOf(rows, "4031").find("|A3005|"), std::string::npos) << RowOf(rows, "4031");
  EXPECT_NE(RowOf(rows, "4031").find("|7001|Smlouva|"), std::string::npos) << RowOf(rows, "4031");
  EXPECT_EQ(RefreshedRows(file), rebuilt);
}

// A table whose map answers for the run is let go of after its pass, and opened again for a key
// its map does not answer: a link to the document "07001" and a relation "04041" (leading zeros,
// no plain keys) while the links', documents' and registers' own keys are all plain. The rows are
// what the refresh of the parcel finds with its searches, and the rebuild goes on to its end.
TEST_F(JpvBrwFile, AWholeRebuildOpensATableItLetGoOfForAKeyItsMapDoesNotAnswer) {
  AddRecord(btJPV, {{"ID", "4040"}, {"PAR_ID_K", "3004"}, {"TYPRAV_KOD", "V7"}});
  AddRecord(btRL, {{"ID", "8040"}, {"JPV_ID", "4040"}, {"LISTIN_ID", "07001"}});
  AddRecord(btJPV, {{"ID", "04041"}, {"PAR_ID_K", "3004"}, {"TYPRAV_KOD", "V6"}});
  AddRecord(btRL, {{"ID", "8041"}, {"JPV_ID", "4041"}, {"LISTIN_ID", "7002"}});
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  const std::vector<std::string> rows = Rows(file), rebuilt = WholeRows(file);
  EXPECT_NE(RowOf(rows, "4040").find("|07001|"), std::string::npos) << RowOf(rows, "4040");
  EXPECT_FALSE(RowOf(rows, "04041").empty());
  EXPECT_FALSE(RowOf(rows, "4001").empty()) << "the parcels after the let-go tables' keys";
  EXPECT_EQ(RefreshedRows(file), rebuilt);
}

// The rows' texts as the register holds them: Czech letters, a memo far longer than any text
// field, a code at its field's four letters of two bytes, an empty text beside null ones, and a
// document's text of two sixty-letter names cut at its field's 140 letters (not bytes). The
// rebuild's rows equal those of the refresh, and the texts are the expected ones.
TEST_F(JpvBrwFile, RowsKeepCzechEmptyAndLongTextsAsTheFieldsTakeThem) {
  const auto repeat = [](const std::string& Part, int N) {
    std::string s;
    for (int i = 0; i < N; ++i) s += Part;
    return s;
  };
  // The first N letters of a text.
  const auto first = [](const std::string& Text, std::size_t N) {
    std::size_t i = 0;
    for (std::size_t letters = 0; i < Text.size() && letters < N; ++letters)
      for (++i; i < Text.size() && (static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80;) ++i;
    return Text.substr(0, i);
  };
  // Sixty letters each, the fields' size.
  const std::string kind = first(repeat("Žádost o zápis ", 5), 59) + "ř", office = first(repeat("Úřad ", 13), 59) + "ů";
  const std::string memo = repeat("Věcné břemeno chůze a jízdy přes pozemek; ", 40);
  AddRecord(btTYPLIS, {{"KOD", "21"}, {"NAZEV", kind}});
  AddRecord(btDUL, {{"KOD", "Ř"}, {"NAZEV", office}});
  AddRecord(btLISTIN, {{"ID", "7050"}, {"TYPLIST_KOD", "21"}, {"DATUM_VYHOTOVENI", "01.06.2021"}, {"RIZENI_ID", "9007003"}});
  AddRecord(btLDU, {{"LISTIN_ID", "7050"}, {"DUL_KOD", "Ř"}});
  AddRecord(btJPV, {{"ID", "4050"}, {"PAR_ID_K", "3004"}, {"TYPRAV_KOD", "ŽŠČŘ"}, {"POPIS_PRAVNIHO_VZTAHU", memo},
                    {"OPSUB_ID_K", ""}});
  AddRecord(btRL, {{"ID", "8050"}, {"JPV_ID", "4050"}, {"LISTIN_ID", "7050"}});
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  const std::vector<std::string> rows = Rows(file), rebuilt = WholeRows(file);
  // The document's text whole, then its first 140 letters.
  const std::string whole = kind + " " + office + " ze dne 1.6.2021." + " Právní účinky vkladu práva ke dni 5.3.2019.";
  const std::string cut = first(whole, 140);
  ASSERT_LT(cut.size(), whole.size());
  ASSERT_GT(cut.size(), 150u);  // more bytes than letters
  const Ref<IjivTable> t = file->Table();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->ActivatePrimaryIndex();
  t->First();
  bool seen = false;
  while (t->RecordRead(rec.data(), true)) {
    if (t->GetValue(rec.data(), "JPV_ID").AsString() == "4050") {
      seen = true;
      EXPECT_EQ(t->GetValue(rec.data(), "LISTINA").AsString(), cut);
      EXPECT_EQ(t->GetValue(rec.data(), "TYPLIST_NAZEV").AsString(), kind);
      EXPECT_EQ(t->GetValue(rec.data(), "DUL_NAZEV").AsString(), office);
      EXPECT_EQ(t->GetValue(rec.data(), "DUL_KOD").AsString(), "Ř");
      EXPECT_EQ(t->GetValue(rec.data(), "TYPRAV_KOD").AsString(), "ŽŠČŘ");
      EXPECT_EQ(t->GetValue(rec.data(), "POPIS_PRAVNIHO_VZTAHU").AsString(), memo);
      EXPECT_EQ(t->GetValue(rec.data(), "OPSUB_ID_K").AsString(), "");
      EXPECT_EQ(t->GetValue(rec.data(), "RIZENI_ID_VZNIKU").AsString(), "");
      EXPECT_EQ(t->GetValueAsString(rec.data(), "DATUM_VZNIKU"), "") << "no date of its own";
    }
    t->RecordNull(rec.data());
    if (!t->Next()) break;
  }
  t->RecordNull(rec.data());
  EXPECT_TRUE(seen);
  EXPECT_EQ(RefreshedRows(file), rebuilt);
}

// An interruption while the rebuild reads the register's tables, before its walk of the parcels,
// stops it there: no row is written and the table is not current. The register has more
// records than the progress's step, so that the reading asks.
TEST_F(JpvBrwFile, AnInterruptionWhileTheTablesAreReadStopsTheRebuildBeforeItsWalk) {
  for (int i = 0; i < 300; ++i)
    AddRecord(btRL, {{"ID", std::to_string(880000 + i)}, {"JPV_ID", std::to_string(480000 + i)}, {"LISTIN_ID", "7001"}});
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  {
    // Inside a progress already running (as the register's browser may be), an interruption
    // stays for the rebuild's own progress to see.
    TSilentModeScope shown{false};
    ProgressStart(pmNone, 1, "");
    ProgressInterrupt();
    const TReadResult result = file->ActualTable(log);
    ProgressDone();
    EXPECT_EQ(result, lrAbort);
  }
  EXPECT_EQ(file->Table()->GetRecordCount(), 0);
  EXPECT_FALSE(TJpvBrwFile::ActualTest(joPAR, "DATA"));
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  EXPECT_EQ(Rows(file), YardRows());
}

// Refreshing one parcel twice replaces its rows by key: the table holds them once.
TEST_F(JpvBrwFile, RefreshOfOneParcelReplacesItsRows) {
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  std::string log;
  for (int run = 0; run < 2; ++run) ASSERT_TRUE(file->RefreshJPVObj(joPAR, "", "3002", log)) << log;
  EXPECT_EQ(file->Table()->GetRecordCount(), 3);
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  const std::vector<std::string> rebuilt = WholeRows(file);
  // Parcel 3002's relation with a document (4005) comes before one without (4008): the latter
  // takes nothing of it.
  ASSERT_TRUE(file->RefreshJPVObj(joPAR, "", "3002", log)) << log;
  EXPECT_EQ(Rows(file), YardRows());
  EXPECT_EQ(WholeRows(file), rebuilt);
  // What cannot be refreshed says why.
  EXPECT_FALSE(file->RefreshJPVObj(joPAR, "", "", log));
  EXPECT_EQ(log, "ID parcely nebylo nalezeno !");
  EXPECT_FALSE(file->RefreshJPVObj(joPAR, "", "9999", log));
  EXPECT_EQ(log, "Záznam parcely nebyl nalezen !");
}

// Current only after a complete rebuild and while not older than its sources; an empty table
// never, whatever the times.
TEST_F(JpvBrwFile, CurrentOnlyAfterACompleteRebuild) {
  EXPECT_FALSE(TJpvBrwFile::ActualTest(joPAR, "DATA")) << "no table yet";
  const Ref<IJpvBrwFile> file = OpenTable();
  ASSERT_TRUE(file);
  EXPECT_FALSE(TJpvBrwFile::ActualTest(joPAR, "DATA")) << "an empty table";
  std::string log;
  // Rows written one parcel at a time are no complete rebuild.
  ASSERT_TRUE(file->RefreshJPVObj(joPAR, "", "3001", log)) << log;
  EXPECT_FALSE(TJpvBrwFile::ActualTest(joPAR, "DATA"));
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  EXPECT_TRUE(TJpvBrwFile::ActualTest(joPAR, "DATA"));
  // Sources changed after the rebuild make it old.
  TDateTime jpvTime = 0;
  JpvTableTimeHook() = [&](const std::string&, const std::string& Table) -> TDateTime {
    if (Table == "JPV") return jpvTime;
    if (Table == "PAR") return 100;
    return Table == JpvBrwTableName(joPAR) ? 200 : 0;
  };
  jpvTime = 150;
  EXPECT_TRUE(TJpvBrwFile::ActualTest(joPAR, "DATA"));
  jpvTime = 250;
  EXPECT_FALSE(TJpvBrwFile::ActualTest(joPAR, "DATA"));
  JpvTableTimeHook() = nullptr;
  // A table emptied by hand is not current, even with its time of completion.
  ASSERT_TRUE(file->Table()->Clear());
  EXPECT_FALSE(TJpvBrwFile::ActualTest(joPAR, "DATA"));
}

// Buildings: a building's relations go with the parcel it stands on and its own part; a building
// on no parcel is left out and the rebuild goes on.
TEST_F(JpvBrwFile, BuildingsWithTheirParcelsAndNoneOnNoParcel) {
  // The building on no parcel goes to the progress's log, which would wait to be read.
  TSilentModeScope silent;
  TJivError error;
  const Ref<IJpvBrwFile> file = TJpvBrwFile::Open(joBUD, "DATA", true, error, nullptr);
  ASSERT_TRUE(file) << error.Info;
  EXPECT_EQ(file->Table()->GetName(), JpvBrwTableName(joBUD));
  std::string log;
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  const std::vector<std::string> yard = Yard->Column(
      "SELECT j.id||'|'||b.id||'|'||p.id||'|'||b.tel_id||'|'||b.cislo_domovni||'|'||j.typrav_kod FROM bud b "
      "JOIN par p ON p.bud_id = b.id JOIN jpv j ON j.bud_id_k = b.id ORDER BY 1");
  ASSERT_EQ(yard.size(), 1u) << "the fixture has one building on a parcel with a relation";
  std::vector<std::string> rows;
  const Ref<IjivTable> t = file->Table();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->ActivatePrimaryIndex();
  t->First();
  while (t->RecordRead(rec.data(), true)) {
    std::string row;
    for (const char* c : {"JPV_ID", "BUD_ID", "PAR_ID_K", "TEL_ID_BUD", "CISLO_DOMOVNI", "TYPRAV_KOD"})
      row += (row.empty() ? "" : "|") + t->GetValue(rec.data(), c).AsString();
    rows.push_back(row);
    t->RecordNull(rec.data());
    if (!t->Next()) break;
  }
  t->RecordNull(rec.data());
  EXPECT_EQ(rows, yard);
  EXPECT_TRUE(TJpvBrwFile::ActualTest(joBUD, "DATA"));
  // A building refreshed by its id; one standing on no parcel says so.
  EXPECT_TRUE(file->RefreshJPVObj(joBUD, "", "6001", log)) << log;
  EXPECT_EQ(t->GetRecordCount(), 1);
  EXPECT_FALSE(file->RefreshJPVObj(joBUD, "", "6002", log));
  EXPECT_EQ(log, "Záznam parcely nebyl nalezen !");
}

// The calculated fields are asked of the handler under the kind's names.
TEST_F(JpvBrwFile, CalculatedFieldsReachTheHandlerUnderTheKindsNames) {
  std::vector<std::string> asked;
  TJivError error;
  const Ref<IJpvBrwFile> file = TJpvBrwFile::Open(joPAR, "DATA", true, error,
                                                  [&](const void*, int, TjivValue& Value, const std::string& Name) {
                                                    asked.push_back(Name);
                                                    if (Name == "JPV_PAR_TYPRAV_NAZEV") Value = TjivValue(std::string("vztah"));
                                                  });
  ASSERT_TRUE(file);
  std::string log;
  ASSERT_EQ(file->ActualTable(log), lrOK) << log;
  const Ref<IjivTable> t = file->Table();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->ActivatePrimaryIndex();
  t->First();
  ASSERT_TRUE(t->RecordRead(rec.data(), true));
  EXPECT_EQ(t->GetValue(rec.data(), "TYPRAV_NAZEV").AsString(), "vztah");
  t->GetValue(rec.data(), "VLASTNIK");
  t->RecordNull(rec.data());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "JPV_PAR_VLASTNIK"), asked.end());
  EXPECT_EQ(TJpvBrwFile::CurrentKind(), joPAR);
}

}  // namespace
}  // namespace korvi
