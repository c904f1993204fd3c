#include "objects/nonvisual/T_ObjPalette.h"

#include <algorithm>

#include "base/R_Log.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/R_DisplayParts.h"
#include "rtl/Format.h"
#include "ui/crColorPalette.h"

namespace korvi {

namespace {
constexpr TARGB NoColour = 0xFF000000u;
constexpr std::size_t MaxEntries = 0xFFFF;

std::string Hex(TARGB V, int Digits) {
  static const char* d = "0123456789ABCDEF";
  std::string s(static_cast<std::size_t>(Digits), '0');
  for (int i = Digits - 1; i >= 0; --i, V >>= 4) s[static_cast<std::size_t>(i)] = d[V & 0xF];
  return s;
}
}  // namespace

void TObjPalette::Clear() {
  TMapObject::Clear();
  FIdt.Kind = 130;
  FPalette.clear();
  FColumnCount = 8;
}

void TObjPalette::Assign(const Ref<IMapObject>& Source) {
  Ref<INVPalette> src = QueryInterface<INVPalette>(Source);
  if (!src) AssignCastError();
  TMapObject::Assign(Source);
  TPalette p(static_cast<std::size_t>(src->ColorCount()));
  for (int i = 0; i < src->ColorCount(); ++i) p[static_cast<std::size_t>(i)] = TPaletteRec{src->GetColor(i), src->GetColorName(i)};
  FPalette = std::move(p);
  FColumnCount = src->ColumnCount();
}

void TObjPalette::SetPalette(const TPalette& Value) {
  if (Value.size() > MaxEntries)
    throw EGrfDataError(Format("TObjPalette: paleta s %d barvami nelze uložit (nejvýše 65535)",
                               static_cast<std::int64_t>(Value.size())));
  FPalette = Value;
}

void TObjPalette::SetColorCount(int Value) {
  if (Value < 0) Value = 0;
  if (static_cast<std::size_t>(Value) > MaxEntries)
    throw EGrfDataError(Format("TObjPalette: paleta s %d barvami nelze uložit (nejvýše 65535)", Value));
  FPalette.resize(static_cast<std::size_t>(Value), TPaletteRec{NoColour, "$000000"});
}

TARGB TObjPalette::GetColor(int Index) {
  return Index >= 0 && Index < ColorCount() ? FPalette[static_cast<std::size_t>(Index)].Color : NoColour;
}

std::string TObjPalette::GetColorName(int Index) {
  return Index >= 0 && Index < ColorCount() ? FPalette[static_cast<std::size_t>(Index)].Name : std::string();
}

void TObjPalette::SetColor(int Index, TARGB Color) {
  if (Index < 0 || Index >= ColorCount()) {
    WriteLog(mtErr, "TObjPalette: Color index out of range!");
    return;
  }
  FPalette[static_cast<std::size_t>(Index)].Color = Color;
}

void TObjPalette::SetColorName(int Index, const std::string& Name) {
  if (Index < 0 || Index >= ColorCount()) {
    WriteLog(mtErr, "TObjPalette: Color index out of range!");
    return;
  }
  FPalette[static_cast<std::size_t>(Index)].Name = Name;
}

void TObjPalette::LoadDefault() {
  TPalette p;
  DefaultPalette(p);
  FPalette = std::move(p);
  FColumnCount = 8;
}

void TObjPalette::LoadDefault16() {
  TPalette p;
  DefaultPalette(p);
  if (p.size() > 16) p.resize(16);
  FPalette = std::move(p);
  FColumnCount = 8;
}

int TObjPalette::FindColor(TARGB Color, std::size_t Limit) {
  const std::size_t n = std::min(Limit, FPalette.size());
  for (std::size_t i = 0; i < n; ++i)
    if ((FPalette[i].Color & 0xFFFFFFu) == (Color & 0xFFFFFFu)) return static_cast<int>(i);
  return -1;
}

void TObjPalette::CheckRoom() {
  if (FPalette.size() >= MaxEntries) throw EGrfDataError("TObjPalette: paleta má již 65535 barev, další nelze uložit");
}

int TObjPalette::ColorAdd(TARGB Color, const std::string& Name) {
  CheckRoom();
  FPalette.push_back(TPaletteRec{Color, Name});
  return ColorCount() - 1;
}

void TObjPalette::ColorInsert(TARGB Color, const std::string& Name, int Index) {
  CheckRoom();
  FPalette.insert(FPalette.begin() + std::clamp(Index, 0, ColorCount()), TPaletteRec{Color, Name});
}

void TObjPalette::ColorRemove(int Index) { FPalette.erase(FPalette.begin() + Index); }

void TObjPalette::ColorChange(int Index1, int Index2) {
  std::swap(FPalette.at(static_cast<std::size_t>(Index1)), FPalette.at(static_cast<std::size_t>(Index2)));
}

void TObjPalette::CopyToComponent(TColorPaletteButton* Button) {
  if (!Button) return;
  Button->SetPaletteCount(ColorCount());
  for (int i = 0; i < ColorCount(); ++i) {
    Button->SetPaletteColor(i, FPalette[static_cast<std::size_t>(i)].Color);
    Button->SetPaletteName(i, FPalette[static_cast<std::size_t>(i)].Name);
  }
  Button->SetColumnCount(FColumnCount);
}

void TObjPalette::SaveToStorage(const std::string& Section, const Ref<ICfgStorage>& Storage) {
  if (!Storage) {
    WriteLog(mtErr, "TObjPalette: Unassigned storage!");
    return;
  }
  for (std::size_t i = 0; i < FPalette.size(); ++i) {
    const std::string key = "Colors." + std::to_string(i);
    Storage->WriteCardinal(Section, key + ".Color", FPalette[i].Color);
    Storage->WriteString(Section, key + ".Name", FPalette[i].Name);
  }
  Storage->WriteWord(Section, "ColorCount", static_cast<std::uint16_t>(FPalette.size()));
}

void TObjPalette::LoadFromStorage(const std::string& Section, const Ref<ICfgStorage>& Storage) {
  if (!Storage) {
    WriteLog(mtErr, "TObjPalette: Unassigned storage!");
    return;
  }
  SetColorCount(Storage->ReadWord(Section, "ColorCount", 0));
  for (std::size_t i = 0; i < FPalette.size(); ++i) {
    const std::string key = "Colors." + std::to_string(i);
    TPaletteRec& r = FPalette[i];
    try {
      r.Color = Storage->ReadCardinal(Section, key + ".Color", r.Color);
    } catch (const Exception&) {
      // A malformed stored text keeps the entry's colour, as a missing one does.
    }
    r.Name = Storage->ReadString(Section, key + ".Name", r.Name);
  }
}

void TObjPalette::SaveNVData(TGrfWriter& Data) {
  CheckCount16(FPalette.size(), "barvy");
  Data.U8(2);
  Data.U16(static_cast<std::uint16_t>(FPalette.size()));
  for (const auto& e : FPalette) {
    Data.U32(e.Color);
    Data.Utf16(e.Name);
  }
  Data.I32(FColumnCount);
}

void TObjPalette::LoadNVData(TGrfReader& Data) {
  const std::uint8_t version = ReadDataVersion(Data);
  if (version > 2) UnknownDataVersion(version);
  const std::size_t n = Data.Count(Data.U16(), version == 2 ? 8 : 5, "TObjPalette");
  TPalette p;
  p.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    TPaletteRec r;
    r.Color = Data.U32();
    r.Name = version == 2 ? ReadWide(Data) : ReadShortAnsi(Data);
    p.push_back(std::move(r));
  }
  const std::int32_t columns = version == 0 ? 8 : Data.I32();
  FPalette = std::move(p);
  FColumnCount = columns;
}

