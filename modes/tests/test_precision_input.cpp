// The precise coordinate input: typed S-JTSK, WGS84, relative and polar points read from their
// texts (refused with a Czech reason), WGS84 positions against PROJ's cs2cs, and the window
// handing the point to the active mode as a typed snap, driven by real widget events.

#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/R_CoordText.h"
#include "base/R_Jtsk.h"
#include "modes/O_Ident.h"
#include "modes/Tw_Ident.h"
#include "modes/Tw_PrecisionInput.h"
#include "modes/tests/test_ident_kit.h"

namespace korvi {
namespace {

using namespace identkit;

const TMapCoordF AC{737500, 1042500};

// --- reading the texts -----------------------------------------------------------------------

TEST(PrecisionInputTexts, TypedPointsOfEachKind) {
  struct TCase {
    const char* What;
    TPrecisionInputKind Kind;
    std::string First, Second;
    TMapAngleFormat Angle;
    TMapCoordF Want;
  };
  const std::vector<TCase> cases{
      {"grid with blanks and a comma", pikJtsk, "742 805,836", "1043009.501", afDeg, {742805.836, 1043009.501}},
      {"grid with no-break blanks", pikJtsk, "742\xC2\xA0" "805", " 1043009 ", afDeg, {742805, 1043009}},
      {"increments", pikRelative, "10", "-5,5", afDeg, {AC.Y + 10, AC.X - 5.5}},
      {"polar, 90° toward +Y", pikCylindrical, "90", "10", afDeg, {AC.Y + 10, AC.X}},
      {"polar, 0 along +X", pikCylindrical, "0", "10", afDeg, {AC.Y, AC.X + 10}},
      {"polar, 100 g is +Y", pikCylindrical, "100", "10", afGrad, {AC.Y + 10, AC.X}},
      {"polar, radians", pikCylindrical, "3,14159265358979", "2", afRad, {AC.Y, AC.X - 2}},
      {"polar, negative distance", pikCylindrical, "-90", "-10", afDeg, {AC.Y + 10, AC.X}},
  };
  for (const auto& k : cases) {
    TMapCoordF p;
    std::string error;
    ASSERT_TRUE(PrecisionInputPoint(k.Kind, k.First, k.Second, AC, k.Angle, p, error)) << k.What << ": " << error;
    EXPECT_NEAR(p.Y, k.Want.Y, 1e-6) << k.What;
    EXPECT_NEAR(p.X, k.Want.X, 1e-6) << k.What;
    EXPECT_EQ(error, "");
  }
}

TEST(PrecisionInputTexts, ALatitudeInDegreesMinutesSecondsEqualsItsDecimalForm) {
  TMapCoordF a, b, c;
  std::string error;
  ASSERT_TRUE(PrecisionInputPoint(pikWgs84, "50° 5' 15''", "14° 25' 16,68\"", AC, afDeg, a, error)) << error;
  ASSERT_TRUE(PrecisionInputPoint(pikWgs84, "50,0875", "14.4213", AC, afDeg, b, error)) << error;
  ASSERT_TRUE(WGS84ToJTSK(50.0875, 14.4213, c));
  EXPECT_NEAR(b.Y, c.Y, 1e-9);
  EXPECT_NEAR(a.Y, b.Y, 1e-6);
  EXPECT_NEAR(a.X, b.X, 1e-6);
  EXPECT_NEAR(b.Y, c.Y, 1e-9);
  EXPECT_NEAR(b.X, c.X, 1e-9);
}

TEST(PrecisionInputTexts, RefusedTextsSayWhyInCzech) {
  struct TCase {
    TPrecisionInputKind Kind;
    std::string First, Second;
    TMapAngleFormat Angle;
    std::string Error;
  };
  const std::vector<TCase> cases{
      {pikJtsk, "abc", "1", afDeg, "„abc“ v poli „Souřadnice Y“ není číslo."},
      {pikJtsk, "1", "  ", afDeg, "Pole „Souřadnice X“ je prázdné."},
      {pikJtsk, "1,2,3", "1", afDeg, "„1,2,3“ v poli „Souřadnice Y“ není číslo."},
      {pikRelative, "10000,5", "0", afDeg, "Hodnota pole „Přírůstek dY“ musí ležet mezi -10 000 a 10 000 m."},
      {pikRelative, "0", "1e9", afDeg, "Hodnota pole „Přírůstek dX“ musí ležet mezi -10 000 a 10 000 m."},
      {pikCylindrical, "801", "1", afGrad, "Hodnota pole „Úhel“ musí ležet mezi -800 a 800 g."},
      {pikCylindrical, "13", "1", afRad, "Hodnota pole „Úhel“ musí ležet mezi -12,5663 a 12,5663 rad."},
      {pikCylindrical, "0", "nan", afDeg, "„nan“ v poli „Vzdálenost“ není číslo."},
      {pikWgs84, "70", "15", afDeg, "Pole „severní šířka“: 70° leží mimo rozsah 40° až 60°."},
      {pikWgs84, "50", "30° 0'", afDeg, "Pole „východní délka“: 30° leží mimo rozsah 5° až 25°."},
      {pikWgs84, "50° a'", "15", afDeg,
       "„50° a'“ v poli „severní šířka“ nelze přečíst jako úhel (např. 50,0875 nebo 50° 5' 15'')."},
      {pikWgs84, "", "15", afDeg, "Pole „severní šířka“ je prázdné."},
  };
  for (const auto& k : cases) {
    TMapCoordF p{1, 1};
    std::string error;
    EXPECT_FALSE(PrecisionInputPoint(k.Kind, k.First, k.Second, AC, k.Angle, p, error)) << k.First;
    EXPECT_EQ(error, k.Error) << k.First << " / " << k.Second;
    EXPECT_EQ(p.Y, 0) << "a refused text gives the null point";
  }
}

TEST(PrecisionInputTexts, TheAreaIncludesItsEdgesWithinATenthOfAMillimetre) {
  EXPECT_TRUE(PrecisionInputInArea({140000, 900000}));
  EXPECT_TRUE(PrecisionInputInArea({940000.0001, 1400000.0001}));
  EXPECT_FALSE(PrecisionInputInArea({139999.999, 1000000}));
  EXPECT_FALSE(PrecisionInputInArea({500000, 1400000.001}));
  EXPECT_FALSE(PrecisionInputInArea({0, 0}));
}

// --- against PROJ ----------------------------------------------------------------------------

// The grid as the system defines it: the Krovak projection on Bessel with its seven-parameter
// shift from WGS84 (PROJ's own choice for EPSG:5514 is a three-parameter shift good to 6 m).
const char* const SystemKrovak =
    "+proj=krovak +ellps=bessel +towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.543 +units=m";

bool Cs2csOnPath() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/cs2cs").c_str(), X_OK) == 0) return true;
  return false;
}

// cs2cs from EPSG:4326 (latitude, longitude) to the grid, through a file in a private folder.
std::vector<TMapCoordF> Cs2csToGrid(const std::vector<std::pair<double, double>>& LatLon) {
  char tmpl[] = "/tmp/korvi-pi-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return {};
  const std::filesystem::path file = std::filesystem::path(dir) / "points.txt";
  {
    std::ofstream f(file);
    f.precision(17);
    for (const auto& [lat, lon] : LatLon) f << lat << ' ' << lon << " 0\n";
  }
  const std::string cmd = std::string("cs2cs -f %.6f EPSG:4326 +to ") + SystemKrovak + " '" + file.string() + "'";
  std::vector<TMapCoordF> out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) {
      double e, n;
      // Our Y is minus PROJ's easting, our X minus its northing.
      if (std::sscanf(buf, "%lf %lf", &e, &n) == 2) out.push_back({-e, -n});
    }
    pclose(p);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return out;
}

