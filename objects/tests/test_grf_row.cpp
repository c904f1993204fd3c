#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "rtl/CodePage.h"

#include "base/R_Polyline.h"
#include "objects/R_DisplayParts.h"
#include "objects/T_ObjDimension.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestKinds.h"
#include "objects/tests/TestLog.h"

using namespace korvi;
using namespace korvi::testkinds;
using korvi::testbytes::TB;

namespace {
Ref<TTestLine> NewRowLine() { return Ref<TTestLine>(new TTestLine()); }

// The row header of a line of kind 2, version Major.Minor, with the given rectangle in thousandths.
TB Header(int Major, int Minor, std::uint32_t Y1 = 0, std::uint32_t X1 = 0, std::uint32_t Y2 = 0,
              std::uint32_t X2 = 0) {
  TB b;
  b.idt(2, 7, 8, 9).u32(Y1).u32(X1).u32(Y2).u32(X2);
  b.f64(45000.25).u32(11).f64(45001.5).u32(12);  // history
  b.f64(401768.0).u8(Minor).u8(Major).i32(-5).i32(6);
  return b;
}

TGrfFileRec Row(const TB& Header, const TB& Dyn) {
  TB all = Header;
  all.add(Dyn);
  TGrfFileRec rec;
  EXPECT_TRUE(GrfFileRecFromBytes(all.V.data(), all.V.size(), rec));
  return rec;
}

std::vector<std::uint8_t> RowBytes(const TGrfFileRec& Rec) {
  std::vector<std::uint8_t> b;
  GrfFileRecToBytes(Rec, b);
  return b;
}

std::vector<std::uint8_t> DynBytes(const Ref<IGrfObject>& Obj) {
  TGrfFileRec rec;
  EXPECT_TRUE(Obj->SaveToData(rec));
  std::vector<std::uint8_t> b = RowBytes(rec);
  return std::vector<std::uint8_t>(b.begin() + GrfFileRecHeaderSize, b.end());
}

Ref<TTestLine> NewLineGrfRow() { return Ref<TTestLine>(new TTestLine()); }

// Reads the dynamic part into a fresh line of a row of version 1.4.
Ref<TTestLine> ReadDyn(const TB& Dyn, std::string* Log = nullptr) {
  Ref<TTestLine> l = NewLineGrfRow();
  std::string log;
  const bool ok = l->LoadFromData(Row(Header(1, 4), Dyn), log);
  if (Log)
    *Log = log;
  else
    EXPECT_TRUE(ok) << log;
  return l;
}

}  // namespace

TEST(GrfRow, EmptyObjectIsTheHeaderAndTheEndTag) {
  Ref<TTestLine> l = NewLineGrfRow();
  TGrfFileRec rec;
  ASSERT_TRUE(l->SaveToData(rec));
  TB want;
  want.idt(2, 0, 0, 0).u32(0).u32(0).u32(0).u32(0);
  for (int i = 0; i < 24; ++i) want.u8(0);
  want.add(TB{0x00, 0x00, 0x00, 0x00, 0xa0, 0x85, 0x18, 0x41, 0x04, 0x01});
  want.i32(0).i32(0).u8(254);
  EXPECT_EQ(RowBytes(rec), want.V);
}

