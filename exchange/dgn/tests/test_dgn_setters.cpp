// The header elements, the colour table, the level names and their lists.

#include <gtest/gtest.h>

#include "exchange/dgn/DgnSetters.h"
#include "exchange/dgn/S_DGNFile.h"
#include "exchange/dgn/tests/DgnTestKit.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

using dgntest::Sink;
using dgntest::SplitElements;

TEST(DgnLevelNames, WrittenInElementsOfEightAndReadBack) {
  tDgnLevelName l;
  for (int i = 1; i <= 9; ++i) ASSERT_TRUE(l.AddLevel(static_cast<std::uint16_t>(i), "Vrstva " + std::to_string(i)));
  const std::string longName = "Stromy a keře v parku u řeky, část čtyřicet";  // 43 characters
  l.GrfLevels[8].Name = longName;
  Sink s;
  std::string e;
  ASSERT_TRUE(l.SaveToFile(e, s.Save()));
  const auto elements = SplitElements(s.Bytes);
  ASSERT_EQ(elements.size(), 2u);
  for (const auto& el : elements) {
    EXPECT_EQ(el.Hdr.Kind, 66);
    EXPECT_EQ(el.Hdr.Level, 6);
    EXPECT_EQ(el.Hdr.Words, 435);
    EXPECT_EQ(el.Data.size(), 874u - 28);
  }
  tDgnLevelName a;
  a.Create(elements[0].Hdr, nullptr, elements[0].Data);
  EXPECT_EQ(a.fBody.lvcount, 8);
  const tGrfLevelRecs first = a.ConvertNonVisual();
  ASSERT_EQ(first.size(), 8u);
  EXPECT_EQ(first[0].Number, 1);
  EXPECT_EQ(first[0].Name, "Vrstva 1");
  tDgnLevelName b;
  b.Create(elements[1].Hdr, nullptr, elements[1].Data);
  const tGrfLevelRecs second = b.ConvertNonVisual();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].Number, 9);
  // The name is cut to 32 characters, the comment keeps up to 64.
  EXPECT_EQ(second[0].Name, "Stromy a keře v parku u řeky, čá");
  const auto& comment = b.fBody.levels[0].Comment;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(comment.data())), Utf8ToCp1250(longName));
  // A list of kind 1 names nothing.
  b.fBody.typ = 1;
  EXPECT_TRUE(b.ConvertNonVisual().empty());
}

TEST(DgnLevelNames, LevelNumbersAndTheEmptyList) {
  tDgnLevelName l;
  EXPECT_FALSE(l.AddLevel(0, "nula"));
  EXPECT_FALSE(l.AddLevel(64, "mimo"));
  EXPECT_TRUE(l.AddLevel(63, "poslední"));
  EXPECT_FALSE(l.AddLevel(63, "znovu"));
  EXPECT_EQ(l.GrfLevels.size(), 1u);
  tDgnLevelName empty;
  Sink s;
  std::string e;
  EXPECT_TRUE(empty.SaveToFile(e, s.Save()));
  EXPECT_TRUE(s.Bytes.empty());
  EXPECT_FALSE(empty.LoadGrfObject({}));
}

