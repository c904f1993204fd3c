#include "objects/T_ObjGroup.h"

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/T_Common.h"
#include "base/T_Xml.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_PileElement.h"

namespace korvi {

namespace {
// The nesting of the group being read on this thread: hostile data must not recurse without end.
thread_local int ReadDepth = 0;

struct TDepth {
  TDepth() {
    if (++ReadDepth > GroupMaxDepth) {
      --ReadDepth;
      throw EGrfDataError("skupiny jsou vnořeny hlouběji než " + std::to_string(GroupMaxDepth) + " úrovní");
    }
  }
  ~TDepth() { --ReadDepth; }
};

Ref<IGrfObject> NewMember(std::int64_t Kind) {
  if (Kind < 1 || Kind > 9) throw EGrfDataError("neznámý druh objektu skupiny (" + std::to_string(Kind) + ")");
  Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(Kind)));
  if (!o) throw EGrfDataError("neznámý druh objektu skupiny (" + std::to_string(Kind) + ")");
  return o;
}
}  // namespace

tObjGroup::tObjGroup() { Clear(); }

void tObjGroup::Clear() {
  TGrfObject::Clear();
  FIdt.Kind = 8;
}

void tObjGroup::ClearDescription() {
  FObjects.clear();
  FCount = 0;
}

void tObjGroup::Assign(const Ref<IMapObject>& Source) {
  TGrfObject::Assign(Source);
  FIdt.Kind = 8;
  Ref<IGrfGroup> src = AssignSource<IGrfGroup>(this, Source);
  if (!src) return;
  const std::vector<Ref<IGrfObject>> m = src->Members();
  FObjects.assign(m.size(), nullptr);
  FCount = m.size();
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i]) FObjects[i] = m[i]->DuplicateGrf();
  FOwn = src->OwnAttribs();
}

void tObjGroup::Prepare(const Ref<IGrfObject>& Obj) {
  Obj->SetDefinition(gdGroup);
  Obj->SetLayerType(FLayerType);
  Obj->SetTable(FTable);
}

void tObjGroup::Grow() {
  if (FCount < FObjects.size()) return;
  FObjects.resize(std::max<std::size_t>(16, 2 * FObjects.size()));
}

void tObjGroup::ObjectAdd(const Ref<IGrfObjectCore>& Obj) {
  Ref<IGrfObject> g = QueryInterface<IGrfObject>(Obj);
  if (!g) return;
  Grow();
  FObjects[FCount++] = g;
  Prepare(g);
}

Ref<IGrfObjectCore> tObjGroup::Objects(int Index) { return Ref<IGrfObjectCore>(Member(Index)); }

std::vector<Ref<IGrfObject>> tObjGroup::Members() {
  if (FObjects.size() != FCount) FObjects.resize(FCount);
  return FObjects;
}

void tObjGroup::SetMembers(const std::vector<Ref<IGrfObject>>& Value) {
  FObjects = Value;
  FCount = Value.size();
  Each([&](const Ref<IGrfObject>& o) { Prepare(o); });
}

void tObjGroup::SetObjectCount(int Value) {
  if (Value < 0) {
    WriteLogFmt(mtErr, "%s: Index out of bounds in SetObjectCount (%d)", ClassName(), Value);
    return;
  }
  FCount = static_cast<std::size_t>(Value);
  FObjects.resize(FCount);
}

Ref<IGrfObject> tObjGroup::Member(int Index) {
  return Index >= 0 && static_cast<std::size_t>(Index) < FCount ? FObjects[static_cast<std::size_t>(Index)] : nullptr;
}

void tObjGroup::SetMember(int Index, const Ref<IGrfObject>& Obj) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= FCount) {
    WriteLogFmt(mtErr, "%s: Index out of bounds in SetMember (%d)", ClassName(), Index);
    return;
  }
  FObjects[static_cast<std::size_t>(Index)] = Obj;
  if (Obj) Prepare(Obj);
}

