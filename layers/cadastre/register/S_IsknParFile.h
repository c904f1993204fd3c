#pragma once
// The register's parcel table as an application table: opened with the register's identity and
// version, read into parcel records, searched by id, by building and by parcel number.

#include <cstddef>
#include <functional>
#include <string>

#include "base/T_ISKN.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

// The handler of the parcel table's calculated fields (owner, title deed, street ...), one for the
// process: the parcel layer gives it when it opens the table.
using TIsknStoredProc =
    std::function<void(const void* Rec, int FieldIndex, TjivValue& Value, const std::string& FieldName)>;

enum tIdKind : std::uint8_t { ikPAR, ikBUD };

class TIsknFieldSlots;

// A parcel record of a parcel table as the logical record; with the source's slots, its fields
// are found by name once.
tPar ParOfRecord(const Ref<IjivDataSource>& Source, const void* aRec, TIsknFieldSlots* Slots = nullptr);
// The parts of a parcel record that a row of the working table of legal relations takes, as
// ParOfRecord gives them: the id, the body's id, the area's code and name, the parcel's number
// (its numbering, stem, subdivision and part), its area, its kind of land and its block and
// entity of the graphic description. Every other member stays as a new tPar has it: a run that
// makes such rows for every parcel converted some thirty fields a parcel it does not take.
tPar ParRowPartOfRecord(const Ref<IjivDataSource>& Source, const void* aRec, TIsknFieldSlots* Slots = nullptr);

class IIsknParFile : public virtual IjivFile {
public:
  virtual TjivTableStateOptions TableStateOptions() = 0;
  virtual void FillKatuzeNames() = 0;
  virtual TWizardFields GetParWizardFld() = 0;
  virtual tPar RecToLogicRec(const void* aRec) = 0;
  // A row of Size bytes, as read from a file: one shorter than the table's record cannot hold its
  // fields and gives an empty record; bytes past the record are not read.
  virtual tPar RecToLogicRec(const void* aRec, std::size_t Size) = 0;
  virtual bool GetParRec(const std::string& Id, tPar& aRec, tIdKind IdKind) = 0;
  virtual bool GetParRec(const std::string& Id, void* aRec, tIdKind IdKind) = 0;
  virtual bool GetParRec(const tPlotID& Id, tPar& aRec, std::uint8_t Druh_Cislovani_Par, bool ZE) = 0;
  virtual bool GetParRec(const tPlotID& Id, void* aRec, std::uint8_t Druh_Cislovani_Par, bool ZE) = 0;
  virtual bool DeleteParRec(const std::string& Id) = 0;
  virtual tPlotID GetPlotID(const void* aRec) = 0;
  virtual std::string GetISKNPlotID(const tPlotID& ID, tDruhCislovaniPar KindNum) = 0;
};

class TIsknParFile : public TJivFile, public virtual IIsknParFile {
public:
  using TJivFile::TJivFile;

  // Opens Table (PAR when empty) with the stored table's fields; no file when it does not exist.
  static Ref<IIsknParFile> Open(const std::string& Database, TJivError& Error, const TIsknStoredProc& StoredProc,
                                const std::string& Table, TjivTableOpenOptions OpenOptions);
  // PAR read-only with the type test and the stored definitions.
  static Ref<IIsknParFile> Open(const std::string& Database);
  // With the caller's fields; the handler is always replaced (an empty one clears it).
  static Ref<IIsknParFile> Open(const std::string& Database, TJivError& Error, const TjivFields& Fields,
                                const TIsknStoredProc& StoredProc, const std::string& Table,
                                TjivTableOpenOptions OpenOptions);
  // The parcel fields that the stored table has, and every calculated one; all 43 without a table.
  static TjivFields GetFieldsDef(const std::string& Database);
  static std::uint16_t GetRecordSize(const std::string& Database);

  // --- IIsknParFile ---
  TjivTableStateOptions TableStateOptions() override;
  void FillKatuzeNames() override;
  TWizardFields GetParWizardFld() override;
  tPar RecToLogicRec(const void* aRec) override;
  tPar RecToLogicRec(const void* aRec, std::size_t Size) override;
  bool GetParRec(const std::string& Id, tPar& aRec, tIdKind IdKind) override;
  bool GetParRec(const std::string& Id, void* aRec, tIdKind IdKind) override;
  bool GetParRec(const tPlotID& Id, tPar& aRec, std::uint8_t Druh_Cislovani_Par, bool ZE) override;
  bool GetParRec(const tPlotID& Id, void* aRec, std::uint8_t Druh_Cislovani_Par, bool ZE) override;
  bool DeleteParRec(const std::string& Id) override;
  tPlotID GetPlotID(const void* aRec) override;
  std::string GetISKNPlotID(const tPlotID& ID, tDruhCislovaniPar KindNum) override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
};

}  // namespace korvi
