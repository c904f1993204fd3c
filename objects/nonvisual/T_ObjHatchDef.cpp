#include "objects/nonvisual/T_ObjHatchDef.h"

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "rtl/Format.h"

namespace korvi {

void TObjHatchDef::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 136;
  FDisp = THatchDefRec{};
  FObjects.clear();
}

void TObjHatchDef::Assign(const Ref<IMapObject>& Source) {
  Ref<INVHatchDef> src = QueryInterface<INVHatchDef>(Source);
  if (!src) AssignCastError();
  TMapObject::Assign(Source);
  FDisp = src->FetchDisplay();
  std::vector<TDefElement> elements;
  for (int i = 0; i < src->FetchObjectCount(); ++i) {
    const THatchDefObject r = src->GetObjectRec(i);
    TDefElement e;
    e.Obj = r.Obj;
    e.YInfinity = r.YInfinity;
    e.XInfinity = r.XInfinity;
    elements.push_back(e);
  }
  CopyObjects(elements);
}

bool TObjHatchDef::ExistNVData() {
  return !FDisp.Name.empty() || FDisp.Width != 0 || FDisp.Height != 0 || FDisp.Angle != 0 || !FObjects.empty();
}

void TObjHatchDef::ClearNVData() {
  // Not the new definition's sizes: a definition left out of the stored form had none.
  FDisp = THatchDefRec{};
  FDisp.Width = FDisp.Height = FDisp.Angle = 0;
  FObjects.clear();
}

THatchDefObject TObjHatchDef::GetObjectRec(int Ind) {
  const TDefElement& e = At(Ind);
  return THatchDefObject{e.YInfinity, e.XInfinity, e.Obj};
}

void TObjHatchDef::MapTile(TMapCoordF (*Map)(double Y, double X, double W, double H)) {
  const double w = FDisp.Width, h = FDisp.Height;
  if (w == 0 || h == 0) return;
  const TMapCoordF o = DefinitionOrigin;
  auto at = [&](const TMapCoordF& Rel) { return TMapCoordF{o.Y + Rel.Y, o.X + Rel.X}; };
  TTransformation t;
  t.Match(at({0, 0}), at({w, 0}), at({0, h}), at(Map(0, 0, w, h)), at(Map(w, 0, w, h)), at(Map(0, h, w, h)));
  Transform(t);
}

void TObjHatchDef::Resize(double KY, double KX) {
  TTransformation t;
  t.Zoom(DefinitionOrigin, KY, KX);
  Transform(t);
  FDisp.Width = static_cast<float>(FDisp.Width * KY);
  FDisp.Height = static_cast<float>(FDisp.Height * KX);
}

void TObjHatchDef::Rotate90() {
  MapTile([](double Y, double X, double W, double) { return TMapCoordF{X, W - Y}; });
  std::swap(FDisp.Width, FDisp.Height);
}

void TObjHatchDef::Rotate180() {
  MapTile([](double Y, double X, double W, double H) { return TMapCoordF{W - Y, H - X}; });
}

void TObjHatchDef::Rotate270() {
  MapTile([](double Y, double X, double, double H) { return TMapCoordF{H - X, Y}; });
  std::swap(FDisp.Width, FDisp.Height);
}

void TObjHatchDef::FlipHorizontal() {
  MapTile([](double Y, double X, double, double H) { return TMapCoordF{Y, H - X}; });
}

void TObjHatchDef::FlipVertical() {
  MapTile([](double Y, double X, double W, double) { return TMapCoordF{W - Y, X}; });
}

void TObjHatchDef::SaveNVData(TGrfWriter& Data) {
  DropEmptyPlaces(false);
  Data.U8(3);
  Data.Utf16(FDisp.Name);
  Data.F32(FDisp.Width);
  Data.F32(FDisp.Height);
  Data.F32(FDisp.Angle);
  Data.I32(static_cast<std::int32_t>(FObjects.size()));
  for (const TDefElement& e : FObjects) {
    Data.U8(e.YInfinity ? 1 : 0);
    Data.U8(e.XInfinity ? 1 : 0);
    WriteObject(Data, e.Obj);
  }
}

