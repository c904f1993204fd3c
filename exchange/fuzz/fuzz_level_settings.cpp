// The level-settings files of the DGN wizards over arbitrary bytes: the text of the configuration
// store read as the three wizards read it, under the export's and the imports' sections.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "base/T_CfgStorage.h"
#include "exchange/LevelSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace korvi;
  auto store = MakeRef<TCfgStorage>();
  store->SetText(std::string(reinterpret_cast<const char*>(Data), Size));
  for (const char* section :
       {"Forms\\TfrmExportToDGN", "Forms\\TfrmImportDgnToGrf", "Forms\\TfrmImportFromDGN\\Controller"}) {
    std::map<std::uint16_t, std::uint16_t> numbers{{0, 0}, {10, 10}, {70, 70}, {65535, 1}};
    (void)ReadExportLevelSettings(*store, section, numbers);
    TImportLevelSettings s;
    if (ReadImportLevelSettings(*store, section, s) == lsrOk) {
      // What the import wizard makes of it: one link a source level.
      if (s.Levels.size() != s.Links.size()) __builtin_trap();
      for (const TDgnLevelRec& l : s.Levels)
        if (l.Number > 63) __builtin_trap();
    }
    // The layer import wizard reads the keys of the links it holds, and no more.
    std::vector<TLayerLevelSetting> links{{1, 1, "Vrstva1"}, {63, 63, "Vrstva63"}, {255, 0, ""}};
    TByteSet selected;
    if (ReadLayerLevelSettings(*store, section, links, selected) == lsrOk && links.size() != 3) __builtin_trap();
  }
  return 0;
}
