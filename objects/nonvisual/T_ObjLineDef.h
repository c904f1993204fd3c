#pragma once
// TObjLineDef (kind 135): a user line style. The drawn line is cut into a start piece, repeated
// regular segments and an end piece; each element of the definition belongs to one piece
// (Placement) and, on the regular segment, may be drawn only in every Periode-th repetition
// shifted by Shift, and whole at once (Instant) instead of bent along the line. Every piece is
// laid from DefinitionOrigin along +Y over its own length; Width spans the pattern across.
//
// Payload (data version 3): the name, Width, Length, StartLength, EndLength, a 32-bit element
// count and per element its placement, period, shift, instant flag, the object's kind and its
// dynamic part. Versions 0 to 2 (short ANSI name, reserved bytes) are read.
//
// INVLineDef is the full interface; it extends the canvases' contract IObjLineDef
// (mapview/I_ObjDefs.h) that custom lines are drawn through.

#include "objects/nonvisual/T_ObjDef.h"

namespace korvi {

struct TLineDefRec {
  std::string Name;
  float Width = 10.0f;
  float Length = 10.0f;
  float StartLength = 0.0f;
  float EndLength = 0.0f;
};

struct tLineDefObject {
  TLineObjPlacement Placement = lopNormal;
  std::int16_t Periode = 1;
  std::int16_t Shift = 0;
  bool Instant = false;
  Ref<IGrfObject> Obj;
};

// The names of the placements ("zakončení čáry", "běžný úsek", "zahájení čáry").
std::string LinePlacementName(TLineObjPlacement P);

class INVLineDef : public virtual IObjDef, public virtual IObjLineDef {
public:
  virtual float GetWidth() = 0;
  virtual void SetWidth(float Value) = 0;
  virtual float GetLength() = 0;
  virtual void SetLength(float Value) = 0;
  virtual float GetStartLength() = 0;
  virtual void SetStartLength(float Value) = 0;
  virtual float GetEndLength() = 0;
  virtual void SetEndLength(float Value) = 0;
  virtual tLineDefObject GetObjectRec(int Ind) = 0;
  virtual void SetObjectInstant(int Ind, bool Value) = 0;
  virtual void SetObjectPeriode(int Ind, std::int16_t Value) = 0;
  virtual void SetObjectPlacement(int Ind, TLineObjPlacement Value) = 0;
  virtual void SetObjectShift(int Ind, std::int16_t Value) = 0;
  virtual TLineDefRec FetchDisplay() = 0;
  virtual TMapRectF Rect() = 0;
};

class TObjLineDef : public TObjDef, public virtual INVLineDef {
public:
  TObjLineDef() { Clear(); }

  std::string ClassName() override { return "TObjLineDef"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  // Both the map object and the canvases' contract give the number.
  std::int32_t Number() override { return FIdt.Number; }

  std::string FetchName() override { return FDisp.Name; }
  void PutName(const std::string& Value) override { FDisp.Name = Value; }
  float GetDefWidth() override { return FDisp.Width; }
  float GetDefHeight() override { return FDisp.Length; }
  void Resize(double KY, double KX) override;
  void Rotate90() override {}
  void Rotate180() override;
  void Rotate270() override {}
  void FlipHorizontal() override;
  void FlipVertical() override;

  float GetWidth() override { return FDisp.Width; }
  void SetWidth(float Value) override { FDisp.Width = Value; }
  float GetLength() override { return FDisp.Length; }
  void SetLength(float Value) override { FDisp.Length = Value; }
  float GetStartLength() override { return FDisp.StartLength; }
  void SetStartLength(float Value) override { FDisp.StartLength = Value; }
  float GetEndLength() override { return FDisp.EndLength; }
  void SetEndLength(float Value) override { FDisp.EndLength = Value; }
  tLineDefObject GetObjectRec(int Ind) override;
  bool GetObjectInstant(int Ind) override { return At(Ind).Instant; }
  std::int16_t GetObjectPeriode(int Ind) override { return At(Ind).Periode; }
  TLineObjPlacement GetObjectPlacement(int Ind) override { return At(Ind).Placement; }
  std::int16_t GetObjectShift(int Ind) override { return At(Ind).Shift; }
  void SetObjectInstant(int Ind, bool Value) override { At(Ind).Instant = Value; }
  void SetObjectPeriode(int Ind, std::int16_t Value) override { At(Ind).Periode = Value; }
  void SetObjectPlacement(int Ind, TLineObjPlacement Value) override { At(Ind).Placement = Value; }
  void SetObjectShift(int Ind, std::int16_t Value) override { At(Ind).Shift = Value; }
  TLineDefRec FetchDisplay() override { return FDisp; }
  TMapRectF Rect() override { return ObjectsRect(); }

  // The canvases' contract.
  float Width() override { return FDisp.Width; }
  float Length() override { return FDisp.Length; }
  float StartLength() override { return FDisp.StartLength; }
  float EndLength() override { return FDisp.EndLength; }
  int ObjectCount() override { return FetchObjectCount(); }
  Ref<IGrfObjectCore> Objects(int Index) override { return Ref<IGrfObjectCore>(GetObjects(Index)); }

  // Whether the element is drawn in repetition N (counted from 0) of the regular segment.
  static bool DrawnInRepetition(std::int16_t Periode, std::int16_t Shift, int N);

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override;
  void ClearNVData() override;
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjLineDef()); }
  TGrfDefinition DefMark() override { return gdLineDef; }
  std::string SaveLogName() override { return "tObjLineDef"; }

private:
  TDefElement& At(int Ind) { return FObjects.at(static_cast<std::size_t>(Ind)); }
  // The length of the element's piece; -1 for a placement that is none of the three.
  double PieceLength(const TDefElement& E);
  // Each object separately about the middle of its piece (pieces of length 0 stay).
  void PerPiece(bool Turn);

  TLineDefRec FDisp;
};

}  // namespace korvi
