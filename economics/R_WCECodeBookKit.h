#pragma once
// What the editors and browsers of the events' code books (firms, prices, legislative documents)
// share: the dialogs' mode, the rights, the record locks, the documents' browser and what the
// application tells of its levels with events. The application's set-up fills the hooks; without
// them the levels list is empty and the documents' buttons stay hidden.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "base/T_Common.h"
#include "dbaccess/tables/R_BrwKit.h"

class QAction;
class QToolBar;

#include "economics/T_WCEMaskActionType.h"

namespace korvi {

inline constexpr const char* WCERightView = "Brw\\WCE\\View";
inline constexpr const char* WCERightEdit = "Brw\\WCE\\Edit";
inline constexpr const char* WCERightDelete = "Brw\\WCE\\Delete";
inline constexpr const char* WCERightSettingHistory = "Tools\\WCE\\SettingHistory";
inline constexpr const char* WCENoViewRightText = "Nemáte právo prohlížet provozní a kapitálové události";

struct TWCELevelItem {
  std::uint16_t Number = 0;
  std::string Name;
};

struct TWCECodeBookHooks {
  // The levels whose objects carry events, in the application's order.
  std::function<std::vector<TWCELevelItem>()> Levels;
  // Whether the level's prices may differ by slope class.
  std::function<bool(std::uint16_t Level)> SlopeLevel;
  // The code books whose values select a price of the level.
  std::function<std::vector<std::string>(std::uint16_t Level)> LinkedCodeBooks;
  // The documents' browser of a record of a code book: its key, the link table, whether the links
  // may be edited and whether every store (shared and archive too) is listed.
  std::function<void(const TGrfIdt& Key, const std::string& Database, const std::string& LinkTable, bool Editable,
                     bool AllStores)>
      Documents;
  // Whether the key has a linked document in the link table.
  std::function<bool(const TGrfIdt& Key, const std::string& Database, const std::string& LinkTable)> AnyDocument;
  // How many events of the application's history tables name the firm.
  std::function<std::int32_t(std::int32_t Firm)> FirmEventCount;
};
TWCECodeBookHooks& WCECodeBookHooks();

// The levels' lists of the hooks, empty without them.
std::vector<TWCELevelItem> WCEEventLevels();
bool WCESlopeLevel(std::uint16_t Level);
std::vector<std::string> WCELinkedCodeBookNames(std::uint16_t Level);
bool WCELevelHasCodeBook(std::uint16_t Level, const std::string& CodeBook);
// Whether an object of the level whose linked code books hold Values (in the level's order) has
// the value Code of the code book (its name in any letter case); false for a code book the level
// does not link.
bool WCECodeValueMatches(std::uint16_t Level, const std::string& CodeBook, std::int32_t Code,
                         const std::array<std::int32_t, 4>& Values);

// Whether the active user has the right (false without the system administration).
bool WCEHasRight(const std::string& KeyPath);

// The database the code books live in: the one mapped to the vector layer.
std::string WCEGrfDatabase();

// Whether the table may be changed: true unless the synchronisation module is on and the server
// refuses it (Message then says why).
bool WCESyncEditable(const std::string& Database, const std::string& Table, std::string& Message);
// Whether the table takes part in synchronisation (true also when that cannot be asked).
bool WCESyncShared(const std::string& Database, const std::string& Table);

// Change runs while the record holds its lock for "editace"; Subject names the record in the
// messages of a refused lock (Warning, Change does not run) and of a release that failed (Error).
void WCEUnderLock(const std::string& Database, const std::string& Table, const TGrfIdt& Key, const std::string& Subject,
                  const std::function<void(const std::string&)>& Warning,
                  const std::function<void(const std::string&)>& Error, const std::function<void()>& Change);
// Whether nobody holds the record's lock; Message the lock manager's when somebody does.
bool WCEUnlocked(const std::string& Database, const std::string& Table, const TGrfIdt& Key, std::string& Message);

// The dialogs' texts between the program's UTF-8 and Qt.
inline QString WQ(const std::string& Text) { return QString::fromStdString(Text); }
inline std::string WS(const QString& Text) { return Text.toStdString(); }

// Runs Body; a failure that escapes it is shown in the error box (and written to the log) rather
// than left to the event loop, which would end the program.
void WCEGuarded(const char* Where, const std::function<void()>& Body);

// A button at the end of a browser's toolbar; Hint is its text and tip.
QAction* WCEBrwButton(QToolBar* Bar, const char* Name, const char* Hint, std::function<void()> Click);


// The "Id" of a code-book browser's selected row (firms, legislative documents); false when no row
// is selected.
template <class TGrid>
bool WCESelectedId(TGrid& Grid, const Ref<IjivDataSource>& Source, std::int32_t& Id) {
  if (!Source) return false;
  TBrwRecBuf buf(Source);
  if (!Grid.GetSelected(buf.Data.data())) return false;
  Id = Source->GetTrueValue(buf.Data.data(), "Id").AsInteger();
  return true;
}

// Shows the row of Id again after its record changed.
template <class TGrid>
void WCERereadId(TGrid& Grid, const Ref<IjivDataSource>& Source, std::int32_t Id) {
  TBrwRecBuf buf(Source);
  Source->SetValue(buf.Data.data(), "Id", TjivValue(Id));
  Grid.RereadFromRecord(buf.Data.data());
}

}  // namespace korvi
