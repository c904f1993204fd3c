// The greenery application's constant tables and the attribute tables of its object kinds: each
// table's suffix, version, packed record size, blocks and indices as the register keeps them,
// the browser columns, and all 32 tables created on the embedded engine and opened again with
// the record-size test.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "ui/R_Msg.h"

// The engine fixture runs in process: no server program.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

// What the register's documentation of each table says: level, suffix, version, record, size
// of the packed record, the shared blocks (K key and history, C cadastre, U placement and state,
// P planted, N parent object) and the indices.
struct TExpected {
  std::uint16_t Level;
  const char* Suffix;
  const char* Version;
  const char* Record;
  int Size;
  const char* Blocks;
  const char* Indices;
};

const TExpected Tables[] = {
      {10, "_OBL", "1.0", "TOblastRec", 117, "KC", "Idt,Nzv"},
      {20, "_SVZ", "1.1", "TSvazitostRec", 47, "KC", "Idt"},
      {30, "_STR", "1.2", "TStromRec", 230, "KCUPN", "Idt,Lap"},
      {126, "_KST", "1.0", "TKacenyStromRec", 179, "KCU", "Idt,Lap"},
      {40, "_SKS", "1.1", "TSkpStromRec", 346, "KCUP", "Idt,Lap"},
      {50, "_KER", "1.1", "TKerRec", 186, "KCUPN", "Idt,Lap"},
      {60, "_SKK", "1.1", "TSkpKerRec", 316, "KCUP", "Idt,Lap"},
      {80, "_TRV", "1.1", "TTravnikRec", 187, "KCUP", "Idt,Lap"},
      {61, "_ZIV", "1.3", "TZivePlotyRec", 276, "KCUP", "Idt,Lap"},
      {70, "_INT", "1.2", "TIntPlochyRec", 240, "KCUP", "Idt,Lap"},
      {62, "_MLA", "1.1", "TMlazinaRec", 167, "KCUP", "Idt,Lap"},
      {73, "_PRP", "1.1", "TProdukcniPlochaRec", 159, "KCUP", "Idt,Lap"},
      {90, "_OST", "1.1", "TOstatniPlochyRec", 159, "KCUP", "Idt,Lap"},
      {100, "_MOB", "1.0", "TMobilniZelenRec", 121, "KCU", "Idt,Lap"},
      {140, "_ALE", "1.1", "TAlejRec", 250, "KCUP", "Idt,Lap"},
      {142, "_STM", "1.1", "TStromoradiRec", 252, "KCUP", "Idt,Lap"},
      {141, "_POD", "1.1", "TPodrostRec", 159, "KCUP", "Idt,Lap"},
      {125, "_RAB", "1.0", "TRabatkoRec", 131, "KCU", "Idt,Lap"},
      {111, "_CES", "1.0", "TCestaRec", 123, "KCU", "Idt,Lap"},
      {112, "_SCH", "1.0", "TSchodisteRec", 125, "KCU", "Idt,Lap"},
      {113, "_HRI", "1.0", "THristeRec", 119, "KCU", "Idt,Lap"},
      {114, "_VOD", "1.0", "TVodniPlochyRec", 119, "KCU", "Idt,Lap"},
      {115, "_OPZ", "1.0", "TOperneZidkyRec", 143, "KCU", "Idt,Lap"},
      {116, "_OPL", "1.0", "TOploceniRec", 135, "KCU", "Idt,Lap"},
      {117, "_DRS", "1.0", "TDrobneStavbyRec", 119, "KCU", "Idt,Lap"},
      {118, "_ZAV", "1.0", "TZavlahaRec", 115, "KCU", "Idt,Lap"},
      {122, "_LAV", "1.0", "TLavickaRec", 111, "KCU", "Idt,Lap"},
      {123, "_DOP", "1.0", "TJineDoplnkyRec", 111, "KCU", "Idt,Lap"},
      {124, "_ZHY", "1.0", "TZahradniHydrantRec", 111, "KCU", "Idt,Lap"},
      {130, "_PIS", "1.0", "TPiskovisteRec", 115, "KCU", "Idt,Lap"},
      {150, "_TRA", "1.0", "TPosypRec", 127, "KCU", "Idt,Lap"},
      {161, "_LIS", "1.0", "TListiRec", 167, "KCU", "Idt,Lap"},
};

