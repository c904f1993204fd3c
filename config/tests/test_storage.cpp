// The map value forms of the configuration storage and the text form of per-window switch lists.

#include <gtest/gtest.h>

#include "base/tests/BaseTestKit.h"
#include "config/R_WindowCheck.h"
#include "config/T_MapCfgStorage.h"

using namespace korvi;

namespace {

TEST(MapCfgStorage, ValuesRoundTripThroughTheStoredText) {
  Ref<IMapCfgStore> s = NewMapCfgStorage();
  s->WriteMapCoord("View", "Centre", TMapCoordF{745123.456, 1043210.125});
  s->WriteMapRect("View", "Rect", TMapRectF{{700000.5, 1000000.25}, {710000.75, 1010000.5}, 0.25f});
  s->WriteMapScaleRange("Layer", "Scales", TMapScaleRange{500, 25000.5});
  s->WriteMapSize("Layer", "Width", TMapSize{0.3456, muPoint});
  s->WriteMapAngleFormat("Env", "Angle", afGrad);
  s->WriteMapAngleFormat("Env", "Setting", safRad);
  s->WriteMapWindowCheck("Layer", "Draw", TWindowCheck{true, false, true, false});
  s->WritePaletteColor("Pal", "C1", TPaletteRec{0xFF102030u, "Tmavá"});

  Ref<IMapCfgStore> r = NewMapCfgStorage();
  r->SetText(s->Text());
  const TMapCoordF c = r->ReadMapCoord("View", "Centre", {});
  EXPECT_DOUBLE_EQ(c.Y, 745123.456);
  EXPECT_DOUBLE_EQ(c.X, 1043210.125);
  const TMapRectF rc = r->ReadMapRect("View", "Rect", {});
  EXPECT_DOUBLE_EQ(rc.P1.Y, 700000.5);
  EXPECT_DOUBLE_EQ(rc.P2.X, 1010000.5);
  EXPECT_FLOAT_EQ(rc.Angle, 0.25f);
  const TMapScaleRange sr = r->ReadMapScaleRange("Layer", "Scales", {});
  EXPECT_EQ(sr.Min, 500);
  EXPECT_EQ(sr.Max, 25000.5);
  const TMapSize ms = r->ReadMapSize("Layer", "Width", {});
  EXPECT_DOUBLE_EQ(ms.Size, 0.346);  // three decimals are kept
  EXPECT_EQ(ms.Units, muPoint);
  EXPECT_EQ(r->ReadMapAngleFormat("Env", "Angle", afDeg), afGrad);
  EXPECT_EQ(r->ReadMapAngleFormat("Env", "Setting", safCommon), safRad);
  EXPECT_EQ(r->ReadMapWindowCheck("Layer", "Draw", false), (TWindowCheck{true, false, true, false}));
  const TPaletteRec p = r->ReadPaletteColor("Pal", "C1", {});
  EXPECT_EQ(p.Color, 0xFF102030u);
  EXPECT_EQ(p.Name, "Tmavá");

  // The keys each value is made of.
  EXPECT_TRUE(r->KeyExists("View", "Centre\\Y"));
  EXPECT_TRUE(r->KeyExists("View", "Rect\\Angle"));
  EXPECT_TRUE(r->KeyExists("Pal", "C1.Color"));
  EXPECT_EQ(r->ReadString("Layer", "Scales", ""), "500—25000.5");
  EXPECT_EQ(r->ReadString("Layer", "Width", ""), "0.346 pt");
  EXPECT_EQ(r->ReadString("Layer", "Draw", ""), "02");
}

TEST(MapCfgStorage, MissingKeysGiveTheDefaults) {
  Ref<IMapCfgStore> s = NewMapCfgStorage();
  EXPECT_EQ(s->ReadMapScaleRange("S", "R", {100, 2000}).Max, 2000);
  const TMapSize m = s->ReadMapSize("S", "M", {2.5, muPixel});
  EXPECT_EQ(m.Size, 2.5);
  EXPECT_EQ(m.Units, muPixel);
  EXPECT_EQ(s->ReadMapWindowCheck("S", "W", true), (TWindowCheck{true, true, true, true}));
  EXPECT_EQ(s->ReadMapWindowCheck("S", "W", false), (TWindowCheck{}));
  EXPECT_EQ(s->ReadPaletteColor("S", "P", {5, "x"}).Name, "x");
  EXPECT_EQ(s->ReadMapCoord("S", "C", {1, 2}).X, 2);
}

TEST(MapCfgStorage, StoredTextsOfOtherFormsAndDamage) {
  struct Case {
    const char* Text;
    double Size;
    TMapUnit Units;
  };
  const Case sizes[] = {
      {"12.5", 0, muMeter},   // no blank
      {"12,5 PX", 12.5, muPixel},  // older regional form, sign in capitals
      {"3.25 dn", 3.25, muDynamic},
      {"abc pt", 0, muPoint},
      {"7 furlongs", 7, muMeter},
      {"-0.5 m", -0.5, muMeter},
  };
  Ref<IMapCfgStore> s = NewMapCfgStorage();
  for (const Case& c : sizes) {
    s->WriteString("S", "M", c.Text);
    const TMapSize m = s->ReadMapSize("S", "M", {9, muPoint});
    EXPECT_DOUBLE_EQ(m.Size, c.Size) << c.Text;
    EXPECT_EQ(m.Units, c.Units) << c.Text;
  }
  struct RangeCase {
    const char* Text;
    double Min, Max;
  };
  const RangeCase ranges[] = {
      {"500-1000", 0, 0},            // a hyphen is no dash
      {"1 000,5—25 000", 1000.5, 25000},  // regional form of older stores
      {"x—200", 0, 200},
      {"—", 0, 0},
  };
  for (const RangeCase& c : ranges) {
    s->WriteString("S", "R", c.Text);
    const TMapScaleRange r = s->ReadMapScaleRange("S", "R", {1, 2});
    EXPECT_EQ(r.Min, c.Min) << c.Text;
    EXPECT_EQ(r.Max, c.Max) << c.Text;
  }
  EXPECT_EQ(MapSizeToCfgText({-0.0004, muMeter}), "0 m");
  EXPECT_EQ(MapSizeToCfgText({1234567.5, muPixel}), "1234567.5 px");
  s->WriteString("S", "W", "31");
  EXPECT_EQ(s->ReadMapWindowCheck("S", "W", false), (TWindowCheck{false, true, false, true}));
  s->WriteString("S", "W", "");
  EXPECT_EQ(s->ReadMapWindowCheck("S", "W", true), (TWindowCheck{}));
  s->WriteMapWindowCheck("S", "W", TWindowCheck{});
  EXPECT_EQ(s->ReadString("S", "W", "?"), "");
  s->WriteString("S", "P.Color", "blue");
  EXPECT_EQ(s->ReadPaletteColor("S", "P", {42, ""}).Color, 42u);
  s->WriteInteger("S", "A", 7);
  EXPECT_EQ(s->ReadMapAngleFormat("S", "A", afRad), afRad);
}

TEST(MapCfgStorage, SpeaksTheUserInterfaceContract) {
  Ref<IMapCfgStore> s = NewMapCfgStorage();
  Ref<IMapCfgStorage> ui(s.get());
  ui->WriteBool("Form", "Visible", true);
  ui->WriteInteger("Form", "Left", 120);
  EXPECT_TRUE(s->ReadBoolean("Form", "Visible", false));
  EXPECT_EQ(s->ReadInteger("Form", "Left", 0), 120);
  EXPECT_TRUE(ui->KeyExists("Form", "Left"));
}

TEST(WindowChecks, TextFormRoundTripsSortedAndLooksUp) {
  const TWindowCheckArray list = {{12, {true, true, true, true}}, {5, {true, false, true, false}}, {0, {}}};
  const std::string text = WindowCheckToStr(list);
  EXPECT_EQ(text, "0,000012=1234,000005=1030,000000=0000");
  TWindowCheckArray back;
  StrToWindowChecks(text, true, back);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].Id, 0);
  EXPECT_EQ(back[1].Id, 5);
  EXPECT_EQ(back[2].Id, 12);
  for (const auto& item : list) EXPECT_EQ(WindowCheckValue(back, item.Id, false), item.Check) << item.Id;
  EXPECT_EQ(WindowCheckValue(back, 6, true), (TWindowCheck{true, true, true, true}));
  EXPECT_EQ(WindowCheckValue(back, 6, false), (TWindowCheck{}));

  StrToWindowChecks("0", true, back);
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(WindowCheckToStr({}), "0");
}

