#pragma once
// What travels with an object of a definition on the clipboard: the object kinds a paste into
// the definition editor accepts, and the per-object values of line and hatch definitions (period,
// shift, drawn unbroken; stretched along Y or X) carried as the copied object's application data
// and read back on paste, with their defaults for what is missing or unreadable.

#include <cstdint>
#include <string>

#include "objects/T_GrfObject.h"

namespace korvi {

// The object kinds a paste accepts by the GUI kind (0 the main map, 1 point, 2 line, 3 hatch
// definition); kinds above 15 never.
bool PasteKindAccepted(int GUIKind, int ObjKind);

// The per-object values of a line or hatch definition that travel with a copied object as its
// application data, and their reading on paste (defaults for what is missing or unreadable).
struct TDefClipValues {
  std::int16_t Periode = 1;
  std::int16_t Shift = 0;
  bool Instant = false;
  bool YInfinity = false;
  bool XInfinity = false;
};
// The decimal text of a Boolean in its numeric form: "-1" true, "0" false.
std::string ClipBoolText(bool Value);
// A Boolean from its numeric text: 0 false, any other whole number true; Default otherwise.
bool ClipBoolValue(const std::string& Text, bool Default);
// A 16-bit whole number from its decimal text; Default when the text is none or out of range.
std::int16_t ClipIntValue(const std::string& Text, std::int16_t Default);
// The values from the object's application data ("Periode", "Shift", "Instant", "YInfinity",
// "XInfinity").
TDefClipValues ReadClipValues(const Ref<IGrfObject>& Obj);
void WriteClipValues(const Ref<IGrfObject>& Obj, std::uint8_t DefKind, const TDefClipValues& Values);

}  // namespace korvi
