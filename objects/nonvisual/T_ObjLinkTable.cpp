#include "objects/nonvisual/T_ObjLinkTable.h"

#include "base/R_Log.h"
#include "objects/R_DisplayParts.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {
constexpr std::size_t MaxRows = 0xFFFF;
}

void tObjLinkTable::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 133;
  FLink.clear();
}

void tObjLinkTable::Assign(const Ref<IMapObject>& Source) {
  Ref<INVLinkTable> src = QueryInterface<INVLinkTable>(Source);
  if (!src) AssignCastError();
  TMapObject::Assign(Source);
  tLinkTable rows;
  for (int i = 0; i < src->LinkCount(); ++i) rows.push_back(src->GetLinks(i));
  FLink = std::move(rows);
}

void tObjLinkTable::SetLinkCount(int Value) {
  if (Value < 0) Value = 0;
  if (static_cast<std::size_t>(Value) > MaxRows)
    throw EGrfDataError(Format("%s: %d připojení nelze uložit (nejvýše 65535)", ClassName(), Value));
  FLink.resize(static_cast<std::size_t>(Value));
}

TLinkRow tObjLinkTable::GetLinks(int Index) {
  TLinkRow r = At(Index);
  r.Table.DatabaseName = DatabaseOf(r);
  return r;
}

