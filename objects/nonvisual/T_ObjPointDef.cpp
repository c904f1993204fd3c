#include "objects/nonvisual/T_ObjPointDef.h"

#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "mapview/T_MapProjection.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

std::vector<std::string> SplitItems(const std::string& Value) {
  std::vector<std::string> items;
  if (Value.empty()) return items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = Value.find(';', start);
    items.push_back(Value.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return items;
}

std::string ReplaceAll(const std::string& S, const std::string& From, const std::string& To) {
  return StringReplaceAll(S, From, To);
}

// The text of a stored decimal integer, -1 when it is none.
int ItemIndex(const std::string& Text) {
  if (Text.empty() || Text.size() > 9) return -1;
  for (char c : Text)
    if (c < '0' || c > '9') return -1;
  return std::stoi(Text);
}

}  // namespace

TGrfAttrKind AttrKindOfName(const std::string& Name) {
  TGrfAttrKind found = akNone;
  for (int k = 1; k < GrfAttrKindCount; ++k)
    if (SameText(GrfAttrDefs[static_cast<std::size_t>(k)].Name, Name)) found = static_cast<TGrfAttrKind>(k);
  return found;
}

void tObjPointDef::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 134;
  FObjects.clear();
  FParams.Clear();
  FDisp = TPointDefRec{};
}

void tObjPointDef::Assign(const Ref<IMapObject>& Source) {
  Ref<INVPointDef> def = QueryInterface<INVPointDef>(Source);
  if (!def) AssignCastError();
  TMapObject::Assign(Source);
  FDisp = def->FetchDisplay();
  std::vector<TDefElement> elements;
  for (int i = 0; i < def->FetchObjectCount(); ++i) {
    TDefElement e;
    e.Obj = def->GetObjects(i);
    elements.push_back(e);
  }
  CopyObjects(elements);
  FParams.Clear();
  // Only the valid items of each parameter are copied; the invalid ones are reported.
  for (int i = 0; i < def->GetParametersCount(); ++i) {
    const std::string name = def->GetParameterName(i);
    const TPointParamDef items = def->GetParameter(name);
    if (!items.empty()) SetParameter(name, items);
  }
}

bool tObjPointDef::ExistNVData() {
  return !FDisp.Name.empty() || FDisp.Left != 0 || FDisp.Right != 0 || FDisp.Top != 0 || FDisp.Bottom != 0 ||
         FParams.Count() > 0 || !FObjects.empty();
}

void tObjPointDef::ClearNVData() {
  // Not the new definition's sizes: a definition left out of the stored form had none.
  FDisp = TPointDefRec{};
  FDisp.Left = FDisp.Right = FDisp.Top = FDisp.Bottom = 0;
  FParams.Clear();
  FObjects.clear();
}

TPointParamDef tObjPointDef::GetParameter(const std::string& Name) {
  TPointParamDef result;
  const int line = FParams.IndexOfName(Name);
  if (line < 0) return result;
  const std::string value = FParams.ValueFromIndex(line);
  const std::string frame = "V bodové definici " + FDisp.Name;
  TGrfAttrType type = atNone;
  for (const std::string& item : SplitItems(value)) {
    const std::size_t dot = item.find('.');
    if (dot == std::string::npos) {
      MessageError(frame + " je chyba v definici parametru " + Name + " - " + item);
      continue;
    }
    const int index = ItemIndex(item.substr(0, dot));
    if (index < 0 || index >= FetchObjectCount()) {
      MessageError(frame + " nenalezen objekt v definici parametru " + Name + " - " + item);
      continue;
    }
    const TGrfAttrKind kind = AttrKindOfName(item.substr(dot + 1));
    if (kind == akNone) {
      MessageError(frame + " nenalezen atribut v definici parametru " + Name + " - " + item);
      continue;
    }
    const TGrfAttrType t = GrfAttrDefs[kind].AttrType;
    if (result.empty()) {
      type = t;
    } else if (t != type) {
      MessageError(frame + " je nesoulad typů v definici parametru " + Name + " - " + item);
      continue;
    }
    result.push_back(TPointParamItem{index, kind});
  }
  return result;
}

bool tObjPointDef::AddParameterLine(const std::string& Line) {
  if (FParams.Count() >= 0xFFFF) {
    WriteLog(mtErr, "tObjPointDef: definice má již 65535 parametrů, další nelze uložit");
    return false;
  }
  FParams.Add(Line);
  return true;
}

