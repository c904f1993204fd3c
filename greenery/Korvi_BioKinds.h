#pragma once
// The planted kinds other than the solitary tree, described once as data: tree and shrub groups,
// the solitary shrub, hedges, young stands, intensive and production areas, lawns, other areas,
// avenues, undergrowth and tree rows. Their masks and runners read these descriptions, so a kind
// differs from another only in its table here: its items and how each is shown, edited, copied
// and registered as a right; its areas by slope class; its taxa shares; its style key.

#include <cstdint>
#include <string>
#include <vector>

namespace korvi {

enum class TKindItemType : std::uint8_t {
  Code,     // a code-book box cis<Control> with its numeric twin num<Control>
  Count,    // a 16-bit count, 0..65535
  Number,   // a double with the given decimals
  Text,     // a text edit, at most the field's width
  Taxon,    // one taxon link, as the solitary tree's
  Graphic,  // a double the graphic object gives (length or area): shown, never typed
  CutArea,  // the hedge's cut area with the button that computes it
};

struct TKindItem {
  TKindItemType Type;
  const char* Field;    // the record's field
  const char* Control;  // the control's name (for a code: the part after "cis"/"num")
  const char* Label;
  const char* Book;     // the code book of a code; the unit of a number (nullptr for none)
  int Decimals;
  const char* Right;    // the item whose right allows editing; nullptr: never edited
  bool Copy;            // taken by Copy and put back by Paste
  const char* Group;    // the group box the item stands in with its neighbours (nullptr: none)
};

// One row of areas by slope class: its total (nullptr when the record keeps none: the edit shows
// the sum of the classes) and the classes <Classes>1..3; the controls are edtVymera<Suffix> and
// edtSvaz<Suffix>1..3.
struct TKindAreaRow {
  const char* Label;
  const char* Total;
  const char* Classes;
  const char* Suffix;
};

enum class TKindTaxa : std::uint8_t { None, Main, Page };

struct TKindRight {
  const char* Item;
  const char* Caption;
};

struct TKindSpec {
  std::uint16_t Level;
  const char* Caption;
  std::vector<TKindItem> Items;     // in the order of the record and the form
  int AreasAt;                      // the index of the item before which the areas stand
  std::vector<TKindAreaRow> Areas;  // row i takes the carried classes Svz, Svz2, Svz3
  TKindTaxa Taxa;
  std::vector<TKindRight> Rights;   // in the order they are registered
  std::vector<const char*> Style;   // the fields of the style key after the level number
};

// The description of a level's kind; nullptr for a level that is none of them.
const TKindSpec* KorviKindSpec(std::uint16_t Level);
const std::vector<TKindSpec>& KorviKindSpecs();

// The hedge's cut area: top and the four sides, without the base, rounded to cents with halves
// to the even neighbour.
double HedgeCutArea(double Length, double Width, double Height);

// The 16-bit counts and the taxa shares of a packed record of the level's table.
std::uint16_t KorviRecWord(const void* Rec, std::uint16_t Level, const char* Field);
void KorviSetRecWord(void* Rec, std::uint16_t Level, const char* Field, std::uint16_t Value);

struct tZastoupeniTaxonuRec;
// The first min(count, 15) shares of the record.
std::vector<tZastoupeniTaxonuRec> KorviRecShares(const void* Rec, std::uint16_t Level);
// Writes at most 15 shares and their count; the entries beyond the count are cleared.
void KorviSetRecShares(void* Rec, std::uint16_t Level, const std::vector<tZastoupeniTaxonuRec>& Shares);

}  // namespace korvi
