// The DGN import into the active file on the engine: files of GDAL's ogr2ogr come in as ogrinfo
// reads them, our own export comes back as the objects it was made of, the whole import is one
// step of the change archive that undo removes, the collision answers decide about point
// definitions that the destination holds already, and the options stay in the wizard's section.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>

#include "archive/M_Archive.h"
#include "exchange/ExportDGNController.h"
#include "exchange/ImportDgnToGrfController.h"
#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnSetters.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/dgn/tests/DgnLayoutFixture.h"
#include "exchange/tests/ExchangeTestKit.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPointDef.h"

namespace korvi {
namespace {

using exchangetest::ExchangeFixture;
using exchangetest::TLayerScript;

bool ImpHaveTool(const char* Name) { return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0; }

std::string ImpRunTool(const std::string& Command, int& Status) {
  std::string out;
  FILE* p = popen((Command + " 2>&1").c_str(), "r");
  if (!p) {
    Status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  Status = pclose(p);
  return out;
}

// The import with the collision question answered from a list (csAbort when it runs out).
class TTestDgnImport : public TImportDgnToGrfController {
public:
  using TImportDgnToGrfController::TImportDgnToGrfController;
  std::vector<TCollisionSolution> Answers;
  std::vector<std::string> Asked;

protected:
  TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text) override {
    Asked.push_back(TableName + ": " + Text);
    if (Answers.empty()) return csAbort;
    const TCollisionSolution a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
};

using TImpSequence = std::vector<TMapCoordF>;

// The vertex sequences of a graphic object: a line's and an area's elements, a group's members'.
void ImpSequences(const Ref<IGrfObject>& O, std::vector<TImpSequence>& Out) {
  if (auto* l = dynamic_cast<IGrfLine*>(O.get())) {
    for (int i = 0; i < l->ElementCount(); ++i) Out.push_back(l->GetElement(i));
  } else if (auto* a = dynamic_cast<IGrfArea*>(O.get())) {
    for (int i = 0; i < a->ElementCount(); ++i) Out.push_back(a->GetElement(i));
  } else if (auto* g = dynamic_cast<tObjGroup*>(O.get())) {
    for (int i = 0; i < g->ObjectCount(); ++i)
      if (Ref<IGrfObject> m = Ref<IGrfObject>(dynamic_cast<IGrfObject*>(g->Objects(i).get()))) ImpSequences(m, Out);
  }
}

// The coordinate sequences of ogrinfo's geometry lines ("POLYGON ((x y,...),(...))").
std::vector<TImpSequence> ImpOgrSequences(const std::string& Geometry) {
  std::vector<TImpSequence> r;
  const std::regex inner(R"(\(([^()]*)\))");
  for (auto it = std::sregex_iterator(Geometry.begin(), Geometry.end(), inner); it != std::sregex_iterator(); ++it) {
    TImpSequence s;
    std::istringstream in(std::regex_replace(it->str(1), std::regex(","), " , "));
    std::string tok;
    std::vector<double> xy;
    auto flush = [&] {
      if (xy.size() >= 2) s.push_back({xy[0], xy[1]});
      xy.clear();
    };
    while (in >> tok) {
      if (tok == ",")
        flush();
      else
        xy.push_back(std::stod(tok));
    }
    flush();
    r.push_back(s);
  }
  return r;
}

struct ImpOgrFeature {
  std::map<std::string, std::string> Fields;
  std::string Geometry;
};
std::vector<ImpOgrFeature> ImpOgrFeatures(const std::string& Output) {
  std::vector<ImpOgrFeature> r;
  std::istringstream in(Output);
  std::string line;
  const std::regex field(R"(^\s+(\w+) \(\w+(\(\d+\))?\) = (.*)$)");
  while (std::getline(in, line)) {
    if (line.rfind("OGRFeature(", 0) == 0) {
      r.emplace_back();
      continue;
    }
    if (r.empty()) continue;
    std::smatch m;
    if (std::regex_match(line, m, field))
      r.back().Fields[m[1]] = m[3];
    else if (line.rfind("  ", 0) == 0 && line.find('(') != std::string::npos && line.find(" = ") == std::string::npos)
      r.back().Geometry += line.substr(2);
  }
  return r;
}

bool ImpNear(const TMapCoordF& A, const TMapCoordF& B, double Tolerance = 0.001) {
  return std::fabs(A.Y - B.Y) <= Tolerance && std::fabs(A.X - B.X) <= Tolerance;
}

TDynCoordFArray ImpRing(double Y, double X, double R, int N) {
  TDynCoordFArray c;
  for (int i = 0; i < N; ++i) {
    const double a = 2 * std::numbers::pi * i / N;
    c.push_back({Y + R * std::cos(a), X + R * std::sin(a)});
  }
  return c;
}

class DgnImportToActiveFile : public ExchangeFixture {
protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Archive_ = MakeRef<TArchiveMgr>();
    Registry->SetArchive(Archive_);
    Archive_->Activate();
    SetSilentMode(true);
  }
  void TearDown() override {
    Registry->SetArchive(nullptr);
    Archive_ = nullptr;
    ExchangeFixture::TearDown();
  }
  // A destination with a levels object (level 5 "Stávající") and Points points on level 5.
  Ref<IGrfFile> MakeDest(const std::string& Name, int Points = 0) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, "", true, e);
    EXPECT_TRUE(f) << e.ToString();
    if (!f) return f;
    auto levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(5, "Stávající");
    EXPECT_TRUE(f->ObjectWrite(levels, true));
    for (int i = 1; i <= Points; ++i) {
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(TMapCoordF{700000.0 + i, 1000000.0 + i});
      p->SetIdt(TGrfIdt::Make(okPoint, 5, 0, i));
      EXPECT_TRUE(f->ObjectInsert(p, false));
    }
    return f;
  }
  Ref<TTestDgnImport> Make(const std::string& Dest, const std::string& Source) {
    auto c = MakeRef<TTestDgnImport>("DATA", Dest, "");
    c->SetLayer(Script.Layer());
    c->SetSourceFileName(Source);
    return c;
  }
  static std::vector<Ref<IGrfObject>> Objects(const Ref<IGrfFile>& F) {
    std::vector<Ref<IGrfObject>> r;
    const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) { r.push_back(O); };
    F->ReadObjects(pmNone, "", proc);
    return r;
  }
  // The count of objects the files' table shows: the stored summary, read by a file opened anew.
  static std::int32_t CountedObjects(const std::string& Name) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, "", false, e);
    EXPECT_TRUE(f) << e.ToString();
    const Ref<IGrfSystemInfo> si = f ? f->SystemInfo() : nullptr;
    return si ? si->GlobalCount() : -1;
  }
  // Links each DGN level of the pre-read to the graphic level Offset above it.
  static TDgnLevelLinks LinksOf(const TImportDgnToGrfController& C, int Offset) {
    TDgnLevelLinks l;
    for (const TDgnLevelRec& s : C.Levels())
      l.push_back({s.Number, static_cast<std::uint16_t>(s.Number + Offset), "DGN " + std::to_string(s.Number)});
    return l;
  }
  Ref<TArchiveMgr> Archive_;
  TLayerScript Script;
};

