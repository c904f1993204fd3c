#include "objects/nonvisual/T_ObjLineDef.h"

#include "base/R_Conv.h"
#include "rtl/Format.h"

namespace korvi {

std::string LinePlacementName(TLineObjPlacement P) {
  switch (P) {
    case lopEnd: return "zakončení čáry";
    case lopNormal: return "běžný úsek";
    case lopStart: return "zahájení čáry";
  }
  return {};
}

void TObjLineDef::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 135;
  FDisp = TLineDefRec{};
  FObjects.clear();
}

void TObjLineDef::Assign(const Ref<IMapObject>& Source) {
  Ref<INVLineDef> src = QueryInterface<INVLineDef>(Source);
  if (!src) AssignCastError();
  TMapObject::Assign(Source);
  FDisp = src->FetchDisplay();
  std::vector<TDefElement> elements;
  for (int i = 0; i < src->FetchObjectCount(); ++i) {
    const tLineDefObject r = src->GetObjectRec(i);
    TDefElement e;
    e.Obj = r.Obj;
    e.Placement = r.Placement;
    e.Periode = r.Periode;
    e.Shift = r.Shift;
    e.Instant = r.Instant;
    elements.push_back(e);
  }
  CopyObjects(elements);
}

bool TObjLineDef::ExistNVData() {
  return !FDisp.Name.empty() || FDisp.Width != 0 || FDisp.Length != 0 || FDisp.StartLength != 0 ||
         FDisp.EndLength != 0 || !FObjects.empty();
}

void TObjLineDef::ClearNVData() {
  // Not the new definition's sizes: a definition left out of the stored form had none.
  FDisp = TLineDefRec{};
  FDisp.Width = FDisp.Length = FDisp.StartLength = FDisp.EndLength = 0;
  FObjects.clear();
}

tLineDefObject TObjLineDef::GetObjectRec(int Ind) {
  const TDefElement& e = At(Ind);
  return tLineDefObject{e.Placement, e.Periode, e.Shift, e.Instant, e.Obj};
}

bool TObjLineDef::DrawnInRepetition(std::int16_t Periode, std::int16_t Shift, int N) {
  if (Periode <= 1) return true;
  return (N + Shift) % Periode == 0;
}

double TObjLineDef::PieceLength(const TDefElement& E) {
  switch (E.Placement) {
    case lopEnd: return FDisp.EndLength;
    case lopNormal: return FDisp.Length;
    case lopStart: return FDisp.StartLength;
  }
  return -1;
}

void TObjLineDef::Resize(double KY, double KX) {
  TTransformation t;
  t.Zoom(DefinitionOrigin, KY, KX);
  Transform(t);
  FDisp.Length = static_cast<float>(FDisp.Length * KY);
  FDisp.StartLength = static_cast<float>(FDisp.StartLength * KY);
  FDisp.EndLength = static_cast<float>(FDisp.EndLength * KY);
  FDisp.Width = static_cast<float>(FDisp.Width * KX);
}

void TObjLineDef::PerPiece(bool Turn) {
  for (TDefElement& e : FObjects) {
    const double len = PieceLength(e);
    if (!e.Obj || len <= 0) continue;
    const TMapCoordF o = DefinitionOrigin;
    const TMapCoordF far{o.Y + len, o.X};
    TTransformation t;
    if (Turn) {
      // The origin onto the far end, the far end onto the origin, and the point Width across at
      // the origin onto the far end Width the other way: a half turn about the piece's middle.
      t.Match(o, far, TMapCoordF{o.Y, o.X + FDisp.Width}, far, o, TMapCoordF{far.Y, far.X - FDisp.Width});
    } else {
      t.Zoom(TMapCoordF{o.Y + len / 2, o.X}, -1, 1);
    }
    e.Obj->Transformation(t);
  }
}

void TObjLineDef::Rotate180() { PerPiece(true); }

void TObjLineDef::FlipHorizontal() {
  TTransformation t;
  t.Zoom(DefinitionOrigin, 1, -1);
  Transform(t);
}

void TObjLineDef::FlipVertical() { PerPiece(false); }

void TObjLineDef::SaveNVData(TGrfWriter& Data) {
  DropEmptyPlaces(false);
  Data.U8(3);
  Data.Utf16(FDisp.Name);
  Data.F32(FDisp.Width);
  Data.F32(FDisp.Length);
  Data.F32(FDisp.StartLength);
  Data.F32(FDisp.EndLength);
  Data.I32(static_cast<std::int32_t>(FObjects.size()));
  for (const TDefElement& e : FObjects) {
    Data.U8(e.Placement);
    Data.U16(static_cast<std::uint16_t>(e.Periode));
    Data.U16(static_cast<std::uint16_t>(e.Shift));
    Data.U8(e.Instant ? 1 : 0);
    WriteObject(Data, e.Obj);
  }
}

