#pragma once
// Background record counters: each counts, on a thread of its own with its own database manager
// and session, how many records a browser's list has with the caller's restrictions and how
// many pass the browser's filter; the browser polls the two texts. One process-wide lock guards
// the list of counters; the browser's range operation is called under it, so that a browser
// that withdraws its counter is never called again. Threads are joined, never left running.

#include <functional>
#include <string>

#include "dbaccess/I_JIV.h"

namespace korvi {

using TOnRecordCounterRange = std::function<void(const Ref<IjivDataSource>& DataSource)>;
// Makes the private database manager of a counter thread, with its default session set (the
// thread's own connection). Without one no counter runs.
using TRecordCounterConnect = std::function<Ref<IjivManager>()>;
void SetRecordCounterConnect(TRecordCounterConnect Connect);

// Registers a counter and starts its thread; Id 0 when none could start.
void RecordCounterActivate(int& Id, const std::string& DatabaseName, const std::string& TableName,
                           const TOnRecordCounterRange& OnRange, const TjivFilters& Filters,
                           const std::string& ActiveIndex, const std::string& Password);
// Removes the counter: its thread stops at its next step and writes nothing more.
void RecordCounterDeactivate(int Id);
// The texts: empty (not known), "???" (counting), "err" or the grouped number.
void RecordCounterResult(int Id, std::string& Total, std::string& Filtered);
// Waits for every counter thread to end (the module's end, and tests).
void RecordCounterJoinAll();

}  // namespace korvi
