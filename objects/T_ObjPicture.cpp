#include "objects/T_ObjPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "base/R_XmlCoord.h"
#include "base/T_Xml.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"

namespace korvi {

// ---------------------------------------------------------------------------------------------
// The picture holder

TImagePictureType PictureTypeOfBytes(const std::string& B) {
  auto at = [&](std::size_t I) { return I < B.size() ? static_cast<unsigned char>(B[I]) : 0u; };
  if (B.size() < 4) return iptEmpty;
  if (at(0) == 'B' && at(1) == 'M') return iptBitmap;
  if (at(0) == 0x89 && at(1) == 'P' && at(2) == 'N' && at(3) == 'G') return iptPng;
  if (at(0) == 'G' && at(1) == 'I' && at(2) == 'F') return iptGif;
  if (at(0) == 0xFF && at(1) == 0xD8)
    return at(2) == 0xFF && at(3) == 0xE1 && B.compare(6, 4, "Exif") == 0 ? iptExif : iptJpeg;
  if ((at(0) == 'I' && at(1) == 'I' && at(2) == 42 && at(3) == 0) || (at(0) == 'M' && at(1) == 'M' && at(2) == 0 && at(3) == 42))
    return iptTiff;
  if (at(0) == 0xD7 && at(1) == 0xCD && at(2) == 0xC6 && at(3) == 0x9A) return iptWmf;
  if ((at(0) == 1 || at(0) == 2) && at(1) == 0 && at(2) == 9 && at(3) == 0) return iptWmf;
  if (at(0) == 1 && at(1) == 0 && at(2) == 0 && at(3) == 0 && B.size() >= 44 && B.compare(40, 4, " EMF") == 0) return iptEmf;
  if (at(0) == 0 && at(1) == 0 && at(2) == 1 && at(3) == 0) return iptIcon;
  return iptEmpty;
}

void TPictureHolder::Clear() {
  FImage = QImage();
  FData.clear();
  FType = iptEmpty;
}

bool TPictureHolder::LoadFromData(const std::string& Data) {
  Clear();
  const TImagePictureType type = PictureTypeOfBytes(Data);
  if (type == iptEmpty) return false;
  if (type == iptWmf || type == iptEmf) {
    // No decoder on this platform: the bytes stay, so that nothing is lost when stored again.
    FData = Data;
    FType = type;
    return true;
  }
  QByteArray bytes(Data.data(), static_cast<qsizetype>(Data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(TGdiPicture::AllocationLimitMB);
  QImage image;
  if (!reader.read(&image)) return false;
  FImage = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  FData = Data;
  FType = type;
  return true;
}

void TPictureHolder::LoadFromBitmap(const QImage& Bitmap) {
  Clear();
  FImage = Bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (FImage.isNull()) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  FImage.save(&buffer, "PNG");
  FData.assign(png.constData(), static_cast<std::size_t>(png.size()));
  FType = iptPng;
}

Ref<TPictureHolder> TPictureHolder::Duplicate() const {
  Ref<TPictureHolder> c(new TPictureHolder());
  c->FImage = FImage.copy();
  c->FData = FData;
  c->FType = FType;
  return c;
}

// ---------------------------------------------------------------------------------------------
// The object

bool SamePictureDisplay(const TPictureDisplay& A, const TPictureDisplay& B) {
  return A.MonochromeUse == B.MonochromeUse && A.MonochromeColor == B.MonochromeColor && A.Brightness == B.Brightness &&
         A.Contrast == B.Contrast && A.Gamma == B.Gamma && A.Opacity == B.Opacity &&
         SameMapSize(A.BorderWidth, B.BorderWidth) && A.BorderColor == B.BorderColor && A.BorderOpacity == B.BorderOpacity;
}

bool ApplyPictureAttr(TPictureDisplay& D, TGrfAttrKind Kind, const TVariant& V) {
  switch (Kind) {
    case akPictureMonochromeUse: D.MonochromeUse = AttrToBool(V, D.MonochromeUse); return true;
    case akPictureMonochromeColor: D.MonochromeColor = static_cast<TPaletteColor>(AttrToInt(V, D.MonochromeColor)); return true;
    case akPictureBrightness: D.Brightness = static_cast<float>(AttrToFloat(V, D.Brightness)); return true;
    case akPictureContrast: D.Contrast = static_cast<float>(AttrToFloat(V, D.Contrast)); return true;
    case akPictureGamma: D.Gamma = static_cast<float>(AttrToFloat(V, D.Gamma)); return true;
    case akPictureOpacity: D.Opacity = static_cast<TOpacity>(AttrToInt(V, D.Opacity)); return true;
    case akLineWidth: D.BorderWidth = TextToSize(AttrToText(V)); return true;
    case akLineColor: D.BorderColor = static_cast<TPaletteColor>(AttrToInt(V, D.BorderColor)); return true;
    case akLineOpacity: D.BorderOpacity = static_cast<TOpacity>(AttrToInt(V, D.BorderOpacity)); return true;
    default: return false;
  }
}

TObjPicture::TObjPicture() : FPicture(new TPictureHolder()) { Clear(); }

void TObjPicture::Clear() {
  TGrfObject::Clear();
  FIdt.Kind = 7;
  FDisplay = TPictureDisplay{};
  FDescription = TPictureDescriptionRec{};
  if (FPicture) FPicture->Clear();
}

void TObjPicture::Assign(const Ref<IMapObject>& Source) {
  TGrfObject::Assign(Source);
  Ref<IGrfPicture> src = AssignSource<IGrfPicture>(this, Source);
  if (!src) throw EIntfCastError("TObjPicture.Assign: zdroj není obrázek");
  FDisplay = src->PictureDisplay();
  FDescription = src->Description();
  FPicture = src->Holder()->Duplicate();
}

TPictureDescription TObjPicture::PictureDescription() {
  TPictureDescription d;
  d.Origin = FDescription.Origin;
  d.Width = FDescription.Width;
  d.Height = FDescription.Height;
  d.Skew = FDescription.Skew;
  d.Rotation = FDescription.Rotation;
  d.MonochromeUse = FDisplay.MonochromeUse;
  d.MonochromeColor = FDisplay.MonochromeColor;
  d.Brightness = FDisplay.Brightness;
  d.Contrast = FDisplay.Contrast;
  d.Gamma = FDisplay.Gamma;
  d.Opacity = FDisplay.Opacity;
  return d;
}

void TObjPicture::SetPictureDescription(const TPictureDescription& V) {
  FDescription.Origin = V.Origin;
  FDescription.Width = V.Width;
  FDescription.Height = V.Height;
  FDescription.Skew = V.Skew;
  FDescription.Rotation = V.Rotation;
  FDisplay.MonochromeUse = V.MonochromeUse;
  FDisplay.MonochromeColor = V.MonochromeColor;
  FDisplay.Brightness = V.Brightness;
  FDisplay.Contrast = V.Contrast;
  FDisplay.Gamma = V.Gamma;
  FDisplay.Opacity = V.Opacity;
}

TDynCoordFArray TObjPicture::Border() {
  const TPictureDescriptionRec& d = FDescription;
  TTransformation t;
  // Height scales X, Width scales Y (Zoom's first factor), as the canvas's pictures do.
  t.Make(d.Origin, d.Width, d.Height, d.Skew, d.Rotation);
  return TDynCoordFArray{t.T(-0.5, -0.5), t.T(0.5, -0.5), t.T(0.5, 0.5), t.T(-0.5, 0.5)};
}

bool TObjPicture::IsAspect() {
  if (FPicture->IsEmpty() || std::fabs(FDescription.Width) < 0.0001 || FPicture->Width() == 0) return true;
  return std::lround(FPicture->Width() * FDescription.Height / FDescription.Width) == FPicture->Height();
}

void TObjPicture::KeepAspect() {
  if (FPicture->IsEmpty() || FPicture->Width() == 0) return;
  FDescription.Height = static_cast<float>(static_cast<double>(FPicture->Height()) / FPicture->Width() * FDescription.Width);
}

bool TObjPicture::ExistDescription() {
  const TPictureDescriptionRec& d = FDescription;
  return !(FPicture->IsEmpty() && d.SrcFileName.empty() && std::fabs(d.Origin.Y) < 0.0001 &&
           std::fabs(d.Origin.X) < 0.0001 && d.Rotation == 0 && d.Width <= 0 && d.Height <= 0 && d.Skew == 0);
}

TPictureDisplay TObjPicture::StyledDisplay(const TGrfDrawCfg& Cfg, std::string& StyleName) {
  TPictureDisplay d = FDisplay;
  if (const auto attrs = StyleAttrs(Cfg, StyleName))
    for (const auto& a : *attrs) ApplyPictureAttr(d, a.Kind, a.Value);
  return d;
}

TGrfAttrKinds TObjPicture::AttrKinds() { return AttrKindsOfKind(7); }

TVariant TObjPicture::GetAttributeByKind(TGrfAttrKind Kind) {
  const TPictureDescriptionRec& s = FDescription;
  switch (Kind) {
    case akPictureSrcFileName: return TVariant(s.SrcFileName);
    case akPictureWidth: return TVariant(static_cast<double>(s.Width));
    case akPictureHeight: return TVariant(static_cast<double>(s.Height));
    case akPictureRotation: return TVariant(static_cast<double>(s.Rotation));
    case akPictureSkew: return TVariant(static_cast<double>(s.Skew));
    default: break;
  }
  TPictureDisplay d = FDisplay;
  if (FAttributeApplyStyle) {
    std::string name;
    d = StyledDisplay(AttributeDrawCfg(), name);
  }
  switch (Kind) {
    case akPictureMonochromeUse: return TVariant(d.MonochromeUse);
    case akPictureMonochromeColor: return TVariant(static_cast<int>(d.MonochromeColor));
    case akPictureBrightness: return TVariant(static_cast<double>(d.Brightness));
    case akPictureContrast: return TVariant(static_cast<double>(d.Contrast));
    case akPictureGamma: return TVariant(static_cast<double>(d.Gamma));
    case akPictureOpacity: return TVariant(static_cast<int>(d.Opacity));
    case akLineWidth: return TVariant(SizeToText(d.BorderWidth));
    case akLineColor: return TVariant(static_cast<int>(d.BorderColor));
    case akLineOpacity: return TVariant(static_cast<int>(d.BorderOpacity));
    default: return TGrfObject::GetAttributeByKind(Kind);
  }
}

void TObjPicture::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  TPictureDescriptionRec& s = FDescription;
  switch (Kind) {
    case akPictureSrcFileName: s.SrcFileName = AttrToText(Value); return;
    case akPictureWidth: s.Width = static_cast<float>(AttrToFloat(Value, s.Width)); return;
    case akPictureHeight: s.Height = static_cast<float>(AttrToFloat(Value, s.Height)); return;
    case akPictureRotation: s.Rotation = static_cast<float>(AttrToFloat(Value, s.Rotation)); return;
    case akPictureSkew: s.Skew = static_cast<float>(AttrToFloat(Value, s.Skew)); return;
    default: break;
  }
  if (ApplyPictureAttr(FDisplay, Kind, Value)) return;
  TGrfObject::SetAttributeByKind(Kind, Value);
}

void TObjPicture::ZoomDisplayAttribs(double Zoom) {
  if (FDisplay.BorderWidth.Units == muMeter) FDisplay.BorderWidth.Size *= Zoom;
}

void TObjPicture::SetOwnAttribs(const TOwnAttribs& V) {
  if (V.UseOutlineWidth) FDisplay.BorderWidth = V.OutlineWidth;
  if (V.UseOutlineColor) FDisplay.BorderColor = V.OutlineColor;
  if (V.UseOutlineOpacity) FDisplay.BorderOpacity = V.OutlineOpacity;
  FDisplay.MonochromeUse = V.UseFillingColor;
  if (V.UseFillingColor) FDisplay.MonochromeColor = V.FillingColor;
  if (V.UseFillingOpacity) FDisplay.Opacity = V.FillingOpacity;
}

// ---------------------------------------------------------------------------------------------
// Stored parts

void TObjPicture::LoadImage(const std::string& Bytes) {
  if (Bytes.empty())
    FPicture->Clear();
  else
    FPicture->LoadFromData(Bytes);
}

void TObjPicture::SaveDisplay(TGrfWriter& W) {
  const TPictureDisplay& d = FDisplay;
  W.U8(4);
  W.U8(d.MonochromeUse ? 1 : 0);
  W.U16(d.MonochromeColor);
  W.F32(d.Brightness);
  W.F32(d.Contrast);
  W.F32(d.Gamma);
  W.U8(d.Opacity);
  W.MapSize(d.BorderWidth);
  W.U16(d.BorderColor);
  W.U8(d.BorderOpacity);
}

namespace {
std::string ReadImageBytes(TGrfReader& R) {
  const std::int32_t n = R.I32();
  if (n < 1) return {};
  const std::size_t m = R.Count(n, 1, "obrázek");
  std::string s(reinterpret_cast<const char*>(R.Data() + R.Pos()), m);
  R.Skip(m);
  return s;
}
}  // namespace

void TObjPicture::LoadDisplay(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 4) throw EGrfDataError("neznámá verze zobrazovacích atributů (" + std::to_string(ver) + ")");
  TPictureDisplay& d = FDisplay;
  const TPictureDisplay def;
  if (ver == 0) {
    LoadImage(ReadImageBytes(R));
    FDescription.SrcFileName = ReadAnsi8(R);
  }
  if (ver == 4) {
    d.MonochromeUse = R.U8() != 0;
    d.MonochromeColor = R.U16();
    d.Brightness = R.F32();
    d.Contrast = R.F32();
  } else {
    if (ver == 2)
      d.MonochromeUse = R.I32() != -1;
    else
      d.MonochromeUse = R.U8() != 0;
    d.MonochromeColor = ver == 3 ? R.U16() : 0;
    d.Brightness = def.Brightness;
    d.Contrast = def.Contrast;
  }
  d.Gamma = R.F32();
  d.Opacity = ver == 0 ? 255 : R.U8();
  d.BorderWidth = R.MapSize();
  d.BorderColor = R.U16();
  d.BorderOpacity = R.U8();
}

void TObjPicture::SaveDescription(TGrfWriter& W) {
  const TPictureDescriptionRec& d = FDescription;
  const std::string bytes = FPicture->SaveToData();
  if (bytes.size() > 0x7FFFFFFF) throw EGrfDataError(ClassName() + " " + GrfIdtText(FIdt) + ": obrázek je příliš velký");
  W.U8(2);
  W.I32(static_cast<std::int32_t>(bytes.size()));
  W.Bytes(bytes.data(), bytes.size());
  W.Utf16(d.SrcFileName);
  WriteCoord(W, d.Origin);
  W.F32(d.Rotation);
  W.F32(d.Width);
  W.F32(d.Height);
  W.U8(0);
  W.F32(d.Skew);
}

void TObjPicture::LoadDescription(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver > 2) throw EGrfDataError("neznámá verze popisu tvaru (" + std::to_string(ver) + ")");
  TPictureDescriptionRec& d = FDescription;
  if (ver == 1) {
    LoadImage(ReadImageBytes(R));
    d.SrcFileName = ReadAnsi8(R);
  } else if (ver == 2) {
    LoadImage(ReadImageBytes(R));
    d.SrcFileName = R.Utf16(R.I32());
  }
  d.Origin = ReadCoord(R);
  d.Rotation = R.F32();
  d.Width = R.F32();
  d.Height = R.F32();
  R.U8();
  d.Skew = R.F32();
}

