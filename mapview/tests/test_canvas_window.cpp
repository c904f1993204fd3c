// The map window canvas: identification pixels name the quick-info entries of the objects drawn
// over them, snap outlines reach the snap manager, vertices are marked, and nothing drawn outside
// an object's bracket marks an object.

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "base/R_Log.h"
#include "mapview/T_MapCanvasWindow.h"
#include "CanvasTestKit.h"

namespace korvi {
namespace {

using namespace testkit;

class TSnapDouble : public virtual ISnapMgr, public virtual TInterfacedObject {
public:
  void ObjectAdd(int Win, const TSnapInfo& I) override { Added.push_back({Win, I.Idt.Number}); }
  void ObjectDelete(int Win, const TSnapInfo& I) override { Deleted.push_back({Win, I.Idt.Number}); }
  void OutlineAdd(int Win, const TDynCoordIArray& L, bool AutoClose) override {
    Outlines.push_back({L, AutoClose});
    LastWin = Win;
  }
  void OutlineClear(int) override {}
  bool GetDismountDef(std::uint8_t Kind) override { return Kind != 135; }
  std::vector<std::pair<int, int>> Added, Deleted;
  std::vector<std::pair<TDynCoordIArray, bool>> Outlines;
  int LastWin = -1;
};

class TIdentDouble : public virtual IIdentMgr, public virtual TInterfacedObject {
public:
  TMapScaleRange QuickInfoRange() override { return Range; }
  TMapScaleRange Range;
};

struct TWindowFixture {
  QImage Map = NewImage(), Ident = NewImage(200, 200, 0xFF000000);
  std::vector<TSnapInfo> Table;
  int Limit = 1000000;
  Ref<TSnapDouble> Snap = MakeRef<TSnapDouble>();
  Ref<TIdentDouble> IdentMgr = MakeRef<TIdentDouble>();
  Ref<TMapCanvasWindow> Canvas;

  explicit TWindowFixture(TTarget Target = twPaint) {
    Canvas = MakeRef<TMapCanvasWindow>(TTargetID{Target, 2}, Map, Ident,
                                       [this](const TSnapInfo& I) {
                                         if (static_cast<int>(Table.size()) >= Limit) return -1;
                                         Table.push_back(I);
                                         return static_cast<int>(Table.size()) - 1;
                                       },
                                       Snap, IdentMgr);
    SetUnitProjection(Canvas->Projection().get());
  }
  TGrfIdt Idt(int n) { return TGrfIdt::Make(2, 1, 0, n); }
  // The quick-info entry under a pixel, -1 for none.
  int EntryAt(int x, int y) { return IdentIndex(Ident.pixel(x, y)); }
  void Done() {
    Canvas->Flush();
    Canvas = nullptr;
  }
};

TEST(MapCanvasWindow, EveryObjectsPixelNamesItsEntry) {
  TWindowFixture f;
  f.Canvas->SetQuality(rqBest);  // the map antialiased, the identification never
  std::mt19937 rng(3);
  struct TDrawn { int X, Y, Number; };
  std::vector<TDrawn> drawn;
  int n = 0;
  for (int gy = 0; gy < 9; ++gy)
    for (int gx = 0; gx < 9; ++gx, ++n) {
      const int x = 10 + gx * 21, y = 10 + gy * 21;
      f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(1000 + n), At(f.Map, x, y));
      switch (n % 4) {
        case 0:
          f.Canvas->GetBrush()->AssignSolid(0xFF000000u | rng());
          f.Canvas->FillPolygon(TDynCoordFArray{At(f.Map, x - 8, y - 8), At(f.Map, x + 8, y - 8),
                                                At(f.Map, x + 8, y + 8), At(f.Map, x - 8, y + 8)});
          break;
        case 1:
          f.Canvas->GetPen()->Assign(dsDash, TMapSize{3, muPixel}, 0x80000000u | rng(), lcNone, lcwSmall,
                                     lchSmall, lcsInner, lcArrow, lcwSmall, lchSmall, lcsInner, dcFlat);
          f.Canvas->DrawLine(At(f.Map, x - 8, y), At(f.Map, x + 8, y));
          break;
        case 2:
          f.Canvas->GetFont()->Assign("Liberation Sans", TMapSize{14, muPixel}, 0, TJustification{jhCenter, jvCenter},
                                      0xFF000000u | rng());
          f.Canvas->DrawString(At(f.Map, x, y), 0, 1, 0, "W");
          break;
        case 3: {
          QImage src(4, 4, QImage::Format_ARGB32);
          src.fill(0xFF00FF00);
          auto pic = MakeRef<TGdiPicture>();
          pic->LoadFromBitmap(src);
          f.Canvas->DrawPicture(Ref<IPicture>(pic.get()), At(f.Map, x, y), 12, 12, 0, 0.3, 0xFFFFFFFF, 0, 0, 1, 100);
          break;
        }
      }
      f.Canvas->ObjectEnd();
      drawn.push_back({x, y, 1000 + n});
    }
  f.Done();
  ASSERT_EQ(f.Table.size(), drawn.size());
  for (const auto& d : drawn) {
    int e = f.EntryAt(d.X, d.Y);
    ASSERT_GE(e, 0) << d.Number;
    EXPECT_EQ(f.Table[static_cast<std::size_t>(e)].Idt.Number, d.Number);
  }
  // Every identification pixel is either black or an entry's exact colour.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      int e = f.EntryAt(x, y);
      ASSERT_TRUE(e >= -1 && e < static_cast<int>(f.Table.size())) << x << "," << y;
      ASSERT_EQ(qAlpha(f.Ident.pixel(x, y)), 255);
    }
  // Between the objects nothing.
  EXPECT_EQ(f.EntryAt(20, 20), -1);
}

