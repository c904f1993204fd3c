#pragma once
// The non-graphic elements of a two-dimensional design file: the terminal control block (type 9:
// the file's units and global origin), the application header (type 66 on level 10: the folder
// of the linked database tables), the colour table (type 5 on level 1) and the level names (type
// 66 on level 6); with the standard 255-colour palette and the small link lists of the DGN
// exchange (level links, graphic level records, link-table rows, dBase table names).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/dgn/DgnElements.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"

namespace korvi {

// The link between a graphic level and a DGN level in the DGN export and the DGN layer import.
struct TLevelLinkRec {
  tGrfLevelRec GrfLevel;
  std::int32_t Count = 0;             // objects on the level
  std::uint16_t DGNLevelNumber = 0;   // 1 to 63 in use
  std::string DGNSrcLevelName;        // the level's name in a DGN file when known
};
using TLevelLinks = std::vector<TLevelLinkRec>;

class tTcb : public tDgnElement {
public:
  tTcb() { fElementHdr.Kind = 9; }
  // Hands the units and the global origin to the settings; units without units of resolution
  // change nothing, a zero sub-unit count is refused by the settings (EDgnError).
  void Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data) override;
  // The control block comes from the seed; it is never written as an element.
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;
};

class tDgnHeader : public tDgnElement {
public:
  tDgnHeader();
  std::string SubDirDb() const { return FetchSubDirDb(); }
  std::string FetchSubDirDb() const;
  void PutSubDirDb(const std::string& Value);
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;

  std::array<std::uint8_t, 256> StartAppCmd{};
  std::array<std::uint8_t, 220> Reserved{};
};

class tDgnColorPalette : public tDgnElement {
public:
  tDgnColorPalette();
  void Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data) override;
  // The map palette of 256 colours: DGN entries 1 to 255 as map colours 0 to 254, the
  // background (entry 0) as map colour 255.
  TPalette ConvertNonVisual() const;
  // Entry 0 the background, entries 1 on the map colours, as many as the table holds (255).
  bool LoadGrfObject(const TPalette& Palette);
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;

  std::uint32_t BackgroundColor() const { return FBackgroundColor; }
  void PutBackgroundColor(std::uint32_t Value) { FBackgroundColor = Value; }
  const tDGNPalette& DGNPalette() const { return FDGNPalette; }

private:
  tDGNPalette FDGNPalette{};
  std::uint32_t FBackgroundColor = 0;
};

class tDgnLevelName : public tDgnElement {
public:
  tDgnLevelName();
  void Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data) override;
  // The levels named by the element; empty for a list of kind 1 or without entries.
  tGrfLevelRecs ConvertNonVisual() const;
  // Every level of the list; false for an empty list.
  bool LoadGrfObject(const tGrfLevelRecs& Levels);
  bool AddLevel(std::uint16_t Number, const std::string& Name);
  // The levels in elements of eight.
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;
  bool SaveToFileInternal(std::string& Error, const tSaveDgnData& aSaveData);

  tGrfLevelRecs GrfLevels;
  tBody_LevelName_Type66_Level6 fBody;
};

// The standard 255-colour design-file palette.
void SetStandardDgnPalette(TPalette& Palette);
int LevelLinkIndexOfDgnLevel(const TLevelLinks& Links, std::uint16_t DgnLevel);
void GrfLevelAddUnique(const tGrfLevelRec& Rec, tGrfLevelRecs& Recs);
void LinkTableAddUnique(const TLinkRow& Row, tLinkTable& Table);
// A name of more than 10 characters becomes its first 8 and the number of at least two digits;
// in upper case.
std::string MakeDbfTableName(const std::string& Name, int Number);

}  // namespace korvi
