#pragma once
// The parts the kinds' masks share: the measure edits with their units, the numbers they hold,
// the small tool buttons and the taxon link (the catalogue's name, the number, choose, show and
// delete), so that the planted, technical and tree masks build and read them alike.

#include <cstdint>
#include <string>

class QGridLayout;
class QToolButton;
class QWidget;

namespace korvi {

class TcrEdit;
class TcrNumericEdit;

// A measure's edit: fixed decimals, of the width every mask gives its measures.
// A measure's number field: never negative (its property MeasureMinimumProperty, and
// MeasureMaximumProperty where the column holds less than a real), checked when the mask is
// stored; a key it refuses shows MeasureOnlyNumberText at the field.
TcrNumericEdit* KindMeasure(int Decimals, const std::string& Name);
inline constexpr const char* MeasureMinimumProperty = "korviMinimum";
inline constexpr const char* MeasureMaximumProperty = "korviMaximum";
extern const char* const MeasureOnlyNumberText;
// The edit with its unit (and a button, where one goes) after it, on one line.
QWidget* KindWithUnit(QWidget* Edit, const char* Unit, QWidget* After = nullptr);
// An edit that holds no number gives 0: the store takes it rather than refusing the whole record.
double KindNumber(TcrNumericEdit* E);
void KindSetNumber(TcrNumericEdit* E, double V);
QToolButton* KindButton(const char* Name, const char* Text, const char* Hint);

// The grids a kind's items go to, in their order: a run of items of one group shares a group box
// of its own on the next row of the main grid; an item of no group goes to the main grid.
class TKindGroups {
public:
  explicit TKindGroups(QGridLayout* Main) : FMain(Main) {}
  QGridLayout* For(const char* Group);

private:
  QGridLayout* FMain;
  QGridLayout* FGroup = nullptr;
  const char* FName = nullptr;
};

// The taxon link of a mask: the record keeps the taxon's number, the mask shows its name from the
// catalogue and offers the choice, the information record and the removal of the link.
class TKindTaxonLink {
public:
  TcrEdit* cbTaxon = nullptr;
  QToolButton* cbTaxonBtn = nullptr;
  TcrEdit* edtTaxon = nullptr;
  QToolButton* InfoTaxonBtn = nullptr;
  QToolButton* DeleteTaxonBtn = nullptr;

protected:
  // The group " Taxon " on its own row of the grid.
  void AddTaxonLink(QGridLayout* Grid);
  std::int32_t TaxonNumber() const;
  void SetTaxon(std::int32_t Number);
  void ShowTaxon();
  // The choice and the removal are offered only where the user may edit the link.
  void TaxonEditable(bool Editable);
};

}  // namespace korvi
