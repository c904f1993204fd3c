#include "layers/external/wms/S_WmsServiceCfg.h"

#include <algorithm>
#include <cmath>

#include "base/R_Cipher.h"
#include "config/I_CfgFrame.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/SysUtils.h"

namespace korvi {

const TWmsDefaultsRec WmsDefaults{};

namespace {

// The program's own key of the stored passwords (an installation may set its own, see
// WmsPasswordKey); passwords stored under one key do not decipher under another.
const char* const WmsDefaultPasswordKey = "k4wms7q2r9x1t8!v3n6p0zb";

bool WmsValidWin(int WinID) { return WinID >= 0 && WinID < 4; }

TWindowCheck WmsAllWindows(bool Value) { return {Value, Value, Value, Value}; }

std::string WmsJoinNames(const std::vector<std::string>& Parts) {
  std::string out;
  for (const std::string& p : Parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ",";
    out += p;
  }
  return out;
}

}  // namespace

std::string WmsPasswordKey() {
  if (Ref<IAsc> asc = TablesASC()) {
    const std::string own = asc->AppVariable("WmsPasswordKey");
    if (!own.empty() && own.size() <= BlowfishMaxKeySize) return own;
  }
  return WmsDefaultPasswordKey;
}

std::string WmsEncryptPassword(const std::string& Plain) { return EncryptText(WmsPasswordKey(), Plain); }

std::string WmsDecryptPassword(const std::string& Stored) {
  // What the cipher writes is one line of Base64 in whole groups of four; anything else was typed
  // in clear on the connection's settings page, which edits the stored key directly.
  const bool written = Stored.size() % 4 == 0 &&
                       Stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
                           std::string::npos;
  if (!written) return Stored;
  try {
    return DecryptText(WmsPasswordKey(), Stored);
  } catch (const std::exception&) {
    return Stored;
  }
}

// --- TWmsLevel ---

TWmsLevel::TWmsLevel(IWmsLevel* Parent) {
  if (Parent) FTag = Parent->Tag() + "\\";
  FDraw = WmsAllWindows(WmsDefaults.LevelDraw);
  FIdent = WmsAllWindows(WmsDefaults.LevelIdent);
}

void TWmsLevel::SetName(const std::string& Value) {
  FName = Value;
  const std::size_t bar = FTag.rfind('\\');
  FTag = bar == std::string::npos ? Value : FTag.substr(0, bar + 1) + Value;
}

bool TWmsLevel::GetDraw(int WinID) { return WmsValidWin(WinID) && FDraw[WinID]; }
void TWmsLevel::SetDraw(int WinID, bool Value) {
  if (WmsValidWin(WinID)) FDraw[WinID] = Value;
}
bool TWmsLevel::GetIdent(int WinID) { return WmsValidWin(WinID) && FIdent[WinID]; }
void TWmsLevel::SetIdent(int WinID, bool Value) {
  if (WmsValidWin(WinID)) FIdent[WinID] = Value;
}

TWmsTags TWmsLevel::GetOrder(int WinID) {
  TWmsTags out;
  if (!WmsValidWin(WinID)) return out;
  for (const std::string& t : FOrder[static_cast<std::size_t>(WinID)])
    if (GetChildLevelIndex(t) >= 0 && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  for (std::size_t i = 0; i < FLevels.size(); ++i) {
    const std::string t = FLevels[i]->Tag();
    if (std::find(out.begin(), out.end(), t) != out.end()) continue;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(i, out.size())), t);
  }
  return out;
}

void TWmsLevel::SetOrder(int WinID, const TWmsTags& Tags) {
  if (WmsValidWin(WinID)) FOrder[static_cast<std::size_t>(WinID)] = Tags;
}

TWmsTags TWmsLevel::StoredOrder(int WinID) {
  return WmsValidWin(WinID) ? FOrder[static_cast<std::size_t>(WinID)] : TWmsTags{};
}

Ref<IWmsLevel> TWmsLevel::GetChildLevel(int Index) {
  return Index >= 0 && Index < ChildCount() ? FLevels[static_cast<std::size_t>(Index)] : nullptr;
}

int TWmsLevel::GetChildLevelIndex(const std::string& Tag) {
  for (int i = 0; i < ChildCount(); ++i)
    if (FLevels[static_cast<std::size_t>(i)]->Tag() == Tag) return i;
  return -1;
}

Ref<IWmsLevel> TWmsLevel::AddLevel() {
  Ref<IWmsLevel> child = MakeRef<TWmsLevel>(this);
  FLevels.push_back(child);
  return child;
}

Ref<IWmsLevel> TWmsLevel::FindByTag(const std::string& Tag) {
  if (FTag == Tag) return Ref<IWmsLevel>(this);
  for (const Ref<IWmsLevel>& c : FLevels)
    if (Ref<IWmsLevel> found = c->FindByTag(Tag)) return found;
  return nullptr;
}

bool TWmsLevel::HasAnyIdentifiable() {
  if (FIdentifiable) return true;
  for (const Ref<IWmsLevel>& c : FLevels)
    if (c->HasAnyIdentifiable()) return true;
  return false;
}

