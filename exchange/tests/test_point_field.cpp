// The point-field text import: the line grammar (separators, decimal marks, units, the swap and
// WGS84 positions, the latter against PROJ's cs2cs), the run on the engine (more than 65 535
// points counted, the joined line or area with or without its points, labels of the last
// characters, one undoable archive step) and the dialog's refusals before a run.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "archive/M_Archive.h"
#include "exchange/Dlg_ImportGrfFromTxt.h"
#include "exchange/PointFieldImport.h"
#include "exchange/PointFieldText.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;

TEST(PointFieldLine, TheGrammarOfALine) {
  struct Case {
    const char* Line;
    char Separator;
    TPointFieldUnit Unit;
    bool Swap;
    TPointFieldLineKind Kind;
    const char* Id;
    double Y, X;
  } cases[] = {
      // A run of separators is one; "," and "." both mark decimals.
      {"12;;100,5;200.25", ';', pfuMetre, false, pflPoint, "12", 100.5, 200.25},
      // A blank field reads as 0: the line is skipped.
      {"12; ;100;200", ';', pfuMetre, false, pflZero, "12", 0, 0},
      // Signs are dropped; the swap exchanges the columns.
      {"7 -612.5 -940.25", ' ', pfuMetre, false, pflPoint, "7", 612.5, 940.25},
      {"7 -612.5 -940.25", ' ', pfuMetre, true, pflPoint, "7", 940.25, 612.5},
      {"A 61250 94025", ' ', pfuCentimetre, false, pflPoint, "A", 612.5, 940.25},
      {"A 61250 94025", ' ', pfuMillimetre, false, pflPoint, "A", 61.25, 94.025},
      {"T1\t612.5\t940.25", '\t', pfuMetre, false, pflPoint, "T1", 612.5, 940.25},
      // Blanks and control characters around the line go; fields after the third are ignored.
      {"  B2 1 2 3 4\r", ' ', pfuMetre, false, pflPoint, "B2", 1, 2},
      // A leading separator gives an empty identifier.
      {";5;6", ';', pfuMetre, false, pflPoint, "", 5, 6},
      // Two fields, or a trailing separator with nothing after it, are too few.
      {"12 100", ' ', pfuMetre, false, pflShort, "", 0, 0},
      {"12;100;", ';', pfuMetre, false, pflShort, "", 0, 0},
      {"", ' ', pfuMetre, false, pflShort, "", 0, 0},
      // Text that is not a number in whole, and a thousands separator, read as 0.
      {"9 12a 5", ' ', pfuMetre, false, pflZero, "9", 0, 0},
      {"9 1.000,5 5", ' ', pfuMetre, false, pflZero, "9", 0, 0},
      {"9 nan 5", ' ', pfuMetre, false, pflZero, "9", 0, 0},
      {"9 0 5", ' ', pfuMetre, false, pflZero, "9", 0, 0},
      {"9 +3 5", ' ', pfuMetre, false, pflPoint, "9", 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    TPointFieldFormat f;
    f.Separator = c.Separator;
    f.Unit = c.Unit;
    f.SwapXY = c.Swap;
    const TPointFieldLine l = ParsePointFieldLine(c.Line, f);
    EXPECT_EQ(l.Kind, c.Kind);
    if (c.Kind == pflShort) continue;
    EXPECT_EQ(l.Id, c.Id);
    if (c.Kind != pflPoint) continue;
    EXPECT_DOUBLE_EQ(l.Point.Y, c.Y);
    EXPECT_DOUBLE_EQ(l.Point.X, c.X);
  }
  EXPECT_EQ(PointFieldLabel("PB-00123", 3), "123");
  EXPECT_EQ(PointFieldLabel("PB", 3), "PB");
  EXPECT_EQ(PointFieldLabel("PB-00123", 0), "PB-00123");
  EXPECT_EQ(CollapseSeparators(";;a;;;b;", ';'), ";a;b;");
}

std::vector<std::pair<double, double>> PfCs2cs(const std::vector<std::pair<double, double>>& LatLon) {
  // The grid as PROJ defines it with the seven-parameter shift (east and north, both negative).
  const std::string path = ::testing::TempDir() + "pf_cs2cs.txt";
  {
    std::ofstream f(path);
    f.precision(17);
    for (const auto& [la, lo] : LatLon) f << lo << ' ' << la << " 0\n";
  }
  const std::string cmd =
      "cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=krovak +ellps=bessel "
      "+towgs84=570.69,85.69,462.84,4.99821,1.58676,5.2611,3.543 +units=m '" + path + "'";
  std::vector<std::pair<double, double>> out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    double a, b;
    while (std::fgets(buf, sizeof buf, p))
      if (std::sscanf(buf, "%lf %lf", &a, &b) == 2) out.push_back({a, b});
    ::pclose(p);
  }
  return out;
}