TEST_F(DgnImportToActiveFile, FilesOfOgr2ogrComeInAsOgrinfoReadsThem) {
  if (!ImpHaveTool("ogr2ogr") || !ImpHaveTool("ogrinfo")) GTEST_SKIP() << "ogr2ogr or ogrinfo is missing";
  const std::string csv = Scratch + "/src.csv";
  {
    std::ofstream f(csv);
    f.precision(12);
    // GDAL writes an element on the level of the "Level" field (level 0 without one, and always
    // for the shapes of a polygon with holes, which it puts in a cell).
    f << "id,Level,WKT,OGR_STYLE\n";
    // A polygon with two holes.
    f << "1,12,\"POLYGON ((-744000 -1043000,-744000 -1043100,-744100 -1043100,-744100 -1043000,-744000 -1043000),"
         "(-744020 -1043020,-744040 -1043020,-744040 -1043040,-744020 -1043040,-744020 -1043020),"
         "(-744060 -1043060,-744080 -1043060,-744080 -1043080,-744060 -1043080,-744060 -1043060))\",\n";
    // A chain of 150 vertices and a closed ring of 130 (a complex chain and a complex shape).
    f << "2,7,\"LINESTRING (";
    for (int i = 0; i < 150; ++i) f << (i ? "," : "") << -744200 - i << " " << -1043200 - (i % 7) * 0.25;
    f << ")\",\n";
    f << "3,7,\"POLYGON ((";
    for (int i = 0; i < 130; ++i) {
      const double a = 2 * std::numbers::pi * i / 130;
      f << (i ? "," : "") << -744500 + 30 * std::cos(a) << " " << -1043500 + 30 * std::sin(a);
    }
    f << "," << -744500 + 30 << " " << -1043500 << "))\",\n";
    f << "4,12,\"MULTILINESTRING ((-744600 -1043600,-744610 -1043610),(-744620 -1043620,-744630 -1043640))\",\n";
    f << "5,7,\"MULTIPOLYGON (((-744700 -1043700,-744700 -1043710,-744710 -1043710,-744700 -1043700)),"
         "((-744720 -1043720,-744720 -1043730,-744730 -1043730,-744720 -1043720)))\",\n";
    f << "6,7,\"POINT (-744800.5 -1043800.25)\",\"LABEL(t:\"\"Buk lesni\"\",s:2g)\"\n";
    f << "7,,\"POINT (-744900.5 -1043900.25)\",\"LABEL(t:\"\"Lipa\"\",s:3g)\"\n";
  }
  const std::string dgn = Scratch + "/gdal.dgn";
  int status = 0;
  const std::string made = ImpRunTool("ogr2ogr -f DGN -dsco UOR_PER_SUB_UNIT=10 -dsco SUB_UNITS_PER_MASTER_UNIT=100 "
                                   "-dsco ORIGIN=0,0,0 " + dgn + " " + csv, status);
  ASSERT_EQ(status, 0) << made;
  const std::string info = ImpRunTool("ogrinfo -ro -al " + dgn, status);
  ASSERT_EQ(status, 0) << info;
  const auto features = ImpOgrFeatures(info);
  ASSERT_FALSE(features.empty()) << info;

  Ref<IGrfFile> dest = MakeDest("Park");
  auto c = Make("Park", dgn);
  ASSERT_TRUE(c->Preread());
  // Everything lies below zero: the third quadrant.
  EXPECT_EQ(c->CoordKind(), ckNegative);
  // The extent holds every element, the texts' boxes too.
  EXPECT_LT(c->Rect().P1.Y, -744900.5);
  EXPECT_GT(c->Rect().P1.Y, -745000.0);
  EXPECT_NEAR(c->Rect().P2.Y, -744000, 0.01);
  EXPECT_NEAR(c->Rect().P2.X, -1043000, 0.01);
  std::vector<int> found;
  for (const TDgnLevelRec& l : c->Levels()) found.push_back(l.Number);
  EXPECT_EQ(found, (std::vector<int>{0, 7, 12}));
  ASSERT_FALSE(c->Levels().empty());
  Script.PermittedLevels = {};
  c->SetLevelLinks(LinksOf(*c, 100));
  // Texts at their elements' origins: no shift of their own.
  c->SetMoveYKoefTxt(0);
  c->SetMoveXKoefTxt(0);
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->ResultText().rfind("Import úspěšně dokončen.<br>Naimportováno ", 0), 0u) << c->ResultText();

  std::vector<TImpSequence> ours;
  std::vector<std::pair<std::string, TMapCoordF>> texts;
  int objects = 0;
  for (const Ref<IGrfObject>& o : Objects(dest)) {
    if (o->Kind() >= 128) continue;
    ++objects;
    EXPECT_TRUE(o->Level() == 100 || o->Level() == 107 || o->Level() == 112) << GrfIdtText(o->Idt());
    ImpSequences(o, ours);
    if (auto* t = dynamic_cast<IGrfText*>(o.get())) texts.push_back({t->Text(), t->Origin()});
  }
  EXPECT_EQ(c->WrittenCount(), objects);
  // Every line and ring ogrinfo shows is an element of an imported object, vertex for vertex
  // (the third quadrant turns the signs), and every text is there at its place.
  int compared = 0;
  std::vector<std::string> ogrTexts;
  for (const ImpOgrFeature& f : features) {
    if (f.Fields.count("Text") && !f.Fields.at("Text").empty() && f.Fields.at("Text") != "(null)") {
      ogrTexts.push_back(f.Fields.at("Text"));
      continue;
    }
    for (const TImpSequence& s : ImpOgrSequences(f.Geometry)) {
      if (s.size() < 2) continue;
      ++compared;
      TImpSequence want;
      for (const TMapCoordF& p : s) want.push_back({-p.Y, -p.X});  // ogrinfo gives x (map Y) first
      // An area keeps its contour without the closing vertex; ogrinfo shows a complex chain as
      // its parts, each a run of the line's vertices.
      const std::size_t n = want.size() > 2 && ImpNear(want.front(), want.back()) ? want.size() - 1 : want.size();
      const bool found = std::any_of(ours.begin(), ours.end(), [&](const TImpSequence& o) {
        for (std::size_t at = 0; at + n <= o.size(); ++at) {
          std::size_t i = 0;
          while (i < n && ImpNear(o[at + i], want[i])) ++i;
          if (i == n) return true;
        }
        return false;
      });
      EXPECT_TRUE(found) << f.Geometry.substr(0, 200);
    }
  }
  EXPECT_GE(compared, 8);  // the outer ring, two holes, the chain, the big ring, two lines, two polygons
  const bool longChain = std::any_of(ours.begin(), ours.end(), [](const TImpSequence& s) { return s.size() == 150; });
  EXPECT_TRUE(longChain);
  std::sort(ogrTexts.begin(), ogrTexts.end());
  std::vector<std::string> ourTexts;
  for (const auto& [t, at] : texts) ourTexts.push_back(t);
  std::sort(ourTexts.begin(), ourTexts.end());
  EXPECT_EQ(ourTexts, ogrTexts);
  EXPECT_EQ(ourTexts, (std::vector<std::string>{"Buk lesni", "Lipa"}));
  for (const auto& [t, at] : texts)
    if (t == "Buk lesni") {
      // The element's origin is the text's lower left corner; the object's place lies on its
      // left edge, within the text's height (2 m) across the line.
      EXPECT_NEAR(at.Y, 744800.5, 0.001);
      EXPECT_NEAR(at.X, 1043800.25, 2.0);
    }
  // The polygon with its holes is one area of three contours.
  bool holes = false;
  std::string kinds;
  for (const Ref<IGrfObject>& o : Objects(dest)) {
    kinds += std::to_string(o->Kind()) + " ";
    if (auto* a = dynamic_cast<IGrfArea*>(o.get()))
      holes |= a->ElementCount() == 3 && ImpNear(a->GetElement(0).front(), {744000, 1043000});
  }
  EXPECT_TRUE(holes) << kinds;
  // The levels the links named were added to the destination's levels object.
  std::string log;
  Ref<INVLevels> levels = QueryInterface<INVLevels>(dest->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
  ASSERT_TRUE(levels);
  for (const TDgnLevelRec& s : c->Levels()) EXPECT_TRUE(levels->GetLevelExists(s.Number + 100)) << int(s.Number);
  EXPECT_TRUE(levels->GetLevelExists(5));
}

