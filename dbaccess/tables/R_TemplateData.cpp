#include "dbaccess/tables/R_TemplateData.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/R_Conv.h"
#include "base/R_Files.h"
#include "base/T_Xml.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {
// The name of a section's template while its keys were never written.
constexpr const char* TemplateCfgUnwritten = "#%$";
constexpr const char* BrowserSetupRoot = "BrowserSetup";

Ref<ITemplateMgr> TemplateDataStore() {
  const Ref<ITableMgrs> mgrs = TableMgrs();
  return mgrs ? mgrs->Template() : nullptr;
}
}  // namespace

TTemplateCfg TemplateLoadCfg(IMapCfgStorage& Cfg, const std::string& Section, TTemplateMode Mode,
                             const std::string& Group) {
  TTemplateCfg r;
  const int access = Cfg.ReadInteger(Section, "Access", 0);
  r.Access = access >= tacPrivate && access <= tacFactory ? static_cast<TTemplateAccess>(access) : tacPrivate;
  r.Name = Cfg.ReadString(Section, "Name", TemplateCfgUnwritten);
  const std::string data = Cfg.ReadString(Section, "Data", "");
  try {
    r.Data = data.empty() ? std::string() : DecodeTextToStr(data);
  } catch (const Exception&) {
    r.Data.clear();  // a damaged value is an empty setting, never a half-read one
  }
  const Ref<ITemplateMgr> store = TemplateDataStore();
  if (r.Name == TemplateCfgUnwritten) {
    r.Name.clear();
    if (store) {
      if (std::string name = store->Default(Mode, Group); !name.empty()) {
        r.Access = tacCommon;
        r.Name = name;
      } else if (name = store->DefaultFactory(Mode, Group); !name.empty()) {
        r.Access = tacFactory;
        r.Name = name;
      }
    }
  }
  if (store && r.Access != tacPrivate && !r.Name.empty()) {
    r.Data.clear();
    std::string stored;
    if (store->Read(Mode, Group, r.Access, r.Name, stored)) r.Data = stored;
  }
  return r;
}

void TemplateSaveCfg(IMapCfgStorage& Cfg, const std::string& Section, const TTemplateCfg& Template) {
  Cfg.WriteInteger(Section, "Access", Template.Access);
  Cfg.WriteString(Section, "Name", Template.Name);
  Cfg.WriteString(Section, "Data", Template.Data.empty() ? std::string() : EncodeStrToText(Template.Data));
}

std::string TemplateFileText(const std::string& Bytes) { return Cp1250ToUtf8(Bytes); }
std::string TemplateFileBytes(const std::string& Text) { return Utf8ToCp1250(Text); }

bool TemplateFileRead(const std::string& FileName, std::string& Data, std::string& Error) {
  std::ifstream in(FileName, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) bytes.clear();
  if (bytes.empty()) {
    Error = "Chyba při čtení souboru!";
    return false;
  }
  Data = TemplateFileText(bytes);
  return true;
}

bool TemplateFileWrite(const std::string& FileName, const std::string& Data, std::string& Error) {
  // As the settings storage writes: a failed export leaves the file that was there whole.
  try {
    WriteFileAtomically(FileName, TemplateFileBytes(Data));
  } catch (const std::exception&) {
    Error = "Chyba při zápisu souboru!";
    return false;
  }
  return true;
}

std::string TemplateExportFileName(const std::string& FileName, TTemplateMode Mode) {
  if (std::filesystem::path(FileName).extension().empty()) return FileName + TemplateModes[Mode].Extension;
  return FileName;
}

int BrowserSetupDefaultWidth(const TjivField& Field) {
  switch (Field.DataType) {
    case jivDate: case jivTime: return 80;
    case jivDateTime: return 130;
    case jivUniString: case jivAnsiString: return Field.DataSize < 20 ? 10 * Field.DataSize : 200;
    default: return 60;
  }
}

