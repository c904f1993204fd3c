#pragma once
// The small values of the data dictionary that code names without its classes: client versions of
// the stream forms, switches, block sizes and the other enumerations, and the declarations of the
// dictionary classes with the header of each, for code that only passes them by pointer or
// reference.

#include <cstdint>
#include <string>

namespace korvi {

// ---- Versions and switches ----------------------------------------------------------------------

// Client versions that change the stream forms.
constexpr std::uint32_t nxClientVersion20000 = 20000;  // below: legacy layout, older item forms
constexpr std::uint32_t nxClientVersion20400 = 20400;  // below: no unique-null indices
constexpr std::uint32_t nxClientVersion30900 = 30900;  // below: dictionary version 3 at most

// The switch Disable30900LocaleFixes: taken from the command line on first use; tests set it.
bool nxDisable30900LocaleFixes();
void nxSetDisable30900LocaleFixes(bool aValue);
// Whether new dictionaries compare and key wide strings by byte order (true unless the switch).
bool nxDefaultUseByteOrderForWideString();

// The system default locale: the Czech locale of the machine the engine serves.
constexpr std::uint32_t nxSystemDefaultLocale = 1029;
// The Windows default-locale conversion: the neutral default identifiers become the system
// default locale; every other value is kept.
std::uint32_t nxConvertDefaultLocale(std::uint32_t aLocale);

// The field number of a key field that belongs to a field directly (a validation's key field).
constexpr std::int32_t nxOwningFieldNumber = INT32_MIN;

// ---- Enumerations -------------------------------------------------------------------------------

enum TnxBlockSizeAll : std::uint8_t { nxbs4k, nxbs8k, nxbs16k, nxbs32k, nxbs64k, nxbs4M };
using TnxBlockSize = TnxBlockSizeAll;
std::uint32_t nxBlockSizeBytes(TnxBlockSize aBlockSize);

enum TnxApplyAt : std::uint8_t { aaServer, aaClient };
using TnxApplyAtSet = std::uint8_t;
constexpr TnxApplyAtSet nxApplyAtBit(TnxApplyAt a) { return static_cast<TnxApplyAtSet>(1u << a); }
constexpr TnxApplyAtSet nxApplyAtBoth = nxApplyAtBit(aaServer) | nxApplyAtBit(aaClient);
constexpr bool nxInApplyAt(TnxApplyAtSet s, TnxApplyAt a) { return (s & nxApplyAtBit(a)) != 0; }

enum TnxIndexDups : std::uint8_t { idNone, idNull, idAll };
enum TnxNullBehaviour : std::uint8_t { nbTop, nbBottom, nbAsAscend, nbFilterNull, nbFilterNonNull };
const char* nxNullBehaviourName(TnxNullBehaviour a);
bool nxNullBehaviourFromName(const std::string& aName, TnxNullBehaviour& aValue);

enum TnxIteratorResult : std::uint8_t { irContinue, irStop };

// ---- Dictionary classes -------------------------------------------------------------------------

struct TnxItemArgs;
struct TnxItemClass;
// nxsdDictionaryItem.h
class InxFieldDescriptor;
class InxFieldsSource;
class TnxDictionaryItem;
class TnxChangeNotifyList;

// nxsdFileDescriptors.h
class TnxFileDescriptor;
class TnxFilesDescriptor;

// nxsdLocaleDescriptors.h
class TnxLocaleDescriptor;
class TnxLocalizedDictionaryItem;

// nxsdDefaultValueDescriptors.h
class TnxBaseDefaultValueDescriptor;
class TnxConstDefaultValueDescriptor;
class TnxCurrentDateTimeDefaultValueDescriptor;
class TnxCurrentUserDefaultValueDescriptor;
class TnxAutoGuidDefaultValueDescriptor;
class TnxEmptyDefaultValueDescriptor;

// nxsdFieldDescriptors.h
class TnxFieldDescriptor;
class TnxFieldsDescriptor;

// nxsdKeyDescriptors.h
class TnxBaseKeyDescriptor;
class TnxRefKeyDescriptor;
class TnxCompKeyDescriptor;
class TnxNoNullCompKeyDescriptor;
class TnxKeyFieldDescriptor;
class TnxTextKeyFieldDescriptor;
class TnxExtTextKeyFieldDescriptor;

// nxsdIndexDescriptors.h
class TnxIndexDescriptor;
class TnxBaseIndicesDescriptor;
class TnxMainIndicesDescriptor;

// nxsdStorageDescriptors.h
class TnxBaseBlockHeapDescriptor;
class TnxBaseHeapDescriptor;
class TnxBaseRecordCompressionDescriptor;
class TnxFileBoundDescriptor;
class TnxBaseRecordDescriptor;
class TnxHeapRecordDescriptor;
class TnxBaseBlobDescriptor;
class TnxHeapBlobDescriptor;
class TnxBaseAutoIncDescriptor;
class TnxAdvAutoIncDescriptor;
class TnxBaseStreamDescriptor;

// nxsdValidationDescriptors.h
class TnxBaseFieldValidationDescriptor;
class TnxBaseFieldsValidationDescriptor;
class TnxKeyFieldValidationDescriptor;
class TnxMinMaxValidationDescriptor;
class TnxNoChangeValidationDescriptor;
class TnxSqlCheckValidationDescriptor;
class TnxFieldValidationsDescriptor;
class TnxFieldsValidationsDescriptor;

// nxsdCustomDescriptors.h
class TnxBaseCustomDescriptor;
class TnxCustomDescsDescriptor;

// nxsdTableDescriptors.h
class TnxTablesDescriptor;
class TnxBaseTableDescriptor;
class TnxNestedTableDescriptor;

// nxsdDataDictionary.h
class TnxDataDictionary;

}  // namespace korvi