void tObjGroup::SetOwnAttribs(const TOwnAttribs& Value) { MergeOwnAttribs(FOwn, Value, FDefinition == gdObject); }

void tObjGroup::ObjectInsert(const Ref<IGrfObject>& Obj, int Ind) {
  if (Ind < 0 || static_cast<std::size_t>(Ind) > FCount || !Obj) {
    WriteLogFmt(mtErr, "%s: Index out of bounds in ObjectInsert (%d)", ClassName(), Ind);
    return;
  }
  Grow();
  for (std::size_t i = FCount; i > static_cast<std::size_t>(Ind); --i) FObjects[i] = FObjects[i - 1];
  FObjects[static_cast<std::size_t>(Ind)] = Obj;
  ++FCount;
  Prepare(Obj);
}

void tObjGroup::ObjectDelete(int Ind) {
  if (Ind < 0 || static_cast<std::size_t>(Ind) >= FCount) {
    WriteLogFmt(mtErr, "%s: Index out of bounds in ObjectDelete (%d)", ClassName(), Ind);
    return;
  }
  for (std::size_t i = static_cast<std::size_t>(Ind); i + 1 < FCount; ++i) FObjects[i] = FObjects[i + 1];
  --FCount;
  FObjects[FCount] = nullptr;
}

void tObjGroup::ObjectSwap(int Ind1, int Ind2) {
  const int n = static_cast<int>(FCount);
  if (Ind1 < 0 || Ind1 >= n || Ind2 < 0 || Ind2 >= n) {
    WriteLogFmt(mtErr, "%s: Index out of bounds in ObjectSwap (%d/%d)", ClassName(), Ind1, Ind2);
    return;
  }
  std::swap(FObjects[static_cast<std::size_t>(Ind1)], FObjects[static_cast<std::size_t>(Ind2)]);
}

void tObjGroup::ObjectBringTo(int Ind1, int Ind2) {
  if (Ind1 == Ind2) return;
  const int n = static_cast<int>(FCount);
  if (Ind1 < 0 || Ind1 >= n || Ind2 < 0 || Ind2 >= n) {
    WriteLogFmt(mtErr, "%s: Index out of bounds in ObjectBringTo (%d/%d)", ClassName(), Ind1, Ind2);
    return;
  }
  const int step = Ind2 > Ind1 ? 1 : -1;
  for (int i = Ind1; i != Ind2; i += step)
    std::swap(FObjects[static_cast<std::size_t>(i)], FObjects[static_cast<std::size_t>(i + step)]);
}

int tObjGroup::ObjectFind(const TGrfIdt& Idt) {
  for (std::size_t i = 0; i < FCount; ++i)
    if (FObjects[i] && SameGrfIdt(FObjects[i]->Idt(), Idt)) return static_cast<int>(i);
  return -1;
}

void tObjGroup::Reduce(bool ElementsConstruct, double LineMaxResize, double AreaMaxResize) {
  Each([&](const Ref<IGrfObject>& o) {
    if (Ref<IGrfLine> l = QueryInterface<IGrfLine>(o))
      l->Reduce(ElementsConstruct, LineMaxResize);
    else if (Ref<IGrfArea> a = QueryInterface<IGrfArea>(o))
      a->Reduce(ElementsConstruct, AreaMaxResize);
    else if (Ref<IGrfGroup> g = QueryInterface<IGrfGroup>(o))
      g->Reduce(ElementsConstruct, LineMaxResize, AreaMaxResize);
  });
}

void tObjGroup::ChangeDefs(void* Cookie, bool& Abort, const TGrfObjChanDefs& CallBack) {
  for (std::size_t i = 0; i < FCount && !Abort; ++i)
    if (Ref<IObjDefsUser> u = QueryInterface<IObjDefsUser>(FObjects[i])) u->ChangeDefs(Cookie, Abort, CallBack);
}

