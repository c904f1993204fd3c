#include "objects/nonvisual/T_ObjStyles.h"

#include "base/T_GrfObject.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_ObjFactory.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

int CompareStyle(const TStyleRec& Rec, const std::string& Name, TGrfKind Kind) {
  const int c = CompareText(Rec.Name, Name);
  if (c != 0) return c;
  const TGrfKind k = Rec.StyleObj ? Rec.StyleObj->Kind() : 0;
  return k < Kind ? -1 : (k > Kind ? 1 : 0);
}

bool InKinds(TGrfKind Kind) { return Kind >= 1 && Kind <= 9; }

}  // namespace

TGrfAttrs DisplayAttrs(const Ref<IGrfObject>& Obj) {
  TGrfAttrs out;
  if (!Obj) return out;
  for (const TGrfAttr& a : Obj->GetAttributes())
    if (GrfAttrDefs[a.Kind].AttrFamily == afDisplay) out.push_back(a);
  return out;
}

void tObjStyles::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 132;
  FStyles.clear();
  FCount = 0;
  ForgetAttrs();
}

void tObjStyles::Assign(const Ref<IMapObject>& Source) {
  Ref<INVStyles> src = QueryInterface<INVStyles>(Source);
  if (!src) AssignCastError();
  TMapObject::Assign(Source);
  TStylesRec styles;
  for (int i = 0; i < src->StyleCount(); ++i) styles.push_back(src->GetStyleRec(i));
  FStyles = std::move(styles);
  FCount = static_cast<std::int32_t>(FStyles.size());
  ForgetAttrs();
}

int tObjStyles::Find(const std::string& Name, TGrfKind Kind) {
  if (FFound.Known && FFound.Kind == Kind && FFound.Name == Name) return FFound.Index;
  int found = -1;
  int lo = 0, hi = FCount - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareStyle(FStyles[static_cast<std::size_t>(mid)], Name, Kind);
    if (c == 0) {
      found = mid;
      break;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  FFound.Known = true;
  FFound.Kind = Kind;
  FFound.Name = Name;
  FFound.Index = found;
  return found;
}

TStyleRec tObjStyles::StyleFind(const std::string& Name, TGrfKind Kind) {
  const int i = Find(Name, Kind);
  return i < 0 ? TStyleRec{} : FStyles[static_cast<std::size_t>(i)];
}

bool tObjStyles::StyleApply(const std::string& Name, const Ref<IGrfObject>& Obj) {
  if (Name.empty() || !Obj) return true;
  const TGrfKind kind = Obj->Kind();
  const int i = Find(Name, kind);
  if (i < 0) {
    Obj->ClearDisplay();
    Obj->SetLabelDisplay(DefaultLabelDisplay());
    return false;
  }
  const Ref<IGrfObject>& sample = FStyles[static_cast<std::size_t>(i)].StyleObj;
  if (!InKinds(kind)) {
    MessageError("StyleApply: unknown kind " + std::to_string(kind));
  } else if (kind != 8) {
    for (const TGrfAttr& a : DisplayAttrs(sample)) Obj->SetAttributeByKind(a.Kind, a.Value);
  }
  Obj->SetLabelDisplay(sample->LabelDisplay());
  return true;
}

bool tObjStyles::StyleAttrs(const std::string& Name, TGrfKind Kind, TGrfAttrs& Attrs) {
  const std::shared_ptr<const TGrfAttrs> kept = StyleAttrsShared(Name, Kind);
  if (!kept) return false;
  Attrs = *kept;
  return true;
}

std::shared_ptr<const TGrfAttrs> tObjStyles::StyleAttrsShared(const std::string& Name, TGrfKind Kind) {
  const int i = Find(Name, Kind);
  if (i < 0) return nullptr;
  const std::size_t at = static_cast<std::size_t>(i);
  const Ref<IGrfObject>& sample = FStyles[at].StyleObj;
  if (FAttrsKept.size() != FStyles.size()) FAttrsKept.assign(FStyles.size(), TAttrsKept{});
  TAttrsKept& kept = FAttrsKept[at];
  if (kept.Attrs && kept.Sample == sample.get()) return kept.Attrs;
  auto attrs = std::make_shared<TGrfAttrs>();
  if (sample)
    for (const TGrfAttr& a : sample->GetAttributes()) {
      const TGrfAttrFamily f = GrfAttrDefs[a.Kind].AttrFamily;
      if (f == afDisplay || f == afCrossOut || f == afLabelDisplay || f == afStyleDisplay) attrs->push_back(a);
    }
  kept = TAttrsKept{sample.get(), attrs};
  return attrs;
}

bool tObjStyles::StyleApplyDisp(const std::string& Name, TGrfKind Kind, TGrfAttrs& Disp) {
  if (Name.empty()) return true;
  if (!InKinds(Kind)) {
    MessageError("StyleApplyDisp: unknown kind " + std::to_string(Kind));
    return false;
  }
  const int i = Find(Name, Kind);
  if (Kind == 8) return i >= 0;
  if (i >= 0) {
    Disp = DisplayAttrs(FStyles[static_cast<std::size_t>(i)].StyleObj);
    return true;
  }
  Disp = DisplayAttrs(QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind)));
  return false;
}