bool Has(const TGrfAppDatabaseRec& T, const char* Field) {
  for (const TjivField& f : T.FieldDef)
    if (f.Name == Field) return true;
  return false;
}

std::string BlocksOf(const TGrfAppDatabaseRec& T) {
  std::string b = "KC";
  if (Has(T, "Crossing1")) b += "U";
  if (Has(T, "Kontakt")) b += "P";
  if (Has(T, "NO_Kind")) b += "N";
  return b;
}

std::string IndicesOf(const TGrfAppDatabaseRec& T) {
  std::string r;
  for (const TjivIndex& i : T.IndexDef) r += (r.empty() ? "" : ",") + i.Name;
  return r;
}

TEST(KorviTables, EveryTableIsAsTheRegisterKeepsIt) {
  ASSERT_EQ(KorviDatabases().size(), std::size(Tables));
  ASSERT_EQ(DbLevels().size(), std::size(Tables));
  std::set<std::uint16_t> seen;
  for (std::size_t i = 0; i < std::size(Tables); ++i) {
    const TExpected& e = Tables[i];
    const TKorviDatabaseDef* d = KorviDatabase(e.Level);
    ASSERT_NE(d, nullptr) << e.Level;
    const TGrfAppDatabaseRec& t = d->Rec;
    SCOPED_TRACE(e.Suffix);
    EXPECT_TRUE(seen.insert(e.Level).second);
    // The registration order is that of the level list, which the summaries follow.
    EXPECT_EQ(KorviDatabases()[i].Rec.LevelNumber, DbLevels()[i]);
    EXPECT_EQ(t.SuffixName, e.Suffix);
    EXPECT_EQ(t.Version.ToString(), e.Version);
    EXPECT_EQ(d->RecordName, e.Record);
    EXPECT_EQ(t.RecordSize, e.Size);
    EXPECT_EQ(BlocksOf(t), e.Blocks);
    EXPECT_EQ(IndicesOf(t), e.Indices);
    ASSERT_EQ(t.WizardDef.size(), t.FieldDef.size());
    for (std::size_t f = 0; f < t.FieldDef.size(); ++f) EXPECT_EQ(t.WizardDef[f].Name, t.FieldDef[f].Name);
    // Every table ends with the selection and lock columns, the point levels with the position before them.
    const std::size_t n = t.FieldDef.size();
    EXPECT_EQ(t.FieldDef[n - 2].Name, "Select");
    EXPECT_EQ(t.FieldDef[n - 1].Name, "Lock");
    EXPECT_EQ(t.FieldDef[n - 3].Name == "POSITION", e.Level == 30 || e.Level == 50 || e.Level == 100);
  }
  EXPECT_EQ(KorviDatabase(160), nullptr);
  EXPECT_EQ(KorviDatabase(210), nullptr);
}

TEST(KorviTables, ThePackedRecordsShareTheirHeads) {
  struct TCase {
    std::uint16_t Level;
    const char* Field;
    int Offset;
  };
  const TCase cases[] = {
      {10, "Cadaster", KorviBaseRecSize},      {20, "Sklon", KorviBaseRecSize + 4},
      {10, "District", KorviBaseRecSize + 4},  {126, "Taxon", KorviUscBaseRecSize},
      {111, "Povrch", KorviUscBaseRecSize},    {30, "District", KorviUscBaseRecSize},
      {30, "NO_Kind", KorviBioBaseRecSize},    {30, "Typ", KorviBioBaseRecSize + 11},
      {80, "Lista", KorviBioBaseRecSize},      {161, "ZpSberu", KorviUscBaseRecSize},
      {30, "Number", 7},                       {30, "Street", KorviBaseRecSize + 4 + 8},
      {30, "StreetNumber", -1},                {30, "Select", -1},
      {30, "nosuchfield", -1},                 {30, "typ", KorviBioBaseRecSize + 11},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " of " + std::to_string(c.Level));
    EXPECT_EQ(KorviRecordOffset(KorviDatabase(c.Level)->Rec, c.Field), c.Offset);
  }
  // The taxon shares take their 75 bytes in every planted group record, used or not.
  for (std::uint16_t level : {40, 60, 61, 70, 140, 142}) {
    const TGrfAppDatabaseRec& t = KorviDatabase(level)->Rec;
    const int at = KorviRecordOffset(t, "Taxony");
    ASSERT_GE(at, 0) << level;
    EXPECT_EQ(KorviRecordOffset(t, "PocTaxonu"), at - 2) << level;
    for (const TjivField& f : t.FieldDef) {
      if (f.Name == "Taxony") { EXPECT_EQ(f.DataSize, TaxonShareCount * TaxonShareSize); }
    }
  }
}

