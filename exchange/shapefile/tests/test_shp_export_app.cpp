// The shapefile export's rows with the application's own columns: the greenery's tree columns
// filled from the tree's attribute record of the source file, a tree without a record and an
// export not by levels keep only the identifier fields, and every shape keeps its row.

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/shapefile/T_ExportShpController.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "dbaccess/JIV_DBF.h"
#include "greenery/Korvi_ExportDefs.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"

namespace korvi::shpexportapptest {

namespace fs = std::filesystem;
using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

class ShpExportGreenery : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    RegisterJivDBF();
    SetSilentMode(true);
    Env->Layer->WorkDb = "DATA";
    App = MakeRef<TKorviGrfAppInterface>(Env);
    App->RegisterLevelSections(KorviSections());
    App->RegisterLevels(KorviLevels());
    App->RegisterDatabases();
    App->CDbFile = &TKorviGrfDbFile::Open;
    TJivError e;
    Source = TGrfFile::Open("DATA", "PARK", "", true, e);
    ASSERT_TRUE(Source) << e.ToString();
  }
  void TearDown() override {
    Source = nullptr;
    App = nullptr;
    ExchangeFixture::TearDown();
  }
  void Tree(std::int32_t Number, double Y, double X) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin({Y, X});
    p->SetIdt(TGrfIdt::Make(1, 30, 0, Number));
    ASSERT_TRUE(Source->ObjectInsert(Ref<IMapObject>(p), false)) << Number;
  }
  // The tree's attribute record: its inventory number, height and state.
  void TreeRecord(std::int32_t Number, const std::string& InvCislo, double Vyska, std::int32_t Stav) {
    Ref<IDbFile> db = App->PrimaryDatabase("PARK", "", 30, true, false);
    ASSERT_TRUE(db);
    const TKorviDatabaseDef* def = KorviDatabase(30);
    std::vector<std::uint8_t> r(static_cast<std::size_t>(def->Rec.RecordSize), 0);
    SetDbRecIdt(r.data(), TGrfIdt::Make(1, 30, 0, Number));
    JivSlotSetText(r.data() + KorviRecordOffset(def->Rec, KorviShpSourceField(30, "InvCislo")), InvCislo);
    KorviSetRecDouble(r.data(), 30, KorviShpSourceField(30, "Vyska"), Vyska);
    KorviSetRecInt32(r.data(), 30, KorviShpSourceField(30, "Stav"), Stav);
    ASSERT_TRUE(db->Write(r.data()));
    db->RecordNull(r.data());
  }
  Ref<TExportShpController> Make(bool ByLevels) {
    auto c = MakeRef<TExportShpController>("DATA", "PARK", "");
    c->SetLayer(Script.Layer());
    c->SetAppInterface(App);
    c->SetExportByLevels(ByLevels);
    c->SetDestFileName(Scratch + "/stromy.shp");
    return c;
  }
  // Per row "Number|InvCislo|Vyska|Stav", or "Number|-" for a table without the columns.
  std::vector<std::string> Rows(const std::string& Table) {
    std::vector<std::string> r;
    TJivError e;
    Ref<IShpDbFile> db = TShpDbFile::Open(ShpDbSessionName(), Scratch, Table, {}, false, false, e, cpLatin2);
    if (!db) return {"<" + e.ToString() + ">"};
    const Ref<IjivDataSource> s = db->FetchDataSource();
    const bool cols = s->FieldIndex("InvCislo") >= 0;
    db->ReadRecords(pmNone, "", "", false, rdForward, [&](void* Rec) {
      std::string l = s->GetTrueValue(Rec, "Number").AsString() + "|";
      if (cols)
        l += s->GetTrueValue(Rec, "InvCislo").AsString() + "|" + std::to_string(s->GetTrueValue(Rec, "Vyska").AsDouble()).substr(0, 5) + "|" +
             s->GetTrueValue(Rec, "Stav").AsString();
      else
        l += "-";
      r.push_back(l);
    });
    return r;
  }

  Ref<apptest::TEnvDouble> Env = MakeRef<apptest::TEnvDouble>();
  Ref<TKorviGrfAppInterface> App;
  TLayerScript Script;
  Ref<IGrfFile> Source;
};

TEST_F(ShpExportGreenery, TreeColumnsFilledFromTheirRecordsInStepWithTheShapes) {
  Tree(1, 743000, 1043000);
  Tree(2, 743010, 1043010);  // no record
  Tree(3, 743020, 1043020);
  TreeRecord(1, "IČ-1ř", 12.5, 3);
  TreeRecord(3, "Lípa 3", 7.25, 1);
  auto c = Make(true);
  c->PerformProcessing();
  EXPECT_EQ(c->ResultText(), "Export úspěšně dokončen.");
  EXPECT_TRUE(c->Warnings().empty()) << ::testing::PrintToString(c->Warnings());
  ASSERT_TRUE(fs::exists(Scratch + "/stromy_point_30.shp"));
  const std::vector<std::string> rows = Rows("stromy_point_30");
  ASSERT_EQ(rows.size(), 3u) << ::testing::PrintToString(rows);
  EXPECT_EQ(rows[0], "1|IČ-1ř|12.50|3");
  // A tree without its record: the columns are there and stay empty.
  EXPECT_EQ(rows[1].rfind("2||", 0), 0u) << rows[1];
  EXPECT_EQ(rows[2], "3|Lípa 3|7.250|1");

  if (std::system("command -v ogrinfo >/dev/null 2>&1") == 0) {
    std::string out;
    if (FILE* p = ::popen(("ogrinfo -ro -al " + Scratch + "/stromy_point_30.shp 2>&1").c_str(), "r")) {
      char buf[4096];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    EXPECT_NE(out.find("Feature Count: 3"), std::string::npos) << out;
    EXPECT_NE(out.find("InvCislo (String) = IČ-1ř"), std::string::npos) << out;
    EXPECT_NE(out.find("Vyska (Real) = 7.25"), std::string::npos) << out;
  }
}

TEST_F(ShpExportGreenery, NotByLevelsTheRowsHoldTheIdentifiersOnly) {
  Tree(1, 743000, 1043000);
  TreeRecord(1, "IČ-1", 12.5, 3);
  auto c = Make(false);
  c->PerformProcessing();
  EXPECT_EQ(c->ResultText(), "Export úspěšně dokončen.");
  EXPECT_EQ(Rows("stromy_point"), (std::vector<std::string>{"1|-"}));
}

}  // namespace korvi::shpexportapptest
