// The register's parcel table: its records read into parcel records, the search by id and by
// parcel number (only the exact number and kind of numbering answers), the deletion, the columns
// and the bulk fill of the areas' names in old tables, each against sqlite3 over the same rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/tests/BaseTestKit.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/S_IsknParFile.h"
#include "layers/cadastre/register/tests/RegisterTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

using namespace registertest;

class RegisterParFile : public RegisterFixture {
protected:
  void SetUp() override {
    RegisterFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SetSilentMode(true);
    Par = TIsknParFile::Open("DATA");
    ASSERT_TRUE(Par);
  }
  void TearDown() override {
    Par = nullptr;
    SetSilentMode(false);
    RegisterFixture::TearDown();
  }
  Ref<IIsknParFile> Par;
};

TEST_F(RegisterParFile, ReadsParcelsAsSqliteGivesThem) {
  const TSqlite::TRows rows = Yard->Query(
      "SELECT id, ifnull(par_type,''), katuze_kod, druh_cislovani_par, kmenove_cislo_par, ifnull(poddeleni_cisla_par,0), "
      "ifnull(dil_parcely,0), ifnull(maplist_kod,''), ifnull(drupoz_kod,0), ifnull(typ_parcely,0), "
      "ifnull(vymera_parcely,0), ifnull(tel_id,''), substr(ifnull(ident_bud,''),1,1) FROM par");
  ASSERT_EQ(rows.Values.size(), 4u);
  for (const auto& r : rows.Values) {
    SCOPED_TRACE(r[0]);
    tPar p;
    ASSERT_TRUE(Par->GetParRec(r[0], p, ikPAR));
    const std::vector<std::string> ours = {p.ID, p.Par_Type, std::to_string(p.Katuze_Kod),
                                           std::to_string(p.Druh_Cislovani_Par), std::to_string(p.Kmenove_Cislo_Par),
                                           std::to_string(p.Poddeleni_Cisla_Par), std::to_string(p.Dil_Parcely),
                                           p.Maplis_Kod, std::to_string(p.DruPozKod), std::to_string(p.Typ_Parcely),
                                           std::to_string(p.Vymera_Parcely), p.Tel_Id,
                                           p.Ident_Bud ? std::string(1, p.Ident_Bud) : std::string()};
    EXPECT_EQ(ours, r);
    EXPECT_EQ(p.Soucasti, 0);  // empty: stays zero
  }
  tPar none;
  none.ID = "x";
  EXPECT_FALSE(Par->GetParRec("404", none, ikPAR));
  EXPECT_EQ(none.ID, "");
  EXPECT_FALSE(Par->GetParRec("3001", none, ikBUD));  // no parcel names that building
  EXPECT_EQ(Par->RecToLogicRec(nullptr).ID, "");
}

