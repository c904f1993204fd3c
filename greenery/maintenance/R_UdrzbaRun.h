#pragma once
// The maintenance planned for one greenery object. It is not stored with the object: every
// maintenance-area surface (an area object of level 210 of the maintenance graphic file) that
// covers part of the object makes it subject to the operations of that surface's area planned for
// the object's level and, where an operation is bound to a code-book value, for objects of that
// value.

#include <cstdint>
#include <vector>

#include "economics/T_WCE.h"
#include "greenery/Korvi_WCEData.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IGrfFile;
class IGrfObject;
class IUdrzbaFile;
class IUdrzbaOpFile;

struct TTerminyUdrzbyRec {
  std::int32_t Id = 0;
  std::int32_t Order = 0;
  TWCE_IdPriceRec IdPrice;
  TWCE_SpecifPriceRec SpecifPrice;
  std::uint16_t Year = 0;
  TTerminyArr Terminy;
};
using TTerminyUdrzbyArr = std::vector<TTerminyUdrzbyRec>;

// The planted levels that take part in maintenance.
bool IsUdrzbaObjectLevel(std::uint16_t Level);

class TUdrzbaRun {
public:
  // The operations of the maintenance graphic file (the configuration's "UdrzbaName" in the work
  // database) that apply to the object, in the order found; empty when none apply, when the
  // maintenance is off, or when a table cannot be opened.
  static TTerminyUdrzbyArr DodaniTerminuUdrzby(const Ref<IGrfObject>& GrfObj, const tWCE_ValuesCodebook& Values);

  // The evaluation over tables the caller opened: the surfaces of Surfaces that meet the object's
  // rectangle and cover part of it, their areas in Areas and the areas' operations in Ops. An area
  // contributes its operations once, however many of its surfaces cover the object. False when
  // nothing applies.
  static bool Evaluate(const Ref<IGrfObject>& GrfObj, IGrfFile& Surfaces, IUdrzbaFile& Areas, IUdrzbaOpFile& Ops,
                       const tWCE_ValuesCodebook& Values, TTerminyUdrzbyArr& Result);
};

}  // namespace korvi
