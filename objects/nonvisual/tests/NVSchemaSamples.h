#pragma once
// One filled object of every non-visual kind, for the schema test.

#include <vector>

#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/nonvisual/T_ObjFileAccess.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/tests/NVDefKit.h"
#include "objects/nonvisual/T_ObjIdtLock.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/nonvisual/T_ObjThemes.h"

namespace korvi::nvschema {

inline std::vector<Ref<IMapObject>> Samples() {
  std::vector<Ref<IMapObject>> v;
  Ref<TObjLevels> levels(new TObjLevels());
  levels->SectionAdd("Zeleň");
  levels->AddLevel(3, "Stromy\\Duby");
  v.emplace_back(levels);
  Ref<TObjIdtLock> lock(new TObjIdtLock());
  lock->SetLastUsedNumber(2, 1, 0, 5);
  v.emplace_back(lock);
  Ref<TObjPalette> pal(new TObjPalette());
  pal->LoadDefault16();
  v.emplace_back(pal);
  Ref<tObjStyles> styles(new tObjStyles());
  for (int k = 1; k <= 9; ++k)
    styles->StyleWrite("Styl " + std::to_string(k), "popis", QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(k))));
  v.emplace_back(styles);
  for (Ref<tObjLinkTable> t : {Ref<tObjLinkTable>(new tObjLinkTable()), Ref<tObjLinkTable>(new TObjLinkDbTable()),
                               Ref<tObjLinkTable>(new TObjLinkDocSite())}) {
    t->LinkAdd("Defs", "", "heslo", "Definice");
    t->LinkAdd("Ext", "Db", "", "Tab");
    v.emplace_back(t);
  }
  Ref<TObjFileAccess> fa(new TObjFileAccess());
  fa->SetUse(true);
  fa->AddUsers(fatAction, 5003, {1, 2});
  fa->AddGroups(fatTool, 6, {3});
  v.emplace_back(fa);
  Ref<TObjStyleThemes> st(new TObjStyleThemes());
  st->ThemeAdd(65535, "Poslední");
  v.emplace_back(st);
  Ref<TObjLabelThemes> lt(new TObjLabelThemes());
  lt->ThemeAdd(2, "Druhé");
  v.emplace_back(lt);
  Ref<tObjPointDef> pd(new tObjPointDef());
  pd->PutName("Strom");
  pd->ObjectAdd(nvtest::DefLine({{0, 0}, {1, 1}}));
  Ref<IGrfObject> area = QueryInterface<IGrfObject>(CreateMapObjectByKind(3));
  QueryInterface<IGrfArea>(area)->ElementAdd(TDynCoordFArray{
      {DefinitionOrigin.Y, DefinitionOrigin.X}, {DefinitionOrigin.Y + 1, DefinitionOrigin.X},
      {DefinitionOrigin.Y + 1, DefinitionOrigin.X + 1}, {DefinitionOrigin.Y, DefinitionOrigin.X}});
  pd->ObjectAdd(area);
  pd->AddParameterLine("Barva=0.LineFgColor");
  v.emplace_back(pd);
  Ref<TObjLineDef> ld(new TObjLineDef());
  ld->ObjectAdd(nvtest::DefLine({{0, 0}, {1, 1}}));
  ld->SetObjectPlacement(0, lopStart);
  v.emplace_back(ld);
  Ref<TObjHatchDef> hd(new TObjHatchDef());
  hd->SetAngle(0.3f);
  hd->ObjectAdd(nvtest::DefLine({{0, 0}, {1, 1}}));
  v.emplace_back(hd);
  return v;
}

}  // namespace korvi::nvschema