void tObjGroup::PutLayerType(TLayerType Value) {
  TGrfObject::PutLayerType(Value);
  Each([&](const Ref<IGrfObject>& o) { o->SetLayerType(Value); });
}

void tObjGroup::PutTable(const TJivFullName& Value) {
  TGrfObject::PutTable(Value);
  Each([&](const Ref<IGrfObject>& o) { o->SetTable(Value); });
}

bool tObjGroup::ExistDescription() {
  bool any = false;
  Each([&](const Ref<IGrfObject>&) { any = true; });
  return any;
}

// ---------------------------------------------------------------------------------------------
// Attributes and styles

TGrfAttrKinds tObjGroup::AttrKinds() {
  TGrfAttrKinds s = MakeAttrKinds({akStyle});
  AddAttrKindRange(s, akGroupOwnOutlineWidth, akGroupTextAdaptation);
  AddAttrKindRange(s, akCrossOutKind, akLabelVertJustification);
  AddAttrKindRange(s, akLabelMoveY, akLabelOpacity);
  return s;
}

TVariant tObjGroup::GetAttributeByKind(TGrfAttrKind Kind) {
  if (Kind < akGroupOwnOutlineWidth || Kind > akGroupTextAdaptation) return TGrfObject::GetAttributeByKind(Kind);
  TOwnAttribs own = FOwn;
  if (FAttributeApplyStyle) {
    std::string name;
    if (const auto attrs = StyleAttrs(AttributeDrawCfg(), name))
      for (const auto& a : *attrs)
        if (a.Kind >= akGroupOwnOutlineWidth && a.Kind <= akGroupTextAdaptation)
          SetOwnAttr(own, a.Kind - akGroupOwnOutlineWidth, a.Value);
  }
  return GetOwnAttr(own, Kind - akGroupOwnOutlineWidth);
}

void tObjGroup::SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) {
  if (Kind >= akGroupOwnOutlineWidth && Kind <= akGroupTextAdaptation) {
    SetOwnAttr(FOwn, Kind - akGroupOwnOutlineWidth, Value);
    return;
  }
  TGrfObject::SetAttributeByKind(Kind, Value);
}

void tObjGroup::SetStyle(std::int32_t Theme, const std::string& Value) {
  Each([&](const Ref<IGrfObject>& o) { o->SetStyle(Theme, Value); });
}

void tObjGroup::SetStyles(const TGrfStyles& Value) {
  Each([&](const Ref<IGrfObject>& o) { o->SetStyles(Value); });
}

void tObjGroup::LoadAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section,
                               const TGrfAttrFamilies& Families) {
  Each([&](const Ref<IGrfObject>& o) { o->LoadAttributes(Cfg, Section, Families); });
}

void tObjGroup::SaveAttributes(const Ref<ICfgStorage>& Cfg, const std::string& Section) {
  Each([&](const Ref<IGrfObject>& o) { o->SaveAttributes(Cfg, Section); });
}

// ---------------------------------------------------------------------------------------------
// Stored parts

void tObjGroup::SaveDisplay(TGrfWriter& W) {
  W.U8(0);
  WriteOwnAttribs(W, FOwn);
}

void tObjGroup::LoadDisplay(TGrfReader& R) {
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver != 0) throw EGrfDataError("neznámá verze zobrazovacích atributů (" + std::to_string(ver) + ")");
  FOwn = ReadOwnAttribs(R);
}

void tObjGroup::SaveDescription(TGrfWriter& W) {
  std::uint32_t n = 0;
  Each([&](const Ref<IGrfObject>&) { ++n; });
  W.U8(0);
  W.U32(n);
  Each([&](const Ref<IGrfObject>& o) {
    W.U8(o->Kind());
    o->SetVersion(GrfCurrentVersion());
    o->SaveToDataDyn(W);
  });
}

