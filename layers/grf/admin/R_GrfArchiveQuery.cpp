#include "layers/grf/admin/R_GrfArchiveQuery.h"

#include <algorithm>
#include <cstdlib>

#include "dbaccess/tables/I_TableMgrs.h"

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

}  // namespace korvi
