#include "printing/R_MaskCodeList.h"

#include "dbaccess/tables/S_JIVFile.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "rtl/SysUtils.h"

namespace korvi {

bool IsMaskCodeListSql(const std::string& Sql, std::string& Error) {
  Error.clear();
  std::string text = Trim(Sql);
  // The statement's own end is allowed; the front end's rule wants it.
  if (text.empty() || text.back() != ';') text += ';';
  try {
    TnxSqlRecognition recognised(text, TnxSqlStartRule::WrappedCondition);
    // SELECT ... INTO makes a table: a mask's statements only read.
    const TTokenList& tokens = recognised.Tokens();
    for (int i = 0; i < tokens.TokenCount(); ++i) {
      const TTokenRecord* t = tokens.TokenPtr(i);
      const char16_t* w = tokens.Buffer() + t->BufferStart;
      if (t->Len2 == 4 && (w[0] | 0x20) == u'i' && (w[1] | 0x20) == u'n' && (w[2] | 0x20) == u't' &&
          (w[3] | 0x20) == u'o') {
        Error = "Seznam masky musí být jeden příkaz SELECT: SELECT ... INTO";
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    Error = std::string("Seznam masky musí být jeden příkaz SELECT: ") + e.what();
    return false;
  }
}

bool ExpandMaskCodeListSql(const Ref<IjivDatabase>& Database, const std::string& Sql,
                           std::vector<std::pair<std::string, std::string>>& Items, std::string& Error) {
  Items.clear();
  if (!IsMaskCodeListSql(Sql, Error)) return false;
  if (!Database) {
    Error = "Seznam masky nemá databázi";
    return false;
  }
  const Ref<IjivQuery> query = Database->ExecQuery("", Sql, 30000);
  if (!query) {
    Error = "Seznam masky nelze načíst: " + Database->LastErrorStr();
    return false;
  }
  const int fields = query->GetFieldCount();
  const TReadResult r = TJivFile::ReadRecords(pmNone, "", query, "", false, rdForward, [&](void* Rec) {
    const std::string key = query->GetValueAsString(Rec, 0);
    Items.emplace_back(key, fields > 1 ? query->GetValueAsString(Rec, 1) : key);
  });
  query->Close();
  if (r != lrOK) {
    Error = "Seznam masky nelze načíst";
    Items.clear();
    return false;
  }
  return true;
}

}  // namespace korvi