void TObjLineDef::LoadNVData(TGrfReader& Data) {
  const std::uint8_t version = ReadDataVersion(Data);
  if (version > 3) UnknownDataVersion(version);
  TLineDefRec disp;
  if (version == 3) {
    disp.Name = ReadWide(Data);
  } else {
    disp.Name = ReadShortAnsi(Data);
    Data.Skip(1);
  }
  disp.Width = Data.F32();
  disp.Length = Data.F32();
  disp.StartLength = Data.F32();
  disp.EndLength = Data.F32();
  if (version == 1) Data.Skip(8);
  if (version == 2) Data.Skip(8 + 1 + 8 + 1 + 2 + 1 + 1 + 9);
  const std::size_t n = Data.Count(Data.I32(), version == 3 ? 8 : 9, "TObjLineDef");
  std::vector<TDefElement> objects;
  objects.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    TDefElement e;
    const std::uint8_t placement = Data.U8();
    if (placement > lopStart) throw EGrfDataError(Format("TObjLineDef: neznámé umístění objektu %d", static_cast<int>(placement)));
    e.Placement = static_cast<TLineObjPlacement>(placement);
    e.Periode = static_cast<std::int16_t>(Data.U16());
    e.Shift = static_cast<std::int16_t>(Data.U16());
    e.Instant = Data.U8() != 0;
    if (version < 3) Data.Skip(1);
    e.Obj = ReadObject(Data, gdLineDef);
    objects.push_back(std::move(e));
  }
  FDisp = std::move(disp);
  FObjects = std::move(objects);
}

void TObjLineDef::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> def = Node->Write("line-def", TVariant::Null(), "definice čáry");
  def->WriteStr("name", FDisp.Name, "název");
  def->Write("width", TVariant(DefSizeText(FDisp.Width)), "šířka");
  def->Write("length", TVariant(DefSizeText(FDisp.Length)), "délka");
  def->Write("start-length", TVariant(DefSizeText(FDisp.StartLength)), "délka počátku");
  def->Write("end-length", TVariant(DefSizeText(FDisp.EndLength)), "délka zakončení");
  int count = 0;
  for (const TDefElement& e : FObjects) count += e.Obj ? 1 : 0;
  def->WriteInteger("object-count", count, "počet objektů");
  int n = 0;
  for (const TDefElement& e : FObjects) {
    if (!e.Obj) continue;
    Ref<IXmlNode> o = def->Write("object", TVariant::Null(), "objekt č. " + std::to_string(++n));
    o->WriteInteger("placement", e.Placement, "umístění úseku", LinePlacementName(e.Placement));
    o->WriteInteger("periode", e.Periode, "perioda opakování");
    o->WriteInteger("shift", e.Shift, "posun opakování");
    o->WriteBoolean("instant", e.Instant, "kreslit najednou");
    WriteXmlObject(o, e.Obj);
  }
}

void TObjLineDef::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> def = Node->Find("line-def", 0);
  if (!def) return;
  const TLineDefRec cleared;
  TLineDefRec disp;
  disp.Name = def->ReadStr("name", 0, "");
  disp.Width = DefSizeOf(def, "width", cleared.Width);
  disp.Length = DefSizeOf(def, "length", cleared.Length);
  disp.StartLength = DefSizeOf(def, "start-length", cleared.StartLength);
  disp.EndLength = DefSizeOf(def, "end-length", cleared.EndLength);
  std::vector<TDefElement> objects;
  for (const Ref<IXmlNode>& o : XmlObjects(def, def->ReadInteger("object-count", 0, 0))) {
    TDefElement e;
    const std::int64_t placement = o->ReadInteger("placement", 0, 0);
    if (placement < 0 || placement > lopStart)
      throw EGrfDataError(Format("TObjLineDef: neznámé umístění objektu %d", placement));
    e.Placement = static_cast<TLineObjPlacement>(placement);
    e.Periode = static_cast<std::int16_t>(o->ReadInteger("periode", 0, 0));
    e.Shift = static_cast<std::int16_t>(o->ReadInteger("shift", 0, 0));
    e.Instant = o->ReadBoolean("instant", 0, false);
    e.Obj = ReadXmlObject(o);
    objects.push_back(std::move(e));
  }
  FDisp = std::move(disp);
  FObjects = std::move(objects);
}

void TObjLineDef::InfoNVData(TStringList& Lines) {
  auto metres = [](float V) { return FormatNumber(V, 3, false) + " m"; };
  Lines.Add("Jméno čáry: " + FDisp.Name);
  Lines.Add("Šířka čáry: " + metres(FDisp.Width));
  Lines.Add("Délka čáry: " + metres(FDisp.Length));
  Lines.Add("Délka zahájení čáry: " + metres(FDisp.StartLength));
  Lines.Add("Délka zakončení čáry: " + metres(FDisp.EndLength));
  Lines.Add("");
  Lines.Add("Objekty: ");
  Lines.Add("   Počet objektů: " + std::to_string(FObjects.size()));
  for (int i = 0; i < FetchObjectCount(); ++i) {
    const TDefElement& e = FObjects[static_cast<std::size_t>(i)];
    InfoObject(Lines, i);
    Lines.Add("   umístění " + LinePlacementName(e.Placement));
    if (e.Placement == lopNormal) {
      Lines.Add("   perioda " + std::to_string(e.Periode));
      Lines.Add("   posunutí " + std::to_string(e.Shift));
    }
    if (e.Instant) Lines.Add("   objekt kreslen najednou");
    if (e.Obj) e.Obj->Info(Lines, false);
  }
}

}  // namespace korvi
