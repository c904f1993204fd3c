#pragma once
// The definitions of a definition table: point symbols (kind 134), user line styles (135) and
// user hatches (136). Each is a small drawing of graphic objects lying in map coordinates around
// DefinitionOrigin (Y = X = 1 000 000 m), with a name and a few dimensions. IObjDef is what the
// three have in common: the object list and its editing (with index checks that log, never
// raise), the kinds present, palette change, resizing, quarter turns and mirroring.
//
// TObjDef keeps the list for the three classes: each place holds an object and the element data
// of lines (placement, period, shift, drawn at once) and hatches (stretched along Y or X); the
// point definition renumbers its parameters whenever places move. Stored objects carry no length,
// so an object of an unknown kind ends the load with an error; an XML "object-count" beyond the
// "object" children is refused too.

#include <vector>

#include "mapview/I_ObjDefs.h"
#include "objects/T_GrfObject.h"
#include "objects/nonvisual/T_NVObject.h"

namespace korvi {

inline constexpr TMapCoordF DefinitionOrigin{1000000, 1000000};

class IObjDef : public virtual INVObject {
public:
  virtual std::string FetchName() = 0;
  virtual void PutName(const std::string& Value) = 0;
  virtual float GetDefWidth() = 0;
  virtual float GetDefHeight() = 0;
  virtual int FetchObjectCount() = 0;
  virtual Ref<IGrfObject> GetObjects(int Ind) = 0;
  virtual void PutObjectCount(int Value) = 0;
  virtual void SetObjects(int Ind, const Ref<IGrfObject>& Value) = 0;
  virtual void ObjectAdd(const Ref<IGrfObject>& Obj) = 0;
  virtual void ObjectInsert(const Ref<IGrfObject>& Obj, int Ind) = 0;
  virtual void ObjectDelete(int Ind) = 0;
  virtual void ObjectSwap(int Ind1, int Ind2) = 0;
  virtual void ObjectBringToFirst(int Ind) = 0;
  virtual void ObjectBringToLast(int Ind) = 0;
  virtual TDroKinds GetIncludedKinds() = 0;
  virtual void ChangePalette(const TPalette& OldPalette, const TPalette& NewPalette) = 0;
  virtual void Resize(double KY, double KX) = 0;
  virtual void Rotate90() = 0;
  virtual void Rotate180() = 0;
  virtual void Rotate270() = 0;
  virtual void FlipHorizontal() = 0;
  virtual void FlipVertical() = 0;
};

// One place of a definition's list.
struct TDefElement {
  Ref<IGrfObject> Obj;
  TLineObjPlacement Placement = lopNormal;
  std::int16_t Periode = 1;
  std::int16_t Shift = 0;
  bool Instant = false;
  bool YInfinity = false;
  bool XInfinity = false;
};

class TObjDef : public TNVObject, public virtual IObjDef {
public:
  int FetchObjectCount() override { return static_cast<int>(FObjects.size()); }
  Ref<IGrfObject> GetObjects(int Ind) override;
  void PutObjectCount(int Value) override;
  void SetObjects(int Ind, const Ref<IGrfObject>& Value) override;
  void ObjectAdd(const Ref<IGrfObject>& Obj) override;
  void ObjectInsert(const Ref<IGrfObject>& Obj, int Ind) override;
  void ObjectDelete(int Ind) override;
  void ObjectSwap(int Ind1, int Ind2) override;
  void ObjectBringToFirst(int Ind) override;
  void ObjectBringToLast(int Ind) override;
  TDroKinds GetIncludedKinds() override;
  void ChangePalette(const TPalette& OldPalette, const TPalette& NewPalette) override;

protected:
  // What the objects of this definition are marked with (gdPointDef, gdLineDef, gdHatchDef).
  virtual TGrfDefinition DefMark() = 0;
  // The prefix of the log line of an empty place removed when saving.
  virtual std::string SaveLogName() = 0;
  // The most places the stored form can count (a point symbol's count is 16-bit); adding beyond
  // is refused with a log line, never wrapped.
  virtual std::size_t MaxObjects() { return 0x7FFFFFFF; }
  bool RoomForObject();
  // Places Ind1 and Ind2 exchanged; a point definition renumbers its parameters.
  virtual void Swapped(int, int) {}
  // The last place (index Count) was removed after being moved there.
  virtual void DeletedLast(int) {}

  bool InRange(int Ind) const { return Ind >= 0 && Ind < static_cast<int>(FObjects.size()); }
  void LogIndex(const char* Operation, int Ind);
  void Exchange(int Ind1, int Ind2);
  TDefElement NewElement(const Ref<IGrfObject>& Obj);
  void Transform(const TTransformation& Tran);
  // The union of the objects' rectangles at angle 0, from the empty rectangle.
  TMapRectF ObjectsRect();
  // Removes the empty places (logged), then checks that a 16-bit count can hold the rest.
  void DropEmptyPlaces(bool Count16);
  // One stored object: its kind byte, then its dynamic part.
  void WriteObject(TGrfWriter& Data, const Ref<IGrfObject>& Obj);
  Ref<IGrfObject> ReadObject(TGrfReader& Data, TGrfDefinition Mark);
  // The objects of the XML form.
  void WriteXmlObject(const Ref<IXmlNode>& ObjNode, const Ref<IGrfObject>& Obj);
  Ref<IGrfObject> ReadXmlObject(const Ref<IXmlNode>& ObjNode);
  // The "object" children for a count read from the element; a count beyond them is refused.
  std::vector<Ref<IXmlNode>> XmlObjects(const Ref<IXmlNode>& Def, std::int64_t Count);
  void InfoObject(TStringList& Lines, int Index);
  void CopyObjects(const std::vector<TDefElement>& Source);

  std::vector<TDefElement> FObjects;
};

// The text of a single with "." and three decimals (as the XML form writes sizes).
std::string DefSizeText(float Value);
float DefSizeOf(const Ref<IXmlNode>& Node, const std::string& Name, float Default);

}  // namespace korvi