// A row given with its length: one byte short of the record gives an empty parcel, the whole
// record or more gives the parcel the record holds (the extra bytes unread).
TEST_F(RegisterParFile, RowsShorterThanTheRecordGiveNoParcel) {
  const std::size_t size = TIsknParFile::GetRecordSize("DATA");
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> row(size, 0);
  ASSERT_TRUE(Par->GetParRec("3002", row.data(), ikPAR));
  const struct {
    std::size_t Size;
    bool Parcel;
  } cases[] = {{0, false}, {1, false}, {size - 1, false}, {size, true}, {size + 1, true}, {size * 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    // Exactly the bytes said, so that a read past them is a read past the buffer.
    std::vector<std::uint8_t> given(c.Size, 0xA5);
    std::copy_n(row.begin(), std::min(c.Size, size), given.begin());
    const tPar p = Par->RecToLogicRec(given.empty() ? row.data() : given.data(), c.Size);
    EXPECT_EQ(p.ID, c.Parcel ? "3002" : "");
    EXPECT_EQ(p.Kmenove_Cislo_Par, c.Parcel ? 12 : 0);
  }
  // The copies share the row's texts: the row alone gives them back.
  Par->FetchDataSource()->RecordNull(row.data());
}

// The parcel number search answers only the exact area, stem, subdivision, part and kind of
// numbering, and then the first record of the asked type (PKN or PZE).
TEST_F(RegisterParFile, FindsParcelsByExactNumber) {
  struct TCase {
    std::int32_t Cad;
    std::uint32_t Tribe;
    std::uint16_t Sap;
    std::uint8_t Part, Kind;
    bool ZE;
  };
  const TCase cases[] = {
      {600001, 12, 0, 0, 2, false}, {600001, 12, 3, 0, 2, false}, {600001, 40, 0, 0, 1, false},
      {600001, 40, 0, 0, 1, true},  {600001, 12, 0, 0, 1, false}, {600001, 55, 1, 1, 2, false},
      {600001, 55, 1, 0, 2, false}, {600002, 12, 0, 0, 2, false}, {600001, 12, 0, 0, 2, true},
  };
  int found = 0;
  for (const TCase& c : cases) {
    const std::vector<std::string> expected = Yard->Column(
        "SELECT id FROM par WHERE katuze_kod=" + std::to_string(c.Cad) + " AND kmenove_cislo_par=" +
        std::to_string(c.Tribe) + " AND ifnull(poddeleni_cisla_par,0)=" + std::to_string(c.Sap) +
        " AND ifnull(dil_parcely,0)=" + std::to_string(c.Part) + " AND druh_cislovani_par=" + std::to_string(c.Kind) +
        " AND upper(par_type)='" + (c.ZE ? "PZE" : "PKN") + "' ORDER BY ogc_fid LIMIT 1");
    tPlotID id;
    id.CadNumber = c.Cad;
    id.PlotNumber.Make(c.Tribe, c.Sap, c.Part);
    tPar p;
    const bool ok = Par->GetParRec(id, p, c.Kind, c.ZE);
    SCOPED_TRACE(std::to_string(c.Tribe) + "/" + std::to_string(c.Sap) + "/" + std::to_string(c.Part) + " kind " +
                 std::to_string(c.Kind) + (c.ZE ? " PZE" : " PKN"));
    EXPECT_EQ(ok, !expected.empty());
    EXPECT_EQ(p.ID, expected.empty() ? std::string() : expected[0]);
    if (!c.ZE) {
      EXPECT_EQ(Par->GetISKNPlotID(id, static_cast<tDruhCislovaniPar>(c.Kind)), p.ID);
    }
    found += ok;
    if (ok) {
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(Par->RecordSize()), 0);
      ASSERT_TRUE(Par->GetParRec(p.ID, rec.data(), ikPAR));
      EXPECT_EQ(Par->GetPlotID(rec.data()), id);
      Par->RecordNull(rec.data());
    }
  }
  EXPECT_EQ(found, 4);
  tPlotID id;
  EXPECT_FALSE(Par->GetParRec(id, static_cast<void*>(nullptr), 2, false));
}

TEST_F(RegisterParFile, ColumnsFieldsAndDeletion) {
  EXPECT_EQ(Par->GetParWizardFld().size(), 43u);
  EXPECT_EQ(TIsknParFile::GetFieldsDef("DATA").size(), 43u);
  EXPECT_EQ(TIsknParFile::GetRecordSize("DATA"), Par->RecordSize());
  EXPECT_GT(Par->RecordSize(), 0u);
  EXPECT_EQ(TIsknParFile::GetRecordSize("NONE"), 0);

  TJivError error;
  const Ref<IIsknParFile> rw = TIsknParFile::Open("DATA", error, nullptr, "", TjivTableOpenOptions{ooTestType});
  ASSERT_TRUE(rw) << error.ToString();
  const std::uint32_t before = rw->RecordCount();
  EXPECT_TRUE(rw->DeleteParRec("3004"));
  EXPECT_FALSE(rw->DeleteParRec("3004"));
  EXPECT_EQ(rw->RecordCount(), before - 1);
  EXPECT_FALSE(TIsknParFile::Open("DATA", error, nullptr, "PARX", TjivTableOpenOptions{ooTestType}));
  EXPECT_EQ(error.Info, "Chyba otevření tabulky");
}

