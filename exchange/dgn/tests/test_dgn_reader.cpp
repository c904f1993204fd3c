// The reader: files the writer wrote read back, both quadrants, the abort, refused malformed
// files, the nesting limit, and files made by GDAL's ogr2ogr.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "exchange/dgn/DgnRead.h"
#include "exchange/dgn/DgnWrite.h"
#include "exchange/dgn/tests/DgnSampleFile.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

using dgntest::HaveTool;
using dgntest::Numbers;
using dgntest::OgrFeatures;
using dgntest::RunCommand;
using dgntest::WriteSample;
using dgntest::Bytes;

void Write(const std::filesystem::path& P, const std::vector<std::uint8_t>& B) {
  std::ofstream f(P, std::ios::binary);
  f.write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
}

struct ReaderTest : ::testing::Test {
  std::filesystem::path Dir = dgntest::TempDir("reader");
  ~ReaderTest() override { std::filesystem::remove_all(Dir); }
};

// What a walk delivered: one line per callback call.
struct Walk {
  std::vector<std::string> Lines;
  std::vector<float> Progress;
  TReadResult Result = lrError;
  std::string Error;
};

std::string Describe(tDgnElement* E, const tDgnSettings& S) {
  if (!E) return "-";
  std::ostringstream o;
  o << int(E->GetElementType());
  if (auto* d = dynamic_cast<tDgnDisplayElement*>(E)) o << " L" << int(d->Level()) << " C" << int(d->DisplayHdr().Symbology.Color);
  auto pt = [&](const tDgnPoint2d& P) {
    const TMapCoordF m = S.ConvertToMapCoord(P);
    o << " " << m.Y << "," << m.X;
  };
  if (auto* l = dynamic_cast<tDgnLine2d*>(E)) {
    pt(l->StartPoint());
    pt(l->EndPoint());
  } else if (auto* c = dynamic_cast<tDgnComplexChains2d*>(E)) {
    o << " chains " << c->ElmLines().size() << " points " << c->PointCount();
  } else if (auto* s = dynamic_cast<tDgnStringElement2d*>(E)) {
    o << " n" << s->PointCount();
    if (s->PointCount() > 0) pt(s->GetPoint(0));
  } else if (auto* t = dynamic_cast<tDgnText2d*>(E)) {
    o << " '" << t->Text() << "'";
    pt(t->Origin());
  } else if (auto* cell = dynamic_cast<tDgnCellHdr2d*>(E)) {
    o << " components " << cell->ComponentCount();
  }
  return o.str();
}

Walk ReadAll(const std::filesystem::path& P, bool MakeComplex = true, tDgnOpenMode Mode = rmReadOnly, int AbortAfter = -1) {
  Walk w;
  int n = 0;
  w.Result = tDgnReader::Execute(P.string(), Mode, MakeComplex, w.Error,
                                 [&](tDgnElement* E, float Progress, bool& Abort, const tDgnSettings& S) {
                                   w.Lines.push_back(Describe(E, S));
                                   w.Progress.push_back(Progress);
                                   if (++n == AbortAfter) Abort = true;
                                 });
  return w;
}

// A file of one element of each kind the writer writes, with levels and a palette.
TEST_F(ReaderTest, WrittenFilesReadBack) {
  const auto path = Dir / "sample.dgn";
  WriteSample(path);
  const Walk w = ReadAll(path);
  ASSERT_EQ(w.Result, lrOK) << w.Error;
  // The application header (type 66 on level 10) has no class: its step comes without an element.
  const std::vector<std::string> want = {
      "9",   // control block
      "5",   // colour table
      "66",  // level names
      "3 L2 C3 -744123,-1.04321e+06 -744100,-1.0432e+06",
      "4 L5 C4 n3 -744000,-1.043e+06",
      "6 L1 C5 n5 -744000,-1.043e+06",
      "14 L2 C6 chains 3 points 153",
      "17 L5 C7 'Lípa srdčitá' -744200,-1.0433e+06",
      "15 L5 C0",
      "16 L5 C0",
      "2 L2 C1 components 2",
  };
  std::vector<std::string> got;
  for (const auto& l : w.Lines)
    if (l != "-") got.push_back(l);
  EXPECT_EQ(w.Lines.size(), got.size() + 1);
  EXPECT_EQ(got, want);
  ASSERT_FALSE(w.Progress.empty());
  EXPECT_LT(w.Progress.front(), 30);
  EXPECT_FLOAT_EQ(w.Progress.back(), 100);
  for (std::size_t i = 1; i < w.Progress.size(); ++i) EXPECT_GE(w.Progress[i], w.Progress[i - 1]);
  // Without joining, the complex shape's components and the cell's lines come on their own.
  const Walk flat = ReadAll(path, false, rmReadCellExpanding);
  int lines = 0;
  for (const auto& l : flat.Lines) lines += l.rfind("3 ", 0) == 0 || l.rfind("4 ", 0) == 0;
  EXPECT_EQ(lines, 1 + 1 + 2 + 1 + 2);
}

