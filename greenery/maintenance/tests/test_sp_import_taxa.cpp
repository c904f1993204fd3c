// The taxa of the customer's passport: the known variants, the catalogue's Latin names, new
// entries, the shares of groups and the counts of stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "greenery/Korvi_TaxonFile.h"
#include "greenery/maintenance/T_SpImportTaxon.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"

namespace korvi {
namespace {

TEST(SpImportTaxa, KnownVariantsResolveOrAreCorrected) {
  struct TCase {
    std::string Text;
    bool Resolved;
    std::int32_t Number;
    std::string After;
  };
  const std::vector<TCase> cases{
      {"Nic", true, 0, "Nic"},
      {"rovina do 1:5", true, 0, "rovina do 1:5"},
      {"Tilia", true, 319, "Tilia"},
      {"tilia", false, 0, "tilia"},  // letter case counts
      {"Acer negundo; Fraxinus exclsior", true, 10, "Acer negundo; Fraxinus exclsior"},
      {"Acer platanoides ´Globosum´", true, 13, "Acer platanoides ´Globosum´"},
      {"hibiscus", true, 121, "hibiscus"},
      {"Ginkgo biloba", true, 352, "Ginkgo biloba"},
      {"Acer", false, 0, "Acer pectinatum ssp. laxiflorum"},
      {"Prunus serrulata ´Kanzan´", false, 0, "Prunus serrulata 'KANZAN'"},
      {"nelze určit - zmlazená", false, 0, "nelze určit - zmlazeno"},
      {"Vaccinium", false, 0, "Vaccinium oxycoccus"},
      {"Fagus", false, 0, "Fagus"},
  };
  for (const TCase& c : cases) {
    std::string t = c.Text;
    std::int32_t n = -1;
    EXPECT_EQ(KnownTaxon(t, n), c.Resolved) << c.Text;
    if (c.Resolved) {
      EXPECT_EQ(n, c.Number) << c.Text;
    }
    EXPECT_EQ(t, c.After) << c.Text;
  }
}

TEST(SpImportTaxa, NumbersUseOnlyTheDotAndWholeNumbersNoFraction) {
  EXPECT_DOUBLE_EQ(DotTextToFloat("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(DotTextToFloat(" 3 "), 3);
  EXPECT_DOUBLE_EQ(DotTextToFloat("12,5"), 0);
  EXPECT_DOUBLE_EQ(DotTextToFloat(""), 0);
  EXPECT_DOUBLE_EQ(DotTextToFloat("inf"), 0);
  EXPECT_DOUBLE_EQ(DotTextToFloat("1e2"), 100);
  // Past a double's range: no infinite measure.
  EXPECT_DOUBLE_EQ(DotTextToFloat("1e400"), 0);
  EXPECT_DOUBLE_EQ(DotTextToFloat("-1e400"), 0);
  EXPECT_EQ(WholeTextToInt("20"), 20);
  EXPECT_EQ(WholeTextToInt(" 5"), 5);
  EXPECT_EQ(WholeTextToInt("20.5"), 0);
  EXPECT_EQ(WholeTextToInt("99999999999"), 0);
  EXPECT_EQ(WholeTextToInt("x"), 0);
}

TEST(SpImportTaxa, CountsOfStands) {
  EXPECT_EQ(ParseCount("12 ks", true), 12);
  EXPECT_EQ(ParseCount("k3/s12", true), 12);
  EXPECT_EQ(ParseCount("k3/s12", false), 3);
  EXPECT_EQ(ParseCount("12", true), 0);
  EXPECT_EQ(ParseCount("", true), 0);
  EXPECT_EQ(ParseCount("x ks", true), 0);
}

class SpImportCatalogue : public udrzbatest::MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    TJivError error;
    Db = TTaxonFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize, ooCanCreate, ooCanRestructure}, error);
    ASSERT_TRUE(Db);
    TTaxonRec tilia;
    tilia.Cislo = 319;
    tilia.NzvLatinsky = "Tilia";
    ASSERT_TRUE(Db->AddRec(tilia, false));
    TTaxonRec acer;
    acer.Cislo = 500;
    acer.NzvLatinsky = "Acer pectinatum ssp. laxiflorum";
    ASSERT_TRUE(Db->AddRec(acer, false));
    TTaxonRec betula;
    betula.Cislo = 43;
    betula.NzvLatinsky = "Betula";
    ASSERT_TRUE(Db->AddRec(betula, false));
  }
  void TearDown() override {
    if (Db) Db->Close();
    Db = nullptr;
    MaintenanceFixture::TearDown();
  }
  TSpTaxonResolver Resolver() {
    return TSpTaxonResolver([this] {
      ++Opens;
      return Db;
    });
  }
  std::int32_t Count() {
    return static_cast<std::int32_t>(Db->RecordCount());
  }
  Ref<ITaxonFile> Db;
  int Opens = 0;
};

