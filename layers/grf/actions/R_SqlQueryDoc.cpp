#include "layers/grf/actions/R_SqlQueryDoc.h"

#include <cctype>

#include "base/R_Cipher.h"
#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "base/T_Xml.h"

namespace korvi {

namespace {

std::string TrimBlanks(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool SameWordNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

constexpr const char* RowNumberName = "SYSTEM_ROW#";
constexpr const char* EncipheredMark = "{E}";

// Common templates are read by every user of the application: the key is the documents' own.
std::string SqlQueryPasswordKey() { return StrToMD5("KorviSqlQueryPasswords"); }

}  // namespace

std::string EncodeSqlQueryPassword(const std::string& Password) {
  if (Password.empty()) return {};
  return EncipheredMark + EncryptText(SqlQueryPasswordKey(), Password);
}

std::string DecodeSqlQueryPassword(const std::string& Stored) {
  if (Stored.rfind(EncipheredMark, 0) != 0) return Stored;
  try {
    return DecryptText(SqlQueryPasswordKey(), Stored.substr(3));
  } catch (const std::exception&) {
    WriteLog(mtErr, "Heslo uložené v šabloně SQL dotazu nelze přečíst");
    return {};
  }
}

bool ReadSqlQueryDocument(const std::string& Xml, TSqlQueryDoc& Doc) {
  Doc = TSqlQueryDoc{};
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(Xml);
  Ref<IXmlNode> root = doc ? doc->DocumentElement() : nullptr;
  if (!root) return false;
  Doc.Query = TrimBlanks(root->ReadStr("Query", 0, ""));
  Doc.DatabaseName = root->ReadStr("DatabaseName", 0, "");
  Doc.Passwords = DecodeSqlQueryPassword(root->ReadStr("Passwords", 0, ""));
  if (Ref<IXmlNode> f = root->Find("Fields")) {
    Doc.HasFields = true;
    for (int i = 0; i < f->ChildCount(); ++i) {
      Ref<IXmlNode> c = f->GetChildNodes(i);
      // Stored numbers outside their enumerations read as the default kind.
      const std::int64_t type = c->ReadInteger("DataType", 0, jivAnsiString);
      const std::int64_t size = c->ReadInteger("DataSize", 0, 0);
      const std::int64_t mode = c->ReadInteger("Mode", 0, fmData);
      Doc.Fields.push_back(TjivField::Make(
          c->ReadStr("Name", 0, "Field" + std::to_string(i)), c->ReadStr("OldName", 0, ""),
          type >= jivUnknown && type <= jivAnsiText ? static_cast<TjivFieldType>(type) : jivAnsiString,
          size >= 0 && size <= 65535 ? static_cast<std::uint16_t>(size) : 0,
          mode == fmCalculated ? fmCalculated : fmData, c->ReadStr("Caption", 0, "")));
    }
  }
  if (Ref<IXmlNode> wz = root->Find("Wizards")) {
    Doc.HasWizards = true;
    auto inRange = [](std::int64_t v, std::int64_t last, std::int64_t def) { return v >= 0 && v <= last ? v : def; };
    for (int i = 0; i < wz->ChildCount(); ++i) {
      Ref<IXmlNode> c = wz->GetChildNodes(i);
      TWizardField w;
      w.Name = c->ReadStr("Name", 0, "Wizard" + std::to_string(i));
      w.DataType = static_cast<TWizardDataType>(inRange(c->ReadInteger("DataType", 0, wtUnchanged), WizardDataTypeCount - 1, wtUnchanged));
      w.Params = c->ReadStr("Params", 0, "");
      w.Visible = static_cast<TWizardVisible>(inRange(c->ReadInteger("Visible", 0, wvShow), wvNever, wvShow));
      w.LinkIndex = c->ReadStr("LinkIndex", 0, "");
      w.DefaultIndex = c->ReadBoolean("DefaultIndex", 0, false);
      w.SearchConst = c->ReadStr("SearchConst", 0, "");
      w.Width = static_cast<std::int32_t>(inRange(c->ReadInteger("Width", 0, 0), 100000, 0));
      w.Alignment = static_cast<TWizardAlignment>(inRange(c->ReadInteger("Alignment", 0, waDefault), waCenter, waDefault));
      w.Agregation = static_cast<TAgregationType>(inRange(c->ReadInteger("Agregation", 0, agList), agInterval, agList));
      w.Position = static_cast<std::int32_t>(inRange(c->ReadInteger("Position", 0, 0), 100000, 0));
      w.ReadOnly = c->ReadBoolean("ReadOnly", 0, false);
      w.Find = static_cast<TWizardFind>(inRange(c->ReadInteger("Find", 0, wfNone), wfContainText, wfNone));
      w.Clip = c->ReadBoolean("Clip", 0, false);
      w.TablePrefix = c->ReadStr("TablePrefix", 0, "");
      Doc.Wizards.push_back(w);
    }
  }
  return true;
}

bool IsSingleSelect(const std::string& Query) {
  const std::string q = TrimBlanks(Query);
  if (q.size() < 6 || !SameWordNoCase(q.substr(0, 6), "SELECT")) return false;
  if (q.size() > 6) {
    const unsigned char next = static_cast<unsigned char>(q[6]);
    if (std::isalnum(next) || next == '_' || next == '#' || next == '$') return false;
  }
  // Past the first ";" outside quotes and comments only blanks and comments may follow.
  bool ended = false;
  for (std::size_t i = 0; i < q.size(); ++i) {
    const char c = q[i];
    if (c == '\'' || c == '"') {
      for (++i; i < q.size(); ++i)
        if (q[i] == c) {
          if (i + 1 < q.size() && q[i + 1] == c) ++i;
          else break;
        }
      if (ended) return false;
      continue;
    }
    if (c == '-' && i + 1 < q.size() && q[i + 1] == '-') {
      while (i < q.size() && q[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < q.size() && q[i + 1] == '*') {
      const std::size_t end = q.find("*/", i + 2);
      if (end == std::string::npos) return !ended;
      i = end + 1;
      continue;
    }
    if (c == ';') {
      if (ended) return false;
      ended = true;
      continue;
    }
    if (ended && static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

std::string SqlQueryWithRowNumber(const std::string& Query) {
  const std::string q = TrimBlanks(Query);
  return std::string("SELECT ") + RowNumberName + "," + (q.size() > 6 ? q.substr(6) : std::string());
}

std::string SqlQueryWithSelect(const std::string& NumberedQuery) {
  return std::string("SELECT ") + RowNumberName + ", False AS \"Select\"," +
         (NumberedQuery.size() > 19 ? NumberedQuery.substr(19) : std::string());
}

std::string HintWithReason(const std::string& Hint, const std::string& Reason) {
  const std::size_t slash = Hint.rfind('\\');
  const std::string tail = slash == std::string::npos ? Hint : Hint.substr(slash + 1);
  return "%LOGTEXT:" + Reason + "\\" + tail;
}

}  // namespace korvi
