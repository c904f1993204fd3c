#pragma once
// The working table of documents and legal relations: one row per legal relation and property
// (parcel, building or unit), with the parcel's number and area, the title deed's number, the
// beneficiary's name, address and identification, and the document with its kind and the
// procedures in which it was entered. The register keeps all this over a dozen tables; the working
// table lets the list browser filter and sort it like any other list. It lives in the register's
// database as "_JPV_BRW" followed by the kind's suffix and is rebuilt when older than its sources.

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Common.h"
#include "base/T_ISKN.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/T_JIV.h"

namespace korvi {

enum tJpvObject : std::uint8_t { joPAR, joBUD, joJED };

// "_JPV_BRW_PAR", "_JPV_BRW_BUD", "_JPV_BRW_JED".
std::string JpvBrwTableName(tJpvObject Kind);

// The change time of a table of a database as the application server keeps it (0 unknown); the
// program's start-up points it at the server, tests at their own clock.
using TJpvTableTime = std::function<TDateTime(const std::string& Database, const std::string& Table)>;
TJpvTableTime& JpvTableTimeHook();

using TJpvStoreProc =
    std::function<void(const void* Rec, int FieldIndex, TjivValue& Value, const std::string& FieldName)>;

class IJpvBrwFile : public virtual IInterface {
public:
  virtual Ref<IjivTable> Table() = 0;
  virtual tJpvObject Kind() = 0;
  virtual void SetStoreProc(const TJpvStoreProc& Handler) = 0;
  // Rebuilds the whole table; lrError with LogText when it failed, lrAbort when the user stopped.
  virtual TReadResult ActualTable(std::string& LogText) = 0;
  // Rebuilds the rows of one property (a parcel's, building's or unit's register id).
  virtual bool RefreshJPVObj(tJpvObject Kind, const std::string& JpvId, const std::string& Id, std::string& LogText) = 0;
};

class TJpvBrwFile : public virtual IJpvBrwFile, public virtual TInterfacedObject {
public:
  // The working table of the kind in Database, created when missing and CanCreate; nil with
  // Error when it cannot be had. The kind becomes the current one.
  static Ref<IJpvBrwFile> Open(tJpvObject Kind, const std::string& Database, bool CanCreate, TJivError& Error,
                               const TJpvStoreProc& StoreProc);
  // Whether the table of the kind is current: it exists, holds rows, its last rebuild ran to the
  // end, and it is not older than JPV and the kind's property table.
  static bool ActualTest(tJpvObject Kind, const std::string& Database);
  // The kind of the working table last opened (its calculated fields are named after it).
  static tJpvObject CurrentKind();

  TJpvBrwFile(tJpvObject Kind, const std::string& Database, const Ref<IjivTable>& Table);
  // The table may outlive this object in a list's hands: it stops calling back here.
  ~TJpvBrwFile() override;
  Ref<IjivTable> Table() override { return FTable; }
  tJpvObject Kind() override { return FKind; }
  void SetStoreProc(const TJpvStoreProc& Handler) override { FStorProc = Handler; }
  TReadResult ActualTable(std::string& LogText) override;
  bool RefreshJPVObj(tJpvObject Kind, const std::string& JpvId, const std::string& Id, std::string& LogText) override;

private:
  void StoredProcedure(const void* Rec, int FieldIndex, TjivValue& Value, const std::string& FieldName);

  tJpvObject FKind;
  std::string FDatabase;
  Ref<IjivTable> FTable;
  TJpvStoreProc FStorProc;
};

// The stream of the working table that holds the time of its last complete rebuild.
inline constexpr const char* JpvDoneStream = "JPV-DONE";

}  // namespace korvi