TEST_F(DgnImportToActiveFile, AnExportComesBackAsTheObjectsItWasMadeOf) {
  TJivError e;
  Ref<IGrfFile> src = TGrfFile::Open("DATA", "Parky", "", true, e);
  ASSERT_TRUE(src) << e.ToString();
  {
    auto levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(10, "Stromy");
    levels->AddLevel(20, "Keře");
    ASSERT_TRUE(src->ObjectWrite(levels, true));
  }
  int n = 0;
  auto put = [&](const Ref<IGrfObject>& O, TGrfKind K, std::uint16_t L) {
    O->SetIdt(TGrfIdt::Make(K, L, 0, ++n));
    ASSERT_TRUE(src->ObjectInsert(O, false)) << n;
  };
  auto line = MakeRef<TObjLine>();
  line->ElementAdd({{744000.125, 1043000.25}, {744010.5, 1043020.75}, {744030, 1043000}});
  put(line, okLine, 10);
  auto longLine = MakeRef<TObjLine>();
  {
    TDynCoordFArray c;
    for (int i = 0; i < 240; ++i) c.push_back({744100.0 + i, 1043100.0 + (i % 3)});
    longLine->ElementAdd(c);
  }
  put(longLine, okLine, 10);
  auto area = MakeRef<tObjArea>();
  area->ElementAdd(ImpRing(744200, 1043200, 50, 40));
  area->ElementAdd(ImpRing(744200, 1043200, 5, 8));
  put(area, okArea, 20);
  auto ellipse = MakeRef<tObjEllipse>();
  ellipse->SetOrigin({744300, 1043300});
  ellipse->SetLockAxes(false);
  ellipse->SetAxisB(8);
  ellipse->SetAxisA(4);
  put(ellipse, okEllipse, 20);
  auto quarter = MakeRef<tObjArc>();
  quarter->SetOrigin({744500, 1043500});
  quarter->SetAxisB(6);
  quarter->SetStartAngle(0);
  quarter->SetEndAngle(std::numbers::pi / 2);
  put(quarter, okArc, 10);
  // A full arc: a whole turn from 1 rad back to it.
  auto full = MakeRef<tObjArc>();
  full->SetOrigin({744550, 1043550});
  full->SetAxisB(3);
  full->SetStartAngle(1);
  full->SetEndAngle(1 + 2 * std::numbers::pi);
  put(full, okArc, 10);
  auto text = MakeRef<TObjText>();
  text->SetText("Lípa malolistá");
  text->SetOrigin({744800, 1043800});
  put(text, okText, 20);

  for (TCoordKind k : {ckPositive, ckNegative}) {
    SCOPED_TRACE(k == ckPositive ? "first quadrant" : "third quadrant");
    auto x = MakeRef<TExportDGNController>("DATA", "Parky", "");
    Script.PermittedLevels = {10, 20};
    x->SetLayer(Script.Layer());
    ASSERT_TRUE(x->LoadGrfLevels());
    TLevelLinks links = x->LevelLinks();
    for (auto& l : links) l.DGNLevelNumber = l.GrfLevel.Number == 10 ? 3 : 9;
    x->SetLevelLinks(links);
    x->SetCoordKind(k);
    const std::string path = Scratch + "/parky" + std::to_string(k) + ".dgn";
    x->SetDestFileName(path);
    x->PerformProcessing();
    ASSERT_FALSE(x->ResultIsError()) << x->ResultText();

    const std::string destName = "Zpet" + std::to_string(k);
    Ref<IGrfFile> dest = MakeDest(destName);
    auto c = Make(destName, path);
    ASSERT_TRUE(c->Preread());
    EXPECT_EQ(c->CoordKind(), k);
    ASSERT_EQ(c->Levels().size(), 2u);
    EXPECT_EQ(c->Levels()[0].Number, 3);
    EXPECT_EQ(c->Levels()[0].Name, "Stromy");
    EXPECT_EQ(c->Levels()[1].Name, "Keře");
    c->SetLevelLinks({{3, 10, "Stromy"}, {9, 20, "Keře"}});
    c->PerformProcessing(pmNone);
    EXPECT_EQ(c->WrittenCount(), n) << c->ResultText();

    std::map<int, int> kinds;
    for (const Ref<IGrfObject>& o : Objects(dest)) {
      if (o->Kind() >= 128) continue;
      ++kinds[o->Kind()];
      if (auto* l = dynamic_cast<TObjLine*>(o.get())) {
        EXPECT_EQ(o->Level(), 10);
        const TDynCoordFArray got = l->GetElement(0);
        const TDynCoordFArray want = got.size() == 3 ? line->GetElement(0) : longLine->GetElement(0);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(ImpNear(got[i], want[i])) << i;
      } else if (auto* a = dynamic_cast<tObjArea*>(o.get())) {
        EXPECT_EQ(o->Level(), 20);
        ASSERT_EQ(a->ElementCount(), 2);
        EXPECT_EQ(a->GetElement(0).size(), 40u);
        EXPECT_EQ(a->GetElement(1).size(), 8u);
        // The contours are the same rings, whichever vertex they begin with.
        for (int i = 0; i < 2; ++i)
          for (const TMapCoordF& p : a->GetElement(i))
            EXPECT_NEAR(std::hypot(p.Y - 744200, p.X - 1043200), i == 0 ? 50 : 5, 0.002);
      } else if (auto* el = dynamic_cast<tObjEllipse*>(o.get())) {
        EXPECT_TRUE(ImpNear(el->Origin(), {744300, 1043300}));
        EXPECT_NEAR(el->AxisB(), 8, 0.001);
        EXPECT_NEAR(el->AxisA(), 4, 0.001);
      } else if (auto* arc = dynamic_cast<tObjArc*>(o.get())) {
        EXPECT_EQ(o->Level(), 10);
        const bool isFull = ImpNear(arc->Origin(), {744550, 1043550});
        const Ref<tObjArc> want = isFull ? full : quarter;
        EXPECT_TRUE(ImpNear(arc->Origin(), want->Origin()));
        EXPECT_NEAR(arc->AxisB(), want->AxisB(), 0.001);
        const TDynCoordFArray got = arc->Coords(), expect = want->Coords();
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(ImpNear(got.front(), expect.front(), 0.002)) << (isFull ? "full" : "quarter");
        EXPECT_TRUE(ImpNear(got.back(), expect.back(), 0.002)) << (isFull ? "full" : "quarter");
        // A whole turn stays a whole turn: its points go round the centre.
        if (isFull) {
          double turned = 0;
          for (std::size_t i = 1; i < got.size(); ++i) {
            const double a0 = std::atan2(got[i - 1].X - 1043550, got[i - 1].Y - 744550);
            const double a1 = std::atan2(got[i].X - 1043550, got[i].Y - 744550);
            turned += std::remainder(a1 - a0, 2 * std::numbers::pi);
          }
          EXPECT_NEAR(std::fabs(turned), 2 * std::numbers::pi, 0.01);
        }
      } else if (auto* t = dynamic_cast<TObjText*>(o.get())) {
        EXPECT_EQ(t->Text(), "Lípa malolistá");
        EXPECT_EQ(o->Level(), 20);
      }
    }
    EXPECT_EQ(kinds[okLine], 2);
    EXPECT_EQ(kinds[okArea], 1);
    EXPECT_EQ(kinds[okEllipse], 1);
    EXPECT_EQ(kinds[okArc], 2);
    EXPECT_EQ(kinds[okText], 1);
  }
}

