// The graphic elements: their bodies as written and read, placements, complex chains and cells.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numbers>

#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

using dgntest::Rebuild;
using dgntest::Sink;
using dgntest::SplitElements;

using std::numbers::pi;

tDgnSettings Millimetres() {
  tDgnSettings s;
  s.PutUnits({1, 1, 1000, "mm", "m"});
  return s;
}

TEST(DgnPointStrings, TheVertexCountComesFromTheAttributeIndex) {
  Sink s;
  tDgnLineString2d l;
  l.PutPoints({{1, 2}, {3, 4}, {5, 6}});
  std::string e;
  ASSERT_TRUE(l.SaveToFile(e, s.Save()));
  auto el = SplitElements(s.Bytes);
  ASSERT_EQ(el.size(), 1u);
  EXPECT_EQ(el[0].Hdr.Words, 4 * 3 + 17);
  // The count word says 200: the attribute index (4n + 3) decides.
  el[0].Data[8] = 200;
  EXPECT_EQ(Rebuild<tDgnLineString2d>(el[0], nullptr)->Points(), (tDgnPoints{{1, 2}, {3, 4}, {5, 6}}));
  el[0].Data[2] = 6;  // an attribute index of 6: no vertices
  EXPECT_EQ(Rebuild<tDgnLineString2d>(el[0], nullptr)->PointCount(), 0);
  EXPECT_THROW(l.GetPoint(-1), ERangeError);
  EXPECT_THROW(l.GetPoint(3), ERangeError);
  try {
    l.GetPoint(-1);
  } catch (const ERangeError& x) {
    EXPECT_EQ(x.Message(), "Index out of bouds");
  }
}

TEST(DgnPointStrings, AShapeIsWrittenClosed) {
  Sink s;
  tDgnShape2d sh;
  sh.PutPoints({{0, 0}, {10, 0}, {10, 10}});
  std::string e;
  ASSERT_TRUE(sh.SaveToFile(e, s.Save()));
  const auto el = SplitElements(s.Bytes);
  ASSERT_EQ(el.size(), 1u);
  EXPECT_EQ(el[0].Hdr.Kind, 6);
  EXPECT_EQ(el[0].Hdr.Words, 4 * 3 + 21);
  EXPECT_EQ(el[0].Data[8], 4);  // the count word
  EXPECT_EQ(Rebuild<tDgnShape2d>(el[0], nullptr)->Points().back(), (tDgnPoint2d{0, 0}));
}

TEST(DgnComplexChains, SplittingIntoChainsOf101) {
  struct Case {
    int Vertices;
    std::vector<std::pair<int, int>> Chains;  // first and last vertex
  } cases[] = {{201, {{0, 100}, {100, 200}}}, {150, {{0, 100}, {100, 149}}}, {101, {{0, 100}}}, {102, {{0, 100}, {100, 101}}},
               {2, {{0, 1}}}};
  for (const auto& c : cases) {
    tDgnPoints p;
    for (int i = 0; i < c.Vertices; ++i) p.push_back({i, -i});
    const tElmLines chains = tDgnComplexChains2d::SplitIntoChains(p);
    ASSERT_EQ(chains.size(), c.Chains.size()) << c.Vertices;
    for (std::size_t j = 0; j < chains.size(); ++j) {
      EXPECT_EQ(chains[j].front().X, c.Chains[j].first);
      EXPECT_EQ(chains[j].back().X, c.Chains[j].second);
    }
  }
}

