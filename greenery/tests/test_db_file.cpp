// The attribute tables of the greenery levels as the application opens them: area names looked
// up by number and by name, and the calculated columns of the register's browsers (the street's
// number, the coordinates of the record's object, the taxa shares as text).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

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
#include "rtl/CodePage.h"
#include "base/T_Xml.h"
#include "dbaccess/JIV.h"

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

// The shares are read where the table keeps them: a record of the intensive beds' table (240
// bytes) whose key names the tree groups (346 bytes, the shares 100 bytes further on) is refused,
// not read at the groups' places.
TEST_F(KorviDbFile, TaxaSharesAreReadByTheTablesLayout) {
  TKorviGrfDbFile::TaxonLookup = [](std::int32_t N, TTaxonNames& Names) {
    Names = {"lípa " + std::to_string(N), "Tilia"};
    return true;
  };
  Ref<IKorviGrfDbFile> beds = Level(70);
  ASSERT_TRUE(beds);
  auto* table = dynamic_cast<TKorviGrfDbFile*>(beds.get());
  ASSERT_TRUE(table);
  const auto withShares = [](std::uint16_t KeyLevel, std::uint16_t PlacesOf) {
    // Room for the larger layout, so that a read at the wrong places stays inside the buffer.
    std::vector<std::uint8_t> r(static_cast<std::size_t>(KorviDatabase(40)->Rec.RecordSize), 0);
    SetDbRecIdt(r.data(), TGrfIdt::Make(3, KeyLevel, 0, 1));
    const std::uint16_t count = 1;
    const std::int32_t taxon = 7;
    std::memcpy(r.data() + KorviRecordOffset(KorviDatabase(PlacesOf)->Rec, "PocTaxonu"), &count, 2);
    std::uint8_t* taxa = r.data() + KorviRecordOffset(KorviDatabase(PlacesOf)->Rec, "Taxony");
    std::memcpy(taxa, &taxon, 4);
    taxa[4] = 100;
    return r;
  };
  EXPECT_EQ(table->Calculated(withShares(70, 70).data(), "ZastoupeniTaxonu").AsString(), "100 % lípa 7 - Tilia");
  for (std::uint16_t foreign : {40, 60, 61}) {
    const TjivValue v = table->Calculated(withShares(foreign, foreign).data(), "ZastoupeniTaxonu");
    EXPECT_TRUE(v.IsNull() || v.IsEmpty()) << foreign << ": " << v.AsString();
  }
}

// A taxon is listed by its names (what the list, its print and its export show), not by its
// number; a taxon the catalogue lacks shows its number, none shows "nezadáno".
TEST_F(KorviDbFile, TheTaxonIsListedByItsNames) {
  int asked = 0;
  TKorviGrfDbFile::TaxonLookup = [&](std::int32_t N, TTaxonNames& Names) {
    ++asked;
    if (N != 7) return false;
    Names = {"lípa srdčitá", "Tilia cordata"};
    return true;
  };
  for (std::uint16_t level : {30, 50, 126}) {
    SCOPED_TRACE(level);
    Ref<IKorviGrfDbFile> table = Level(level);
    ASSERT_TRUE(table);
    const auto taxon = [&](std::int32_t N) {
      std::vector<std::uint8_t> r = Record(level, 1, 1);
      PutI32(r, level, "Taxon", N);
      return Value(table, r, "Taxon");
    };
    asked = 0;
    EXPECT_EQ(taxon(7), "lípa srdčitá - Tilia cordata");
    EXPECT_EQ(taxon(7), "lípa srdčitá - Tilia cordata");
    EXPECT_EQ(taxon(99), "99");
    EXPECT_EQ(taxon(0), "nezadáno");
    EXPECT_EQ(asked, 2) << "each taxon is looked up once while the table lives";
  }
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

// PROJ's cs2cs answer for S-JTSK points (our Y and X are its easting and northing with the sign
// turned) as WGS 84 latitude and longitude; empty when the tool is missing.
std::vector<std::pair<double, double>> Cs2csToWgs(const std::vector<TMapCoordF>& Points) {
  if (std::system("command -v cs2cs > /dev/null 2>&1") != 0) return {};
  const auto file = std::filesystem::temp_directory_path() / ("greenery_wgs_" + std::to_string(::getpid()));
  {
    std::ofstream f(file);
    f.precision(17);
    for (const TMapCoordF& p : Points) f << -p.Y << ' ' << -p.X << " 0\n";
  }
  const std::string cmd =
      "cs2cs -f %.12f +proj=krovak +ellps=bessel +towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.543 "
      "+units=m +to +proj=longlat +datum=WGS84 '" + file.string() + "'";
  std::vector<std::pair<double, double>> out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    double lon, lat;
    while (std::fgets(buf, sizeof buf, p))
      if (std::sscanf(buf, "%lf %lf", &lon, &lat) == 2) out.emplace_back(lat, lon);
    ::pclose(p);
  }
  std::filesystem::remove(file);
  return out;
}