// The point typed as the window writes WGS84 (degrees, minutes and seconds to five decimals).
TMapCoordF TypedWgs(double Lat, double Lon) {
  TMapCoordF p;
  std::string error;
  EXPECT_TRUE(PrecisionInputPoint(pikWgs84, DegreesToStr(2, Lat), DegreesToStr(2, Lon), AC, afDeg, p, error)) << error;
  return p;
}

TEST(PrecisionInputWgs84, FixedPointsAgreeWithCs2csWithinFiveMillimetres) {
  // Figures printed by cs2cs -f %.4f EPSG:4326 +to <SystemKrovak>.
  struct TCase {
    double Lat, Lon;
    TMapCoordF Grid;
  };
  const std::vector<TCase> cases{{50.0875, 14.4213, {742805.9147, 1043009.5976}},
                                 {48.9, 17.1, {565816.2376, 1197139.7547}},
                                 {50.77, 15.05, {688495.1604, 973662.5860}}};
  for (const auto& k : cases) {
    const TMapCoordF p = TypedWgs(k.Lat, k.Lon);
    EXPECT_LT(std::hypot(p.Y - k.Grid.Y, p.X - k.Grid.X), 0.005) << k.Lat << " " << k.Lon;
  }
}

TEST(PrecisionInputWgs84, RandomPointsAgreeWithCs2csWithinFiveMillimetres) {
  if (!Cs2csOnPath()) GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<double> lat(48.55, 51.05), lon(12.09, 18.86);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 300; ++i) {
    // Whole hundred-thousandths of a second: what the window's text holds exactly.
    auto round = [](double d) { return std::round(d * 3600e5) / 3600e5; };
    points.push_back({round(lat(rng)), round(lon(rng))});
  }
  const auto proj = Cs2csToGrid(points);
  ASSERT_EQ(proj.size(), points.size());
  double worst = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TMapCoordF p = TypedWgs(points[i].first, points[i].second);
    worst = std::max(worst, std::hypot(p.Y - proj[i].Y, p.X - proj[i].X));
  }
  EXPECT_LT(worst, 0.005) << "worst " << worst << " m";
}

