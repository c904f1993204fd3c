#include "appserver/rights/T_Rights.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "appserver/accounts/R_Password.h"
#include "appserver/accounts/T_Accounts.h"
#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "base/R_Strings.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::mutex gRightsBoxLock;
TRightsErrorBox gRightsBox;

void RightsErrorBox(const std::string& aText) {
  TRightsErrorBox box;
  {
    std::lock_guard<std::mutex> g(gRightsBoxLock);
    box = gRightsBox;
  }
  if (box)
    box(aText);
  else
    WriteLog(mtErr, aText);
}

bool RightsTrimmable(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string RightsTrim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && RightsTrimmable(s[a])) ++a;
  while (b > a && RightsTrimmable(s[b - 1])) --b;
  return s.substr(a, b - a);
}

}  // namespace

void SetRightsErrorBox(TRightsErrorBox aBox) {
  std::lock_guard<std::mutex> g(gRightsBoxLock);
  gRightsBox = std::move(aBox);
}

void IRightsRegistry::RegisterRight(const std::vector<std::string>& aRightAction, const std::vector<std::string>& aRightDesc,
                               TSystemGroup aDefaultGroups) {
  RegisterRight(JoinPathParts(aRightAction), JoinPathParts(aRightDesc), aDefaultGroups);
}

void TRegRightsObject::RegisterRight(const std::string& aRightAction, const std::string& aRightDesc,
                                     TSystemGroup aDefaultGroups) {
  if (ItemCount(aRightAction, "\\") != ItemCount(aRightDesc, "\\")) {
    RightsErrorBox("Registrované právo má různou délku vnoření v názvu a v popisu<br>RightAction: " + aRightAction +
                   "<br>RightDesc: " + aRightDesc);
    return;
  }
  static const char letters[3] = {'G', 'U', 'A'};
  Add(aRightAction + "=" + letters[aDefaultGroups <= sgAdministrators ? aDefaultGroups : 0] + aRightDesc);
}

std::string TRegRightsObject::GetDescsIdx(int aIndex) {
  std::string v = GetValueOfIndex(aIndex);
  return v.empty() ? v : v.substr(1);
}

TSystemGroup TRegRightsObject::GetGroupIdx(int aIndex) {
  std::string v = GetValueOfIndex(aIndex);
  if (!v.empty() && v[0] == 'U') return sgUsers;
  if (!v.empty() && v[0] == 'A') return sgAdministrators;
  return sgGuests;
}

std::string TRegRightsObject::GetDesc(const std::string& aRightAction) {
  int i = IndexOfAction(aRightAction);
  return i < 0 ? std::string() : GetDescsIdx(i);
}

void TRightsObject::SetRightIdx(int aIndex, bool aValue) { SetValueOfIndex(aIndex, aValue ? "True" : "False"); }

bool TRightsObject::GetRight(const std::string& aRightAction) {
  int i = IndexOfAction(aRightAction);
  std::string v = i < 0 ? std::string() : GetValueOfIndex(i);
  if (v == "True") return true;
  if (v != "False") RightsErrorBox("Právo \"" + aRightAction + " \" není definováno!");
  return false;
}

void TRightsObject::SetRight(const std::string& aRightAction, bool aValue) {
  int i = IndexOfAction(aRightAction);
  std::string item = aRightAction + (aValue ? "=True" : "=False");
  if (i >= 0)
    Item(i) = item;
  else
    Add(item);
}

int TRightsObject::IndexOfNextAction(const std::string& aRightAction, int& aLastPos) {
  return IndexOfNextName(aRightAction, aLastPos);
}

void TRightsObject::AddRight(const std::string& aRightAction, bool aValue) {
  Add(aRightAction + (aValue ? "=True" : "=False"));
}

std::uint32_t TRightsObject::IndividualRights() {
  std::uint32_t n = 0;
  for (int i = 0; i < Count(); ++i) n += GetRightIdx(i) ? 1 : 0;
  return n;
}

namespace {

// What one line of a rights file gives under a section: nothing for an empty line, a comment or a
// section line (aSection then changes), otherwise the item.
bool RightsLineItem(const std::string& aRaw, std::string& aSection, std::string& aItem) {
  std::string line = RightsTrim(aRaw);
  if (line.empty() || line[0] == ';') return false;
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    aSection = line.substr(1, line.size() - 2);
    return false;
  }
  std::size_t eq = line.find('=');
  if (eq != std::string::npos) line = RightsTrim(line.substr(0, eq)) + "=" + RightsTrim(line.substr(eq + 1));
  aItem = aSection.empty() ? line : aSection + "|" + line;
  return true;
}