// The latitude and longitude a coordinate text "[N 50° 5,12', E 14° 25,34']" carries.
bool ReadWgsText(std::string Text, double& Lat, double& Lon) {
  if (Text.size() < 2 || Text.front() != '[' || Text.back() != ']') return false;
  Text = Text.substr(1, Text.size() - 2);
  const std::size_t comma = Text.find(", E ");
  if (Text.rfind("N ", 0) != 0 || comma == std::string::npos) return false;
  return TryStrToDegrees(Text.substr(2, comma - 2), Lat) && TryStrToDegrees(Text.substr(comma + 4), Lon);
}

// "WGS" and "Position" of trees across the country read where PROJ puts them, in each form of
// degrees the user can choose. The system's seven-parameter shift subtracts the translation after
// rotating and scaling (a first-order inverse of the published Bessel-to-WGS 84 parameters, kept so
// that positions agree with what earlier installations computed); against PROJ's exact inverse that
// costs 5-6 mm across the country, so the bound is a centimetre.
TEST_F(KorviDbFile, WgsAndPositionAgreeWithCs2cs) {
  const std::vector<TMapCoordF> places{TMapCoordF::Of(742805.91, 1043009.6),   // Prague
                                       TMapCoordF::Of(598120.5, 1160340.25),   // Brno
                                       TMapCoordF::Of(470230.75, 1101870.5),   // Ostrava
                                       TMapCoordF::Of(868410.0, 1019800.0),    // Cheb
                                       TMapCoordF::Of(741120.0, 1165050.0),    // České Budějovice
                                       TMapCoordF::Of(640500.0, 980250.0)};    // Liberec
  const auto expected = Cs2csToWgs(places);
  if (expected.empty()) GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
  ASSERT_EQ(expected.size(), places.size());
  TJivError e;
  Ref<IGrfFile> file = TGrfFile::Open("DATA", "PARK", "", true, e);
  ASSERT_TRUE(file) << e.ToString();
  for (std::size_t i = 0; i < places.size(); ++i) {
    auto tree = MakeRef<TObjPoint>();
    tree->SetOrigin(places[i]);
    tree->SetIdt(TGrfIdt::Make(1, 30, 0, static_cast<std::int32_t>(i + 1)));
    ASSERT_TRUE(file->ObjectInsert(tree, true));
  }
  TKorviGrfDbFile::WorkFileOfLayer = [&] { return file; };
  TCoordFormat user = cfWGSdeg;
  TKorviGrfDbFile::UserCoordFormat = [&] { return user; };
  Ref<IKorviGrfDbFile> trees = Level(30);
  ASSERT_TRUE(trees);
  auto* table = dynamic_cast<TKorviGrfDbFile*>(trees.get());
  ASSERT_TRUE(table);
  const auto metres = [](double Lat, double Lon, double Lat2, double Lon2) {
    const double k = 6378137.0 * M_PI / 180;
    return std::hypot((Lat - Lat2) * k, (Lon - Lon2) * k * std::cos(Lat * M_PI / 180));
  };
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::vector<std::uint8_t> r = Record(30, 1, static_cast<std::int32_t>(i + 1));
    SCOPED_TRACE("place " + std::to_string(i));
    struct TCase {
      const char* Field;
      TCoordFormat Format;
    };
    for (const TCase& c : {TCase{"WGS", cfWGSdeg}, TCase{"Position", cfWGSdeg}, TCase{"Position", cfWGSmin},
                           TCase{"Position", cfWGSsec}}) {
      user = c.Format;
      const std::string text = table->Calculated(r.data(), c.Field).AsString();
      double lat = 0, lon = 0;
      ASSERT_TRUE(ReadWgsText(text, lat, lon)) << c.Field << ": " << text;
      EXPECT_LT(metres(lat, lon, expected[i].first, expected[i].second), 0.01) << c.Field << ": " << text;
    }
    // In the national grid the position is the object's own, to the centimetre the user chose.
    user = cfJTSKcm;
    EXPECT_EQ(table->Calculated(r.data(), "Position").AsString(), CoordToText(places[i], cfJTSKcm, "[%s, %s]"));
  }
  file = nullptr;
}

