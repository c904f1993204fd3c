#pragma once
// What the engine back end's units share of the engine: type mapping, record conversion, batch
// streams and filters. Only the back end's units, its tests and its fuzz target include this;
// callers of the layer include JIV_Vizer4.h.

#include <memory>
#include <string>
#include <vector>

#include "dbaccess/JIV_Vizer4.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdSimpleExpressionFilter.h"
#include "engine/server/nxsrAbstractServer.h"

namespace korvi {

// The engine's block size of a size in kilobytes (8 kilobytes for any other number).
TnxBlockSize VizerBlockSize(int KB);

// --- filters ---

// The engine's expression filter of an SQL condition over the fields (the subset the layer's
// callers write: comparisons, IS [NOT] NULL, LIKE 'x%' and '%x%', AND, OR, NOT, parentheses),
// with SQL's rule that a comparison with a null is never true. Raises EjivException jivError
// for a condition outside the subset.
// Conditions that differ in their whole numbers alone are converted once: the next gets the
// first's expression with its numbers put in place (the conversions this thread made last).
TnxCANExpr VizerConditionToExpression(const std::string& Condition, TnxFieldsDescriptor* Fields);
// Drops the kept conversions of this thread (for the tests, which compare with a fresh one).
void VizerForgetConditionForms();
// Adds and activates a filter on the cursor: the SQL runtime's filter when it compiles
// conditions, else the expression filter above. The filter's id.
TnxFilterID VizerFilterAdd(TnxAbstractCursor* Cursor, const std::string& Condition);
// Adds and activates a filter that tests the bounded whole-number fields straight in the
// cursor's records, as the condition JivBoundsCondition(Bounds) would; for a cursor of this
// process only (a remote server takes conditions, not routines of this process). False, with
// nothing added, where it cannot: a field that is no whole number, a layout the cursor does not
// read from.
// Fields keeps the field numbers found by name, so that a table that applies bounds at every
// read looks its fields up once.
bool VizerFilterAddBounds(TnxAbstractCursor* Cursor, const TjivFieldBoundsList& Bounds, TVizerBoundFields& Fields,
                          TnxFilterID& Id);

// --- record conversion and batch streams ---

// The access layer's type of an engine field type; false for types it does not show.
bool VizerFieldTypeOf(TnxFieldType EngineType, TjivFieldType& Type);
// The engine type and units of an access-layer field; false for jivUnknown.
bool VizerEngineTypeOf(const TjivField& Field, TnxFieldType& Type, std::int32_t& Units);

// The field infos of an engine dictionary in its field order (fields of types the layer does not
// show, or closed to clients, are left out).
TjivFieldsInfo VizerFieldInfos(TnxDataDictionary* Dict);

// One BLOB's contents per engine field, indexed by the engine field number.
using TVizerBlobStreams = std::vector<Ref<IStream>>;

// The conversion of each field between the caller's records and the engine's, worked out from
// the engine's fields and the field infos. The conversions below work it out at every call unless
// they are given one: a table keeps its own while neither its dictionary nor its field list
// changes, so that a reader of many short ranges does not work it out for each range and batch.
// A field the dictionary does not have raises EjivException jivTblMapping.
struct TVizerFieldPlan;
std::shared_ptr<const TVizerFieldPlan> VizerFieldPlan(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos);
// The plan of a batch read that reads only the listed fields (places in the field list) and
// empties the others.
std::shared_ptr<const TVizerFieldPlan> VizerFieldPlanOf(const TVizerFieldPlan& Whole, const std::vector<int>& Fields);

// Engine record to caller's record (BLOB-type fields from Blobs when given, else empty); a plan
// of some fields (VizerFieldPlanOf) empties the others, as its batch read does.
void VizerPhysicalToLogical(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos,
                            const std::uint8_t* PhyRec, void* Rec, const TVizerBlobStreams* Blobs,
                            const TVizerFieldPlan* Plan = nullptr);
// Caller's record to engine record; with Blobs, the BLOB-type fields' streams go into it.
void VizerLogicalToPhysical(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos,
                            const void* Rec, std::uint8_t* PhyRec, TVizerBlobStreams* Blobs,
                            const TVizerFieldPlan* Plan = nullptr);

// Count records of RecordSize bytes each to engine records PhyStride bytes apart (each made
// ready by the caller with InitRecord), with the fields resolved and the reference table taken
// once for them all; Blobs, when given, holds a BLOB list for each record.
void VizerLogicalToPhysicalBatch(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos, const void* Recs,
                                 int Count, int RecordSize, std::uint8_t* PhyRecs, std::int64_t PhyStride,
                                 TVizerBlobStreams* const* Blobs, const TVizerFieldPlan* Plan = nullptr);

// As VizerLogicalToPhysicalBatch without BLOBs for records that lie apart: Recs[i] to the engine
// record PhyStride * i bytes from PhyRecs (made ready by the caller with InitRecord).
void VizerLogicalToPhysicalEach(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos, const void* const* Recs,
                                std::size_t Count, std::uint8_t* PhyRecs, std::int64_t PhyStride,
                                const TVizerFieldPlan* Plan = nullptr);

// Reads a batch read stream into consecutive record buffers: every count, length and BLOB
// position is checked against the stream and the record length first; a damaged stream raises
// EjivException jivError and writes no buffer. Returns the status and the number of records.
struct TVizerBatch {
  TnxErrorCode Status = 0;
  int Count = 0;
};
TVizerBatch VizerReadBatch(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos,
                           const std::uint8_t* Data, std::int64_t Size, bool WithBlobs,
                           void* Recs, int RecordSize, int MaxRecords, const TVizerFieldPlan* Plan = nullptr);

}  // namespace korvi