TEST_F(ReaderTest, CoordinatesSurviveInBothQuadrants) {
  for (TCoordKind k : {ckPositive, ckNegative}) {
    const auto path = Dir / ("q" + std::to_string(k) + ".dgn");
    WriteSample(path, k);
    std::vector<TMapCoordF> ends;
    std::string e;
    const TReadResult r = tDgnReader::Execute(path.string(), rmReadOnly, true, e,
                                              [&](tDgnElement* E, float, bool&, const tDgnSettings& S) {
                                                if (auto* l = dynamic_cast<tDgnLine2d*>(E)) {
                                                  // The reader's settings hold the seed's units; the
                                                  // quadrant is the export's option.
                                                  tDgnSettings s = S;
                                                  s.SetCoordKind(k);
                                                  ends.push_back(s.ConvertToMapCoord(l->StartPoint()));
                                                }
                                              });
    ASSERT_EQ(r, lrOK) << e;
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0].Y, -744123.456, 0.0005);
    EXPECT_NEAR(ends[0].X, -1043210.789, 0.0005);
  }
}

TEST_F(ReaderTest, AbortStopsTheWalk) {
  const auto path = Dir / "abort.dgn";
  WriteSample(path);
  const Walk w = ReadAll(path, true, rmReadOnly, 3);
  EXPECT_EQ(w.Result, lrAbort);
  EXPECT_EQ(w.Lines.size(), 3u);
}

TEST_F(ReaderTest, MalformedFilesAreRefused) {
  const auto good = Bytes((WriteSample(Dir / "good.dgn"), Dir / "good.dgn"));
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Message;
  };
  std::vector<std::uint8_t> threeD = good;
  threeD[0] = 200;
  std::vector<std::uint8_t> noTcb(good.begin() + 1536, good.end());
  std::vector<std::uint8_t> zeroRatio = good;
  for (int i = 1112; i < 1116; ++i) zeroRatio[i] = 0;
  std::vector<std::uint8_t> noUor = good;
  for (int i = 1116; i < 1120; ++i) noUor[i] = 0;
  std::vector<std::uint8_t> shortTcb(good.begin(), good.begin() + 600);
  const std::vector<Case> cases = {
      {"3d", threeD, "3D"},
      {"notcb", noTcb, "řídicím blokem"},
      {"ratio", zeroRatio, "nulový poměr"},
      {"uor", noUor, "nulový poměr"},
      {"short", shortTcb, "řídicím blokem"},
      {"empty", {}, "řídicím blokem"},
  };
  for (const auto& c : cases) {
    const auto p = Dir / (std::string(c.Name) + ".dgn");
    Write(p, c.Bytes);
    const Walk w = ReadAll(p);
    EXPECT_EQ(w.Result, lrError) << c.Name;
    EXPECT_TRUE(w.Lines.empty()) << c.Name;
    EXPECT_NE(w.Error.find(c.Message), std::string::npos) << c.Name << ": " << w.Error;
  }
  const Walk missing = ReadAll(Dir / "missing.dgn");
  EXPECT_EQ(missing.Result, lrError);
  EXPECT_NE(missing.Error.find("chyba otevření DGN souboru"), std::string::npos);
  // A file cut inside an element ends the walk there, without building it.
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 40);
  Write(Dir / "cut.dgn", cut);
  const Walk w = ReadAll(Dir / "cut.dgn");
  EXPECT_EQ(w.Result, lrOK) << w.Error;
  ASSERT_FALSE(w.Lines.empty());
  EXPECT_EQ(w.Lines.back(), "2 L2 C1 components 1");
}