TEST(PrecisionInputWgs84, TheShownDegreesMinutesAndSecondsReadBackAsTheirValue) {
  // Values just below and above whole minutes (48.9 is 48° 53' 59,99999...'' in binary).
  std::vector<double> values{48.9, 17.1, 50.0875, 14.5 - 1e-11, 49.999999999, 12.1 + 1e-12, -16.7};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> any(-60, 60);
  for (int i = 0; i < 2000; ++i) values.push_back(any(rng));
  for (double v : values) {
    double back = 0;
    const std::string text = DegreesToStr(2, v);
    ASSERT_TRUE(TryStrToDegrees(text, back)) << text;
    EXPECT_NEAR(back, v, 0.5e-5 / 3600 + 1e-12) << text;
  }
}

// --- the window --------------------------------------------------------------------------------

// A mode that takes typed points and records them.
class TPointMode : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
  TSnapTypes CanSnap() override { return SnapBit(stClick) | SnapBit(stPrecissionInput); }
  TMapCoordF ActiveCoord() override { return Active; }
  void SnapTo(IMapWindow* W, const TMapCoordF& P, TSnapType T, const TSnapInfo& I) override {
    Snaps.push_back({P, T});
    Windows.push_back(W);
    Infos.push_back(I);
  }
  static inline TMapCoordF Active = AC;
  std::vector<std::pair<TMapCoordF, TSnapType>> Snaps;
  std::vector<IMapWindow*> Windows;
  std::vector<TSnapInfo> Infos;
};

