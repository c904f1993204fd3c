#pragma once
// TZuduDatFile: the register of the construction actions ("akce ZUDU"), the table "ZUDU_Dat" of
// the ZUDU database. Every action has its number (Id, 1, 2, ...) and its evidence number (Ec);
// its drawing lies in the action layer's pile table and its documents in "ZUDU_Doc", both keyed
// by the action number. Beside the records the table keeps the stream "ZUDU_Actions", a cache of
// all action numbers that is rebuilt whenever its count disagrees with the table's.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"
#include "base/T_SharedRecords.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/external/zudu/R_ZuduActions.h"
#include "layers/grf/I_DocumentLinks.h"

namespace korvi {

inline constexpr const char* ZuduDatTable = "ZUDU_Dat";
inline constexpr const char* ZuduDocTable = "ZUDU_Doc";

// One action's register record.
struct TZuduDatRec {
  std::int32_t Id = 0;
  // The extent of the drawing in thousandths of a metre; all zero: no extent.
  TMapRectI Rect{};
  // Elements of the drawing; 0 while not counted yet.
  std::int32_t Count = 0;
  std::string Ec;
  std::uint16_t Rok = 0;
  std::int32_t PorCis = 0;
  std::int32_t ArchCis = 0;
  std::string Nazev;
  std::uint8_t Stav = 0;
  TDateTime DatumPrevzeti = 0;
  TDateTime DatumRealizace = 0;
  std::int32_t Katastr = 0;
  std::string Investor;
  std::int32_t DruhZamereni = 0;
  std::string Poznamka;
  THistoryRec Historie;

  friend bool operator==(const TZuduDatRec& A, const TZuduDatRec& B);
};

// Whether an extent is the empty one (all four zero).
bool ZuduRectEmpty(const TMapRectI& R);
// The document-link key of an action.
TGrfIdt ZuduActionIdt(std::int32_t Action);

extern const TjivFields ZuduDatFields;
extern const TjivIndices ZuduDatIndices;

class IZuduDatFile : public virtual IjivFile {
public:
  // The action numbers, ascending (rebuilt first when the cache disagrees with the table).
  virtual TZuduActionList Actions() = 0;
  virtual void RecalcActions() = 0;
  // The highest number plus 1; 1 for an empty table, 0 while the table is not open.
  virtual std::int32_t LastFreeNumber() = 0;
  virtual bool RecordExists(std::int32_t Action) = 0;
  virtual bool EcExists(const std::string& Ec) = 0;
  using IjivFile::RecordWrite;
  using IjivFile::RecordRead;
  using IjivFile::RecordDelete;
  using IjivFile::RecordExists;
  // Inserts or replaces the record of Rec.Id and lists the number.
  virtual bool RecordWrite(const TZuduDatRec& Rec) = 0;
  // Adds the record of a new action and lists the number; false (nothing changed) when an action
  // of that number exists already, so a number is never taken twice.
  virtual bool RecordInsert(const TZuduDatRec& Rec) = 0;
  virtual bool RecordRead(std::int32_t Action, TZuduDatRec& Rec) = 0;
  virtual bool RecordRead(const std::string& Ec, TZuduDatRec& Rec) = 0;
  // The record alone (the drawing and the documents stay).
  virtual bool RecordDelete(std::int32_t Action) = 0;
  // The document links of the actions (none when they cannot be attached).
  virtual Ref<IDocumentLinkFile> DocFile() = 0;
};

class TZuduDatFile : public TJivFile, public virtual IZuduDatFile {
public:
  TZuduDatFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
               const TJivFullName& FullName);
  ~TZuduDatFile() override;

  static TjivTableInfo TableInfo();
  // The table on the database manager's default session; empty when the registry lacks it (and,
  // for Open, when the table cannot be opened: Error says why).
  static Ref<IZuduDatFile> Open(const std::string& DatabaseName, const std::string& TableName, bool CanCreate,
                                TJivError& Error);
  static Ref<IZuduDatFile> Attach(const std::string& DatabaseName, const std::string& TableName, bool CanCreate);

  TZuduActionList Actions() override;
  void RecalcActions() override;
  std::int32_t LastFreeNumber() override;
  bool RecordExists(std::int32_t Action) override;
  bool EcExists(const std::string& Ec) override;
  bool RecordWrite(const TZuduDatRec& Rec) override;
  bool RecordInsert(const TZuduDatRec& Rec) override;
  bool RecordRead(std::int32_t Action, TZuduDatRec& Rec) override;
  bool RecordRead(const std::string& Ec, TZuduDatRec& Rec) override;
  bool RecordDelete(std::int32_t Action) override;
  using TJivFile::RecordWrite;
  using TJivFile::RecordRead;
  using TJivFile::RecordDelete;
  using TJivFile::RecordExists;
  bool Clear() override;
  Ref<IDocumentLinkFile> DocFile() override;

  // The stored list as it is, without the check against the table (the tests look at the cache).
  TZuduActionList StoredActions();

protected:
  void AfterOpen() override;
  void BeforeClose() override;
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool ReadList(TZuduActionList& List);
  bool StoreList(const TZuduActionList& List);
  void ListAdd(std::int32_t Id);
  bool FindBy(const std::string& Index, const TjivValue& Key, TZuduDatRec* Rec);

  Ref<IDocumentLinkFile> FDocs;
};

}  // namespace korvi