TEST_F(DgnImportToActiveFile, TheImportIsOneStepThatUndoRemovesWhole) {
  // A small file of our own: two lines on DGN level 2, one on level 8.
  const std::string path = Scratch + "/tri.dgn";
  {
    tDgnWriter w(path);
    w.LevelLinks.push_back({{1, "Cesty"}, 0, 2, ""});
    w.LevelLinks.push_back({{2, "Ploty"}, 0, 8, ""});
    std::string e;
    ASSERT_TRUE(w.WriteFileHdr(e)) << e;
    ASSERT_TRUE(w.WriteLevels(e)) << e;
    for (int i = 0; i < 3; ++i) {
      auto l = MakeRef<TObjLine>();
      l->SetLevel(i < 2 ? 1 : 2);
      l->ElementAdd({{744000.0 + i, 1043000}, {744000.0 + i, 1043010}});
      ASSERT_TRUE(w.WriteObject(Ref<IGrfObject>(l.get()), TGrfDrawCfg{}, e)) << e;
    }
    ASSERT_TRUE(w.Close());
  }
  Ref<IGrfFile> dest = MakeDest("Park", 4);
  // Closed, the file that wrote stores its summary.
  dest = nullptr;
  {
    TJivError e;
    dest = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(dest) << e.ToString();
  }
  const std::size_t before = Objects(dest).size();
  EXPECT_EQ(CountedObjects("Park"), 4);
  auto c = Make("Park", path);
  ASSERT_TRUE(c->Preread());
  c->SetLevelLinks({{2, 30, "Cesty"}, {8, 31, "Ploty"}});
  Script.Log.clear();
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->WrittenCount(), 3) << c->ResultText();
  EXPECT_EQ(Script.Log, (std::vector<std::string>{"begin " + std::to_string(dbaDgnImport),
                                                   "end " + std::to_string(dbaDgnImport)}));
  EXPECT_EQ(Objects(dest).size(), before + 3);
  EXPECT_EQ(CountedObjects("Park"), 7);
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_NE(Archive_->UndoCaption().find(DgnImportCaption), std::string::npos) << Archive_->UndoCaption();
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  // The objects and the levels the import added are gone; what was there stays.
  const auto after = Objects(dest);
  EXPECT_EQ(after.size(), before);
  std::string log;
  Ref<INVLevels> levels = QueryInterface<INVLevels>(dest->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
  ASSERT_TRUE(levels);
  EXPECT_FALSE(levels->GetLevelExists(30));
  EXPECT_TRUE(levels->GetLevelExists(5));
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(dest->ObjectExists(TGrfIdt::Make(okPoint, 5, 0, i)));
  // The file counts what it holds, not what the undone import had left in its count.
  EXPECT_EQ(CountedObjects("Park"), 4);
  // Nothing else was one step of its own.
  EXPECT_FALSE(Archive_->CanUndo());
  // Redone, the import is back whole, objects and count.
  ASSERT_TRUE(Archive_->Redo()) << Archive_->LastError();
  EXPECT_EQ(Objects(dest).size(), before + 3);
  EXPECT_EQ(CountedObjects("Park"), 7);
}

