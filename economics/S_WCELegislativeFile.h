#pragma once
// The legislative documents of operating and capital events ("LEGISLAT_PKU"): contracts,
// decisions and the like under which events are carried out, each with its designation, type,
// date of processing and firm. Every change is one step of the change archive; the document's
// stored files are links of the key (0, 0, 0, Id) in "LEGISLAT_PKU_DC".

#include <cstdint>
#include <string>

#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "economics/S_WCEFirmFile.h"

namespace korvi {

inline constexpr const char* WCELegislativeTableName = "LEGISLAT_PKU";
// The code book of the documents' types.
inline constexpr const char* WCELegislativeTypeBook = "PKUTYPLEGISLATIV";

struct TWCELegislativeRec {
  std::int32_t Id = 0;
  std::string Specif;
  std::int32_t Firm = 0;  // 0: no firm
  std::int32_t Typ = 0;
  TDateTime Datum = 0;
  std::string Comment;
  THistoryRec History;
  friend bool operator==(const TWCELegislativeRec&, const TWCELegislativeRec&) = default;
};

extern const TjivFields WCELegislativeFields;
extern const TjivIndices WCELegislativeIndices;

class IWCELegislativeFile : public virtual IjivFile {
public:
  virtual bool ReadRec(std::int32_t Id, TWCELegislativeRec& Rec, bool WithBlobs) = 0;
  virtual bool AddRec(const TWCELegislativeRec& Rec) = 0;
  // Updates the document of Rec.Id or adds it; always in an archive step of its own.
  virtual bool WriteRec(const TWCELegislativeRec& Rec) = 0;
  // Deletes the document and its files' links.
  virtual bool DeleteRec(const TWCELegislativeRec& Rec) = 0;
  virtual bool ExistId(std::int32_t Id) = 0;
  // Designations are found without regard to letter case.
  virtual bool ExistSpecif(const std::string& Specif) = 0;
  // The highest number plus 1; 1 for an empty table.
  virtual std::int32_t LastNewNum() = 0;
  virtual bool UniqueId(std::int32_t& Id, std::string& LogText) = 0;
  virtual std::int32_t FirstFreeNum(std::int32_t StartNum) = 0;
  // How many documents name the firm.
  virtual std::int32_t FirmCount(std::int32_t Firm) = 0;
  virtual bool ClearDb() = 0;
  // Keeps the firm table open for the names until the table goes.
  virtual void OpenFirm() = 0;
  virtual std::string GetNameFirm(std::int32_t Firm) = 0;
};

class TWCELegislativeFile : public TJivFile, public virtual IWCELegislativeFile {
public:
  using TJivFile::TJivFile;
  // "LEGISLAT_PKU" of the database mapped to the vector layer, default session, no password.
  static Ref<IWCELegislativeFile> Open(TjivTableOpenOptions Options, TJivError& Error);
  static Ref<IWCELegislativeFile> Open(TjivTableOpenOptions Options, const std::string& DatabaseName,
                                       const std::string& TableName, const std::string& Password, TJivError& Error);
  static Ref<IWCELegislativeFile> Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                       const std::string& SessionName, const std::string& DatabaseName,
                                       const std::string& TableName, const std::string& Password, TJivError& Error);
  static TjivTableInfo TableInfo();

  bool ReadRec(std::int32_t Id, TWCELegislativeRec& Rec, bool WithBlobs) override;
  bool AddRec(const TWCELegislativeRec& Rec) override;
  bool WriteRec(const TWCELegislativeRec& Rec) override;
  bool DeleteRec(const TWCELegislativeRec& Rec) override;
  bool ExistId(std::int32_t Id) override;
  bool ExistSpecif(const std::string& Specif) override;
  std::int32_t LastNewNum() override;
  bool UniqueId(std::int32_t& Id, std::string& LogText) override;
  std::int32_t FirstFreeNum(std::int32_t StartNum) override;
  std::int32_t FirmCount(std::int32_t Firm) override;
  bool ClearDb() override;
  void OpenFirm() override;
  std::string GetNameFirm(std::int32_t Firm) override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  void BeforeClose() override;

private:
  bool FindBy(const std::string& IndexName, const TWCELegislativeRec& Key, TWCELegislativeRec* Found, bool WithBlobs);
  Ref<IWCEFirmFile> DBFirm;
};

}  // namespace korvi
