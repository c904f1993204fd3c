#pragma once
// A field of a record read from its element in the record XML, for readers that find the
// elements themselves instead of through an XML document.

#include "rtl/Variant.h"
#include "dbaccess/T_JIV.h"

namespace korvi {

// One field from its element's value (Null: no element, or a tag closed at once) and whether the
// element carries the Base64 coding of texts: what reading a whole record does for each field.
void JivFieldFromXmlValue(void* Rec, const TjivFieldInfo& F, const TVariant& Raw, bool Coded);

}  // namespace korvi
