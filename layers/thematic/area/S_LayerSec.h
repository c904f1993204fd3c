#pragma once
// The areas of influence as their users change them: creation (a number and a name, then the
// contours drawn in the area-editing mode), shape editing, renaming and deletion, the rights per
// area, the area browser and the two commands under "Nástroje" > "Oblasti vlivu".
//
// An area is its code in the list "Sector", one area object {3, 30, 0, number} in "Sector_Obj" and
// its drawing in "Sector_Pile" (one area element with all contours, a closed line per contour and
// the name as a text). Creation writes the three once the drawing is accepted, in one transaction:
// a failure leaves no code without its object and no object without its drawing. Reshaping,
// renaming and deletion change them in one transaction as well. The object's changes are steps of
// the change archive; its undo and redo bring the code and the drawing after the object.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/T_GrfObject.h"

namespace korvi {

class IRightsReg;
class TLayerArea;

extern const char* const SecBrowseRight;  // the list of the areas
extern const char* const SecEditRight;    // creating, editing, renaming and deleting them

// The questions the commands ask; the program's dialogs unless a caller (the tests) sets them.
struct TSecPrompts {
  // The number and name of a new area (the dialog "Vytvořit novou oblast?"); false: cancelled.
  std::function<bool(std::int32_t& Number, std::string& Name)> NewArea;
  // The new name of an area (the dialog "Přejmenovat oblast č. N"); false: cancelled.
  std::function<bool(std::int32_t Number, std::string& Name)> NewName;
  // A yes/no question.
  std::function<bool(const std::string& Text)> Question;
  // Starts the area-editing mode over the object with the callback; false when it did not start.
  std::function<bool(const Ref<IGrfObject>& Obj, std::function<void(bool Ok, const Ref<IGrfObject>& Obj)>)> Edit;
};
TSecPrompts& SecPrompts();

// What the areas' commands reach in other parts of the program; the program's start-up sets them.
struct TSecHooks {
  // Registers every right anew and reads the user's rights again: an area created, renamed or
  // deleted shows in the rights' tree at once.
  std::function<void()> RegisterRightsAnew;
};
TSecHooks& SecHooks();

// Whether the user holds the edit or the browse right of the areas.
bool SecHasEditRight();
bool SecHasBrowseRight();

// The proposed number of a new area: one above the highest stored, 1 for the first.
std::int32_t SecFreeNumber(TLayerArea& Layer);
// The start of the creation: checks, a free number and name asked for, the object locked, the
// mode started. Nothing is written before the drawing is accepted.
bool SecCreation(TLayerArea& Layer);
// The end of the creation: the lock released; accepted, the code, the object and its drawing
// written in one transaction, all of them or none.
void SecCreationDone(TLayerArea& Layer, bool Ok, const Ref<IGrfObject>& Obj);
bool SecEditation(TLayerArea& Layer, std::int32_t Sector);
// OldRect covers the shape stored when the editing started: its drawing is deleted whatever the
// new shape.
void SecEditationDone(TLayerArea& Layer, bool Ok, const Ref<IGrfObject>& Obj, const TMapRectF& OldRect);
bool SecRename(TLayerArea& Layer, std::int32_t Sector);
bool SecDelete(TLayerArea& Layer, std::int32_t Sector);
// Puts the codes and the drawings of the areas in line with their objects as they stand: an area
// with an object has its code, named as the object, and its drawing made from it; an area
// without one has neither. The change archive's undo and redo write back the objects alone (the
// drawing is derived from them, and the code's name is the object's), so the layer calls this
// after each of them for the areas whose objects they changed. Written in one transaction; false
// when it failed (and said so).
bool SecBringInLine(TLayerArea& Layer, const std::vector<std::int32_t>& Sectors);
// Starts the layer's listening to the change archive's undo and redo; the key that ends it
// (RemoveArchiveReplayListener).
int SecListenToReplays(TLayerArea& Layer);
// "Sec\0" for the outside and "Sec\<number>" per area, while the rights per area are enabled.
void SecRegisterRights(TLayerArea& Layer, IRightsReg& Rights);
// The area browser (editing when the user holds the edit right).
void SecBrowse(TLayerArea& Layer);
// The area browser's choice of one area, starting at Sector; false when cancelled (Sector kept).
bool SecSelect(TLayerArea& Layer, std::int32_t& Sector);

// Registers the layer's action module with the GUI manager of the log-in being made.
void RegisterSecActions(TLayerArea& Layer);

}  // namespace korvi
