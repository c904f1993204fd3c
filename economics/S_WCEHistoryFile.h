#pragma once
// The history of operating and capital events ("_HPKU" beside a graphic file's table): one row per
// event of one map object, numbered per object and event type from 1. The events' dialogs and the
// transfer of performed maintenance write into it.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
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
};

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
  TWCEHistoryRecs ReadRecs(std::uint8_t aWCEType, const TGrfIdt& aIdt, bool WithBlobs) override;
  bool ExistId(std::uint8_t aWCEType, const TGrfIdt& aIdt, std::int32_t aOrder) override;
  bool ExistIdPrice(std::uint8_t aWCEType, const TGrfIdt& aIdt, TDateTime aFinishDate,
                    const TWCE_IdPriceRec& aIdPrice) override;
  bool ClearDb() override;
  std::int32_t NewOrder(std::uint8_t aWCEType, const TGrfIdt& aIdt) override;
  double GetSumTotalPrice(std::uint8_t aWCEType, const TGrfIdt& aIdt) override;
  std::int32_t FirmCount(std::int32_t Firm) override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  // Proc for every event of the object and type, by order; false when the range cannot be set.
  template <class Proc>
  bool ForEachOfObject(std::uint8_t aWCEType, const TGrfIdt& aIdt, bool WithBlobs, Proc&& P);
};

}  // namespace korvi