void tObjPointDef::SetParameter(const std::string& Name, const TPointParamDef& Value) {
  std::string text;
  for (std::size_t i = 0; i < Value.size(); ++i) {
    if (i > 0) text += ";";
    text += std::to_string(Value[i].ObjIndex) + "." + std::string(GrfAttrDefs[Value[i].AttrKind].Name);
  }
  const int line = FParams.IndexOfName(Name);
  if (Value.empty()) {
    if (line >= 0) FParams.Delete(line);
  } else if (line >= 0) {
    FParams.SetStrings(line, FParams.Names(line) + "=" + text);
  } else {
    AddParameterLine(Name + "=" + text);
  }
}

TGrfAttrType tObjPointDef::GetParameterType(const std::string& Name) {
  const TPointParamDef p = GetParameter(Name);
  return p.empty() ? atNone : GrfAttrDefs[p.front().AttrKind].AttrType;
}

void tObjPointDef::ParameterApply(const std::string& Name, const std::string& InstValue) {
  for (const TPointParamItem& i : GetParameter(Name))
    if (Ref<IGrfObject> o = GetObjects(i.ObjIndex)) o->SetAttributeByKind(i.AttrKind, TVariant(InstValue));
}

void tObjPointDef::Swapped(int Ind1, int Ind2) {
  const std::string a = std::to_string(Ind1), b = std::to_string(Ind2);
  for (int i = 0; i < FParams.Count(); ++i) {
    std::string s = FParams[i];
    for (const char* sep : {"=", ";"}) {
      const std::string mark = std::string(sep) + "XXX.";
      s = ReplaceAll(s, sep + a + ".", mark);
      s = ReplaceAll(s, sep + b + ".", sep + a + ".");
      s = ReplaceAll(s, mark, sep + b + ".");
    }
    FParams.SetStrings(i, s);
  }
}

void tObjPointDef::DeletedLast(int Count) {
  const std::string prefix = std::to_string(Count) + ".";
  for (int i = 0; i < FParams.Count(); ++i) {
    const std::string line = FParams[i];
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value;
    for (const std::string& item : SplitItems(line.substr(eq + 1))) {
      if (item.compare(0, prefix.size(), prefix) == 0) continue;
      value += (value.empty() ? "" : ";") + item;
    }
    FParams.SetStrings(i, line.substr(0, eq + 1) + value);
  }
}

TMapRectF tObjPointDef::Rect() {
  Ref<IMapProjection> pr(new TMapProjection(100, 100));
  pr->SetProjection(100, TMapCoordF{0, 0}, 100, 0);
  TMapRectF r;
  for (const TDefElement& e : FObjects)
    if (e.Obj) r = MapRectUnion(r, LinesRect(e.Obj->Contour(pr), 0));
  return r;
}

void tObjPointDef::CalcBounds() {
  const TMapRectF r = RoundMapRect(Rect());
  const double minY = std::min(r.P1.Y, r.P2.Y), maxY = std::max(r.P1.Y, r.P2.Y);
  const double minX = std::min(r.P1.X, r.P2.X), maxX = std::max(r.P1.X, r.P2.X);
  auto positive = [](double V) { return static_cast<float>(V < 0 ? 0 : V); };
  FDisp.Left = positive(maxY - DefinitionOrigin.Y);
  FDisp.Right = positive(DefinitionOrigin.Y - minY);
  FDisp.Top = positive(DefinitionOrigin.X - minX);
  FDisp.Bottom = positive(maxX - DefinitionOrigin.X);
}

void tObjPointDef::Resize(double KY, double KX) {
  TTransformation t;
  t.Zoom(DefinitionOrigin, KY, KX);
  Transform(t);
  FDisp.Left = static_cast<float>(FDisp.Left * KY);
  FDisp.Right = static_cast<float>(FDisp.Right * KY);
  FDisp.Top = static_cast<float>(FDisp.Top * KX);
  FDisp.Bottom = static_cast<float>(FDisp.Bottom * KX);
}

void tObjPointDef::Rotate90() {
  TTransformation t;
  t.Rotation(DefinitionOrigin, M_PI / 2);
  Transform(t);
  const TPointDefRec o = FDisp;
  FDisp.Left = o.Bottom;
  FDisp.Bottom = o.Right;
  FDisp.Right = o.Top;
  FDisp.Top = o.Left;
}