TEST(KorviTables, BrowserColumnsOfTheSharedBlocks) {
  const auto column = [](std::uint16_t Level, const char* Name) {
    for (const TWizardField& w : KorviDatabase(Level)->Rec.WizardDef)
      if (w.Name == Name) return w;
    ADD_FAILURE() << Name << " of " << Level;
    return TWizardField{};
  };
  // The kind is searched by the level's one object kind; the arc-or-area level 125 shows it and has none.
  EXPECT_EQ(column(30, "Kind").SearchConst, "1");
  EXPECT_EQ(column(115, "Kind").SearchConst, "2");
  EXPECT_EQ(column(80, "Kind").SearchConst, "3");
  EXPECT_EQ(column(80, "Kind").Visible, wvNever);
  EXPECT_EQ(column(125, "Kind").SearchConst, "");
  EXPECT_EQ(column(125, "Kind").Visible, wvShow);
  EXPECT_EQ(column(142, "Level").SearchConst, "142");
  EXPECT_EQ(column(142, "Specif").SearchConst, "0");
  const TWizardField number = column(30, "Number");
  EXPECT_EQ(number.LinkIndex, "Idt");
  EXPECT_EQ(number.Position, 3);
  EXPECT_TRUE(number.ReadOnly);
  // The state's code book follows the group of the level.
  EXPECT_EQ(column(30, "Stav").Params, "ZDRAVSTAV");
  EXPECT_EQ(column(126, "Stav").Params, "ZDRAVSTAV");
  EXPECT_EQ(column(111, "Stav").Params, "STAV");
  EXPECT_EQ(column(150, "Stav").Params, "STAV");
  // The leaves keep the state columns hidden for good.
  for (const char* name : {"Stav", "DatumStav", "Zamereni", "Porizeni", "DatumVysadby", "DatumKontroly"})
    EXPECT_EQ(column(161, name).Visible, wvNever) << name;
  EXPECT_EQ(column(80, "DatumVysadby").Visible, wvShow);
  EXPECT_EQ(column(111, "DatumVzniku").Agregation, agInterval);
  EXPECT_EQ(column(30, "Defekty").DataType, wtCodeSet);
  EXPECT_EQ(column(30, "Defekty").Params, "DEFEKTY");
  const TWizardField book = column(30, "Typ");
  EXPECT_EQ(book.DataType, wtCodeBook);
  EXPECT_EQ(book.Params, "TYPSTROMU");
  EXPECT_EQ(book.Width, 100);
  EXPECT_EQ(book.Alignment, waLeftJustify);
  EXPECT_EQ(book.Agregation, agCase);
  EXPECT_EQ(column(10, "Nazev").LinkIndex, "Nzv");
  EXPECT_EQ(column(10, "Nazev").Position, 4);
  EXPECT_EQ(column(40, "Svaz3").ReadOnly, true);
  EXPECT_EQ(column(40, "Svaz3").Agregation, agSum);
  EXPECT_EQ(column(30, "Select").Position, 1);
  EXPECT_EQ(column(30, "Lock").Position, 2);
}