// Rings filled one after another through the canvas's kept ring (the same place in memory and
// the same count of points each time), solid, hatched and as an area of two rings: each marks its
// own pixels in the identification bitmap, none the last one's.
TEST(MapCanvasWindow, RingsFilledInTurnMarkTheirOwnPixels) {
  TWindowFixture f;
  auto square = [&](int X, int Y, int R) {
    return TDynCoordFArray{At(f.Map, X - R, Y - R), At(f.Map, X + R, Y - R), At(f.Map, X + R, Y + R),
                           At(f.Map, X - R, Y + R)};
  };
  struct TFill {
    int X, Y;
    TMCHatchStyle Hatch;
    bool Hole;
  };
  const TFill fills[] = {{30, 30, hsSolid, false}, {90, 30, hsSolid, false}, {150, 30, hsSimpleCross, false},
                         {30, 110, hsSolid, false}, {90, 110, hsSolid, true}, {150, 110, hsSolid, false}};
  int n = 0;
  for (const TFill& d : fills) {
    f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(500 + n++), At(f.Map, d.X, d.Y));
    f.Canvas->GetBrush()->Assign(d.Hatch, TMapSize{4, muPixel}, TMapSize{4, muPixel}, TMapSize{0, muPixel},
                                 TMapSize{0, muPixel}, 0, 0xFF204080u, 0x00000000u);
    if (d.Hole)
      f.Canvas->FillPolygons(TLines{square(d.X, d.Y, 20), square(d.X, d.Y, 6)});
    else
      f.Canvas->FillPolygon(square(d.X, d.Y, 20));
    f.Canvas->ObjectEnd();
  }
  f.Done();
  ASSERT_EQ(f.Table.size(), std::size(fills));
  for (std::size_t i = 0; i < std::size(fills); ++i) {
    const TFill& d = fills[i];
    for (const auto& at : {std::pair{d.X - 15, d.Y - 15}, std::pair{d.X + 15, d.Y + 12}}) {
      const int e = f.EntryAt(at.first, at.second);
      ASSERT_GE(e, 0) << i;
      EXPECT_EQ(f.Table[static_cast<std::size_t>(e)].Idt.Number, 500 + static_cast<int>(i));
    }
    EXPECT_EQ(f.EntryAt(d.X, d.Y), d.Hole ? -1 : f.EntryAt(d.X - 15, d.Y - 15)) << i;
    EXPECT_EQ(f.EntryAt(d.X + 25, d.Y), -1) << i;
  }
}