TEST(DgnComplexChains, AComplexShapeIsWrittenWithItsChainsAndAClosingLine) {
  tDgnSettings set = Millimetres();
  tDgnPoints ring;
  for (int i = 0; i < 201; ++i) ring.push_back({1000 + i, i % 2 ? 5000 : 5003});
  tDgnComplexShapes2d c;
  c.SetSettings(&set);
  c.SetElmLines(tDgnComplexChains2d::SplitIntoChains(ring));
  c.SetRangeFromChains(c.ElmLines());
  c.PutLevel(7);
  c.DisplayHdrRef().Symbology = {0, 2, 33};
  c.AddFill(33);
  Sink s;
  c.SetGetDgnPosition(s.Position());
  std::string e;
  ASSERT_TRUE(c.SaveToFile(e, s.Save())) << e;
  const auto el = SplitElements(s.Bytes);
  ASSERT_EQ(el.size(), 4u);
  EXPECT_EQ(el[0].Hdr.Kind, 14);
  EXPECT_EQ(el[1].Hdr.Kind, 4);
  EXPECT_EQ(el[2].Hdr.Kind, 4);
  EXPECT_EQ(el[3].Hdr.Kind, 3);
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(el[i].Hdr.Complex);
    EXPECT_EQ(el[i].Hdr.Level, 7);
    EXPECT_EQ(el[i].Data[7], 33);  // the colour of the symbology
  }
  // The total length reaches to the end of the last component.
  const std::uint16_t total = static_cast<std::uint16_t>(el[0].Data[8] | (el[0].Data[9] << 8));
  EXPECT_EQ(38 + 2u * total, s.Bytes.size());
  EXPECT_EQ(el[0].Data[10], 3);  // components
  auto closing = Rebuild<tDgnLine2d>(el[3], &set);
  EXPECT_EQ(closing->StartPoint(), ring.back());
  EXPECT_EQ(closing->EndPoint(), ring.front());
  // The header reads back with its fill, and its components join into the chains.
  auto back = Rebuild<tDgnComplexShapes2d>(el[0], &set);
  EXPECT_TRUE(back->Attributes().FillArea());
  EXPECT_EQ(back->AnnouncedComponents(), 3);
  for (int i = 1; i < 4; ++i) back->AddElmLine(el[i].Hdr, el[i].Data);
  ASSERT_EQ(back->ElmLines().size(), 3u);
  EXPECT_EQ(back->ElmLines()[1].back(), ring.back());
}

TEST(DgnComplexChains, AnArcComponentMeetingTheChainEndIsAppendedReversed) {
  tDgnSettings set = Millimetres();
  // An arc of radius 1000 about (0, 0) from map angle 0 to pi/2; its end lies at the line's end.
  tDgnArc2d a;
  std::int32_t start = 0;
  std::int32_t sweep = 0;
  tDgnArc2d::AnglesFromMap(0, pi / 2, start, sweep);
  a.SetAngles(start, sweep);
  a.SetGeometry(1000, 1000, set.ConvertFromMapAngle(0), {0, 0});
  Sink s;
  std::string e;
  ASSERT_TRUE(a.SaveToFile(e, s.Save()));
  const auto el = SplitElements(s.Bytes);
  ASSERT_EQ(el.size(), 1u);
  // Where the arc's points go: first and last.
  double ms = 0;
  double me = 0;
  a.MapAngles(ms, me);
  tDgnComplexChains2d probe;
  probe.SetSettings(&set);
  probe.AddElmLine(el[0].Hdr, el[0].Data);
  ASSERT_EQ(probe.ElmLines().size(), 1u);
  const tDgnPoint2d first = probe.ElmLines()[0].front();
  const tDgnPoint2d last = probe.ElmLines()[0].back();
  ASSERT_NE(first, last);

  tDgnComplexChains2d c;
  c.SetSettings(&set);
  c.AppendChain({{5000, 5000}, {last.X + 4, last.Y - 3}});
  c.AddElmLine(el[0].Hdr, el[0].Data);
  ASSERT_EQ(c.ElmLines().size(), 2u);
  EXPECT_EQ(c.ElmLines()[1].front(), last);
  EXPECT_EQ(c.ElmLines()[1].back(), first);
  // A component of a kind that is no chain is skipped.
  tElementHdr text = el[0].Hdr;
  text.Kind = 17;
  c.AddElmLine(text, el[0].Data);
  EXPECT_EQ(c.ElmLines().size(), 2u);
}