bool tObjStyles::StyleApplyCrossOut(const std::string& Name, TGrfKind Kind, TCrossOut& Rec) {
  if (Name.empty()) return true;
  const int i = Find(Name, Kind);
  Rec = i >= 0 ? FStyles[static_cast<std::size_t>(i)].StyleObj->CrossOut() : DefaultCrossOut();
  return i >= 0;
}

bool tObjStyles::StyleApplyLabelDisp(const std::string& Name, TGrfKind Kind, TTextCfg& Rec) {
  if (Name.empty()) return true;
  const int i = Find(Name, Kind);
  Rec = i >= 0 ? FStyles[static_cast<std::size_t>(i)].StyleObj->LabelDisplay() : DefaultLabelDisplay();
  return i >= 0;
}

void tObjStyles::StyleWrite(const std::string& Name, const std::string& Description, const Ref<IGrfObject>& Sample) {
  if (!Sample) {
    MessageError("StyleWrite: Object is nil");
    return;
  }
  // A style keeps only what is display.
  Sample->ClearDescription();
  Sample->AppDataClear();
  Sample->StylesClear();
  Sample->SetTableExtDbCount(0);
  Sample->IdtHistoryClear();
  Sample->SetDefinition(gdStyle);
  const TGrfKind kind = Sample->Kind();
  const int i = Find(Name, kind);
  // The sample may be the one kept before, changed in place.
  ForgetAttrs();
  if (i >= 0) {
    FStyles[static_cast<std::size_t>(i)].Description = Description;
    FStyles[static_cast<std::size_t>(i)].StyleObj = Sample;
    return;
  }
  if (FCount >= static_cast<std::int32_t>(FStyles.size())) FStyles.resize(std::max<std::size_t>(10, FStyles.size() * 2));
  std::size_t k = static_cast<std::size_t>(FCount);
  FStyles[k] = TStyleRec{Name, Description, Sample};
  ++FCount;
  while (k > 0) {
    const int c = CompareStyle(FStyles[k - 1], Name, kind);
    if (c <= 0) break;
    std::swap(FStyles[k - 1], FStyles[k]);
    --k;
  }
}

void tObjStyles::StyleDelete(const std::string& Name, TGrfKind Kind) {
  const int i = Find(Name, Kind);
  if (i < 0) return;
  ForgetAttrs();
  for (int k = i; k < FCount - 1; ++k) FStyles[static_cast<std::size_t>(k)] = std::move(FStyles[static_cast<std::size_t>(k + 1)]);
  --FCount;
  FStyles[static_cast<std::size_t>(FCount)] = TStyleRec{};
}

Ref<IGrfObject> tObjStyles::NewSample(TGrfKind Kind) {
  Ref<IGrfObject> obj = InKinds(Kind) ? QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind)) : nullptr;
  if (!obj) throw EGrfDataError(Format("styl druhu %d nelze vytvořit", static_cast<int>(Kind)));
  obj->SetVersion(FVersion);
  obj->SetDefinition(gdStyle);
  return obj;
}