// The identification letters come from the glyphs shaped for the map where that gives the same
// pixels; they must mark exactly the pixels of the painter's text without smoothing, the map
// keeps the painter's own text pixels: small and large letters, turned, stretched and skewed
// ones, a line that comes again, letters of a fallback font.
TEST(MapCanvasWindow, LettersMarkThePixelsOfUnsmoothedText) {
  struct TCase {
    const char* Text;
    int Height;
    float Rotation, Proportion, Skew;
  };
  const TCase cases[] = {
      {"S123", 9, 0, 1, 0},          {"Žluťoučký kůň", 13, 0.4f, 1, 0}, {"Wavy AVAT", 18, 0, 1.5f, 0.3f},
      {"Lípa → ☺ 不", 15, 0, 1, 0}, {"Dub", 70, 0.5f, 1, 0},           {"Buk", 60, 0, 1.5f, 0},
  };
  const QPoint anchors[] = {{15, 50}, {30, 160}};
  for (const TCase& k : cases) {
    QImage map = NewImage(400, 300), ident = NewImage(400, 300, 0xFF000000);
    std::vector<TSnapInfo> table;
    {
      auto c = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 1}, map, ident, [&](const TSnapInfo& I) {
        table.push_back(I);
        return static_cast<int>(table.size()) - 1;
      });
      SetUnitProjection(c->Projection().get());
      c->GetFont()->Assign("Liberation Sans", TMapSize{static_cast<double>(k.Height), muPixel}, 0,
                           TJustification{jhLeft, jvTop}, 0xFF804020);
      for (const QPoint& p : anchors) {
        c->ObjectBegin(ltGrf, "T", TGrfIdt::Make(2, 1, 0, 7), At(map, p.x(), p.y()));
        c->DrawString(At(map, p.x(), p.y()), k.Rotation, k.Proportion, k.Skew, k.Text);
        c->ObjectEnd();
      }
    }
    QImage wantMap = NewImage(400, 300), wantIdent = NewImage(400, 300, 0xFF000000);
    QFont f("Liberation Sans");
    f.setPixelSize(k.Height);
    const double ascent = QFontMetricsF(f).ascent();
    QFont bare = f;
    bare.setStyleStrategy(QFont::NoAntialias);
    QPainter pm(&wantMap), pi(&wantIdent);
    pi.setRenderHint(QPainter::Antialiasing, false);
    pi.setRenderHint(QPainter::TextAntialiasing, false);
    pm.setFont(f);
    pi.setFont(bare);
    pm.setPen(QColor::fromRgba(0xFF804020));
    for (std::size_t i = 0; i < std::size(anchors); ++i) {
      QTransform t;
      t.translate(anchors[i].x(), anchors[i].y());
      t.rotate(k.Rotation * 180 / M_PI);
      t = QTransform(k.Proportion, 0, -k.Skew, 1, 0, 0) * t;
      pm.setTransform(t);
      pi.setTransform(t);
      pm.drawText(QPointF(0, ascent), QString::fromUtf8(k.Text));
      pi.setPen(QColor::fromRgba(IdentColor(static_cast<int>(i))));
      pi.drawText(QPointF(0, ascent), QString::fromUtf8(k.Text));
    }
    pm.end();
    pi.end();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(DifferentPixels(ident, wantIdent), 0) << k.Text;
    EXPECT_EQ(DifferentPixels(map, wantMap), 0) << k.Text;
    EXPECT_GT(DifferentPixels(ident, NewImage(400, 300, 0xFF000000)), 0) << k.Text;
  }
}

// A redraw's canvas takes the lines its predecessor shaped (a map window keeps them from redraw
// to redraw): a line shaped before in the same font is painted from its glyphs at its first use,
// and both bitmaps must still get the painter's own pixels; lines shaped in another font or
// another text must not be taken for it.
TEST(MapCanvasWindow, LinesShapedByTheRedrawBeforeGiveThePaintersPixels) {
  // Exposes whether the last text was painted from kept glyphs.
  class TProbe : public TMapCanvasWindow {
  public:
    using TMapCanvasWindow::TMapCanvasWindow;
    bool FromGlyphs() const { return FLastShaped != nullptr; }
  };
  struct TCase {
    const char* Before;  // what the redraw before drew, twice (so shaped), and in which height
    int BeforeHeight;
    const char* Text;
    int Height;
    float Rotation;
    bool FromGlyphs;
  };
  const TCase cases[] = {
      {"Buk 12", 13, "Buk 12", 13, 0, true},           {"Žluťoučký kůň", 15, "Žluťoučký kůň", 15, 0.4f, true},
      {"Lípa → ☺ 不", 14, "Lípa → ☺ 不", 14, 0, true}, {"Buk 12", 17, "Buk 12", 13, 0, false},
      {"Buk 12", 13, "Buk 13", 13, 0, false},
  };
  const QPoint at(25, 90);
  for (const TCase& k : cases) {
    std::shared_ptr<TMapCanvasGdi::TShapedFonts> kept;
    {
      QImage map = NewImage(400, 300), ident = NewImage(400, 300, 0xFF000000);
      auto c = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 1}, map, ident, [](const TSnapInfo&) { return 0; });
      SetUnitProjection(c->Projection().get());
      c->GetFont()->Assign("Liberation Sans", TMapSize{static_cast<double>(k.BeforeHeight), muPixel}, 0,
                           TJustification{jhLeft, jvTop}, 0xFF804020);
      for (int i = 0; i < 2; ++i) {
        c->ObjectBegin(ltGrf, "T", TGrfIdt::Make(2, 1, 0, 7), At(map, at.x(), at.y()));
        c->DrawString(At(map, at.x(), at.y()), k.Rotation, 1, 0, k.Before);
        c->ObjectEnd();
      }
      kept = c->ShapedFonts();
    }
    ASSERT_TRUE(kept) << k.Text;
    QImage map = NewImage(400, 300), ident = NewImage(400, 300, 0xFF000000);
    bool fromGlyphs = false;
    {
      auto c = MakeRef<TProbe>(TTargetID{twPaint, 1}, map, ident, [](const TSnapInfo&) { return 0; });
      c->SetShapedFonts(kept);
      SetUnitProjection(c->Projection().get());
      c->GetFont()->Assign("Liberation Sans", TMapSize{static_cast<double>(k.Height), muPixel}, 0,
                           TJustification{jhLeft, jvTop}, 0xFF804020);
      c->ObjectBegin(ltGrf, "T", TGrfIdt::Make(2, 1, 0, 7), At(map, at.x(), at.y()));
      c->DrawString(At(map, at.x(), at.y()), k.Rotation, 1, 0, k.Text);
      fromGlyphs = c->FromGlyphs();
      c->ObjectEnd();
      EXPECT_EQ(c->ShapedFonts(), kept) << k.Text;
    }
    EXPECT_EQ(fromGlyphs, k.FromGlyphs) << k.Text;
    QImage wantMap = NewImage(400, 300), wantIdent = NewImage(400, 300, 0xFF000000);
    QFont f("Liberation Sans");
    f.setPixelSize(k.Height);
    QFont bare = f;
    bare.setStyleStrategy(QFont::NoAntialias);
    QPainter pm(&wantMap), pi(&wantIdent);
    pi.setRenderHint(QPainter::Antialiasing, false);
    pi.setRenderHint(QPainter::TextAntialiasing, false);
    pm.setFont(f);
    pi.setFont(bare);
    pm.setPen(QColor::fromRgba(0xFF804020));
    pi.setPen(QColor::fromRgba(IdentColor(0)));
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotate(k.Rotation * 180 / M_PI);
    pm.setTransform(t);
    pi.setTransform(t);
    const double ascent = QFontMetricsF(f).ascent();
    pm.drawText(QPointF(0, ascent), QString::fromUtf8(k.Text));
    pi.drawText(QPointF(0, ascent), QString::fromUtf8(k.Text));
    pm.end();
    pi.end();
    EXPECT_EQ(DifferentPixels(map, wantMap), 0) << k.Text;
    EXPECT_EQ(DifferentPixels(ident, wantIdent), 0) << k.Text;
    EXPECT_GT(DifferentPixels(ident, NewImage(400, 300, 0xFF000000)), 0) << k.Text;
  }
}