TEST(DgnText, WordsPaddingAndLength) {
  struct Case {
    std::string Text;
    int Written;
  } cases[] = {{"Lípa", 4}, {"Dub", 3}, {"", 0}, {std::string(300, 'x'), 255}};
  for (const auto& c : cases) {
    tDgnText2d t;
    t.SetText(c.Text);
    t.SetOrigin({-5, 7});
    t.SetMultipliers(1000, 1200);
    t.SetRotation(90 * 360000);
    t.SetJustification(7);
    t.SetFontTxt(dfFANCY);
    Sink s;
    std::string e;
    ASSERT_TRUE(t.SaveToFile(e, s.Save()));
    const auto el = SplitElements(s.Bytes);
    ASSERT_EQ(el.size(), 1u);
    const int n = c.Written;
    EXPECT_EQ(el[0].Hdr.Words, (56 + n + n % 2) / 2) << n;
    EXPECT_EQ(static_cast<std::int16_t>(el[0].Data[2] | (el[0].Data[3] << 8)), el[0].Hdr.Words - 14);
    auto r = Rebuild<tDgnText2d>(el[0], nullptr);
    EXPECT_EQ(r->Text(), c.Text.substr(0, 255));
    EXPECT_EQ(r->Origin(), (tDgnPoint2d{-5, 7}));
    EXPECT_EQ(r->LengthMultiplier(), 1000);
    EXPECT_EQ(r->HeightMultiplier(), 1200);
    EXPECT_EQ(r->Rotation(), 90 * 360000);
    EXPECT_EQ(r->Justification(), 7);
    EXPECT_EQ(r->Font(), dfFANCY);
  }
}

TEST(DgnText, Latin2TextsAgreeWithIconv) {
  if (!dgntest::HaveTool("iconv")) GTEST_SKIP() << "iconv is missing";
  const std::string text = "Příliš žluťoučký kůň úpěl ďábelské ódy; ŘÍZENÍ ŠŤÁVY ĎŮLNĚ";
  int status = 0;
  const auto dir = dgntest::TempDir("latin2");
  {
    std::ofstream(dir / "utf8.txt", std::ios::binary) << text;
  }
  const std::string latin2 =
      dgntest::RunCommand("iconv -f UTF-8 -t ISO-8859-2 " + (dir / "utf8.txt").string(), status);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(latin2.size(), 58u);  // one byte a letter
  // A text element holding the Latin 2 bytes, as another program wrote it.
  tDgnText2d t;
  t.SetOrigin({1, 1});
  Sink s;
  std::string e;
  t.SetText("x");
  ASSERT_TRUE(t.SaveToFile(e, s.Save()));
  // Its head up to the character count (element byte 58), then the count, the enter-data byte
  // and the characters.
  tDgnData raw(s.Bytes.begin(), s.Bytes.begin() + 58);
  raw.push_back(static_cast<std::uint8_t>(latin2.size()));
  raw.push_back(0);
  raw.insert(raw.end(), latin2.begin(), latin2.end());
  if (latin2.size() % 2) raw.push_back(0);
  tElementHdr h = DecodeElementHdr(raw.data());
  h.Words = static_cast<std::uint16_t>((raw.size() - 4) / 2);
  tDgnSettings latin;
  latin.SetTextEncoding(4);
  tDgnText2d r;
  r.Create(h, &latin, tDgnData(raw.begin() + 28, raw.end()));
  EXPECT_EQ(r.Text(), text);
  // The writer's own files are Windows-1250.
  tDgnSettings win;
  tDgnText2d w;
  w.Create(h, &win, tDgnData(raw.begin() + 28, raw.end()));
  EXPECT_EQ(w.Text(), Cp1250ToUtf8(latin2));
  EXPECT_NE(w.Text(), text);
}

TEST(DgnText, APlacementTurnsAndMovesIt) {
  tDgnText2d t;
  t.SetOrigin({110, 200});
  t.SetRotation(10 * 360000);
  tDgnTrans tr;
  tr.VlozeniMatice({0, 1, -1, 0}, {100, 200});
  t.MakeTransformace(tr);
  EXPECT_EQ(t.Rotation(), 100 * 360000);
  EXPECT_EQ(t.Origin(), (tDgnPoint2d{100, 210}));
  // A deleted element stays where it is.
  tDgnText2d d;
  d.SetDeleted(true);
  d.SetOrigin({110, 200});
  d.MakeTransformace(tr);
  EXPECT_EQ(d.Origin(), (tDgnPoint2d{110, 200}));
}

