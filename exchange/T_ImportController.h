#pragma once
// The identifiers an import into an application file has decided in one run: for each identifier
// of the source the number its object gets in the destination and whether the object is written.
// The imports look an identifier up before they decide it and add it once decided, so that later
// references to the same object (a definition used by many objects) get the same number. The
// entries stay sorted by the identifier in the order of CompareGrfIdt (kind, level, specif,
// number).

#include <cstdint>
#include <vector>

#include "base/T_Common.h"

namespace korvi {

struct TGrfIdtCacheRec {
  TGrfIdt OldIdt;  // as it came from the source
  std::int32_t NewNumber = 0;
  bool Save = false;  // the object with this identifier is written
};
using TGrfIdtCache = std::vector<TGrfIdtCacheRec>;

// The entry's NewNumber with its Save flag; 0 when the identifier is not there (Save is then left
// as it was). A decided number may itself be 0: GrfIdtCacheIndex tells the two apart.
std::int32_t GrfIdtCacheFind(const TGrfIdtCache& Cache, const TGrfIdt& Idt, bool& Save);
// The index of the identifier's entry, -1 when it is not there.
int GrfIdtCacheIndex(const TGrfIdtCache& Cache, const TGrfIdt& Idt);
// Adds an entry for the identifier (NewNumber its own number, Save false) at its place and returns
// its index; the caller writes the entry's decision through the index before the next insertion.
int GrfIdtCacheAdd(TGrfIdtCache& Cache, const TGrfIdt& Idt);

}  // namespace korvi
