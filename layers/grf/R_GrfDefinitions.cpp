#include "layers/grf/R_GrfDefinitions.h"

#include "layers/grf/S_GRFFile.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"

namespace korvi {

namespace {

const TGrfIdt LevelsIdt = TGrfIdt::Make(128, 0, 0, 0);
const TGrfIdt PaletteIdt = TGrfIdt::Make(130, 0, 0, 0);
const TGrfIdt LinkTableIdt = TGrfIdt::Make(133, 0, 0, 0);

}  // namespace

bool GrfMergeLevels(IGrfFile& From, IGrfFile& To, bool Sections) {
  const Ref<INVLevels> source = QueryInterface<INVLevels>(From.ObjectRead(LevelsIdt));
  if (!source) return true;
  Ref<INVLevels> dest = QueryInterface<INVLevels>(To.ObjectRead(LevelsIdt));
  if (dest) {
    if (Sections)
      for (int i = 0; i < source->SectionCount(); ++i)
        if (!dest->SectionExists(source->GetSection(i))) dest->SectionAdd(source->GetSection(i));
    for (int i = 0; i < source->LevelCount(); ++i) {
      const tGrfLevelRec l = source->GetLevelRec(i);
      if (dest->GetLevelExists(l.Number))
        dest->SetLevelName(l.Number, l.Name);
      else
        dest->AddLevel(l.Number, l.Name);
    }
  } else {
    dest = source;
  }
  return To.ObjectWrite(Ref<IMapObject>(dest), true);
}

bool GrfCopyPalette(IGrfFile& From, IGrfFile& To) {
  const Ref<IMapObject> palette = From.ObjectRead(PaletteIdt);
  return !palette || To.ObjectWrite(palette, true);
}

bool GrfMergeLinkTable(IGrfFile& From, IGrfFile& To, TGrfLinkPasswords Passwords) {
  const Ref<INVLinkTable> source = QueryInterface<INVLinkTable>(From.ObjectRead(LinkTableIdt));
  if (!source) return true;
  Ref<INVLinkTable> dest = QueryInterface<INVLinkTable>(To.ObjectRead(LinkTableIdt));
  if (!dest) {
    auto fresh = MakeRef<tObjLinkTable>();
    fresh->SetIdt(LinkTableIdt);
    dest = fresh;
  }
  for (int i = 0; i < source->LinkCount(); ++i) {
    TLinkRow row = source->GetLinks(i);
    const int own = dest->LinkIndex(row.Name);
    if (Passwords == TGrfLinkPasswords::DestinationsOwn)
      row.Table.Password = own >= 0 ? dest->GetLinks(own).Table.Password : std::string();
    if (own >= 0)
      dest->LinkUpdate(row.Name, row.Table);
    else
      dest->LinkAdd(row.Name, row.Table);
  }
  return To.ObjectWrite(Ref<IMapObject>(dest), true);
}

}  // namespace korvi