void tObjPointDef::Rotate180() {
  TTransformation t;
  t.Rotation(DefinitionOrigin, M_PI);
  Transform(t);
  std::swap(FDisp.Left, FDisp.Right);
  std::swap(FDisp.Top, FDisp.Bottom);
}

void tObjPointDef::Rotate270() {
  TTransformation t;
  t.Rotation(DefinitionOrigin, -M_PI / 2);
  Transform(t);
  const TPointDefRec o = FDisp;
  FDisp.Left = o.Top;
  FDisp.Top = o.Right;
  FDisp.Right = o.Bottom;
  FDisp.Bottom = o.Left;
}

void tObjPointDef::FlipHorizontal() {
  TTransformation t;
  t.Zoom(DefinitionOrigin, 1, -1);
  Transform(t);
  std::swap(FDisp.Top, FDisp.Bottom);
}

void tObjPointDef::FlipVertical() {
  TTransformation t;
  t.Zoom(DefinitionOrigin, -1, 1);
  Transform(t);
  std::swap(FDisp.Left, FDisp.Right);
}

Ref<IPilePointDef> tObjPointDef::AsPile() {
  TPileElements all;
  for (const TDefElement& e : FObjects)
    if (e.Obj)
      for (const auto& p : e.Obj->AsPileElements()) all.push_back(p);
  Ref<IPilePointDef> def = NewPilePointDef();
  def->SetDefNumber(FIdt.Number);
  def->SetElements(all);
  return def;
}

void tObjPointDef::SaveNVData(TGrfWriter& Data) {
  DropEmptyPlaces(true);
  CheckCount16(static_cast<std::size_t>(FParams.Count()), "parametry");
  Data.U8(6);
  Data.Utf16(FDisp.Name);
  Data.F32(FDisp.Left);
  Data.F32(FDisp.Right);
  Data.F32(FDisp.Top);
  Data.F32(FDisp.Bottom);
  Data.U16(static_cast<std::uint16_t>(FParams.Count()));
  for (int i = 0; i < FParams.Count(); ++i) Data.Utf16(FParams[i]);
  Data.U16(static_cast<std::uint16_t>(FObjects.size()));
  for (const TDefElement& e : FObjects) WriteObject(Data, e.Obj);
}

void tObjPointDef::LoadNVData(TGrfReader& Data) {
  const std::uint8_t version = ReadDataVersion(Data);
  if (version > 6) UnknownDataVersion(version);
  TPointDefRec disp;
  double originY = 0, originX = 0;
  if (version == 6) {
    disp.Name = ReadWide(Data);
  } else {
    disp.Name = ReadShortAnsi(Data);
    Data.Skip(1);
  }
  if (version >= 5) {
    disp.Left = Data.F32();
    disp.Right = Data.F32();
    disp.Top = Data.F32();
    disp.Bottom = Data.F32();
  } else {
    const float width = Data.F32();
    const float height = Data.F32();
    disp.Left = disp.Right = width / 2;
    disp.Top = disp.Bottom = height / 2;
    if (version == 0) {
      originY = Data.U32() / 4000000000.0;
      originX = Data.U32() / 4000000000.0;
    }
    if (version == 2 || version == 3) Data.Skip(8);
  }
  if (version == 4 || version == 5) Data.Skip(8 + 1 + 8 + 2 + 1 + 1 + 1);
  TStringList params;
  const bool shortParams = version <= 2;
  const std::size_t np = Data.Count(Data.U16(), shortParams ? 1 : 4, "tObjPointDef");
  for (std::size_t k = 0; k < np; ++k)
    params.Add(shortParams ? ReadShortAnsi(Data) : (version == 6 ? ReadWide(Data) : ReadLongAnsi(Data)));
  const std::size_t no = Data.Count(Data.U16(), 2, "tObjPointDef");
  std::vector<TDefElement> objects;
  objects.reserve(no);
  for (std::size_t k = 0; k < no; ++k) {
    TDefElement e;
    e.Obj = ReadObject(Data, version == 0 ? gdOldPointDef : gdPointDef);
    objects.push_back(std::move(e));
  }
  if (version == 0) {
    // The old form keeps the symbol normalised around a stored origin: back into metres around
    // DefinitionOrigin, the width along Y and the height along X.
    TTransformation t;
    t.Move(TMapCoordF{DefinitionOrigin.Y - originY, DefinitionOrigin.X - originX});
    t.Zoom(DefinitionOrigin, disp.Left + disp.Right, disp.Top + disp.Bottom);
    for (TDefElement& e : objects) {
      e.Obj->Transformation(t);
      e.Obj->SetDefinition(gdPointDef);
    }
  }
  FDisp = std::move(disp);
  FParams.Assign(params);
  FObjects = std::move(objects);
}