void TObjPicture::SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Write("description", TVariant::Null(), "grafický popis");
  if (!desc) return;
  const TPictureDescriptionRec& d = FDescription;
  const std::string bytes = FPicture->SaveToData();
  if (!bytes.empty())
    desc->Write("picture", TVariant(EncodeBinToText(bytes.data(), static_cast<int>(bytes.size()))), "obrázek",
                "<" + FormatNumber(static_cast<double>(bytes.size() / 1024), 0, false) + " Kb>");
  desc->WriteStr("src-file-name", d.SrcFileName, "zdrojový soubor");
  XmlWriteCoord(desc, "origin", d.Origin, "střed");
  desc->Write("rotation", TVariant(FloatText(d.Rotation)), "natočení", AngleToStr(afDeg, 1, true, d.Rotation));
  desc->Write("width", TVariant(FloatText(d.Width)), "šířka");
  desc->Write("height", TVariant(FloatText(d.Height)), "výška");
  desc->Write("skew", TVariant(FloatText(d.Skew)), "zkosení");
}

void TObjPicture::LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Find("description", 0);
  if (!desc) return;
  TPictureDescriptionRec& d = FDescription;
  const std::string text = desc->ReadStr("picture", 0, "");
  std::string bytes;
  try {
    const TBytes b = DecodeTextToBytes(text);
    bytes.assign(b.begin(), b.end());
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: LoadDescription - obrázek nelze dekódovat (%s)", ClassName(), e.what());
  }
  LoadImage(bytes);
  d.SrcFileName = desc->ReadStr("src-file-name", 0, "");
  d.Origin = XmlReadCoord(desc, "origin", 0, TMapCoordF{});
  d.Rotation = static_cast<float>(StrToFloatDot(desc->ReadStr("rotation", 0, "0"), 0));
  d.Width = static_cast<float>(StrToFloatDot(desc->ReadStr("width", 0, "0"), 0));
  d.Height = static_cast<float>(StrToFloatDot(desc->ReadStr("height", 0, "0"), 0));
  d.Skew = static_cast<float>(StrToFloatDot(desc->ReadStr("skew", 0, "0"), 0));
}