void tObjGroup::LoadDescription(TGrfReader& R) {
  const TDepth depth;
  const std::uint8_t ver = ReadPartVersion(R);
  if (ver != 0) throw EGrfDataError("neznámá verze popisu objektů (" + std::to_string(ver) + ")");
  // Every member holds at least its kind byte and the end tag.
  const std::size_t n = R.Count(R.U32(), 2, "objekty skupiny");
  std::vector<Ref<IGrfObject>> members;
  members.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Ref<IGrfObject> o = NewMember(R.U8());
    o->SetVersion(FVersion);
    o->LoadFromDataDyn(R);
    o->SetDefinition(gdGroup);
    members.push_back(o);
  }
  FObjects = std::move(members);
  FCount = FObjects.size();
}

void tObjGroup::SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Write("description", TVariant::Null(), "grafický popis");
  if (!desc) return;
  std::int64_t n = 0;
  Each([&](const Ref<IGrfObject>&) { ++n; });
  desc->WriteInteger("object-count", n, "počet objektů");
  int i = 0;
  Each([&](const Ref<IGrfObject>& o) {
    Ref<IXmlNode> node = desc->Write("object", TVariant(""), "objekt č. " + std::to_string(++i));
    if (!node) return;
    node->WriteInteger("kind", o->Kind(), "druh", GrfKindName(o->Kind()));
    o->SaveToXMLDyn(node);
  });
}

void tObjGroup::LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) {
  Ref<IXmlNode> desc = ObjNode->Find("description", 0);
  if (!desc) return;
  const TDepth depth;
  const std::size_t count = XmlCount(desc->ReadInteger("object-count", 0, 0), "object-count");
  // A count beyond the "object" children adds no empty places.
  const std::vector<Ref<IXmlNode>> nodes = XmlChildrenNamed(desc, "object");
  std::vector<Ref<IGrfObject>> members;
  for (std::size_t i = 0; i < count && i < nodes.size(); ++i) {
    const Ref<IXmlNode>& node = nodes[i];
    Ref<IGrfObject> o = NewMember(node->ReadInteger("kind", 0, 0));
    o->LoadFromXMLDyn(node);
    // A member is a member of a group whichever form it came from.
    o->SetDefinition(gdGroup);
    members.push_back(o);
  }
  FObjects = std::move(members);
  FCount = FObjects.size();
}

void tObjGroup::InfoDisplay(TStringList& L) {
  L.Add("Vlastní atributy:");
  OwnAttribsToStrings(FOwn, L);
}

void tObjGroup::InfoDescription(TStringList& L) {
  L.BeginUpdate();
  L.Add("<b>Objekty</b>");
  L.Add(" Počet objektů: " + std::to_string(FCount));
  for (std::size_t i = 0; i < FCount; ++i) {
    if (!FObjects[i]) continue;
    L.Add("");
    L.Add("Objekt č. " + std::to_string(i + 1) + " druh " + GrfKindName(FObjects[i]->Kind()));
    FObjects[i]->Info(L, false);
  }
  L.EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Geometry

TMapRectF tObjGroup::Rect(float Angle) {
  TMapRectF r{TMapCoordF{}, TMapCoordF{}, Angle};
  Each([&](const Ref<IGrfObject>& o) { r = MapRectUnion(r, o->Rect(Angle)); });
  return r;
}

TMapRectF tObjGroup::ContourRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg, double Angle) {
  TMapRectF r{TMapCoordF{}, TMapCoordF{}, static_cast<float>(Angle)};
  Each([&](const Ref<IGrfObject>& o) { r = MapRectUnion(r, o->ContourRect(Projection, Cfg, Angle)); });
  return r;
}

TLines tObjGroup::BasicContour() {
  TLines r;
  Each([&](const Ref<IGrfObject>& o) {
    const TLines l = o->BasicContour();
    r.insert(r.end(), l.begin(), l.end());
  });
  return r;
}