TEST(KorviLevels, TheRegisterDescribesItself) {
  ASSERT_EQ(KorviLevels().size(), 34u);
  ASSERT_EQ(KorviCodeBooks().size(), 80u);
  ASSERT_EQ(KorviActions().size(), 7u);
  ASSERT_EQ(SummaryRows().size(), 29u);
  const auto level = [](std::uint16_t n) {
    for (const TGrfAppLevelRec& l : KorviLevels())
      if (l.Number == n) return l;
    ADD_FAILURE() << n;
    return TGrfAppLevelRec{};
  };
  // Level 125 alone edits graphic attributes among the object levels, has two kinds and no style.
  for (std::uint16_t n : ObjectLevels()) {
    const TGrfAppLevelRec l = level(n);
    EXPECT_EQ(l.AllowEditAttributes, n == 125) << n;
    EXPECT_EQ(l.Style.empty(), n == 125) << n;
  }
  EXPECT_EQ(level(125).Kinds, DroKinds({3, 9}));
  EXPECT_EQ(level(30).Style, "30\\0\\0\\0");
  // Level 150 permits neither asset events nor reminders; 126 reminders but no asset events.
  EXPECT_FALSE(level(150).PermitActions[dbaShowWCEWorking]);
  EXPECT_FALSE(level(150).PermitActions[dbaEditREM]);
  EXPECT_TRUE(level(126).PermitActions[dbaEditREM]);
  EXPECT_FALSE(level(126).PermitActions[dbaEditWCECapital]);
  // Level 90 splits and joins but keeps one element per object.
  EXPECT_TRUE(level(90).PermitActions[dbaApp1]);
  EXPECT_TRUE(level(90).PermitActions[dbaApp7]);
  EXPECT_FALSE(level(90).AllowMoreElements);
  // The drawing level locks; the maintenance surfaces carry the maintenance-area actions.
  EXPECT_TRUE(level(160).PermitActions[dbaLock]);
  EXPECT_EQ(level(160).Kinds, AllDroKinds);
  EXPECT_TRUE(level(210).PermitActions[dbaApp4]);
  EXPECT_EQ(level(210).Section, "UDRZBA");
  for (const TGrfAppLevelRec& l : KorviLevels()) {
    EXPECT_EQ(l.DefaultScaleRange.Max, 10000) << l.Number;
    EXPECT_FALSE(l.LevelSync || l.AllowEditParams || l.AllowEditLabelText) << l.Number;
  }
  // Texts as they stand, blank before the comma and the two spellings included.
  EXPECT_EQ(SummaryRows()[18].Caption, "Zídky , opěrné zdi");
  EXPECT_EQ(SummaryRows()[5].Caption, "Soliterní stromy");
  EXPECT_EQ(level(30).Name, "Biologické\\Solitérní strom");
  std::set<std::string> books;
  for (const TGrfAppCodeBookRec& b : KorviCodeBooks()) {
    EXPECT_TRUE(books.insert(b.Name).second) << b.Name;
    EXPECT_NE(b.Caption.find('\\'), std::string::npos) << b.Name;
  }
  // Every code book a column names is registered.
  for (const TKorviDatabaseDef& d : KorviDatabases())
    for (const TWizardField& w : d.Rec.WizardDef) {
      if (w.DataType == wtCodeBook || w.DataType == wtCodeSet) { EXPECT_TRUE(books.count(w.Params)) << w.Params; }
    }
  EXPECT_EQ(KorviCodeBooks()[0].Caption, "Společné\\Stav");
  EXPECT_EQ(KorviActions()[0].Def.Name, "A_Split");
  EXPECT_EQ(KorviActions()[6].Action, dbaApp7);
  EXPECT_EQ(KorviActions()[6].Def.LevelCountTest, dalcOneLevel);
  EXPECT_TRUE(KorviActions()[1].Def.AddTo & atIdentWindow);
  EXPECT_FALSE(KorviActions()[0].Def.AddTo & atIdentWindow);
}

// All 32 tables are created on the engine through the application interface's primary databases
// and open again with the registered record size; a registration whose size disagrees is refused.
class KorviTablesOnEngine : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    F.Env->Layer->WorkDb = "DATA";
  }
  void TearDown() override {
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  apptest::TAppFixture F;
};

TEST_F(KorviTablesOnEngine, EveryTableIsCreatedAndOpensWithItsRecordSize) {
  for (const TKorviDatabaseDef& d : KorviDatabases()) {
    const TGrfAppDatabaseRec& t = d.Rec;
    F.App->RegisterDatabase(t.LevelNumber, t.SuffixName, t.Version, t.RecordSize, t.FieldDef, t.IndexDef, t.WizardDef,
                            t.ShortCut);
  }
  for (const TKorviDatabaseDef& d : KorviDatabases()) {
    SCOPED_TRACE(d.Rec.SuffixName);
    Ref<IDbFile> created = F.App->PrimaryDatabase("PARK", "", d.Rec.LevelNumber, true, true);
    ASSERT_TRUE(created);
    created = nullptr;
    Ref<IDbFile> again = F.App->PrimaryDatabase("PARK", "", d.Rec.LevelNumber, false, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->FetchTableInfo().RecordSize, d.Rec.RecordSize);
  }
  EXPECT_TRUE(F.App->Boxes.empty());
  EXPECT_TRUE(F.App->OpenErrors.empty());

  // A record of another size than the stored table's is refused.
  apptest::TAppFixture G;
  G.Env->Layer->WorkDb = "DATA";
  const TGrfAppDatabaseRec& trees = KorviDatabase(30)->Rec;
  G.App->RegisterDatabase(30, "_STR", trees.Version, trees.RecordSize + 1, trees.FieldDef, trees.IndexDef,
                          trees.WizardDef, "");
  EXPECT_FALSE(G.App->PrimaryDatabase("PARK", "", 30, false, true));
  EXPECT_EQ(G.App->OpenErrors.size(), 1u);
}