// An undo refused because an imported object was changed after the import (outside any step)
// leaves every row where it was; the stored count the files' table shows stays that of the rows,
// though the rows reverted before the refusal had lowered it, and the import can still be undone.
TEST_F(DgnImportToActiveFile, ARefusedUndoLeavesTheImportAndTheFilesCountAsTheyWere) {
  const std::string path = Scratch + "/ctyri.dgn";
  {
    tDgnWriter w(path);
    w.LevelLinks.push_back({{1, "Cesty"}, 0, 2, ""});
    std::string e;
    ASSERT_TRUE(w.WriteFileHdr(e)) << e;
    ASSERT_TRUE(w.WriteLevels(e)) << e;
    for (int i = 0; i < 4; ++i) {
      auto l = MakeRef<TObjLine>();
      l->SetLevel(1);
      l->ElementAdd({{744000.0 + i, 1043000}, {744000.0 + i, 1043010}});
      ASSERT_TRUE(w.WriteObject(Ref<IGrfObject>(l.get()), TGrfDrawCfg{}, e)) << e;
    }
    ASSERT_TRUE(w.Close());
  }
  const std::size_t before = Objects(MakeDest("Park", 2)).size();
  auto c = Make("Park", path);
  ASSERT_TRUE(c->Preread());
  c->SetLevelLinks({{2, 30, "Cesty"}});
  c->PerformProcessing(pmNone);
  ASSERT_EQ(c->WrittenCount(), 4) << c->ResultText();
  c = nullptr;
  EXPECT_EQ(CountedObjects("Park"), 6);
  ASSERT_TRUE(Archive_->CanUndo());
  TJivError e;
  Ref<IGrfFile> dest = TGrfFile::Open("DATA", "Park", "", false, e);
  ASSERT_TRUE(dest) << e.ToString();
  // The import's first object, the last one undo reaches, moved outside any step.
  Ref<IGrfObject> first;
  for (const Ref<IGrfObject>& o : Objects(dest))
    if (o->Level() == 30 && (!first || o->Number() < first->Number())) first = o;
  ASSERT_TRUE(first);
  auto* line = dynamic_cast<TObjLine*>(first.get());
  ASSERT_NE(line, nullptr);
  TDynCoordFArray moved = line->GetElement(0);
  moved[1].X += 5;
  line->SetElement(0, moved);
  ASSERT_TRUE(dest->ObjectWrite(first, true));
  ASSERT_EQ(dest->SystemInfo()->GlobalCount(), 6);

  EXPECT_FALSE(Archive_->Undo());
  // The file that wrote, still open, counts its own summary in memory.
  EXPECT_EQ(dest->SystemInfo()->GlobalCount(), 6);
  dest = nullptr;
  EXPECT_NE(Archive_->LastError().find("byl po této akci změněn"), std::string::npos) << Archive_->LastError();
  dest = TGrfFile::Open("DATA", "Park", "", false, e);
  ASSERT_TRUE(dest) << e.ToString();
  EXPECT_EQ(Objects(dest).size(), before + 4);
  dest = nullptr;
  EXPECT_EQ(CountedObjects("Park"), 6);
  EXPECT_TRUE(Archive_->CanUndo());
}