// A large drawing hands its identification shapes to a thread of their own: the bitmap must be
// the one painted at once, pixel for pixel, whenever the hand-over starts, with later objects
// covering earlier ones of every kind in their order, and a flush in the middle of the drawing
// must show everything drawn before it.
TEST(MapCanvasWindow, IdentificationPaintedOnItsThreadIsThePictureDrawnAtOnce) {
  struct TThreadFrom {
    int Value = TMapCanvasWindow::IdentThreadFrom();
    ~TThreadFrom() { TMapCanvasWindow::SetIdentThreadFrom(Value); }
  } restore;
  const int W = 400, H = 300;
  // Draws the scene; after object Flushed, the canvas is flushed and the bitmap kept in Middle.
  auto draw = [&](int From, int Flushed, QImage& Middle) {
    TMapCanvasWindow::SetIdentThreadFrom(From);
    QImage map = NewImage(W, H), ident = NewImage(W, H, 0xFF000000);
    int entries = 0;
    auto c = MakeRef<TMapCanvasWindow>(TTargetID{twPaint, 1}, map, ident, [&](const TSnapInfo&) { return entries++; });
    SetUnitProjection(c->Projection().get());
    c->SetQuality(rqBest);
    std::mt19937 rng(11);
    auto px = [&](int Max) { return static_cast<double>(rng() % static_cast<unsigned>(Max)); };
    const char* words[] = {"Buk 12", "Lípa", "Žluťoučký kůň"};
    for (int n = 0; n < 1200; ++n) {
      const double x = px(W), y = px(H);
      c->ObjectBegin(ltGrf, "T", TGrfIdt::Make(2, 1, 0, n), At(map, x, y));
      switch (n % 9) {
        case 0:  // a ring with a hole
          c->GetBrush()->AssignSolid(0xFF000000u | rng());
          c->FillPolygons(TLines{{At(map, x - 20, y - 15), At(map, x + 25, y - 10), At(map, x + 15, y + 20), At(map, x - 18, y + 12)},
                                 {At(map, x - 5, y - 5), At(map, x + 5, y - 5), At(map, x, y + 6)}});
          break;
        case 1:  // a thin line
          c->GetPen()->Assign(dsSolid, TMapSize{1, muPixel}, 0xFF000000u | rng(), lcNone, lcwSmall, lchSmall, lcsInner,
                              lcNone, lcwSmall, lchSmall, lcsInner, dcFlat);
          c->DrawLine(TDynCoordFArray{At(map, x, y), At(map, x + px(60) - 30, y + px(60) - 30), At(map, x + 40, y + 5)});
          break;
        case 2:  // a wide dashed line with joins
          c->GetPen()->Assign(dsDash, TMapSize{7, muPixel}, 0xFF000000u | rng(), lcNone, lcwSmall, lchSmall, lcsInner,
                              lcNone, lcwSmall, lchSmall, lcsInner, dcFlat);
          c->DrawPolygon(TDynCoordFArray{At(map, x, y), At(map, x + 30, y + 4), At(map, x + 12, y + 25)});
          break;
        case 3:  // now and then a line with an arrow: stroked here and now, between the queued shapes
          c->GetPen()->Assign(dsSolid, TMapSize{n % 600 == 3 ? 3.0 : 6.0, muPixel}, 0xFF000000u | rng(), lcNone, lcwSmall,
                              lchSmall, lcsInner, n % 600 == 3 ? lcArrow : lcNone, lcwSmall, lchSmall, lcsInner, dcFlat);
          c->DrawLine(At(map, x, y), At(map, x + 35, y + 10));
          break;
        case 4:  // circles
          c->GetPen()->Assign(dsSolid, TMapSize{2, muPixel}, 0xFF000000u | rng(), lcNone, lcwSmall, lchSmall, lcsInner,
                              lcNone, lcwSmall, lchSmall, lcsInner, dcFlat);
          c->GetBrush()->AssignSolid(0xFF000000u | rng());
          c->FillCircle(At(map, x, y), 9);
          c->DrawCircle(At(map, x + 6, y), 12);
          break;
        case 5:  // letters: each word's second use is painted from its shaped glyphs
        case 6:
          c->GetFont()->Assign("Liberation Sans", TMapSize{14, muPixel}, 0, TJustification{jhLeft, jvTop},
                               0xFF000000u | rng());
          c->DrawString(At(map, x, y), n % 2 ? 0.3f : 0.0f, 1, 0, words[(n / 9) % 3]);
          break;
        case 7:  // outlined letters, and letters too small to read (a bar)
          c->GetFont()->Assign("Liberation Sans", TMapSize{16, muPixel}, 0, TJustification{jhLeft, jvTop},
                               0xFF000000u | rng());
          c->GetFont()->SetOutlineWidth(TMapSize{2, muPixel});
          c->DrawString(At(map, x, y), 0, 1, 0, "Dub");
          c->GetFont()->SetOutlineWidth(TMapSize{0, muPixel});
          c->GetFont()->Assign("Liberation Sans", TMapSize{3, muPixel}, 0, TJustification{jhLeft, jvTop}, 0xFF000000u);
          c->DrawString(At(map, x, y + 20), 0, 1, 0, "Habr");
          break;
        case 8: {  // a picture
          QImage src(4, 4, QImage::Format_ARGB32);
          src.fill(0xFF00FF00);
          auto pic = MakeRef<TGdiPicture>();
          pic->LoadFromBitmap(src);
          c->DrawPicture(Ref<IPicture>(pic.get()), At(map, x, y), 14, 10, 0, 0.3, 0xFFFFFFFF, 0, 0, 1, 100);
          break;
        }
      }
      c->ObjectEnd();
      if (n == Flushed) {
        c->Flush();
        Middle = ident.copy();
      }
    }
    c = nullptr;
    return ident;
  };
  QImage middleAtOnce, middle;
  const QImage atOnce = draw(-1, 299, middleAtOnce);
  // The scene has something of every kind in the bitmap.
  EXPECT_GT(DifferentPixels(atOnce, NewImage(W, H, 0xFF000000)), W * H / 3);
  EXPECT_GT(DifferentPixels(atOnce, middleAtOnce), 0);
  for (int from : {0, 1, 150, 1000, 1000000}) {
    const QImage threaded = draw(from, 299, middle);
    EXPECT_EQ(DifferentPixels(threaded, atOnce), 0) << from;
    EXPECT_EQ(DifferentPixels(middle, middleAtOnce), 0) << from;
  }
}

