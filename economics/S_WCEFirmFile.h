#pragma once
// The firms of operating and capital events ("FIRMY_PKU"): the code book that prices, events and
// maintenance areas name a firm from by its number. Every change is one step of the change
// archive; the firm's documents are links of the key (0, 0, 0, Id) in "FIRMY_PKU_DC".

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

inline constexpr const char* WCEFirmTableName = "FIRMY_PKU";

// A scoped enumeration: the check boxes own the name ctNone.
enum class TCompanyType : std::uint8_t { ctNone, ctFO, ctOSVC, ctPO };

struct TWCEPersonName {
  std::string Prefix, First, Last, Suffix;
  friend bool operator==(const TWCEPersonName&, const TWCEPersonName&) = default;
};

struct TBankConnection {
  std::string Name, Code, AccountPrefix, AccountNumber;
  friend bool operator==(const TBankConnection&, const TBankConnection&) = default;
};

struct TWCEFirmRec {
  bool Active = false;
  std::int32_t Id = 0;
  TCompanyType Type = TCompanyType::ctNone;
  std::string IC, DIC, Nazev, ShortName;
  TWCEPersonName PersonName;
  std::string RC, IdDataBox, Ulice, DescriptiveNumber, OrientationNumber, POBox, Village, District, PSC, Country;
  std::string Phone_1, Phone_2, Fax, Email_1, Email_2, URL;
  TBankConnection Bank;
  std::string Comment;
  THistoryRec History;
  friend bool operator==(const TWCEFirmRec&, const TWCEFirmRec&) = default;
};

extern const TjivFields WCEFirmFields;
// The statements that bring the rows of a table older than 1.2 to the present meaning, in the
// order they run (in one transaction).
std::vector<std::string> WCEFirmUpgradeStatements(const std::string& TableName);
extern const TjivIndices WCEFirmIndices;

class IWCEFirmFile : public virtual IjivFile {
public:
  virtual bool ReadRec(std::int32_t Id, TWCEFirmRec& Rec, bool WithBlobs) = 0;
  virtual bool AddRec(const TWCEFirmRec& Rec) = 0;
  // Updates the firm of Rec.Id or adds it when there is none. aUseArchiv records the change;
  // aUseMemoryBeginEnd in a step of its own, else in the step the caller holds open.
  virtual bool WriteRec(const TWCEFirmRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) = 0;
  // Deletes the firm and its documents' links.
  virtual bool DeleteRec(const TWCEFirmRec& Rec) = 0;
  virtual bool ExistId(std::int32_t Id) = 0;
  // Names, IČ and DIČ are found without regard to letter case.
  virtual bool ExistNazev(const std::string& Nazev) = 0;
  virtual bool ExistIC(const std::string& IC) = 0;
  virtual bool ExistDIC(const std::string& DIC) = 0;
  // The highest number plus 1; 1 for an empty table, 0 when the highest is the largest there is.
  virtual std::int32_t LastNewId() = 0;
  virtual bool UniqueId(std::int32_t& Id, std::string& LogText) = 0;
  virtual std::int32_t FirstFreeId(std::int32_t StartId) = 0;
  // The firm's name; empty when there is no such firm.
  virtual std::string GetNazev(std::int32_t Id) = 0;
  virtual bool ClearDb() = 0;
};

class TWCEFirmFile : public TJivFile, public virtual IWCEFirmFile {
public:
  using TJivFile::TJivFile;
  // "FIRMY_PKU" of the database mapped to the vector layer, default session, no password.
  static Ref<IWCEFirmFile> Open(TjivTableOpenOptions Options, TJivError& Error);
  static Ref<IWCEFirmFile> Open(TjivTableOpenOptions Options, const std::string& DatabaseName,
                                const std::string& TableName, const std::string& Password, TJivError& Error);
  static Ref<IWCEFirmFile> Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                const std::string& SessionName, const std::string& DatabaseName,
                                const std::string& TableName, const std::string& Password, TJivError& Error);
  static TjivTableInfo TableInfo();

  bool ReadRec(std::int32_t Id, TWCEFirmRec& Rec, bool WithBlobs) override;
  bool AddRec(const TWCEFirmRec& Rec) override;
  bool WriteRec(const TWCEFirmRec& Rec, bool aUseArchiv, bool aUseMemoryBeginEnd) override;
  bool DeleteRec(const TWCEFirmRec& Rec) override;
  bool ExistId(std::int32_t Id) override;
  bool ExistNazev(const std::string& Nazev) override;
  bool ExistIC(const std::string& IC) override;
  bool ExistDIC(const std::string& DIC) override;
  std::int32_t LastNewId() override;
  bool UniqueId(std::int32_t& Id, std::string& LogText) override;
  std::int32_t FirstFreeId(std::int32_t StartId) override;
  std::string GetNazev(std::int32_t Id) override;
  bool ClearDb() override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  void AfterRestructure(Ref<IjivTable>& Table) override;

private:
  bool FindBy(const std::string& IndexName, const TWCEFirmRec& Key, TWCEFirmRec* Found, bool WithBlobs);
};

}  // namespace korvi