// A file of one point definition (its name code N) and two points placing it on DGN level 4.
std::int32_t ImpWritePointsWithDefinition(const std::string& Path) {
  auto* def = new tObjPointDef();
  Ref<IObjPointDef> r(def);
  auto l = MakeRef<TObjLine>();
  l->ElementAdd({{PointDefOrigin.Y - 1, PointDefOrigin.X}, {PointDefOrigin.Y + 1, PointDefOrigin.X + 0.5}});
  def->ObjectAdd(Ref<IGrfObject>(l.get()));
  def->CalcBounds();
  tDgnWriter w(Path);
  w.LevelLinks.push_back({{10, "Stromy"}, 0, 4, ""});
  w.GetPointDef = [&](const Ref<IGrfObject>&, const TGrfDrawCfg&, tDgnPointDefSource& S) {
    S = {r, "LIPA", "zelen", "defs"};
    return true;
  };
  std::string e;
  EXPECT_TRUE(w.WriteFileHdr(e)) << e;
  for (double y : {744000.5, 744100.25}) {
    auto p = MakeRef<TObjPoint>();
    p->SetLevel(10);
    p->SetDefNumber(7);
    p->SetOrigin({y, 1043000.75});
    EXPECT_TRUE(w.WriteObject(Ref<IGrfObject>(p.get()), TGrfDrawCfg{}, e)) << e;
  }
  EXPECT_TRUE(w.Close());
  return Rad50Encode(PrepareCellName("LIPA"));
}

