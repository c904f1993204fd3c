#pragma once
// Numbering and stamping that the code-book tables of the asset economics and the maintenance
// tables share: new numbers from the synchronisation server for synchronised tables, the first
// free number, the history stamps and the archive step of one record change.

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_SharedRecords.h"
#include "dbaccess/I_JIV.h"

namespace korvi {

// The next number after the highest (Highest + 1); 0 when Highest is the largest number there is,
// since no number follows it (a number typed or drawn at random may be that one).
std::int32_t WCENextNumber(std::int32_t Highest);

// A number for a new record of Table under Key: Next itself, unless the table is synchronised, when
// the server gives one not below Next. WithModule: the server is asked only while the application's
// synchronisation module is on. False with the server's message in LogText (Number then unset); a
// Next of 0 is refused with a message too.
bool WCEUniqueNumber(const std::string& DatabaseName, const std::string& TableName, const std::string& Key,
                     std::int32_t Next, bool WithModule, std::int32_t& Number, std::string& LogText);

// The lowest number from Start on (0 counts as 1) for which Exists is false, tested under the shared
// progress (Caption) that the user may interrupt (0 then). Next is the number after the highest
// (WCENextNumber); a Start not below it gives it back at once. At most Count + 1 numbers are tested,
// Count being the records of the table: one of them is free, so a table with a few numbers far
// apart is not walked up to its highest.
std::int32_t WCEFirstFreeNumber(std::int32_t Start, std::int32_t Next, std::uint32_t Count, const std::string& Caption,
                                const std::function<bool(std::int32_t)>& Exists);

// The header of a new table of these: Version and RecordSize with the application's owner and name
// and the server's time, each when the application-server client is registered.
TjivTableInfo WCETableInfo(TVersion Version, std::int32_t RecordSize);

// The history stamps of a record written now: the server's time and the active user, each only when
// that manager is registered.
void WCEStampCreation(THistoryRec& History);
void WCEStampUpdate(THistoryRec& History);

// One record change in the change archive, when it is registered: inside its own step of Caption
// (on the database Database) when Caption is not empty, else in the step the caller holds open.
void WCEArchiveRecord(const std::string& Caption, const std::string& Database, const Ref<IjivDataSource>& Table,
                      const void* OldRec, const void* NewRec);

}  // namespace korvi
