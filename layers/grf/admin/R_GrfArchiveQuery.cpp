#include "layers/grf/admin/R_GrfArchiveQuery.h"

#include <algorithm>
#include <cstdlib>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "ui/R_Progress.h"

namespace korvi {

std::string GrfArchiveIdtFilter(const std::vector<TGrfIdt>& Idts) {
  std::vector<TGrfIdt> seen;
  std::string r;
  for (const TGrfIdt& i : Idts) {
    if (std::any_of(seen.begin(), seen.end(), [&](const TGrfIdt& s) {
          return s.Kind == i.Kind && s.Level == i.Level && s.Specif == i.Specif && s.Number == i.Number;
        })) continue;
    seen.push_back(i);
    if (!r.empty()) r += "or";
    r += "((Kind=" + std::to_string(i.Kind) + ")and(Specif=" + std::to_string(i.Specif) +
         ")and(Level=" + std::to_string(i.Level) + ")and(Number=" + std::to_string(i.Number) + "))";
  }
  return r;
}

std::string GrfArchiveTableCondition(const std::string& TableName) {
  std::string literal, pattern;
  for (char c : TableName) {
    if (c == '\'') {
      literal += "''";
      pattern += "''";
      continue;
    }
    literal += c;
    if (c == '\\' || c == '%' || c == '_') pattern += '\\';
    pattern += c;
  }
  return "((TableName = '" + literal + "')or(TableName like '" + pattern + "\\_%' escape '\\'))";
}

std::string GrfArchiveQuery(const std::string& TableName, const std::vector<TGrfIdt>& Idts) {
  return "SELECT GroupId FROM Archive_Db WHERE (" + GrfArchiveTableCondition(TableName) + " and (" +
         GrfArchiveIdtFilter(Idts) + ")) GROUP BY GroupId";
}

bool GrfArchiveGroupIds(const std::string& Database, const std::string& TableName, const std::vector<TGrfIdt>& Idts,
                        std::vector<std::int32_t>& GroupIds) {
  GroupIds.clear();
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || Idts.empty()) return jiv != nullptr;
  Ref<IjivQuery> q = jiv->ExecQuery(jiv->DefaultSession(), Database, "", GrfArchiveQuery(TableName, Idts), 60000);
  if (!q) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(q->GetRecordSize()));
  q->First();
  while (q->RecordRead(rec.data(), false)) {
    const std::string v = q->GetValueAsString(rec.data(), 0);
    if (!v.empty()) GroupIds.push_back(static_cast<std::int32_t>(std::strtoll(v.c_str(), nullptr, 10)));
    q->RecordNull(rec.data());
    if (!q->Next()) break;
  }
  std::sort(GroupIds.begin(), GroupIds.end());
  return true;
}

void GrfArchiveExecute(ILayerGrfApp& Layer, TGrfArchiveRun Run) {
  if (!Run.Message)
    Run.Message = [](TAniDialogType Kind, const std::string& Text) {
      if (Kind == dtERR)
        MessageError(Text);
      else if (Kind == dtINF)
        MessageInfo(Text);
      else
        MessageWarning(Text);
    };
  if (!Run.ProgressWarning) Run.ProgressWarning = [](const std::string& Text) { ProgressWarning(Text); };
  Ref<IGrfAppInterfaceEx> app = QueryInterface<IGrfAppInterfaceEx>(Layer.App());
  std::string why;
  if (app && !app->PrepareAction(dbaArchive, why)) return Run.Message(dtWRN, why);
  if (!Run.ActiveWindow || !Run.ActiveWindow() || !Run.WorkObjects) return;
  // The count reads the work selection anew, so the work file is the one of the objects now chosen.
  const std::string count = std::to_string(Layer.WorkCount());
  Ref<IGrfFile> tranGrf;
  if (!Layer.WorkFile(true, tranGrf) || !tranGrf) return;
  std::vector<TGrfIdt> idts;
  auto add = [&](const TGrfIdt& I) {
    for (const TGrfIdt& s : idts)
      if (s.Kind == I.Kind && s.Level == I.Level && s.Specif == I.Specif && s.Number == I.Number) return;
    idts.push_back(I);
  };
  Ref<IGrfObject> single;
  try {
    Run.WorkObjects([&](const Ref<IGrfObject>& Obj) {
      if (!Obj) return;
      std::string reason;
      if (app && !app->AcceptObject(dbaArchive, Obj, reason)) {
        Run.ProgressWarning(reason);
        return;
      }
      single = Obj;
      add(Obj->Idt());
      for (const TGrfIdt& h : Obj->IdtHistory()) add(h);
    });
  } catch (...) {
    tranGrf->Close();
    throw;
  }
  tranGrf->Close();
  std::vector<std::int32_t> ids;
  if (!GrfArchiveGroupIds(Layer.WorkDatabaseName(), Layer.WorkTableName(), idts, ids))
    return Run.Message(dtERR, "Archive: Chyba pži vykonávání SQL dotazu");
  if (ids.empty()) return Run.Message(dtINF, "V archivu nenalezena žádná akce pro vybrané objekty (" + count + ")");
  std::string list;
  for (std::int32_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  const std::string caption = Layer.WorkCount() == 1 && single ? "pro objekt " + Layer.ObjectName(single)
                                                                 : "pro vybrané objekty (" + count + ")";
  if (Run.Browser) Run.Browser(Layer.WorkDatabaseName(), "Archive", "GroupId in (" + list + ")", caption);
}

}  // namespace korvi
