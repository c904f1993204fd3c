// The shapefile import into the active file on the engine: files of GDAL's ogr2ogr in every shape
// type come in as points, lines and areas (holes as holes, null shapes warned about and left
// out), the templates give the objects their display attributes, the numbering methods, the
// application's refusals and numbers, the whole import as one step of the change archive that
// undo removes, and the options in the wizard's section. Then the wizard offscreen: the levels
// it offers for the file's kind, the refused shape types, the unit of WGS84 files and the right
// of the free numbering.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "archive/M_Archive.h"
#include "exchange/shapefile/Ed_ImportShpToGrf.h"
#include "exchange/shapefile/T_ImportShpToGrfController.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

bool ShpImpHaveGdal() { return std::system("command -v ogr2ogr >/dev/null 2>&1") == 0; }

std::string ShpImpRun(const std::string& Cmd) {
  std::string out;
  if (FILE* p = ::popen((Cmd + " 2>&1").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

class ShpImport : public ExchangeFixture {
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
    auto levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(10, "Body");
    levels->AddLevel(20, "Plochy");
    ASSERT_TRUE(Dest->ObjectWrite(levels, true));
  }
  void TearDown() override {
    Dest = nullptr;
    Registry->SetArchive(nullptr);
    Archive_ = nullptr;
    ExchangeFixture::TearDown();
  }
  Ref<TImportShpToGrfController> Make(const std::string& Source, std::uint16_t Level = 20) {
    auto c = MakeRef<TImportShpToGrfController>("DATA", "Park", "");
    c->SetLayer(Script.Layer());
    c->SetSourceFileName(Source);
    c->SetGrfLevel(Level);
    return c;
  }
  // Our own shapefile of the objects (all of one shape kind) in the coordinate type.
  std::string Write(const std::string& Name, const std::vector<Ref<IGrfObject>>& Objs, TCoordType Ct = ctJTSK) {
    const std::string path = Scratch + "/" + Name + ".shp";
    TJivError e;
    TjivTableOpenOptions o;
    o.Include(ooCanCreate);
    Ref<IShpFile> shp = TShpFile::Open(path, o, Ct, uomtMetre, e);
    EXPECT_TRUE(shp) << e.ToString();
    if (!shp) return path;
    int n = 0;
    for (const Ref<IGrfObject>& g : Objs) {
      g->SetIdt(TGrfIdt::Make(g->Kind(), 7, 0, ++n));
      Ref<IShpElement> s = CreateShpElementForGrf(g, Ct, uomtMetre);
      s->LoadFromGrf(g);
      EXPECT_TRUE(shp->ElementAdd(s));
    }
    shp->Close();
    return path;
  }
  std::vector<Ref<IGrfObject>> Imported() {
    std::vector<Ref<IGrfObject>> r;
    const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) {
      if (O->Level() != 0) r.push_back(O);
    };
    Dest->ReadObjects(pmNone, "", proc);
    return r;
  }
  static Ref<IGrfObject> Point(double Y, double X) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin({Y, X});
    return p;
  }
  static Ref<IGrfObject> Line(const TDynCoordFArray& Pts) {
    auto l = MakeRef<TObjLine>();
    l->ElementAdd(Pts);
    return l;
  }
  Ref<TArchiveMgr> Archive_;
  Ref<IGrfFile> Dest;
  TLayerScript Script;
};