// Whether a line under a section reads back as the item.
bool RightsLineGives(const std::string& aSection, const std::string& aLine, const std::string& aItem) {
  std::string section = aSection, item;
  return RightsLineItem(aLine, section, item) && section == aSection && item == aItem;
}

}  // namespace

std::vector<std::string> TRightsObject::SaveToStrings() {
  std::vector<std::string> lines;
  std::string section;
  for (int i = 0; i < Count(); ++i) {
    const std::string& item = Item(i);
    // A section is the part of the item before a "|". The item is split there when the rest
    // reads back as the same item under that section, else written whole outside any section
    // ("[]" closes one), so that a file gives back the set it was written from.
    // (A section read from a file may itself hold "|": every one is tried, the first first.)
    std::string s, line = item;
    bool split = false;
    for (std::size_t bar = item.find('|'); bar != std::string::npos && !split; bar = item.find('|', bar + 1))
      if (bar > 0 && RightsLineGives(item.substr(0, bar), item.substr(bar + 1), item)) {
        s = item.substr(0, bar);
        line = item.substr(bar + 1);
        split = true;
      }
    if (s != section) {
      if (!section.empty()) lines.emplace_back();
      lines.push_back("[" + s + "]");
      section = s;
    }
    lines.push_back(line);
  }
  return lines;
}

void TRightsObject::LoadFromStrings(const std::vector<std::string>& aLines) {
  Clear();
  BeginWrite();
  std::string section, item;
  for (const std::string& raw : aLines)
    if (RightsLineItem(raw, section, item)) Add(item);
  EndWrite(false);
}

bool TRightsObject::SaveToFile(const std::string& aFileName) {
  std::ofstream f(aFileName, std::ios::binary | std::ios::trunc);
  if (!f) throw Exception("Soubor " + aFileName + " nelze vytvořit.");
  for (const std::string& l : SaveToStrings()) f << Utf8ToCp1250(l) << "\r\n";
  f.close();
  if (!f) throw Exception("Soubor " + aFileName + " nelze zapsat.");
  return true;
}

void TRightsObject::LoadFromFile(const std::string& aFileName) {
  if (aFileName.empty()) return;
  std::ifstream f(aFileName, std::ios::binary);
  if (!f) return;
  std::stringstream ss;
  ss << f.rdbuf();
  LoadFromBytes(ss.str());
}

void TRightsObject::LoadFromBytes(const std::string& bytes) {
  std::string text;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
    text = bytes.substr(3);
  else if (bytes.rfind("\xFF\xFE", 0) == 0)
    text = Utf16LEToUtf8(bytes.substr(2));
  else
    text = Cp1250ToUtf8(bytes);
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  LoadFromStrings(lines);
}

std::string RightsFileName(const std::string& aAccountName) {
  std::string r;
  for (std::size_t i = 0; i < aAccountName.size(); ++i) {
    char c = aAccountName[i];
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ') {
      r += '_';
    } else if (c == '.' && i + 1 < aAccountName.size() && aAccountName[i + 1] == '.') {
      r += "__";
      ++i;
    } else {
      r += c;
    }
  }
  if (r.empty() || r == ".") r = "_";
  return r + ".rgt";
}

void MergeRights(TRightsObject& aSource, TRightsObject& aTarget) {
  if (aSource.Count() != aTarget.Count()) WriteLog(mtErr, "Metod: MergeRights, Msg: Rights are not synchronized!)");
  int n = std::min(aSource.Count(), aTarget.Count());
  for (int i = 0; i < n; ++i)
    if (aSource.GetRightIdx(i)) aTarget.SetRightIdx(i, true);
}

bool IsSystemGroup(std::uint32_t aAppOwner, const std::string& aAppName, std::uint32_t aID, TSystemGroup& aGroup) {
  static const char* const names[3] = {"Hosté", "Uživatelé", "Správci"};
  for (int g = 0; g < 3; ++g)
    if (MakeAccountID(aAppOwner, aAppName, names[g]) == aID) {
      aGroup = static_cast<TSystemGroup>(g);
      return true;
    }
  return false;
}

bool TStoreRightsSource::ReadSet(std::uint32_t aID, TRightsObject& aSet) {
  std::string text;
  if (!FStore.ReadRights(aID, text)) return false;
  aSet.SetText(text);
  return true;
}

bool TStoreRightsSource::ReadGroups(std::uint32_t aUserID, std::vector<std::uint32_t>& aGroups) {
  aGroups = FStore.GroupsOf(aUserID);
  return true;
}

std::string AutoGainRightsKey(const std::string& aAppName) { return AnsiUpperCase(aAppName + "\\AutoGainRights"); }