TEST(MapCanvasWindow, LaterObjectsCoverEarlierOnesAndErasingBlanks) {
  TWindowFixture f;
  f.Canvas->GetBrush()->AssignSolid(0xFF0000FF);
  TDynCoordFArray sq = {At(f.Map, 50, 50), At(f.Map, 150, 50), At(f.Map, 150, 150), At(f.Map, 50, 150)};
  f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(1), {});
  f.Canvas->FillPolygon(sq);
  f.Canvas->ObjectEnd();
  f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(2), {});
  f.Canvas->FillPolygon(TDynCoordFArray{At(f.Map, 90, 90), At(f.Map, 110, 90), At(f.Map, 110, 110), At(f.Map, 90, 110)});
  f.Canvas->ObjectEnd();
  f.Canvas->ObjectErase(ltGrf, "T", f.Idt(1));
  f.Canvas->FillPolygon(TDynCoordFArray{At(f.Map, 50, 50), At(f.Map, 70, 50), At(f.Map, 70, 70), At(f.Map, 50, 70)});
  f.Canvas->ObjectEnd();
  f.Done();
  EXPECT_EQ(f.EntryAt(100, 100), 1);
  EXPECT_EQ(f.EntryAt(130, 130), 0);
  EXPECT_EQ(f.EntryAt(60, 60), -1);
  ASSERT_EQ(f.Snap->Deleted.size(), 1u);
  EXPECT_EQ(f.Snap->Deleted[0], (std::pair<int, int>{2, 1}));
}

