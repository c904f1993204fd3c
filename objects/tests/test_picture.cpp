#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "mapview/T_MapCanvasGdi.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjPicture.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/tests/TestBytes.h"

using namespace korvi;
using namespace korvi::objtestkit;
using korvi::testbytes::TB;

namespace {

std::string Png(int W, int H, QRgb Colour) {
  QImage img(W, H, QImage::Format_ARGB32);
  img.fill(Colour);
  img.setPixel(0, 0, 0xFF0000FFu);  // a corner of its own, so that orientation shows
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A minimal placeable WMF header and an end record: bytes that nothing here decodes.
std::string Wmf() {
  TB b = TB().u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(100).u16(100).u16(1440).u32(0).u16(0);
  b.u16(1).u16(9).u16(0x300).u32(12).u16(0).u32(3).u16(0).u32(3).u16(0);
  return std::string(b.V.begin(), b.V.end());
}

Ref<TObjPicture> NewPicture(const std::string& Bytes) {
  Ref<TObjPicture> p(new TObjPicture());
  p->Holder()->LoadFromData(Bytes);
  TPictureDescriptionRec d;
  d.SrcFileName = "strom č. 1.png";
  d.Origin = At(100, 100);
  d.Width = 80;
  d.Height = 40;
  p->SetDescription(d);
  return p;
}

// What ImageMagick's identify says of the bytes ("PNG 8x4 ..."); empty when the tool is missing.
std::string Identify(const std::string& Bytes) {
  if (std::system("command -v identify > /dev/null 2>&1") != 0) return {};
  const std::string name = "/tmp/objects_tests_identify_" + std::to_string(::getpid());
  {
    std::ofstream out(name, std::ios::binary);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  }
  std::string r;
  if (FILE* p = ::popen(("identify " + name + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r += buf;
    ::pclose(p);
  }
  ::unlink(name.c_str());
  return r;
}

}  // namespace

TEST(ObjPicture, EmbeddedPicturesRoundTripByteForByte) {
  const std::string png = Png(8, 4, 0xFF00FF00u);
  for (const std::string& bytes : {png, Wmf()}) {
    Ref<TObjPicture> p = NewPicture(bytes);
    ASSERT_EQ(p->Holder()->SaveToData(), bytes);
    TGrfFileRec rec;
    ASSERT_TRUE(p->SaveToData(rec));
    Ref<TObjPicture> b(new TObjPicture());
    std::string log;
    ASSERT_TRUE(b->LoadFromData(rec, log)) << log;
    EXPECT_EQ(b->Holder()->SaveToData(), bytes);
    EXPECT_EQ(b->Description().SrcFileName, "strom č. 1.png");
    Ref<IMapObject> x = CreateMapObjectFromXML(p->SaveToXML());
    ASSERT_TRUE(x);
    EXPECT_EQ(QueryInterface<TObjPicture>(x)->Holder()->SaveToData(), bytes);
    EXPECT_TRUE(p->SameObject(x));
  }
  Ref<TObjPicture> p = NewPicture(png);
  EXPECT_EQ(p->Holder()->PictureType(), iptPng);
  EXPECT_EQ(p->Holder()->Width(), 8);
  const std::string id = Identify(p->Holder()->SaveToData());
  if (id.empty()) GTEST_SKIP() << "ImageMagick's identify is missing";
  EXPECT_NE(id.find("PNG 8x4"), std::string::npos) << id;
}

TEST(ObjPicture, OlderPartsAspectAndOwnAttributes) {
  const std::string png = Png(8, 4, 0xFF00FF00u);
  // Display version 0 carries the image and the file name; description version 0 none.
  TB v0 = TB().i32(static_cast<std::int32_t>(png.size()));
  v0.V.insert(v0.V.end(), png.begin(), png.end());
  v0.u8(3).u8('a').u8('.').u8('b').u8(1).f32(1.5f).size(1, muPoint).u16(4).u8(200);
  Ref<TObjPicture> p(new TObjPicture());
  p->SetVersion(TVersion{});
  TGrfReader r(v0.V.data(), v0.V.size());
  p->LoadDisplay(r);
  EXPECT_EQ(p->Holder()->SaveToData(), png);
  EXPECT_EQ(p->Description().SrcFileName, "a.b");
  EXPECT_TRUE(p->PictureDisplay().MonochromeUse);
  EXPECT_EQ(p->PictureDisplay().Gamma, 1.5f);
  EXPECT_EQ(p->PictureDisplay().Opacity, 255);
  TB d0 = TB().u32(1000000).u32(2000000).f32(0).f32(8).f32(4).u8(0).f32(0);
  TGrfReader rd(d0.V.data(), d0.V.size());
  p->LoadDescription(rd);
  EXPECT_EQ(p->Holder()->SaveToData(), png);  // no image in that part: kept
  EXPECT_TRUE(p->IsAspect());
  TPictureDescriptionRec d = p->Description();
  d.Height = 3;
  p->SetDescription(d);
  EXPECT_FALSE(p->IsAspect());
  p->KeepAspect();
  EXPECT_EQ(p->Description().Height, 4.0f);
  // Version 1 with a count of 0 empties the picture.
  TB d1 = TB().u8(1).i32(0).u8(0).u32(1000000).u32(2000000).f32(0).f32(8).f32(4).u8(0).f32(0);
  Ref<TObjPicture> q = NewPicture(png);
  TGrfReader r1(d1.V.data(), d1.V.size());
  q->LoadDescription(r1);
  EXPECT_TRUE(q->Holder()->IsEmpty());
  EXPECT_TRUE(q->IsAspect());

  TOwnAttribs own;
  own.UseOutlineColor = true;
  own.OutlineColor = 6;
  TPictureDisplay pd;
  pd.MonochromeUse = true;
  p->SetPictureDisplay(pd);
  p->SetOwnAttribs(own);
  EXPECT_FALSE(p->PictureDisplay().MonochromeUse);
  EXPECT_EQ(p->PictureDisplay().BorderColor, 6);
  EXPECT_TRUE(p->AsPileElements().empty());

  // An identity keeps width and height; a uniform scale doubles them.
  Ref<TObjPicture> t = NewPicture(png);
  TPictureDescriptionRec td = t->Description();
  td.Rotation = 0.3f;
  td.Skew = 0.1f;
  t->SetDescription(td);
  t->Transformation(TTransformation{});
  EXPECT_NEAR(t->Description().Width, 80, 1e-4);
  EXPECT_NEAR(t->Description().Height, 40, 1e-4);
  EXPECT_NEAR(t->Description().Rotation, 0.3, 1e-6);
  EXPECT_NEAR(t->Description().Skew, 0.1, 1e-6);
  TTransformation z;
  z.Zoom(t->Origin(), 2, 2);
  t->Transformation(z);
  EXPECT_NEAR(t->Description().Width, 160, 1e-3);
  EXPECT_NEAR(t->Description().Height, 80, 1e-3);
}

TEST(ObjPictureDraw, ImageAdjustmentsAndModes) {
  TRegistry reg;
  const TGrfDrawCfg cfg = PaletteDrawCfg();
  const std::string png = Png(8, 4, 0xFF00FF00u);
  auto render = [&](const Ref<TObjPicture>& P, TDrawMode Mode) {
    QImage img = NewImage();
    Ref<TMapCanvasGdi> mc = MakeRef<TMapCanvasGdi>(img);
    SetMetreProjection(mc->Projection().get());
    mc->SetBkColor(0xFF102030u);
    mc->SetErrorColor(0xFFFF00FFu);
    P->DrawBody(mc.get(), cfg, Mode);
    return img;
  };
  Ref<TObjPicture> p = NewPicture(png);
  const QImage normal = render(p, dmNormal);
  EXPECT_EQ(qGreen(normal.pixel(100, 100)), 255);
  EXPECT_EQ(normal.pixel(10, 10), 0u);
  // The picture is 80 m across (Y) and 40 m down (X): its rectangle on the window.
  EXPECT_NE(normal.pixel(62, 100), 0u);
  EXPECT_EQ(normal.pixel(100, 75), 0u);
  TPictureDisplay d;
  d.Opacity = 128;
  p->SetPictureDisplay(d);
  const QImage half = render(p, dmNormal);
  EXPECT_NEAR(qAlpha(half.pixel(100, 100)), 128, 2);
  d.Opacity = 255;
  d.MonochromeUse = true;
  d.MonochromeColor = 12;
  d.BorderWidth = TMapSize{3, muPixel};
  d.BorderColor = 4;
  p->SetPictureDisplay(d);
  const QImage mono = render(p, dmNormal);
  EXPECT_NE(mono.pixel(100, 100), normal.pixel(100, 100));
  EXPECT_EQ(render(p, dmMask).pixel(100, 100), 0xFF000000u);
  EXPECT_EQ(render(p, dmErase).pixel(100, 100), 0xFF102030u);
  d.MonochromeUse = false;
  d.Brightness = 0.5f;
  p->SetPictureDisplay(d);
  const QImage bright = render(p, dmNormal);
  EXPECT_GT(qRed(bright.pixel(100, 100)), qRed(normal.pixel(100, 100)));

  // A WMF keeps its place: an empty frame in the error colour.
  Ref<TObjPicture> w = NewPicture(Wmf());
  const QImage frame = render(w, dmNormal);
  EXPECT_EQ(frame.pixel(100, 100), 0u);
  EXPECT_GT(CountColour(frame, 0xFFFF00FFu), 100);
  // A picture at the grid's origin is never drawn.
  TPictureDescriptionRec o = p->Description();
  o.Origin = TMapCoordF{};
  p->SetDescription(o);
  EXPECT_EQ(CountColour(render(p, dmNormal), 0u), 200 * 200);
}