class PrecisionInput : public TViewFixture {
protected:
  void SetUp() override {
    TViewFixture::SetUp();
    Reg->FOMD = Omd = MakeRef<TStackOmd>();
    Omd->RegisterMode(omMeasureDistance, ModeClass<TPointMode>("TOMMeasure"));
    Omd->RegisterMode(omZoom, ModeClass<TOperatingMode>("TOMZoom"));
    TPointMode::Active = AC;
    Window = new TTwPrecissionInput(Main.get());
    Window->Init();
    Window->SetProperties();
    Window->RefreshCfg();
    Gui->ToolWindows.push_back(Window);
    Window->ToolWin()->show();
    Map = OpenWindow();
    Gui->FList.SetActive(0);
  }
  void TearDown() override {
    Omd->Chain.clear();
    TViewFixture::TearDown();
  }
  TPointMode* PointMode() { return dynamic_cast<TPointMode*>(Omd->GetRunningMode(omMeasureDistance).get()); }
  // Replaces an edit's text as the user does: select all, type.
  void Type(QLineEdit* E, const QString& Text) {
    E->setFocus();
    QTest::keyClick(E, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(E, Qt::Key_Delete);
    QTest::keyClicks(E, Text);
  }
  void ChooseKind(int Index) {
    while (Window->ModeEdi->currentIndex() < Index) QTest::keyClick(Window->ModeEdi, Qt::Key_Down);
    while (Window->ModeEdi->currentIndex() > Index) QTest::keyClick(Window->ModeEdi, Qt::Key_Up);
  }
  QToolButton* Button(QAction* A) {
    return qobject_cast<QToolButton*>(Window->findChild<QToolBar*>("tbrPrecisionInput")->widgetForAction(A));
  }
  void ClickMake() {
    Window->UpdateControls();
    QTest::mouseClick(Button(Window->A_PIMake), Qt::LeftButton);
  }

  Ref<TStackOmd> Omd;
  TTwPrecissionInput* Window = nullptr;
  TMapWindow* Map = nullptr;
};

TEST_F(PrecisionInput, EveryKindShowsItsFieldNamesWhole) {
  struct TCase {
    TPrecisionInputKind Kind;
    const char* A;
    const char* B;
  };
  for (const TCase& c : {TCase{pikJtsk, "Souřadnice Y", "Souřadnice X"}, TCase{pikWgs84, "severní šířka", "východní délka"},
                         TCase{pikRelative, "Přírůstek dY", "Přírůstek dX"}, TCase{pikCylindrical, "Úhel", "Vzdálenost"}}) {
    SCOPED_TRACE(c.A);
    Window->SetKind(c.Kind);
    for (auto [label, text] : {std::pair{Window->AName, c.A}, std::pair{Window->BName, c.B}}) {
      EXPECT_EQ(label->text().toStdString(), text);
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << "cut: " << text;
    }
  }
}

TEST_F(PrecisionInput, ATypedGridPointGoesToTheActiveModeAsATypedSnap) {
  Omd->ModeActivate(omMeasureDistance, ModeNoAction);
  Window->UpdateControls();
  EXPECT_EQ(Window->CursorEdi->text().toStdString(), CoordToText(AC, cfJTSKmm, "[%s, %s]"));
  ChooseKind(pikRelative);
  ChooseKind(pikJtsk);
  EXPECT_EQ(Window->edtA->text().toStdString(), "737 500,000") << "a change of kind fills in the active point";
  Window->UpdateControls();
  EXPECT_EQ(Window->Refusal(), "Zadaný bod je totožný s aktivním bodem režimu.") << "which is no new point";
  EXPECT_FALSE(Window->A_PIMake->isEnabled());

  Type(Window->edtA, "737 510,25");
  Type(Window->edtB, "1042490.5");
  Window->UpdateControls();
  EXPECT_TRUE(Window->A_PIMake->isEnabled()) << Window->Refusal();
  EXPECT_FALSE(Window->lblRefusal->isVisibleTo(Window));
  ClickMake();
  ASSERT_EQ(PointMode()->Snaps.size(), 1u);
  EXPECT_NEAR(PointMode()->Snaps[0].first.Y, 737510.25, 1e-9);
  EXPECT_NEAR(PointMode()->Snaps[0].first.X, 1042490.5, 1e-9);
  EXPECT_EQ(PointMode()->Snaps[0].second, stPrecissionInput);
  EXPECT_EQ(PointMode()->Windows[0], static_cast<IMapWindow*>(Map));
  EXPECT_EQ(PointMode()->Infos[0].Layer, ltNone);
}

TEST_F(PrecisionInput, RelativeAndPolarKindsStartFromTheActivePoint) {
  Omd->ModeActivate(omMeasureDistance, ModeNoAction);
  ChooseKind(pikRelative);
  EXPECT_EQ(Window->AName->text().toStdString(), "Přírůstek dY");
  EXPECT_EQ(Window->edtA->text().toStdString(), "0,000");
  Type(Window->edtA, "-2,5");
  ClickMake();
  ChooseKind(pikCylindrical);
  EXPECT_EQ(Window->AName->text().toStdString(), "Úhel");
  EXPECT_EQ(Window->AUnits->text().toStdString(), "°");
  EXPECT_TRUE(Window->AngleFormatMnu()->isEnabled());
  Type(Window->edtA, "90");
  Type(Window->edtB, "10");
  ClickMake();
  ASSERT_EQ(PointMode()->Snaps.size(), 2u);
  EXPECT_NEAR(PointMode()->Snaps[0].first.Y, AC.Y - 2.5, 1e-9);
  EXPECT_NEAR(PointMode()->Snaps[1].first.Y, AC.Y + 10, 1e-9);
  EXPECT_NEAR(PointMode()->Snaps[1].first.X, AC.X, 1e-9);
}

TEST_F(PrecisionInput, TheWgs84KindShowsTheActivePointWhichReadsBackAsTheSamePoint) {
  Omd->ModeActivate(omMeasureDistance, ModeNoAction);
  Window->UpdateControls();
  ChooseKind(pikWgs84);
  EXPECT_FALSE(Window->edtA->isVisibleTo(Window));
  EXPECT_TRUE(Window->edtLatitude->isVisibleTo(Window));
  EXPECT_EQ(Window->AName->text().toStdString(), "severní šířka");
  double lat = 0, lon = 0;
  ASSERT_TRUE(JTSKToWGS84(AC, lat, lon));
  EXPECT_EQ(Window->edtLatitude->text().toStdString(), DegreesToStr(2, lat));
  Window->UpdateControls();
  EXPECT_EQ(Window->Refusal(), "Zadaný bod je totožný s aktivním bodem režimu.");
  Type(Window->edtLatitude, "49,5");
  Type(Window->edtLongitude, "17");
  ClickMake();
  TMapCoordF want;
  ASSERT_TRUE(WGS84ToJTSK(49.5, 17, want));
  ASSERT_EQ(PointMode()->Snaps.size(), 1u);
  EXPECT_NEAR(PointMode()->Snaps[0].first.Y, want.Y, 1e-9);
}

TEST_F(PrecisionInput, AnAngleFormatChangeConvertsThePolarAngle) {
  Omd->ModeActivate(omMeasureDistance, ModeNoAction);
  ChooseKind(pikCylindrical);
  Type(Window->edtA, "90");
  Type(Window->edtB, "10");
  Window->SetAngleFormat(safGrad);
  EXPECT_EQ(Window->edtA->text().toStdString(), "100,0");
  EXPECT_EQ(Window->edtB->text().toStdString(), "10,000");
  EXPECT_EQ(Window->AUnits->text().toStdString(), "g");
  ClickMake();
  ASSERT_EQ(PointMode()->Snaps.size(), 1u);
  EXPECT_NEAR(PointMode()->Snaps[0].first.Y, AC.Y + 10, 1e-9) << "100 g and 10 m lie 10 m in +Y";
  ChooseKind(pikJtsk);
  EXPECT_FALSE(Window->AngleFormatMnu()->isEnabled());
}

TEST_F(PrecisionInput, RefusalsDisableTheCommandAndSayWhy) {
  struct TCase {
    const char* What;
    std::function<void()> Arrange;
    std::string Refusal;
  };
  const std::vector<TCase> cases{
      {"no mode runs", [] {}, "Neběží žádný režim, který by bod převzal."},
      {"zoom takes no typed points", [this] { Omd->ModeActivate(omZoom, ModeNoAction); },
       "Režim „Lupa“ nepřijímá přesně zadané body."},
      {"latitude 70", [this] {
         Omd->ModeActivate(omMeasureDistance, ModeNoAction);
         ChooseKind(pikWgs84);
         Type(Window->edtLatitude, "70");
         Type(Window->edtLongitude, "15");
       },
       "Pole „severní šířka“: 70° leží mimo rozsah 40° až 60°."},
      {"outside the area", [this] {
         Omd->ModeActivate(omMeasureDistance, ModeNoAction);
         Type(Window->edtA, "100");
       },
       "Bod leží mimo území, kde lze body zadávat (Y 140 000 až 940 000 m, X 900 000 až 1 400 000 m)."},
      {"not a number", [this] {
         Omd->ModeActivate(omMeasureDistance, ModeNoAction);
         Type(Window->edtB, "1042x");
       },
       "„1042x“ v poli „Souřadnice X“ není číslo."},
      {"no map window", [this] {
         Omd->ModeActivate(omMeasureDistance, ModeNoAction);
         Type(Window->edtA, "737510");
         Gui->FList.SetActive(-1);
       },
       "Není aktivní žádné mapové okno."},
  };
  for (const auto& k : cases) {
    Omd->Chain.clear();
    Gui->FList.SetActive(0);
    ChooseKind(pikJtsk);
    Type(Window->edtA, "737600");
    Type(Window->edtB, "1042600");
    k.Arrange();
    Window->UpdateControls();
    EXPECT_FALSE(Window->A_PIMake->isEnabled()) << k.What;
    EXPECT_EQ(Window->Refusal(), k.Refusal) << k.What;
    EXPECT_EQ(Window->lblRefusal->text().toStdString(), k.Refusal) << k.What;
    EXPECT_EQ(Window->A_PIMake->toolTip().toStdString(), k.Refusal) << k.What;
    ClickMake();
    if (TPointMode* m = PointMode()) {
      EXPECT_TRUE(m->Snaps.empty()) << k.What;
    }
  }
}

TEST_F(PrecisionInput, InTheDefinitionEditorPointsAreLocalAndAnywhere) {
  Gui->DefinitionKind = 1;
  TPointMode::Active = TMapCoordF{1000010, 1000020};
  Omd->ModeActivate(omMeasureDistance, ModeNoAction);
  Window->UpdateControls();
  EXPECT_EQ(Window->CursorEdi->text().toStdString(), CoordToText({10, 20}, cfJTSKmm, "[%s, %s]"));
  EXPECT_FALSE(Window->A_PiShow->isVisible()) << "the editor's map shows no positions";
  Type(Window->edtA, "0");
  Type(Window->edtB, "0");
  ClickMake();
  ASSERT_EQ(PointMode()->Snaps.size(), 1u);
  EXPECT_NEAR(PointMode()->Snaps[0].first.Y, 1000000, 1e-9);
  EXPECT_NEAR(PointMode()->Snaps[0].first.X, 1000000, 1e-9);
}

TEST_F(PrecisionInput, ShowingAPositionHandsTheLocalisationACrossWithItsLabel) {
  Omd->ModeActivate(omMeasureDistance, ModeNoAction);
  Window->UpdateControls();
  EXPECT_FALSE(Window->A_PiShow->isVisible()) << "hidden while no localisation is plugged in";
  std::vector<std::pair<std::string, Ref<IGrfObject>>> shown;
  Window->Localize = [&](const std::string& Caption, const Ref<IGrfObject>& Obj) { shown.push_back({Caption, Obj}); };
  Type(Window->edtA, "737510");
  Type(Window->edtB, "1042490,5");
  Window->UpdateControls();
  ASSERT_TRUE(Window->A_PiShow->isVisible());
  QTest::mouseClick(Button(Window->A_PiShow), Qt::LeftButton);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "přesné zadání");
  auto line = QueryInterface<IGrfLine>(shown[0].second);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->GetLabelText(0), "X: 737510 m\rY: 1042490,5 m") << "the labels keep their order";
  const TMapRectF r = shown[0].second->Rect(0);
  EXPECT_NEAR(MapRectCentre(r).Y, 737510, 1e-9);
  EXPECT_NEAR(MapRectCentre(r).X, 1042490.5, 1e-9);
  EXPECT_TRUE(PointMode()->Snaps.empty()) << "showing hands nothing over";
}