TEST_F(DgnImportToActiveFile, CollisionAnswersDecideAboutDefinitionsTheDestinationHolds) {
  const std::string path = Scratch + "/body.dgn";
  const std::int32_t code = ImpWritePointsWithDefinition(path);
  struct Case {
    const char* Name;
    TTriStateCollision Standing;
    std::vector<TCollisionSolution> Answers;
    bool DefReplaced;    // the definition of the code now holds the file's line
    bool Renumbered;     // the points place a new (negative) number, written with the file's line
    int Points;          // points written
    bool Interrupted;
  };
  const Case cases[] = {
      {"overwrite all", gcsOverwriteAll, {}, true, false, 2, false},
      {"skip all", gcsSkipAll, {}, false, false, 2, false},
      {"insert all", gcsInsertAll, {}, false, true, 2, false},
      {"asked: insert", gcsRequest, {csInsert}, false, true, 2, false},
      {"asked: abort", gcsRequest, {csAbort}, false, false, 0, true},
  };
  int run = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    const std::string name = "Body" + std::to_string(++run);
    Ref<IGrfFile> dest = MakeDest(name);
    // The destination's own definition of that number: an ellipse.
    {
      auto* own = new tObjPointDef();
      Ref<IMapObject> m(own);
      auto e = MakeRef<tObjEllipse>();
      e->SetOrigin(PointDefOrigin);
      e->SetAxisB(2);
      own->ObjectAdd(Ref<IGrfObject>(e.get()));
      own->CalcBounds();
      own->SetIdt(TGrfIdt::Make(134, 0, 0, code));
      ASSERT_TRUE(dest->ObjectWrite(m, false));
    }
    auto c = Make(name, path);
    ASSERT_TRUE(c->Preread());
    EXPECT_EQ(c->DefCount(), 1);
    c->SetLevelLinks({{4, 40, "Stromy"}});
    c->SetGlobalCollisionDef(k.Standing);
    c->Answers = k.Answers;
    c->PerformProcessing(pmNone);
    EXPECT_EQ(c->Asked.size(), k.Standing == gcsRequest ? 1u : 0u);
    if (!c->Asked.empty()) {
      EXPECT_EQ(c->Asked[0], name + ": " + GrfIdtText(TGrfIdt::Make(134, 0, 0, code)) + " již v existuje.");
    }
    EXPECT_EQ(c->ResultText().find("přerušen uživatelem") != std::string::npos, k.Interrupted) << c->ResultText();

    std::string log;
    const Ref<IMapObject> keptRef = dest->ObjectRead(TGrfIdt::Make(134, 0, 0, code), log);
    auto* kept = dynamic_cast<tObjPointDef*>(keptRef.get());
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->ObjectCount(), 1);
    EXPECT_EQ(dynamic_cast<TObjLine*>(kept->GetObjects(0).get()) != nullptr, k.DefReplaced);
    std::vector<std::int32_t> placed;
    for (const Ref<IGrfObject>& o : Objects(dest))
      if (auto* p = dynamic_cast<TObjPoint*>(o.get())) {
        EXPECT_EQ(o->Level(), 40);
        placed.push_back(p->DefNumber());
      }
    ASSERT_EQ(placed.size(), static_cast<std::size_t>(k.Points));
    for (std::int32_t d : placed) {
      if (k.Renumbered) {
        EXPECT_LT(d, 0);
        EXPECT_EQ(d, placed.front());
        const Ref<IMapObject> movedRef = dest->ObjectRead(TGrfIdt::Make(134, 0, 0, d), log);
        auto* moved = dynamic_cast<tObjPointDef*>(movedRef.get());
        ASSERT_NE(moved, nullptr);
        EXPECT_NE(dynamic_cast<TObjLine*>(moved->GetObjects(0).get()), nullptr);
      } else {
        EXPECT_EQ(d, code);
      }
    }
  }
}

TEST_F(DgnImportToActiveFile, OptionsStayInTheControllerSectionWithTheirDefaults) {
  auto c = Make("Park", "");
  const std::string form = "Forms\\TfrmImportDgnToGrf";
  c->LoadConfiguration(Cfg, form);
  EXPECT_EQ(c->TextEncoding(), 2);
  EXPECT_TRUE(c->ImportDefs());
  EXPECT_TRUE(c->TestWorkingRect());
  EXPECT_EQ(c->SelectedKinds(), DgnImportableKinds());
  EXPECT_EQ(c->SelectedLevels().count(), 64u);
  EXPECT_DOUBLE_EQ(c->Zoom(), 1.0);
  EXPECT_DOUBLE_EQ(c->HeightKoefTxt(), 0.75);
  EXPECT_EQ(c->GlobalCollisionDef(), gcsRequest);
  EXPECT_EQ(c->NewIdtMethod(), nimUnique);

  c->SetSourceFileName("/data/park.dgn");
  c->SetLevelLinks({{7, 107, "Stromy"}, {9, 20, ""}});
  TByteSet levels;
  levels.set(7);
  c->SetSelectedLevels(levels);
  c->SetMove({12.5, -3.25});
  c->SetZoom(0.5);
  c->SetTextEncoding(4);
  c->SetGlobalCollisionDef(gcsInsertAll);
  c->SetNewIdtMethod(nimRandom);
  c->SaveConfiguration(Cfg, form);
  const std::string s = form + "\\Controller";
  EXPECT_EQ(Cfg->ReadString(s, "LevelLinks", ""), "7=107,9=20");
  EXPECT_EQ(Cfg->ReadString(s, "SelectedLevels", ""), "7;");

  // A link written by hand as "7" links DGN level 7 to graphic level 7.
  Cfg->WriteString(s, "LevelLinks", "7,12=34,x=5");
  auto d = Make("Park", "");
  d->LoadConfiguration(Cfg, form);
  EXPECT_EQ(d->SourceFileName(), "/data/park.dgn");
  ASSERT_EQ(d->LevelLinks().size(), 3u);
  EXPECT_EQ(d->LevelLinks()[0].DGNLevel, 7);
  EXPECT_EQ(d->LevelLinks()[0].GrfLevel, 7);
  EXPECT_EQ(d->LevelLinks()[1].GrfLevel, 34);
  EXPECT_EQ(d->LevelLinks()[2].DGNLevel, 0);
  EXPECT_EQ(d->SelectedLevels(), levels);
  EXPECT_DOUBLE_EQ(d->Move().Y, 12.5);
  EXPECT_DOUBLE_EQ(d->Move().X, -3.25);
  EXPECT_DOUBLE_EQ(d->Zoom(), 0.5);
  EXPECT_EQ(d->TextEncoding(), 4);
  EXPECT_EQ(d->GlobalCollisionDef(), gcsInsertAll);
  EXPECT_EQ(d->NewIdtMethod(), nimRandom);
  // The active file stays the destination whatever the section says.
  EXPECT_EQ(d->DestTableName(), "Park");
  EXPECT_FALSE(d->ClearDestFile());
}