void TObjPicture::InfoDisplay(TStringList& L) {
  const TPictureDisplay& d = FDisplay;
  L.Add("   Barevné podání: " +
        (d.MonochromeUse ? "jednobarevné barvou " + std::to_string(d.MonochromeColor) : std::string("barevné")));
  L.Add("   Jas: " + std::to_string(std::lround(d.Brightness * 100.0)) + "%");
  L.Add("   Kontrast: " + std::to_string(std::lround(d.Contrast * 100.0)) + "%");
  L.Add("   Gamma: " + FormatNumber(d.Gamma, 2, false));
  L.Add("   Sytost: " + OpacityText(d.Opacity));
  L.Add("   Rámeček: " + SizeToText(d.BorderWidth));
  L.Add("   Barva rámečku: " + std::to_string(d.BorderColor));
  L.Add("   Krytí rámečku: " + OpacityText(d.BorderOpacity));
}

void TObjPicture::InfoDescription(TStringList& L) {
  const TPictureDescriptionRec& d = FDescription;
  L.Add("   Zdroj: " + d.SrcFileName);
  L.Add("   Typ obrázku: " + NameOf(ImagePictureTypeNames, FPicture->PictureType()));
  L.Add("   Velikost: " + FormatNumber(static_cast<double>(FPicture->EncodedSize()), 0, false) + " B");
  L.Add("   Rozměr: " + FormatNumber(FPicture->Width(), 0, false) + " x " + FormatNumber(FPicture->Height(), 0, false) + " px");
  L.Add("   Střed: " + PointText(d.Origin));
  L.Add("   Natočení: " + AngleToStr(afDeg, 1, true, d.Rotation));
  L.Add("   Šířka: " + FormatNumber(d.Width, 3, false));
  L.Add("   Výška: " + FormatNumber(d.Height, 3, false));
  L.Add("   Zkosení: " + FormatNumber(d.Skew, 3, false));
}