void tObjPointDef::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> def = Node->Write("point-def", TVariant::Null(), "definice bodu");
  def->WriteInteger("ver", 1, "verze");
  def->WriteStr("name", FDisp.Name, "název");
  def->Write("left", TVariant(DefSizeText(FDisp.Left)), "levá šířka");
  def->Write("right", TVariant(DefSizeText(FDisp.Right)), "pravá šířka");
  def->Write("top", TVariant(DefSizeText(FDisp.Top)), "horní výška");
  def->Write("bottom", TVariant(DefSizeText(FDisp.Bottom)), "dolní výška");
  if (FParams.Count() > 0) {
    Ref<IXmlNode> params = def->Write("parameters", TVariant::Null(), "parametry");
    for (int i = 0; i < FParams.Count(); ++i) {
      const std::string name = FParams.Names(i);
      // A parameter whose name cannot be an element name would be lost in the XML text.
      if (!IsXmlName(name)) throw EGrfDataError("parametr \"" + name + "\" nelze zapsat do XML");
      params->WriteStr(name, FParams.ValueFromIndex(i));
    }
  }
  int count = 0;
  for (const TDefElement& e : FObjects) count += e.Obj ? 1 : 0;
  def->WriteInteger("object-count", count, "počet objektů");
  int n = 0;
  for (const TDefElement& e : FObjects) {
    if (!e.Obj) continue;
    WriteXmlObject(def->Write("object", TVariant::Null(), "objekt č. " + std::to_string(++n)), e.Obj);
  }
}

void tObjPointDef::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> def = Node->Find("point-def", 0);
  if (!def || def->ReadInteger("ver", 0, 0) != 1) return;
  const TPointDefRec cleared;
  TPointDefRec disp;
  disp.Name = def->ReadStr("name", 0, cleared.Name);
  disp.Left = DefSizeOf(def, "left", cleared.Left);
  disp.Right = DefSizeOf(def, "right", cleared.Right);
  disp.Top = DefSizeOf(def, "top", cleared.Top);
  disp.Bottom = DefSizeOf(def, "bottom", cleared.Bottom);
  TStringList params;
  if (Ref<IXmlNode> p = def->Find("parameters", 0))
    for (int i = 0; i < p->ChildCount(); ++i) {
      Ref<IXmlNode> c = p->GetChildNodes(i);
      params.Add(c->Name() + "=" + VarToStr(c->Value()));
    }
  std::vector<TDefElement> objects;
  for (const Ref<IXmlNode>& o : XmlObjects(def, def->ReadInteger("object-count", 0, 0))) {
    TDefElement e;
    e.Obj = ReadXmlObject(o);
    objects.push_back(std::move(e));
  }
  FDisp = std::move(disp);
  FParams.Assign(params);
  FObjects = std::move(objects);
}

void tObjPointDef::InfoNVData(TStringList& Lines) {
  Lines.Add("Jméno definice: " + FDisp.Name);
  Lines.Add("Rozměry definice: " + Format("%0.3f x %0.3f m", static_cast<double>(GetDefWidth()),
                                          static_cast<double>(GetDefHeight())));
  if (FParams.Count() > 0) {
    Lines.Add("");
    Lines.Add("Parametry:");
    for (int i = 0; i < FParams.Count(); ++i) Lines.Add("   " + std::to_string(i + 1) + ": " + FParams[i]);
  }
  Lines.Add("");
  Lines.Add("Objekty: ");
  Lines.Add("   Počet objektů: " + std::to_string(FObjects.size()));
  for (int i = 0; i < FetchObjectCount(); ++i) {
    InfoObject(Lines, i);
    if (const Ref<IGrfObject>& o = FObjects[static_cast<std::size_t>(i)].Obj) o->Info(Lines, false);
  }
}

}  // namespace korvi
