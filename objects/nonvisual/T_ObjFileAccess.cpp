#include "objects/nonvisual/T_ObjFileAccess.h"

#include <algorithm>

#include "base/R_Conv.h"
#include "objects/I_ObjServices.h"
#include "objects/R_DisplayParts.h"
#include "rtl/Format.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const char* const KindNames[] = {"action", "tool", "app"};
const char* const KindCaptions[] = {"Akce objektu", "Nástroje", "Aplikační práva"};

int KindIndex(TFileAccessType T) { return T <= fatApp ? T : 0; }

void Include(TCardinalDynArray& A, const TCardinalDynArray& Add) {
  for (std::uint32_t v : Add)
    if (std::find(A.begin(), A.end(), v) == A.end()) A.push_back(v);
}
void Exclude(TCardinalDynArray& A, const TCardinalDynArray& Remove) {
  for (std::uint32_t v : Remove) A.erase(std::remove(A.begin(), A.end(), v), A.end());
}

// Numbers joined with ";" and back; a piece that is no number is refused.
TCardinalDynArray ReadNumbers(const std::string& Text) {
  TCardinalDynArray a;
  if (Trim(Text).empty()) return a;
  try {
    TextToArray(Text, a, ";");
  } catch (const std::exception&) {
    throw EGrfDataError("TObjFileAccess: chybný seznam čísel \"" + Text + "\"");
  }
  return a;
}

}  // namespace

std::string FileAccessName(const TFileAccess& A) {
  return std::string(KindNames[KindIndex(A.FileAccessType)]) + "-" + std::to_string(A.Number);
}

void TObjFileAccess::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 138;
  FUse = false;
  FFileAccess.clear();
}

void TObjFileAccess::Assign(const Ref<IMapObject>& Source) {
  Ref<IObjFileAccess> src = QueryInterface<IObjFileAccess>(Source);
  if (!src) AssignCastError();
  TMapObject::Assign(Source);
  FUse = src->GetUse();
  FFileAccess = src->FetchAcceses();
}

TFileAccess* TObjFileAccess::FindAccess(TFileAccessType Type, std::int32_t Number) {
  for (TFileAccess& a : FFileAccess)
    if (a.FileAccessType == Type && a.Number == Number) return &a;
  return nullptr;
}

TFileAccess& TObjFileAccess::NeedAccess(TFileAccessType Type, std::int32_t Number) {
  if (TFileAccess* a = FindAccess(Type, Number)) return *a;
  TFileAccess a;
  a.FileAccessType = Type;
  a.Number = Number;
  FFileAccess.push_back(a);
  return FFileAccess.back();
}

void TObjFileAccess::AddUsers(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Users) {
  Include(NeedAccess(Type, Number).Users, Users);
}

void TObjFileAccess::AddGroups(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Groups) {
  Include(NeedAccess(Type, Number).Groups, Groups);
}

void TObjFileAccess::RemoveUsers(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Users) {
  if (TFileAccess* a = FindAccess(Type, Number)) Exclude(a->Users, Users);
}

void TObjFileAccess::RemoveGroups(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Groups) {
  if (TFileAccess* a = FindAccess(Type, Number)) Exclude(a->Groups, Groups);
}

bool TObjFileAccess::ExistsUser(TFileAccessType Type, std::int32_t Number, std::uint32_t User) {
  TFileAccess* a = FindAccess(Type, Number);
  return a && std::find(a->Users.begin(), a->Users.end(), User) != a->Users.end();
}

bool TObjFileAccess::ExistsGroup(TFileAccessType Type, std::int32_t Number, std::uint32_t Group) {
  TFileAccess* a = FindAccess(Type, Number);
  return a && std::find(a->Groups.begin(), a->Groups.end(), Group) != a->Groups.end();
}

TCardinalDynArray TObjFileAccess::Users(TFileAccessType Type, std::int32_t Number) {
  TFileAccess* a = FindAccess(Type, Number);
  return a ? a->Users : TCardinalDynArray{};
}

TCardinalDynArray TObjFileAccess::Groups(TFileAccessType Type, std::int32_t Number) {
  TFileAccess* a = FindAccess(Type, Number);
  return a ? a->Groups : TCardinalDynArray{};
}