TEST(PointFieldLine, WgsPositionsLandWhereCs2csPutsThem) {
  TPointFieldFormat f;
  f.Coord = pfcWGS84;
  // Latitude first; the swapped file gives longitude first; both decimal marks.
  const TPointFieldLine a = ParsePointFieldLine("P1 50.08 14.42", f);
  ASSERT_EQ(a.Kind, pflPoint);
  f.SwapXY = true;
  const TPointFieldLine b = ParsePointFieldLine("P2;14,42;50,08", TPointFieldFormat{';', pfcWGS84, pfuMetre, true});
  ASSERT_EQ(b.Kind, pflPoint);
  EXPECT_NEAR(a.Point.Y, b.Point.Y, 1e-9);
  EXPECT_NEAR(a.Point.X, b.Point.X, 1e-9);
  // Longitude first without the swap is refused, and so is a position off the grid.
  f.SwapXY = false;
  const TPointFieldLine c = ParsePointFieldLine("P1 14.42 50.08", f);
  EXPECT_EQ(c.Kind, pflRefused);
  EXPECT_EQ(c.Id, "P1");
  EXPECT_EQ(ParsePointFieldLine("P3 61 14", f).Kind, pflRefused);
  if (std::system("command -v cs2cs >/dev/null 2>&1") != 0) GTEST_SKIP() << "PROJ's cs2cs is not installed";
  const std::vector<std::pair<double, double>> pts = {{50.08, 14.42}, {49.19, 16.61}, {50.77, 15.06}, {48.97, 14.47}};
  const auto proj = PfCs2cs(pts);
  ASSERT_EQ(proj.size(), pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const std::string line = "Q " + std::to_string(pts[i].first) + " " + std::to_string(pts[i].second);
    const TPointFieldLine l = ParsePointFieldLine(line, f);
    ASSERT_EQ(l.Kind, pflPoint) << line;
    // Our Y is minus PROJ's easting, our X minus its northing.
    EXPECT_LT(std::hypot(l.Point.Y + proj[i].first, l.Point.X + proj[i].second), 0.005) << line;
  }
}

class PointFieldRun : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Archive_ = MakeRef<TArchiveMgr>();
    Registry->SetArchive(Archive_);
    Archive_->Activate();
    SetSilentMode(true);
    TJivError e;
    Dest = TGrfFile::Open("DATA", "Park", "", true, e);
    ASSERT_TRUE(Dest) << e.ToString();
    Site.ActiveFile = [this](std::string& Db, std::string& Table, std::string& Pw) {
      Db = "DATA";
      Table = "Park";
      Pw.clear();
      return Dest;
    };
    // The application numbers the objects as the file's next free numbers.
    Site.MakeNewIdt = [this](const Ref<IGrfObject>& O, std::string& Log) {
      if (Refuse) {
        Log = "Číslo nelze přidělit";
        return false;
      }
      O->SetNumber(Dest->FreeIdtNumber(O->Idt()));
      return O->Number() != 0;
    };
  }
  void TearDown() override {
    Dest = nullptr;
    Registry->SetArchive(nullptr);
    Archive_ = nullptr;
    ExchangeFixture::TearDown();
  }
  std::string File(const std::string& Text) {
    const std::string p = Scratch + "/body.txt";
    std::ofstream(p, std::ios::binary) << Text;
    return p;
  }
  std::vector<Ref<IGrfObject>> Objects(TGrfKind Kind) {
    std::vector<Ref<IGrfObject>> r;
    const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) {
      if (O->Kind() == Kind) r.push_back(O);
    };
    Dest->ReadObjects(pmNone, "", proc);
    return r;
  }
  Ref<TArchiveMgr> Archive_;
  Ref<IGrfFile> Dest;
  TPointFieldSite Site;
  bool Refuse = false;
};

