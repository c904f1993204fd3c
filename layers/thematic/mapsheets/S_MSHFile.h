#pragma once
// TMSHFile: the table "MapSheets" of the base sheets of the map-sheet grid, each with its name and
// the origin corner (smallest Y and X, in kilometres). The table is small: every opening reads it
// whole into a list sorted by position, and every operation works on that list.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

constexpr const char* MapSheetsTable = "MapSheets";

// One base sheet: Y and X of its origin corner in kilometres (multiples of 25 and 20).
struct TMshFileRec {
  std::string Name;
  std::int16_t Y = 0;
  std::int16_t X = 0;

  friend bool operator==(const TMshFileRec&, const TMshFileRec&) = default;
};

using TMshReadProc = std::function<void(const TMshFileRec& Rec)>;

extern const TjivFields MshFileFields;
extern const TjivIndices MshFileIndices;

class IMSHFile : public virtual IjivFile {
public:
  // Hands every base sheet whose origin lies in a grid cell that Rect covers to ReadProc (the
  // cells of Rect's first and last corner included), row by row in Y and X.
  virtual TReadResult ReadRect(TProgressMode Progress, const std::string& ProgressCaption,
                               const TMshReadProc& ReadProc, const TMapRectF& Rect) = 0;
  // The name of the base sheet whose origin is Coord (metres), or Default; "soubor neotevřen"
  // while the table cannot be opened.
  virtual std::string CentName(const TMapCoordF& Coord, const std::string& Default) = 0;
  // The origin (metres) of the first base sheet of that name in any case; the null point when none.
  virtual TMapCoordF CentPos(const std::string& Name) = 0;
  // Writes a base sheet (a new one, or the one of the same position renamed).
  virtual bool WriteSheet(const TMshFileRec& Rec) = 0;
  // The list as read, sorted by Y, then X.
  virtual std::vector<TMshFileRec> Sheets() = 0;
};

class TMSHFile : public TJivFile, public virtual IMSHFile {
public:
  TMSHFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
           const TJivFullName& FullName);
  ~TMSHFile() override;

  // The table in the given database on the default session, opened on first use; empty when the
  // registry lacks the database manager. CanCreate makes a missing table (the application data
  // supply it; tests and set-up tools create it).
  static Ref<IMSHFile> Attach(const std::string& DatabaseName, bool CanCreate = false);
  // The same table opened at once; empty on failure with the reason in Error.
  static Ref<IMSHFile> Open(const std::string& DatabaseName, TJivError& Error, bool CanCreate = false);
  static TjivTableInfo TableInfo();

  // --- IMSHFile ---
  TReadResult ReadRect(TProgressMode Progress, const std::string& ProgressCaption, const TMshReadProc& ReadProc,
                       const TMapRectF& Rect) override;
  std::string CentName(const TMapCoordF& Coord, const std::string& Default) override;
  TMapCoordF CentPos(const std::string& Name) override;
  bool WriteSheet(const TMshFileRec& Rec) override;
  std::vector<TMshFileRec> Sheets() override;

protected:
  void AfterOpen() override;

private:
  // The index of the sheet at (Y, X) km in the list, or -1.
  int FindSheet(std::int64_t Y, std::int64_t X) const;

  std::vector<TMshFileRec> FList;
};

}  // namespace korvi
