#pragma once
// TObjHatchDef (kind 136): a user hatch, a rectangular tile with a few graphic objects repeated
// over an area. The tile has one corner at DefinitionOrigin and extends Width along +Y and Height
// along +X; Angle turns the tile grid. An element may be stretched over the whole area along Y or
// X instead of being repeated tile by tile.
//
// Payload (data version 3): the name, Width, Height, Angle, a 32-bit element count and per
// element its two stretch flags, the object's kind and its dynamic part. Versions 0 to 2 are read.
// A definition whose only value is its Angle still stores its payload, so that the angle is kept.
//
// INVHatchDef is the full interface; it extends the canvases' contract IObjHatchDef
// (mapview/I_ObjDefs.h) that custom hatches are drawn through.

#include "objects/nonvisual/T_ObjDef.h"

namespace korvi {

struct THatchDefRec {
  std::string Name;
  float Width = 10.0f;
  float Height = 10.0f;
  float Angle = 0.0f;
};

struct THatchDefObject {
  bool YInfinity = false;
  bool XInfinity = false;
  Ref<IGrfObject> Obj;
};

class INVHatchDef : public virtual IObjDef, public virtual IObjHatchDef {
public:
  virtual float GetWidth() = 0;
  virtual void SetWidth(float Value) = 0;
  virtual float GetHeight() = 0;
  virtual void SetHeight(float Value) = 0;
  virtual float GetAngle() = 0;
  virtual void SetAngle(float Value) = 0;
  virtual THatchDefObject GetObjectRec(int Ind) = 0;
  virtual void SetObjectYInfinity(int Ind, bool Value) = 0;
  virtual void SetObjectXInfinity(int Ind, bool Value) = 0;
  virtual THatchDefRec FetchDisplay() = 0;
  virtual TMapRectF Rect() = 0;
};

class TObjHatchDef : public TObjDef, public virtual INVHatchDef {
public:
  TObjHatchDef() { Clear(); }

  std::string ClassName() override { return "TObjHatchDef"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  std::int32_t Number() override { return FIdt.Number; }

  std::string FetchName() override { return FDisp.Name; }
  void PutName(const std::string& Value) override { FDisp.Name = Value; }
  float GetDefWidth() override { return FDisp.Width; }
  float GetDefHeight() override { return FDisp.Height; }
  void Resize(double KY, double KX) override;
  void Rotate90() override;
  void Rotate180() override;
  void Rotate270() override;
  void FlipHorizontal() override;
  void FlipVertical() override;

  float GetWidth() override { return FDisp.Width; }
  void SetWidth(float Value) override { FDisp.Width = Value; }
  float GetHeight() override { return FDisp.Height; }
  void SetHeight(float Value) override { FDisp.Height = Value; }
  float GetAngle() override { return FDisp.Angle; }
  void SetAngle(float Value) override { FDisp.Angle = Value; }
  THatchDefObject GetObjectRec(int Ind) override;
  bool GetObjectYInfinity(int Ind) override { return At(Ind).YInfinity; }
  void SetObjectYInfinity(int Ind, bool Value) override { At(Ind).YInfinity = Value; }
  bool GetObjectXInfinity(int Ind) override { return At(Ind).XInfinity; }
  void SetObjectXInfinity(int Ind, bool Value) override { At(Ind).XInfinity = Value; }
  THatchDefRec FetchDisplay() override { return FDisp; }
  TMapRectF Rect() override { return ObjectsRect(); }

  // The canvases' contract.
  float Width() override { return FDisp.Width; }
  float Height() override { return FDisp.Height; }
  float Angle() override { return FDisp.Angle; }
  int ObjectCount() override { return FetchObjectCount(); }
  Ref<IGrfObjectCore> Objects(int Index) override { return Ref<IGrfObjectCore>(GetObjects(Index)); }

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override;
  void ClearNVData() override;
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjHatchDef()); }
  TGrfDefinition DefMark() override { return gdHatchDef; }
  std::string SaveLogName() override { return "tObjHatchDef"; }

private:
  TDefElement& At(int Ind) { return FObjects.at(static_cast<std::size_t>(Ind)); }
  // Carries every object by the mapping of tile points (y, x) relative to DefinitionOrigin,
  // fixed by three corners of the tile; a tile without area leaves the objects as they are.
  void MapTile(TMapCoordF (*Map)(double Y, double X, double W, double H));

  THatchDefRec FDisp;
};

}  // namespace korvi
