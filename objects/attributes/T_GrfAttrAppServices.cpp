#include "objects/attributes/T_GrfAttrAppServices.h"

#include <limits>

#include "layers/grf/S_GRFFile.h"
#include "objects/nonvisual/T_ObjDef.h"

namespace korvi {

TGrfAttrAppServices::TGrfAttrAppServices(const Ref<IGrfAppInterfaceEx>& App, const Ref<IGrfObjectCache>& Cache,
                                         TGrfAttrAppHooks Hooks)
    : FApp(App), FCache(Cache), FHooks(std::move(Hooks)) {}

std::int32_t TGrfAttrAppServices::Theme() { return FHooks.ActiveStyleTheme ? FHooks.ActiveStyleTheme() : 0; }

Ref<IMapObject> TGrfAttrAppServices::Definition(const TGrfAttrFile& File, std::uint8_t Kind, std::int32_t Number) {
  if (!FCache || !File.Resolved()) return nullptr;
  return FCache->CreateDefinition(File.LayerType, TJivFullName::Make(File.DatabaseName, File.TableName, File.Password),
                                  Kind, 0, Number, false);
}

Ref<INVPalette> TGrfAttrAppServices::Palette(const TGrfAttrFile& File) {
  return QueryInterface<INVPalette>(Definition(File, 130, 0));
}

Ref<INVLinkTable> TGrfAttrAppServices::LinkTable(const TGrfAttrFile& File) {
  return QueryInterface<INVLinkTable>(Definition(File, 133, 0));
}

std::vector<TGrfAttrDefItem> TGrfAttrAppServices::Definitions(const TGrfAttrFile& File, TGrfKind DefKind) {
  std::vector<TGrfAttrDefItem> items;
  if (!File.Resolved()) return items;
  TJivError error;
  Ref<IGrfFile> f = TGrfFile::PublicOpen(File.LayerType, File.DatabaseName, File.TableName, File.Password, error);
  if (!f) return items;
  const TGrfIdt first = TGrfIdt::Make(DefKind, 0, 0, std::numeric_limits<std::int32_t>::min());
  const TGrfIdt last = TGrfIdt::Make(DefKind, 0, 0, std::numeric_limits<std::int32_t>::max());
  f->ReadObjects(pmNone, "", first, last, "", TMapReadProc([&](const Ref<IMapObject>& Obj) {
                   if (Ref<IObjDef> def = QueryInterface<IObjDef>(Obj)) items.emplace_back(Obj->Number(), def->FetchName());
                 }));
  return items;
}

bool TGrfAttrAppServices::DefinitionName(const TGrfAttrFile& File, TGrfKind DefKind, std::int32_t Number,
                                         std::string& Name) {
  Ref<IObjDef> def = QueryInterface<IObjDef>(Definition(File, DefKind, Number));
  if (!def) return false;
  Name = def->FetchName();
  return true;
}

void TGrfAttrAppServices::StyleList(TGrfKind Kind, TStringList& List) {
  List.Clear();
  if (FApp) FApp->StyleList(Theme(), List, Kind);
}

bool TGrfAttrAppServices::StyleFind(const std::string& Name, TGrfKind Kind, TStyleRec& Style) {
  if (!FApp || Name.empty() || !FApp->StyleExists(Theme(), Name, Kind)) return false;
  Style = FApp->StyleFind(Theme(), Name, Kind);
  if (Style.Name.empty()) Style.Name = Name;
  return true;
}

bool TGrfAttrAppServices::LevelGated(std::uint16_t Level) {
  if (!FApp) return false;
  return !FApp->GetLevel(Level).AllowEditAttributes && FApp->GetStyleThemeExists(Theme());
}

TMapAngleFormat TGrfAttrAppServices::AngleFormat() { return FHooks.AngleFormat ? FHooks.AngleFormat() : afDeg; }

int TGrfAttrAppServices::GUIKind() { return FHooks.GUIKind ? FHooks.GUIKind() : 0; }

}  // namespace korvi
