#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "ui/R_HtmlText.h"
#include "ui/T_AplikRes.h"

using namespace korvi;

namespace {

std::string Show(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

class HtmlTextTest : public ::testing::Test {
protected:
  HtmlTextTest() : Font("DejaVu Sans", 10) {}

  QImage NewImage(int w = 400, int h = 200) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    return img;
  }
  // Draws Text into a fresh image; Rect is updated as the renderer leaves it.
  QImage Draw(const std::string& Text, TRect& Rect, int Flags = 0, double Leading = 1.2, int First = 0,
              int Indent = 0) {
    QImage img = NewImage();
    QPainter p(&img);
    p.setFont(Font);
    p.setPen(Qt::black);
    Result = DrawHTMLText(p, Text, Rect, Flags, Leading, First, Indent);
    EXPECT_EQ(p.font(), Font) << "the canvas font is restored";
    EXPECT_EQ(p.pen().color(), QColor(Qt::black));
    return img;
  }
  int W(const QString& s, bool bold = false) const {
    QFont f = Font;
    f.setBold(bold);
    QImage img = const_cast<HtmlTextTest*>(this)->NewImage(1, 1);
    return QFontMetrics(f, &img).horizontalAdvance(s);
  }
  int H() const {
    QImage img = const_cast<HtmlTextTest*>(this)->NewImage(1, 1);
    return QFontMetrics(Font, &img).height();
  }
  // Columns that hold any pixel different from white.
  static std::pair<int, int> InkColumns(const QImage& img) {
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
      for (int y = 0; y < img.height(); ++y)
        if (img.pixel(x, y) != qRgb(255, 255, 255)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
  static std::pair<int, int> InkRows(const QImage& img) {
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) != qRgb(255, 255, 255)) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
  QFont Font;
  bool Result = false;
};

TEST_F(HtmlTextTest, BoldInsideAWordIsOneRunWithoutBlanks) {
  TRect r{10, 30, 390, 200};
  QImage img = Draw("a<b>b</b>c", r);
  EXPECT_EQ(r.Right, 10 + W("a") + W("b", true) + W("c"));
  EXPECT_EQ(r.Bottom, 30);
  EXPECT_TRUE(Result);
  // The same picture drawn piece by piece: a, a bold b, c, each where the previous ends.
  QImage ref = NewImage();
  {
    QPainter p(&ref);
    QFont bold = Font;
    bold.setBold(true);
    p.setPen(Qt::black);
    p.setFont(Font);
    p.drawText(QPoint(10, 30), "a");
    p.setFont(bold);
    p.drawText(QPoint(10 + W("a"), 30), "b");
    p.setFont(Font);
    p.drawText(QPoint(10 + W("a") + W("b", true), 30), "c");
  }
  EXPECT_EQ(img, ref);
}

TEST_F(HtmlTextTest, LineBreaks) {
  struct TCase {
    const char* Text;
    int Lines;  // baselines below the first
    int Right;
  } cases[] = {
      {"a<BR>b", 1, W("a")},
      {"a<br/>b", 0, W("a") + W("b")},  // an ignored tag, no break
      {"a\nb", 1, W("a")},
      {"a\r\nb", 1, W("a")},
      {"a<br><br>b", 2, W("a")},
      {"<b>dlouhé</b> <br>x", 1, W("dlouhé", true) + W(" ")},
  };
  const int step = static_cast<int>(std::lround(1.2 * H()));
  for (const auto& c : cases) {
    TRect r{0, 20, 390, 200};
    Draw(c.Text, r);
    EXPECT_EQ(r.Bottom, 20 + c.Lines * step) << c.Text;
    EXPECT_EQ(r.Right, c.Right) << c.Text;
  }
  // The second line is drawn one line lower.
  TRect r{0, 20, 390, 200};
  QImage img = Draw("M<br>M", r);
  auto rows = InkRows(img);
  EXPECT_GT(rows.second, 20 + step - 3);
  EXPECT_LT(rows.first, 20);
}

TEST_F(HtmlTextTest, LessThanSignsAndUnknownTags) {
  struct TCase {
    const char* Text;
    int Right;
  } cases[] = {
      {"a < b", W("a ") + W("< ") + W("b")},           // no ">" follows: drawn literally
      {"x <y z> w", W("x ") + W(" ") + W("w")},         // one ignored tag up to the ">"
      {"a<>b", W("a") + W("<>") + W("b")},              // "<>" is a word
      {"<plaintext><b>x</b></plaintext>", W("<b>x</b>")},  // literal inside plain text
      {"<u>a</u><s>b</s><i>c</i>", -1},
  };
  for (const auto& c : cases) {
    TRect r{0, 20, 390, 200};
    Draw(c.Text, r);
    if (c.Right >= 0) {
      EXPECT_EQ(r.Right, c.Right) << c.Text;
    }
  }
  // Bold inside plain text is drawn as text, not in bold.
  TRect r1{0, 20, 390, 200}, r2{0, 20, 390, 200};
  QImage plain = Draw("<plaintext><b>x</b></plaintext>", r1);
  QImage literal = Draw("<plaintext><b></plaintext>x<plaintext></b></plaintext>", r2);
  EXPECT_EQ(plain, literal);
}

TEST_F(HtmlTextTest, LongWordIsSplitOverLines) {
  const std::string word(40, 'm');
  TRect r{0, 20, 60, 0};
  Draw(word, r);
  const int step = static_cast<int>(std::lround(1.2 * H()));
  const int lines = (r.Bottom - 20) / step + 1;
  EXPECT_GE(lines, 40 * W("m") / 60);
  EXPECT_LE(r.Right, 60);
  EXPECT_FALSE(Result) << "a bottom of 0 does not hold the text";
  // An indent wider than the rectangle still ends: one character per line at least.
  TRect n{0, 20, 10, 0};
  Draw("abcdef", n, 0, 1.0, 50, 50);
  EXPECT_EQ(n.Bottom, 20 + 5 * H());
}

TEST_F(HtmlTextTest, Colours) {
  auto colourOf = [&](const std::string& value) {
    TRect r{5, 40, 390, 200};
    QImage img = Draw("<font size=24 color=" + value + "><b>MMM</b></font>", r);
    // The most saturated (darkest) pixel is the text's own colour.
    QRgb best = qRgb(255, 255, 255);
    int bestSum = 3 * 255;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        QRgb c = img.pixel(x, y);
        int sum = qRed(c) + qGreen(c) + qBlue(c);
        if (sum < bestSum) {
          bestSum = sum;
          best = c;
        }
      }
    return QColor(best);
  };
  EXPECT_EQ(colourOf("#FF0000"), QColor(255, 0, 0));
  EXPECT_EQ(colourOf("navy"), QColor(0, 0, 128));
  EXPECT_EQ(colourOf("clNavy"), QColor(0, 0, 128));
  EXPECT_EQ(colourOf("\"clGreen\""), QColor(0, 128, 0));
  EXPECT_EQ(colourOf("rubbish"), QColor(0, 0, 0));
  // "</font>" goes back to the font before the tag.
  TRect r{0, 30, 390, 200};
  Draw("<font size=20>M</font>M", r);
  QFont big = Font;
  big.setPointSize(20);
  QImage dev = NewImage(1, 1);
  EXPECT_EQ(r.Right, QFontMetrics(big, &dev).horizontalAdvance("M") + W("M"));
}

TEST_F(HtmlTextTest, Tabs) {
  TRect r{10, 20, 200, 100};
  Draw("a<tab=50>b", r);
  EXPECT_EQ(r.Right, 10 + 50 + W("b"));
  TRect r2{10, 20, 200, 100};
  Draw("a<tab=200>b", r2);  // at the right coordinate: ignored
  EXPECT_EQ(r2.Right, 10 + W("a") + W("b"));
  TRect r3{10, 20, 200, 100};
  Draw("a<tab=12,5>b", r3);  // the user's decimal comma
  EXPECT_EQ(r3.Right, 10 + 13 + W("b"));
  TRect r4{10, 20, 200, 100};
  Draw("a<tab=x>b", r4);
  EXPECT_EQ(r4.Right, 10 + W("a") + W("b"));
}

TEST_F(HtmlTextTest, MeasureOnlyGivesTheDrawingRectangle) {
  const std::string texts[] = {"a<b>b</b>c", "jedna dvě tři čtyři pět šest sedm osm devět deset",
                         "<font size=14>velké</font> malé<br>druhý řádek", "x<tab=30>y<icon=3>z",
                         "<plaintext><i>a</i></plaintext> <u>b</u>", std::string(30, 'w')};
  for (int flags : {0, htAlignRight, htAlignCenter, htStaticHeight, htDotLeader}) {
    for (const std::string& t : texts) {
      TRect drawn{5, 20, 120, 300};
      Draw(t, drawn, flags);
      TRect measured{5, 20, 120, 300};
      QImage img = NewImage();
      {
        QPainter p(&img);
        p.setFont(Font);
        DrawHTMLText(p, t, measured, flags | htMeasureOnly);
      }
      EXPECT_TRUE(RectEqual(measured, drawn)) << t << " flags " << flags << ": " << Show(measured) << " / " << Show(drawn);
      EXPECT_EQ(img, NewImage()) << "nothing drawn: " << t;
      TRect viaFont{5, 20, 120, 300};
      MeasureHTMLText(Font, t, viaFont, flags);
      EXPECT_TRUE(RectEqual(viaFont, drawn)) << t << ": " << Show(viaFont) << " / " << Show(drawn);
    }
  }
}

TEST_F(HtmlTextTest, Alignment) {
  TRect r{10, 30, 300, 100};
  QImage right = Draw("MMM", r, htAlignRight);
  EXPECT_EQ(r.Right, 10 + W("MMM"));
  auto cols = InkColumns(right);
  EXPECT_GE(cols.second, 300 - 4);
  EXPECT_LE(cols.second, 300);
  TRect c{10, 30, 300, 100};
  QImage centre = Draw("MMM", c, htAlignCenter);
  cols = InkColumns(centre);
  const int expectedLeft = 10 + (300 - (10 + W("MMM"))) / 2;
  EXPECT_NEAR(cols.first, expectedLeft, 3);
}

TEST_F(HtmlTextTest, EmptyTextAndFit) {
  TRect r{0, 25, 100, 10};
  QImage img = Draw("   ", r);
  EXPECT_EQ(r.Bottom, 25);
  EXPECT_TRUE(Result);
  EXPECT_EQ(img, NewImage());
  TRect fits{0, 20, 200, 20};
  Draw("a", fits);
  EXPECT_TRUE(Result);
  TRect tooLow{0, 20, 200, 21};
  Draw("a<br>b", tooLow);
  EXPECT_FALSE(Result);
}

TEST_F(HtmlTextTest, DotLeaderFillsTheLastLine) {
  TRect r{0, 20, 200, 100};
  Draw("Obsah", r, htDotLeader);
  EXPECT_LE(r.Right, 200);
  EXPECT_GT(r.Right, 200 - W("."));
  // Ignored with alignment.
  TRect a{0, 20, 200, 100};
  Draw("Obsah", a, htDotLeader | htAlignRight);
  EXPECT_EQ(a.Right, W("Obsah"));
}

TEST_F(HtmlTextTest, HangingFirstWordAndStaticHeight) {
  TRect r{50, 30, 300, 100};
  QImage img = Draw("1. text", r, htHangFirst);
  EXPECT_EQ(r.Right, 50 + W("text"));
  auto cols = InkColumns(img);
  EXPECT_LT(cols.first, 50) << "the hung word is left of the rectangle";
  EXPECT_GE(cols.first, 50 - W("1.") - 1);

  TRect s{0, 20, 300, 300};
  Draw("a<br><font size=30>B</font>", s, htStaticHeight, 1.0);
  EXPECT_EQ(s.Bottom, 20 + H()) << "every line as high as the static line height";
  TRect v{0, 20, 300, 300};
  Draw("a<br><font size=30>B</font>", v, 0, 1.0);
  EXPECT_GT(v.Bottom, 20 + H());
}

TEST_F(HtmlTextTest, IconsTakeSixteenPixels) {
  TRect without{0, 30, 300, 100};
  QImage blank = Draw("a<icon=40>b", without);
  EXPECT_EQ(without.Right, W("a") + 16 + W("b"));
  CreateAplikRes();
  TRect with{0, 30, 300, 100};
  QImage drawn = Draw("a<icon=40>b", with);
  FreeAplikRes();
  EXPECT_TRUE(RectEqual(with, without));
  EXPECT_NE(drawn, blank) << "the icon is drawn once the resource module exists";
  // The icon sits 14 pixels above the baseline, one pixel left of the pen.
  bool inkInIcon = false;
  for (int y = 30 - 14; y < 30 + 2; ++y)
    for (int x = W("a") - 1; x < W("a") + 15; ++x)
      if (drawn.pixel(x, y) != blank.pixel(x, y)) inkInIcon = true;
  EXPECT_TRUE(inkInIcon);
}

}  // namespace
