// The attribute tables of the greenery levels as the application opens them: area names looked
// up by number and by name, and the calculated columns of the register's browsers (the street's
// number, the coordinates of the record's object, the taxa shares as text).
#include <gtest/gtest.h>

#include <cstring>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "base/R_CoordText.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class KorviDbFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterNVObjectClasses();
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TKorviGrfAppInterface>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->CDbFile = &TKorviGrfDbFile::Open;
  }
  void TearDown() override {
    TKorviGrfDbFile::TaxonLookup = nullptr;
    TKorviGrfDbFile::WorkFileOfLayer = nullptr;
    TKorviGrfDbFile::UserCoordFormat = nullptr;
    App = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<IKorviGrfDbFile> Level(std::uint16_t L) {
    Ref<IDbFile> db = App->PrimaryDatabase("PARK", "", L, true, true);
    return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
  }
  // A record of the level with its key; the caller fills the rest at the register's offsets.
  static std::vector<std::uint8_t> Record(std::uint16_t L, std::uint8_t Kind, std::int32_t Number) {
    std::vector<std::uint8_t> r(static_cast<std::size_t>(KorviDatabase(L)->Rec.RecordSize), 0);
    SetDbRecIdt(r.data(), TGrfIdt::Make(Kind, L, 0, Number));
    return r;
  }
  static void PutI32(std::vector<std::uint8_t>& R, std::uint16_t L, const char* Field, std::int32_t V) {
    std::memcpy(R.data() + KorviRecordOffset(KorviDatabase(L)->Rec, Field), &V, 4);
  }
  static std::string Value(const Ref<IKorviGrfDbFile>& Db, const std::vector<std::uint8_t>& R, const char* Field) {
    Ref<IjivDataSource> source = Db->FetchDataSource();
    return source->GetValueAsString(R.data(), source->FieldIndex(Field));
  }

  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<TKorviGrfAppInterface> App;
};

TEST_F(KorviDbFile, AreasAreNamedByNumberAndFoundByName) {
  Ref<IKorviGrfDbFile> areas = Level(10);
  ASSERT_TRUE(areas);
  std::vector<std::uint8_t> r = Record(10, 3, 4);
  JivSlotSetText(r.data() + KorviRecordOffset(KorviDatabase(10)->Rec, "Nazev"), "Park Na Výsluní");
  ASSERT_TRUE(areas->Write(r.data()));
  areas->RecordNull(r.data());
  std::string name;
  areas->DodejNazevOblasti(4, name);
  EXPECT_EQ(name, "Park Na Výsluní");
  areas->DodejNazevOblasti(5, name);
  EXPECT_EQ(name, "???");
  EXPECT_TRUE(areas->ExistujeNazevOblasti("Park Na Výsluní"));
  EXPECT_FALSE(areas->ExistujeNazevOblasti("Park"));
  EXPECT_TRUE(areas->ClearDb());
  EXPECT_FALSE(areas->ExistujeNazevOblasti("Park Na Výsluní"));
  // The application names an area field by the same look-up.
  EXPECT_EQ(App->SpecialDescription("Oblast", "", "4", ""), "4");
}

TEST_F(KorviDbFile, CalculatedColumnsOfTheRegister) {
  Ref<IKorviGrfDbFile> groups = Level(40);
  ASSERT_TRUE(groups);
  // The street's number is the record's "Street".
  std::vector<std::uint8_t> r = Record(40, 3, 1);
  PutI32(r, 40, "Street", 1234);
  EXPECT_EQ(groups->FetchDataSource()->GetValue(r.data(), "StreetNumber").AsInteger(), 1234);
  // Taxa shares: the first fifteen entries, "; " also after a taxon the catalogue lacks.
  std::map<std::int32_t, TTaxonNames> catalogue{{7, {"lípa srdčitá", "Tilia cordata"}},
                                               {8, {"javor mléč", "Acer platanoides"}}};
  TKorviGrfDbFile::TaxonLookup = [&](std::int32_t N, TTaxonNames& Names) {
    auto it = catalogue.find(N);
    if (it == catalogue.end()) return false;
    Names = it->second;
    return true;
  };
  const auto shares = [&](std::vector<std::pair<std::int32_t, std::uint8_t>> Entries, std::uint16_t Count) {
    std::vector<std::uint8_t> rec = Record(40, 3, 2);
    std::memcpy(rec.data() + KorviRecordOffset(KorviDatabase(40)->Rec, "PocTaxonu"), &Count, 2);
    std::uint8_t* taxa = rec.data() + KorviRecordOffset(KorviDatabase(40)->Rec, "Taxony");
    for (std::size_t i = 0; i < Entries.size() && i < 15; ++i) {
      std::memcpy(taxa + i * TaxonShareSize, &Entries[i].first, 4);
      taxa[i * TaxonShareSize + 4] = Entries[i].second;
    }
    return Value(groups, rec, "ZastoupeniTaxonu");
  };
  EXPECT_EQ(shares({}, 0), "");
  EXPECT_EQ(shares({{7, 10}, {99, 90}}, 2), "10 % lípa srdčitá - Tilia cordata; ");
  EXPECT_EQ(shares({{8, 60}, {7, 40}}, 2), "60 % javor mléč - Acer platanoides; 40 % lípa srdčitá - Tilia cordata");
  std::vector<std::pair<std::int32_t, std::uint8_t>> fifteen(15, {7, 5});
  const std::string all = shares(fifteen, 20);
  EXPECT_EQ(std::count(all.begin(), all.end(), ';'), 14) << all;
  // A level without a shares column leaves the value alone.
  Ref<IKorviGrfDbFile> trees = Level(30);
  ASSERT_TRUE(trees);
  auto* table = dynamic_cast<TKorviGrfDbFile*>(trees.get());
  ASSERT_TRUE(table);
  const TjivValue none = table->Calculated(Record(30, 1, 1).data(), "ZastoupeniTaxonu");
  EXPECT_TRUE(none.IsNull() || none.IsEmpty());
}

TEST_F(KorviDbFile, CoordinatesOfTheRecordsObject) {
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::Open("DATA", "PARK", "", true, e);
  ASSERT_TRUE(file) << e.ToString();
  auto tree = MakeRef<TObjPoint>();
  const TMapCoordF at{1045000.25, 742000.5};
  tree->SetOrigin(at);
  tree->SetIdt(TGrfIdt::Make(1, 30, 0, 9));
  ASSERT_TRUE(file->ObjectInsert(tree, true));
  int opened = 0;
  TKorviGrfDbFile::WorkFileOfLayer = [&] {
    ++opened;
    return file;
  };
  TKorviGrfDbFile::UserCoordFormat = [] { return cfJTSKcm; };
  Ref<IKorviGrfDbFile> trees = Level(30);
  ASSERT_TRUE(trees);
  const std::vector<std::uint8_t> r = Record(30, 1, 9);
  // The point levels' column is "POSITION"; the names are matched without regard to case.
  EXPECT_EQ(Value(trees, r, "POSITION"), CoordToText(at, cfJTSKcm, "[%s, %s]"));
  auto* table = dynamic_cast<TKorviGrfDbFile*>(trees.get());
  ASSERT_TRUE(table);
  EXPECT_EQ(table->Calculated(r.data(), "wgs").AsString(), CoordToText(at, cfWGSmin, "[%s, %s]"));
  EXPECT_EQ(opened, 1);
  // A record without its object keeps what the table gave.
  EXPECT_EQ(Value(trees, Record(30, 1, 10), "POSITION"), "");
  file = nullptr;
}

}  // namespace
}  // namespace korvi
