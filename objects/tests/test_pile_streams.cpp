#include <gtest/gtest.h>

#include "base/T_CfgStorage.h"
#include "objects/R_PileStreams.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestLog.h"

using namespace korvi;
using korvi::testbytes::TB;
using korvi::testlog::TLogMark;

TEST(PileStreams, KindsAndLevelTexts) {
  EXPECT_EQ(WordsToRangeText({5}), "5");
  EXPECT_EQ(WordsToRangeText({4, 5}), "4..5");
  EXPECT_EQ(WordsToRangeText({3, 1, 2}), "1..3");
  EXPECT_EQ(WordsToRangeText({10, 9, 7, 3, 2, 1}), "1..3,7,9..10");
  EXPECT_EQ(WordsToRangeText({}), "");
  EXPECT_EQ(TextToPileKinds("?PLOKTLCB"), (TPileKindArray{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(TextToPileKinds("xTxP"), (TPileKindArray{1, 5}));
  EXPECT_EQ(TextToPileKinds("L"), (TPileKindArray{2, 6}));
  EXPECT_TRUE(TextToPileKinds("").empty());
  EXPECT_EQ(PileKindsToText(MakePileKinds({1, 2, 8})), "PLB");
}

TEST(PileStreams, LevelStyleInTheConfiguration) {
  Ref<ICfgStorage> cfg(new TCfgStorage());
  TPileAttr a;
  a.LineStyle = dsDot;
  a.LineWidth = TMapSize{2.5, muPoint};
  a.LineColor = 300;
  a.FillingUse = true;
  a.FillingStyle = hsNet;
  a.FillingSize = TMapSize{4, muMeter};
  a.FillingAngle = 0.5f;
  a.FillingFgColor = 7;
  a.FillingBgOpacity = 9;
  a.TextZoom = 1.5f;
  a.TextColor = 11;
  WritePileAttrToCfg(cfg, "Pile", "Level1", a);
  const auto bytes = PileAttrToBytes(a);
  ASSERT_EQ(bytes.size(), 45u);
  EXPECT_EQ(bytes[1 + 31], 0);  // gaps are zeros
  EXPECT_EQ(bytes[1 + 35], 0);
  EXPECT_EQ(bytes[1 + 43], 0);
  TPileAttr back;
  ReadPileAttrFromCfg(cfg, "Pile", "Level1", back, TPileAttr{});
  EXPECT_EQ(PileAttrToBytes(back), bytes);

  // Version 1: no angle, no gaps; the angle reads 0.
  TB v1 = TB().u8(1).u8(dsDash).size(1, muPixel).u16(3).u8(200).u8(1).u8(hsWave).size(6, muPoint).u16(4).u8(100)
              .u16(5).u8(50).f32(2).u16(6).u8(70);
  TGrfReader r1(v1.V.data(), v1.V.size());
  TPileAttr o;
  o.FillingAngle = 3;
  PileAttrFromBytes(r1, o, TPileAttr{});
  EXPECT_EQ(o.FillingAngle, 0.0f);
  EXPECT_EQ(o.LineStyle, dsDash);
  EXPECT_EQ(o.FillingBgColor, 5);
  EXPECT_EQ(o.TextOpacity, 70);
  EXPECT_EQ(o.TextZoom, 2.0f);

  // Missing: the default; unknown: logged, kept.
  TPileAttr def;
  def.LineColor = 42;
  TPileAttr m;
  ReadPileAttrFromCfg(cfg, "Pile", "nic", m, def);
  EXPECT_EQ(m.LineColor, 42);
  const TLogMark mark;
  TB v9{9};
  TGrfReader r9(v9.V.data(), v9.V.size());
  PileAttrFromBytes(r9, m, TPileAttr{});
  EXPECT_EQ(m.LineColor, 42);
  EXPECT_NE(mark.Text().find("ReadPileAttrFromCfg: Unkonwn version LevelStyle (9)"), std::string::npos);
}

TEST(PileStreams, FileInfoAndPalette) {
  TPileFileGlobalInfo i;
  i.Rect = TMapRectF{TMapCoordF{1000.5, 2000.25}, TMapCoordF{1100, 2200}, 0};
  i.Kinds = {5, 1, 2};
  i.Levels = {9, 3};
  i.Count = 1234567890123;
  i.ReducedLevels = {TPileReducedLevel{256, 3, 0.5}};
  i.ElementVersion = 7;
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  WritePileFileInfo(w, i);
  EXPECT_EQ(out.size(), 1u + 16 + 1 + 3 + 2 + 4 + 8 + 1 + 16 + 2);
  TGrfReader r(out.data(), out.size());
  TPileFileGlobalInfo b;
  ReadPileFileInfo(r, b);
  EXPECT_DOUBLE_EQ(b.Rect.P1.X, 2000.25);
  EXPECT_EQ(b.Kinds, (TPileKindArray{1, 2, 5}));
  EXPECT_EQ(b.Levels, (std::vector<std::uint16_t>{3, 9}));
  EXPECT_EQ(b.Count, 1234567890123);
  EXPECT_EQ(b.ReducedLevels[0].PixelSize, 0.5);
  EXPECT_EQ(b.ElementVersion, 2);

  i.Rect.Angle = 0.3f;
  out.clear();
  WritePileFileInfo(w, i);
  TGrfReader rr(out.data(), out.size());
  ReadPileFileInfo(rr, b);
  EXPECT_TRUE(MapRectIsNull(b.Rect));
  EXPECT_EQ(b.Rect.Angle, 0.0f);

  const TLogMark mark;
  TB bad{3};
  TGrfReader rb(bad.V.data(), bad.V.size());
  ReadPileFileInfo(rb, b);
  EXPECT_TRUE(b.Kinds.empty());
  EXPECT_NE(mark.Text().find("TPileFile.LoadInfo: chybná verze info streamu 3"), std::string::npos);

  TPalette p{TPaletteRec{0xFF112233u, "Zelená ř"}, TPaletteRec{0x80000000u, ""}};
  Ref<IStreamAdapter> s = NewMemoryIStream();
  WritePalette(Ref<IStream>(s), p);
  s->SetPosition(0);
  TPalette q;
  ReadPalette(Ref<IStream>(s), q);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].Name, "Zelená ř");
  EXPECT_EQ(q[1].Color, 0x80000000u);
  out.clear();
  WritePalette(w, TPalette{TPaletteRec{5, ""}});
  EXPECT_EQ(out, (TB().u8(0).u16(1).u32(5).u32(0).V));
  TB v1{1};
  TGrfReader rp(v1.V.data(), v1.V.size());
  ReadPalette(rp, q);
  EXPECT_TRUE(q.empty());
}
