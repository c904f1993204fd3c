#pragma once
// TObjPicture (kind 7): a raster or vector image placed in a rectangle given by its centre,
// width, height, rotation and skew, drawn with optional monochrome colouring, brightness,
// contrast, gamma and opacity and an optional frame. The encoded bytes travel with the object in
// both stored forms, byte for byte.
//
// The picture holder (TPictureHolder) keeps the bytes as they were loaded and their type; images
// are decoded with the allocation limit of the canvases' picture. WMF and EMF have no decoder
// here: their bytes are kept and they draw as an empty frame in the error colour.

#include <string>

#include "base/R_Polyline.h"
#include "mapview/I_Picture.h"
#include "objects/T_ObjLine.h"

namespace korvi {

// The holder's image types: 0 empty, 1 bitmap, 2 PNG, 3 GIF, 4 JPEG, 5 TIFF, 6 WMF, 7 EMF,
// 8 Exif (a JPEG with Exif data), 9 icon.
enum TImagePictureType : std::uint8_t {
  iptEmpty, iptBitmap, iptPng, iptGif, iptJpeg, iptTiff, iptWmf, iptEmf, iptExif, iptIcon
};
inline constexpr std::array<std::string_view, 10> ImagePictureTypeNames = {
    "Prázdný", "Bitmap", "Png", "Gif", "Jpeg", "Tiff", "Wmf", "Emf", "Exif", "Icon"};
TImagePictureType PictureTypeOfBytes(const std::string& Bytes);

class TPictureHolder : public virtual IGdiPicture, public virtual TInterfacedObject {
public:
  int Width() override { return FImage.width(); }
  int Height() override { return FImage.height(); }
  std::string SaveToData() override { return FData; }
  // Empties first; bytes that are no known picture (or exceed the limit) leave it empty.
  bool LoadFromData(const std::string& Data) override;
  void LoadFromBitmap(const QImage& Bitmap) override;
  const QImage& Image() override { return FImage; }
  bool IsEmpty() const { return FData.empty() && FImage.isNull(); }
  void Clear();
  TImagePictureType PictureType() const { return FType; }
  std::size_t EncodedSize() const { return FData.size(); }
  Ref<TPictureHolder> Duplicate() const;

private:
  QImage FImage;
  std::string FData;
  TImagePictureType FType = iptEmpty;
};

struct TPictureDisplay {
  bool MonochromeUse = false;
  TPaletteColor MonochromeColor = 0;
  float Brightness = 0;
  float Contrast = 0;
  float Gamma = 1;
  TOpacity Opacity = 255;
  TMapSize BorderWidth{0, muPoint};
  TPaletteColor BorderColor = 0;
  TOpacity BorderOpacity = 255;
};
bool SamePictureDisplay(const TPictureDisplay& A, const TPictureDisplay& B);

struct TPictureDescriptionRec {
  std::string SrcFileName;
  TMapCoordF Origin;
  float Rotation = 0;
  float Width = 0;
  float Height = 0;
  float Skew = 0;
};

class IGrfPicture : public virtual IGrfObject, public virtual IObjPicture {
public:
  virtual TPictureDisplay PictureDisplay() = 0;
  virtual void SetPictureDisplay(const TPictureDisplay& Value) = 0;
  virtual TPictureDescriptionRec Description() = 0;
  virtual void SetDescription(const TPictureDescriptionRec& Value) = 0;
  virtual Ref<TPictureHolder> Holder() = 0;
  // The corners of the picture rectangle (not closed).
  virtual TDynCoordFArray Border() = 0;
  virtual bool IsAspect() = 0;
  virtual void KeepAspect() = 0;
};

class TObjPicture : public TGrfObject, public virtual IGrfPicture {
public:
  TObjPicture();
  std::string ClassName() override { return "TObjPicture"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDisplay() override { FDisplay = TPictureDisplay{}; }

  // The canvases' contract.
  Ref<IPicture> Picture() override { return Ref<IPicture>(FPicture); }
  TPictureDescription PictureDescription() override;
  void SetPictureDescription(const TPictureDescription& Value) override;

  TPictureDisplay PictureDisplay() override { return FDisplay; }
  void SetPictureDisplay(const TPictureDisplay& Value) override { FDisplay = Value; }
  TPictureDescriptionRec Description() override { return FDescription; }
  void SetDescription(const TPictureDescriptionRec& Value) override { FDescription = Value; }
  Ref<TPictureHolder> Holder() override { return FPicture; }
  TDynCoordFArray Border() override;
  bool IsAspect() override;
  void KeepAspect() override;

  TGrfAttrKinds AttrKinds() override;
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override;
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) override;
  void LoadDisplay(TGrfReader& Data) override;
  void SaveDisplay(TGrfWriter& Data) override;
  void LoadDescription(TGrfReader& Data) override;
  void SaveDescription(TGrfWriter& Data) override;
  void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void ZoomDisplayAttribs(double Zoom) override;
  void SetOwnAttribs(const TOwnAttribs& Value) override;

  TMapRectF Rect(float Angle) override;
  TLines BasicContour() override { return TLines{CloseContour(Border()), CoordsOf(FDescription.Origin)}; }
  TMapRectF CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) override;
  double InArea(const TLines& Area) override;
  double Overlap(const Ref<IGrfObject>& Obj) override;
  double AreaSize() override;
  void Transformation(const TTransformation& Tran) override;
  TPileElements AsPileElements() override { return {}; }

  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawSample(IMapCanvas* MC) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjPicture()); }
  TMapCoordF FetchOrigin() override { return FDescription.Origin; }
  bool ExistDisplay() override { return !SamePictureDisplay(FDisplay, TPictureDisplay{}); }
  bool ExistDescription() override;
  void InfoDisplay(TStringList& Lines) override;
  void InfoDescription(TStringList& Lines) override;

private:
  TPictureDisplay StyledDisplay(const TGrfDrawCfg& Cfg, std::string& StyleName);
  void LoadImage(const std::string& Bytes);

  TPictureDisplay FDisplay;
  TPictureDescriptionRec FDescription;
  Ref<TPictureHolder> FPicture;
};

bool ApplyPictureAttr(TPictureDisplay& D, TGrfAttrKind Kind, const TVariant& Value);

}  // namespace korvi
