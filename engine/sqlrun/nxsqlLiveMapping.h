#pragma once
// The mapping handler of live result sets: a single-table SELECT whose rows a client may edit is
// served through a cursor that shows the base table's records in the layout of the SELECT list.
// The handler translates field numbers both ways by field name and copies values field by field
// between a base record and a mapped record; BLOB columns travel as their BLOB numbers, and
// computed columns are filled from their expressions whenever a record is mapped out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/server/nxsrServerCursorMapping.h"
#include "engine/sqlrun/nxsqlProxies.h"

namespace korvi {

// A computed column's expression evaluated over a base record (the evaluation's column
// calculator implements it).
class InxSqlColumnCalculator {
public:
  virtual ~InxSqlColumnCalculator() = default;
  virtual TVariant GetValue(const std::uint8_t* aRecord) = 0;
};

// One column of the mapped layout: a base column by name, or a computed one.
struct TnxSqlLiveColumn {
  std::string Name;
  std::unique_ptr<InxSqlColumnCalculator> Calculator;  // nil: the base column of that name
  TnxFieldType Type = nxtBoolean;                       // of a computed column
  std::int32_t Size = 0, Decimals = 0;
};

class TnxSqlLiveCursorMappingHandler : public TnxBaseMappingHandler {
public:
  TnxSqlLiveCursorMappingHandler() { bmhDictionary = std::make_unique<TnxDataDictionary>(); }
  ~TnxSqlLiveCursorMappingHandler() override;
  TnxSqlLiveCursorMappingHandler(const TnxSqlLiveCursorMappingHandler&) = delete;
  TnxSqlLiveCursorMappingHandler& operator=(const TnxSqlLiveCursorMappingHandler&) = delete;

  // Builds the mapped layout over the base table's proxy (taken over): the columns in order (a
  // computed column's name made an identifier), then the current index's key columns that the
  // list leaves out, hidden from clients; and both field maps by name.
  void SetUp(std::unique_ptr<TnxSqlTableProxy> aInternal, std::vector<TnxSqlLiveColumn> aColumns);
  // The proxy over the mapping cursor (taken over), in the layout of Dictionary().
  void SetExternal(std::unique_ptr<TnxSqlTableProxy> aExternal);

  std::int32_t MapFieldNoIn(std::int32_t aFieldNo) override { return ExternalToInternalMap.at(static_cast<std::size_t>(aFieldNo)); }
  std::int32_t MapFieldNoOut(std::int32_t aFieldNo) override { return InternalToExternalMap.at(static_cast<std::size_t>(aFieldNo)); }
  // Mapped record into base record; 0 (exceptions pass on after the buffers are restored).
  TnxErrorCode MapRecordIn(const std::uint8_t* aSource, std::uint8_t* aTarget) override;
  // Base record into mapped record; an exception becomes an engine code, the buffers restored.
  TnxErrorCode MapRecordOut(const std::uint8_t* aSource, std::uint8_t* aTarget) override;

  TnxSqlTableProxy* InternalCursorProxy() const { return InternalCursorProxyPtr.get(); }
  TnxSqlTableProxy* ExternalCursorProxy() const { return ExternalCursorProxyPtr.get(); }

private:
  std::vector<std::int32_t> InternalToExternalMap;
  std::vector<std::int32_t> ExternalToInternalMap;
  std::vector<std::unique_ptr<InxSqlColumnCalculator>> fExprEvaluator;
  std::unique_ptr<TnxSqlTableProxy> InternalCursorProxyPtr;
  std::unique_ptr<TnxSqlTableProxy> ExternalCursorProxyPtr;
};

// Serves a live result over aTable's cursor in the layout of aColumns: a mapping cursor over that
// cursor, switched to aIndexName, or without one to the table's default index when it has one
// (the index's key columns join the layout hidden when the list leaves them out). Filters already
// active on the cursor stay. The mapping cursor goes to the caller and takes the base cursor with
// it: aTable lets its cursor go.
TnxSqlAbstractCursor* nxSqlMakeLiveMappingCursor(TnxSqlTableProxy* aTable, std::vector<TnxSqlLiveColumn> aColumns,
                                                 const std::string& aIndexName = std::string());

}  // namespace korvi
