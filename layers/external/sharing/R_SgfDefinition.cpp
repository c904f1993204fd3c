#include "layers/external/sharing/R_SgfDefinition.h"

#include <algorithm>
#include <cctype>

#include "base/R_Cipher.h"
#include "base/R_Conv.h"
#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "base/T_Xml.h"
#include "rtl/CodePage.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

const char* const DefaultSgfPasswordPrefix = "sG7";

const std::array<const char*, SgfSupportCount> SgfSupportSections = {"Style", "Documents", "CodeBook", "Company"};
const std::array<const char*, SgfSupportCount> SgfSupportCaptions = {"Styly", "Dokumentace", "Číselník",
                                                                     "Číselník firem"};

namespace {

const std::string GrfSection = "Grf";
const std::string DatSection = "Dat";
const std::string MaskSection = "DbMask";

std::string Indexed(const char* Key, int I) { return Key + IntToStr(I); }

bool SameAscii(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool StartsAscii(std::string_view Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && SameAscii(Text.substr(0, Prefix.size()), Prefix);
}

// "Key" followed by a decimal index.
bool IsIndexedKey(std::string_view Ident, std::string_view Key) {
  if (Ident.size() <= Key.size() || !StartsAscii(Ident, Key)) return false;
  return std::all_of(Ident.begin() + static_cast<std::ptrdiff_t>(Key.size()), Ident.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool IsPasswordIdent(std::string_view Ident) {
  return StartsAscii(Ident, "BPassword") || StartsAscii(Ident, "Password");
}

bool IsPasswordSection(std::string_view Section) {
  if (SameAscii(Section, GrfSection)) return true;
  return std::any_of(SgfSupportSections.begin(), SgfSupportSections.end(),
                     [&Section](const char* s) { return SameAscii(Section, s); });
}

// The section of a header line "[name]"; empty when the line is no header.
std::string HeaderOf(const std::string& Line) {
  if (Line.size() < 2 || Line.front() != '[' || Line.back() != ']') return {};
  return Line.substr(1, Line.size() - 2);
}

TSgfTable ReadTable(ICfgReadOnlyStorage& Cfg, const std::string& Section, const std::string& Suffix,
                    const std::string& Prefix) {
  TSgfTable t;
  t.DatabaseName = Cfg.ReadString(Section, "DatabaseName" + Suffix, "");
  t.TableName = Cfg.ReadString(Section, "TableName" + Suffix, "");
  if (Cfg.KeyExists(Section, "Password" + Suffix))
    t.Password = Cfg.ReadString(Section, "Password" + Suffix, "");
  else
    t.Password = SgfDecipherPassword(Prefix, t.TableName, Cfg.ReadString(Section, "BPassword" + Suffix, ""));
  return t;
}

void WriteTable(TCfgStorage& Cfg, const std::string& Section, const std::string& Suffix, const TSgfTable& T,
                const std::string& Prefix) {
  Cfg.WriteString(Section, "DatabaseName" + Suffix, T.DatabaseName);
  Cfg.WriteString(Section, "TableName" + Suffix, T.TableName);
  Cfg.WriteString(Section, "BPassword" + Suffix, SgfEncipherPassword(Prefix, T.TableName, T.Password));
}

// Removes the keys of a section that pass the test (the section's subsections stay).
void RemoveKeys(TCfgStorage& Cfg, const std::string& Section, const std::function<bool(std::string_view)>& Test) {
  for (int i = Cfg.Count() - 1; i >= 0; --i) {
    const std::string name = Cfg.GetNames(i);
    const std::size_t bar = name.find('|');
    if (bar == std::string::npos || !SameAscii(std::string_view(name).substr(0, bar), Section)) continue;
    if (Test(std::string_view(name).substr(bar + 1))) Cfg.Delete(i);
  }
}

// The XML text of a stored XML value; false when the value is no well-formed document.
bool StoredXmlText(TCfgStorage& Cfg, const std::string& Section, const std::string& Ident, std::string& Xml) {
  const std::string stored = Cfg.ReadString(Section, Ident, "");
  if (stored.empty()) return false;
  try {
    const TBytes bytes = DecodeTextToBytes(stored);
    Ref<TXmlDocument> doc(new TXmlDocument());
    if (!doc->LoadFromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) ||
        !doc->DocumentElement() || doc->DocumentElement()->Name().empty())
      return false;
    Xml = doc->Text();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string SgfPasswordKey(const std::string& Prefix, const std::string& TableName) {
  return StrToMD5(Prefix + TableName);
}

std::string SgfEncipherPassword(const std::string& Prefix, const std::string& TableName, const std::string& Password) {
  if (Password.empty()) return {};
  return EncryptText(SgfPasswordKey(Prefix, TableName), Password);
}

std::string SgfDecipherPassword(const std::string& Prefix, const std::string& TableName, const std::string& Stored) {
  if (Stored.empty()) return {};
  try {
    return DecryptText(SgfPasswordKey(Prefix, TableName), Stored);
  } catch (const std::exception&) {
    // The text itself stays out of the log, as every password does.
    WriteLogFmt(mtErr, "Uložené heslo tabulky %s sdílení nelze přečíst", TableName);
    return {};
  }
}

int SgfEntryCount(ICfgReadOnlyStorage& Cfg, const std::string& Section, int Default) {
  const std::int32_t n = Cfg.KeyExists(Section, "Count") ? Cfg.ReadInteger(Section, "Count", Default) : Default;
  // Every entry the storage describes has a key of its own; a count beyond them is no data.
  return std::clamp<std::int32_t>(n, 0, std::max(Cfg.Count(), Default));
}

TSgfDefinition ReadSgfDefinition(ICfgReadOnlyStorage& Cfg, const std::string& Prefix, int DatDefault) {
  TSgfDefinition d;
  const int files = SgfEntryCount(Cfg, GrfSection, 0);
  d.Files.reserve(static_cast<std::size_t>(files));
  for (int i = 0; i < files; ++i) d.Files.push_back(ReadTable(Cfg, GrfSection, IntToStr(i), Prefix));
  const int dat = SgfEntryCount(Cfg, DatSection, DatDefault);
  d.Dat.reserve(static_cast<std::size_t>(dat));
  for (int i = 0; i < dat; ++i) {
    TSgfDatEntry e;
    e.DatabaseName = Cfg.ReadString(DatSection, Indexed("DatabaseName", i), "");
    e.TableName = Cfg.ReadString(DatSection, Indexed("TableName", i), "");
    e.Level = Cfg.ReadWord(DatSection, Indexed("Level", i), 0);
    e.MaskName = Cfg.ReadString(DatSection, Indexed("MaskName", i), "");
    d.Dat.push_back(std::move(e));
  }
  for (int s = 0; s < SgfSupportCount; ++s) d.Supports[static_cast<std::size_t>(s)] = ReadTable(Cfg, SgfSupportSections[static_cast<std::size_t>(s)], "", Prefix);
  return d;
}

void WriteSgfDefinition(TCfgStorage& Cfg, const TSgfDefinition& Def, const std::string& Prefix) {
  RemoveKeys(Cfg, GrfSection, [](std::string_view k) {
    return IsIndexedKey(k, "DatabaseName") || IsIndexedKey(k, "TableName") || IsIndexedKey(k, "BPassword") ||
           IsIndexedKey(k, "Password");
  });
  RemoveKeys(Cfg, DatSection, [](std::string_view k) {
    return IsIndexedKey(k, "DatabaseName") || IsIndexedKey(k, "TableName") || IsIndexedKey(k, "Level") ||
           IsIndexedKey(k, "MaskName");
  });
  Cfg.WriteInteger(GrfSection, "Count", static_cast<std::int32_t>(Def.Files.size()));
  for (std::size_t i = 0; i < Def.Files.size(); ++i)
    WriteTable(Cfg, GrfSection, IntToStr(static_cast<std::int64_t>(i)), Def.Files[i], Prefix);
  Cfg.WriteInteger(DatSection, "Count", static_cast<std::int32_t>(Def.Dat.size()));
  for (std::size_t i = 0; i < Def.Dat.size(); ++i) {
    const int n = static_cast<int>(i);
    Cfg.WriteString(DatSection, Indexed("DatabaseName", n), Def.Dat[i].DatabaseName);
    Cfg.WriteString(DatSection, Indexed("TableName", n), Def.Dat[i].TableName);
    Cfg.WriteWord(DatSection, Indexed("Level", n), Def.Dat[i].Level);
    Cfg.WriteString(DatSection, Indexed("MaskName", n), Def.Dat[i].MaskName);
  }
  for (std::size_t s = 0; s < SgfSupportCount; ++s) {
    RemoveKeys(Cfg, SgfSupportSections[s], [](std::string_view k) { return SameAscii(k, "Password"); });
    WriteTable(Cfg, SgfSupportSections[s], "", Def.Supports[s], Prefix);
  }
}

bool IsSgfSqlTable(const std::string& TableName) {
  const std::string up = UpperCase(TableName);
  return up.find("SELECT") != std::string::npos && up.find("FROM") != std::string::npos;
}

TSgfExport SgfExportLines(TCfgStorage& Definition, const TSgfMaskReader& ReadMask, bool WithPasswords) {
  TSgfExport out;
  std::string section;
  for (const std::string& line : Definition.StoredLines()) {
    const std::string header = HeaderOf(line);
    if (!header.empty()) section = header;
    if (!WithPasswords && header.empty() && IsPasswordSection(section)) {
      const std::size_t eq = line.find('=');
      if (eq != std::string::npos && IsPasswordIdent(std::string_view(line).substr(0, eq))) continue;
    }
    out.Lines.push_back(line);
  }
  if (!ReadMask) return out;
  TCfgStorage masks;
  const int dat = SgfEntryCount(Definition, DatSection, 0);
  for (int i = 0; i < dat; ++i) {
    const std::string name = Definition.ReadString(DatSection, Indexed("MaskName", i), "");
    if (name.empty()) continue;
    std::string xml;
    Ref<TXmlDocument> doc(new TXmlDocument());
    if (!ReadMask(name, xml) || !doc->LoadFromXml(xml) || !doc->DocumentElement() ||
        doc->DocumentElement()->Name().empty()) {
      out.MasksLeftOut.push_back(name);
      continue;
    }
    masks.WriteXml(MaskSection, Indexed("Mask", i), Ref<IXmlDocument>(doc));
  }
  // A blank line parts the definition from the masks, even when there are none.
  if (!out.Lines.empty()) out.Lines.emplace_back();
  for (const std::string& line : masks.StoredLines()) out.Lines.push_back(line);
  return out;
}

std::string SgfFileBytes(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& l : Lines) {
    text += l;
    text += "\r\n";
  }
  if (IsCp1250Representable(text)) return Utf8ToCp1250(text);
  return "\xEF\xBB\xBF" + text;
}

TSgfImport ReadSgfFile(std::string_view Bytes) {
  TSgfImport in;
  TCfgStorage file;
  file.LoadFromBytes(Bytes);
  const int dat = SgfEntryCount(file, DatSection, 1);
  for (int i = 0; i < dat; ++i) {
    TSgfImportMask m;
    m.Index = i;
    m.Name = file.ReadString(DatSection, Indexed("MaskName", i), "");
    const std::string table = file.ReadString(DatSection, Indexed("TableName", i), "");
    if (IsSgfSqlTable(table)) in.SqlEntries.push_back(table);
    if (m.Name.empty()) continue;
    m.Valid = StoredXmlText(file, MaskSection, Indexed("Mask", i), m.Xml);
    if (!m.Valid) m.Xml.clear();
    in.Masks.push_back(std::move(m));
  }
  // The whole mask section goes: keys of it left behind its header would fall into the section
  // before it.
  bool inMasks = false;
  for (const std::string& line : file.StoredLines()) {
    const std::string header = HeaderOf(line);
    if (!header.empty()) inMasks = SameAscii(header, MaskSection);
    if (inMasks) continue;
    in.DefinitionLines.push_back(line);
  }
  while (!in.DefinitionLines.empty() && in.DefinitionLines.back().empty()) in.DefinitionLines.pop_back();
  return in;
}

std::vector<std::string> ImportSgfMasks(const TSgfImport& Import, const TSgfMaskStore& Store) {
  std::vector<std::string> written;
  for (const TSgfImportMask& m : Import.Masks) {
    if (!m.Valid) continue;
    if (Store.Exists && Store.Exists(m.Name) && !(Store.ConfirmOverwrite && Store.ConfirmOverwrite(m.Name))) continue;
    if (Store.Write && Store.Write(m.Name, m.Xml))
      written.push_back(m.Name);
    else if (Store.ReportWriteError)
      Store.ReportWriteError(m.Name);
  }
  return written;
}

}  // namespace korvi