TEST_F(ShpImport, Ogr2ogrFilesOfEveryTypeComeInAsTheirObjects) {
  if (!ShpImpHaveGdal()) GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
  struct Case {
    const char* Shpt;  // ogr2ogr's shape type option
    const char* Wkt;
    TGrfKind Kind;     // the object each shape gives
    int Elements;      // its elements: an area's rings, a line's parts
    TMapCoordF First;  // its first point in map coordinates
  } cases[] = {
      {"POINT", "POINT (-743000.5 -1043000.25)", okPoint, 1, {743000.5, 1043000.25}},
      {"POINTZ", "POINT Z (-10 -20 3)", okPoint, 1, {10, 20}},
      {"POINTM", "POINT M (-10 -20 4)", okPoint, 1, {10, 20}},
      {"POINTZM", "POINT ZM (-10 -20 3 4)", okPoint, 1, {10, 20}},
      {"MULTIPOINT", "MULTIPOINT ((-1 -2),(-3 -4),(-5 -6))", okLine, 1, {1, 2}},
      {"MULTIPOINT", "MULTIPOINT ((-1 -2))", okPoint, 1, {1, 2}},
      {"MULTIPOINTZ", "MULTIPOINT Z ((-1 -2 5),(-3 -4 5))", okLine, 1, {1, 2}},
      {"MULTIPOINTM", "MULTIPOINT M ((-1 -2 5),(-3 -4 5))", okLine, 1, {1, 2}},
      {"ARC", "MULTILINESTRING ((-1 -1,-2 -2),(-5 -5,-6 -7,-8 -8))", okLine, 2, {1, 1}},
      {"ARCZ", "LINESTRING Z (-1 -1 1,-2 -2 2)", okLine, 1, {1, 1}},
      {"ARCM", "LINESTRING M (-1 -1 1,-2 -2 2)", okLine, 1, {1, 1}},
      {"POLYGON", "POLYGON ((0 0,0 -10,-10 -10,-10 0,0 0),(-2 -2,-4 -2,-4 -4,-2 -4,-2 -2))", okArea, 2, {0, 0}},
      {"POLYGONZ", "POLYGON Z ((0 0 1,0 -10 1,-10 -10 1,0 0 1))", okArea, 1, {0, 0}},
      {"POLYGONM", "POLYGON M ((0 0 1,0 -10 1,-10 -10 1,0 0 1))", okArea, 1, {0, 0}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Shpt) + " " + c.Wkt);
    // Two shapes with a null shape between them: the null shape is warned about and left out.
    const std::string dir = Scratch + "/ogr" + std::to_string(++run);
    {
      std::ofstream csv(Scratch + "/in.csv");
      csv << "id,WKT\n1,\"" << c.Wkt << "\"\n2,\n3,\"" << c.Wkt << "\"\n";
    }
    const std::string made =
        ShpImpRun("ogr2ogr -f \"ESRI Shapefile\" " + dir + " " + Scratch + "/in.csv -lco SHPT=" + c.Shpt);
    const std::string shp = dir + "/in.shp";
    ASSERT_TRUE(std::filesystem::exists(shp)) << made;
    for (const Ref<IGrfObject>& o : Imported()) ASSERT_TRUE(Dest->ObjectDelete(o->Idt()));
    auto imp = Make(shp);
    imp->PerformProcessing(pmNone);
    EXPECT_EQ(imp->DestCount(), 2) << imp->ResultText();
    EXPECT_EQ(imp->ResultText(), "Import úspěšně dokončen.<br>Naimportováno 2 objektů");
    const auto objs = Imported();
    ASSERT_EQ(objs.size(), 2u);
    for (const Ref<IGrfObject>& g : objs) {
      EXPECT_EQ(g->Kind(), c.Kind);
      EXPECT_EQ(g->Level(), 20);
      EXPECT_GT(g->Number(), 0);
      TDynCoordFArray first;
      int elements = 1;
      if (const Ref<IGrfLine> l = QueryInterface<IGrfLine>(g)) {
        elements = l->ElementCount();
        first = l->GetElement(0);
      } else if (const Ref<IGrfArea> a = QueryInterface<IGrfArea>(g)) {
        elements = a->ElementCount();
        first = a->GetElement(0);
      } else {
        first = {g->Origin()};
      }
      EXPECT_EQ(elements, c.Elements);
      ASSERT_FALSE(first.empty());
      EXPECT_NEAR(first[0].Y, c.First.Y, 1e-6);
      EXPECT_NEAR(first[0].X, c.First.X, 1e-6);
    }
  }
}

