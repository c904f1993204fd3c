#pragma once
// The technical and special kinds, described once as data: mobile greenery, paths and paved
// areas, stairs, playgrounds, water areas, retaining walls, fences and railings, small
// structures, area irrigation, benches, other fittings, garden hydrants, tree pits, felled
// trees, sandpits, gritting routes and leaves. Their masks carry no taxa shares, defects or
// growths; each differs from another only in its items (how each is shown, edited, derived,
// copied and registered as a right) and its style key. The masks and runners read this table.

#include <cstdint>
#include <string>
#include <vector>

#include "greenery/Korvi_BioKinds.h"

namespace korvi {

enum class TTechItemType : std::uint8_t {
  Code,       // a code-book box cis<Control> with its numeric twin num<Control>
  Count,      // a 16-bit count, 0..65535
  Number,     // a double typed by the user, with the given decimals
  Text,       // a text edit
  Date,       // a date edit
  Taxon,      // the felled tree's taxon link
  GrfArea,    // the area of the drawing: derived on edit, creation and carry, shown read-only
  GrfLength,  // the length of the drawn line: the same
  SlopeAreas, // the leaves' net areas and areas under trees and shrubs by slope class, carried in
};

struct TTechItem {
  TTechItemType Type;
  const char* Field;    // the record's field
  const char* Control;  // the control's name (for a code: the part after "cis"/"num")
  const char* Label;
  const char* Book;     // the code book of a code; the unit of a number (nullptr for none)
  int Decimals;
  const char* Right;    // the item whose right allows editing; nullptr: never edited
  bool Copy;            // taken by Copy and put back by Paste
  const char* Group;    // the group box the item stands in with its neighbours (nullptr: none)
};

struct TTechKindSpec {
  std::uint16_t Level;
  const char* Caption;              // the form's caption before the framework names the mode
  std::vector<TTechItem> Items;     // in the order of the record and the form
  std::vector<TKindRight> Rights;   // in the order they are registered
  std::vector<const char*> Style;   // the fields of the style key after the level number;
  bool StyleEmpty;                  // the tree pit draws by no key at all
  bool HealthState;                 // the page "Provozní" names the health state and the planting date
};

// The description of a technical or special kind; nullptr for another level.
const TTechKindSpec* KorviTechKindSpec(std::uint16_t Level);
const std::vector<TTechKindSpec>& KorviTechKindSpecs();

}  // namespace korvi
