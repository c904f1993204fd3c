#include "objects/R_ObjFactory.h"

#include <array>
#include <mutex>

#include "base/R_Log.h"
#include "mapview/I_GrfObjects.h"
#include "objects/T_GrfObject.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

struct TClassEntry {
  TGrfKind Kind;
  std::string_view Name;
};

// The classes by kind code, in the order in which class names are compared.
constexpr std::array<TClassEntry, 22> ClassTable = {{
    {1, "TObjPoint"},       {2, "TObjLine"},        {3, "TObjArea"},
    {4, "TObjText"},        {5, "TObjEllipse"},     {6, "TObjDimension"},
    {7, "TObjPicture"},     {8, "TObjGroup"},       {9, "TObjArc"},
    {128, "TObjLevels"},    {129, "TObjIdtLock"},   {130, "TObjPalette"},
    {132, "TObjStyles"},    {133, "TObjLinkTable"}, {134, "TObjPointDef"},
    {135, "TObjLineDef"},   {136, "TObjHatchdef"},  {137, "TObjLinkDbTable"},
    {138, "TObjFileAccess"}, {140, "TObjStyleThemes"}, {141, "TObjLabelThemes"},
    {142, "TObjLinkDocSite"},
}};

struct TRegistry {
  std::recursive_mutex Lock;
  std::array<TMapObjectCreator, 256> Creators{};
};

Ref<IMapObject> CreateDimension() { return Ref<IMapObject>(new TObjDimension()); }
Ref<IMapObject> CreateLine() { return Ref<IMapObject>(new TObjLine()); }
Ref<IMapObject> CreateArea() { return Ref<IMapObject>(new tObjArea()); }
Ref<IMapObject> CreatePoint() { return Ref<IMapObject>(new TObjPoint()); }
Ref<IMapObject> CreateGroup() { return Ref<IMapObject>(new tObjGroup()); }
Ref<IMapObject> CreateArc() { return Ref<IMapObject>(new tObjArc()); }
Ref<IMapObject> CreateEllipse() { return Ref<IMapObject>(new tObjEllipse()); }
Ref<IMapObject> CreateText() { return Ref<IMapObject>(new TObjText()); }
Ref<IMapObject> CreatePicture() { return Ref<IMapObject>(new TObjPicture()); }

TRegistry& Registry() {
  static TRegistry* r = [] {
    auto* reg = new TRegistry();
    // The classes of this library; the other kinds register themselves.
    reg->Creators[1] = &CreatePoint;
    reg->Creators[2] = &CreateLine;
    reg->Creators[3] = &CreateArea;
    reg->Creators[4] = &CreateText;
    reg->Creators[5] = &CreateEllipse;
    reg->Creators[6] = &CreateDimension;
    reg->Creators[7] = &CreatePicture;
    reg->Creators[8] = &CreateGroup;
    reg->Creators[9] = &CreateArc;
    return reg;
  }();
  return *r;
}

const TClassEntry* EntryOf(TGrfKind Kind) {
  for (const auto& e : ClassTable)
    if (e.Kind == Kind) return &e;
  return nullptr;
}

TMapObjectCreator CreatorOf(TGrfKind Kind) {
  TRegistry& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  return r.Creators[Kind];
}

}  // namespace

void RegisterMapObjectClass(TGrfKind Kind, TMapObjectCreator Create) {
  if (!EntryOf(Kind)) throw Exception(Format("RegisterMapObjectClass: druh %d nemá třídu", static_cast<int>(Kind)));
  TRegistry& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  r.Creators[Kind] = Create;
}

std::string MapObjectClassName(TGrfKind Kind) {
  const TClassEntry* e = EntryOf(Kind);
  return e ? std::string(e->Name) : std::string();
}

Ref<IMapObject> CreateMapObjectByKind(TGrfKind Kind) {
  if (Kind == 0) return nullptr;
  if (TMapObjectCreator create = CreatorOf(Kind)) return create();
  WriteLogFmt(mtErr, "Attempt to create unimplemented object class (kind: %s)", std::to_string(Kind));
  return nullptr;
}

Ref<IMapObject> CreateMapObjectByClassName(std::string_view ClassName) {
  if (ClassName.empty()) return nullptr;
  for (const auto& e : ClassTable)
    if (SameText(e.Name, ClassName)) {
      TMapObjectCreator create = CreatorOf(e.Kind);
      return create ? create() : nullptr;
    }
  return nullptr;
}

Ref<IMapObject> CreateMapObjectFromXML(const Ref<IXmlNode>& Node) {
  if (!Node) return nullptr;
  Ref<IMapObject> obj = CreateMapObjectByClassName(VarToStr(Node->GetAttributes("implementing-class")));
  if (obj) obj->LoadFromXML(Node);
  return obj;
}

namespace {

class TRegisteredGrfObjectFactory : public virtual IGrfObjectFactory, public virtual TInterfacedObject {
public:
  Ref<IObjLine> CreateLine() override { return Make<IObjLine>(okLine); }
  Ref<IObjArea> CreateArea() override { return Make<IObjArea>(okArea); }
  Ref<IObjArc> CreateArc() override { return Make<IObjArc>(okArc); }
  Ref<IObjEllipse> CreateEllipse() override { return Make<IObjEllipse>(okEllipse); }
  Ref<IObjText> CreateText() override { return Make<IObjText>(okText); }
  Ref<IObjPicture> CreatePicture() override { return Make<IObjPicture>(okPicture); }

private:
  template <class I>
  static Ref<I> Make(TGrfKind Kind) {
    // Recording asks for kinds whether they exist or not: a kind without a class gives nothing
    // without a log line per recorded shape.
    if (!CreatorOf(Kind)) return nullptr;
    return QueryInterface<I>(CreateMapObjectByKind(Kind));
  }
};

}  // namespace

Ref<IGrfObjectFactory> RegisteredGrfObjectFactory() {
  return Ref<IGrfObjectFactory>(new TRegisteredGrfObjectFactory());
}

void InstallGrfObjectFactory() { SetGrfObjectFactory(RegisteredGrfObjectFactory()); }

}  // namespace korvi