// A shared cell laid out byte by byte, not by our writer: the pre-read counts its definition,
// and the import brings the definition "LIPA" and the points placing it on the levels linked to
// theirs, where the instances put them, turned as their matrices say.
TEST_F(DgnImportToActiveFile, ASharedCellOfTheLayoutsComesInAsADefinitionAndThePointsPlacingIt) {
  const std::string path = Scratch + "/lipa.dgn";
  dgntest::WriteSharedCellLayout(path, {{9, 744100500, 1043200250, {1, 0, 0, 1}},
                                        {12, 744200000, 1043300000, {0, 1, -1, 0}}});
  Ref<IGrfFile> dest = MakeDest("Lipy");
  auto c = Make("Lipy", path);
  ASSERT_TRUE(c->Preread());
  EXPECT_EQ(c->DefCount(), 1);
  ASSERT_EQ(c->Levels().size(), 2u);
  EXPECT_EQ(c->Levels()[0].Number, 9);
  EXPECT_EQ(c->Levels()[1].Number, 12);
  c->SetLevelLinks({{9, 40, "Lípy"}, {12, 41, "Lípy mladé"}});
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->WrittenCount(), 2) << c->ResultText();
  const std::int32_t code = Rad50Encode("LIPA");
  std::string log;
  const Ref<IMapObject> defRef = dest->ObjectRead(TGrfIdt::Make(134, 0, 0, code), log);
  auto* def = dynamic_cast<tObjPointDef*>(defRef.get());
  ASSERT_NE(def, nullptr) << log;
  ASSERT_EQ(def->ObjectCount(), 1);
  EXPECT_NE(dynamic_cast<TObjLine*>(def->GetObjects(0).get()), nullptr);
  std::map<int, TObjPoint*> byLevel;
  const auto objects = Objects(dest);
  for (const Ref<IGrfObject>& o : objects)
    if (auto* p = dynamic_cast<TObjPoint*>(o.get())) byLevel[o->Level()] = p;
  ASSERT_EQ(byLevel.size(), 2u);
  ASSERT_TRUE(byLevel.count(40) && byLevel.count(41));
  for (const auto& [level, p] : byLevel) EXPECT_EQ(p->DefNumber(), code) << level;
  EXPECT_TRUE(ImpNear(byLevel[40]->PointDescription().Origin, {744100.5, 1043200.25}));
  EXPECT_TRUE(ImpNear(byLevel[41]->PointDescription().Origin, {744200, 1043300}));
  EXPECT_NEAR(byLevel[40]->PointDescription().Rotation, 0, 1e-5);
  EXPECT_NEAR(byLevel[41]->PointDescription().Rotation, std::numbers::pi / 2, 1e-5);
}

TEST_F(DgnImportToActiveFile, AMissingOrBrokenSourceEndsThePrereadWithItsReason) {
  const std::string broken = Scratch + "/broken.dgn";
  {
    std::ofstream f(broken, std::ios::binary);
    f << "no design file here";
  }
  // A three-dimensional file: the first byte of its control block is C8h.
  const std::string threeD = Scratch + "/3d.dgn";
  dgntest::WriteSharedCellLayout(threeD, {{9, 744100500, 1043200250, {1, 0, 0, 1}}});
  {
    std::fstream f(threeD, std::ios::binary | std::ios::in | std::ios::out);
    f.put(static_cast<char>(0xC8));
  }
  for (const std::string& path : {Scratch + "/none.dgn", broken, threeD}) {
    auto c = Make("Park", path);
    EXPECT_FALSE(c->Preread()) << path;
    EXPECT_TRUE(c->Levels().empty());
    EXPECT_TRUE(c->Kinds().none());
  }
}

}  // namespace
}  // namespace korvi
