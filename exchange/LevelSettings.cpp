#include "exchange/LevelSettings.h"

#include <exception>

#include "base/T_CfgStorage.h"

namespace korvi {

namespace {

std::string LinkKey(unsigned Level) { return "LevelLinks\\" + std::to_string(Level); }

// A store of the file as it stands (none read when the file does not exist yet), so that saving
// keeps what other wizards keep in it; false when an existing file cannot be read.
bool OpenForSave(TCfgStorage& Store, const std::string& FileName) {
  try {
    Store.LoadFromFile(FileName);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Save(TCfgStorage& Store, const std::string& FileName) {
  try {
    return Store.SaveToFile(FileName);
  } catch (const std::exception&) {
    return false;
  }
}

TLevelSettingsResult Open(TCfgStorage& Store, const std::string& FileName) {
  try {
    return Store.LoadFromFile(FileName) ? lsrOk : lsrUnreadable;
  } catch (const std::exception&) {
    return lsrUnreadable;
  }
}

bool VersionOk(ICfgStorage& Store, const std::string& Section) {
  return Store.ReadInteger(Section, "Version", 0) == LevelSettingsVersion;
}

}  // namespace

bool SaveExportLevelSettings(const std::string& FileName, const std::string& Section,
                             const std::map<std::uint16_t, std::uint16_t>& Numbers) {
  auto store = MakeRef<TCfgStorage>();
  if (!OpenForSave(*store, FileName)) return false;
  store->WriteInteger(Section, "Version", LevelSettingsVersion);
  for (const auto& [level, dgn] : Numbers) store->WriteInteger(Section, LinkKey(level), dgn);
  return Save(*store, FileName);
}

TLevelSettingsResult ReadExportLevelSettings(ICfgStorage& Store, const std::string& Section,
                                             std::map<std::uint16_t, std::uint16_t>& Numbers) {
  if (!VersionOk(Store, Section)) return lsrWrongVersion;
  for (auto& [level, dgn] : Numbers) {
    const std::string key = LinkKey(level);
    if (!Store.KeyExists(Section, key)) continue;
    const std::int32_t v = Store.ReadInteger(Section, key, dgn);
    // A number no DGN level can have is not taken: the wizard shows the one it had.
    if (v >= 0 && v <= 0xFFFF) dgn = static_cast<std::uint16_t>(v);
  }
  return lsrOk;
}

TLevelSettingsResult LoadExportLevelSettings(const std::string& FileName, const std::string& Section,
                                             std::map<std::uint16_t, std::uint16_t>& Numbers) {
  auto store = MakeRef<TCfgStorage>();
  const TLevelSettingsResult r = Open(*store, FileName);
  if (r != lsrOk) return r;
  // Nothing is changed unless the whole file is of this kind.
  std::map<std::uint16_t, std::uint16_t> read = Numbers;
  const TLevelSettingsResult v = ReadExportLevelSettings(*store, Section, read);
  if (v == lsrOk) Numbers = std::move(read);
  return v;
}

bool SaveImportLevelSettings(const std::string& FileName, const std::string& Section,
                             const TImportLevelSettings& Settings) {
  auto store = MakeRef<TCfgStorage>();
  if (!OpenForSave(*store, FileName)) return false;
  store->WriteInteger(Section, "Version", LevelSettingsVersion);
  for (const TDgnLevelLinkRec& l : Settings.Links) {
    std::string name = "???";
    for (const TDgnLevelRec& s : Settings.Levels)
      if (s.Number == l.DGNLevel) name = s.Name;
    store->WriteInteger(Section, LinkKey(l.DGNLevel) + "\\DestNumber", l.GrfLevel);
    store->WriteString(Section, LinkKey(l.DGNLevel) + "\\SrcName", name);
    // The destination's name, where the wizard names its levels itself.
    if (!l.GrfName.empty()) store->WriteString(Section, LinkKey(l.DGNLevel) + "\\DestName", l.GrfName);
  }
  store->WriteByteSet(Section, "SelectedLevels", Settings.Selected);
  return Save(*store, FileName);
}

TLevelSettingsResult ReadImportLevelSettings(ICfgStorage& Store, const std::string& Section,
                                             TImportLevelSettings& Settings) {
  if (!VersionOk(Store, Section)) return lsrWrongVersion;
  TImportLevelSettings r;
  for (int level = 0; level <= 63; ++level) {
    const std::string key = LinkKey(static_cast<unsigned>(level));
    if (!Store.KeyExists(Section, key + "\\DestNumber")) continue;
    TDgnLevelRec s;
    s.Number = static_cast<std::uint8_t>(level);
    s.Name = Store.ReadString(Section, key + "\\SrcName", "???");
    r.Levels.push_back(s);
    const std::int32_t dest = Store.ReadInteger(Section, key + "\\DestNumber", 0);
    TDgnLevelLinkRec l;
    l.DGNLevel = s.Number;
    l.GrfLevel = dest >= 0 && dest <= 0xFFFF ? static_cast<std::uint16_t>(dest) : 0;
    l.GrfName = Store.ReadString(Section, key + "\\DestName", "");
    r.Links.push_back(l);
  }
  r.Selected = Store.ReadByteSet(Section, "SelectedLevels", TByteSet());
  Settings = std::move(r);
  return lsrOk;
}

TLevelSettingsResult LoadImportLevelSettings(const std::string& FileName, const std::string& Section,
                                             TImportLevelSettings& Settings) {
  auto store = MakeRef<TCfgStorage>();
  const TLevelSettingsResult r = Open(*store, FileName);
  if (r != lsrOk) return r;
  return ReadImportLevelSettings(*store, Section, Settings);
}

bool SaveLayerLevelSettings(const std::string& FileName, const std::string& Section,
                            const std::vector<TLayerLevelSetting>& Links, const TByteSet& Selected) {
  auto store = MakeRef<TCfgStorage>();
  if (!OpenForSave(*store, FileName)) return false;
  store->WriteInteger(Section, "Version", LevelSettingsVersion);
  for (const TLayerLevelSetting& l : Links) {
    const std::string key = LinkKey(l.DgnLevel);
    store->WriteInteger(Section, key + "\\Number", l.Number);
    store->WriteString(Section, key + "\\Name", l.Name);
  }
  store->WriteByteSet(Section, "SelectedLevels", Selected);
  return Save(*store, FileName);
}

TLevelSettingsResult LoadLayerLevelSettings(const std::string& FileName, const std::string& Section,
                                            std::vector<TLayerLevelSetting>& Links, TByteSet& Selected) {
  auto store = MakeRef<TCfgStorage>();
  const TLevelSettingsResult r = Open(*store, FileName);
  if (r != lsrOk) return r;
  return ReadLayerLevelSettings(*store, Section, Links, Selected);
}

TLevelSettingsResult ReadLayerLevelSettings(ICfgStorage& Store, const std::string& Section,
                                            std::vector<TLayerLevelSetting>& Links, TByteSet& Selected) {
  if (!VersionOk(Store, Section)) return lsrWrongVersion;
  for (TLayerLevelSetting& l : Links) {
    const std::string key = LinkKey(l.DgnLevel);
    const std::int32_t n = Store.ReadInteger(Section, key + "\\Number", l.Number);
    if (n >= 0 && n <= 0xFFFF) l.Number = static_cast<std::uint16_t>(n);
    l.Name = Store.ReadString(Section, key + "\\Name", l.Name);
  }
  Selected = Store.ReadByteSet(Section, "SelectedLevels", Selected);
  return lsrOk;
}

std::string LevelSettingsSaveError(const std::string& FileName) {
  return "Nepodařilo se uložit nastavení vrstev do souboru:\r" + FileName;
}

std::string LevelSettingsLoadError(const std::string& FileName) {
  return "Nepodařilo se načíst nastavení vrstev ze souboru:\r" + FileName;
}

std::string LevelSettingsVersionWarning(const std::string& FileName) {
  return "Soubor (" + FileName + ") \rneobsahuje vyhovující nastavení vrstev pro tuto operaci!";
}

}  // namespace korvi