TEST(GrfRow, EveryPartReadsAndWritesBackByteForByte) {
  TB dyn;
  dyn.u8(241).u8(1).u16(1).u16(2).u32(1000500).u32(2000250).u32(1010000).u32(2003000);
  dyn.u8(239).u8(1).i32(2).i32(1).utf16("Silnice").i32(4).utf16("Žlutá čára");
  dyn.u8(240).u8(1).u8(2).size(0.6, 1).u16(12).u8(200);
  dyn.u8(250).u8(0).u8(4).size(1.0, 2).u16(3).u8(255);
  dyn.u8(244).u8(4).i32(2);
  dyn.i32(0).utf16("Č. 5").u32(999996500).u32(1000012250).f32(0.5f).u8(1);
  dyn.i32(2).utf16("").u32(1001000).u32(1000000).f32(0).u8(0);
  dyn.u8(248).u8(1).utf16("Tahoma").size(2.5, 0).u8(3).u8(2).u8(3).u8(2).f64(0.5).f64(-1.0).u16(7).u8(128);
  dyn.u8(245).u8(1).utf16("A=1\r\nB=2\r\n");
  dyn.u8(242).u8(1).u16(2).utf16("ext1").utf16("Tabulka č. 2");
  dyn.u8(249).u8(0).u16(2).idt(2, 1, 2, 3).idt(3, 4, 5, 6);
  dyn.u8(247).u8(0).i64(0x0123456789ABCDEFll);
  dyn.u8(254);
  const TB header = Header(1, 4, 1000500, 2000250, 1010000, 2003000);
  const TGrfFileRec rec = Row(header, dyn);

  Ref<TTestLine> l = NewLineGrfRow();
  std::string log;
  ASSERT_TRUE(l->LoadFromData(rec, log)) << log;
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(SameGrfIdt(l->Idt(), MakeGrfIdt(2, 7, 8, 9)));
  EXPECT_EQ(l->Store1(), -5);
  EXPECT_EQ(l->History().UpdateUser, 12u);
  ASSERT_EQ(l->E.size(), 1u);
  EXPECT_DOUBLE_EQ(l->E[0][0].X, 2000.25);
  EXPECT_EQ(l->GetStyle(4), "Žlutá čára");
  EXPECT_EQ(l->D.Color, 12);
  EXPECT_EQ(l->CrossOut().Kind, ckDoubleUp);
  EXPECT_EQ(l->GetLabelText(0), "Č. 5");
  EXPECT_DOUBLE_EQ(l->GetLabelMove(0).Y, -3.5);
  EXPECT_DOUBLE_EQ(l->GetLabelMove(0).X, 12.25);
  EXPECT_FALSE(l->GetLabelShow(2));
  EXPECT_EQ(l->LabelDisplay().FontName, "Tahoma");
  EXPECT_EQ(l->LabelDisplay().Opacity, 128);
  EXPECT_EQ(l->GetAppData("B"), "2");
  EXPECT_EQ(l->GetTableExtDbLink(1), "Tabulka č. 2");
  EXPECT_TRUE(SameGrfIdt(l->LastIdt(), MakeGrfIdt(3, 4, 5, 6)));
  EXPECT_EQ(l->Gid(), 0x0123456789ABCDEFll);

  TGrfFileRec out;
  ASSERT_TRUE(l->SaveToData(out));
  TB all = header;
  all.add(dyn);
  EXPECT_EQ(RowBytes(out), all.V);
}

