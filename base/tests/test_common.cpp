#include <gtest/gtest.h>

#include "base/R_GlobalFlags.h"
#include "base/T_Common.h"

#include <cstring>

using namespace korvi;

TEST(TVersion, WordFormTextAndOrder) {
  TVersion v;
  v.Make(2, 8);
  EXPECT_EQ(v.AsWord(), 520);
  EXPECT_EQ(v.ToString(), "2.8");
  TVersion w(std::uint16_t(0x0103));
  EXPECT_EQ(w.Major, 1);
  EXPECT_EQ(w.Minor, 3);

  auto ver = [](int major, int minor) {
    TVersion r;
    r.Make(std::uint8_t(major), std::uint8_t(minor));
    return r;
  };
  EXPECT_GT(ver(1, 10), ver(1, 9));
  EXPECT_GT(ver(2, 0), ver(1, 255));
  EXPECT_TRUE(TVersion().IsNull());
  EXPECT_TRUE(ver(0, 1).NotNull());
}

// The two text rules differ on purpose: Make keeps Minor when the text has no "."; the
// conversion reads a text without "." as the minor part.
TEST(TVersion, TextRules) {
  struct Case { const char* text; int startMajor, startMinor; int major, minor; };
  const Case makeCases[] = {
      {"2.8", 0, 0, 2, 8}, {"1.2.3", 0, 0, 1, 2}, {"300.1", 0, 0, 44, 1},
      {"x.y", 7, 7, 0, 0}, {"5", 3, 4, 5, 4},     {" 3.4", 0, 0, 0, 4},
  };
  for (const auto& c : makeCases) {
    SCOPED_TRACE(c.text);
    TVersion v;
    v.Make(std::uint8_t(c.startMajor), std::uint8_t(c.startMinor));
    v.Make(std::string(c.text));
    EXPECT_EQ(v.Major, c.major);
    EXPECT_EQ(v.Minor, c.minor);
  }
  struct Conv { const char* text; int major, minor; };
  const Conv convCases[] = {
      {"5", 0, 5}, {"1.2.3", 1, 0}, {"  3 .  4  ", 3, 4}, {"2.8", 2, 8}, {"a.b", 0, 0}, {"", 0, 0},
  };
  for (const auto& c : convCases) {
    SCOPED_TRACE(c.text);
    TVersion v = TVersion::FromText(c.text);
    EXPECT_EQ(v.Major, c.major);
    EXPECT_EQ(v.Minor, c.minor);
  }
}

TEST(FileVersion, PackedAndText) {
  EXPECT_EQ(FileVersionText({0, 0, 0, 0}), "");
  EXPECT_EQ(FileVersionText({1, 0, 0, 0}), "1.0.0.0");
  EXPECT_EQ(FileVersionText({2, 8, 5, 1}), "2.8.5.1");
  EXPECT_EQ(PackedMajorMinor({2, 8, 5, 1}), 520);
  EXPECT_EQ(PackedMajorMinor({258, 8, 0, 0}), 520);
}

TEST(AnsiBytes, ZeroBytesAndCodePages) {
  TBytes b = {65, 0, 66, 0};
  std::string s = AnsiBytesToStr(b);
  EXPECT_EQ(s, std::string("A\rB\0", 4));
  EXPECT_EQ(b, (TBytes{65, 13, 66, 0}));
  TBytes empty;
  EXPECT_EQ(AnsiBytesToStr(empty), "");

  EXPECT_EQ(StrToAnsiBytes("Žluť"), (TBytes{0x8E, 'l', 'u', 0x9D}));
  TBytes czech = StrToAnsiBytes("Příliš");
  EXPECT_EQ(AnsiBytesToStr(czech), "Příliš");

  // "€€" takes three bytes per character in UTF-8, the last one included.
  TBytes u = StrToUtf8Bytes("€€");
  EXPECT_EQ(u.size(), 6u);
  EXPECT_EQ(Utf8BytesToStr(u), "€€");
  EXPECT_TRUE(StrToUtf8Bytes("").empty());
}

TEST(TGrfIdt, DisplayTextAndStoredForm) {
  struct Case { TGrfIdt idt; const char* text; };
  const Case cases[] = {
      {TGrfIdt::Make(1, 5, 100, 7), "Bod 5/100/7"},
      {TGrfIdt::Make(131, 1, 2, 3), "Font 3"},
      {TGrfIdt::Make(136, 1, 2, 9), "Uživatelský styl šrafy 9"},
      {TGrfIdt::Make(128, 4, 5, 6), "Vrstvy"},
      {TGrfIdt::Make(137, 4, 5, 6), "Tabulka externích databází"},
      {TGrfIdt::Make(143, 1, 2, 3), "Dokument 1/2/3"},
      {TGrfIdt::Make(200, 1, -2, 3), " 1/-2/3"},
      {TGrfIdt::Make(0, 0, 0, 0), "??? 0/0/0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.idt.ToString(), c.text);

  TGrfIdt idt = TGrfIdt::Make(9, 0xBEEF, -2, 0x12345678);
  std::uint8_t buf[TGrfIdt::StoredSize];
  idt.WriteTo(buf);
  const std::uint8_t expected[] = {9, 0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(0, std::memcmp(buf, expected, sizeof expected));
  EXPECT_EQ(TGrfIdt::ReadFrom(buf), idt);
  EXPECT_TRUE(TGrfIdt().IsNull());
  EXPECT_NE(idt, TGrfIdt());
}

TEST(GlobalFlags, SetTestClear) {
  for (int f = 0; f < 8; ++f) ClearGlobalFlag(std::uint8_t(f));
  SetGlobalFlag(3);
  for (int f = 0; f < 8; ++f) EXPECT_EQ(TestGlobalFlag(std::uint8_t(f)), f == 3) << f;
  SetGlobalFlag(8);
  EXPECT_FALSE(TestGlobalFlag(8));
  for (int f = 0; f < 8; ++f) EXPECT_EQ(TestGlobalFlag(std::uint8_t(f)), f == 3) << f;
  ClearGlobalFlag(3);
  EXPECT_FALSE(TestGlobalFlag(3));
}