// A table of 3.3 or older gets the areas' names in one statement; a newer one is left alone.
TEST_F(RegisterParFile, FillsAreaNamesOnlyInOldTables) {
  const auto names = [&](const std::string& Table) {
    std::vector<std::string> out;
    const Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", Table, "");
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->First();
    while (t->RecordRead(rec.data(), false)) {
      const TjivValue v = t->GetValue(rec.data(), "KATUZE_NAME");
      out.push_back(v.IsNull() ? std::string() : v.AsString());
      if (!t->Next()) break;
    }
    t->RecordNull(rec.data());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> expected =
      Yard->Column("SELECT k.nazev FROM par p JOIN katuze k ON k.kod = p.katuze_kod ORDER BY 1");
  ASSERT_EQ(expected.size(), 4u);

  TJivError error;
  Ref<IIsknParFile> current = TIsknParFile::Open("DATA", error, nullptr, "", TjivTableOpenOptions{ooTestType});
  ASSERT_TRUE(current);
  current->FillKatuzeNames();
  EXPECT_EQ(names("PAR"), std::vector<std::string>(4, ""));
  current = nullptr;

  // The same rows in a table of version 3.3.
  TjivTableInfo old = IsknTableInfo(true);
  old.Version.Make(3, 3);
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "PAR_OLD", "", GetIsknFields(btPAR), GetIsknIndices(btPAR), old, true, ""));
  {
    const Ref<IjivTable> from = Mgr->TableOpen("eng", "DATA", "PAR", "");
    const Ref<IjivTable> to = Mgr->TableOpen("eng", "DATA", "PAR_OLD", "");
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(from->GetRecordSize()), 0);
    from->First();
    while (from->RecordRead(rec.data(), true)) {
      ASSERT_TRUE(to->RecordAdd(rec.data()));
      if (!from->Next()) break;
    }
    from->RecordNull(rec.data());
  }
  const Ref<IIsknParFile> file =
      TIsknParFile::Open("DATA", error, GetIsknFields(btPAR), nullptr, "PAR_OLD", TjivTableOpenOptions{});
  ASSERT_TRUE(file) << error.ToString();
  file->FillKatuzeNames();
  EXPECT_EQ(names("PAR_OLD"), expected);
}

// A stored table older than the definitions (some data fields missing) and one with a column of
// its own: the parcel file opens with what the table has, leaves the missing fields zero or empty,
// offers no column for them, keeps the calculated ones, and hands those to the layer's handler.
TEST_F(RegisterParFile, TablesWithFewerOrMoreColumns) {
  TjivFields stored;
  for (const TjivField& f : GetIsknFields(btPAR))
    if (f.Mode == fmData && (f.Name == "ID" || f.Name == "KATUZE_KOD" || f.Name == "KMENOVE_CISLO_PAR" ||
                             f.Name == "DRUH_CISLOVANI_PAR" || f.Name == "PODDELENI_CISLA_PAR" ||
                             f.Name == "DIL_PARCELY" || f.Name == "PAR_TYPE" || f.Name == "BUD_ID"))
      stored.push_back(f);
  stored.push_back(TjivField::Make("NAVIC", "", jivAnsiString, 20, fmData, "Sloupec navíc"));
  // The indices whose keys the table has.
  TjivIndices indices;
  for (const TjivIndex& i : GetIsknIndices(btPAR))
    if (i.Name == "ID" || i.Name == "PAR_PK" || i.Name == "BUD_ID") indices.push_back(i);
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "PAR_SHORT", "", stored, indices, IsknTableInfo(true), true, ""));
  {
    const Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "PAR_SHORT", "");
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    t->SetValue(rec.data(), "ID", TjivValue(std::string("9001")));
    t->SetValue(rec.data(), "KATUZE_KOD", TjivValue(static_cast<std::int64_t>(600001)));
    t->SetValue(rec.data(), "KMENOVE_CISLO_PAR", TjivValue(static_cast<std::int64_t>(77)));
    t->SetValue(rec.data(), "DRUH_CISLOVANI_PAR", TjivValue(static_cast<std::int64_t>(2)));
    t->SetValue(rec.data(), "PAR_TYPE", TjivValue(std::string("PKN")));
    t->SetValue(rec.data(), "BUD_ID", TjivValue(std::string("6001")));
    t->SetValue(rec.data(), "NAVIC", TjivValue(std::string("cizí")));
    ASSERT_TRUE(t->RecordAdd(rec.data()));
    t->RecordNull(rec.data());
  }
  // The handler stays the process's after this test: it holds its counter, not this frame's.
  const auto calls = std::make_shared<int>(0);
  TJivError error;
  const Ref<IIsknParFile> file = TIsknParFile::Open(
      "DATA", error,
      [calls](const void*, int, TjivValue& Value, const std::string& Name) {
        ++*calls;
        if (Name == "VLASTNIK") Value = TjivValue(std::string("Novák Jan"));
      },
      "PAR_SHORT", TjivTableOpenOptions{ooTestType});
  ASSERT_TRUE(file) << error.ToString();
  tPar p;
  ASSERT_TRUE(file->GetParRec("9001", p, ikPAR));
  EXPECT_EQ(p.Kmenove_Cislo_Par, 77);
  EXPECT_EQ(p.Katuze_Kod, 600001);
  EXPECT_EQ(p.Tel_Id, "");
  EXPECT_EQ(p.Vymera_Parcely, 0);
  EXPECT_EQ(p.Ident_Bud, 0);
  ASSERT_TRUE(file->GetParRec("6001", p, ikBUD));
  EXPECT_EQ(p.ID, "9001");
  tPlotID id;
  id.CadNumber = 600001;
  id.PlotNumber.Make(77, 0, 0);
  EXPECT_EQ(file->GetISKNPlotID(id, dcPozemkova), "9001");

  std::vector<std::string> columns;
  for (const TWizardField& w : file->GetParWizardFld()) columns.push_back(w.Name);
  EXPECT_NE(std::find(columns.begin(), columns.end(), "KMENOVE_CISLO_PAR"), columns.end());
  EXPECT_EQ(std::find(columns.begin(), columns.end(), "TEL_ID"), columns.end());
  EXPECT_EQ(std::find(columns.begin(), columns.end(), "NAVIC"), columns.end());
  EXPECT_NE(std::find(columns.begin(), columns.end(), "VLASTNIK"), columns.end());  // calculated

  const Ref<IjivDataSource> source = file->FetchDataSource();
  ASSERT_TRUE(source);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(source->GetRecordSize()), 0);
  ASSERT_TRUE(file->GetParRec("9001", rec.data(), ikPAR));
  EXPECT_EQ(source->GetValue(rec.data(), "VLASTNIK").AsString(), "Novák Jan");
  EXPECT_GT(*calls, 0);
  source->RecordNull(rec.data());
  // The table's own column is still stored with its value.
  const Ref<IjivTable> raw = Mgr->TableOpen("eng", "DATA", "PAR_SHORT", "");
  ASSERT_TRUE(raw);
  ASSERT_GE(raw->FieldIndex("NAVIC"), 0);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(raw->GetRecordSize()), 0);
  raw->First();
  ASSERT_TRUE(raw->RecordRead(row.data(), true));
  EXPECT_EQ(raw->GetValue(row.data(), "NAVIC").AsString(), "cizí");
  raw->RecordNull(row.data());
}