void tObjStyles::SaveNVData(TGrfWriter& Data) {
  Data.U8(2);
  Data.I32(FCount);
  for (int i = 0; i < FCount; ++i) {
    const TStyleRec& s = FStyles[static_cast<std::size_t>(i)];
    Data.Utf16(s.Name);
    Data.Utf16(s.Description);
    Data.U8(s.StyleObj->Kind());
    s.StyleObj->SaveDisplay(Data);
    s.StyleObj->SaveLabelDisplay(Data);
  }
}

void tObjStyles::LoadNVData(TGrfReader& Data) {
  const std::uint8_t version = ReadDataVersion(Data);
  if (version > 2) UnknownDataVersion(version);
  const std::size_t n = version == 0 ? Data.Count(Data.U16(), 3, "tObjStyles") : Data.Count(Data.I32(), 9, "tObjStyles");
  TStylesRec styles;
  styles.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    TStyleRec s;
    if (version == 0) {
      s.Name = ReadShortAnsi(Data);
      s.Description = ReadShortAnsi(Data);
    } else if (version == 1) {
      s.Name = ReadLongAnsi(Data);
      s.Description = ReadLongAnsi(Data);
    } else {
      s.Name = ReadWide(Data);
      s.Description = ReadWide(Data);
    }
    s.StyleObj = NewSample(Data.U8());
    s.StyleObj->LoadDisplay(Data);
    if (version >= 1) s.StyleObj->LoadLabelDisplay(Data);
    styles.push_back(std::move(s));
  }
  FStyles = std::move(styles);
  FCount = static_cast<std::int32_t>(FStyles.size());
  ForgetAttrs();
}

void tObjStyles::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> styles = Node->Write("styles", TVariant::Null(), "styly");
  styles->WriteInteger("Count", FCount, "počet");
  for (int i = 0; i < FCount; ++i) {
    const TStyleRec& s = FStyles[static_cast<std::size_t>(i)];
    Ref<IXmlNode> st = styles->Write("style", TVariant::Null(), "styl č. " + std::to_string(i + 1));
    st->WriteStr("name", s.Name, "název");
    st->WriteStr("description", s.Description, "popis");
    st->WriteInteger("kind", s.StyleObj->Kind(), "druh", GrfKindName(s.StyleObj->Kind()));
    s.StyleObj->SaveDisplayXML(st);
  }
}

void tObjStyles::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> styles = Node->Find("styles", 0);
  if (!styles) return;
  const std::vector<Ref<IXmlNode>> items = XmlChildrenNamed(styles, "style");
  const std::int64_t count = styles->ReadInteger("Count", 0, 0);
  if (count > static_cast<std::int64_t>(items.size()))
    throw EGrfDataError(Format("tObjStyles: počet stylů %d neodpovídá popisu (%d)", count,
                               static_cast<std::int64_t>(items.size())));
  TStylesRec list;
  for (std::int64_t i = 0; i < count; ++i) {
    const Ref<IXmlNode>& st = items[static_cast<std::size_t>(i)];
    TStyleRec s;
    s.Name = st->ReadStr("name", 0, "");
    s.Description = st->ReadStr("description", 0, "");
    const std::int64_t kind = st->ReadInteger("kind", 0, 0);
    s.StyleObj = NewSample(kind >= 1 && kind <= 9 ? static_cast<TGrfKind>(kind) : 0);
    s.StyleObj->LoadDisplayXML(st);
    list.push_back(std::move(s));
  }
  FStyles = std::move(list);
  FCount = static_cast<std::int32_t>(FStyles.size());
  ForgetAttrs();
}

void tObjStyles::InfoNVData(TStringList& Lines) {
  Lines.Add("Počet stylů: " + std::to_string(FCount));
  for (int i = 0; i < FCount; ++i) {
    const TStyleRec& s = FStyles[static_cast<std::size_t>(i)];
    Lines.Add("");
    Lines.Add("Styl: " + s.Name + " - " + s.Description + " (" + GrfKindName(s.StyleObj->Kind()) + ")");
    s.StyleObj->Info(Lines, false);
  }
}

}  // namespace korvi
