#include "layers/video/S_VidObjFile.h"

#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_LocalEngineSession.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"

namespace korvi {

namespace {

constexpr TGrfKind PaletteKind = 130, LevelsKind = 128, LinkKind = 133;

void InsertMissing(IGrfFile& File, TGrfKind Kind, const Ref<IMapObject>& Obj) {
  if (File.ObjectExists(Kind, 0, 0, 0)) return;
  Obj->SetLayerType(ltVid);
  // A failed insert leaves the file as it was; the layer draws without the object.
  File.ObjectInsert(Obj, true);
}

}  // namespace

std::string VidLocalSessionName() { return LocalEngineSessionName(); }

std::string VidFolderSession(const std::string& Name) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (jiv && !Name.empty() && jiv->SessionExists(Name)) return Name;
  return VidLocalSessionName();
}

Ref<IVidObjFile> TVidObjFile::Open(const std::string& Database, const std::string& Table, bool CanCreate,
                                   TJivError& Error, bool LocalSession) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TVidObjFile.Open", cmiJiv | cmiAsc)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IAsc> asc = TablesASC();
  TjivTableOpenOptions options{ooCanRestructure, ooTestType,   ooTestVersion,
                               ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) options.Include(ooCanCreate);
  const std::string session = LocalSession ? VidLocalSessionName() : jiv->DefaultSession();
  Ref<IGrfFile> file =
      TGrfFile::FreeOpen(ltGrf, session, Database, Table, "", asc->AppOwner(), asc->AppName(), options, Error);
  if (!file || !(Error == jivNone)) return nullptr;

  auto palette = MakeRef<TObjPalette>();
  palette->LoadDefault();
  InsertMissing(*file, PaletteKind, palette);
  auto levels = MakeRef<TObjLevels>();
  levels->AddLevel(1, VidLevelName);
  InsertMissing(*file, LevelsKind, levels);
  bool defExists = false;
  try {
    defExists = jiv->TableExists(session, Database, VidDefTable);
  } catch (...) {
    defExists = false;
  }
  if (defExists) {
    auto links = MakeRef<tObjLinkTable>();
    links->SetLinkCount(1);
    links->SetLinks(0, TLinkRow{VidDefLink, TJivFullName::Make(Database, VidDefTable, "")});
    InsertMissing(*file, LinkKind, links);
  }
  return file;
}

}  // namespace korvi
