#include "objects/nonvisual/T_ObjDef.h"

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_ObjFactory.h"
#include "rtl/Format.h"

namespace korvi {

std::string DefSizeText(float Value) { return FloatToStrDot(Value, 3); }

float DefSizeOf(const Ref<IXmlNode>& Node, const std::string& Name, float Default) {
  if (!Node->Find(Name, 0)) return Default;
  return static_cast<float>(StrToFloatDot(Node->ReadStr(Name, 0, ""), 0));
}

void TObjDef::LogIndex(const char* Operation, int Ind) {
  WriteLogFmt(mtErr, "%s: Index out of bounds in %s (%d)", ClassName(), std::string(Operation), Ind);
}

Ref<IGrfObject> TObjDef::GetObjects(int Ind) {
  return InRange(Ind) ? FObjects[static_cast<std::size_t>(Ind)].Obj : nullptr;
}

void TObjDef::PutObjectCount(int Value) {
  if (Value < 0) {
    LogIndex("SetObjectCount", Value);
    return;
  }
  FObjects.resize(static_cast<std::size_t>(Value));
}

void TObjDef::SetObjects(int Ind, const Ref<IGrfObject>& Value) {
  if (!InRange(Ind)) {
    LogIndex("SetObjects", Ind);
    return;
  }
  FObjects[static_cast<std::size_t>(Ind)].Obj = Value;
}

TDefElement TObjDef::NewElement(const Ref<IGrfObject>& Obj) {
  Obj->SetDefinition(DefMark());
  TDefElement e;
  e.Obj = Obj;
  return e;
}

bool TObjDef::RoomForObject() {
  if (FObjects.size() < MaxObjects()) return true;
  WriteLogFmt(mtErr, "%s: definice má již %d objektů, další nelze uložit", ClassName(),
              static_cast<std::int64_t>(FObjects.size()));
  return false;
}

void TObjDef::ObjectAdd(const Ref<IGrfObject>& Obj) {
  if (!Obj || !RoomForObject()) return;
  FObjects.push_back(NewElement(Obj));
}

void TObjDef::Exchange(int Ind1, int Ind2) {
  std::swap(FObjects[static_cast<std::size_t>(Ind1)], FObjects[static_cast<std::size_t>(Ind2)]);
  Swapped(Ind1, Ind2);
}

void TObjDef::ObjectInsert(const Ref<IGrfObject>& Obj, int Ind) {
  if (!InRange(Ind)) {
    LogIndex("ObjectInsert", Ind);
    return;
  }
  if (!Obj || !RoomForObject()) return;
  // Appended, then moved down to its place by swaps of neighbours, so that whatever follows the
  // places (the parameters of a point symbol) moves with them.
  FObjects.push_back(NewElement(Obj));
  for (int k = static_cast<int>(FObjects.size()) - 1; k > Ind; --k) Exchange(k - 1, k);
}

void TObjDef::ObjectDelete(int Ind) {
  if (!InRange(Ind)) {
    LogIndex("ObjectDelete", Ind);
    return;
  }
  for (int k = Ind; k < static_cast<int>(FObjects.size()) - 1; ++k) Exchange(k, k + 1);
  FObjects.pop_back();
  DeletedLast(static_cast<int>(FObjects.size()));
}

void TObjDef::ObjectSwap(int Ind1, int Ind2) {
  if (!InRange(Ind1) || !InRange(Ind2)) {
    WriteLogFmt(mtErr, "%s: Index out of bounds in ObjectSwap (%d/%d)", ClassName(), Ind1, Ind2);
    return;
  }
  Exchange(Ind1, Ind2);
}

void TObjDef::ObjectBringToFirst(int Ind) {
  if (!InRange(Ind)) {
    LogIndex("ObjectBringFront", Ind);
    return;
  }
  for (int k = Ind; k > 0; --k) Exchange(k - 1, k);
}

void TObjDef::ObjectBringToLast(int Ind) {
  if (!InRange(Ind)) {
    LogIndex("ObjectBringBottom", Ind);
    return;
  }
  for (int k = Ind; k < static_cast<int>(FObjects.size()) - 1; ++k) Exchange(k, k + 1);
}

TDroKinds TObjDef::GetIncludedKinds() {
  TDroKinds kinds = 0;
  for (const TDefElement& e : FObjects)
    if (e.Obj && e.Obj->Kind() <= 15) kinds = static_cast<TDroKinds>(kinds | (1u << e.Obj->Kind()));
  return kinds;
}

void TObjDef::ChangePalette(const TPalette& OldPalette, const TPalette& NewPalette) {
  for (const TDefElement& e : FObjects)
    if (e.Obj) e.Obj->ChangePalette(OldPalette, NewPalette);
}

void TObjDef::Transform(const TTransformation& Tran) {
  for (const TDefElement& e : FObjects)
    if (e.Obj) e.Obj->Transformation(Tran);
}

TMapRectF TObjDef::ObjectsRect() {
  TMapRectF r;
  for (const TDefElement& e : FObjects)
    if (e.Obj) r = MapRectUnion(r, e.Obj->Rect(0));
  return r;
}

void TObjDef::DropEmptyPlaces(bool Count16) {
  for (int i = static_cast<int>(FObjects.size()) - 1; i >= 0; --i) {
    if (FObjects[static_cast<std::size_t>(i)].Obj) continue;
    WriteLog(mtErr, SaveLogName() + ".SaveNVData: Definice č. " + std::to_string(FIdt.Number) +
                        " obsahuje prázdný objekt na pozici " + std::to_string(i) + "!");
    ObjectDelete(i);
  }
  if (Count16) CheckCount16(FObjects.size(), "objekty");
}

void TObjDef::WriteObject(TGrfWriter& Data, const Ref<IGrfObject>& Obj) {
  Data.U8(Obj->Kind());
  Obj->SaveToDataDyn(Data);
}

Ref<IGrfObject> TObjDef::ReadObject(TGrfReader& Data, TGrfDefinition Mark) {
  const TGrfKind kind = Data.U8();
  // The stored object has no length: one that cannot be created cannot be passed over either.
  Ref<IGrfObject> obj = kind >= 1 && kind <= 9 ? QueryInterface<IGrfObject>(CreateMapObjectByKind(kind)) : nullptr;
  if (!obj) throw EGrfDataError(Format("%s: objekt druhu %d nelze načíst", ClassName(), static_cast<int>(kind)));
  obj->SetVersion(FVersion);
  obj->SetDefinition(Mark);
  obj->LoadFromDataDyn(Data);
  return obj;
}

void TObjDef::WriteXmlObject(const Ref<IXmlNode>& ObjNode, const Ref<IGrfObject>& Obj) {
  ObjNode->WriteInteger("kind", Obj->Kind(), "druh", GrfKindName(Obj->Kind()));
  Obj->SaveToXMLDyn(ObjNode);
}

Ref<IGrfObject> TObjDef::ReadXmlObject(const Ref<IXmlNode>& ObjNode) {
  const std::int64_t kind = ObjNode->ReadInteger("kind", 0, 0);
  Ref<IGrfObject> obj =
      kind >= 1 && kind <= 9 ? QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(kind))) : nullptr;
  if (!obj) throw EGrfDataError(Format("%s: objekt druhu %d nelze načíst", ClassName(), kind));
  obj->SetVersion(FVersion);
  obj->SetDefinition(DefMark());
  obj->LoadFromXMLDyn(ObjNode);
  return obj;
}

std::vector<Ref<IXmlNode>> TObjDef::XmlObjects(const Ref<IXmlNode>& Def, std::int64_t Count) {
  std::vector<Ref<IXmlNode>> items = XmlChildrenNamed(Def, "object");
  if (Count < 0) Count = 0;
  if (Count > static_cast<std::int64_t>(items.size()))
    throw EGrfDataError(Format("%s: počet objektů %d přesahuje popsané objekty (%d)", ClassName(), Count,
                               static_cast<std::int64_t>(items.size())));
  items.resize(static_cast<std::size_t>(Count));
  return items;
}

void TObjDef::InfoObject(TStringList& Lines, int Index) {
  const Ref<IGrfObject>& o = FObjects[static_cast<std::size_t>(Index)].Obj;
  Lines.Add("");
  Lines.Add("Objekt č. " + std::to_string(Index + 1) + " druh " + (o ? GrfKindName(o->Kind()) : std::string()));
}

void TObjDef::CopyObjects(const std::vector<TDefElement>& Source) {
  std::vector<TDefElement> copy = Source;
  for (TDefElement& e : copy)
    if (e.Obj) e.Obj = e.Obj->DuplicateGrf();
  FObjects = std::move(copy);
}

}  // namespace korvi