TEST(MapCanvasWindow, NothingOutsideABracketMarksAnObject) {
  TWindowFixture f;
  f.Canvas->GetFont()->Assign("Liberation Sans", TMapSize{20, muPixel}, 0, TJustification{}, 0xFF000000);
  f.Canvas->GetPen()->SetWidth(TMapSize{5, muPixel});
  f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(1), {});
  f.Canvas->DrawLine(At(f.Map, 10, 10), At(f.Map, 60, 10));
  f.Canvas->ObjectEnd();
  // A string and a line after ObjectEnd: on the map, not in the identification.
  f.Canvas->DrawString(At(f.Map, 100, 100), 0, 1, 0, "MMM");
  f.Canvas->DrawLine(At(f.Map, 10, 40), At(f.Map, 60, 40));
  f.Done();
  EXPECT_EQ(f.EntryAt(30, 10), 0);
  EXPECT_EQ(f.EntryAt(30, 40), -1);
  EXPECT_TRUE(Painted(f.Map, 30, 40));
  bool textOnMap = false;
  for (int y = 100; y < 125; ++y)
    for (int x = 100; x < 160; ++x) {
      textOnMap = textOnMap || Painted(f.Map, x, y);
      EXPECT_EQ(f.EntryAt(x, y), -1);
    }
  EXPECT_TRUE(textOnMap);
}

TEST(MapCanvasWindow, RefusedAndUnofferedObjects) {
  // A full table: the map window paints black (no object) over what lies below.
  TWindowFixture f;
  f.Limit = 1;
  f.Canvas->GetBrush()->AssignSolid(0xFF0000FF);
  TDynCoordFArray big = {At(f.Map, 20, 20), At(f.Map, 120, 20), At(f.Map, 120, 120), At(f.Map, 20, 120)};
  f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(1), {});
  f.Canvas->FillPolygon(big);
  f.Canvas->ObjectEnd();
  f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(2), {});
  f.Canvas->FillPolygon(TDynCoordFArray{At(f.Map, 60, 60), At(f.Map, 80, 60), At(f.Map, 80, 80), At(f.Map, 60, 80)});
  f.Canvas->ObjectEnd();
  // Scale 1:3780 outside the quick-info range: a parcel is not offered, a vector-layer object is.
  f.IdentMgr->Range = TMapScaleRange{5000, 0};
  f.Limit = 10;
  f.Canvas->ObjectBegin(ltPar, "P", f.Idt(3), {});
  f.Canvas->FillPolygon(TDynCoordFArray{At(f.Map, 30, 30), At(f.Map, 40, 30), At(f.Map, 40, 40), At(f.Map, 30, 40)});
  f.Canvas->ObjectEnd();
  f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(4), {});
  f.Canvas->FillPolygon(TDynCoordFArray{At(f.Map, 100, 100), At(f.Map, 110, 100), At(f.Map, 110, 110), At(f.Map, 100, 110)});
  f.Canvas->ObjectEnd();
  f.Done();
  EXPECT_EQ(f.EntryAt(25, 25), 0);
  EXPECT_EQ(f.EntryAt(70, 70), -1);
  EXPECT_EQ(f.EntryAt(35, 35), -1);
  EXPECT_EQ(f.EntryAt(105, 105), 1);
  ASSERT_EQ(f.Table.size(), 2u);
  EXPECT_EQ(f.Table[1].Idt.Number, 4);

  // The overview map offers every object and paints nothing for a refused one.
  TWindowFixture o(twPreview);
  o.IdentMgr->Range = TMapScaleRange{5000, 0};
  o.Limit = 1;
  o.Canvas->GetBrush()->AssignSolid(0xFF0000FF);
  o.Canvas->ObjectBegin(ltPar, "P", o.Idt(1), {});
  o.Canvas->FillPolygon(big);
  o.Canvas->ObjectEnd();
  o.Canvas->ObjectBegin(ltPar, "P", o.Idt(2), {});
  o.Canvas->FillPolygon(TDynCoordFArray{At(o.Map, 60, 60), At(o.Map, 80, 60), At(o.Map, 80, 80), At(o.Map, 60, 80)});
  o.Canvas->ObjectEnd();
  o.Done();
  EXPECT_EQ(o.EntryAt(70, 70), 0);
  EXPECT_TRUE(o.Snap->Added.empty());
  EXPECT_TRUE(o.Snap->Outlines.empty());
}

