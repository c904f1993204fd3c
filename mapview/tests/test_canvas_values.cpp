// Drawing attribute values: texts of justification, styles and caps, scale texts, palettes,
// named colours against Qt's SVG colour keywords, rotation modes, zoom fitting and the layout of
// multi-line text.

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>

#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasGdi.h"

namespace korvi {
namespace {

TEST(CanvasValues, JustificationStylesAndCaps) {
  EXPECT_EQ(JustificationToText(MakeJustification(1, 2)), "doprostřed, na řádek");
  EXPECT_EQ(MakeJustification(2, 3).Both(), 0x0302);
  EXPECT_EQ(FontStylesToText(0), "");
  EXPECT_EQ(FontStylesToText(FontStyleBit(fsBold) | FontStyleBit(fsStrikeOut)), "tučné, přeškrtnuté");
  TVariant v;
  FontStylesToVariant(0x0F, v);
  EXPECT_EQ(VarToStr(v), "B I U S");
  FontStylesToVariant(0, v);
  EXPECT_EQ(VarToStr(v), "");
  EXPECT_EQ(VariantToFontStyles(TVariant(std::string("BIG"))), FontStyleBit(fsBold) | FontStyleBit(fsItalic));
  EXPECT_EQ(VariantToFontStyles(TVariant(std::string("b"))), 0);
  EXPECT_EQ(VariantToFontStyles(TVariant(std::string(""))), 0);
  EXPECT_EQ(LineCapZoomToText(MakeLineCapZoom(2, 0)), "široká, krátká");
  EXPECT_EQ(MakeLineCapZoom(1, 2).Both(), 0x0201);
}

TEST(CanvasValues, Scales) {
  EXPECT_EQ(ScaleToText(5000), "1 : 5 000");
  EXPECT_EQ(ScaleToText(1), "1 : 1");
  EXPECT_EQ(ScaleToText(0.25), "4 : 1");
  EXPECT_EQ(ScaleToText(0.5), "2 : 1");
  EXPECT_EQ(ScaleToText(1234.5), "1 : 1 234");
  EXPECT_EQ(ScaleToText(0), "");
  EXPECT_EQ(ScaleToText(-5), "");
  EXPECT_EQ(ScaleRangeToText({500, 2500.5}), "500—2500,5");
  TMapScaleRange r = TextToScaleRange("500—x");
  EXPECT_EQ(r.Min, 500);
  EXPECT_EQ(r.Max, 0);
  r = TextToScaleRange("500-1000");
  EXPECT_EQ(r.Min, 0);
  EXPECT_EQ(r.Max, 0);
  r = TextToScaleRange(ScaleRangeToText({1000, 2500.5}));
  EXPECT_EQ(r.Min, 1000);
  EXPECT_EQ(r.Max, 2500.5);
  // Typed scales: a number above zero, spaces around it allowed; anything else leaves the value.
  struct TTyped {
    const char* Text;
    bool Ok;
    double Scale;
  };
  for (const TTyped& k : {TTyped{"5000", true, 5000}, TTyped{" 2500,5 ", true, 2500.5}, TTyped{"0,25", true, 0.25},
                          TTyped{"0", false, -1}, TTyped{"-500", false, -1}, TTyped{"", false, -1},
                          TTyped{"1 : 500", false, -1}, TTyped{"1e400", false, -1}}) {
    double v = -1;
    EXPECT_EQ(TextToScale(k.Text, v), k.Ok) << k.Text;
    EXPECT_EQ(v, k.Scale) << k.Text;
  }
  EXPECT_EQ(SnapToRoundScale(1020, 0.05), 1000);
  EXPECT_EQ(SnapToRoundScale(1300, 0.05), 1300);
}

TEST(CanvasValues, Palettes) {
  TPalette p;
  DefaultPalette(p);
  ASSERT_EQ(p.size(), 120u);
  EXPECT_EQ(p[16].Color, 0xFFFFFFFEu);
  EXPECT_EQ(p[16].Name, "kontrastní bílá");
  EXPECT_EQ(p[119].Color, 0xFF660033u);
  EXPECT_EQ(p[17].Name, "");
  BasicPalette(p);
  ASSERT_EQ(p.size(), 16u);
  EXPECT_EQ(p[15].Name, "Průhledná");
  TPalette d;
  DefaultPalette(d);
  QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
  auto c = MakeRef<TMapCanvasGdi>(img);
  EXPECT_EQ(PaletteColorAlpha(c.get(), d, 120, 0x40), 0x40FF0000u);
  EXPECT_EQ(PaletteColorAlpha(c.get(), d, 12, 0x80), 0x80FF0000u);
  // A colour present twice gives the lower index; red is at 12 and 28.
  EXPECT_EQ(NearestPaletteIndex(0xFFFF0000, d), 12);
  EXPECT_EQ(NearestPaletteIndex(0xFFFF0000, TPalette{}), 0);
  TPalette q = {{0xFF000000, ""}, {0xFF0000FF, ""}, {0xFF0000FF, ""}, {0xFF00FF00, ""},
                {0xFF000000, ""}, {0xFFFE0000, ""}};
  EXPECT_EQ(NearestPaletteIndex(0xFFFF0000, q), 5);
}

TEST(CanvasValues, NamedColorsEqualSvgKeywords) {
  int checked = 0;
  for (int i = 0; i < NamedColorCount; ++i) {
    std::string name(NamedColorEnglishNames[i]);
    if (name == "Transparent") {
      EXPECT_EQ(NamedColors[i].Color, 0x00FFFFFFu);
      continue;
    }
    QColor q = QColor::fromString(QString::fromStdString(name));
    ASSERT_TRUE(q.isValid()) << name;
    EXPECT_EQ(NamedColors[i].Color, static_cast<TARGB>(q.rgba())) << name;
    ++checked;
  }
  EXPECT_EQ(checked, 140);
  // Alphabetical order, Transparent between Tomato and Turquoise.
  for (int i = 1; i < NamedColorCount; ++i)
    EXPECT_LT(QString::fromLatin1(NamedColorEnglishNames[i - 1].data(), static_cast<qsizetype>(NamedColorEnglishNames[i - 1].size())).compare(
                  QString::fromLatin1(NamedColorEnglishNames[i].data(), static_cast<qsizetype>(NamedColorEnglishNames[i].size())), Qt::CaseInsensitive),
              0)
        << i;
}

TEST(CanvasValues, ColorToNameComparesAlpha) {
  EXPECT_EQ(ColorToName(0xFFFFFFFF), "Bílá");
  EXPECT_EQ(ColorToName(0x00FFFFFF), "Průhledná");
  EXPECT_EQ(ColorToName(0xFF00FFFF), "Vodová");
  EXPECT_EQ(ColorToName(0xFFFF00FF), "Světle fialová");
  EXPECT_EQ(ColorToName(0xFF123457), "");
  EXPECT_EQ(ColorToName(0x80FF0000), "");
  EXPECT_EQ(ColorSetAlpha(0x12345678, 0xAB), 0xAB345678u);
  EXPECT_TRUE(SameColorRGB(0x00123456, 0xFF123456));
  EXPECT_EQ(ColorGreen(0x00123456), 0x34);
}

TEST(CanvasValues, RotationModesAndFitting) {
  QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
  auto c = MakeRef<TMapCanvasGdi>(img);
  c->Projection()->SetProjection(96, {0, 0}, 1000, 0.5f);
  EXPECT_FLOAT_EQ(ApplyRotationMode(c.get(), srObject, 1.25), 1.25f);
  EXPECT_FLOAT_EQ(ApplyRotationMode(c.get(), srNone, 1.25), -0.5f);
  EXPECT_FLOAT_EQ(ApplyRotationMode(c.get(), srNonZeroAngle, 0), -0.5f);
  EXPECT_FLOAT_EQ(ApplyRotationMode(c.get(), srNonZeroAngle, -0.00001), -0.00001f);
  EXPECT_EQ(FitZoom(TMapRectF{{0, 0}, {10, 10}, 0}, 0, 5, 1, 0.25), 0.25);
  EXPECT_DOUBLE_EQ(FitZoom(TMapRectF{{0, 0}, {10, 40}, 0}, 5, 5, 2, 0.25), 16);
  std::array<double, 3> out{};
  MapSizesMax({{{1, 10}, {100, 1}, {0, 0}}}, c->Projection().get(), out);
  double pt10 = 10.0 / 72 * 96 * c->Projection()->OnePixelSize();
  EXPECT_DOUBLE_EQ(out[0], std::max(1.0, pt10));
  EXPECT_DOUBLE_EQ(out[1], 100);
  EXPECT_DOUBLE_EQ(out[2], 0);
}

TEST(CanvasValues, LayoutTextLinesRowsAndJustification) {
  QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
  auto c = MakeRef<TMapCanvasGdi>(img);
  c->Projection()->SetProjection(96, {0, 0}, 1000, 0);
  c->GetFont()->Assign("Arial", TMapSize{12, muPixel}, 0, MakeJustification(jhLeft, jvTop), 0xFF000000);
  std::vector<std::pair<TMapCoordF, std::string>> calls;
  auto rec = [&](const TMapCoordF& a, const std::string& l) { calls.push_back({a, l}); };
  LayoutTextLines(c.get(), {0, 0}, "", 0, 1, 0, rec);
  EXPECT_TRUE(calls.empty());
  LayoutTextLines(c.get(), {0, 0}, "A\n\nB", 0, 1, 0, rec);
  ASSERT_EQ(calls.size(), 2u);
  double L = c->Projection()->MapSize(c->StringHeight("M"), muPixel);
  EXPECT_EQ(calls[0].second, "A");
  EXPECT_NEAR(calls[0].first.X, 0, 1e-9);
  EXPECT_EQ(calls[1].second, "B");
  EXPECT_NEAR(calls[1].first.X, 2 * L, 1e-9);  // row 2: the empty line keeps its row
  // Right justification ends every line at the anchor: the line's anchor lies its width left.
  calls.clear();
  c->GetFont()->SetJustify(MakeJustification(jhRight, jvBottom));
  LayoutTextLines(c.get(), {0, 0}, "WWW\nW", 0, 1, 0, rec);
  ASSERT_EQ(calls.size(), 2u);
  double w3 = c->Projection()->MapSize(c->StringWidth("WWW"), muPixel);
  double w1 = c->Projection()->MapSize(c->StringWidth("W"), muPixel);
  EXPECT_NEAR(calls[0].first.Y, w3, 1e-9);
  EXPECT_NEAR(calls[1].first.Y, w1, 1e-9);
  EXPECT_NEAR(calls[0].first.X, -2 * L, 1e-9);
}

}  // namespace
}  // namespace korvi