TEST_F(ShpImport, TheImportIsOneStepThatUndoRemovesWhole) {
  auto before = MakeRef<TObjPoint>();
  before->SetOrigin({700000, 1000000});
  before->SetIdt(TGrfIdt::Make(okPoint, 10, 0, 1));
  ASSERT_TRUE(Dest->ObjectInsert(before, false));
  const std::string src = Write("tri", {Point(743000, 1043000), Point(743010, 1043000), Point(743020, 1043000)});
  auto imp = Make(src, 10);
  Script.Log.clear();
  imp->PerformProcessing(pmNone);
  EXPECT_EQ(imp->DestCount(), 3) << imp->ResultText();
  EXPECT_EQ(Script.Log, (std::vector<std::string>{"begin " + std::to_string(dbaShpImport),
                                                   "end " + std::to_string(dbaShpImport)}));
  EXPECT_EQ(Imported().size(), 4u);
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_NE(Archive_->UndoCaption().find(ShpImportCaption), std::string::npos) << Archive_->UndoCaption();
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  const auto after = Imported();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]->Number(), 1);
  EXPECT_FALSE(Archive_->CanUndo());
}

TEST_F(ShpImport, ASourceThatDoesNotOpenEndsTheRunAndClosesTheBrackets) {
  auto imp = Make(Scratch + "/chybi.shp");
  Script.Log.clear();
  imp->PerformProcessing(pmNone);
  EXPECT_EQ(imp->DestCount(), 0);
  EXPECT_TRUE(imp->ResultText().empty());
  EXPECT_EQ(Script.Log.size(), 2u);
  EXPECT_TRUE(Imported().empty());
  std::string error;
  EXPECT_FALSE(imp->OpenSource(error));
  EXPECT_NE(error.find("Nepodařilo se otevřít soubor formátu shapefile"), std::string::npos) << error;
  EXPECT_NE(error.find("chybi.shp"), std::string::npos) << error;
}

TEST_F(ShpImport, NumberingMethodsAndTheApplicationsNumber) {
  // Points 1 and 2 on level 10 are there already.
  for (int i = 1; i <= 2; ++i) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin({700000.0 + i, 1000000});
    p->SetIdt(TGrfIdt::Make(okPoint, 10, 0, i));
    ASSERT_TRUE(Dest->ObjectInsert(p, false));
  }
  const std::string src = Write("dva", {Point(743000, 1043000), Point(743010, 1043000)});
  struct Case {
    TNewIdtMethod Method;
    std::int32_t Given;  // the number the application gives (0: none)
    bool Negative;       // the numbers of the new objects are negative
  } cases[] = {{nimUnique, 0, false}, {nimFree, 0, false}, {nimRandom, 0, true}, {nimRandom, 9001, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Method) + " " + std::to_string(c.Given));
    std::set<std::int32_t> had;
    for (const Ref<IGrfObject>& o : Imported()) had.insert(o->Number());
    auto imp = Make(src, 10);
    imp->SetNewIdtMethod(c.Method);
    std::vector<std::string> methods;
    TExchangeLayer layer = Script.Layer();
    std::int32_t given = c.Given;
    layer.AcceptImport = [&](TDBAction A, Ref<IGrfObject>& Obj, std::string&) {
      EXPECT_EQ(A, dbaShpImport);
      methods.push_back(Obj->GetAppData("NewIdtMethod"));
      // The first object gets the application's number; the second one the same, which then
      // exists and is numbered by the method.
      if (given) Obj->SetNumber(given);
      return true;
    };
    imp->SetLayer(layer);
    imp->PerformProcessing(pmNone);
    ASSERT_EQ(imp->DestCount(), 2) << imp->ResultText();
    EXPECT_EQ(methods, std::vector<std::string>(2, std::to_string(c.Method)));
    std::vector<std::int32_t> fresh;
    for (const Ref<IGrfObject>& o : Imported()) {
      if (!had.count(o->Number())) fresh.push_back(o->Number());
      EXPECT_TRUE(o->GetAppData("NewIdtMethod").empty());
    }
    ASSERT_EQ(fresh.size(), 2u);
    if (c.Given) {
      EXPECT_TRUE(fresh[0] == c.Given || fresh[1] == c.Given);
      continue;
    }
    for (std::int32_t n : fresh) EXPECT_EQ(n < 0, c.Negative) << n;
  }
}