void TObjPalette::SaveToXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> colors = Node->Write("colors", TVariant::Null(), "barvy");
  colors->WriteInteger("count", static_cast<std::int64_t>(FPalette.size()), "počet barev");
  for (std::size_t i = 0; i < FPalette.size(); ++i) {
    Ref<IXmlNode> c = colors->Write("color", TVariant::Null(), "barva č. " + std::to_string(i + 1));
    c->WriteInteger("color", FPalette[i].Color, "hodnota", "$" + Hex(FPalette[i].Color & 0xFFFFFFu, 6));
    c->WriteStr("name", FPalette[i].Name, "popis");
  }
  colors->WriteInteger("column-count", FColumnCount, "počet sloupců");
}

void TObjPalette::LoadFromXMLDyn(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> colors = Node->Find("colors", 0);
  if (!colors) return;
  const std::vector<Ref<IXmlNode>> items = XmlChildrenNamed(colors, "color");
  const std::int64_t count = colors->ReadInteger("count", 0, 0);
  // A count beyond the children would only add empty entries; beyond 16 bits it cannot be stored.
  if (count > static_cast<std::int64_t>(items.size()) || count > static_cast<std::int64_t>(MaxEntries))
    throw EGrfDataError(Format("TObjPalette: počet barev %d neodpovídá popisu (%d)", count,
                               static_cast<std::int64_t>(items.size())));
  TPalette p(static_cast<std::size_t>(count < 0 ? 0 : count));
  for (std::size_t i = 0; i < p.size(); ++i) {
    p[i].Color = static_cast<TARGB>(items[i]->ReadInteger("color", 0, NoColour) & 0xFFFFFFFFu);
    p[i].Name = items[i]->ReadStr("name", 0, "");
  }
  FPalette = std::move(p);
  FColumnCount = static_cast<std::int32_t>(colors->ReadInteger("column-count", 0, 8));
}

void TObjPalette::InfoNVData(TStringList& Lines) {
  Lines.Add("Paleta: ");
  Lines.Add("   Počet barev: " + std::to_string(FPalette.size()));
  if (FPalette.empty()) return;
  Lines.Add("    č.  barva - popis");
  Lines.Add("  " + std::string(25, '-'));
  for (std::size_t i = 0; i < FPalette.size(); ++i) {
    if (FColumnCount >= 1 && i > 0 && i % static_cast<std::size_t>(FColumnCount) == 0) Lines.Add("");
    Lines.Add(Format("  %3d. %s - %s", static_cast<int>(i + 1), "$" + Hex(FPalette[i].Color, 8), FPalette[i].Name));
  }
}

}  // namespace korvi
