#include "objects/nonvisual/T_ObjLevels.h"

#include <algorithm>

#include "base/R_HeapSort.h"
#include "objects/R_DisplayParts.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// The first component of Rest (up to its first "\", or all of it) is cut off into Component.
bool CutComponent(std::string& Rest, std::string& Component) {
  const std::size_t p = Rest.find('\\');
  if (p == std::string::npos) {
    Component = Rest;
    Rest.clear();
    return false;
  }
  Component = Rest.substr(0, p);
  Rest.erase(0, p + 1);
  return true;
}

std::string JoinPath(const std::string& A, const std::string& B) {
  if (A.empty()) return B;
  if (B.empty()) return A;
  return A + "\\" + B;
}

std::uint16_t XmlNumber16(const Ref<IXmlNode>& Node) {
  const std::int64_t n = Node->ReadInteger("number", 0, 0);
  if (n < 0 || n > 0xFFFF) throw EGrfDataError(Format("číslo vrstvy %d je mimo rozsah 0 až 65535", n));
  return static_cast<std::uint16_t>(n);
}

}  // namespace

void TObjLevels::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 128;
  FDynVersion = 0;
  FSections.clear();
  FLevels.clear();
  FGroups.clear();
}

void TObjLevels::Assign(const Ref<IMapObject>& Source) {
  Ref<INVLevels> src = QueryInterface<INVLevels>(Source);
  if (!src) AssignCastError();
  TMapObject::Assign(Source);
  std::vector<std::string> sections;
  for (int i = 0; i < src->SectionCount(); ++i) sections.push_back(src->GetSection(i));
  tGrfLevelRecs levels, groups;
  for (int i = 0; i < src->LevelCount(); ++i) levels.push_back(src->GetLevelRec(i));
  for (int i = 0; i < src->GroupCount(); ++i) groups.push_back(src->GetGroupRec(i));
  FDynVersion = src->DynVersion();
  FSections = std::move(sections);
  FLevels = std::move(levels);
  FGroups = std::move(groups);
}