TEST_F(PointFieldRun, MoreThan65535PointsAreCountedRight) {
  // 70 000 points joined without the points themselves (writing as many objects would take the
  // engine minutes), then a line with two fields, which is read and counted, nothing made of it.
  std::string text;
  const int n = 70000;
  for (int i = 1; i <= n; ++i) text += "B" + std::to_string(i) + " " + std::to_string(700000 + i) + ".5 1040000\n";
  text += "Z 700000\n";
  TPointFieldImport imp(Site);
  TPointFieldOptions o;
  o.FileName = File(text);
  o.Level = 10;
  o.Join = true;
  o.NoPoints = true;
  ASSERT_TRUE(imp.Run(o)) << imp.Refusal();
  EXPECT_EQ(imp.Processed(), static_cast<std::uint32_t>(n + 1));
  EXPECT_EQ(imp.Created(), 0u);
  EXPECT_TRUE(Objects(okPoint).empty());
  // A line of more vertices than an element holds is not made (and said so), nor half written.
  EXPECT_FALSE(imp.Joined());
  EXPECT_TRUE(Objects(okLine).empty());
  // With a part of them it is.
  text.clear();
  for (int i = 1; i <= 65535; ++i) text += "B" + std::to_string(i) + " " + std::to_string(700000 + i) + " 1040000\n";
  o.FileName = File(text);
  ASSERT_TRUE(imp.Run(o));
  EXPECT_EQ(imp.Processed(), 65535u);
  EXPECT_TRUE(imp.Joined());
  const auto lines = Objects(okLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(QueryInterface<IGrfLine>(lines[0])->GetElement(0).size(), 65535u);
}

TEST_F(PointFieldRun, TheJoinedLineRunsThroughThePointsInFileOrder) {
  TPointFieldImport imp(Site);
  TPointFieldOptions o;
  o.FileName = File("a 10 20\nb 30 20\nc 30 40\n");
  o.Level = 10;
  o.Join = true;
  o.NoPoints = true;
  ASSERT_TRUE(imp.Run(o));
  EXPECT_EQ(imp.Created(), 0u);
  EXPECT_TRUE(Objects(okPoint).empty());
  const auto lines = Objects(okLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->Level(), 10);
  const Ref<IGrfLine> l = QueryInterface<IGrfLine>(lines[0]);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->GetElement(0), (TDynCoordFArray{{10, 20}, {30, 20}, {30, 40}}));
}

TEST_F(PointFieldRun, PointsWithLabelsTemplatesAndTheJoinedArea) {
  TPointFieldImport imp(Site);
  auto tpl = MakeRef<TObjPoint>();
  tpl->SetAttributeByKind(akPointDefNumber, TVariant(6));
  imp.Templates[0] = tpl;
  TPointFieldOptions o;
  o.FileName = File("PB-00123 612.5 940.25\nPB-00124 613.5 940.25\r\nPB-00125 613.5 941.25\n");
  o.Level = 20;
  o.IdChars = 3;
  o.Join = true;
  o.JoinArea = true;
  o.UseSpecif = true;
  o.Specif = 4;
  ASSERT_TRUE(imp.Run(o));
  EXPECT_EQ(imp.Processed(), 3u);
  EXPECT_EQ(imp.Created(), 3u);
  const auto points = Objects(okPoint);
  ASSERT_EQ(points.size(), 3u);
  std::set<std::string> labels;
  for (const Ref<IGrfObject>& p : points) {
    labels.insert(p->GetLabelText(0));
    EXPECT_EQ(p->Level(), 20);
    EXPECT_EQ(p->Specif(), 4);
    EXPECT_EQ(p->GetAttributeByKind(akPointDefNumber).AsInteger(), 6);
  }
  EXPECT_EQ(labels, (std::set<std::string>{"123", "124", "125"}));
  const auto areas = Objects(okArea);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(QueryInterface<IGrfArea>(areas[0])->GetElement(0).size(), 3u);
}

TEST_F(PointFieldRun, TooFewPointsForTheJoinedObjectAndRefusedNumbersMakeNothing) {
  struct Case {
    const char* Text;
    bool Area;
    bool Refuse;
    std::uint32_t Created;
    std::size_t Lines, Areas;
  } cases[] = {
      {"1 10 20\n", false, false, 1, 0, 0},           // one point: no line
      {"1 10 20\n2 11 20\n", true, false, 2, 0, 0},   // two points: no area
      {"1 10 20\n2 11 20\n", false, false, 2, 1, 0},  // two points: a line
      {"1 10 20\n2 11 20\n", false, true, 0, 0, 0},   // the application gives no numbers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    for (TGrfKind k : {okPoint, okLine, okArea})
      for (const Ref<IGrfObject>& o : Objects(k)) ASSERT_TRUE(Dest->ObjectDelete(o->Idt()));
    Refuse = c.Refuse;
    TPointFieldImport imp(Site);
    TPointFieldOptions o;
    o.FileName = File(c.Text);
    o.Level = 10;
    o.Join = true;
    o.JoinArea = c.Area;
    ASSERT_TRUE(imp.Run(o));
    EXPECT_EQ(imp.Created(), c.Created);
    EXPECT_EQ(Objects(okPoint).size(), c.Created);
    EXPECT_EQ(Objects(okLine).size(), c.Lines);
    EXPECT_EQ(Objects(okArea).size(), c.Areas);
  }
}

