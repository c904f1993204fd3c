// The value encodings of design files, the element and display headers and the attribute
// linkages as they are read and written.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "exchange/dgn/DgnElements.h"
#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/tests/DgnTestKit.h"

namespace korvi {
namespace {

using dgntest::Sink;

TEST(DgnEncodings, VaxDoublesAgainstKnownWords) {
  struct Case {
    double Value;
    std::uint8_t Bytes[8];
  } cases[] = {
      {1.0, {0x80, 0x40, 0, 0, 0, 0, 0, 0}},
      {-1.0, {0x80, 0xC0, 0, 0, 0, 0, 0, 0}},
      {0.5, {0x00, 0x40, 0, 0, 0, 0, 0, 0}},
      {3.0, {0x40, 0x41, 0, 0, 0, 0, 0, 0}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::uint8_t b[8];
    IeeeToVaxDouble(c.Value, b);
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 8), std::vector<std::uint8_t>(c.Bytes, c.Bytes + 8)) << c.Value;
    EXPECT_EQ(VaxToIeeeDouble(c.Bytes), c.Value);
  }
  // Values with three zero low bits survive exactly; a zero exponent field reads as 0.
  for (double v : {1234567.875, -0.1, 6.02e23, 1e-30, 214748.3648}) {
    std::uint8_t b[8];
    IeeeToVaxDouble(v, b);
    EXPECT_NEAR(VaxToIeeeDouble(b), v, std::fabs(v) * 1e-15) << v;
  }
  const std::uint8_t zeroExp[8] = {0x7F, 0x00, 0x12, 0x34, 0, 0, 0, 0};
  EXPECT_EQ(VaxToIeeeDouble(zeroExp), 0.0);
  // Beyond the VAX range a value is refused rather than written as another number.
  std::uint8_t b[8];
  EXPECT_THROW(IeeeToVaxDouble(1e300, b), EDgnError);
  EXPECT_THROW(IeeeToVaxDouble(std::numeric_limits<double>::infinity(), b), EDgnError);
  IeeeToVaxDouble(1e-300, b);
  EXPECT_EQ(VaxToIeeeDouble(b), 0.0);
}

TEST(DgnEncodings, ElementHeaders) {
  std::uint8_t h[28] = {0x85, 0x84, 0x10, 0x00};
  // Range value 0 is stored as 00 80 00 00: 8000 0000h, high word first.
  for (int i = 0; i < 6; ++i) {
    h[4 + 4 * i] = 0x00;
    h[5 + 4 * i] = 0x80;
  }
  tElementHdr d = DecodeElementHdr(h);
  EXPECT_EQ(d.Level, 5);
  EXPECT_TRUE(d.Complex);
  EXPECT_EQ(d.Kind, 4);
  EXPECT_TRUE(d.Deleted);
  EXPECT_EQ(d.Words, 16);
  EXPECT_EQ(d.Range, tDgnRange{});
  h[0] = 0x45;
  d = DecodeElementHdr(h);
  EXPECT_EQ(d.Level, 5);
  EXPECT_FALSE(d.Complex);

  tElementHdr e;
  e.Level = 63;
  e.Kind = 17;
  e.Words = 0xFFFF;
  e.Range = {INT32_MIN, -1, 0, INT32_MAX, 123456789, -123456789};
  std::uint8_t out[28];
  EncodeElementHdr(e, out);
  EXPECT_EQ(out[4], 0x00);  // INT32_MIN + 2^31 = 0
  EXPECT_EQ(out[5], 0x00);
  const tElementHdr back = DecodeElementHdr(out);
  EXPECT_EQ(back.Range, e.Range);
  EXPECT_EQ(back.Level, 63);
  EXPECT_EQ(back.Kind, 17);
  EXPECT_EQ(back.Words, 0xFFFF);
  EXPECT_EQ(SwapWords(0x12345678u), 0x56781234u);
  EXPECT_EQ(EncodeDgnLong(0, true), SwapWords(0x80000000u));
}

TEST(DgnEncodings, DisplayHeaders) {
  tDisplayHdr d;
  d.GroupNumber = 7;
  d.AttributeIndex = -3;
  d.Properties = {5, true, false, true, false, true, false, true, true};
  d.Symbology = {6, 31, 200};
  std::uint8_t b[8];
  EncodeDisplayHdr(d, b);
  EXPECT_EQ(b[6], 31 * 8 + 6);
  EXPECT_EQ(b[7], 200);
  const tDisplayHdr r = DecodeDisplayHdr(b);
  EXPECT_EQ(r.GroupNumber, 7);
  EXPECT_EQ(r.AttributeIndex, -3);
  EXPECT_EQ(r.Properties.ElementClass, 5);
  EXPECT_TRUE(r.Properties.Locked);
  EXPECT_TRUE(r.Properties.Modified);
  EXPECT_TRUE(r.Properties.ViewIndependent);
  EXPECT_TRUE(r.Properties.NotSnapable);
  EXPECT_TRUE(r.Properties.Info);
  EXPECT_FALSE(r.Properties.New);
  EXPECT_FALSE(r.Properties.Planar);
  // A line style sets the attributes bit: style 0 without linkages leaves it clear.
  tDisplayHdr plain;
  EncodeDisplayHdr(plain, b);
  EXPECT_EQ(b[5] & 0x08, 0);
  plain.Symbology.LineStyle = 2;
  EncodeDisplayHdr(plain, b);
  EXPECT_EQ(b[5] & 0x08, 0x08);
}

TEST(DgnEncodings, ReadsStopAtTheDataEnd) {
  const tDgnData d = {1, 2, 3};
  int pos = 0;
  EXPECT_EQ(ReadDgnWord(d, pos), 0x0201);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(ReadDgnWord(d, pos), 0);  // does not fit: 0, Pos stays
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(ReadDgnLong(d, pos), 0);
  EXPECT_EQ(ReadDgnDouble(d, pos), 0);
  EXPECT_EQ(ReadDgnByte(d, pos), 3);
  pos = 1;
  EXPECT_EQ(ReadDgnBytes(d, pos, 10), (tDgnData{2, 3}));
  EXPECT_EQ(pos, 3);
  const tDgnData l = {0x34, 0x12, 0x78, 0x56};
  pos = 0;
  EXPECT_EQ(ReadDgnLong(l, pos), 0x12345678);
  const std::string raw("m\0-%(x)\xE9_{}", 11);
  const tDgnData chars(raw.begin(), raw.end());
  pos = 0;
  EXPECT_EQ(ReadDgnChars(chars, pos, static_cast<int>(chars.size())), "m%(x)_{");
}

TEST(DgnEncodings, BitsAndRanges) {
  std::uint8_t buf[2] = {0, 0};
  BitSetValue(buf, 1, 9, true);
  EXPECT_EQ(buf[1], 0x02);
  EXPECT_TRUE(BitIsSet(buf, 1, 9));
  BitSetValue(buf, 1, -1, true);
  BitSetValue(buf, 1, 16, true);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0x02);
  EXPECT_FALSE(BitIsSet(buf, 1, 16));
  EXPECT_FALSE(BitIsSet(buf, 1, -1));
  BitSetValue(buf, 1, 9, false);
  EXPECT_EQ(buf[1], 0);
  tDgnRange r;
  InitRangeFull(r, true);
  EXPECT_EQ(r, (tDgnRange{INT32_MIN, INT32_MIN, 0, INT32_MAX, INT32_MAX, 0}));
  InitRangeEmpty(r, false);
  EXPECT_EQ(r, (tDgnRange{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN}));
  EXPECT_EQ(RangeOfPoints({{5, -3}, {-2, 8}, {1, 1}}), (tDgnRange{-2, -3, 0, 5, 8, 0}));
}