// The text of a file passed through xmllint; empty when it is well formed, its complaint else.
// "skip" when xmllint is missing.
std::string Xmllint(const std::string& Text) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) return "skip";
  const auto file = std::filesystem::temp_directory_path() / ("greenery_rec_" + std::to_string(::getpid()) + ".xml");
  {
    std::ofstream f(file, std::ios::binary);
    f << Text;
  }
  std::string out;
  if (FILE* p = ::popen(("xmllint --noout '" + file.string() + "' 2>&1").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    if (::pclose(p) != 0 && out.empty()) out = "xmllint failed";
  }
  std::filesystem::remove(file);
  return out;
}

// Every register table's record as XML text: well formed for xmllint with texts that need
// escaping and Czech letters in every text field, and read back into a record equal to the one
// written, field by field.
TEST_F(KorviDbFile, RecordXmlOfEveryTableIsWellFormedAndReadsBack) {
  const std::string nasty = "Lípa <\"&\'> Žluťoučký kůň ]]>";
  int tables = 0, czech = 0;
  for (const TKorviDatabaseDef& def : KorviDatabases()) {
    const std::uint16_t level = def.Rec.LevelNumber;
    SCOPED_TRACE("level " + std::to_string(level));
    Ref<IKorviGrfDbFile> db = Level(level);
    ASSERT_TRUE(db);
    Ref<IjivDataSource> source = db->FetchDataSource();
    std::vector<std::uint8_t> r = Record(level, 3, 77);
    int n = 0;
    for (const TjivFieldInfo& f : source->GetFieldsInfo()) {
      if (f.Def.Mode != fmData || f.Index < 4) continue;  // the identity stays the key's
      ++n;
      switch (f.Def.DataType) {
        case jivUniString: case jivAnsiString: case jivUniText: case jivAnsiText:
          source->SetValue(r.data(), f.Index, TjivValue(nasty));
          break;
        case jivUniChar: case jivAnsiChar: source->SetValue(r.data(), f.Index, TjivValue(std::string("&"))); break;
        case jivBoolean: source->SetValue(r.data(), f.Index, TjivValue(true)); break;
        case jivSingle: case jivDouble: case jivExtended:
          source->SetValue(r.data(), f.Index, TjivValue(n + 0.25));
          break;
        case jivDate: case jivDateTime: source->SetValue(r.data(), f.Index, TjivValue::FromDate(46000.0 + n)); break;
        case jivByte: case jivInt8: case jivInt16: case jivWord16: case jivInt32: case jivWord32: case jivInt64:
          source->SetValue(r.data(), f.Index, TjivValue(n % 100 + 1));
          break;
        default: break;  // byte arrays keep their zeros
      }
    }
    ASSERT_TRUE(db->Write(r.data()));
    const std::string xml = db->ReadXml(TGrfIdt::Make(3, level, 0, 77));
    ASSERT_FALSE(xml.empty());
    // The text travels through the ANSI code page as the bytes of its UTF-8 file.
    const std::string file = Utf8ToCp1250(xml);
    const std::string lint = Xmllint(file);
    if (lint == "skip") GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    EXPECT_EQ(lint, "") << file;
    if (file.find("Žluťoučký") != std::string::npos) ++czech;
    std::vector<std::uint8_t> back(r.size(), 0);
    JivRecordFromXml(source->GetFieldsInfo(), back.data(), TXmlDocument::CreateFromXml(xml));
    for (const TjivFieldInfo& f : source->GetFieldsInfo()) {
      if (f.Def.Mode != fmData || f.Def.DataType == jivBlob || f.Def.DataType == jivPicture) continue;
      EXPECT_EQ(source->GetValueAsString(back.data(), f.Index), source->GetValueAsString(r.data(), f.Index))
          << f.Def.Name;
    }
    source->RecordNullDynFields(back.data());
    source->RecordNullDynFields(r.data());
    ++tables;
  }
  EXPECT_EQ(tables, 32);
  EXPECT_GT(czech, 0);  // the texts reached the file as UTF-8, not as their code page's bytes
}

}  // namespace
}  // namespace korvi