void TObjFileAccess::SaveNVData(TGrfWriter& Data) {
  Data.U8(0);
  Data.U8(FUse ? 1 : 0);
  Data.I32(static_cast<std::int32_t>(FFileAccess.size()));
  for (const TFileAccess& a : FFileAccess) {
    Data.U8(a.FileAccessType);
    Data.I32(a.Number);
    for (const TCardinalDynArray* list : {&a.Users, &a.Groups}) {
      Data.I32(static_cast<std::int32_t>(list->size()));
      for (std::uint32_t v : *list) Data.U32(v);
    }
  }
}

void TObjFileAccess::LoadNVData(TGrfReader& Data) {
  const std::uint8_t version = ReadDataVersion(Data);
  if (version != 0) throw EGrfDataError(Format("Neznámá verze dat (%d)", static_cast<int>(version)));
  const bool use = Data.U8() != 0;
  const std::size_t n = Data.Count(Data.I32(), 1 + 4 + 4 + 4, "TObjFileAccess");
  TFileAcceses rules;
  rules.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    TFileAccess a;
    const std::uint8_t type = Data.U8();
    if (type > fatApp) throw EGrfDataError(Format("TObjFileAccess: neznámý druh přístupu %d", static_cast<int>(type)));
    a.FileAccessType = static_cast<TFileAccessType>(type);
    a.Number = Data.I32();
    for (TCardinalDynArray* list : {&a.Users, &a.Groups}) {
      const std::size_t m = Data.Count(Data.I32(), 4, "TObjFileAccess");
      list->reserve(m);
      for (std::size_t j = 0; j < m; ++j) list->push_back(Data.U32());
    }
    rules.push_back(std::move(a));
  }
  FUse = use;
  FFileAccess = std::move(rules);
}

void TObjFileAccess::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> fa = Node->Write("file-access", TVariant::Null(), "přístup k souboru");
  fa->WriteBoolean("use", FUse, "aplikovat", BoolToText(FUse));
  TStringList names;
  for (const TFileAccess& a : FFileAccess) {
    const std::string name = FileAccessName(a);
    names.Add(name);
    Ref<IXmlNode> r = fa->Write(name, TVariant::Null(),
                                std::string(KindCaptions[KindIndex(a.FileAccessType)]) + " č. " + std::to_string(a.Number));
    r->WriteStr("users", ArrayToText(a.Users, ";"));
    r->WriteStr("groups", ArrayToText(a.Groups, ";"));
  }
  fa->WriteStr("access-name", names.CommaText(), "práva");
}

void TObjFileAccess::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> fa = Node->Find("file-access", 0);
  if (!fa) return;
  const bool use = fa->ReadBoolean("use", 0, false);
  TStringList names;
  names.SetCommaText(fa->ReadStr("access-name", 0, ""));
  TFileAcceses rules;
  for (int i = 0; i < names.Count(); ++i) {
    const std::string& name = names[i];
    TFileAccess a;
    const std::size_t dash = name.find('-');
    const std::string kind = dash == std::string::npos ? std::string() : name.substr(0, dash);
    const std::string number = dash == std::string::npos ? name : name.substr(dash + 1);
    a.FileAccessType = SameText(kind, "tool") ? fatTool : SameText(kind, "app") ? fatApp : fatAction;
    a.Number = StrToIntDef(number, 0);
    // A name that is no element name has no child to read its lists from.
    if (IsXmlName(name))
      if (Ref<IXmlNode> r = fa->Find(name, 0)) {
        a.Users = ReadNumbers(r->ReadStr("users", 0, ""));
        a.Groups = ReadNumbers(r->ReadStr("groups", 0, ""));
      }
    rules.push_back(std::move(a));
  }
  FUse = use;
  FFileAccess = std::move(rules);
}

void TObjFileAccess::InfoNVData(TStringList& Lines) {
  Ref<IMapObjServices> s = ObjServices();
  Ref<ISysAdminMgr> admin = s ? s->SysAdmin() : nullptr;
  Lines.Add("Přístup k soubrou:");
  Lines.Add("  Aplikovat: " + BoolToText(FUse));
  for (const TFileAccess& a : FFileAccess) {
    Lines.Add("");
    Lines.Add("  " + std::string(KindCaptions[KindIndex(a.FileAccessType)]) + " č. " + std::to_string(a.Number));
    for (std::uint32_t u : a.Users) Lines.Add("    " + (admin ? admin->GetUserName(u) : std::to_string(u)));
    for (std::uint32_t g : a.Groups) Lines.Add("    " + (FGroupNames ? FGroupNames->GetGroupName(g) : std::to_string(g)));
  }
}

}  // namespace korvi