TEST(DgnLinkages, LineWidthsStylesAndJustification) {
  struct Width {
    double Size;
    int Weight;
  } widths[] = {{1.0, 0}, {1.09, 0}, {1.1, 1}, {1.5, 2}, {2.5, 2}, {30.5, 30}, {30.99, 31}, {31, 31}, {40, 31}, {-5, 0}};
  for (const auto& w : widths) EXPECT_EQ(GetDGNLineWidth({w.Size, muPoint}), w.Weight) << w.Size;
  EXPECT_EQ(GetGrfLineWidth(0).Size, 1.0);
  EXPECT_EQ(GetGrfLineWidth(7).Size, 7.0);
  EXPECT_EQ(GetGrfLineWidth(7).Units, muPixel);
  struct Style {
    TMCDashStyle Style;
    int Dgn;
  } styles[] = {{dsSolid, 0}, {dsDash, 3}, {dsThinDash, 2}, {dsDot, 1}, {dsDashDot, 7}, {dsThinDashDot, 4}, {dsDashDotDot, 6}};
  for (const auto& s : styles) EXPECT_EQ(GetDGNLineStyle(s.Style), s.Dgn);
  const TMCDashStyle back[8] = {dsSolid, dsDash, dsDash, dsDash, dsDashDot, dsDash, dsDashDotDot, dsDash};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetGrfLineStyle(static_cast<std::uint8_t>(i)), back[i]) << i;
  EXPECT_EQ(GetDgnJustification({jhLeft, jvTop}), 0);
  EXPECT_EQ(GetDgnJustification({jhCenter, jvBaseLine}), 7);
  EXPECT_EQ(GetDgnJustification({jhRight, jvBottom}), 14);
  EXPECT_EQ(GetDgnJustification({jhRight, jvCenter}), 13);
}