void TObjHatchDef::LoadNVData(TGrfReader& Data) {
  const std::uint8_t version = ReadDataVersion(Data);
  if (version > 3) UnknownDataVersion(version);
  THatchDefRec disp;
  if (version == 3) {
    disp.Name = ReadWide(Data);
  } else {
    disp.Name = ReadShortAnsi(Data);
    Data.Skip(1);
  }
  disp.Width = Data.F32();
  disp.Height = Data.F32();
  disp.Angle = Data.F32();
  if (version == 1) Data.Skip(8);
  if (version == 2) Data.Skip(8 + 1 + 8 + 4 + 1 + 2 + 1 + 1 + 9);
  const std::size_t n = Data.Count(Data.I32(), version == 3 ? 4 : 5, "TObjHatchDef");
  std::vector<TDefElement> objects;
  objects.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    TDefElement e;
    e.YInfinity = Data.U8() != 0;
    e.XInfinity = Data.U8() != 0;
    if (version < 3) Data.Skip(1);
    e.Obj = ReadObject(Data, gdHatchDef);
    objects.push_back(std::move(e));
  }
  FDisp = std::move(disp);
  FObjects = std::move(objects);
}

void TObjHatchDef::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> def = Node->Write("hatch-def", TVariant::Null(), "definice šrafy");
  def->WriteStr("name", FDisp.Name, "název");
  def->Write("width", TVariant(DefSizeText(FDisp.Width)), "šířka");
  def->Write("height", TVariant(DefSizeText(FDisp.Height)), "výška");
  def->Write("angle", TVariant(DefSizeText(FDisp.Angle)), "natočení", AngleToStr(afDeg, 1, true, FDisp.Angle));
  int count = 0;
  for (const TDefElement& e : FObjects) count += e.Obj ? 1 : 0;
  def->WriteInteger("object-count", count, "počet objektů");
  int n = 0;
  for (const TDefElement& e : FObjects) {
    if (!e.Obj) continue;
    Ref<IXmlNode> o = def->Write("object", TVariant::Null(), "objekt č. " + std::to_string(++n));
    o->WriteBoolean("y-infinity", e.YInfinity, "nekonečnost v y");
    o->WriteBoolean("x-infinity", e.XInfinity, "nekonečnost v x");
    WriteXmlObject(o, e.Obj);
  }
}

void TObjHatchDef::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> def = Node->Find("hatch-def", 0);
  if (!def) return;
  const THatchDefRec cleared;
  THatchDefRec disp;
  disp.Name = def->ReadStr("name", 0, "");
  disp.Width = DefSizeOf(def, "width", cleared.Width);
  disp.Height = DefSizeOf(def, "height", cleared.Height);
  disp.Angle = DefSizeOf(def, "angle", cleared.Angle);
  std::vector<TDefElement> objects;
  for (const Ref<IXmlNode>& o : XmlObjects(def, def->ReadInteger("object-count", 0, 0))) {
    TDefElement e;
    e.YInfinity = o->ReadBoolean("y-infinity", 0, false);
    e.XInfinity = o->ReadBoolean("x-infinity", 0, false);
    e.Obj = ReadXmlObject(o);
    objects.push_back(std::move(e));
  }
  FDisp = std::move(disp);
  FObjects = std::move(objects);
}

void TObjHatchDef::InfoNVData(TStringList& Lines) {
  Lines.Add("Jméno šrafy: " + FDisp.Name);
  Lines.Add("Šířka šrafy: " + FormatNumber(FDisp.Width, 3, false) + " m");
  Lines.Add("Výška šrafy: " + FormatNumber(FDisp.Height, 3, false) + " m");
  Lines.Add("Natočení šrafy: " + AngleToStr(afDeg, 1, true, FDisp.Angle));
  Lines.Add("");
  Lines.Add("Objekty: ");
  Lines.Add("   Počet objektů: " + std::to_string(FObjects.size()));
  for (int i = 0; i < FetchObjectCount(); ++i) {
    const TDefElement& e = FObjects[static_cast<std::size_t>(i)];
    InfoObject(Lines, i);
    if (e.YInfinity) Lines.Add("   protáhnout objekt do nekonečna v ose Y");
    if (e.XInfinity) Lines.Add("   protáhnout objekt do nekonečna v ose X");
    if (e.Obj) e.Obj->Info(Lines, false);
  }
}

}  // namespace korvi