TEST_F(PrecisionInput, ATypedPointIdentifiesInTheIdentificationMode) {
  RegisterIdentModes(*Omd);
  Reg->FIdent = MakeRef<TIdentMgr>();
  auto layer = MakeRef<TIdentLayer>();
  layer->Found = {IdentObject(ltGrf, TGrfIdt::Make(2, 1, 0, 1), TMapCoordF{737510, 1042490})};
  Layers->Layers[ltGrf] = layer;
  Layers->Order = {ltGrf};
  Omd->ModeActivate(omIdent, ModeNoAction);
  Type(Window->edtA, "737510");
  Type(Window->edtB, "1042490");
  ClickMake();
  auto ident = QueryInterface<IOMIdent>(Omd->GetRunningMode(omIdent));
  ASSERT_TRUE(ident);
  EXPECT_EQ(ident->ObjCount(), 1);
  EXPECT_EQ(ident->FetchLastActionName().rfind("Souřadnice [Y 737", 0), 0u) << ident->FetchLastActionName();
}

TEST_F(PrecisionInput, TheControlSizeScalesTheRows) {
  EXPECT_EQ(Window->edtA->width(), 90);
  EXPECT_EQ(Window->edtLatitude->width(), 110);
  ViewCfg->Size = 150;
  Window->RefreshCfg();
  EXPECT_EQ(Window->edtA->width(), 135);
  EXPECT_EQ(Window->edtA->height(), 28);
  EXPECT_EQ(Window->ModeEdi->width(), 165);
  EXPECT_EQ(Window->edtA->font().pointSize(), 12);
  ViewCfg->Size = 100;
  Window->RefreshCfg();
  EXPECT_EQ(Window->edtA->width(), 90) << "back from the base size, not from the scaled one";
}