// The register's parcel readers open the parcel table themselves; the register's info tells
// whether its subjects are anonymised.
TEST_F(RegisterParFile, ReadersOverTheParcelTable) {
  tPar p;
  TjivTableInfo info;
  ASSERT_TRUE(IsknParReadByIdInfo("3002", p, info));
  EXPECT_EQ(p.Kmenove_Cislo_Par, 12);
  EXPECT_EQ(info.FileType, ftISKN);
  EXPECT_FALSE(IsknParReadById("404", p));
  tPlotID id;
  id.CadNumber = 600001;
  id.PlotNumber.Make(40, 0, 0);
  EXPECT_FALSE(IsknParRead(id, dcStavebni, false, p));
  ASSERT_TRUE(IsknParRead(id, dcStavebni, true, p));
  EXPECT_EQ(p.ID, Yard->Column("SELECT id FROM par WHERE kmenove_cislo_par=40 AND par_type='PZE'")[0]);

  EXPECT_FALSE(IsAnonymisedRegister());
  Par->Close();
  Par = nullptr;
  {
    const Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "PAR", "");
    TjivTableInfo i = t->GetTableInfo();
    i.Comment = "31.12.2026|OSOBDATA=0";
    ASSERT_TRUE(t->SetTableInfo(i));
  }
  EXPECT_TRUE(IsAnonymisedRegister());
  EXPECT_EQ(IsknDataDate(GetIsknTableInfo()), "31.12.2026");
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

using namespace registertest;