// Every stored field of every table written and read through the typed accessors: a number
// lands inside the field's own bytes only (a code byte at the record's end is not written as
// four bytes), reads back as written where the field holds numbers, and a text field is neither
// written nor read as a number.
TEST(KorviRecordFields, NumbersAreReadAndWrittenAtTheFieldsOwnWidth) {
  int numeric = 0, other = 0;
  for (const TKorviDatabaseDef& def : KorviDatabases()) {
    const std::uint16_t level = def.Rec.LevelNumber;
    int offset = 0;
    for (const TjivField& f : def.Rec.FieldDef) {
      const int size = JivFieldDataSize(f);
      const int at = offset;
      offset += size;
      if (f.Mode != fmData) continue;
      SCOPED_TRACE(std::to_string(level) + " " + f.Name);
      const bool number = f.DataType == jivBoolean || f.DataType == jivByte || f.DataType == jivInt8 ||
                          f.DataType == jivInt16 || f.DataType == jivWord16 || f.DataType == jivInt32 ||
                          f.DataType == jivWord32 || f.DataType == jivAutoInc || f.DataType == jivInt64 ||
                          f.DataType == jivSingle || f.DataType == jivDouble || f.DataType == jivDate ||
                          f.DataType == jivTime || f.DataType == jivDateTime;  // dates as day numbers
      const std::int32_t value = f.DataType == jivBoolean ? 1 : 7;
      for (const bool real : {false, true}) {
        std::vector<std::uint8_t> rec(static_cast<std::size_t>(def.Rec.RecordSize), 0);
        if (real) KorviSetRecDouble(rec.data(), level, f.Name, value);
        else KorviSetRecInt32(rec.data(), level, f.Name, value);
        for (int i = 0; i < static_cast<int>(rec.size()); ++i)
          if (i < at || i >= at + size) {
            ASSERT_EQ(rec[static_cast<std::size_t>(i)], 0) << "byte " << i;
          }
        EXPECT_EQ(KorviRecInt32(rec.data(), level, f.Name), number ? value : 0);
        EXPECT_EQ(KorviRecDouble(rec.data(), level, f.Name), number ? value : 0.0);
      }
      (number ? numeric : other) += 1;
    }
  }
  EXPECT_GT(numeric, 100);
  EXPECT_GT(other, 10);
}

// A field is found by its name in any letter case at the place the table's walk gives it; a
// calculated field, a name of another table and an empty name are no stored field.
TEST(KorviRecordFields, FieldsAreFoundByNameInAnyCaseWhereTheTableSaysTheyLie) {
  int calculated = 0;
  for (const TKorviDatabaseDef& def : KorviDatabases()) {
    const std::uint16_t level = def.Rec.LevelNumber;
    for (const TjivField& f : def.Rec.FieldDef) {
      SCOPED_TRACE(std::to_string(level) + " " + f.Name);
      std::string lower = f.Name, upper = f.Name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (const std::string& name : {f.Name, lower, upper}) {
        int offset = -7;
        const TjivField* found = KorviRecordField(level, name, offset);
        if (f.Mode != fmData) {
          EXPECT_EQ(found, nullptr);
          continue;
        }
        ASSERT_EQ(found, &f);
        EXPECT_EQ(offset, KorviRecordOffset(def.Rec, f.Name));
      }
      calculated += f.Mode != fmData;
    }
    int offset = 0;
    EXPECT_EQ(KorviRecordField(level, "ZadneTakovePole", offset), nullptr);
    EXPECT_EQ(KorviRecordField(level, "", offset), nullptr);
  }
  int offset = 0;
  EXPECT_EQ(KorviRecordField(1, "Comment", offset), nullptr) << "a level without a table";
  EXPECT_GT(calculated, 0);
}

}  // namespace
}  // namespace korvi
