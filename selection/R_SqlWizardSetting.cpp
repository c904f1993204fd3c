#include "selection/R_SqlWizardSetting.h"

#include <cctype>
#include <set>

#include "base/T_Xml.h"
#include "layers/grf/actions/R_SqlQueryDoc.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr const char* RootName = "sql-query";
constexpr const char* TableElement = "sql-table";

// An element name the XML of the template may carry as it stands; other table names go into
// the attribute of a general element, so that the document stays well-formed.
bool IsXmlName(const std::string& Name) {
  if (Name.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(Name[0]);
  if (!(std::isalpha(first) || first == '_' || first >= 0x80)) return false;
  for (unsigned char c : Name)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80)) return false;
  return Name.size() < 3 || LowerCase(Name.substr(0, 3)) != "xml";
}

}  // namespace

std::vector<std::string> SqlWizardSplit(const std::string& Text, char Delimiter) {
  std::vector<std::string> out;
  if (Text.empty()) return out;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = Text.find(Delimiter, from);
    out.push_back(Text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return out;
}

std::string SqlWizardJoin(const std::vector<std::string>& Items, const std::string& Delimiter) {
  std::string out;
  for (std::size_t i = 0; i < Items.size(); ++i) out += (i ? Delimiter : std::string()) + Items[i];
  return out;
}

std::string SqlWizardSettingToXml(const TSqlWizardSetting& Setting) {
  TXmlDocument doc(RootName);
  Ref<IXmlNode> root = doc.DocumentElement();
  root->WriteStr("Query", Setting.Query);
  root->WriteStr("Changed", Setting.Changed ? "true" : "false");
  for (const TSqlWizardSettingTable& t : Setting.Tables) {
    const std::string name = t.DatabaseName + "." + t.TableName;
    Ref<IXmlNode> n;
    if (IsXmlName(name)) {
      n = root->WriteStr(name, "");
    } else {
      n = root->WriteStr(TableElement, "");
      if (n) n->WriteAttribute("name", TVariant(name));
    }
    if (!n) continue;
    n->WriteInteger("CheckState", t.CheckState);
    n->WriteStr("Password", EncodeSqlQueryPassword(t.Password));
    n->WriteInteger("Order", t.Order);
    n->WriteStr("Join", t.Join);
    n->WriteStr("Fields", SqlWizardJoin(t.Fields, ";"));
  }
  root->WriteStr("DatabaseName", Setting.DatabaseName);
  root->WriteStr("Passwords", EncodeSqlQueryPassword(SqlWizardJoin(Setting.Passwords, ",")));
  if (Setting.HasFields) {
    Ref<IXmlNode> fields = root->WriteStr("Fields", "");
    for (std::size_t i = 0; fields && i < Setting.Fields.size(); ++i) {
      const TjivField& f = Setting.Fields[i];
      Ref<IXmlNode> c = fields->WriteStr("Field" + std::to_string(i), "");
      c->WriteStr("Name", f.Name);
      c->WriteStr("OldName", f.OldName);
      c->WriteInteger("DataType", f.DataType);
      c->WriteInteger("DataSize", f.DataSize);
      c->WriteInteger("Mode", f.Mode);
      c->WriteStr("Caption", f.Caption);
    }
  }
  return doc.Text();
}

TSqlWizardSetting SqlWizardSettingFromXml(const std::string& Xml) {
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(Xml);
  Ref<IXmlNode> root = doc ? doc->DocumentElement() : nullptr;
  if (!root || root->Name() != RootName) throw Exception("Invalid XML structure!");
  TSqlWizardSetting s;
  s.Query = root->ReadStr("Query", 0, "");
  s.Changed = LowerCase(Trim(root->ReadStr("Changed", 0, "false"))) == "true";
  s.DatabaseName = root->ReadStr("DatabaseName", 0, "");
  s.Passwords = SqlWizardSplit(DecodeSqlQueryPassword(root->ReadStr("Passwords", 0, "")), ',');
  static const std::set<std::string> own = {"query", "changed", "databasename", "passwords", "fields", "wizards"};
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> c = root->GetChildNodes(i);
    std::string name = c->Name();
    if (own.count(LowerCase(name))) continue;
    if (name == TableElement) name = c->ReadAttribute("name", TVariant(std::string())).AsString();
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) continue;
    TSqlWizardSettingTable t;
    t.DatabaseName = name.substr(0, dot);
    t.TableName = name.substr(dot + 1);
    t.CheckState = static_cast<int>(c->ReadInteger("CheckState", 0, 0));
    t.Password = DecodeSqlQueryPassword(c->ReadStr("Password", 0, ""));
    t.Order = static_cast<int>(c->ReadInteger("Order", 0, 0));
    t.Join = c->ReadStr("Join", 0, "");
    t.Fields = SqlWizardSplit(c->ReadStr("Fields", 0, ""), ';');
    s.Tables.push_back(t);
  }
  if (Ref<IXmlNode> f = root->Find("Fields")) {
    s.HasFields = true;
    TSqlQueryDoc read;
    ReadSqlQueryDocument(Xml, read);
    s.Fields = read.Fields;
  }
  return s;
}

}  // namespace korvi