int TObjLevels::IndexOf(const tGrfLevelRecs& Recs, std::uint16_t Number) {
  int lo = 0, hi = static_cast<int>(Recs.size()) - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const std::uint16_t n = Recs[static_cast<std::size_t>(mid)].Number;
    if (n == Number) return mid;
    if (n < Number)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

std::uint16_t TObjLevels::FreeNumber(const tGrfLevelRecs& Recs) {
  if (Recs.empty()) return 1;
  const std::uint16_t top = Recs.back().Number;
  if (top == 0xFFFF) throw EGrfDataError(ClassName() + ": volné číslo nad 65535 neexistuje");
  return static_cast<std::uint16_t>(top + 1);
}

void TObjLevels::InsertSorted(tGrfLevelRecs& Recs, tGrfLevelRec Rec) {
  Recs.push_back(std::move(Rec));
  for (std::size_t i = Recs.size() - 1; i > 0 && Recs[i - 1].Number > Recs[i].Number; --i) std::swap(Recs[i - 1], Recs[i]);
}

void TObjLevels::SortRecs(tGrfLevelRecs& Recs) {
  HeapSort(
      static_cast<int>(Recs.size()),
      [&](int a, int b) {
        const auto na = Recs[static_cast<std::size_t>(a)].Number, nb = Recs[static_cast<std::size_t>(b)].Number;
        return na < nb ? -1 : (na > nb ? 1 : 0);
      },
      [&](int a, int b) { std::swap(Recs[static_cast<std::size_t>(a)], Recs[static_cast<std::size_t>(b)]); });
}

std::string TObjLevels::GetLevelName(std::uint16_t Number) {
  const int i = GetLevelIndex(Number);
  return i < 0 ? std::string() : FLevels[static_cast<std::size_t>(i)].Name;
}

void TObjLevels::SetLevelName(std::uint16_t Number, const std::string& Name) {
  const int i = GetLevelIndex(Number);
  if (i < 0) return;
  FLevels[static_cast<std::size_t>(i)].Name = Name;
  DeriveGroups(Name);
}

TWordArray TObjLevels::AllLevels() {
  TWordArray a;
  a.reserve(FLevels.size());
  for (const auto& l : FLevels) a.push_back(l.Number);
  return a;
}

int TObjLevels::GetGroupFind(const std::string& Name) {
  for (std::size_t i = 0; i < FGroups.size(); ++i)
    if (AnsiSameText(FGroups[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

std::uint16_t TObjLevels::GetGroupNumber(const std::string& Name) {
  const int i = GetGroupFind(Name);
  return i < 0 ? 0 : FGroups[static_cast<std::size_t>(i)].Number;
}

bool TObjLevels::SectionExists(const std::string& Name) {
  return std::find(FSections.begin(), FSections.end(), Name) != FSections.end();
}

void TObjLevels::SectionAdd(const std::string& Name) {
  if (!SectionExists(Name)) FSections.push_back(Name);
}

void TObjLevels::SectionDelete(const std::string& Name) {
  const auto it = std::find(FSections.begin(), FSections.end(), Name);
  if (it != FSections.end()) FSections.erase(it);
}

std::string TObjLevels::GetLevelLongName(std::uint16_t Number, const std::string& ErrorName,
                                         const std::string& Separator, bool WithNumber) {
  const int i = GetLevelIndex(Number);
  std::string text = i < 0 ? ErrorName : FLevels[static_cast<std::size_t>(i)].Name;
  if (WithNumber) text = Format("%d %s", static_cast<int>(Number), text);
  if (Separator != "\\") text = StringReplaceAll(text, "\\", Separator);
  return text;
}

std::string TObjLevels::GetLevelShortName(std::uint16_t Number, const std::string& ErrorName, bool WithNumber) {
  const int i = GetLevelIndex(Number);
  std::string text = i < 0 ? ErrorName : FLevels[static_cast<std::size_t>(i)].Name;
  const std::size_t p = text.rfind('\\');
  if (p != std::string::npos) text.erase(0, p + 1);
  if (WithNumber) text = Format("%d %s", static_cast<int>(Number), text);
  return text;
}

bool TObjLevels::AddLevel(std::uint16_t Number, const std::string& Name) {
  if (GetLevelExists(Number)) return false;
  if (FindLevelName(Name) != 0) return false;
  std::string name = Trim(Name);
  if (name.empty()) name = "Vrstva č. " + std::to_string(Number);
  InsertSorted(FLevels, tGrfLevelRec{Number, name});
  DeriveGroups(name);
  return true;
}

bool TObjLevels::RemoveLevel(std::uint16_t Number) {
  const int i = GetLevelIndex(Number);
  if (i < 0) return false;
  FLevels.erase(FLevels.begin() + i);
  return true;
}

std::uint16_t TObjLevels::FindLevelName(const std::string& Name) {
  for (const auto& l : FLevels)
    if (AnsiSameText(l.Name, Name)) return l.Number;
  return 0;
}

bool TObjLevels::AddGroup(std::uint16_t Number, const std::string& Name) {
  if (GetGroupExists(Number)) return false;
  std::string name = Trim(Name);
  if (name.empty()) name = "Skupina č. " + std::to_string(Number);
  InsertSorted(FGroups, tGrfLevelRec{Number, name});
  return true;
}

bool TObjLevels::RemoveGroup(std::uint16_t Number) {
  const int i = GetGroupIndex(Number);
  if (i < 0) return false;
  FGroups.erase(FGroups.begin() + i);
  return true;
}

void TObjLevels::DeriveGroups(const std::string& Name) {
  std::string rest = Name, path, component;
  // Every component before a "\" extends the path; the last component is the level itself.
  while (CutComponent(rest, component)) {
    path = JoinPath(path, component);
    if (GetGroupFind(path) < 0) AddGroup(GroupFreeNumber(), path);
  }
}

int TObjLevels::CompareLevels(const tGrfLevelRec& A, const tGrfLevelRec& B, TGrfLevelSorting Sorting) {
  switch (Sorting) {
    case lsName:
      return AnsiCompareText(GetLevelShortName(A.Number, "", false), GetLevelShortName(B.Number, "", false));
    case lsGroupeNumber: {
      std::string ra = A.Name, rb = B.Name, pa, pb, ca, cb;
      for (;;) {
        const bool ha = ra.find('\\') != std::string::npos, hb = rb.find('\\') != std::string::npos;
        if (ha && !hb) return 1;
        if (!ha && hb) return -1;
        if (!ha && !hb) return A.Number < B.Number ? -1 : (A.Number > B.Number ? 1 : 0);
        CutComponent(ra, ca);
        CutComponent(rb, cb);
        pa = JoinPath(pa, ca);
        pb = JoinPath(pb, cb);
        const std::uint16_t ga = GetGroupNumber(pa), gb = GetGroupNumber(pb);
        if (ga != gb) return ga < gb ? -1 : 1;
      }
    }
    case lsGroupeName: {
      std::string ra = A.Name, rb = B.Name, ca, cb;
      for (;;) {
        if (ra.empty() && rb.empty()) return 0;
        CutComponent(ra, ca);
        CutComponent(rb, cb);
        const int c = AnsiCompareText(ca, cb);
        if (c != 0) return c;
      }
    }
    default: return 0;
  }
}

TWordArray TObjLevels::LevelOrder(TGrfLevelSorting Sorting) {
  tGrfLevelRecs recs = FLevels;
  if (Sorting == lsName || Sorting == lsGroupeNumber || Sorting == lsGroupeName) {
    HeapSort(
        static_cast<int>(recs.size()),
        [&](int a, int b) {
          return CompareLevels(recs[static_cast<std::size_t>(a)], recs[static_cast<std::size_t>(b)], Sorting);
        },
        [&](int a, int b) { std::swap(recs[static_cast<std::size_t>(a)], recs[static_cast<std::size_t>(b)]); });
  }
  TWordArray order;
  order.reserve(recs.size());
  for (const auto& r : recs) order.push_back(r.Number);
  return order;
}

void TObjLevels::SaveNVData(TGrfWriter& Data) {
  Data.U8(3);
  Data.I32(static_cast<std::int32_t>(FSections.size()));
  for (const auto& s : FSections) Data.Utf16(s);
  for (const tGrfLevelRecs* recs : {&FLevels, &FGroups}) {
    Data.I32(static_cast<std::int32_t>(recs->size()));
    for (const auto& r : *recs) {
      Data.U16(r.Number);
      Data.Utf16(r.Name);
    }
  }
}

void TObjLevels::LoadNVData(TGrfReader& Data) {
  const std::uint8_t version = ReadDataVersion(Data);
  if (version > 3) UnknownDataVersion(version);
  std::vector<std::string> sections;
  tGrfLevelRecs levels, groups;
  auto readText = [&](TGrfReader& R) { return version == 3 ? ReadWide(R) : ReadLongAnsi(R); };
  auto readRecs = [&](tGrfLevelRecs& Recs) {
    const std::size_t n = Data.Count(Data.I32(), 2 + 4, "TObjLevels");
    Recs.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      tGrfLevelRec r;
      r.Number = Data.U16();
      r.Name = readText(Data);
      Recs.push_back(std::move(r));
    }
  };
  if (version == 0) {
    const std::size_t n = Data.Count(Data.U16(), 2 + 1, "TObjLevels");
    levels.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      tGrfLevelRec r;
      r.Number = Data.U16();
      r.Name = ReadShortAnsi(Data);
      levels.push_back(std::move(r));
    }
  } else {
    const std::size_t n = Data.Count(Data.I32(), 4, "TObjLevels");
    sections.reserve(n);
    for (std::size_t k = 0; k < n; ++k) sections.push_back(readText(Data));
    readRecs(levels);
    if (version >= 2) readRecs(groups);
  }
  FDynVersion = version;
  FSections = std::move(sections);
  FLevels = std::move(levels);
  FGroups = std::move(groups);
  if (version <= 1) {
    std::sort(FSections.begin(), FSections.end());
    SortRecs(FLevels);
    for (const auto& l : tGrfLevelRecs(FLevels)) DeriveGroups(l.Name);
  }
}

void TObjLevels::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> levels = Node->Write("levels", TVariant::Null(), "vrstvy");
  for (const auto& s : FSections) levels->WriteStr("section", s, "oddíl");
  auto writeRecs = [&](const tGrfLevelRecs& Recs, const char* Name, const char* Caption) {
    for (std::size_t i = 0; i < Recs.size(); ++i) {
      Ref<IXmlNode> n = levels->Write(Name, TVariant::Null(), Caption + std::to_string(i));
      n->WriteInteger("number", Recs[i].Number, "číslo");
      n->WriteStr("name", Recs[i].Name, "název");
    }
  };
  writeRecs(FLevels, "level", "vrstva č. ");
  writeRecs(FGroups, "group", "skupina č. ");
}

void TObjLevels::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> levels = Node->Find("levels", 0);
  if (!levels) return;
  std::vector<std::string> sections;
  for (const Ref<IXmlNode>& s : XmlChildrenNamed(levels, "section")) sections.push_back(VarToStr(s->Value()));
  auto readRecs = [&](const char* Name) {
    tGrfLevelRecs recs;
    for (const Ref<IXmlNode>& n : XmlChildrenNamed(levels, Name))
      recs.push_back(tGrfLevelRec{XmlNumber16(n), n->ReadStr("name", 0, "")});
    SortRecs(recs);
    return recs;
  };
  tGrfLevelRecs lv = readRecs("level");
  tGrfLevelRecs gr = readRecs("group");
  std::sort(sections.begin(), sections.end());
  FSections = std::move(sections);
  FLevels = std::move(lv);
  FGroups = std::move(gr);
}

void TObjLevels::InfoNVData(TStringList& Lines) {
  Lines.Add("Vrstvy: ");
  std::string sections;
  for (const auto& s : FSections) sections += (sections.empty() ? "" : ", ") + s;
  Lines.Add("   Oddíly: " + sections);
  Lines.Add("   Počet vrstev: " + std::to_string(FLevels.size()));
  if (FLevels.empty()) return;
  Lines.Add("    č.  vrstva     jméno");
  Lines.Add("  " + std::string(103, '-'));
  for (std::size_t i = 0; i < FLevels.size(); ++i)
    Lines.Add(Format("  %3d.  %5d   %s", static_cast<int>(i + 1), static_cast<int>(FLevels[i].Number), FLevels[i].Name));
}

}  // namespace korvi
