#pragma once
// The level-settings files of the DGN wizards: a configuration store's text file with one section
// (the wizard's form section) saying which level goes where. The export wizard keeps the DGN
// level number of each graphic level ("LevelLinks\<graphic level>"); the import wizard keeps, per
// DGN level, the destination level and the DGN level's name ("LevelLinks\<dgn level>\DestNumber",
// "...\SrcName") with the checked levels ("SelectedLevels"). Both write "Version" 1 and read only
// a file of that version; saving into an existing file keeps its other sections and keys. Kept on
// the base library alone, so that the readers stand in the fuzz tree without the wizards.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/R_Conv.h"

namespace korvi {

class ICfgStorage;

// A DGN level as a design file holds it: number 0 to 63, its name and the elements on it.
struct TDgnLevelRec {
  std::uint8_t Number = 0;
  std::string Name;
  std::int32_t Count = 0;
};
using TDgnLevels = std::vector<TDgnLevelRec>;

// The graphic level the elements of a DGN level are imported on (GrfName names a level the import
// adds when the destination lacks it).
struct TDgnLevelLinkRec {
  std::uint8_t DGNLevel = 0;
  std::uint16_t GrfLevel = 0;
  std::string GrfName;
};
using TDgnLevelLinks = std::vector<TDgnLevelLinkRec>;

enum TLevelSettingsResult {
  lsrOk,
  lsrUnreadable,     // the file cannot be read
  lsrWrongVersion,   // its section holds no "Version" 1
};

inline constexpr int LevelSettingsVersion = 1;

// The export wizard's numbers: graphic level -> DGN level number. Loading fills only the levels
// whose key the file holds (Numbers keeps the others) and reads the keys of the levels asked for.
bool SaveExportLevelSettings(const std::string& FileName, const std::string& Section,
                             const std::map<std::uint16_t, std::uint16_t>& Numbers);
TLevelSettingsResult LoadExportLevelSettings(const std::string& FileName, const std::string& Section,
                                             std::map<std::uint16_t, std::uint16_t>& Numbers);
TLevelSettingsResult ReadExportLevelSettings(ICfgStorage& Store, const std::string& Section,
                                             std::map<std::uint16_t, std::uint16_t>& Numbers);

// The import wizard's links. Loading makes a source level (its "SrcName" or "???", count 0) and a
// link (its "DestNumber", 0 when unreadable, and its "DestName", empty when missing) for every
// DGN level 0 to 63 whose "DestNumber" key the file holds, and reads the selected set.
struct TImportLevelSettings {
  TDgnLevels Levels;
  TDgnLevelLinks Links;
  TByteSet Selected;
};
bool SaveImportLevelSettings(const std::string& FileName, const std::string& Section,
                             const TImportLevelSettings& Settings);
TLevelSettingsResult LoadImportLevelSettings(const std::string& FileName, const std::string& Section,
                                             TImportLevelSettings& Settings);
TLevelSettingsResult ReadImportLevelSettings(ICfgStorage& Store, const std::string& Section,
                                             TImportLevelSettings& Settings);

// The layer import wizard's links, per DGN level its graphic level's number and name
// ("LevelLinks\<dgn level>\Number", "...\Name") with the checked levels ("SelectedLevels").
// Loading reads the keys of the links given (a missing key keeps the link's value) and the
// selected set (a missing key keeps Selected).
struct TLayerLevelSetting {
  std::uint16_t DgnLevel = 0;
  std::uint16_t Number = 0;
  std::string Name;
};
bool SaveLayerLevelSettings(const std::string& FileName, const std::string& Section,
                            const std::vector<TLayerLevelSetting>& Links, const TByteSet& Selected);
TLevelSettingsResult LoadLayerLevelSettings(const std::string& FileName, const std::string& Section,
                                            std::vector<TLayerLevelSetting>& Links, TByteSet& Selected);
TLevelSettingsResult ReadLayerLevelSettings(ICfgStorage& Store, const std::string& Section,
                                            std::vector<TLayerLevelSetting>& Links, TByteSet& Selected);

// The texts the wizards show for a file that failed.
std::string LevelSettingsSaveError(const std::string& FileName);
std::string LevelSettingsLoadError(const std::string& FileName);
std::string LevelSettingsVersionWarning(const std::string& FileName);

}  // namespace korvi