// ---------------------------------------------------------------------------------------------
// Geometry

TMapRectF TObjPicture::Rect(float Angle) { return CoordsRect(Border(), Angle); }

double TObjPicture::AreaSize() { return korvi::ContourArea(CloseContour(Border())); }

double TObjPicture::InArea(const TLines& Area) {
  const double a = AreaSize();
  if (a <= 0) return 0;
  return LinesAreaSize(AreasCrossing(TLines{CloseContour(Border())}, Area, iaoIntersection)) / a;
}

double TObjPicture::Overlap(const Ref<IGrfObject>& Obj) {
  Ref<IGrfPicture> other = QueryInterface<IGrfPicture>(Obj);
  if (!other) throw EIntfCastError("TObjPicture.Overlap: objekt není obrázek");
  return InArea(TLines{CloseContour(other->Border())});
}

TMapRectF TObjPicture::CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) {
  return LinesRect(Contour(Projection, Cfg), FDescription.Rotation);
}

void TObjPicture::Transformation(const TTransformation& Tran) {
  TGrfObject::Transformation(Tran);
  TPictureDescriptionRec& d = FDescription;
  if (std::fabs(d.Width) < 0.0001 || std::fabs(d.Height) < 0.0001) {
    d.Origin = Tran.T(d.Origin);
    return;
  }
  TTransformation m;
  m.Make(d.Origin, d.Width, d.Height, d.Skew, d.Rotation);
  m.Product(Tran);
  const TMapCoordF zero{0, 0};
  d.Origin = m.T(zero);
  m.Move(-d.Origin.Y, -d.Origin.X);
  const double r = NormalizeAngle(Angle3Points(TMapCoordF{1, 0}, zero, m.T(1, 0), true));
  d.Rotation = static_cast<float>(r);
  m.Rotation(zero, -r);
  const TMapCoordF ex = m.T(0, 1);
  const double skew = ex.X != 0 ? ex.Y / ex.X : 0;
  d.Skew = static_cast<float>(skew);
  m.Skew(zero, -skew);
  d.Width = static_cast<float>(m.T(1, 0).Y);
  d.Height = static_cast<float>(m.T(0, 1).X);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TObjPicture::DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  try {
    const TPictureDescriptionRec& s = FDescription;
    if (FPicture->IsEmpty() || (std::fabs(s.Origin.Y) < 0.0001 && std::fabs(s.Origin.X) < 0.0001) || s.Width == 0 ||
        s.Height == 0)
      return;
    std::string styleName;
    TPictureDisplay d = StyledDisplay(Cfg, styleName);
    const bool styled = !styleName.empty();
    if (Cfg.Obj.Monostyle.Use) {
      const TOwnAttribs& own = Cfg.Obj.Monostyle.OwnAttribs;
      if (own.UseFillingColor) d.MonochromeUse = true;
      if (own.UseFillingOpacity) d.Opacity = own.FillingOpacity;
    }
    const TDynCoordFArray b = Border();
    IMCPen* pen = MC->GetPen();
    IMCBrush* brush = MC->GetBrush();
    switch (Mode) {
      case dmNormal:
      case dmPrint: {
        TMapSize w;
        ResolveSize(MC, Cfg, w, 1, d.BorderWidth);
        if (FPicture->Image().isNull()) {
          // A picture without a decoder here (WMF, EMF): its place, framed in the error colour.
          pen->Assign(dsSolid, w.Size > 0 ? w : TMapSize{1, muPixel}, MC->ErrorColor(), lcNone, lcwStandard,
                      lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
          MC->DrawPolygon(b);
          break;
        }
        const TARGB mono = d.MonochromeUse ? ResolveColour(MC, Cfg, 1, styled, 255, d.MonochromeColor) : 0xFFFFFFFFu;
        MC->DrawPicture(Ref<IPicture>(FPicture), s.Origin, s.Width, s.Height, s.Skew, s.Rotation, mono, d.Brightness,
                        d.Contrast, d.Gamma, d.Opacity);
        pen->Assign(dsSolid, w, ResolveColour(MC, Cfg, 0, styled, d.BorderOpacity, d.BorderColor), lcNone, lcwStandard,
                    lchStandard, lcsCenter, lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
        if (w.Size > 0) MC->DrawPolygon(b);
        break;
      }
      case dmErase:
        brush->AssignSolid(MC->BkColor());
        MC->FillPolygon(b);
        break;
      case dmMask:
        brush->AssignSolid(0xFF000000u);
        MC->FillPolygon(b);
        break;
      default:
        ModeBrush(brush, Mode);
        MC->FillPolygon(b);
        ModePen(pen, Mode);
        MC->DrawPolygon(b);
    }
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in Draw (Idt: %d/%d/%d/%d; text: %s)", ClassName(), static_cast<int>(FIdt.Kind),
                static_cast<int>(FIdt.Level), FIdt.Specif, FIdt.Number, e.what());
  }
}

void TObjPicture::DrawSample(IMapCanvas* MC) {
  if (FPicture->IsEmpty()) return;
  Ref<IMapProjection> pr = MC->Projection();
  const int w = std::max(1, pr->ClientWidth()), h = std::max(1, pr->ClientHeight());
  // 16 m across and 8 m down fit into the client.
  const double scale = std::max(16.0 / w, 8.0 / h) * 96 / 0.0254;
  pr->SetProjection(96, TMapCoordF{8, 4}, scale, 0);
  IMCBrush* b = MC->GetBrush();
  b->AssignSolid(ColorSetAlpha(0xFFFFFF00u, 64));
  MC->FillPolygon(TDynCoordFArray{TMapCoordF{0, 0}, TMapCoordF{16, 0}, TMapCoordF{16, 8}, TMapCoordF{0, 8}});
  b->AssignSolid(0xFF808080u);
  MC->FillPolygon(TDynCoordFArray{TMapCoordF{16, 8}, TMapCoordF{12, 2}, TMapCoordF{10, 5}, TMapCoordF{8, 3}, TMapCoordF{0, 8}});
  MC->FillCircle(TMapCoordF{4, 2}, 2);
}

}  // namespace korvi
