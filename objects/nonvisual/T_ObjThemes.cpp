#include "objects/nonvisual/T_ObjThemes.h"

#include <algorithm>

#include "objects/R_DisplayParts.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {
bool Storable(std::int32_t Number) { return Number >= 0 && Number <= 0xFFFF; }
}  // namespace

void TObjStyleThemes::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 140;
  FThemes = {TGrfThemeRec{0, "bez tématu"}};
}

void TObjStyleThemes::Assign(const Ref<IMapObject>& Source) {
  Ref<IObjStyleThemes> src = QueryInterface<IObjStyleThemes>(Source);
  if (!src) AssignCastError();
  TMapObject::Assign(Source);
  TGrfThemeRecs themes;
  for (int i = 0; i < src->ThemeCount(); ++i) themes.push_back(src->GetTheme(i));
  FThemes = std::move(themes);
}

std::string TObjStyleThemes::ThemeName(std::int32_t Number, const std::string& Default) {
  const int i = ThemeIndex(Number);
  return i < 0 ? Default : FThemes[static_cast<std::size_t>(i)].Name;
}

void TObjStyleThemes::SetThemeName(std::int32_t Number, const std::string& Name) {
  const int i = ThemeIndex(Number);
  if (i >= 0) FThemes[static_cast<std::size_t>(i)].Name = Name;
}

bool TObjStyleThemes::ThemeNameExists(const std::string& Name) {
  for (const auto& t : FThemes)
    if (AnsiSameText(t.Name, Name)) return true;
  return false;
}

int TObjStyleThemes::ThemeIndex(std::int32_t Number) {
  for (std::size_t i = 0; i < FThemes.size(); ++i)
    if (FThemes[i].Number == Number) return static_cast<int>(i);
  return -1;
}

std::vector<std::int32_t> TObjStyleThemes::ThemeNumbers() {
  std::vector<std::int32_t> n;
  for (const auto& t : FThemes) n.push_back(t.Number);
  return n;
}

bool TObjStyleThemes::ThemeAdd(std::int32_t Number, const std::string& Name) {
  if (!Storable(Number) || ThemeExists(Number) || ThemeNameExists(Name)) return false;
  FThemes.push_back(TGrfThemeRec{Number, Name});
  for (std::size_t i = FThemes.size() - 1; i > 0 && FThemes[i - 1].Number > FThemes[i].Number; --i)
    std::swap(FThemes[i - 1], FThemes[i]);
  return true;
}

bool TObjStyleThemes::ThemeDelete(std::int32_t Number) {
  const int i = ThemeIndex(Number);
  if (i < 0) return false;
  FThemes.erase(FThemes.begin() + i);
  return true;
}

void TObjStyleThemes::ThemesToStrings(TStringList& List, std::uint8_t SortMode) {
  TGrfThemeRecs t = FThemes;
  if (SortMode == 0)
    std::stable_sort(t.begin(), t.end(), [](const TGrfThemeRec& a, const TGrfThemeRec& b) { return a.Number < b.Number; });
  else if (SortMode == 1)
    std::stable_sort(t.begin(), t.end(),
                     [](const TGrfThemeRec& a, const TGrfThemeRec& b) { return AnsiCompareText(a.Name, b.Name) < 0; });
  List.BeginUpdate();
  List.Clear();
  for (const auto& r : t) List.Add(std::to_string(r.Number) + "=" + r.Name);
  List.EndUpdate();
}

std::string TObjStyleThemes::ThemesCommaText(std::uint8_t SortMode) {
  TStringList l;
  ThemesToStrings(l, SortMode);
  return l.CommaText();
}

void TObjStyleThemes::SaveNVData(TGrfWriter& Data) {
  for (const auto& t : FThemes)
    if (!Storable(t.Number))
      throw EGrfDataError(Format("%s: téma č. %d nelze uložit (čísla 0 až 65535)", ClassName(), t.Number));
  Data.U8(1);
  Data.I32(static_cast<std::int32_t>(FThemes.size()));
  for (const auto& t : FThemes) {
    Data.U16(static_cast<std::uint16_t>(t.Number));
    Data.Utf16(t.Name);
  }
}

void TObjStyleThemes::LoadNVData(TGrfReader& Data) {
  const std::uint8_t version = ReadDataVersion(Data);
  if (version > 1) UnknownDataVersion(version);
  const std::size_t n = Data.Count(Data.I32(), 2 + 4, ClassName().c_str());
  TGrfThemeRecs themes;
  themes.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    TGrfThemeRec t;
    t.Number = Data.U16();
    t.Name = version == 1 ? ReadWide(Data) : ReadLongAnsi(Data);
    themes.push_back(std::move(t));
  }
  FThemes = std::move(themes);
}

void TObjStyleThemes::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> themes = Node->Write("themes", TVariant::Null(), "témata");
  for (const auto& t : FThemes) {
    Ref<IXmlNode> n = themes->Write("theme", TVariant::Null(), "téma č. " + std::to_string(t.Number));
    n->WriteInteger("number", t.Number, "číslo");
    n->WriteStr("name", t.Name, "název");
  }
}

void TObjStyleThemes::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> themes = Node->Find("themes", 0);
  if (!themes) return;
  TGrfThemeRecs list;
  for (const Ref<IXmlNode>& n : XmlChildrenNamed(themes, "theme"))
    list.push_back(TGrfThemeRec{static_cast<std::int32_t>(n->ReadInteger("number", 0, 0)), n->ReadStr("name", 0, "")});
  FThemes = std::move(list);
}

void TObjStyleThemes::InfoNVData(TStringList& Lines) {
  Lines.Add("Témata: ");
  Lines.Add("   Počet: " + std::to_string(FThemes.size()));
  if (FThemes.empty()) return;
  Lines.Add("    č.  vrstva     jméno");
  Lines.Add("  " + std::string(103, '-'));
  for (std::size_t i = 0; i < FThemes.size(); ++i)
    Lines.Add(Format("  %3d.  %5d   %s", static_cast<int>(i + 1), FThemes[i].Number, FThemes[i].Name));
}

}  // namespace korvi