double tObjGroup::InArea(const TLines& Area) {
  double sum = 0;
  int n = 0;
  Each([&](const Ref<IGrfObject>& o) {
    sum += o->InArea(Area);
    ++n;
  });
  return n ? sum / n : 0;
}

double tObjGroup::LineLength() {
  double s = 0;
  Each([&](const Ref<IGrfObject>& o) { s += o->LineLength(); });
  return s;
}

double tObjGroup::AreaSize() {
  double s = 0;
  Each([&](const Ref<IGrfObject>& o) { s += o->AreaSize(); });
  return s;
}

void tObjGroup::Transformation(const TTransformation& Tran) {
  TGrfObject::Transformation(Tran);
  Each([&](const Ref<IGrfObject>& o) { o->Transformation(Tran); });
}

void tObjGroup::ChangePalette(const TPalette& OldPalette, const TPalette& NewPalette) {
  Each([&](const Ref<IGrfObject>& o) { o->ChangePalette(OldPalette, NewPalette); });
}

TPileElements tObjGroup::AsPileElements() {
  TPileElements r;
  Each([&](const Ref<IGrfObject>& o) {
    const TPileElements e = o->AsPileElements();
    r.insert(r.end(), e.begin(), e.end());
  });
  for (const auto& e : r) e->SetLevel(FIdt.Level);
  return r;
}

void tObjGroup::ForObjects(const TGrfReadProc& Proc) {
  Each([&](const Ref<IGrfObject>& o) { o->ForObjects(Proc); });
}

// ---------------------------------------------------------------------------------------------
// Drawing

void tObjGroup::DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) {
  try {
    Each([&](const Ref<IGrfObject>& o) {
      // A duplicate: the group's own attributes never reach the member itself.
      Ref<IGrfObject> d = o->DuplicateGrf();
      d->SetOwnAttribs(FOwn);
      d->Draw(MC, Cfg, Mode);
    });
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in Draw (Idt: %d/%d/%d/%d; text: %s)", ClassName(), static_cast<int>(FIdt.Kind),
                static_cast<int>(FIdt.Level), FIdt.Specif, FIdt.Number, e.what());
  }
}

void tObjGroup::DrawSample(IMapCanvas* MC) {
  Ref<IMapProjection> pr = MC->Projection();
  const int side = std::max(1, std::min(pr->ClientWidth(), pr->ClientHeight()));
  // 8 m across the smaller side of the client (a scale is metres per metre of screen).
  pr->SetProjection(96, TMapCoordF{4, 4}, 8.0 / side * 96 / 0.0254, 0);
  MC->GetPen()->Assign(dsSolid, TMapSize{0.6, muPoint}, 0xFF000000u, lcNone, lcwStandard, lchStandard, lcsCenter,
                       lcNone, lcwStandard, lchStandard, lcsCenter, dcFlat);
  IMCBrush* b = MC->GetBrush();
  b->AssignSolid(0xFFF0FFFFu);
  MC->FillCircle(TMapCoordF{4, 4}, 4);
  b->AssignSolid(0xFF008000u);
  const TDynCoordFArray sq{TMapCoordF{3, 3}, TMapCoordF{7, 3}, TMapCoordF{7, 7}, TMapCoordF{3, 7}};
  MC->FillPolygon(sq);
  MC->DrawPolygon(sq);
  b->AssignSolid(0xFFFF0000u);
  MC->FillCircle(TMapCoordF{2, 5}, 2);
  MC->DrawCircle(TMapCoordF{2, 5}, 2);
  b->AssignSolid(0xFFFFFF00u);
  const TDynCoordFArray tri{TMapCoordF{1, 4}, TMapCoordF{7, 4}, TMapCoordF{4, 0}};
  MC->FillPolygon(tri);
  MC->DrawPolygon(tri);
  MC->DrawCircle(TMapCoordF{4, 4}, 4);
}

}  // namespace korvi
