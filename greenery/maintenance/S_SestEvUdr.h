#pragma once
// A table of the maintenance records ("SEU_" and a name in the work file's database): one row per
// maintenance area and operation with the units the operation concerns, its prices, its total and
// its calendar of decades; the conditions it was compiled under are kept with it as the table
// stream "SEU-VOLBY". A compiled table has a unique temporary name until it is saved under the
// user's (TSEUFile::Save).

#include <cstdint>
#include <string>

#include "dbaccess/tables/S_JIVFile.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/T_WCE.h"
#include "greenery/maintenance/T_SestEvUdr.h"

namespace korvi {

class IUdrzbaFile;

inline constexpr const char* SEUTablePrefix = "SEU_";
inline constexpr const char* SEUVolbyStream = "SEU-VOLBY";

struct TSEURec {
  std::uint32_t Id = 0;
  std::int32_t IdUdrzba = 0;
  std::int32_t Firm = 0;
  std::uint16_t Level = 0;
  std::int32_t Operation = 0;
  std::uint16_t Cetnost = 0;
  TWCE_CountUnitsMeasure CountUnitsMeasure{};
  TWCE_SpecifPriceRec SpecifPrice;
  double TotalPrice = 0;
  TSEUDekady DekadyEvUdrzby{};
  std::uint8_t Priznaky = 0;
  friend bool operator==(const TSEURec&, const TSEURec&) = default;
};

extern const TjivFields SEUFields;
extern const TjivIndices SEUIndices;

class ISEUFile : public virtual IjivFile {
public:
  virtual TSEUVolby FetchVolby() = 0;
  // Kept as the table stream, replacing an earlier one.
  virtual bool PutVolby(const TSEUVolby& Volby) = 0;
  virtual std::string FetchPodminky() = 0;
  virtual bool ReadRec(std::uint32_t Id, TSEURec& Rec) = 0;
  // A record of Id 0 takes the table's next identifier.
  virtual bool AddRec(const TSEURec& Rec) = 0;
  // Modifies the row of the record's Id, or adds the record when there is none.
  virtual bool WriteRec(const TSEURec& Rec) = 0;
  virtual bool DeleteRec(const TSEURec& Rec) = 0;
  virtual void OpenFirm() = 0;
  virtual std::string GetNameFirm(std::int32_t Firm) = 0;
  virtual void CloseFirm() = 0;
  virtual void OpenUdrzba() = 0;
  virtual std::string GetNameUdrzba(std::int32_t IdUdrzba) = 0;
  virtual void CloseUdrzba() = 0;
  virtual bool ExistId(std::uint32_t Id) = 0;
  virtual bool ClearDb() = 0;
  // Every row in the order of its identifiers.
  virtual std::vector<TSEURec> Rows() = 0;
};

class TSEUFile : public TJivFile, public virtual ISEUFile {
public:
  using TJivFile::TJivFile;
  ~TSEUFile() override;
  // In the default session.
  static Ref<ISEUFile> Open(TjivTableOpenOptions Options, const std::string& DatabaseName,
                            const std::string& TableName, TJivError& Error);
  static TjivTableInfo TableInfo();

  TSEUVolby FetchVolby() override { return FVolby; }
  bool PutVolby(const TSEUVolby& Volby) override;
  std::string FetchPodminky() override { return SEUPodminky(FVolby); }
  bool ReadRec(std::uint32_t Id, TSEURec& Rec) override;
  bool AddRec(const TSEURec& Rec) override;
  bool WriteRec(const TSEURec& Rec) override;
  bool DeleteRec(const TSEURec& Rec) override;
  void OpenFirm() override;
  std::string GetNameFirm(std::int32_t Firm) override;
  void CloseFirm() override;
  void OpenUdrzba() override;
  std::string GetNameUdrzba(std::int32_t IdUdrzba) override;
  void CloseUdrzba() override;
  bool ExistId(std::uint32_t Id) override;
  bool ClearDb() override;
  std::vector<TSEURec> Rows() override;

  // The result of saving a compiled table under the user's name.
  enum TSaveResult : std::uint8_t { srSaved, srCannotReplace, srCannotRename };
  // Gives the table File (released here) the name "SEU_" and Name. A table of that name is first
  // renamed aside, the table renamed into its place, and only then the old one dropped; when the
  // rename fails the old table is renamed back, so a saved report is never lost to a failed save.
  // On srSaved File is empty (the table bears the new name); otherwise it holds the table again
  // under its former name.
  static TSaveResult Save(Ref<ISEUFile>& File, const std::string& Name);

protected:
  void AfterOpen() override;
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  TSEUVolby FVolby;
  Ref<IWCEFirmFile> DBFirm;
  Ref<IUdrzbaFile> DBUdrzba;
};

}  // namespace korvi