bool TWmsLevel::HasAnyDraw(int WinID, bool DrawNodeLevel) {
  if (FLevels.empty()) return GetDraw(WinID);
  if (!GetDraw(WinID)) return false;
  for (const Ref<IWmsLevel>& c : FLevels)
    if (c->HasAnyDraw(WinID, DrawNodeLevel)) return true;
  return DrawNodeLevel && !FGroup;
}

std::string TWmsLevel::DrawNames(int WinID, bool DrawNodeLevel) {
  if (FLevels.empty()) return GetDraw(WinID) ? FName : std::string();
  if (!GetDraw(WinID)) return {};
  std::vector<std::string> parts;
  for (const std::string& t : GetOrder(WinID))
    if (Ref<IWmsLevel> c = GetChildLevel(GetChildLevelIndex(t))) parts.push_back(c->DrawNames(WinID, DrawNodeLevel));
  std::string names = WmsJoinNames(parts);
  if (names.empty() && DrawNodeLevel && !FGroup) names = FName;
  return names;
}

bool TWmsLevel::HasAnyIdent(int WinID) {
  if (FLevels.empty()) return FIdentifiable && GetIdent(WinID);
  for (const Ref<IWmsLevel>& c : FLevels)
    if (c->HasAnyIdent(WinID)) return true;
  return false;
}

std::string TWmsLevel::IdentNames(int WinID) {
  if (FLevels.empty()) return FIdentifiable && GetIdent(WinID) ? FName : std::string();
  std::vector<std::string> parts;
  for (const std::string& t : GetOrder(WinID))
    if (Ref<IWmsLevel> c = GetChildLevel(GetChildLevelIndex(t))) parts.push_back(c->IdentNames(WinID));
  return WmsJoinNames(parts);
}

void TWmsLevel::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  SetName(Cfg.ReadString(Section, "Name", ""));
  FCaption = Cfg.ReadString(Section, "Caption", "");
  FDescription = Cfg.ReadString(Section, "Description", "");
  FGroup = Cfg.ReadBoolean(Section, "Group", true);
  FIdentifiable = Cfg.ReadBoolean(Section, "Identifiable", false);
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", WmsDefaults.LevelDraw);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", WmsDefaults.LevelIdent);
  for (int w = 0; w < 4; ++w) {
    const TStringDynArray order = Cfg.ReadstringArray(Section, "Order" + std::to_string(w), {});
    FOrder[static_cast<std::size_t>(w)].assign(order.begin(), order.end());
  }
  FLevels.clear();
  // A damaged count must not make millions of levels.
  const int count = std::clamp(Cfg.ReadInteger(Section, "Count", 0), 0, 100000);
  for (int i = 0; i < count; ++i) AddLevel()->LoadConfiguration(Cfg, Section + "\\" + std::to_string(i));
}

void TWmsLevel::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteString(Section, "Name", FName);
  Cfg.WriteString(Section, "Caption", FCaption);
  Cfg.WriteString(Section, "Description", FDescription);
  Cfg.WriteBoolean(Section, "Group", FGroup);
  Cfg.WriteBoolean(Section, "Identifiable", FIdentifiable);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  if (FLevels.empty()) return;
  for (int w = 0; w < 4; ++w) {
    const TWmsTags& o = FOrder[static_cast<std::size_t>(w)];
    Cfg.WritestringArray(Section, "Order" + std::to_string(w), TStringDynArray(o.begin(), o.end()));
  }
  Cfg.WriteInteger(Section, "Count", ChildCount());
  for (int i = 0; i < ChildCount(); ++i)
    FLevels[static_cast<std::size_t>(i)]->SaveConfiguration(Cfg, Section + "\\" + std::to_string(i));
}

// --- TWmsServiceCfg ---

bool TWmsServiceCfg::GetDraw(int WinID) { return WmsValidWin(WinID) && FDraw[WinID]; }
void TWmsServiceCfg::SetDraw(int WinID, bool Value) {
  if (WmsValidWin(WinID)) FDraw[WinID] = Value;
}
bool TWmsServiceCfg::GetIdent(int WinID) { return WmsValidWin(WinID) && FIdent[WinID]; }
void TWmsServiceCfg::SetIdent(int WinID, bool Value) {
  if (WmsValidWin(WinID)) FIdent[WinID] = Value;
}

void TWmsServiceCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TWmsDefaultsRec& d = WmsDefaults;
  FUse = Cfg.ReadBoolean(Section, "Use", d.ServiceUse);
  FName = Cfg.ReadString(Section, "Name", "");
  FCaption = Cfg.ReadString(Section, "Caption", "");
  FDescription = Cfg.ReadString(Section, "Description", "");
  FVersion = Cfg.ReadString(Section, "Version", "");
  FUrl = Cfg.ReadString(Section, "Url", "");
  FUserName = Cfg.ReadString(Section, "UserName", "");
  FPassword = Cfg.ReadString(Section, "Password", "");
  const std::uint8_t crs = Cfg.ReadByte(Section, "CRSCode", 0);
  FCRSCode = crs < CRSCodeCount ? static_cast<TCRSCode>(crs) : ctUnknown;
  FMaxWidth = std::max(0, Cfg.ReadInteger(Section, "MaxWidth", 0));
  FMaxHeight = std::max(0, Cfg.ReadInteger(Section, "MaxHeight", 0));
  const std::uint8_t map = Cfg.ReadByte(Section, "MapFormat", 0);
  FMapFormat = map < ImagePictureTypeCount ? static_cast<TImagePictureType>(map) : itUnknown;
  const std::uint8_t info = Cfg.ReadByte(Section, "InfoFormat", 0);
  FInfoFormat = info < TextTypeCount ? static_cast<TTextType>(info) : ttUnknown;
  FDrawNodeLevel = Cfg.ReadBoolean(Section, "DrawNodeLevel", d.ServiceDrawNodeLevel);
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", d.ServiceScaleRange);
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", d.ServiceDraw);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", d.ServiceIdent);
  FMonochromeUse = Cfg.ReadBoolean(Section, "MonochromeUse", d.ServiceMonochromeUse);
  FMonochromeColor = Cfg.ReadCardinal(Section, "MonochromeColor", d.ServiceMonochromeColor);
  FBrightness = std::clamp(Cfg.ReadInteger(Section, "Brightness", d.ServiceBrightness), -100, 100);
  FContrast = std::clamp(Cfg.ReadInteger(Section, "Contrast", d.ServiceContrast), -100, 100);
  const double g = Cfg.ReadFloat(Section, "Gamma", d.ServiceGamma);
  FGamma = std::isfinite(g) ? static_cast<float>(std::clamp(g, 0.1, 10.0)) : d.ServiceGamma;
  FOpacity = static_cast<std::uint8_t>(std::clamp(Cfg.ReadInteger(Section, "Opacity", d.ServiceOpacity), 0, 255));
  FTransparent = Cfg.ReadBoolean(Section, "Transparent", d.ServiceTransparent);
  FLevels = nullptr;
  if (Cfg.ReadBoolean(Section, "LevelsExist", false)) {
    FLevels = MakeRef<TWmsLevel>(nullptr);
    FLevels->LoadConfiguration(Cfg, Section + "\\Levels");
  }
}

void TWmsServiceCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteBoolean(Section, "Use", FUse);
  Cfg.WriteString(Section, "Name", FName);
  Cfg.WriteString(Section, "Caption", FCaption);
  Cfg.WriteString(Section, "Description", FDescription);
  Cfg.WriteString(Section, "Version", FVersion);
  Cfg.WriteString(Section, "Url", FUrl);
  Cfg.WriteString(Section, "UserName", FUserName);
  Cfg.WriteString(Section, "Password", FPassword);
  Cfg.WriteByte(Section, "CRSCode", FCRSCode);
  Cfg.WriteInteger(Section, "MaxWidth", FMaxWidth);
  Cfg.WriteInteger(Section, "MaxHeight", FMaxHeight);
  Cfg.WriteByte(Section, "MapFormat", FMapFormat);
  Cfg.WriteByte(Section, "InfoFormat", FInfoFormat);
  Cfg.WriteBoolean(Section, "DrawNodeLevel", FDrawNodeLevel);
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  Cfg.WriteBoolean(Section, "MonochromeUse", FMonochromeUse);
  Cfg.WriteCardinal(Section, "MonochromeColor", FMonochromeColor);
  Cfg.WriteInteger(Section, "Brightness", FBrightness);
  Cfg.WriteInteger(Section, "Contrast", FContrast);
  Cfg.WriteFloat(Section, "Gamma", FGamma);
  Cfg.WriteInteger(Section, "Opacity", FOpacity);
  Cfg.WriteBoolean(Section, "Transparent", FTransparent);
  Cfg.WriteBoolean(Section, "LevelsExist", FLevels != nullptr);
  if (FLevels) FLevels->SaveConfiguration(Cfg, Section + "\\Levels");
}

void TWmsServiceCfg::RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                                           const std::string& Description) {
  if (!Reg) return;
  Reg->RegisterFrame(Section, Description, FCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    const TWmsDefaultsRec& d = WmsDefaults;
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", d.ServiceDraw);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", d.ServiceIdent);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 0});
    F->Check(2, 0, "MonochromeUse", "Jednobarevně", "", false);
    F->McColor(2, 1, "MonochromeColor", "Barva", "", 0xFF000000u, false);
    F->Numeric(3, 0, "Brightness", "Jas", "Posun intenzity barev", -100, 100, 10, 60, "%", 0);
    F->Numeric(4, 0, "Contrast", "Kontrast", "Zvýraznění intenzity barev", -100, 100, 10, 60, "%", 0);
    F->Float(5, 0, "Gamma", "Gamma", "Exponenciální korekce barev - zvýrazňuje tmavé detaily", 0.1, 10, 0.1, 1, 60,
             "x", 1.0);
    F->Opacity(6, 0, "Opacity", "Sytost", "", 255);
    F->Check(7, 0, "Transparent", "Kreslit průhledně", "", true);
  }));
}

}  // namespace korvi