TEST(DgnColorTable, KeepsEveryMapColourUpTo255) {
  TPalette p = {{0xFF112233, ""}, {0xFF445566, ""}, {0xFF778899, ""}};
  tDgnColorPalette c;
  c.PutBackgroundColor(0x00ABCDEF);
  ASSERT_TRUE(c.LoadGrfObject(p));
  EXPECT_EQ(c.DGNPalette()[0], (tDGNColor{0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(c.DGNPalette()[1], (tDGNColor{0x11, 0x22, 0x33}));
  EXPECT_EQ(c.DGNPalette()[3], (tDGNColor{0x77, 0x88, 0x99}));
  EXPECT_EQ(c.DGNPalette()[4], (tDGNColor{}));
  Sink s;
  std::string e;
  ASSERT_TRUE(c.SaveToFile(e, s.Save()));
  ASSERT_EQ(s.Bytes.size(), 872u);
  const auto el = SplitElements(s.Bytes);
  ASSERT_EQ(el.size(), 1u);
  EXPECT_EQ(el[0].Hdr.Kind, 5);
  EXPECT_EQ(el[0].Hdr.Level, 1);
  EXPECT_EQ(el[0].Hdr.Range.zHigh, -1);
  tDgnColorPalette r;
  r.Create(el[0].Hdr, nullptr, el[0].Data);
  const TPalette back = r.ConvertNonVisual();
  ASSERT_EQ(back.size(), 256u);
  EXPECT_EQ(back[0].Color, 0xFF112233u);
  EXPECT_EQ(back[2].Color, 0xFF778899u);
  EXPECT_EQ(back[255].Color, 0xFFABCDEFu);  // the background
  // 255 map colours all reach the table: the last one too.
  TPalette full(255);
  for (int i = 0; i < 255; ++i) full[i].Color = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
  tDgnColorPalette f;
  f.LoadGrfObject(full);
  EXPECT_EQ(f.DGNPalette()[255], (tDGNColor{0, 0, 255}));
}

TEST(DgnColorTable, TheStandardPalette) {
  TPalette p;
  SetStandardDgnPalette(p);
  ASSERT_EQ(p.size(), 255u);
  struct Case {
    int Index;
    std::uint32_t Color;
  } cases[] = {{0, 0xFFFFFFFF}, {3, 0xFFFF0000}, {14, 0xFFB0B0B0}, {15, 0xFF00F0F0}, {22, 0xFFF07A00},
               {23, 0xFF00F0F0}, {31, 0xFF00E1E1}, {254, 0xFF1E3400}};
  for (const auto& c : cases) EXPECT_EQ(p[c.Index].Color, c.Color) << c.Index;
}

TEST(DgnHeader, SubFolderOfTheDatabase) {
  tDgnHeader h;
  h.PutSubDirDb("databaze_zelene");
  EXPECT_EQ(h.SubDirDb(), "databaze_zel");
  h.PutSubDirDb("ab");
  EXPECT_EQ(h.SubDirDb(), "abtabaze_zel");  // the rest stays
  h.PutSubDirDb("");
  EXPECT_EQ(h.SubDirDb(), "");
  h.PutSubDirDb("dbf");
  Sink s;
  std::string e;
  ASSERT_TRUE(h.SaveToFile(e, s.Save()));
  ASSERT_EQ(s.Bytes.size(), 512u);
  const tElementHdr d = DecodeElementHdr(s.Bytes.data());
  EXPECT_EQ(d.Kind, 66);
  EXPECT_EQ(d.Level, 10);
  EXPECT_EQ(d.Words, 254);
  EXPECT_EQ(s.Bytes[36], 'd');
}

TEST(DgnControlBlock, TheSeedGivesMillimetresOfMetres) {
  const auto& seed = DgnSeed2d();
  const auto el = SplitElements(tDgnData(seed.begin(), seed.end()));
  ASSERT_EQ(el.size(), 1u);
  EXPECT_EQ(el[0].Hdr.Kind, 9);
  EXPECT_EQ(seed[0], 0x08);  // two-dimensional
  tDgnSettings s;
  tTcb t;
  t.Create(el[0].Hdr, &s, el[0].Data);
  EXPECT_EQ(s.Units().NameOfMaster, "m");
  EXPECT_EQ(s.Units().NameOfSub, "mm");
  EXPECT_EQ(s.Units().SubPerMaster, 1000u);
  EXPECT_EQ(s.Units().UorPerSub, 1u);
  EXPECT_DOUBLE_EQ(s.UnitsMultipilier(), 0.001);
  EXPECT_DOUBLE_EQ(s.GlobalOrigin().X, 0);
  // Without units of resolution the settings stay as they were.
  tDgnData noUor = el[0].Data;
  noUor[1116 - 28] = noUor[1117 - 28] = noUor[1118 - 28] = noUor[1119 - 28] = 0;
  tDgnSettings k;
  t.Create(el[0].Hdr, &k, noUor);
  EXPECT_EQ(k.UnitsMultipilier(), 0);
}

TEST(DgnLists, TableNamesLevelsAndLinks) {
  struct Case {
    const char* Name;
    int Number;
    const char* Result;
  } cases[] = {{"stromy_udrzba_2015", 7, "STROMY_U07"}, {"stromy1234", 7, "STROMY1234"}, {"keře", 3, "KEŘE"},
               {"travniky_sekani", 123, "TRAVNIKY123"}};
  for (const auto& c : cases) EXPECT_EQ(MakeDbfTableName(c.Name, c.Number), c.Result) << c.Name;
  tGrfLevelRecs recs;
  GrfLevelAddUnique({3, "a"}, recs);
  GrfLevelAddUnique({3, "b"}, recs);
  GrfLevelAddUnique({4, "c"}, recs);
  EXPECT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Name, "a");
  TLevelLinks links(3);
  links[1].DGNLevelNumber = 5;
  links[2].DGNLevelNumber = 5;
  EXPECT_EQ(LevelLinkIndexOfDgnLevel(links, 5), 1);
  EXPECT_EQ(LevelLinkIndexOfDgnLevel(links, 6), -1);
  tLinkTable t;
  LinkTableAddUnique({"Stromy", {}}, t);
  LinkTableAddUnique({"stromy", {}}, t);
  LinkTableAddUnique({"Stromy", {}}, t);
  EXPECT_EQ(t.size(), 2u);
}

}  // namespace
}  // namespace korvi
