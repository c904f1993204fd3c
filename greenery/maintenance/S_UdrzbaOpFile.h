#pragma once
// The operations of the maintenance areas of a graphic file (its table name followed by
// "_UDR_OP"): per area a numbered list of what is done (an operating operation of the asset
// economics for one level, possibly only for objects with one code-book value), by which firm, at
// which unit price, in which year, how often and in which decades. The browser shows an
// operation's terms as 36 decade columns "DEK_11" ... "DEK_123".

#include <cstdint>
#include <string>

#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/T_WCE.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"

namespace korvi {

inline constexpr const char* UdrzbaOpSuffix = "_UDR_OP";

struct TUdrzbaOpRec {
  std::int32_t Id = 0;     // the area
  std::int32_t Order = 0;  // the operation within its area, 1 and up
  TWCE_IdPriceRec IdPrice;
  TWCE_SpecifPriceRec SpecifPrice;
  std::uint16_t Year = 0;
  std::uint16_t Cetnost = 0;
  // The terms in their stored form (T_UdrzbaTerminy.h); may be none.
  Ref<IStream> Terminy;
  std::string Comment;
  THistoryRec History;
};

extern const TjivFields UdrzbaOpFields;
extern const TjivIndices UdrzbaOpIndices;

class IUdrzbaOpFile : public virtual IjivFile {
public:
  virtual void OpenFirm() = 0;
  virtual std::string GetNameFirm(std::int32_t Firm) = 0;
  virtual void CloseFirm() = 0;
  // The area table of the maintenance graphic file, for the areas' names.
  virtual void OpenUdrzba() = 0;
  virtual std::string GetNameUdrzba(std::int32_t Udrzba) = 0;
  virtual void CloseUdrzba() = 0;
  virtual bool ReadRec(std::int32_t aId, std::int32_t aOrder, TUdrzbaOpRec& aRec, bool WithBlobs) = 0;
  virtual bool AddRec(const TUdrzbaOpRec& Rec) = 0;
  virtual bool WriteRec(const TUdrzbaOpRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) = 0;
  virtual bool ModifyRec(const TUdrzbaOpRec& Rec, bool aUpdateHistory, bool aUseArchiv, bool aUseMemoryBeginEnd) = 0;
  // aUseMemoryBeginEnd false records the deletion into the step the caller holds open.
  virtual bool DeleteRec(const TUdrzbaOpRec& Rec, bool aUseMemoryBeginEnd) = 0;
  // Deletes every operation of the area, each recorded into the step the caller holds open.
  virtual bool DeleteAllRec(std::int32_t aId) = 0;
  virtual bool ExistId(std::int32_t aId, std::int32_t aOrder) = 0;
  virtual bool ExistIdPrice(const TWCE_IdPriceRec& aIdPrice) = 0;
  // The next order of the area: 1 for an area without operations, the last order plus 1, 0 when
  // the range cannot be applied or the last order is the largest there is.
  virtual std::int32_t NewOrder(std::int32_t aId) = 0;
  virtual bool UniqueOrder(std::int32_t aId, std::int32_t& oOrder, std::string& LogText) = 0;
  // Every operation of the area in order.
  virtual std::vector<TUdrzbaOpRec> Operations(std::int32_t aId, bool WithBlobs) = 0;
  // The operations of the areas planned for the level, area after area as given and in order
  // within each, with their blobs: what an object of the level in those areas is subject to.
  virtual std::vector<TUdrzbaOpRec> LevelOperations(const std::vector<std::int32_t>& aIds, std::uint16_t Level) = 0;
  virtual bool ClearDb() = 0;
  // Every operation priced with exactly that identification (the code book's name as text), with
  // its blobs.
  virtual std::vector<TUdrzbaOpRec> PriceOperations(const TWCE_IdPriceRec& aIdPrice) = 0;
};

class TUdrzbaOpFile : public TJivFile, public virtual IUdrzbaOpFile {
public:
  using TJivFile::TJivFile;
  static Ref<IUdrzbaOpFile> Open(TjivTableOpenOptions OpenOptions, TJivError& Error);
  static Ref<IUdrzbaOpFile> Open(TjivTableOpenOptions OpenOptions, const std::string& TableName,
                                 const std::string& Password, TJivError& Error);
  static Ref<IUdrzbaOpFile> Open(TjivTableOpenOptions OpenOptions, const TjivTableInfo& TableInfo,
                                 const std::string& Session, const std::string& Database,
                                 const std::string& TableName, const std::string& Password, TJivError& Error);
  static TjivTableInfo TableInfo();

  void OpenFirm() override;
  std::string GetNameFirm(std::int32_t Firm) override;
  void CloseFirm() override;
  void OpenUdrzba() override;
  std::string GetNameUdrzba(std::int32_t Udrzba) override;
  void CloseUdrzba() override;
  bool ReadRec(std::int32_t aId, std::int32_t aOrder, TUdrzbaOpRec& aRec, bool WithBlobs) override;
  bool AddRec(const TUdrzbaOpRec& Rec) override;
  bool WriteRec(const TUdrzbaOpRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) override;
  bool ModifyRec(const TUdrzbaOpRec& Rec, bool aUpdateHistory, bool aUseArchiv, bool aUseMemoryBeginEnd) override;
  bool DeleteRec(const TUdrzbaOpRec& Rec, bool aUseMemoryBeginEnd) override;
  bool DeleteAllRec(std::int32_t aId) override;
  bool ExistId(std::int32_t aId, std::int32_t aOrder) override;
  bool ExistIdPrice(const TWCE_IdPriceRec& aIdPrice) override;
  std::int32_t NewOrder(std::int32_t aId) override;
  bool UniqueOrder(std::int32_t aId, std::int32_t& oOrder, std::string& LogText) override;
  std::vector<TUdrzbaOpRec> Operations(std::int32_t aId, bool WithBlobs) override;
  std::vector<TUdrzbaOpRec> LevelOperations(const std::vector<std::int32_t>& aIds, std::uint16_t Level) override;
  std::vector<TUdrzbaOpRec> PriceOperations(const TWCE_IdPriceRec& aIdPrice) override;
  bool ClearDb() override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  void AfterRestructure(Ref<IjivTable>& Table) override;
  // The firm register and the area table opened for names close with the operation table.
  void BeforeClose() override;

private:
  bool Modify(const TUdrzbaOpRec& Rec, bool Stamp, bool aUseArchiv, bool aUseMemoryBeginEnd, bool& Found);
  TDekadyEvUdrzby FDekadyEvUdrzby{};
  std::int32_t FId = 0, FOrder = 0;
  Ref<IWCEFirmFile> DBFirm;
  Ref<IUdrzbaFile> DBUdrzba;
};

}  // namespace korvi