bool StoredAutoGainRights(IAccountStore& aStore, const std::string& aAppName) {
  const std::map<std::string, std::string> values = aStore.KeyValues();
  auto it = values.find(AutoGainRightsKey(aAppName));
  return it != values.end() && SameText(it->second, "Ano");
}

void TRightsMgr::DoRegisterRights() {
  FRegRights->BeginWrite();
  FRegRights->Clear();
  if (OnRegister) OnRegister(*FRegRights);
  FRegRights->EndWrite(false);
}

bool TRightsMgr::DefaultRightValue(TRightsObject& aSet, int aRegIndex) {
  if (aSet.Kind == rkUser) return AutoGainRights;
  TSystemGroup g;
  if (!IsSystemGroup(FAppOwner, FAppName, aSet.ID, g)) return false;
  return g >= FRegRights->GetGroupIdx(aRegIndex);
}

Ref<TRightsObject> TRightsMgr::SyncWithRegistry(TRightsObject& aSet) {
  Ref<TRightsObject> r = MakeRef<TRightsObject>();
  r->ID = aSet.ID;
  r->Kind = aSet.Kind;
  r->History = aSet.History;
  r->BeginWrite();
  int last = 0;
  for (int i = 0; i < FRegRights->Count(); ++i) {
    std::string key = FRegRights->GetActionIdx(i);
    int h = aSet.Sorted() ? aSet.IndexOfNextAction(key, last) : -1;
    r->AddRight(key, h >= 0 ? aSet.GetRightIdx(h) : DefaultRightValue(aSet, i));
  }
  r->EndWrite(true);
  return r;
}

void TRightsMgr::Update(std::uint32_t aUserID, IRightsSource& aSource, TDateTime aTime) {
  FUpdateTime = aTime;
  FUserRights = nullptr;
  Ref<TRightsObject> own = MakeRef<TRightsObject>();
  own->ID = aUserID;
  own->Kind = rkUser;
  if (!aSource.ReadSet(aUserID, *own))
    throw Exception("<B>Záznam se nepodařilo přečíst!</B><BR>Identifikátor uživatele: <I>" + std::to_string(aUserID) +
                    "</I>");
  own->Kind = rkUser;
  Ref<TRightsObject> effective = SyncWithRegistry(*own);
  std::vector<std::uint32_t> groups;
  if (!aSource.ReadGroups(aUserID, groups))
    throw Exception("<B>Záznam se nepodařilo přečíst!</B><BR>Členství uživatele: <I>" + std::to_string(aUserID) +
                    "</I>");
  for (std::uint32_t gid : groups) {
    Ref<TRightsObject> g = MakeRef<TRightsObject>();
    g->ID = gid;
    if (!aSource.ReadSet(gid, *g)) continue;
    g->ID = gid;
    g->Kind = rkGroup;
    Ref<TRightsObject> synced = SyncWithRegistry(*g);
    MergeRights(*synced, *effective);
  }
  FUserRights = effective;
}

bool TRightsMgr::HasRight(const std::string& aRightAction) {
  if (!FUserRights) {
    WriteLogFmt(mtErr, "Metod: %s.HasRight, Msg: Předčasné použítí metody HasRight - práva nejsou inicializována",
                std::string("TRightsMgr"));
    return false;
  }
  try {
    return FUserRights->GetRight(aRightAction);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "Metod: %s.HasRight, Msg: %s", std::string("TRightsMgr"), std::string(e.what()));
    return false;
  }
}

bool TRightsMgr::HasRight(const std::string& aRightAction, TRightCache& aCache) {
  if (aCache.ActionName != aRightAction || aCache.UpdateTime < FUpdateTime) {
    aCache.ActionName = aRightAction;
    aCache.UpdateTime = FUpdateTime;
    aCache.Value = HasRight(aRightAction);
  }
  return aCache.Value;
}

bool TRightsMgr::HasRight(const std::vector<std::string>& aRightAction) { return HasRight(JoinPathParts(aRightAction)); }

TJustificationArray MakeJustifications(const std::vector<std::uint32_t>& aUsers,
                                       const std::vector<std::uint32_t>& aGroups, TRightValidity aValidity) {
  TJustificationArray r;
  r.reserve(aUsers.size() + aGroups.size());
  for (std::uint32_t id : aUsers) r.push_back({id, rkUser, aValidity});
  for (std::uint32_t id : aGroups) r.push_back({id, rkGroup, aValidity});
  return r;
}

void SplitJustifications(const TJustificationArray& aJustifications, std::vector<std::uint32_t>& aUsers,
                         std::vector<std::uint32_t>& aGroups) {
  aUsers.clear();
  aGroups.clear();
  for (const TJustificationRec& j : aJustifications) (j.Kind == rkUser ? aUsers : aGroups).push_back(j.ID);
}

}  // namespace korvi