TEST(WindowChecks, FaultsAreLoggedAndLeaveWhatWasParsed) {
  testkit::LogCapture log;
  struct Case {
    const char* Text;
    const char* Message;
    std::size_t Size;
  };
  const Case cases[] = {
      {"1,000005=1000", "Neznámý formát", 0},
      {"0,000005=100", "Chybná délka textu", 0},
      {"0,000005=1000;000006=1234", "Chybný znak v textu", 2},
      {"0,000005=1000,0000a6=1234", "není platné celé číslo", 2},
      {"0,000005+1000", "Chybný znak v textu", 1},
  };
  for (const Case& c : cases) {
    TWindowCheckArray out{{99, {true, true, true, true}}};
    StrToWindowChecks(c.Text, false, out);
    EXPECT_TRUE(log.Has(std::string("StrToWindowChecks: ")) && log.Has(c.Message)) << c.Text;
    EXPECT_TRUE(log.Has(std::string("(") + c.Text + ")")) << c.Text;
    EXPECT_EQ(out.size(), c.Size) << c.Text;
    if (c.Size == 2) {
      EXPECT_EQ(out[0].Id, 5);  // the entry before the faulty one
      EXPECT_EQ(out[1].Id, 0);
    }
  }
  TWindowCheckArray odd;
  StrToWindowChecks("0,000005=1x34", false, odd);
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].Check, (TWindowCheck{true, false, true, true}));
}

TEST(WindowChecks, IdsOutsideTheFormAreLeftOutNotCut) {
  testkit::LogCapture log;
  const std::string text = WindowCheckToStr({{1000005, {true, true, true, true}}, {5, {}}, {-3, {true}}});
  EXPECT_EQ(text, "0,000005=0000");  // 1000005 would have read back as 5
  EXPECT_TRUE(log.Has("WindowCheckToStr: 2 "));
}

}  // namespace