TEST_F(ReaderTest, CellNestingStopsAtItsLimit) {
  // 80 cell headers each holding the next, the innermost a line: built as bytes, since the
  // writer never nests so deep.
  const int depth = 80;
  tDgnData line;
  {
    tDgnLine2d l;
    l.PutComplex(true);
    l.SetPoints({1, 1}, {2, 2});
    std::string e;
    l.SaveToFile(e, [&](const tDgnData& D, std::int32_t) {
      line.insert(line.end(), D.begin(), D.end());
      return true;
    });
  }
  tDgnData body = line;
  for (int i = 0; i < depth; ++i) {
    tDgnData head(92, 0);
    tElementHdr h;
    h.Kind = 2;
    h.Level = 1;
    h.Words = 44;
    h.Complex = i + 1 < depth;
    EncodeElementHdr(h, head.data());
    tDisplayHdr d;
    d.AttributeIndex = 30;
    EncodeDisplayHdr(d, head.data() + 28);
    const std::size_t total = (92 + body.size() - 38) / 2;
    ASSERT_LE(total, 0xFFFFu);
    head[36] = static_cast<std::uint8_t>(total);
    head[37] = static_cast<std::uint8_t>(total >> 8);
    head.insert(head.end(), body.begin(), body.end());
    body = std::move(head);
  }
  std::vector<std::uint8_t> file = DgnSeed2d();
  file.insert(file.end(), body.begin(), body.end());
  file.push_back(0xFF);
  file.push_back(0xFF);
  Write(Dir / "deep.dgn", file);
  int outer = 0;
  int depthSeen = 0;
  std::string e;
  const TReadResult r = tDgnReader::Execute((Dir / "deep.dgn").string(), rmReadOnly, true, e,
                                            [&](tDgnElement* E, float, bool&, const tDgnSettings&) {
                                              auto* c = dynamic_cast<tDgnCellHdr2d*>(E);
                                              if (!c || outer++) return;
                                              int n = 1;
                                              while (c->ComponentCount() == 1 && dynamic_cast<tDgnCellHdr2d*>(c->GetComponent(0))) {
                                                c = dynamic_cast<tDgnCellHdr2d*>(c->GetComponent(0));
                                                ++n;
                                              }
                                              depthSeen = n;
                                            });
  EXPECT_EQ(r, lrOK) << e;
  EXPECT_EQ(depthSeen, DgnMaxCellNesting);
  // What lies deeper comes after the outermost cell as a cell of its own (16 levels and the line).
  EXPECT_EQ(outer, 2);
}

