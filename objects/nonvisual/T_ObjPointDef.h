#pragma once
// tObjPointDef (kind 134): a point symbol. Its insertion point is DefinitionOrigin, its extent
// around it four distances (Left towards +Y, Right towards -Y, Top towards -X, Bottom towards +X),
// and it may declare parameters: lines name=value whose value lists object index.attribute items
// ("0.LineFgColor;2.FontColor"), so that every point using the symbol can set those attributes
// to its own values. Moving objects in the list keeps the items pointing at the same objects.
//
// Payload (data version 6): the name, the four extents, a 16-bit count of parameter lines, the
// lines, a 16-bit object count and the objects (kind byte and dynamic part each). Versions 0 to 5
// are read; in versions 0 to 4 the symbol is centred, and version 0 keeps its objects in a
// normalised form around a stored origin that reading turns into metres.
//
// INVPointDef is the full interface; it extends the object model's contract IObjPointDef
// (objects/I_ObjKinds.h) that point objects draw symbols through.

#include "base/T_GrfObject.h"
#include "objects/I_ObjKinds.h"
#include "objects/T_PileElement.h"
#include "objects/nonvisual/T_ObjDef.h"
#include "rtl/StringList.h"

namespace korvi {

struct TPointDefRec {
  std::string Name;
  float Left = 5.0f;
  float Right = 5.0f;
  float Top = 5.0f;
  float Bottom = 5.0f;
};

struct TPointParamItem {
  std::int32_t ObjIndex = 0;
  TGrfAttrKind AttrKind = akNone;
  friend bool operator==(const TPointParamItem&, const TPointParamItem&) = default;
};
using TPointParamDef = std::vector<TPointParamItem>;

class INVPointDef : public virtual IObjDef, public virtual IObjPointDef {
public:
  using IObjDef::GetObjects;
  virtual float GetLeft() = 0;
  virtual void SetLeft(float Value) = 0;
  virtual float GetRight() = 0;
  virtual void SetRight(float Value) = 0;
  virtual float GetTop() = 0;
  virtual void SetTop(float Value) = 0;
  virtual float GetBottom() = 0;
  virtual void SetBottom(float Value) = 0;
  virtual TPointDefRec FetchDisplay() = 0;
  virtual int GetParametersCount() = 0;
  virtual std::string GetParameterName(int Index) = 0;
  virtual TPointParamDef GetParameter(const std::string& Name) = 0;
  virtual void SetParameter(const std::string& Name, const TPointParamDef& Value) = 0;
  virtual TGrfAttrType GetParameterType(const std::string& Name) = 0;
  virtual void CalcBounds() = 0;
  virtual void ParametersClear() = 0;
  virtual Ref<IPilePointDef> AsPile() = 0;
  virtual TMapRectF Rect() = 0;
};

class tObjPointDef : public TObjDef, public virtual INVPointDef {
public:
  tObjPointDef() { Clear(); }

  std::string ClassName() override { return "tObjPointDef"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;

  std::string FetchName() override { return FDisp.Name; }
  void PutName(const std::string& Value) override { FDisp.Name = Value; }
  float GetDefWidth() override { return FDisp.Left + FDisp.Right; }
  float GetDefHeight() override { return FDisp.Top + FDisp.Bottom; }
  Ref<IGrfObject> GetObjects(int Ind) override { return TObjDef::GetObjects(Ind); }
  void Resize(double KY, double KX) override;
  void Rotate90() override;
  void Rotate180() override;
  void Rotate270() override;
  void FlipHorizontal() override;
  void FlipVertical() override;

  float GetLeft() override { return FDisp.Left; }
  void SetLeft(float Value) override { FDisp.Left = Value; }
  float GetRight() override { return FDisp.Right; }
  void SetRight(float Value) override { FDisp.Right = Value; }
  float GetTop() override { return FDisp.Top; }
  void SetTop(float Value) override { FDisp.Top = Value; }
  float GetBottom() override { return FDisp.Bottom; }
  void SetBottom(float Value) override { FDisp.Bottom = Value; }
  TPointDefRec FetchDisplay() override { return FDisp; }
  int GetParametersCount() override { return FParams.Count(); }
  std::string GetParameterName(int Index) override { return FParams.Names(Index); }
  TPointParamDef GetParameter(const std::string& Name) override;
  void SetParameter(const std::string& Name, const TPointParamDef& Value) override;
  TGrfAttrType GetParameterType(const std::string& Name) override;
  void CalcBounds() override;
  void ParametersClear() override { FParams.Clear(); }
  void ParameterApply(const std::string& Name, const std::string& InstValue) override;
  Ref<IPilePointDef> AsPile() override;
  TMapRectF Rect() override;
  // The whole parameter line at Index (name=value).
  std::string ParameterLine(int Index) { return FParams[Index]; }
  // False (logged) when the stored form's 16-bit count of lines is full.
  bool AddParameterLine(const std::string& Line);

  // The object model's contract.
  Ref<IObjPointDef> DuplicateDef() override { return QueryInterface<IObjPointDef>(Duplicate()); }
  int ObjectCount() override { return FetchObjectCount(); }
  float Left() override { return FDisp.Left; }
  float Right() override { return FDisp.Right; }
  float Top() override { return FDisp.Top; }
  float Bottom() override { return FDisp.Bottom; }

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override;
  void ClearNVData() override;
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new tObjPointDef()); }
  TGrfDefinition DefMark() override { return gdPointDef; }
  std::string SaveLogName() override { return "tObjPointDef"; }
  std::size_t MaxObjects() override { return 0xFFFF; }
  void Swapped(int Ind1, int Ind2) override;
  void DeletedLast(int Count) override;

private:
  TPointDefRec FDisp;
  TStringList FParams;
};

// The attribute kind of a name (ASCII letters without regard to case; the last kind of that name
// in the table's order); akNone when there is none.
TGrfAttrKind AttrKindOfName(const std::string& Name);

}  // namespace korvi