TEST(MapCanvasWindow, SnapOutlinesAndDefinitions) {
  TWindowFixture f;
  f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(7), {});
  f.Canvas->GetPen()->SetColor(0xFF000000);
  f.Canvas->DrawLine(TMapCoordF{1.25, 2.5}, TMapCoordF{3, 4});
  f.Canvas->GetBrush()->AssignSolid(0xFF000000);
  f.Canvas->FillPolygons(TLines{{{0, 0}, {10, 0}, {10, 10}}, {{2, 2}, {3, 2}, {3, 3}}});
  // Inside a line definition (not dismounted for snapping) nothing reaches the snap manager.
  f.Canvas->CustomBegin(134);
  f.Canvas->CustomBegin(135);
  f.Canvas->DrawLine(TMapCoordF{5, 5}, TMapCoordF{6, 6});
  f.Canvas->CustomEnd();
  f.Canvas->DrawLine(TMapCoordF{7, 7}, TMapCoordF{8, 8});
  f.Canvas->CustomEnd();
  f.Canvas->CustomEnd();  // without a matching begin: stays at 0
  EXPECT_EQ(f.Canvas->DefCount(), 0);
  f.Canvas->SnapPoint(TMapCoordI{100, 200});
  f.Canvas->ObjectEnd();
  f.Canvas->DrawLine(TMapCoordF{9, 9}, TMapCoordF{10, 10});
  f.Done();
  ASSERT_EQ(f.Snap->Added.size(), 1u);
  EXPECT_EQ(f.Snap->Added[0], (std::pair<int, int>{2, 7}));
  ASSERT_EQ(f.Snap->Outlines.size(), 5u);
  EXPECT_EQ(f.Snap->Outlines[0].first, (TDynCoordIArray{{1250, 2500}, {3000, 4000}}));
  EXPECT_FALSE(f.Snap->Outlines[0].second);
  EXPECT_TRUE(f.Snap->Outlines[1].second);
  EXPECT_EQ(f.Snap->Outlines[2].first.size(), 3u);
  EXPECT_EQ(f.Snap->Outlines[3].first, (TDynCoordIArray{{7000, 7000}, {8000, 8000}}));
  EXPECT_EQ(f.Snap->Outlines[4].first, (TDynCoordIArray{{100, 200}}));
  EXPECT_EQ(f.Snap->LastWin, 2);

  // Printing hands no outlines on.
  TWindowFixture p(twPrint);
  p.Canvas->ObjectBegin(ltGrf, "T", p.Idt(1), {});
  p.Canvas->DrawLine(TMapCoordF{1, 1}, TMapCoordF{2, 2});
  p.Canvas->ObjectEnd();
  p.Done();
  EXPECT_TRUE(p.Snap->Outlines.empty());
  EXPECT_TRUE(p.Snap->Added.empty());
}

// Automatic labels take their boxes in turn: a box that meets one placed before has no room, one
// that only touches it has; a box too low to read gets none and keeps none, so a label after it
// may stand there.
TEST(MapCanvasWindow, LabelBoxesGiveWayAndTooSmallOnesAreLeftOut) {
  TWindowFixture f;
  struct Step {
    const char* What;
    QRectF Box;
    bool Room;
  } steps[] = {
      {"the first", QRectF(10, 10, 40, 12), true},
      {"over the first", QRectF(30, 15, 40, 12), false},
      {"touching the first below", QRectF(10, 22, 40, 12), true},
      {"3.9 px high, free place", QRectF(100, 100, 30, 3.9), false},
      {"4 px high where the low one was", QRectF(100, 100, 30, 4), true},
      {"no height", QRectF(150, 150, 30, 0), false},
      {"not a number high", QRectF(150, 150, 30, std::nan("")), false},
      {"over the refused over-the-first", QRectF(60, 15, 5, 5), true},
  };
  for (const Step& s : steps) EXPECT_EQ(f.Canvas->LabelRoom(s.Box), s.Room) << s.What;
  f.Done();
}

TEST(MapCanvasWindow, SeventhDefinitionLevelIsRefusedWithALogLine) {
  std::filesystem::path log = std::filesystem::temp_directory_path() / "korvi_window_test.log";
  std::filesystem::remove(log);
  SetLogFileName(log.string());
  TWindowFixture f;
  for (int i = 0; i < 7; ++i) f.Canvas->CustomBegin(136);
  EXPECT_EQ(f.Canvas->DefCount(), 6);
  f.Canvas->CustomEnd();  // ends the refused seventh level
  EXPECT_EQ(f.Canvas->DefCount(), 6);
  for (int i = 0; i < 6; ++i) f.Canvas->CustomEnd();
  EXPECT_EQ(f.Canvas->DefCount(), 0);
  SetLogFileName("");
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("ERR: TMapCanvasWindow:"), std::string::npos) << text;
  std::filesystem::remove(log);
}