// An element whose linkage words are given as they stand.
std::unique_ptr<tDgnLine2d> LineWithLinkages(const std::vector<std::uint16_t>& Words, std::uint8_t Kind = 3) {
  dgntest::Sink s;
  tDgnLine2d l;
  l.SetPoints({1, 2}, {3, 4});
  std::string e;
  EXPECT_TRUE(l.SaveToFile(e, s.Save()));
  for (std::uint16_t w : Words) {
    s.Bytes.push_back(static_cast<std::uint8_t>(w));
    s.Bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  tElementHdr h = DecodeElementHdr(s.Bytes.data());
  h.Kind = Kind;
  auto r = std::make_unique<tDgnLine2d>();
  r->Create(h, nullptr, tDgnData(s.Bytes.begin() + 28, s.Bytes.end()));
  return r;
}

TEST(DgnLinkages, ReadingTheKnownKinds) {
  // A fill, an xBase link, a style, a user base and an association.
  const auto l = LineWithLinkages({0x1007, 0x0041, 0x0802, 0x0001, 0x0025, 0, 0, 0,
                                         0x9007, 0x1971, 0x0F81, 0x00AB, 0x5678, 0x0012, 0, 0,
                                         0x1003, 0x79F9, 0x0005, 0,
                                         0x1003, 0x4725, 4, 0x0099,
                                         0x1003, 0x7D2F, 0x1111, 0x0002});
  const tAttributeLinkage& a = l->Attributes();
  EXPECT_TRUE(a.FillArea());
  EXPECT_EQ(a.FillColor(), 0x25);
  EXPECT_EQ(a.FillDBaseRec().Status, 3);
  EXPECT_EQ(a.DBaseRec().IDLinkType, 2);
  ASSERT_EQ(a.DBaseRec().IDDataBaseCount, 1);
  EXPECT_EQ(a.DBaseRec().IDDataBase[0].EntityNumber, 0xAB);
  EXPECT_EQ(a.DBaseRec().IDDataBase[0].LinkNumber, 0x125678u);
  EXPECT_EQ(a.StyleLine(), 5);
  EXPECT_EQ(a.DBaseRec().IDUserBase, 0x99);
  EXPECT_EQ(a.DBaseRec().IDElement, 0x21111u);
}

TEST(DgnLinkages, ElevenDmrsLinksKeepTenAndTheLastOneWins) {
  std::vector<std::uint16_t> words;
  for (std::uint16_t i = 1; i <= 11; ++i) words.insert(words.end(), {0x0000, i, static_cast<std::uint16_t>(100 + i), 0x0003});
  const auto l = LineWithLinkages(words);
  const TDataBase& db = l->Attributes().DBaseRec();
  EXPECT_EQ(db.IDLinkType, 1);
  ASSERT_EQ(db.IDDataBaseCount, 10);
  EXPECT_EQ(db.IDDataBase[9].EntityNumber, 11);
  EXPECT_EQ(db.IDDataBase[9].LinkNumber, 111u + (3u << 16));
  EXPECT_EQ(db.IDDataBase[8].EntityNumber, 9);
}

TEST(DgnLinkages, DataEndingInsideALinkageLeavesTheRestUntouched) {
  // An xBase link cut after its entity number: the link number stays 0.
  const auto l = LineWithLinkages({0x9007, 0x1971, 0x0F81, 0x0042});
  const TDataBase& db = l->Attributes().DBaseRec();
  ASSERT_EQ(db.IDDataBaseCount, 1);
  EXPECT_EQ(db.IDDataBase[0].EntityNumber, 0x42);
  EXPECT_EQ(db.IDDataBase[0].LinkNumber, 0u);
  // A fill cut before its colour word: the fill is seen, the colour stays 0.
  const auto f = LineWithLinkages({0x1007, 0x0041, 0x0802});
  EXPECT_TRUE(f->Attributes().FillArea());
  EXPECT_EQ(f->Attributes().FillColor(), 0);
}

TEST(DgnLinkages, TextKindsAreReadOnlyForTexts) {
  EXPECT_EQ(LineWithLinkages({0x1003, 0x80D4, 16, 0}, 17)->Attributes().TypeText(), 2);
  EXPECT_EQ(LineWithLinkages({0x1003, 0x80D4, 20, 0}, 7)->Attributes().TypeText(), 3);
  EXPECT_EQ(LineWithLinkages({0x1007, 0x80D4, 0, 0, 0, 0, 0, 0}, 17)->Attributes().TypeText(), 1);
  EXPECT_EQ(LineWithLinkages({0x1003, 0x80D4, 16, 0}, 3)->Attributes().TypeText(), 0);
  EXPECT_EQ(LineWithLinkages({0x1003, 0x79F9, 4, 0}, 17)->Attributes().StyleLine(), 0);
}

TEST(DgnLinkages, WrittenLinkagesReadBack) {
  Sink s;
  tDgnLine2d l;
  l.SetPoints({10, 20}, {30, 40});
  l.AddFill(9);
  l.PutDbLinkParam({4, 0, 0x1234, 0x00ABCDEF});
  std::string e;
  ASSERT_TRUE(l.SaveToFile(e, s.Save()));
  const tElementHdr h = DecodeElementHdr(s.Bytes.data());
  EXPECT_EQ(h.Words, 24 + 20);
  EXPECT_EQ(s.Bytes.size(), 2u * h.Words + 4);
  tDgnLine2d r;
  r.Create(h, nullptr, tDgnData(s.Bytes.begin() + 28, s.Bytes.end()));
  EXPECT_EQ(r.StartPoint(), (tDgnPoint2d{10, 20}));
  EXPECT_EQ(r.EndPoint(), (tDgnPoint2d{30, 40}));
  EXPECT_TRUE(r.DisplayHdr().Properties.AttributesExists);
  EXPECT_EQ(r.Attributes().FillColor(), 9);
  EXPECT_EQ(r.Attributes().DBaseRec().IDLinkType, 2);
  EXPECT_EQ(r.Attributes().DBaseRec().IDDataBase[0].EntityNumber, 0x1234);
  EXPECT_EQ(r.Attributes().DBaseRec().IDDataBase[0].LinkNumber, 0xABCDEFu);
  EXPECT_EQ(r.Attributes().DBaseRec().IDUserBase, 0);  // the feature linkage's MsFeature
  EXPECT_EQ(r.DisplayHdr().AttributeIndex, 10);
}

TEST(DgnLinkages, WritingWithoutCallbackOrTooLong) {
  tDgnLine2d l;
  std::string e;
  EXPECT_FALSE(l.SaveToFile(e, nullptr));
  EXPECT_EQ(e, "Nenalezena metoda SaveData");
  tDgnText2d t;
  EXPECT_FALSE(t.SaveToFile(e, nullptr));
  EXPECT_EQ(e, "Nenalezena metoda aSaveData");
  // A line string whose words 16 bits cannot hold is refused before a byte is written.
  Sink s;
  tDgnLineString2d ls;
  ls.PutPoints(tDgnPoints(16380, tDgnPoint2d{1, 1}));
  EXPECT_FALSE(ls.SaveToFile(e, s.Save()));
  EXPECT_TRUE(s.Bytes.empty());
  ls.PutPoints(tDgnPoints(16379, tDgnPoint2d{1, 1}));
  EXPECT_TRUE(ls.SaveToFile(e, s.Save()));
  EXPECT_EQ(DecodeElementHdr(s.Bytes.data()).Words, 4 * 16379 + 17);
}

TEST(DgnElements, TypeNamesAndTheFactory) {
  EXPECT_EQ(DgnElementTypeName(3), "Čára");
  EXPECT_EQ(DgnElementTypeName(66), "FileHeader / Popis vrstev");
  EXPECT_EQ(DgnElementTypeName(13), "");
  EXPECT_NE(DgnElementClassOf(5, 1, false), nullptr);
  EXPECT_EQ(DgnElementClassOf(5, 2, false), nullptr);
  EXPECT_NE(DgnElementClassOf(66, 6, false), nullptr);
  EXPECT_EQ(DgnElementClassOf(66, 10, false), nullptr);
  EXPECT_EQ(DgnElementClassOf(3, 1, true), nullptr);
  EXPECT_EQ(DgnElementClassOf(7, 1, false), nullptr);
  for (std::uint8_t k : {2, 3, 4, 6, 9, 11, 12, 14, 15, 16, 17, 21, 34, 35, 36}) {
    const tDgnElementClass c = DgnElementClassOf(k, 3, false);
    ASSERT_NE(c, nullptr) << int(k);
    EXPECT_NE(c(), nullptr);
  }
}

}  // namespace
}  // namespace korvi
