#pragma once
// The prices of operating and capital events ("CENY_PKU"): one unit price per event type, firm,
// level, operation and code-book condition, the price list the maintenance operations are
// priced from. Every change is one step of the change archive.

#include <cstdint>
#include <string>

#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/T_WCE.h"

namespace korvi {

inline constexpr const char* WCEPriceTableName = "CENY_PKU";

struct TWCEPriceRec {
  std::uint8_t WCEType = WCETypeOperating;
  TWCE_IdPriceRec IdPrice;
  TWCE_SpecifPriceRec SpecifPrice;
  std::string Comment;
  THistoryRec History;
  friend bool operator==(const TWCEPriceRec&, const TWCEPriceRec&) = default;
};

extern const TjivFields WCEPriceFields;
extern const TjivIndices WCEPriceIndices;

class IWCEPriceFile : public virtual IjivFile {
public:
  virtual bool ReadRec(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec, bool WithBlobs) = 0;
  // False also when a price of the same seven key values exists.
  virtual bool AddRec(const TWCEPriceRec& Rec) = 0;
  virtual bool WriteRec(const TWCEPriceRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) = 0;
  virtual bool DeleteRec(const TWCEPriceRec& Rec) = 0;
  // The price Old written as Rec under a changed key: the old row removed and the new one added
  // in one transaction, so that a refused new key leaves the old price in place. Both changes go
  // into the archive step the caller holds open.
  virtual bool ReplaceRec(const TWCEPriceRec& Old, const TWCEPriceRec& Rec) = 0;
  // How many prices the firm has.
  virtual std::int32_t FirmCount(std::int32_t Firm) = 0;
  virtual bool ExistIdPrice(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice) = 0;
  virtual bool ClearDb() = 0;
  // Keeps the firm table open for the names until the price table goes.
  virtual void OpenFirm() = 0;
  // The firm's name; empty when the firm or its table is not there.
  virtual std::string GetNameFirm(std::int32_t Firm) = 0;
  // Every price of the type and firm (level 0: of every level), in key order.
  virtual std::vector<TWCEPriceRec> Prices(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level) = 0;
};

class TWCEPriceFile : public TJivFile, public virtual IWCEPriceFile {
public:
  using TJivFile::TJivFile;
  // "CENY_PKU" of the database mapped to the vector layer, default session, no password.
  static Ref<IWCEPriceFile> Open(TjivTableOpenOptions Options, TJivError& Error);
  static Ref<IWCEPriceFile> Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                 const std::string& SessionName, const std::string& DatabaseName,
                                 const std::string& TableName, const std::string& Password, TJivError& Error);
  static TjivTableInfo TableInfo();

  bool ReadRec(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice, TWCEPriceRec& Rec, bool WithBlobs) override;
  bool AddRec(const TWCEPriceRec& Rec) override;
  bool WriteRec(const TWCEPriceRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) override;
  bool DeleteRec(const TWCEPriceRec& Rec) override;
  bool ReplaceRec(const TWCEPriceRec& Old, const TWCEPriceRec& Rec) override;
  std::int32_t FirmCount(std::int32_t Firm) override;
  bool ExistIdPrice(std::uint8_t WCEType, const TWCE_IdPriceRec& IdPrice) override;
  bool ClearDb() override;
  void OpenFirm() override;
  std::string GetNameFirm(std::int32_t Firm) override;
  std::vector<TWCEPriceRec> Prices(std::uint8_t WCEType, std::int32_t Firm, std::uint16_t Level) override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  // The firm register opened for the firms' names closes with the price table.
  void BeforeClose() override;

private:
  bool Find(const TWCEPriceRec& Key, TWCEPriceRec* Found, bool WithBlobs);
  Ref<IWCEFirmFile> DBFirm;
};

}  // namespace korvi
