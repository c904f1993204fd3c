#pragma once
// The record masks of the greenery levels as the application interface drives them: one mask per
// call, made for a level, run once in a mode and freed. The masks themselves are dialogs of their
// own; the application interface reaches them only through this contract, so that a level
// without a mask in the program is skipped as the register allows.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/T_Common.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "objects/T_GrfObject.h"

namespace korvi {

// The modes (TMaskActionType of the base library): view, edit, the record of a newly drawn object,
// a duplicate, the carried values written into the existing record without the dialog, the edit
// of an object whose record was missing (the mask sets it itself) and an automatic creation.
class IKorviMaskDlg {
public:
  virtual ~IKorviMaskDlg() = default;
  // Runs the mask on the object's record; true when the record was written. The mask may hand
  // back another object (its style and label follow the record).
  virtual bool Execute(TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry) = 0;
  // The values the existing record of the identity carries; the empty carry without a record.
  virtual void Carry(const TGrfIdt& Idt, TCarryRec& Carry) = 0;
};

// The mask of a level for one call; none for a level without a mask.
using TMaskDlgForLevel = std::function<std::unique_ptr<IKorviMaskDlg>(std::uint16_t Level)>;

}  // namespace korvi