TEST_F(ShpImport, TemplatesGiveDisplayAttributesAndRefusalsSkipShapes) {
  const std::string src = Write("linie", {Line({{743000, 1043000}, {743010, 1043010}}),
                                          Line({{743100, 1043000}, {743110, 1043010}}),
                                          Line({{743200, 1043000}, {743210, 1043010}})});
  auto imp = Make(src);
  const Ref<IGrfObject> line = imp->GetGrfAttrObjects(1);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Kind(), okLine);
  EXPECT_EQ(imp->GetGrfAttrObjects(0)->Kind(), okPoint);
  EXPECT_EQ(imp->GetGrfAttrObjects(2)->Kind(), okArea);
  EXPECT_FALSE(imp->GetGrfAttrObjects(3));
  line->SetAttributeByKind(akLineColor, TVariant(5));
  TExchangeLayer layer = Script.Layer();
  int offered = 0;
  layer.AcceptImport = [&](TDBAction, Ref<IGrfObject>& Obj, std::string& Why) {
    if (++offered == 2) {
      Why = "Linie nepatří do parku";
      return false;
    }
    EXPECT_EQ(Obj->GetAttributeByKind(akLineColor).AsInteger(), 5);
    return true;
  };
  imp->SetLayer(layer);
  imp->PerformProcessing(pmNone);
  EXPECT_EQ(offered, 3);
  EXPECT_EQ(imp->DestCount(), 2);
  const auto objs = Imported();
  ASSERT_EQ(objs.size(), 2u);
  for (const Ref<IGrfObject>& o : objs) {
    EXPECT_EQ(o->GetAttributeByKind(akLineColor).AsInteger(), 5);
    EXPECT_EQ(o->Specif(), 0);
  }
}

TEST_F(ShpImport, AnInterruptedRunReportsWhatItWrote) {
  const std::string src = Write("tri", {Point(743000, 1043000), Point(743010, 1043000), Point(743020, 1043000)});
  auto imp = Make(src, 10);
  TExchangeLayer layer = Script.Layer();
  // The user stops the run while the first shape is handled.
  layer.AcceptImport = [](TDBAction, Ref<IGrfObject>&, std::string&) {
    ProgressInterrupt();
    return true;
  };
  imp->SetLayer(layer);
  Script.Log.clear();
  imp->PerformProcessing(pmNone);
  EXPECT_EQ(imp->DestCount(), 1);
  EXPECT_EQ(imp->ResultText(), "Import přerušen uživatelem..<br>Naimportováno 1 objektů");
  EXPECT_EQ(Imported().size(), 1u);
  EXPECT_EQ(Script.Log.size(), 2u);
}

TEST_F(ShpImport, WgsFilesAndUnitsPlaceTheShapes) {
  // A WGS84 file of ours: the grid point comes back where it was.
  const std::string wgs = Write("wgs", {Point(743000, 1043000)}, ctWGS);
  auto imp = Make(wgs, 10);
  imp->SetCoordType(ctWGS);
  imp->PerformProcessing(pmNone);
  auto objs = Imported();
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_NEAR(objs[0]->Origin().Y, 743000, 0.01);
  EXPECT_NEAR(objs[0]->Origin().X, 1043000, 0.01);
  ASSERT_TRUE(Dest->ObjectDelete(objs[0]->Idt()));
  // A grid file read in centimetres.
  const std::string cm = Write("cm", {Point(74300000, 104300000)});
  imp = Make(cm, 10);
  imp->SetUoM(uomtCentimetre);
  imp->PerformProcessing(pmNone);
  objs = Imported();
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_NEAR(objs[0]->Origin().Y, 743000, 1e-6);
  EXPECT_NEAR(objs[0]->Origin().X, 1043000, 1e-6);
}