TEST_F(PrecisionInput, TheKindAndValuesRoundTripAndHidingEndsADependentMode) {
  ChooseKind(pikRelative);
  Type(Window->edtA, "12,5");
  Type(Window->edtB, "-3");
  auto store = MakeRef<TMemCfgStorage>();
  Window->SaveConfiguration(store, "ToolWins\\TTwPrecissionInput");
  EXPECT_EQ(store->ReadInteger("ToolWins\\TTwPrecissionInput", "Mode", -1), pikRelative);
  EXPECT_EQ(store->ReadString("ToolWins\\TTwPrecissionInput", "A", ""), "12.5");
  ChooseKind(pikJtsk);
  Window->LoadConfiguration(store, "ToolWins\\TTwPrecissionInput");
  EXPECT_EQ(Window->Kind(), pikRelative);
  EXPECT_EQ(Window->edtA->text().toStdString(), "12,500");
  EXPECT_EQ(Window->edtB->text().toStdString(), "-3,000");
  EXPECT_EQ(Window->ToolWin()->windowTitle().toStdString(), "Přesné zadání");

  Window->ToolWin()->show();
  Window->SetDependentModes(ModeBit(omMeasureDistance));
  Omd->ModeActivate(omMeasureDistance, ModeNoAction);
  Window->ToolWin()->hide();
  EXPECT_FALSE(Omd->GetIsRunning(omMeasureDistance));
}

}  // namespace
}  // namespace korvi