TEST_F(SpImportCatalogue, TextsResolveByTheTableTheLatinNameOrANewEntry) {
  TSpTaxonResolver r = Resolver();
  const std::int32_t before = Count();
  EXPECT_EQ(r.TaxonNumber("  Tilia  "), 319);
  EXPECT_EQ(r.TaxonNumber("Acer"), 500);  // corrected, then found by its Latin name
  EXPECT_EQ(r.TaxonNumber("Nic"), 0);
  EXPECT_EQ(r.TaxonNumber(""), 0);
  EXPECT_EQ(Count(), before);  // nothing added so far
  const std::string long60 = "Quercus robur var. longissima cultivar ščř 123456789012345";
  const std::int32_t n = r.TaxonNumber(long60);
  ASSERT_NE(n, 0);
  EXPECT_EQ(Count(), before + 1);
  TTaxonRec added;
  ASSERT_TRUE(Db->ReadRec(n, added, false));
  EXPECT_EQ(added.NzvLatinsky, QString::fromStdString(long60).left(50).toStdString());
  // The new name is known from now on: no second entry.
  EXPECT_EQ(r.TaxonNumber(long60), n);
  EXPECT_EQ(Count(), before + 1);
  EXPECT_EQ(Opens, 1);
}

TEST_F(SpImportCatalogue, ACatalogueThatDoesNotOpenGivesZeroAndIsTriedAgain) {
  int tries = 0;
  TSpTaxonResolver r([&tries]() -> Ref<ITaxonFile> {
    ++tries;
    return nullptr;
  });
  EXPECT_EQ(r.TaxonNumber("Tilia"), 0);
  EXPECT_EQ(r.TaxonNumber("Tilia"), 0);
  EXPECT_EQ(tries, 2);
}

TEST_F(SpImportCatalogue, SharesOfGroups) {
  TSpTaxonResolver r = Resolver();
  struct TCase {
    std::string Text;
    std::vector<std::pair<std::int32_t, int>> Shares;  // taxon (-1: a new one), share
  };
  const std::vector<TCase> cases{
      {"Tilia 30%, Betula 70%", {{319, 30}, {43, 70}}},
      {"Tilia 5%", {{319, 5}}},
      {"Tilia 30%; Betula 20%, Acer 50%", {{319, 30}, {43, 20}, {500, 50}}},
      {"Tilia 30%, Betula 20%; Nic 10%, Acer 40%", {{319, 30}, {43, 20}, {0, 10}, {500, 40}}},
      {"Nic 10%; Tilia 30%, Betula 20%; Acer", {{0, 10}, {500, 0}, {319, 30}, {43, 20}}},
      {"Tilia, Betula,", {{319, 0}, {43, 0}, {0, 0}}},
      {"Tilia -5%, Betula 95%", {{319, 0}, {43, 95}}},  // a minus is no share, not 251 %
      {"", {}},
  };
  for (const TCase& c : cases) {
    const TSpTaxonShares s = r.ParseTaxonShares(c.Text);
    ASSERT_EQ(s.Count, c.Shares.size()) << c.Text;
    for (std::size_t i = 0; i < c.Shares.size(); ++i) {
      EXPECT_EQ(s.Items[i].Cislo, c.Shares[i].first) << c.Text << " #" << i;
      EXPECT_EQ(s.Items[i].Zastoupeni, c.Shares[i].second) << c.Text << " #" << i;
    }
    for (std::size_t i = c.Shares.size(); i < s.Items.size(); ++i) EXPECT_EQ(s.Items[i].Cislo, 0);
  }
  // Nothing before the mark: the share is 0, and the name loses its last three characters.
  const std::int32_t before = static_cast<std::int32_t>(Db->RecordCount());
  const TSpTaxonShares cut = r.ParseTaxonShares("%Tilia");
  ASSERT_EQ(cut.Count, 1);
  EXPECT_EQ(cut.Items[0].Zastoupeni, 0);
  TTaxonRec added;
  ASSERT_TRUE(Db->ReadRec(cut.Items[0].Cislo, added, false));
  EXPECT_EQ(added.NzvLatinsky, "%Ti");
  EXPECT_EQ(static_cast<std::int32_t>(Db->RecordCount()), before + 1);
  std::string seventeen;
  for (int i = 0; i < 17; ++i) seventeen += std::string(i ? ", " : "") + "Tilia";
  EXPECT_EQ(r.ParseTaxonShares(seventeen).Count, 15);
}

}  // namespace
}  // namespace korvi