int tObjLinkTable::LinkIndex(const std::string& Name) {
  for (std::size_t i = 0; i < FLink.size(); ++i)
    if (SameText(FLink[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

std::string tObjLinkTable::FindLink(const std::string& DatabaseName, const std::string& TableName) {
  for (const TLinkRow& r : FLink)
    if (SameText(r.Table.TableName, TableName) && SameText(DatabaseOf(r), DatabaseName)) return r.Name;
  return {};
}

bool tObjLinkTable::LinkAdd(const std::string& Name, const TJivFullName& Table) {
  if (LinkExists(Name)) return false;
  if (FLink.size() >= MaxRows) {
    WriteLogFmt(mtErr, "%s.LinkAdd: tabulka má již 65535 připojení, \"%s\" nelze přidat", ClassName(), Name);
    return false;
  }
  FLink.push_back(TLinkRow{Name, Table});
  return true;
}

bool tObjLinkTable::LinkDelete(const std::string& Name) {
  const int i = LinkIndex(Name);
  if (i < 0) return false;
  FLink.erase(FLink.begin() + i);
  return true;
}

void tObjLinkTable::LinkUpdate(const std::string& Name, const TJivFullName& Table) {
  const int i = LinkIndex(Name);
  if (i >= 0) FLink[static_cast<std::size_t>(i)].Table = Table;
}

std::string tObjLinkTable::LinkDatabaseName(const std::string& Name) {
  const int i = LinkIndex(Name);
  return i < 0 ? std::string() : DatabaseOf(FLink[static_cast<std::size_t>(i)]);
}

TJivFullName tObjLinkTable::Link(const std::string& Name) {
  const int i = LinkIndex(Name);
  return i < 0 ? TJivFullName{} : GetLinks(i).Table;
}

std::string tObjLinkTable::LinkTableName(const std::string& Name) {
  const int i = LinkIndex(Name);
  return i < 0 ? std::string() : FLink[static_cast<std::size_t>(i)].Table.TableName;
}

std::string tObjLinkTable::LinkPassword(const std::string& Name) {
  const int i = LinkIndex(Name);
  return i < 0 ? std::string() : FLink[static_cast<std::size_t>(i)].Table.Password;
}

TJivFullName tObjLinkTable::LinkTable(const std::string& Name) {
  const int i = LinkIndex(Name);
  if (i < 0) {
    WriteLog(mtWrn, "tObjLinkTable.LinkTable: Unknown link \"" + Name + "\" in linktable " +
                        Format("%s->%s", FTable.DatabaseName, FTable.TableName));
    return TJivFullName{};
  }
  return GetLinks(i).Table;
}

void tObjLinkTable::SaveNVData(TGrfWriter& Data) {
  CheckCount16(FLink.size(), "připojení");
  Data.U8(2);
  Data.U16(static_cast<std::uint16_t>(FLink.size()));
  for (const TLinkRow& r : FLink) {
    Data.Utf16(r.Name);
    Data.Utf16(r.Table.DatabaseName);
    Data.Utf16(r.Table.TableName);
    // The stream form carries no password; the row of the file keeps it.
    Data.Utf16(FWritingStream ? std::string() : r.Table.Password);
  }
}

void tObjLinkTable::LoadNVData(TGrfReader& Data) {
  const std::uint8_t version = ReadDataVersion(Data);
  if (version > 2) UnknownDataVersion(version);
  const std::size_t n = Data.Count(Data.U16(), version == 0 ? 3 + 4 : 16, ClassName().c_str());
  tLinkTable rows;
  rows.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    TLinkRow r;
    if (version == 0) {
      r.Name = ReadShortAnsi(Data);
      r.Table.DatabaseName = ReadShortAnsi(Data);
      r.Table.TableName = ReadShortAnsi(Data);
      Data.Skip(4);
    } else {
      auto text = [&] { return version == 1 ? ReadLongAnsi(Data) : ReadWide(Data); };
      r.Name = text();
      r.Table.DatabaseName = text();
      r.Table.TableName = text();
      r.Table.Password = text();
    }
    rows.push_back(std::move(r));
  }
  FLink = std::move(rows);
}

void tObjLinkTable::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> links = Node->Write("links", TVariant::Null(), "tabulka připojení");
  links->WriteInteger("Count", static_cast<std::int64_t>(FLink.size()), "počet");
  for (std::size_t i = 0; i < FLink.size(); ++i) {
    const TLinkRow& r = FLink[i];
    Ref<IXmlNode> l = links->Write("link", TVariant::Null(), "připojení č. " + std::to_string(i + 1));
    l->WriteStr("name", r.Name, "název");
    l->WriteStr("database", r.Table.DatabaseName, "databáze");
    l->WriteStr("table", r.Table.TableName, "soubor");
    // The password never leaves the binary payload: the element says only whether there is one.
    l->WriteStr("h-password", "", "heslo sdílení", r.Table.Password.empty() ? "-" : "******");
  }
}

void tObjLinkTable::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> links = Node->Find("links", 0);
  if (!links) return;
  const std::vector<Ref<IXmlNode>> items = XmlChildrenNamed(links, "link");
  const std::int64_t count = links->ReadInteger("Count", 0, 0);
  if (count > static_cast<std::int64_t>(items.size()) || count > static_cast<std::int64_t>(MaxRows))
    throw EGrfDataError(Format("%s: počet připojení %d neodpovídá popisu (%d)", ClassName(), count,
                               static_cast<std::int64_t>(items.size())));
  tLinkTable rows;
  for (std::int64_t i = 0; i < count; ++i) {
    const Ref<IXmlNode>& l = items[static_cast<std::size_t>(i)];
    TLinkRow r;
    r.Name = l->ReadStr("name", 0, "");
    r.Table.DatabaseName = l->ReadStr("database", 0, "");
    r.Table.TableName = l->ReadStr("table", 0, "");
    r.Table.Password = l->Find("h-password", 0) ? l->ReadStr("h-password", 0, "") : l->ReadStr("password", 0, "");
    rows.push_back(std::move(r));
  }
  FLink = std::move(rows);
}

void tObjLinkTable::InfoNVData(TStringList& Lines) {
  Lines.Add("Tabulka: ");
  Lines.Add("   Počet připojených souborů: " + std::to_string(FLink.size()));
  if (FLink.empty()) return;
  Lines.Add("    č.  jméno     database       soubor");
  Lines.Add("  " + std::string(103, '-'));
  for (std::size_t i = 0; i < FLink.size(); ++i)
    Lines.Add(Format("  %3d.  %10s %20s  %s", static_cast<int>(i + 1), FLink[i].Name, FLink[i].Table.DatabaseName,
                     FLink[i].Table.TableName));
}

}  // namespace korvi