TEST(MapCanvasWindow, VerticesAreMarkedWithTheOutline) {
  TWindowFixture f;
  f.Canvas->GetPen()->SetColor(0x00000000);  // an invisible line: only its vertices show
  f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(1), {});
  f.Canvas->VerticesBegin(ptFullRect, ps3, 0xFFFF0000);
  f.Canvas->DrawLine(TDynCoordFArray{At(f.Map, 20, 20), At(f.Map, 60, 20), At(f.Map, 60, 80)});
  f.Canvas->VerticesEnd();
  f.Canvas->DrawLine(TDynCoordFArray{At(f.Map, 120, 20), At(f.Map, 160, 20)});
  f.Canvas->ObjectEnd();
  f.Done();
  EXPECT_EQ(f.Map.pixel(60, 20), 0xFFFF0000u);
  EXPECT_EQ(f.Map.pixel(61, 81), 0xFFFF0000u);
  EXPECT_FALSE(Painted(f.Map, 40, 20));
  EXPECT_FALSE(Painted(f.Map, 120, 20));
}

// A wide line marks in the identification bitmap what the painter's stroke a pixel narrower on
// each side would: the pixels where the two differ lie at the edge (each has a pixel both mark
// at most one pixel away, which the hit test, looking around the cursor, does not tell apart),
// nothing outside the map's own stroke is marked, for both kinds of ends and joins, open and
// closed, sharp turns (a miter cut at its limit), a repeated point and a line leaving the bitmap.
TEST(MapCanvasWindow, WideLinesMarkThePixelsOfTheNarrowerStroke) {
  struct TCase {
    const char* Name;
    double Width;
    TMCDashCapStyle Cap;
    bool Closed;
    std::vector<QPoint> Points;
  };
  const TCase cases[] = {
      {"zigzag flat", 9, dcFlat, false, {{20, 30}, {90, 60}, {40, 110}, {170, 120}}},
      {"zigzag round", 9, dcRound, false, {{20, 30}, {90, 60}, {40, 110}, {170, 120}}},
      {"sharp turn flat", 12, dcFlat, false, {{20, 100}, {180, 110}, {30, 125}}},
      {"sharp turn round", 12, dcRound, false, {{20, 100}, {180, 110}, {30, 125}}},
      {"closed flat", 7, dcFlat, true, {{40, 40}, {160, 50}, {120, 160}, {50, 140}}},
      {"closed round", 6, dcRound, true, {{40, 40}, {160, 50}, {120, 160}, {50, 140}}},
      {"repeated point", 8, dcFlat, false, {{30, 170}, {100, 150}, {100, 150}, {170, 180}}},
      {"off the bitmap", 10, dcRound, false, {{-60, 20}, {100, 100}, {260, 40}}},
  };
  for (const TCase& k : cases) {
    TWindowFixture f;
    f.Canvas->GetPen()->Assign(dsSolid, TMapSize{k.Width, muPixel}, 0xFF000000, lcNone, lcwSmall, lchSmall,
                               lcsCenter, lcNone, lcwSmall, lchSmall, lcsCenter, k.Cap);
    TDynCoordFArray line;
    QPolygon points;
    for (const QPoint& p : k.Points) {
      line.push_back(At(f.Map, p.x(), p.y()));
      points << p;
    }
    f.Canvas->ObjectBegin(ltGrf, "T", f.Idt(5), {});
    if (k.Closed)
      f.Canvas->DrawPolygon(line);
    else
      f.Canvas->DrawLine(line);
    f.Canvas->ObjectEnd();
    f.Done();
    QImage want = NewImage(200, 200, 0xFF000000);
    {
      QPainter p(&want);
      p.setRenderHint(QPainter::Antialiasing, false);
      QPen pen(QColor(Qt::white), k.Width - 2, Qt::SolidLine, k.Cap == dcRound ? Qt::RoundCap : Qt::FlatCap,
               k.Cap == dcRound ? Qt::RoundJoin : Qt::MiterJoin);
      pen.setMiterLimit(5);
      p.setPen(pen);
      if (k.Closed)
        p.drawPolygon(points);
      else
        p.drawPolyline(points);
    }
    auto wanted = [&](int x, int y) { return want.pixel(x, y) == 0xFFFFFFFFu; };
    auto marked = [&](int x, int y) { return f.EntryAt(x, y) == 0; };
    int both = 0, painter = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        painter += wanted(x, y);
        both += wanted(x, y) && marked(x, y);
        if (marked(x, y)) {
          EXPECT_NE(qAlpha(f.Map.pixel(x, y)), 0) << k.Name << " " << x << "," << y;
        }
        if (wanted(x, y) == marked(x, y)) continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const int nx = x + dx, ny = y + dy;
            near = nx >= 0 && ny >= 0 && nx < 200 && ny < 200 && wanted(nx, ny) && marked(nx, ny);
          }
        EXPECT_TRUE(near) << k.Name << " " << x << "," << y << (marked(x, y) ? " marked" : " left out");
      }
    EXPECT_GT(both, painter * 9 / 10) << k.Name;
  }
}

}  // namespace
}  // namespace korvi