TEST(DgnArc, AnglesBothWaysAndAFullTurn) {
  std::int32_t start = 0;
  std::int32_t sweep = 0;
  tDgnArc2d::AnglesFromMap(0, pi / 2, start, sweep);
  EXPECT_EQ(sweep, 90 * 360000);
  EXPECT_EQ(start, 180 * 360000);
  // Equal angles are a whole ellipse: written as a full turn, read back as a full turn.
  tDgnArc2d::AnglesFromMap(1.0, 1.0, start, sweep);
  EXPECT_EQ(sweep, 360 * 360000);
  tDgnArc2d a;
  a.SetAngles(start, sweep);
  double s = 0;
  double e = 0;
  a.MapAngles(s, e);
  // Stored angles are whole 1/360000 degrees.
  EXPECT_NEAR(s, 1.0, 1e-7);
  EXPECT_NEAR(e, 1.0, 1e-7);
  EXPECT_NEAR(tDgnSettings::ConvertSweepAngleToMap(sweep), 2 * pi, 1e-12);
  // Every arc comes back as it was written.
  const std::pair<double, double> arcs[] = {{0.0, pi / 2}, {5.0, 1.0}, {pi, 3 * pi / 2}};
  for (auto [s0, e0] : arcs) {
    tDgnArc2d::AnglesFromMap(s0, e0, start, sweep);
    a.SetAngles(start, sweep);
    a.MapAngles(s, e);
    EXPECT_NEAR(s, s0, 1e-7);
    EXPECT_NEAR(e, e0, 1e-7);
  }
}

TEST(DgnArc, EllipseAndArcBodiesRoundTrip) {
  Sink s;
  tDgnEllipse2d el;
  el.SetGeometry(2500.5, 1200.25, 45 * 360000, {123456.5, -98765.25});
  el.AddFill(12);
  std::string e;
  ASSERT_TRUE(el.SaveToFile(e, s.Save()));
  tDgnArc2d ar;
  ar.SetAngles(10 * 360000, static_cast<std::int32_t>(0x80000000u | (30u * 360000)));
  ar.SetGeometry(300, 200, 0, {1, 2});
  ASSERT_TRUE(ar.SaveToFile(e, s.Save()));
  const auto parts = SplitElements(s.Bytes);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].Hdr.Words, 34 + 8);
  EXPECT_EQ(parts[1].Hdr.Words, 38);
  auto re = Rebuild<tDgnEllipse2d>(parts[0], nullptr);
  EXPECT_DOUBLE_EQ(re->Primary(), 2500.5);
  EXPECT_DOUBLE_EQ(re->Secondary(), 1200.25);
  EXPECT_EQ(re->Rotation(), 45 * 360000);
  EXPECT_DOUBLE_EQ(re->Origin().X, 123456.5);
  EXPECT_DOUBLE_EQ(re->Origin().Y, -98765.25);
  EXPECT_EQ(re->Attributes().FillColor(), 12);
  auto ra = Rebuild<tDgnArc2d>(parts[1], nullptr);
  EXPECT_EQ(ra->StartAngle(), 10 * 360000);
  EXPECT_EQ(static_cast<std::uint32_t>(ra->SweepAngle()), 0x80000000u | (30u * 360000));
  EXPECT_DOUBLE_EQ(ra->Primary(), 300);
  // A placement scales the axes and turns the rotation.
  tDgnTrans t;
  t.VlozeniMatice(CellMatrixOf(pi / 2, 0, 2, 3), {0, 0});
  re->MakeTransformace(t);
  EXPECT_NEAR(re->Primary(), 2500.5 * 3, 1e-6);
  EXPECT_NEAR(re->Secondary(), 1200.25 * 2, 1e-6);
  EXPECT_EQ(re->Rotation(), 135 * 360000);
}

TEST(DgnCells, Rad50Names) {
  EXPECT_EQ(Rad50Decode(Rad50Encode("STROM")), "STROM");
  EXPECT_EQ(Rad50Encode("strom"), Rad50Encode("STROM"));
  EXPECT_EQ(Rad50Encode("A"), 1 * 1600 * 65536);
  EXPECT_EQ(Rad50Encode("ABCDEF"), 1 * 1600 * 65536 + 2 * 40 * 65536 + 3 * 65536 + 4 * 1600 + 5 * 40 + 6);
  EXPECT_EQ(Rad50Decode(Rad50Encode("LIPA-1")), "LIPA_1");
  EXPECT_EQ(Rad50Decode(Rad50Encode("ABCDEFG")), "ABCDEF");
  // Codes above 2^31 - 1 keep their 32-bit pattern.
  EXPECT_LT(Rad50Encode("Z99999"), 0);
  EXPECT_EQ(Rad50Decode(Rad50Encode("Z99999")), "Z99999");
  EXPECT_EQ(PrepareCellName("Ěžůř12"), "EZUR12");
  EXPECT_EQ(PrepareCellName("strom listnatý"), "STROM ");
}

