#pragma once
// The filter wizard's choice of register codes for a column of the register (land use, kind of
// land, cadastral area, type of legal relation ...): which code book a column's name opens, the
// chosen codes as a value, and the condition the wizard composes from them.

#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/R_FilterConditions.h"

namespace korvi {

// The value of a special selection: after a confirmed choice a list of the chosen codes in the
// order chosen (numbers of the code's width, or texts); otherwise no list.
struct TParSpecialValue {
  bool IsList = false;
  std::vector<TjivValue> Items;
};

// Writes the chosen value into the wizard's condition: a list gives "%FDS% in (%VDS%)" with its
// items joined by "," (texts as SQL literals, an apostrophe doubled), anything else its first item
// as the value; Text becomes "= " + Description.
void ParSpecialCondition(const TParSpecialValue& Value, const std::string& Description, TFilterCondition& Condition);

class TLayerPar;

// The filter wizard's entry for a register column: the layer's choice written into Condition.
// 1 when chosen, 0 when cancelled (Condition unchanged), -1 without a parcel layer.
int ParFilterSpecialChoice(TLayerPar* Layer, const std::string& FieldName, TFilterCondition& Condition);

}  // namespace korvi