// The parts of a parcel a row of the legal relations' table takes are those of the whole record,
// read with the run's slots and without; nothing else is filled in. A parcel of the program's own
// fields (the area's name, the block and entity) with every part distinct from the others tells a
// part read from the wrong field.
TEST_F(RegisterParFile, TheRowPartsOfAParcelAreThoseOfItsWholeRecord) {
  Par->Close();
  Par = nullptr;
  const Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "PAR", "");
  ASSERT_TRUE(t);
  std::vector<std::uint8_t> r(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->RecordNull(r.data());
  for (const auto& [field, value] : std::initializer_list<std::pair<const char*, TjivValue>>{
           {"ID", TjivValue(std::string("3099"))}, {"KATUZE_KOD", TjivValue(std::int64_t(600002))},
           {"KATUZE_NAME", TjivValue(std::string("Černá Hora"))}, {"DRUH_CISLOVANI_PAR", TjivValue(std::int64_t(1))},
           {"KMENOVE_CISLO_PAR", TjivValue(std::int64_t(77))}, {"PODDELENI_CISLA_PAR", TjivValue(std::int64_t(5))},
           {"DIL_PARCELY", TjivValue(std::int64_t(3))}, {"DRUPOZ_KOD", TjivValue(std::int64_t(13))},
           {"VYMERA_PARCELY", TjivValue(std::int64_t(4321))}, {"ID_BLOCK", TjivValue(std::int64_t(17))},
           {"ID_ENT", TjivValue(std::int64_t(23))}, {"TEL_ID", TjivValue(std::string("5009"))},
           {"PAR_TYPE", TjivValue(std::string("PKN"))}, {"MAPLIST_KOD", TjivValue(std::string("12-3"))},
           {"ZPURVY_KOD", TjivValue(std::int64_t(4))}, {"TYP_PARCELY", TjivValue(std::int64_t(6))}}) {
    ASSERT_GE(t->FieldIndex(field), 0) << field;
    t->SetValue(r.data(), field, value);
  }
  ASSERT_TRUE(t->RecordAdd(r.data()));
  t->RecordNull(r.data());
  const auto parts = [](const tPar& P) {
    return std::vector<std::string>{P.ID,
                                    P.Tel_Id,
                                    P.Katuze_Nazev,
                                    std::to_string(P.Katuze_Kod),
                                    std::to_string(static_cast<int>(P.Druh_Cislovani_Par)),
                                    std::to_string(P.Kmenove_Cislo_Par),
                                    std::to_string(P.Poddeleni_Cisla_Par),
                                    std::to_string(P.Dil_Parcely),
                                    std::to_string(P.DruPozKod),
                                    std::to_string(P.Vymera_Parcely),
                                    std::to_string(P.Id_Block),
                                    std::to_string(P.Id_Ent)};
  };
  TIsknFieldSlots fields(t);
  int seen = 0;
  bool ours = false;
  t->First();
  while (t->RecordRead(r.data(), true)) {
    for (TIsknFieldSlots* s : {static_cast<TIsknFieldSlots*>(nullptr), &fields}) {
      const tPar whole = ParOfRecord(t, r.data(), s);
      const tPar part = ParRowPartOfRecord(t, r.data(), s);
      SCOPED_TRACE(whole.ID + (s ? " with slots" : ""));
      EXPECT_EQ(parts(part), parts(whole));
      EXPECT_EQ(part.Par_Type, "");
      EXPECT_EQ(part.Maplis_Kod, "");
      EXPECT_EQ(part.Zpurvy_Kod, 0);
      EXPECT_EQ(part.Typ_Parcely, 0);
      if (whole.ID == "3099") {
        ours = true;
        EXPECT_EQ(parts(whole), (std::vector<std::string>{"3099", "5009", "Černá Hora", "600002", "1", "77", "5", "3",
                                                          "13", "4321", "17", "23"}));
        EXPECT_EQ(whole.Par_Type, "PKN");
      }
    }
    ++seen;
    t->RecordNull(r.data());
    if (!t->Next()) break;
  }
  t->RecordNull(r.data());
  EXPECT_EQ(seen, 5);
  EXPECT_TRUE(ours);
  EXPECT_EQ(ParRowPartOfRecord(t, nullptr).ID, "");
}

// Every reader that opens the parcel table for one look-up closes it again, found or not: the log
// holds no table released open, and the table can be taken exclusively right after.
TEST_F(RegisterParFile, ReadersCloseTheParcelTable) {
  Par->Close();
  Par = nullptr;
  testkit::LogCapture log;
  tPar p;
  TjivTableInfo info;
  tPlotID id;
  id.CadNumber = 600001;
  id.PlotNumber.Make(40, 0, 0);
  EXPECT_TRUE(IsknParReadById("3002", p));
  EXPECT_FALSE(IsknParReadById("404", p));
  EXPECT_TRUE(IsknParReadByIdInfo("3002", p, info));
  EXPECT_TRUE(IsknParRead(id, dcStavebni, true, p));
  EXPECT_FALSE(IsknParRead(id, dcStavebni, false, p));
  EXPECT_EQ(GetIsknTableInfo().FileType, ftISKN);
  EXPECT_FALSE(IsAnonymisedRegister());
  EXPECT_FALSE(log.Has("Uvolnění neuzavřené tabulky")) << log.Text();
}

}  // namespace
}  // namespace korvi