TEST(DgnCells, CellNamesStayUnique) {
  tCellNames names;
  std::string n;
  CellNamesAdd(names, "db", "defs", n, "tree", 1);
  EXPECT_EQ(n, "TREE");
  CellNamesAdd(names, "db", "defs", n, "Tree", 2);
  EXPECT_EQ(n, "TREE1");
  CellNamesAdd(names, "db", "defs", n, "TREE", 3);
  EXPECT_EQ(n, "TREE2");
  CellNamesAdd(names, "db", "defs", n, "lipa_a", 4);
  CellNamesAdd(names, "db", "defs", n, "LIPA_A", 5);
  EXPECT_EQ(n, "LIPA_1");
  std::string found;
  EXPECT_TRUE(CellNameLookup(names, "DB", "Defs", 2, found));
  EXPECT_EQ(found, "TREE1");
  EXPECT_FALSE(CellNameLookup(names, "db", "other", 2, found));
}

std::unique_ptr<tDgnLine2d> LineOn(std::uint8_t Level, std::int32_t X) {
  auto l = std::make_unique<tDgnLine2d>();
  l->PutLevel(Level);
  l->SetPoints({X, 0}, {X + 10, 10});
  l->SetRange(RangeOfPoints({{X, 0}, {X + 10, 10}}));
  return l;
}

TEST(DgnCells, LevelOfAnOrphanCell) {
  struct Case {
    std::vector<int> Levels;
    int Result;
  } cases[] = {{{3, 3, 5}, 3}, {{3, 5}, 3}, {{5, 3}, 3}, {{0, 0}, 0}, {{}, 0}, {{9, 2, 9, 2, 2}, 2}};
  for (const auto& c : cases) {
    tDgnCellHdr2d cell;
    for (int l : c.Levels) cell.AddComponent(LineOn(static_cast<std::uint8_t>(l), 0));
    cell.ComputeLevel();
    EXPECT_EQ(cell.Level(), c.Result);
  }
  tDgnCellHdr2d placed;
  placed.PutLevel(4);
  placed.AddComponent(LineOn(8, 0));
  placed.ComputeLevel();
  EXPECT_EQ(placed.Level(), 4);
}

TEST(DgnCells, ACellHeaderWithItsComponents) {
  tDgnCellHdr2d cell;
  cell.SetElementType(2);
  cell.PutLevel(12);
  cell.PutCellName("skupina");
  std::string e;
  Sink s;
  EXPECT_FALSE(cell.SaveToFile(e, s.Save()));
  EXPECT_EQ(e, "Skupina neobsahuje elementy");
  EXPECT_TRUE(s.Bytes.empty());
  cell.AddComponent(LineOn(1, 100));
  cell.AddComponent(LineOn(2, 300));
  cell.LoadGrfObject();
  EXPECT_EQ(cell.Range().xLow, 100);
  EXPECT_EQ(cell.Range().xHigh, 310);
  ASSERT_TRUE(cell.SaveToFile(e, s.Save())) << e;
  const auto el = SplitElements(s.Bytes);
  ASSERT_EQ(el.size(), 3u);
  EXPECT_EQ(el[0].Hdr.Kind, 2);
  EXPECT_EQ(el[0].Hdr.Words, 44);
  EXPECT_EQ(el[1].Hdr.Level, 12);
  EXPECT_TRUE(el[1].Hdr.Complex);
  auto back = Rebuild<tDgnCellHdr2d>(el[0], nullptr);
  EXPECT_EQ(back->CellName(), "SKUPIN");
  // The reader finds the cell's end from its size: the end of the last component.
  EXPECT_EQ(static_cast<std::size_t>(2 * el[0].Hdr.Words + 4 + back->Size() - 4), s.Bytes.size());
  EXPECT_EQ(back->Origin(), (tDgnPoint2d{205, 5}));
}