TEST(GrfRow, OlderPartsReadAndAreWrittenInTheCurrentForm) {
  struct Case {
    const char* name;
    TB older;
    TB current;
  };
  const Case cases[] = {
      {"styles 0", TB().u8(239).u8(0).i32(1).i32(3).ansi32("Černá").u8(254),
       TB().u8(239).u8(1).i32(1).i32(3).utf16("Černá").u8(254)},
      {"ext. db 0", TB().u8(242).u8(0).u16(2).ansi8("ab").ansi8("čdé").u8(254),
       TB().u8(242).u8(1).u16(2).utf16("ab").utf16("čdé").u8(254)},
      {"labels 3", TB().u8(244).u8(3).i32(1).i32(5).ansi32("Řeka").u32(1000001000).u32(999999000).f32(0).u8(1).u8(254),
       TB().u8(244).u8(4).i32(1).i32(5).utf16("Řeka").u32(1000001000).u32(999999000).f32(0).u8(1).u8(254)},
      {"labels 2", TB().u8(244).u8(2).u32(1000002000).u32(1000000500).f32(0.25f).ansi32("Ó").u8(0).u8(254),
       TB().u8(244).u8(4).i32(1).i32(0).utf16("Ó").u32(1000002000).u32(1000000500).f32(0.25f).u8(0).u8(254)},
      {"labels 1", TB().u8(244).u8(1).f32(1.5f).f32(-2).f32(0).ansi8("Žák").u8(254),
       TB().u8(244).u8(4).i32(1).i32(0).utf16("Žák").u32(1000001500).u32(999998000).f32(0).u8(1).u8(254)},
      {"labels 0", TB().u8(244).u8(0).f32(1.5f).f32(-2).f32(0).ansi8("Žák").ansi8("zahozeno").u8(254),
       TB().u8(244).u8(4).i32(1).i32(0).utf16("Žák").u32(1000001500).u32(999998000).f32(0).u8(1).u8(254)},
      {"application data 0", TB().u8(245).u8(0).ansi32("Barva=č\rX=1").u8(254),
       TB().u8(245).u8(1).utf16("Barva=č\r\nX=1\r\n").u8(254)},
      {"label display 0",
       TB().u8(248).u8(0).ansi32("Písmo").size(3, 1).u8(1).u8(0).u8(1).u8(0).f64(0).f64(1).u16(5).u8(255).u8(254),
       TB().u8(248).u8(1).utf16("Písmo").size(3, 1).u8(1).u8(0).u8(1).u8(0).f64(0).f64(1).u16(5).u8(255).u8(254)},
      {"former text", TB().u8(243).u8(1).i32(3).u8(1).u8(2).u8(3).u8(254), TB().u8(254)},
      {"NV data as history", TB().u8(246).u8(0).u16(1).idt(9, 1, 1, 1).u8(254),
       TB().u8(249).u8(0).u16(1).idt(9, 1, 1, 1).u8(254)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<TTestLine> l = ReadDyn(c.older);
    EXPECT_EQ(DynBytes(Ref<IGrfObject>(l)), c.current.V);
  }
}

TEST(GrfRow, PartsWithoutVersionByteInObjectsOfTheNullVersion) {
  Ref<TTestLine> l = NewLineGrfRow();
  l->SetVersion(TVersion{});
  TB dyn;
  dyn.u8(244).f32(1).f32(2).f32(0).ansi8("A").ansi8("B").u8(245).ansi32("K=v").u8(254);
  TGrfReader r(dyn.V.data(), dyn.V.size());
  l->LoadFromDataDyn(r);
  EXPECT_EQ(l->GetLabelText(0), "A");
  EXPECT_EQ(l->GetAppData("K"), "v");
  EXPECT_TRUE(r.AtEnd());
}

TEST(GrfRow, VersionsOfTheRow) {
  for (int minor = 0; minor <= 4; ++minor) {
    std::string log;
    EXPECT_TRUE(NewLineGrfRow()->LoadFromData(Row(Header(1, minor), TB{254}), log)) << minor << log;
  }
  struct Case {
    int major, minor;
    const char* log;
  };
  const Case cases[] = {{1, 5, "neznámá verze objektu (1.5)"},
                        {2, 0, "neznámá verze objektu (2.0)"},
                        {0, 9, "příliš stará verze objektu (0.9)"}};
  for (const auto& c : cases) {
    std::string log;
    EXPECT_FALSE(NewLineGrfRow()->LoadFromData(Row(Header(c.major, c.minor), TB{254}), log));
    EXPECT_EQ(log, c.log);
  }
}

TEST(GrfRow, BrokenDynamicParts) {
  struct Case {
    TB dyn;
    const char* log;
  };
  const Case cases[] = {
      {TB{251}, "chyba čtení objektu: neznámý druh ToC"},
      {TB().u8(239).u8(2), "chyba čtení objektu: neznámá verze stylu (2)"},
      {TB().u8(242).u8(2), "chyba čtení objektu: neznámá verze tabulky ext. db. (2)"},
      {TB().u8(244).u8(5), "chyba čtení objektu: neznámá verze popisky (5)"},
      {TB().u8(245).u8(2), "chyba čtení objektu: neznámá verze aplikačních dat (2)"},
      {TB().u8(249).u8(1), "chyba čtení objektu: neznámá verze historie idt (1)"},
      {TB().u8(246).u8(3), "chyba čtení objektu: neznámá verze historie idt (3)"},
      {TB().u8(247).u8(1), "chyba čtení objektu: neznámá verze GID (1)"},
      {TB().u8(248).u8(2), "chyba čtení objektu: neznámá verze atributů popisky (2)"},
      {TB().u8(250).u8(1), "chyba čtení objektu: neznámá verze stylu (1)"},
      {TB().u8(240).u8(7), "chyba čtení objektu: neznámá verze zobrazovacích atributů (7)"},
  };
  for (const auto& c : cases) {
    std::string log;
    ReadDyn(c.dyn, &log);
    EXPECT_EQ(log, c.log);
  }
  std::string log;
  Ref<TTestLine> l = NewLineGrfRow();
  TGrfFileRec rec = Row(Header(1, 4), TB{254});
  rec.Data = nullptr;
  EXPECT_FALSE(l->LoadFromData(rec, log));
  EXPECT_EQ(log, "dynamická část záznamu nenalezena");
  rec = Row(Header(1, 4), TB{254});
  rec.Idt.Kind = 3;
  EXPECT_FALSE(l->LoadFromData(rec, log));
  EXPECT_EQ(log, "druh záznamu neodpová načítanému objektu");
}

TEST(GrfRow, RowsEndingEarlyReadAsZerosAndAreLogged) {
  // A row whose dynamic part stops before its end tag is shown: the parts read stand, fields cut
  // off are zeros, and the log names the object (kind, level, specific number and number of the header).
  struct Case {
    const char* Name;
    TB Dyn;
    const char* Section;
  };
  const Case cases[] = {
      {"no end tag after a whole part", TB().u8(247).u8(0).i64(77), "GID"},
      {"nothing at all", TB(), "Koncová značka"},
      {"cut inside a part", TB().u8(250).u8(0).u8(2), "přeškrtnutí"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testlog::TLogMark mark;
    std::string log;
    Ref<TTestLine> l = NewRowLine();
    ASSERT_TRUE(l->LoadFromData(Row(Header(1, 4), c.Dyn), log)) << log;
    EXPECT_TRUE(log.empty()) << log;
    const std::string written = mark.Text();
    EXPECT_NE(written.find(std::string("končí předčasně v sekci ") + c.Section), std::string::npos) << written;
    EXPECT_NE(written.find("(Idt: 2/7/8/9)"), std::string::npos) << written;
    EXPECT_EQ(mark.Lines(), 1);
  }
  // What was read stands; the cut-off rest of the cross-out is zero.
  std::string log;
  Ref<TTestLine> gid = NewRowLine();
  ASSERT_TRUE(gid->LoadFromData(Row(Header(1, 4), cases[0].Dyn), log));
  EXPECT_EQ(gid->Gid(), 77);
  Ref<TTestLine> cut = NewRowLine();
  ASSERT_TRUE(cut->LoadFromData(Row(Header(1, 4), cases[2].Dyn), log));
  EXPECT_EQ(cut->CrossOut().Kind, 2);
  EXPECT_EQ(+cut->CrossOut().LineWidth.Size, 0);
  EXPECT_EQ(cut->CrossOut().LineColor, 0);
  EXPECT_EQ(cut->CrossOut().LineOpacity, 0);
  // Counts are still held to the bytes left: a count beyond the data refuses the row.
  EXPECT_FALSE(NewRowLine()->LoadFromData(Row(Header(1, 4), TB().u8(249).u8(0).u16(3)), log));
  EXPECT_NE(log.find("počet identifikátorů"), std::string::npos) << log;
}

TEST(GrfRow, CountsAndLengthsAreBoundedByTheData) {
  const TB cases[] = {
      TB().u8(239).u8(1).i32(1000000000).u8(254),
      TB().u8(239).u8(1).i32(1).i32(0).i32(-4).u8(254),
      TB().u8(244).u8(4).i32(0x7FFFFFFF).u8(254),
      TB().u8(245).u8(1).i32(0x40000000).u8(254),
      TB().u8(242).u8(1).u16(65535).u8(254),
      TB().u8(249).u8(0).u16(100).idt(1, 1, 1, 1).u8(254),
      TB().u8(243).u8(1).i32(-1).u8(254),
      TB().u8(241).u8(1).u16(1).u16(60000).u8(254),
  };
  for (const auto& dyn : cases) {
    std::string log;
    ReadDyn(dyn, &log);
    EXPECT_EQ(log.rfind("chyba čtení objektu: ", 0), 0u) << log;
  }
}

TEST(GrfRow, SavingDropsDefaultLabelsAndWritesPositionsOffset) {
  Ref<TTestLine> l = NewLineGrfRow();
  l->SetLabels(TGrfLabels{TGrfLabel{0, TMapCoordF{}, 0, "", true}, TGrfLabel{2, TMapCoordF{-3.5, 12.25}, 0, "X", true}});
  l->SetAppData("A", "1");
  l->SetAppData("B", "2");
  TB want;
  want.u8(244).u8(4).i32(1).i32(2).utf16("X").u32(999996500).u32(1000012250).f32(0).u8(1);
  want.u8(245).u8(1).i32(10).raw(Utf8ToUtf16LE("A=1\r\nB=2\r\n")).u8(254);
  EXPECT_EQ(DynBytes(Ref<IGrfObject>(l)), want.V);
  ASSERT_EQ(l->Labels().size(), 1u);
  EXPECT_EQ(l->Labels()[0].Theme, 2);
}

TEST(GrfRow, ValuesThatThousandthsCannotHoldAreRefused) {
  Ref<TTestLine> l = NewLineGrfRow();
  l->E = TLines{TDynCoordFArray{TMapCoordF{1000, 2000}, TMapCoordF{-5, 2000}}};
  TGrfFileRec rec;
  EXPECT_FALSE(l->SaveToData(rec));
  EXPECT_FALSE(rec.Data);
  l->E = TLines{TDynCoordFArray{TMapCoordF{1000, 2000}, TMapCoordF{4294968, 2000}}};
  EXPECT_FALSE(l->SaveToData(rec));
  l->E = TLines{TDynCoordFArray{TMapCoordF{1000, 2000}, TMapCoordF{1001, 2001}}};
  l->SetLabelMove(1, TMapCoordF{-1000001, 0});
  EXPECT_FALSE(l->SaveToData(rec));
  l->SetLabelMove(1, TMapCoordF{-1000000, 0});
  EXPECT_TRUE(l->SaveToData(rec));
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  l->SetLabelMove(1, TMapCoordF{std::nan(""), 0});
  EXPECT_FALSE(l->SaveToStreamData(w));
  EXPECT_TRUE(bytes.empty());
}

TEST(GrfRow, StreamFormStopsAtTheEndTag) {
  Ref<TTestLine> a = NewLineGrfRow(), b = NewLineGrfRow();
  a->E = TLines{TDynCoordFArray{TMapCoordF{1000, 2000}, TMapCoordF{1001, 2001}}};
  a->SetAppData("Jmeno", "první");
  b->SetStore2(77);
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  ASSERT_TRUE(a->SaveToStreamData(w));
  const std::size_t first = bytes.size();
  ASSERT_TRUE(b->SaveToStreamData(w));
  Ref<IStreamAdapter> s = BytesToIStream(std::vector<std::uint8_t>(bytes));
  s->SetPosition(0);
  std::string log;
  Ref<TTestLine> r = NewLineGrfRow();
  ASSERT_TRUE(r->LoadFromStream(Ref<IStream>(s), log)) << log;
  EXPECT_EQ(s->GetPosition(), static_cast<std::int64_t>(first));
  EXPECT_EQ(r->GetAppData("Jmeno"), "první");
  EXPECT_TRUE(r->SameObject(Ref<IMapObject>(a)));
  ASSERT_TRUE(r->LoadFromStream(Ref<IStream>(s), log));
  EXPECT_EQ(r->Store2(), 77);
  // A broken part: the stream reader's reason begins with a capital letter.
  std::vector<std::uint8_t> broken(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(first) - 1);
  TGrfReader br(broken.data(), broken.size());
  EXPECT_FALSE(NewLineGrfRow()->LoadFromStreamData(br, log));
  EXPECT_EQ(log.rfind("Chyba čtení objektu: ", 0), 0u) << log;
  // Another kind's stream.
  Ref<TObjDimension> d(new TObjDimension());
  TGrfReader other(bytes.data(), bytes.size());
  EXPECT_FALSE(d->LoadFromStreamData(other, log));
  EXPECT_EQ(log, "druh záznamu neodpová načítanému objektu");
}

TEST(GrfRow, PartsPresentAfterClear) {
  Ref<TTestLine> l = NewLineGrfRow();
  for (int tag = 0; tag < 256; ++tag) EXPECT_EQ(l->EntityExist(static_cast<std::uint8_t>(tag)), tag == 254) << tag;
  TTextCfg t = DefaultLabelDisplay();
  t.Opacity = 10;
  l->SetLabelDisplay(t);
  EXPECT_TRUE(l->EntityExist(248));
  Ref<TTestText> text(new TTestText());
  text->SetLabelDisplay(t);
  EXPECT_FALSE(text->EntityExist(248));
  Ref<TObjDimension> d(new TObjDimension());
  d->SetLabelDisplay(t);
  d->SetLabelText(0, "x");
  EXPECT_FALSE(d->EntityExist(248));
  EXPECT_FALSE(d->EntityExist(244));
  // A dimension meeting a label part reads it all the same.
  Ref<TObjDimension> r(new TObjDimension());
  TB dyn;
  dyn.u8(244).u8(4).i32(1).i32(3).utf16("K").u32(1000000000).u32(1000000000).f32(0).u8(1).u8(254);
  TGrfReader rd(dyn.V.data(), dyn.V.size());
  r->LoadFromDataDyn(rd);
  EXPECT_EQ(r->GetLabelText(3), "K");
}

// The writer and reader convert texts of the usual letters in place and hand everything else to
// the general conversion: both ways must give exactly the general conversion's bytes and texts,
// broken input included.
TEST(GrfRow, TextsConvertExactlyAsTheGeneralConversion) {
  std::vector<std::string> texts = {
      "", "Lípa", "Žluťoučký kůň úpěl ďábelské ódy", std::string("a\0b", 3), "\x7F\xC2\x80\xDF\xBF",
      "€ 5", "strom 🌳", "\xC3", "\xC3\x28", "ab\xE2\x82", "\xFF\xFE", "\xC0\xAF", "\xED\xA0\x80",
      "\xC2\xA0\xC3\xA9\xF0\x9F\x8C\xB3x", "\x80", "č\xC3"};
  // Random texts over an alphabet of ASCII, lead bytes of every length and continuation bytes.
  std::mt19937 rng(5);
  const std::uint8_t alphabet[] = {'a', 'Z', 0, 0x7F, 0x80, 0xBF, 0xC2, 0xC4, 0xDF, 0xC1, 0xE0, 0xE2, 0xED, 0xEF,
                                   0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0x8D};
  for (int i = 0; i < 3000; ++i) {
    std::string t(rng() % 12, '\0');
    for (auto& c : t) c = static_cast<char>(alphabet[rng() % sizeof alphabet]);
    texts.push_back(t);
  }
  for (const auto& t : texts) {
    std::vector<std::uint8_t> got;
    TGrfWriter w(got);
    w.U8(0xAB);  // the text follows other fields
    w.Utf16(t);
    const std::string units = Utf8ToUtf16LE(t);
    TB want;
    want.u8(0xAB).i32(static_cast<std::int32_t>(units.size() / 2));
    for (char c : units) want.u8(static_cast<std::uint8_t>(c));
    ASSERT_EQ(got, want.V) << testing::PrintToString(t);
    TGrfReader r(got.data() + 1, got.size() - 1);
    EXPECT_EQ(r.Utf16(r.I32()), Utf16LEToUtf8(units)) << testing::PrintToString(t);
    EXPECT_TRUE(r.AtEnd());
  }
  // Stored units the writer never makes: lone and paired surrogates, the bounds of one, two and
  // three bytes.
  const std::vector<std::vector<std::uint16_t>> stored = {
      {0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, {0xD800}, {0xDC00, 0x41}, {0xD83C, 0xDF33}, {0x10C, 0xD83C}, {0}};
  for (const auto& s : stored) {
    TB b;
    for (auto u : s) b.u16(u);
    TGrfReader r(b.V.data(), b.V.size());
    EXPECT_EQ(r.Utf16(static_cast<std::int64_t>(s.size())),
              Utf16LEToUtf8(std::string_view(reinterpret_cast<const char*>(b.V.data()), b.V.size())));
  }
}

// Thousandths are rounded halves to even, as nearbyint in the default rounding mode, and refused
// outside 0 to 4 294 967.295 m.
TEST(GrfRow, ThousandthsRoundAsNearbyint) {
  std::vector<double> metres = {0, -0.0, 0.0005, 0.0015, 0.0025, 1000.0005, 1000.0015, -0.0004, -0.0005,
                                -0.0006, -1, 4294967.295, 4294967.2954, 4294967.2955, 4294967.2956, 4294967.296,
                                1e300, -1e300, std::nan(""), INFINITY, -INFINITY, 1045123.4565, 740000.0005};
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> any(-10, 4300000);
  for (int i = 0; i < 100000; ++i) metres.push_back(any(rng));
  // Values on halves of a thousandth, where the rounding direction shows.
  for (int i = 0; i < 10000; ++i) metres.push_back((static_cast<double>(rng() % 4294967296u) + 0.5) / 1000.0);
  for (double m : metres) {
    const double t = std::nearbyint(m * 1000.0);
    const bool fits = t >= 0.0 && t <= 4294967295.0;
    EXPECT_EQ(MetresStorable(m), fits) << m;
    if (fits) {
      EXPECT_EQ(MetresToStored(m), static_cast<std::uint32_t>(t)) << m;
    } else {
      EXPECT_THROW(MetresToStored(m), EGrfDataError) << m;
    }
  }
  // A line of many points is written in one run with the same values, and a point that cannot
  // be stored leaves nothing of the run behind.
  std::vector<TMapCoordF> points;
  for (std::size_t i = 0; i + 1 < metres.size() && points.size() < 5000; i += 2)
    if (MetresStorable(metres[i]) && MetresStorable(metres[i + 1])) points.push_back(TMapCoordF{metres[i], metres[i + 1]});
  std::vector<std::uint8_t> run, each;
  TGrfWriter wr(run), we(each);
  wr.Coords(points.data(), points.size());
  for (const auto& p : points) we.CoordI(CoordToStored(p));
  EXPECT_EQ(run, each);
  points.push_back(TMapCoordF{1, -7});
  wr.U8(1);
  EXPECT_THROW(wr.Coords(points.data(), points.size()), EGrfDataError);
  EXPECT_EQ(run.size(), each.size() + 1);
}

// A row saved again keeps the memory of its own stream, but never changes a stream that someone
// else still holds.
TEST(GrfRow, SavingAgainLeavesStreamsHeldElsewhereAlone) {
  Ref<TTestLine> a = NewLineGrfRow(), b = NewLineGrfRow();
  a->E = TLines{TDynCoordFArray{TMapCoordF{1000, 2000}, TMapCoordF{1001, 2001}}};
  b->E = TLines{TDynCoordFArray{TMapCoordF{3000, 4000}, TMapCoordF{3001, 4001}, TMapCoordF{3002, 4002}}};
  b->SetLabelText(0, "Buk");
  TGrfFileRec rec;
  ASSERT_TRUE(a->SaveToData(rec));
  const std::vector<std::uint8_t> first = RowBytes(rec);
  TGrfFileRec held = rec;  // a copy of the row shares its stream
  ASSERT_TRUE(b->SaveToData(rec));
  const std::vector<std::uint8_t> second = RowBytes(rec);
  EXPECT_NE(held.Data.get(), rec.Data.get());
  EXPECT_EQ(RowBytes(held), first);
  EXPECT_NE(second, first);
  // Alone again: saved over in place, and read back as the other object.
  held.Data = nullptr;
  IStreamAdapter* own = rec.Data.get();
  ASSERT_TRUE(a->SaveToData(rec));
  EXPECT_EQ(rec.Data.get(), own);
  EXPECT_EQ(RowBytes(rec), first);
  ASSERT_TRUE(b->SaveToData(rec));
  EXPECT_EQ(RowBytes(rec), second);
  Ref<TTestLine> back = NewLineGrfRow();
  std::string log;
  ASSERT_TRUE(back->LoadFromData(rec, log)) << log;
  EXPECT_EQ(back->GetLabelText(0), "Buk");
  EXPECT_EQ(back->E[0].size(), 3u);
}

// The stored rectangle of lines and areas is worked out directly for an unturned view: it must
// equal LinesRect to the last bit (a half thousandth would otherwise round the other way), with
// points near the origin, empty elements and negative coordinates among them.
TEST(GrfRow, ElementsRectEqualsLinesRectBitForBit) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> far(-2e6, 2e6), near(-0.0002, 0.0002), step(-50, 50);
  std::uniform_int_distribution<int> count(0, 6), pick(0, 9);
  auto same = [](const TMapRectF& A, const TMapRectF& B) {
    return std::memcmp(&A.P1, &B.P1, sizeof A.P1) == 0 && std::memcmp(&A.P2, &B.P2, sizeof A.P2) == 0 &&
           A.Angle == B.Angle;
  };
  for (int i = 0; i < 20000; ++i) {
    TLines lines(static_cast<std::size_t>(count(rng)));
    for (auto& l : lines) {
      const int n = count(rng);
      TMapCoordF p{far(rng) / (pick(rng) == 0 ? 1e6 : 1), far(rng)};
      for (int k = 0; k < n; ++k) {
        const int kind = pick(rng);
        if (kind == 0)
          l.push_back(TMapCoordF{near(rng), near(rng)});
        else if (kind == 1)
          l.push_back(TMapCoordF{0, p.X});
        else
          l.push_back(p = TMapCoordF{p.Y + step(rng) + 0.0005, p.X + step(rng)});
      }
    }
    for (float angle : {0.0f, 0.5f}) {
      const TMapRectF want = LinesRect(lines, angle), got = ElementsRect(lines, angle);
      ASSERT_TRUE(same(want, got)) << i << " " << want.P1.Y << " " << got.P1.Y << " " << want.P2.X << " " << got.P2.X;
    }
  }
}