TEST_F(ShpImport, OptionsStayInTheWizardsSection) {
  auto imp = Make("/data/parky.shp", 20);
  imp->SetCoordType(ctWGS);
  imp->SetUoM(uomtMillimetre);
  imp->SetNewIdtMethod(nimRandom);
  imp->GetGrfAttrObjects(2)->SetAttributeByKind(akFillingFgColor, TVariant(7));
  imp->SaveConfiguration(Cfg, "Forms\\TfrmImportShpToGrf");
  const std::string s = "Forms\\TfrmImportShpToGrf\\Controller";
  EXPECT_EQ(Cfg->ReadString(s, "SourceFileName", ""), "/data/parky.shp");
  EXPECT_EQ(Cfg->ReadInteger(s, "GrfLevel", 0), 20);
  EXPECT_EQ(Cfg->ReadInteger(s, "CoordType", 0), 1);
  EXPECT_EQ(Cfg->ReadInteger(s, "UnitOfMeasureType", 0), 2);
  EXPECT_EQ(Cfg->ReadInteger(s, "NewIdtMethod", 0), 1);
  EXPECT_EQ(Cfg->ReadString(s, "2\\FillingFgColor", ""), "7");
  auto back = MakeRef<TImportShpToGrfController>("DATA", "Park", "");
  back->LoadConfiguration(Cfg, "Forms\\TfrmImportShpToGrf");
  EXPECT_EQ(back->SourceFileName(), "/data/parky.shp");
  EXPECT_EQ(back->GrfLevel(), 20);
  EXPECT_EQ(back->CoordType(), ctWGS);
  EXPECT_EQ(back->UoM(), uomtMillimetre);
  EXPECT_EQ(back->NewIdtMethod(), nimRandom);
  EXPECT_EQ(back->GetGrfAttrObjects(2)->GetAttributeByKind(akFillingFgColor).AsInteger(), 7);
  // Values out of their range fall back to the defaults.
  Cfg->WriteInteger(s, "NewIdtMethod", 9);
  Cfg->WriteInteger(s, "UnitOfMeasureType", -1);
  back->LoadConfiguration(Cfg, "Forms\\TfrmImportShpToGrf");
  EXPECT_EQ(back->NewIdtMethod(), nimUnique);
  EXPECT_EQ(back->UoM(), uomtMetre);
}

// ---- the wizard --------------------------------------------------------------------------------

class TTestShpImportWizard : public TfrmImportShpToGrf {
public:
  using TfrmImportShpToGrf::TfrmImportShpToGrf;
  std::vector<std::string> Warnings, Errors;
  bool Rights = true;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  bool HasRight(const std::string&) override { return Rights; }
};

class ShpImportWizard : public ShpImport {
protected:
  std::unique_ptr<TTestShpImportWizard> Wizard(const Ref<TImportShpToGrfController>& C) {
    TShpImportSite site;
    site.FileLevels = [] { return tGrfLevelRecs{{10, "Body"}, {20, "Plochy"}, {30, "Zakázaná"}}; };
    // Level 10 allows points only, 20 points and areas, 30 everything (but no import there).
    site.LevelKinds = [](std::uint16_t L) -> TDroKinds {
      return L == 10 ? KindBit(okPoint) : L == 20 ? TDroKinds(KindBit(okPoint) | KindBit(okArea)) : TDroKinds(0xFF);
    };
    Script.PermittedLevels = {10, 20};
    auto w = std::make_unique<TTestShpImportWizard>(nullptr, C, Script.Layer(), site);
    w->Start();
    return w;
  }
  static QWidget* Current(TfrmImportShpToGrf& W) { return W.pgcProcessingOptions->currentWidget(); }
  static std::vector<std::string> Entries(QComboBox* C) {
    std::vector<std::string> r;
    for (int i = 0; i < C->count(); ++i) r.push_back(C->itemText(i).toStdString());
    return r;
  }
};

