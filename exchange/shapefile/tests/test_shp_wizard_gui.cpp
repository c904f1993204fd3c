// The shapefile export wizard as the user meets it (offscreen): real keys page through it, the
// destination edit shows the prefix's pattern and the list the files it makes, the run writes
// them in the chosen coordinate system by levels, the choices lie in "Forms\TfrmExportToShp",
// and a source of texts only cannot pass the destination page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbaccess/JIV_DBF.h"
#include "exchange/shapefile/Ed_ExportToShp.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjText.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi::shpwizardtest {

namespace fs = std::filesystem;
using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

TEST(ShpSampleNames, PatternAndSamplesOfAPrefix) {
  std::string base;
  EXPECT_EQ(ShpDestPattern("/data/park.shp", base), "/data/park*.shp");
  EXPECT_EQ(base, "park");
  EXPECT_EQ(ShpDestPattern("/data/park*.shp", base), "/data/park*.shp") << "a pattern stays itself";
  EXPECT_EQ(ShpDestPattern("/data/park", base), "/data/park*.shp");
  EXPECT_EQ(ShpDestPattern("", base), "");
  EXPECT_EQ(ShpSampleFiles("park", false),
            (std::vector<std::string>{"park_point.shp", "park_polygon.shp", "park_polyline.shp"}));
  const auto levels = ShpSampleFiles("park", true);
  ASSERT_EQ(levels.size(), 8u);
  EXPECT_EQ(levels.front(), "park_point_1.shp");
  EXPECT_EQ(levels.back(), "park_polyline_8.shp");
}

class ShpWizard : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    RegisterJivDBF();
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Zdroj", "", true, e);
    ASSERT_TRUE(f) << e.ToString();
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin({743000, 1043000});
    p->SetIdt(TGrfIdt::Make(1, 30, 0, 1));
    ASSERT_TRUE(f->ObjectInsert(Ref<IMapObject>(p), false));
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    for (const TMapCoordF& c : TDynCoordFArray{{743000, 1043000}, {743100, 1043000}, {743100, 1043100}, {743000, 1043100}})
      a->CoordAdd(0, c);
    a->SetIdt(TGrfIdt::Make(3, 10, 0, 2));
    ASSERT_TRUE(f->ObjectInsert(Ref<IMapObject>(a), false));
    Ref<IGrfFile> t = TGrfFile::Open("DATA", "Texty", "", true, e);
    ASSERT_TRUE(t) << e.ToString();
    auto x = MakeRef<TObjText>();
    x->SetIdt(TGrfIdt::Make(4, 1, 0, 1));
    ASSERT_TRUE(t->ObjectInsert(Ref<IMapObject>(x), false));
    Script.ActiveDb = "DATA";
    Script.ActiveTable = "Zdroj";
  }
  void TearDown() override {
    SetSilentMode(false);
    ExchangeFixture::TearDown();
  }
  bool Run(const std::string& Table) {
    return TfrmProcessing::ExecuteWizard(
        [&] {
          auto c = MakeRef<TExportShpController>("DATA", Table, "");
          return new TfrmExportToShp(nullptr, c, Script.Layer());
        },
        "TfrmExportToShp");
  }
  TLayerScript Script;
};

TEST_F(ShpWizard, KeysExportByLevelsInWgs84AndTheChoicesAreKept) {
  const std::string dest = Scratch + "/park.shp";
  std::string pattern, samples;
  bool codePageOff = false;
  int coordItems = 0;
  test::WhenDialog<TfrmExportToShp>([&](TfrmExportToShp* w) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(test::KeyTarget(w), Qt::Key_Return);
    ASSERT_EQ(w->pgcProcessingOptions->currentWidget(), w->crPage2);
    codePageOff = !w->cmbCodePage->isEnabled() && w->cmbCodePage->currentIndex() == -1;
    coordItems = w->cmbCoord->count();
    w->cbeDestFileName->setFocus();
    QTest::keyClicks(w->cbeDestFileName, QString::fromStdString(dest));
    // Leaving the edit shows the pattern.
    w->cmbCoord->setFocus();
    pattern = w->cbeDestFileName->text().toStdString();
    QTest::keyClick(w->cmbCoord, Qt::Key_Down);  // WGS84
    w->chbExportByLevels->setFocus();
    QTest::keyClick(w->chbExportByLevels, Qt::Key_Space);
    samples = w->memSampleFileName->toPlainText().toStdString();
    QApplication::processEvents();
    w->grab().toImage().save(QString::fromStdString(test::BesideTestProgram("shp_export_wizard_destination.png")));
    SetSilentMode(true);
    QTest::keyClick(w->sbtNext, Qt::Key_Space);  // "Dokončit"
  });
  EXPECT_TRUE(Run("Zdroj"));
  SetSilentMode(false);
  EXPECT_TRUE(codePageOff) << "the code page comes from the settings";
  EXPECT_EQ(coordItems, 2);
  EXPECT_EQ(pattern, Scratch + "/park*.shp");
  EXPECT_EQ(samples.rfind("Ukázka cílových souborů\npark_point_1.shp", 0), 0u) << samples;
  for (const char* f : {"park_point_30.shp", "park_point_30.dbf", "park_polygon_10.shp", "park_polygon_10.prj"})
    EXPECT_TRUE(fs::exists(Scratch + "/" + f)) << f;
  EXPECT_FALSE(fs::exists(Scratch + "/park_point.shp")) << "by levels";
  std::ifstream prj(Scratch + "/park_point_30.prj");
  std::stringstream text;
  text << prj.rdbuf();
  EXPECT_NE(text.str().find("WGS"), std::string::npos) << text.str();
  const auto items = Cfg->Items();
  EXPECT_EQ(items.count("Forms\\TfrmExportToShp\\Controller|CoordType") ? items.at("Forms\\TfrmExportToShp\\Controller|CoordType") : "",
            "1");
  EXPECT_EQ(items.count("Forms\\TfrmExportToShp\\Controller|DestFileName") ? items.at("Forms\\TfrmExportToShp\\Controller|DestFileName") : "",
            dest);
}

TEST_F(ShpWizard, TextsOnlyCannotPassTheDestinationPage) {
  bool stayed = false;
  test::WhenDialog<TfrmExportToShp>([&](TfrmExportToShp* w) {
    SetSilentMode(true);
    QTest::keyClick(test::KeyTarget(w), Qt::Key_Return);
    stayed = w->pgcProcessingOptions->currentWidget() == w->crPage1;
    SetSilentMode(false);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(Run("Texty"));
  EXPECT_TRUE(stayed) << "texts do not go into shapefiles";
  EXPECT_TRUE(fs::is_empty(Scratch));
}

}  // namespace korvi::shpwizardtest
