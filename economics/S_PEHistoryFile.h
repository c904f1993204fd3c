#pragma once
// The asset-register history ("_HPE" beside a working graphic file's table): one row per economic
// event of one map object (receipt, disposal, price change, technical appreciation, other change)
// with the accounting codes of the outside records system, numbered per object from 1.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
#include "base/T_Wizard.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

inline constexpr const char* PEHistorySuffix = "_HPE";
inline constexpr const char* PEHistoryOpenSubject = "databáze historie majetkové evidence";

enum tPEType : std::uint8_t { tpe_Prijem, tpe_Vydej, tpe_ZmenaCeny, tpe_TechZh, tpe_OstZmeny };
inline constexpr int PETypeCount = 5;
extern const char* const PETypeTexts[PETypeCount];
// The type's text; an unknown value as its number.
std::string PETypeText(int Type);

struct TPEHistoryRec {
  TDateTime FinishDate = 0;
  TGrfIdt Idt;
  std::int32_t Order = 0;
  std::uint8_t PEType = tpe_Prijem;
  std::uint8_t Stav = 0;
  std::string IC, Ucs, Nks;
  std::uint16_t Rok = 0;
  std::string IdReq, Popis, TitleDeed1;
  std::int32_t KindTitleDeed1 = 0;
  std::string TitleDeed2;
  std::int32_t KindTitleDeed2 = 0;
  std::uint32_t Prijal = 0, Typ_dokladu = 0, Kod_pohybu = 0, Skupina_majetku = 0;
  std::string Inv_cislo;
  std::uint32_t Druh_majetku = 0;
  std::string Klasifikace, Tech_nazev;
  TDateTime Datum_porizeni = 0, Datum_zarazeni = 0;
  double Cena_poriz = 0, Cena_zustat = 0;
  std::string Evid_stred, DI, SU_AU, Evid_cislo;
  std::uint32_t Zpusob_odpisu = 0;
  std::uint16_t Zp_odpisu_rok = 0;
  std::string Odpis_skupina;
  std::uint16_t Doba_uziti = 0, Zb_Doba_Uziti = 0;
  double Zbytkova_hod = 0, CenaOpravky = 0, CenaTransferu = 0;
  std::int32_t DruhTransferu = 0;
  std::string Comment;
  THistoryRec History;
  friend bool operator==(const TPEHistoryRec&, const TPEHistoryRec&) = default;
};
using TPEHistoryRecs = std::vector<TPEHistoryRec>;

extern const TjivFields PEHistoryFields;
extern const TjivIndices PEHistoryIndices;
// The 48 columns of the history browsers.
TWizardFields PEHistoryWizardFields();

// The answers of the application server's synchronisation that the order numbers ask; the
// program's start-up sets them. Without them a table counts as not synchronised.
struct TPEHistorySync {
  std::function<bool(const std::string& Db, const std::string& Table, bool& Exists, std::string& Error)> TableExists;
  std::function<bool(const std::string& Db, const std::string& Table, std::string& Error)> TableAccess;
  std::function<bool(const std::string& Key, std::int32_t Minimum, std::int32_t& Number, std::string& Error)>
      UniqueNumber;
};
TPEHistorySync& PEHistorySync();

class IPEHistoryFile : public virtual IjivFile {
public:
  virtual bool ReadRec(const TGrfIdt& aIdt, std::int32_t aOrder, TPEHistoryRec& aRec, bool WithBlobs) = 0;
  // Stamped with the server time and the active user; recorded in the archive when asked, in a step
  // of its own when aUseMemoryBeginEnd.
  virtual bool AddRec(const TPEHistoryRec& Rec, bool aUseMemoryBeginEnd, bool aUseArchive) = 0;
  // As AddRec, with the order taken by UniqueOrder; an order that another client wrote meanwhile
  // is followed by the next free one, all within one transaction. Rec.Order gets the order written.
  virtual bool AddRecUnique(TPEHistoryRec& Rec, bool aUseMemoryBeginEnd, bool aUseArchive, std::string& aError) = 0;
  virtual bool WriteRec(const TPEHistoryRec& Rec, bool aUseArchive) = 0;
  virtual bool DeleteRec(const TPEHistoryRec& Rec, bool aUseArchive) = 0;
  virtual bool DeleteRecs(const TGrfIdt& aIdt, bool aUseArchive) = 0;
  virtual bool ExistId(const TGrfIdt& aIdt, std::int32_t aOrder) = 0;
  virtual bool ExistIdReq(const std::string& aIdReq) = 0;
  virtual bool ExistPEType(const TGrfIdt& aIdt, std::uint8_t aPEType) = 0;
  virtual bool ClearDb() = 0;
  virtual std::int32_t NewOrder(const TGrfIdt& aIdt) = 0;
  virtual std::int32_t LastPEType_Order(const TGrfIdt& aIdt, std::uint8_t& aPEType) = 0;
  virtual bool UniqueOrder(const TGrfIdt& aIdt, std::int32_t& aOrder, std::string& aError) = 0;
  // The object's rows by order.
  virtual TPEHistoryRecs ReadRecs(const TGrfIdt& aIdt) = 0;
};