TEST_F(ShpImportWizard, TheLevelPageOffersTheLevelsOfTheFilesKind) {
  auto a = MakeRef<tObjArea>();
  a->ElementAdd({{743000, 1043000}, {743010, 1043000}, {743010, 1043010}});
  const std::string areas = Write("plochy", {Ref<IGrfObject>(a)});
  const std::string points = Write("body", {Point(743000, 1043000)});
  struct Case {
    std::string File;
    std::vector<std::string> Levels;
  } cases[] = {{areas, {"20 Plochy"}}, {points, {"10 Body", "20 Plochy"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    auto w = Wizard(Make("", 0));
    EXPECT_EQ(w->PermitedLevels(), (std::vector<std::uint16_t>{10, 20}));
    w->cbeSourceFileName->setText(QString::fromStdString(c.File));
    w->sbtNextClick();
    ASSERT_EQ(Current(*w), w->crPage2) << (w->Warnings.empty() ? "" : w->Warnings.back());
    EXPECT_EQ(Entries(w->cmbLevel), c.Levels);
    w->sbtNextClick();
    EXPECT_EQ(w->Controller().GrfLevel(), std::stoi(c.Levels.front()));
  }
  // A line file has no level that allows lines.
  const std::string lines = Write("linie", {Line({{743000, 1043000}, {743010, 1043010}})});
  auto w = Wizard(Make(lines));
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage1);
  EXPECT_EQ(w->Warnings, std::vector<std::string>{"Druh Linie není povolen v žádné vrstvě"});
}

TEST_F(ShpImportWizard, RefusedSourcesKeepTheirPage) {
  // A header of a MultiPatch file with no records, and its empty index.
  const std::string patch = Scratch + "/patch.shp";
  for (const std::string& f : {patch, Scratch + "/patch.shx"}) {
    TShpFileHdrRec h = ShpTemplateHeader();
    ShpWriteLE32(h.ShpKind, shpMultiPatch);
    std::ofstream o(f, std::ios::binary);
    o.write(reinterpret_cast<const char*>(&h), sizeof h);
  }
  auto w = Wizard(Make(patch));
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage1);
  ASSERT_EQ(w->Warnings.size(), 1u);
  EXPECT_NE(w->Warnings[0].find("Soubor obsahuje nepodporovaný typ entity: "), std::string::npos);
  EXPECT_NE(w->Warnings[0].find("MultiPatch"), std::string::npos) << w->Warnings[0];
  // A missing file is refused on the first page, a damaged one on the second with the open error.
  w = Wizard(Make(Scratch + "/nic.shp"));
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage1);
  EXPECT_EQ(w->Warnings, std::vector<std::string>{ShpImportNoSourceText});
  { std::ofstream(Scratch + "/kus.shp") << "neni to shapefile"; }
  w = Wizard(Make(Scratch + "/kus.shp"));
  w->sbtNextClick();
  EXPECT_EQ(Current(*w), w->crPage1);
  ASSERT_EQ(w->Errors.size(), 1u);
  EXPECT_NE(w->Errors[0].find("Nepodařilo se otevřít soubor formátu shapefile"), std::string::npos) << w->Errors[0];
}

TEST_F(ShpImportWizard, WgsIgnoresTheUnitAndTheFreeNumberingNeedsItsRight) {
  const std::string points = Write("body", {Point(743000, 1043000)});
  auto c = Make(points, 20);
  c->SetUoM(uomtCentimetre);
  c->SetNewIdtMethod(nimFree);
  auto w = Wizard(c);
  w->Rights = false;
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage2);
  EXPECT_EQ(w->cmbLevel->currentText().toStdString(), "20 Plochy");
  EXPECT_EQ(w->cmbUoM->currentIndex(), uomtCentimetre);
  EXPECT_TRUE(w->cmbUoM->isEnabled());
  w->cmbCoord->setCurrentIndex(ctWGS);
  EXPECT_FALSE(w->cmbUoM->isEnabled());
  EXPECT_FALSE(w->lblUoM->isEnabled());
  EXPECT_EQ(w->cmbUoM->currentIndex(), uomtMetre);
  w->sbtNextClick();
  ASSERT_EQ(Current(*w), w->crPage3);
  EXPECT_EQ(w->Controller().CoordType(), ctWGS);
  EXPECT_EQ(w->Controller().UoM(), uomtMetre);
  EXPECT_FALSE(w->NewIdtMethod2Edi->isEnabled());
  EXPECT_TRUE(w->NewIdtMethod0Edi->isChecked());
  w->NewIdtMethod1Edi->setChecked(true);
  w->sbtPrevClick();
  EXPECT_EQ(w->Controller().NewIdtMethod(), nimRandom);
}

}  // namespace
}  // namespace korvi