TEST_F(PointFieldRun, TheRunIsOneStepThatUndoRemovesWhole) {
  TPointFieldImport imp(Site);
  TPointFieldOptions o;
  o.FileName = File("1 10 20\n2 11 20\n3 12 20\n");
  o.Level = 10;
  o.Join = true;
  ASSERT_TRUE(imp.Run(o));
  EXPECT_EQ(Objects(okPoint).size(), 3u);
  EXPECT_EQ(Objects(okLine).size(), 1u);
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_NE(Archive_->UndoCaption().find(PointFieldImportCaption), std::string::npos) << Archive_->UndoCaption();
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  EXPECT_TRUE(Objects(okPoint).empty());
  EXPECT_TRUE(Objects(okLine).empty());
  EXPECT_FALSE(Archive_->CanUndo());
  // Without an active file or with a file that does not open nothing starts.
  TPointFieldSite none = Site;
  none.ActiveFile = [](std::string&, std::string&, std::string&) { return Ref<IGrfFile>(); };
  TPointFieldImport noFile(none);
  EXPECT_FALSE(noFile.Run(o));
  EXPECT_EQ(noFile.Refusal(), "Není k dispozici aktivní grafický soubor!");
  o.FileName = Scratch + "/chybi.txt";
  EXPECT_FALSE(imp.Run(o));
  EXPECT_EQ(imp.Refusal(), "Chyba otevření vstupního souboru !");
  EXPECT_FALSE(Archive_->CanUndo());
}

// ---- the dialog --------------------------------------------------------------------------------

class TTestPointFieldDlg : public TImportGrfFromTxtDlg {
public:
  using TImportGrfFromTxtDlg::TImportGrfFromTxtDlg;
  std::vector<std::string> Warnings, Errors, Questions;
  bool Answer = false;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  bool AskQuestion(const std::string& Text) override {
    Questions.push_back(Text);
    return Answer;
  }
};

