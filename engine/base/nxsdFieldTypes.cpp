#include "engine/base/nxsdFieldTypes.h"

#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const char* const kDisplayNames[nxFieldTypeCount] = {
    "Boolean", "Char",     "Wide Char", "Byte",      "Word16",     "Word32",       "Int8",       "Int16",
    "Int32",   "Int64",    "AutoInc",   "Single",    "Double",     "Extended",     "Currency",   "Date",
    "Time",    "DateTime", "Interval",  "BLOB",      "BLOB Memo",  "BLOB Graphic", "Byte Array", "ShortString",
    "NullString", "WideString", "RecRev", "GUID",    "BCD",        "BLOB Wide Memo", "Formatted BCD",
};

const char* const kEnumNames[nxFieldTypeCount] = {
    "nxtBoolean",  "nxtChar",       "nxtWideChar",  "nxtByte",         "nxtWord16",    "nxtWord32",
    "nxtInt8",     "nxtInt16",      "nxtInt32",     "nxtInt64",        "nxtAutoInc",   "nxtSingle",
    "nxtDouble",   "nxtExtended",   "nxtCurrency",  "nxtDate",         "nxtTime",      "nxtDateTime",
    "nxtInterval", "nxtBlob",       "nxtBlobMemo",  "nxtBlobGraphic",  "nxtByteArray", "nxtShortString",
    "nxtNullString", "nxtWideString", "nxtRecRev",  "nxtGuid",         "nxtBCD",       "nxtBlobWideMemo",
    "nxtFmtBCD",
};

int CompatGroup(int t) {
  switch (t) {
    case nxtWord32: case nxtAutoInc: case nxtRecRev: return 1;
    case nxtCurrency: case nxtBCD: case nxtFmtBCD: return 2;
    case nxtDateTime: case nxtInterval: return 3;
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtBlobWideMemo: return 4;
    default: return 0;
  }
}

}  // namespace

const char* nxFieldTypeName(int aType) {
  return aType >= 0 && aType < nxFieldTypeCount ? kDisplayNames[aType] : "";
}

const char* nxFieldTypeEnumName(int aType) {
  return aType >= 0 && aType < nxFieldTypeCount ? kEnumNames[aType] : "";
}

bool nxFieldTypeFromEnumName(const std::string& aName, TnxFieldType& aType) {
  for (int i = 0; i < nxFieldTypeCount; ++i)
    if (SameText(aName, kEnumNames[i])) {
      aType = static_cast<TnxFieldType>(i);
      return true;
    }
  return false;
}

bool nxFieldTypesCompatible(int a, int b) {
  if (a < 0 || b < 0 || a >= nxFieldTypeCount || b >= nxFieldTypeCount) return false;
  if (a == b) return true;
  int g = CompatGroup(a);
  return g != 0 && g == CompatGroup(b);
}

}  // namespace korvi
