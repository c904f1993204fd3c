#pragma once
// The history of operating and capital events ("_HPKU" beside a graphic file's table): one row per
// event of one map object, numbered per object and event type from 1. The events' dialogs and the
// transfer of performed maintenance write into it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "economics/T_WCE.h"

namespace korvi {

inline constexpr const char* WCEHistorySuffix = "_HPKU";

struct TWCEHistoryRec {
  TDateTime FinishDate = 0;
  std::uint8_t WCEType = WCETypeOperating;
  TGrfIdt Idt;
  std::int32_t Order = 0;
  TWCE_IdPriceRec IdPrice;
  TWCE_SpecifPriceRec SpecifPrice;
  TWCE_CountUnitsMeasure CountUnitsMeasure{};
  std::uint8_t UnitMeasure = twceUM_All;
  double TotalPrice = 0;
  std::string Pohyb;
  std::string Performer;
  std::int32_t SourceFinance = 0;
  std::int32_t LegislativeDoc = 0;
  double TransferEU = 0;
  double TransferOther = 0;
  TDateTime DateMaintainable = 0;
  std::string Comment;
  THistoryRec History;
  friend bool operator==(const TWCEHistoryRec&, const TWCEHistoryRec&) = default;
};
using TWCEHistoryRecs = std::vector<TWCEHistoryRec>;

extern const TjivFields WCEHistoryFields;
extern const TjivIndices WCEHistoryIndices;

class IWCEHistoryFile : public virtual IjivFile {
public:
  virtual bool ReadRec(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder, TWCEHistoryRec& aRec,
                       bool WithBlobs) = 0;
  // Stamped with the server's time and the active user; false also when the event's key is taken.
  virtual bool AddRec(const TWCEHistoryRec& Rec) = 0;
  // Rec with the next order of its object and type (UniqueOrder), in one transaction: an order
  // another client took meanwhile is followed by the next free one. Rec.Order gets the order
  // written; a failure of the numbering leaves its message in aError.
  virtual bool AddRecUnique(TWCEHistoryRec& Rec, std::string& aError) = 0;
  // Rec over the stored event of its key, stamped as updated; added (stamped as created) when the
  // key has none.
  virtual bool WriteRec(const TWCEHistoryRec& Rec) = 0;
  virtual bool DeleteRec(const TWCEHistoryRec& Rec) = 0;
  // Every event of the object and type; true when it has none.
  virtual bool DeleteRecs(std::uint8_t aWCEType, const TGrfIdt& aIdt) = 0;
  // The object's events of the type, by order.
  virtual TWCEHistoryRecs ReadRecs(std::uint8_t aWCEType, const TGrfIdt& aIdt, bool WithBlobs) = 0;
  virtual bool ExistId(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder) = 0;
  // Whether the object has an event of the type at exactly that date with an equal price
  // identification (every part, the code book's name as text).
  virtual bool ExistIdPrice(std::uint8_t aWCEType, const TGrfIdt& aIdt, TDateTime aFinishDate,
                            const TWCE_IdPriceRec& aIdPrice) = 0;
  virtual bool ClearDb() = 0;
  // The order after the object's last event of the type: 1 without events, 0 past the largest.
  virtual std::int32_t NewOrder(std::uint8_t aWCEType, const TGrfIdt& aIdt) = 0;
  virtual double GetSumTotalPrice(std::uint8_t aWCEType, const TGrfIdt& aIdt) = 0;
  // How many events of every object are priced from the firm.
  virtual std::int32_t FirmCount(std::int32_t Firm) = 0;
  // An order that stays unique also among the synchronised copies of the table: the server's
  // number not below the local next one when the table is synchronised, else the local one.
  virtual bool UniqueOrder(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t& oOrder, std::string& LogText) = 0;
};

// The options every opening of the history uses: a missing table is made, one of another
// version or record size restructured.
inline TjivTableOpenOptions WCEHistoryOpenOptions() {
  return TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};
}

// The answers of the application server's synchronisation that the orders ask; the program's
// start-up sets them. Without them the table counts as not synchronised.
struct TWCEHistorySync {
  std::function<bool(const std::string& Db, const std::string& Table, bool& Exists, std::string& Error)> TableExists;
  std::function<bool(const std::string& Db, const std::string& Table, std::string& Error)> TableAccess;
  std::function<bool(const std::string& Db, const std::string& Key, std::int32_t Minimum, std::int32_t& Number,
                     std::string& Error)>
      UniqueNumber;
};
TWCEHistorySync& WCEHistorySync();

// A step of the change archive around changes of the history. The history hands its changes to
// the archive only while such a step is open: the archive cannot tell, and a change handed to it
// outside a step would be recorded where no Undo reaches it as a whole (a batch run without
// archiving writes no archive records at all). Steps nest; without an archive nothing is opened.
class TWCEArchiveStep {
public:
  TWCEArchiveStep(const std::string& Caption, const std::string& DatabaseName);
  ~TWCEArchiveStep();
  TWCEArchiveStep(const TWCEArchiveStep&) = delete;
  TWCEArchiveStep& operator=(const TWCEArchiveStep&) = delete;
  // Whether a step is open on this thread.
  static bool Open();

private:
  Ref<IArchiveMgr> FArchive;
};

// "<type>/<object>/<order>": an event named in questions and messages.
std::string WCEHistoryKeyText(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder);
// The lock number of an event that every client takes: the ELF hash of type, kind, level,
// designation, number and order joined by "\".
std::uint32_t WCEHistoryLockKey(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder);

class TWCEHistoryFile : public TJivFile, public virtual IWCEHistoryFile {
public:
  using TJivFile::TJivFile;
  // TableName followed by "_HPKU" in Database, default session.
  static Ref<IWCEHistoryFile> Open(TjivTableOpenOptions Options, const std::string& Database,
                                   const std::string& TableName, const std::string& Password, TJivError& Error);
  // Everything from the caller, no suffix added.
  static Ref<IWCEHistoryFile> Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                   const std::string& SessionName, const std::string& DatabaseName,
                                   const std::string& TableName, const std::string& Password, TJivError& Error);
  static TjivTableInfo TableInfo();

  bool ReadRec(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder, TWCEHistoryRec& aRec,
               bool WithBlobs) override;
  bool AddRec(const TWCEHistoryRec& Rec) override;
  bool AddRecUnique(TWCEHistoryRec& Rec, std::string& aError) override;
  bool WriteRec(const TWCEHistoryRec& Rec) override;
  bool DeleteRec(const TWCEHistoryRec& Rec) override;
  bool DeleteRecs(std::uint8_t aWCEType, const TGrfIdt& aIdt) override;
  TWCEHistoryRecs ReadRecs(std::uint8_t aWCEType, const TGrfIdt& aIdt, bool WithBlobs) override;
  bool ExistId(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder) override;
  bool ExistIdPrice(std::uint8_t aWCEType, const TGrfIdt& aIdt, TDateTime aFinishDate,
                    const TWCE_IdPriceRec& aIdPrice) override;
  bool ClearDb() override;
  std::int32_t NewOrder(std::uint8_t aWCEType, const TGrfIdt& aIdt) override;
  double GetSumTotalPrice(std::uint8_t aWCEType, const TGrfIdt& aIdt) override;
  std::int32_t FirmCount(std::int32_t Firm) override;
  bool UniqueOrder(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t& oOrder, std::string& LogText) override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  // Proc for every event of the object and type, by order; false when the range cannot be set.
  template <class Proc>
  bool ForEachOfObject(std::uint8_t aWCEType, const TGrfIdt& aIdt, bool WithBlobs, Proc&& P);
};

}  // namespace korvi