TEST(DgnCells, CellsOverSixtyFiveThousandWordsAreSplitNotCut) {
  tDgnCellHdr2d cell;
  cell.SetElementType(2);
  cell.PutLevel(3);
  // 40 line strings of 1000 vertices: 4019 words each, 160 760 in all.
  for (int i = 0; i < 40; ++i) {
    auto l = std::make_unique<tDgnLineString2d>();
    l->PutPoints(tDgnPoints(1000, tDgnPoint2d{i, i}));
    cell.AddComponent(std::move(l));
  }
  cell.LoadGrfObject();
  Sink s;
  std::string e;
  ASSERT_TRUE(cell.SaveToFile(e, s.Save())) << e;
  const auto el = SplitElements(s.Bytes);
  std::vector<std::size_t> headers;
  for (std::size_t i = 0; i < el.size(); ++i)
    if (el[i].Hdr.Kind == 2) headers.push_back(i);
  ASSERT_EQ(headers.size(), 3u);
  std::size_t components = 0;
  for (std::size_t h = 0; h < headers.size(); ++h) {
    auto c = Rebuild<tDgnCellHdr2d>(el[headers[h]], nullptr);
    const std::size_t end = el[headers[h]].Offset + 38 + 2 * static_cast<std::size_t>(c->SizeDef());
    const std::size_t next = h + 1 < headers.size() ? el[headers[h + 1]].Offset : s.Bytes.size();
    EXPECT_EQ(end, next);
    EXPECT_LE(c->SizeDef(), 0xFFFF);
  }
  for (const auto& x : el) components += x.Hdr.Kind == 4;
  EXPECT_EQ(components, 40u);
  // A shared definition is one symbol: it is refused rather than split.
  tDgnCellHdr2d def;
  for (int i = 0; i < 40; ++i) {
    auto l = std::make_unique<tDgnLineString2d>();
    l->PutPoints(tDgnPoints(1000, tDgnPoint2d{i, i}));
    def.AddComponent(std::move(l));
  }
  Sink d;
  EXPECT_FALSE(def.SaveToFile(e, d.Save()));
  EXPECT_TRUE(d.Bytes.empty());
}

TEST(DgnCells, SharedDefinitionAndInstance) {
  tDgnCellHdr2d def;
  def.PutCellName("Lípa");
  def.AddComponent(LineOn(0, 0));
  def.LoadGrfObject();
  Sink s;
  std::string e;
  ASSERT_TRUE(def.SaveToFile(e, s.Save())) << e;
  tDgnCell2d inst;
  inst.PutNameCell("Lípa");
  inst.SetOrg({5000, -7000});
  inst.SetPlacement(pi / 6, 2, 3, 0.25);
  inst.PutLevel(9);
  ASSERT_TRUE(inst.SaveToFile(e, s.Save()));
  const auto el = SplitElements(s.Bytes);
  ASSERT_EQ(el.size(), 3u);
  EXPECT_EQ(el[0].Hdr.Kind, 34);
  EXPECT_FALSE(el[0].Hdr.Complex);
  EXPECT_EQ(el[0].Hdr.Words, 88);
  EXPECT_EQ(el[2].Hdr.Kind, 35);
  EXPECT_EQ(el[2].Hdr.Words, 88);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(el[0].Data.data() + 164 - 28)), "LIPA");
  auto d = Rebuild<tDgnCellHdr2d>(el[0], nullptr);
  EXPECT_EQ(d->CellName(), "LIPA");
  EXPECT_EQ(static_cast<std::size_t>(2 * el[0].Hdr.Words + 4 + d->Size() - 4), el[2].Offset);
  auto i = Rebuild<tDgnCell2d>(el[2], nullptr);
  EXPECT_EQ(i->NameCell(), "LIPA");
  EXPECT_EQ(i->Org(), (tDgnPoint2d{5000, -7000}));
  EXPECT_TRUE(i->ValidInstance());
  EXPECT_EQ(i->Level(), 9);
  tDgnTrans t;
  t.VlozeniMatice(i->TransMat(), i->Org());
  EXPECT_NEAR(t.Rotace(), pi / 6, 1e-9);
  EXPECT_NEAR(t.XZoom(), 2, 1e-9);
  EXPECT_NEAR(t.YZoom(), 3, 1e-9);
  EXPECT_NEAR(t.Skew(), 0.25, 1e-9);
}

}  // namespace
}  // namespace korvi
