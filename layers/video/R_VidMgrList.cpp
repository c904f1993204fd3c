#include "layers/video/R_VidMgrList.h"

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/S_VidFile.h"
#include "layers/video/S_VidObjFile.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

tVidStatus LinkStatus(const std::string& Database, const std::string& Name) {
  TJivError error;
  Ref<IGrfFile> file;
  try {
    file = TGrfFile::PublicOpen(ltVid, Database, Name + VidObjSuffix, "", error);
  } catch (...) {
    return vsOK;
  }
  if (!file) return vsOK;
  const Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(file->ObjectRead(TGrfIdt::Make(133, 0, 0, 0)));
  file->Close();
  if (!links) return vsOK;
  const int i = links->LinkIndex(VidDefLink);
  if (i < 0) return vsErrLink;
  if (!SameText(links->GetLinkDatabaseName(i), Database) || !SameText(links->GetLinkTableName(i), VidDefTable))
    return vsErrLink;
  return vsOK;
}

}  // namespace

std::vector<tVidMgrRec> ReadVidMgrList(const std::string& Database) {
  std::vector<tVidMgrRec> result;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return result;
  const Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
  const Ref<IjivDatabase> db = session ? session->DatabaseOpen(Database) : nullptr;
  if (!db) return result;
  TStringList tables;
  db->TableList(tables);
  for (int i = 0; i < tables.Count(); ++i) {
    const std::string name = tables[i];
    TjivTableInfo info;
    if (!db->TableInfo(name, "", info) || info.FileType != ftVidMgr) continue;
    tVidMgrRec rec;
    rec.VidMgrName = name;
    rec.Description = info.Comment;
    rec.CreationDate = info.Created;
    try {
      if (const Ref<IjivTable> t = db->TableOpen(name, "", {}, {}, EmptyJivTableInfo, TjivTableOpenOptions{},
                                                 nullptr, nullptr))
        rec.RecordCount = t->GetRecordCount();
    } catch (...) {
      rec.RecordCount = 0;
    }
    rec.Status = LinkStatus(Database, name);
    result.push_back(rec);
  }
  return result;
}

bool CreateVidMgr(const std::string& Database, const std::string& Name, const std::string& Desc, TJivError& Error) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = TJivError(jivNotImplemented);
    return false;
  }
  Ref<IVidFile> vid = TVidFile::Open(jiv->SessionOpen(jiv->DefaultSession()), Database, Name, Desc, Error, true);
  if (!vid) return false;
  vid->Close();
  Ref<IVidObjFile> obj = TVidObjFile::Open(Database, Name + VidObjSuffix, true, Error, false);
  if (!obj) return false;
  obj->Close();
  return true;
}

bool DeleteVidMgr(const std::string& Database, const std::string& Name) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  try {
    const std::string session = jiv->DefaultSession();
    return jiv->TableDelete(session, Database, Name) && jiv->TableDelete(session, Database, Name + VidObjSuffix);
  } catch (...) {
    return false;
  }
}

}  // namespace korvi
