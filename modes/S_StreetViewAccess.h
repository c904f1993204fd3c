#pragma once
// The log of street-view use: every position the street view shows adds one record (the
// application, the user, the server's date and time) to the server table "StreetViewAccess" of
// the street view's module database, so that the use of the outside imagery service can be
// counted. The access statistics command shows the table.

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

inline constexpr const char* StreetViewAccessTableName = "StreetViewAccess";
// The application module of the street view, whose database holds the table.
inline constexpr int StreetViewModule = 27;
inline constexpr int PanoramaModule = 36;

// One record as the program reads it.
struct TStreetViewAccessRec {
  std::string AppName;
  std::uint32_t User = 0;
  TDateTime Date = 0;
  TDateTime Time = 0;
};

extern const TjivFields StreetViewAccessFields;
extern const TjivIndices StreetViewAccessIndices;
// The browser's columns: application, user (by name), date and time.
extern const TWizardFields StreetViewAccessWizardFields;

class IStreetViewAccessFile : public virtual IjivFile {
public:
  // Appends one record for the active user at the server's time; false when it was not added.
  virtual bool RecordAdd() = 0;
  // Every record, in the order of the primary index.
  virtual std::vector<TStreetViewAccessRec> Records() = 0;
};

class TStreetViewAccessFile : public TJivFile, public virtual IStreetViewAccessFile {
public:
  using TJivFile::TJivFile;
  // Opens (and on first use creates) the table; none, with Error, when it cannot.
  static Ref<IStreetViewAccessFile> Open(TJivError& Error);
  static TjivTableInfo TableInfo();

  bool RecordAdd() override;
  std::vector<TStreetViewAccessRec> Records() override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
};

}  // namespace korvi