int BrowserSetupDefaultAlignment(const TjivField& Field, TWizardAlignment Alignment) {
  switch (Alignment) {
    case waLeftJustify: return bsaLeft;
    case waRightJustify: return bsaRight;
    case waCenter: return bsaCenter;
    case waDefault: break;
  }
  switch (Field.DataType) {
    case jivBoolean: case jivDate: case jivTime: case jivDateTime: case jivBlob: case jivPicture: case jivUniChar:
    case jivUniString: case jivUniText: case jivAnsiChar: case jivAnsiString: case jivAnsiText:
      return bsaLeft;
    default:
      return bsaRight;
  }
}

bool BrowserSetupRead(const std::string& Data, const TjivFields& Fields, const TWizardFields& Wizards,
                      TBrowserSetupRows& Rows) {
  Rows.clear();
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>();
  Ref<IXmlNode> root;
  if (!Data.empty() && xml->LoadFromXml(Data)) root = xml->DocumentElement();
  const bool ok = root && SameText(root->Name(), BrowserSetupRoot);
  if (!ok) root = MakeRef<TXmlNode>(BrowserSetupRoot);

  const std::size_t count = std::min(Fields.size(), Wizards.size());
  std::vector<std::int64_t> keys(count);
  std::vector<int> order(count);
  for (std::size_t i = 0; i < count; ++i) {
    order[i] = static_cast<int>(i);
    keys[i] = Wizards[i].Position < 1 ? INT_MAX : static_cast<std::int64_t>(Wizards[i].Position) - 1;
    if (const Ref<IXmlNode> n = root->Find(Fields[i].Name)) keys[i] = n->ReadInteger("Position", 0, keys[i]);
  }
  // Equal keys keep their field order and unpositioned columns come last.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });

  for (int i : order) {
    const TWizardField& w = Wizards[i];
    if (w.Visible == wvNever) continue;
    const TjivField& f = Fields[i];
    TBrowserSetupRow row;
    row.Field = i;
    row.Visible = w.Visible == wvShow;
    row.Caption = f.Caption.empty() ? f.Name : f.Caption;
    row.Width = w.Width >= 1 ? w.Width : BrowserSetupDefaultWidth(f);
    row.Alignment = BrowserSetupDefaultAlignment(f, w.Alignment);
    if (const Ref<IXmlNode> n = root->Find(f.Name)) {
      row.Visible = n->ReadBoolean("Visible", 0, row.Visible);
      row.Caption = n->ReadStr("Caption", 0, row.Caption);
      row.Width = static_cast<int>(std::clamp<std::int64_t>(n->ReadInteger("Width", 0, row.Width), 0, 100000));
      row.StoredWidth = true;
      const std::int64_t a = n->ReadInteger("Alignment", 0, row.Alignment);
      if (a >= bsaLeft && a <= bsaCenter) row.Alignment = static_cast<int>(a);
      row.TrueValue = n->ReadBoolean("TrueValue", 0, row.TrueValue);
    }
    Rows.push_back(row);
  }
  return ok;
}

std::string BrowserSetupWrite(const TBrowserSetupRows& Rows, const TjivFields& Fields) {
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>(BrowserSetupRoot);
  const Ref<IXmlNode> root = xml->DocumentElement();
  int position = 0;
  for (const TBrowserSetupRow& row : Rows) {
    if (row.Field < 0 || row.Field >= static_cast<int>(Fields.size())) continue;
    const Ref<IXmlNode> n = root->Write(Fields[row.Field].Name, TVariant());
    if (!n) continue;
    n->WriteBoolean("Visible", row.Visible);
    n->WriteStr("Caption", row.Caption);
    n->WriteInteger("Width", row.Width);
    n->WriteInteger("Alignment", row.Alignment);
    n->WriteBoolean("TrueValue", row.TrueValue);
    n->WriteInteger("Position", ++position);
  }
  std::string text;
  xml->SaveToXml(text);
  return text;
}

}  // namespace korvi