TEST_F(ReaderTest, FilesOfOgr2ogrRead) {
  if (!HaveTool("ogr2ogr")) GTEST_SKIP() << "ogr2ogr is missing";
  const auto csv = Dir / "src.csv";
  {
    std::ofstream f(csv);
    // OGR_STYLE gives the point of row 5 a text of its own.
    f << "id,WKT,OGR_STYLE\n";
    f << "1,\"POLYGON ((-744000 -1043000,-744000 -1043100,-744100 -1043100,-744100 -1043000,-744000 -1043000),"
         "(-744020 -1043020,-744080 -1043020,-744080 -1043080,-744020 -1043080,-744020 -1043020))\",\n";
    f << "2,\"LINESTRING (";
    for (int i = 0; i < 150; ++i) f << (i ? "," : "") << -744000 - i << " " << -1043000 - (i % 7) * 0.25;
    f << ")\",\n";
    f << "3,\"MULTILINESTRING ((-744500 -1043500,-744510 -1043510),(-744600 -1043600,-744610 -1043620))\",\n";
    f << "4,\"POINT (-744700.5 -1043700.25)\",\n";
    f << "5,\"POINT (-744800.5 -1043800.25)\",\"LABEL(t:\"\"Buk lesni\"\",s:2g)\"\n";
  }
  const auto dgn = Dir / "gdal.dgn";
  int status = 0;
  // Millimetres about a zero origin: GDAL's own seed has an origin that cannot hold coordinates
  // of the national grid (it writes them clamped).
  const std::string out = RunCommand("ogr2ogr -f DGN -dsco UOR_PER_SUB_UNIT=10 -dsco SUB_UNITS_PER_MASTER_UNIT=100 "
                                     "-dsco ORIGIN=0,0,0 " + dgn.string() + " " + csv.string(), status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> kinds;
  std::vector<TMapCoordF> firsts;
  int chainPoints = 0;
  int shapes = 0;
  std::vector<std::string> texts;
  TMapCoordF textAt;
  std::string e;
  const TReadResult r = tDgnReader::Execute(dgn.string(), rmReadOnly, true, e, [&](tDgnElement* E, float, bool&, const tDgnSettings& S) {
    if (!E) return;
    kinds.push_back(std::to_string(E->GetElementType()));
    if (auto* t = dynamic_cast<tDgnText2d*>(E)) {
      texts.push_back(t->Text());
      textAt = S.ConvertToMapCoord(t->Origin());
    } else if (auto* l = dynamic_cast<tDgnLine2d*>(E)) {
      firsts.push_back(S.ConvertToMapCoord(l->StartPoint()));
    } else if (auto* c = dynamic_cast<tDgnComplexChains2d*>(E)) {
      chainPoints += c->PointCount();
      if (!c->ElmLines().empty()) firsts.push_back(S.ConvertToMapCoord(c->ElmLines()[0][0]));
    } else if (auto* s = dynamic_cast<tDgnStringElement2d*>(E)) {
      if (E->GetElementType() == 6) ++shapes;
      if (s->PointCount() > 0) firsts.push_back(S.ConvertToMapCoord(s->GetPoint(0)));
    } else if (auto* c2 = dynamic_cast<tDgnCellHdr2d*>(E)) {
      for (int i = 0; i < c2->ComponentCount(); ++i)
        if (auto* s2 = dynamic_cast<tDgnStringElement2d*>(c2->GetComponent(i)); s2 && s2->PointCount() > 0) {
          shapes += s2->GetElementType() == 6;
          firsts.push_back(S.ConvertToMapCoord(s2->GetPoint(0)));
        }
    }
  });
  ASSERT_EQ(r, lrOK) << e;
  // What ogrinfo shows of the same file, for comparison.
  const std::string info = RunCommand("ogrinfo -ro -al " + dgn.string(), status);
  const auto f = OgrFeatures(info);
  std::vector<std::string> ogrKinds;
  for (const auto& x : f) ogrKinds.push_back(x.Fields.count("Type") ? x.Fields.at("Type") : "?");
  std::string mine;
  for (const auto& k : kinds)
    if (k != "9" && k != "5") mine += k + " ";
  std::string theirs;
  for (const auto& k : ogrKinds) theirs += k + " ";
  SCOPED_TRACE("ours: " + mine + " ogrinfo: " + theirs);
  EXPECT_GE(shapes, 2);  // the outer ring and the hole
  EXPECT_GE(chainPoints, 150);
  bool outer = false;
  bool hole = false;
  bool point = false;
  for (const auto& p : firsts) {
    outer |= std::fabs(p.Y + 744000) < 0.001 && std::fabs(p.X + 1043000) < 0.001;
    hole |= std::fabs(p.Y + 744020) < 0.001 && std::fabs(p.X + 1043020) < 0.001;
    point |= std::fabs(p.Y + 744700.5) < 0.001 && std::fabs(p.X + 1043700.25) < 0.001;
  }
  EXPECT_TRUE(outer);
  EXPECT_TRUE(hole);
  EXPECT_TRUE(point);
  EXPECT_EQ(texts, (std::vector<std::string>{"Buk lesni"}));
  EXPECT_NEAR(textAt.Y, -744800.5, 0.001);
  EXPECT_NEAR(textAt.X, -1043800.25, 0.001);
}

}  // namespace
}  // namespace korvi