TEST_F(PointFieldRun, TheDialogRefusesBeforeARun) {
  // Level 10 allows points, 20 lines only, 30 points with a primary database.
  Site.WorkLevels = [] { return tGrfLevelRecs{{10, "Body"}, {20, "Linie"}, {30, "Stromy"}}; };
  Site.LevelKinds = [](std::uint16_t L) -> TDroKinds { return L == 20 ? KindBit(okLine) : KindBit(okPoint); };
  Site.PrimaryDatabase = [](std::uint16_t L) { return L == 30; };
  const std::string file = File("1 10 20\n");
  struct Case {
    const char* What;
    std::function<void(TTestPointFieldDlg&)> Set;
    bool Forbid;  // levels with a primary database are refused
    const char* Warning;
    std::size_t Questions;
  } cases[] = {
      {"no file", [](TTestPointFieldDlg& D) { D.fneVstup->clear(); }, false, "Vstupní soubor není zadán !", 0},
      {"missing file", [this](TTestPointFieldDlg& D) { D.fneVstup->setText(QString::fromStdString(Scratch + "/x.txt")); },
       false, "Neplatný vstupní soubor !", 0},
      {"no level", [](TTestPointFieldDlg& D) { D.cmbLevel->setCurrentIndex(0); }, false, "Vrstva není zadána !", 0},
      {"no points on 20", [](TTestPointFieldDlg& D) { D.cmbLevel->setCurrentIndex(2); }, false,
       "Zvolená vrstva nemá povolen druh bod !", 0},
      {"no area on 10",
       [](TTestPointFieldDlg& D) {
         D.chbSpojit->setChecked(true);
         D.rbtPlocha->setChecked(true);
       },
       false, "Zvolená vrstva nemá povolen druh plocha !", 0},
      {"primary database refused", [](TTestPointFieldDlg& D) { D.cmbLevel->setCurrentIndex(3); }, true,
       "Zvolená vrstva obsahuje primární databázi!\rImport není povolen!", 0},
      {"primary database asked, answered no", [](TTestPointFieldDlg& D) { D.cmbLevel->setCurrentIndex(3); }, false, "", 1},
      {"no separator", [](TTestPointFieldDlg& D) { D.edtSepar->clear(); }, false,
       "Oddělovač sloupců vstupního souboru není zadán !", 0},
      {"code 0", [](TTestPointFieldDlg& D) { D.rbtAscii->setChecked(true); }, false, "Chybný kód ASCII !", 0},
      {"no id count", [](TTestPointFieldDlg& D) { D.chbOprID->setChecked(true); }, false, "Není zadán počet znaků ID !", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TTestPointFieldDlg d(nullptr, Site, true, c.Forbid);
    d.FormShow();
    ASSERT_EQ(d.cmbLevel->count(), 4);
    EXPECT_EQ(d.cmbLevel->itemText(1).toStdString(), "10 .. Body");
    d.fneVstup->setText(QString::fromStdString(file));
    d.cmbLevel->setCurrentIndex(1);
    c.Set(d);
    d.btnStartClick();
    if (*c.Warning)
      EXPECT_EQ(d.Warnings, std::vector<std::string>{c.Warning});
    else
      EXPECT_TRUE(d.Warnings.empty());
    EXPECT_EQ(d.Questions.size(), c.Questions);
    EXPECT_EQ(d.Import().Processed(), 0u);
    EXPECT_TRUE(d.btnStart->isEnabled());
  }
  EXPECT_TRUE(Objects(okPoint).empty());
  // All set: the run reads the file with the separator given by its code.
  TTestPointFieldDlg d(nullptr, Site, true, false);
  d.FormShow();
  d.fneVstup->setText(QString::fromStdString(File("1\t10\t20\n2\t11,5\t20\n")));
  d.cmbLevel->setCurrentIndex(1);
  d.rbtAscii->setChecked(true);
  d.edtAscii->setValue(9);
  d.btnStartClick();
  EXPECT_TRUE(d.Warnings.empty());
  EXPECT_EQ(d.Import().Created(), 2u);
  EXPECT_EQ(Objects(okPoint).size(), 2u);
}

TEST_F(PointFieldRun, TheDialogsEnablingRulesAndStoredChoices) {
  TTestPointFieldDlg d(nullptr, Site, true, false);
  d.FormShow();
  EXPECT_FALSE(d.edtSpecifikace->isEnabled());
  EXPECT_FALSE(d.rbtLinie->isEnabled());
  EXPECT_FALSE(d.sbtLinie->isEnabled());
  EXPECT_FALSE(d.edtAscii->isEnabled());
  EXPECT_FALSE(d.edtPocID->isEnabled());
  d.chbSpojit->setChecked(true);
  EXPECT_TRUE(d.rbtLinie->isEnabled());
  EXPECT_TRUE(d.sbtLinie->isEnabled());
  EXPECT_FALSE(d.sbtPlocha->isEnabled());
  d.rbtPlocha->setChecked(true);
  EXPECT_FALSE(d.sbtLinie->isEnabled());
  EXPECT_TRUE(d.sbtPlocha->isEnabled());
  d.rbtAscii->setChecked(true);
  EXPECT_TRUE(d.edtAscii->isEnabled());
  EXPECT_FALSE(d.edtSepar->isEnabled());
  d.cmbTypSour->setCurrentIndex(pfcWGS84);
  ASSERT_EQ(d.cmbPresnost->count(), 1);
  EXPECT_EQ(d.cmbPresnost->itemText(0).toStdString(), "stupně");
  d.edtAscii->setValue(9);
  d.fneVstup->setText("/data/body.txt");
  d.sbtBodClick(1);
  ASSERT_TRUE(d.Import().Templates[1]);
  d.Import().Templates[1]->SetAttributeByKind(akLineColor, TVariant(3));
  d.StoreOptions();
  TTestPointFieldDlg back(nullptr, Site, true, false);
  back.RestoreOptions();
  EXPECT_EQ(back.fneVstup->text().toStdString(), "/data/body.txt");
  EXPECT_TRUE(back.chbSpojit->isChecked());
  EXPECT_TRUE(back.rbtPlocha->isChecked());
  EXPECT_TRUE(back.rbtAscii->isChecked());
  EXPECT_EQ(back.edtAscii->value(), 9);
  EXPECT_EQ(back.cmbTypSour->currentIndex(), pfcWGS84);
  EXPECT_EQ(back.cmbPresnost->currentText().toStdString(), "stupně");
  ASSERT_TRUE(back.Import().Templates[1]);
  EXPECT_EQ(back.Import().Templates[1]->GetAttributeByKind(akLineColor).AsInteger(), 3);
  EXPECT_FALSE(back.Import().Templates[0]);
  const TPointFieldOptions o = back.Options();
  EXPECT_EQ(o.Format.Separator, '\t');
  EXPECT_EQ(o.Format.Coord, pfcWGS84);
  EXPECT_TRUE(o.Join && o.JoinArea);
}

}  // namespace
}  // namespace korvi