class TPEHistoryFile : public TJivFile, public virtual IPEHistoryFile {
public:
  using TJivFile::TJivFile;
  static constexpr std::uint32_t RecordBytes = 213;

  static TjivTableOpenOptions BrowseOptions() {
    return TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};
  }
  // The working file's table followed by "_HPE".
  static Ref<IPEHistoryFile> Open(TjivTableOpenOptions Options, TJivError& Error);
  // TableName followed by "_HPE" in the working file's database.
  static Ref<IPEHistoryFile> Open(TjivTableOpenOptions Options, const std::string& TableName,
                                  const std::string& Password, TJivError& Error);
  // Everything given, the name unchanged.
  static Ref<IPEHistoryFile> Open(TjivTableOpenOptions Options, const TjivTableInfo& Info,
                                  const std::string& Session, const std::string& Database,
                                  const std::string& TableName, const std::string& Password, TJivError& Error);
  static TjivTableInfo TableInfo();

  bool ReadRec(const TGrfIdt& aIdt, std::int32_t aOrder, TPEHistoryRec& aRec, bool WithBlobs) override;
  bool AddRec(const TPEHistoryRec& Rec, bool aUseMemoryBeginEnd, bool aUseArchive) override;
  bool AddRecUnique(TPEHistoryRec& Rec, bool aUseMemoryBeginEnd, bool aUseArchive, std::string& aError) override;
  bool WriteRec(const TPEHistoryRec& Rec, bool aUseArchive) override;
  bool DeleteRec(const TPEHistoryRec& Rec, bool aUseArchive) override;
  bool DeleteRecs(const TGrfIdt& aIdt, bool aUseArchive) override;
  bool ExistId(const TGrfIdt& aIdt, std::int32_t aOrder) override;
  bool ExistIdReq(const std::string& aIdReq) override;
  bool ExistPEType(const TGrfIdt& aIdt, std::uint8_t aPEType) override;
  bool ClearDb() override;
  std::int32_t NewOrder(const TGrfIdt& aIdt) override;
  std::int32_t LastPEType_Order(const TGrfIdt& aIdt, std::uint8_t& aPEType) override;
  bool UniqueOrder(const TGrfIdt& aIdt, std::int32_t& aOrder, std::string& aError) override;
  TPEHistoryRecs ReadRecs(const TGrfIdt& aIdt) override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool AddRow(TPEHistoryRec& Rec);
  void Archive(const std::string& Caption, bool OwnStep, const TGrfIdt& Idt, const void* OldRec, const void* NewRec);
  bool ApplyObjectRange(const TGrfIdt& aIdt);
  bool LastRow(const TGrfIdt& aIdt, std::int32_t& aOrder, std::uint8_t& aPEType);
};

// The lock number of a row: StrElfHash of "Kind\Level\Specif\Number\Order".
std::uint32_t PEHistoryLockKey(const TGrfIdt& aIdt, std::int32_t aOrder);
// "<object>/<order>".
std::string PEHistoryRecText(const TGrfIdt& aIdt, std::int32_t aOrder);

// The level's short name in the working file, for the history's Level column (set by the program).
std::function<std::string(std::uint16_t Level)>& PELevelNameHook();

}  // namespace korvi
