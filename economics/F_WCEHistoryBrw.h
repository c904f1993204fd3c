#pragma once
// "Historie provozních událostí" / "Historie kapitálových událostí": the events of one type of one
// map object, added, edited and deleted through the event editor where editing is allowed; and
// "Přehled historie provozních a kapitálových událostí", every event of the work file for review,
// filtered by type. From either the listed objects become the map's selection; from the review an
// object is found on the map.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/F_Browser.h"
#include "economics/Ed_SumWCEHistory.h"
#include "economics/F_WCEHistoryDlg.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/S_WCEHistoryFile.h"
#include "economics/S_WCELegislativeFile.h"

class QAction;
class QComboBox;
class QWidget;

namespace korvi {

inline constexpr const char* WCERightEditHistory = "Brw\\WCE\\EditHistory";
inline constexpr const char* WCERightDeleteHistory = "Brw\\WCE\\DeleteHistory";
inline constexpr const char* WCEHistoryOpenSubject = "databáze historie PKU";

// What the history asks of the map; the program's start-up sets it. Unset, the review does not
// open and the map's buttons stay hidden.
struct TWCEHistoryMapHooks {
  // The vector layer's work file: its database, table and password (false: none).
  std::function<bool(std::string& Database, std::string& Table, std::string& Password)> WorkFile;
  // The object found and shown (false: not in the work file).
  std::function<bool(const TGrfIdt& Idt)> Localize;
  // The objects made the layer's selection; the count taken.
  std::function<int(const std::vector<TGrfIdt>& Objects)> Select;
  // The vector layer configuration's flag of the row locks.
  std::function<bool()> IgnoreOwnLock;
  // Whether the object lies in the vector layer's work file (unset: none does).
  std::function<bool(const TGrfIdt& Idt)> ObjectExists;
};
TWCEHistoryMapHooks& WCEHistoryMapHooks();

// The columns of the history browsers, one per field of the table.
TWizardFields WCEHistoryWizardFields();

// The bounds of the range that the active index of a history list gets: Type the object's type
// (one object's list) or the type chosen in the review (-1: all).
struct TWCEHistoryRange {
  bool Applies = false;
  TjivValues From, To;
};
TWCEHistoryRange WCEHistoryRangeOf(const std::string& Index, std::uint8_t Type, const TGrfIdt& Idt, int ChosenType);

// Every row Rows gives from its first on, under the shared progress of Caption: Proc gets the
// row's object. False when the user interrupted before the last row.
bool WCEHistoryForEachRow(const Ref<IjivDataSource>& Rows, const std::string& Caption,
                          const std::function<void(const void* Rec, const TGrfIdt& Idt)>& Proc);
// The total prices of the rows summed by the objects' layer, the layers in the order first met;
// Exists (when given) keeps only the events of objects it knows. False when interrupted.
bool WCESumByLayer(const Ref<IjivDataSource>& Rows, const std::function<bool(const TGrfIdt&)>& Exists,
                   tSumLvWCE& Sums);

class TWCEHistoryBrw : public TBrowserDlg {
public:
  explicit TWCEHistoryBrw(QWidget* Owner = nullptr);
  ~TWCEHistoryBrw() override;

  // The events of type aType of the object in aTableName + "_HPKU" of the work database; the
  // three optional values go to the editor of a new event.
  static void Execute(std::uint8_t aType, const TGrfIdt& aIdt, const std::string& aTableName,
                      const std::string& aPassword, bool Edit, const TWCEValuesCodebook* aValuesCodebook,
                      const TWCE_CountUnitsMeasure* aCountUnitsMeasure, const tWCE_UnitMeasure* aUnitMeasure);
  static void Review();

  bool RunExecute(std::uint8_t aType, const TGrfIdt& aIdt, const std::string& aTableName, const std::string& aPassword,
                  bool Edit, const TWCEValuesCodebook* aValuesCodebook, const TWCE_CountUnitsMeasure* aCountUnitsMeasure,
                  const tWCE_UnitMeasure* aUnitMeasure);
  bool RunReview();

  void ShowClick();
  void InsertClick();
  void EditClick();
  void DeleteClick();
  void ViewClick();
  void ZaraditDoSeleClick();
  // "Výpočet celkové ceny": the listed events' total prices by layer into the summary;
  // JenExistujici only those of objects that the work file still has.
  void PriceSumClick(bool JenExistujici);
  void TypeChanged();
  QAction* Button(const char* Name) const;
  QAction* PriceSumMenu() const { return FPriceSumBtn; }
  QComboBox* TypeBox() const { return FTypeBox; }
  bool EditAllowed() const { return FEdit; }
  const Ref<IWCEHistoryFile>& Db() const { return FDb; }

protected:
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void UpdateActions() override;
  void showEvent(QShowEvent* Event) override;
  // The event editor (the dialog in the program, a double in the tests).
  virtual bool RunDialog(TWCEHistoryRec& Rec, TWCEMaskActionType Action, bool WithValues);
  virtual void Warn(const std::string& Text);
  virtual void Error(const std::string& Text);
  virtual bool Ask(const std::string& Text);
  // The question whether the found objects become the selection (a map message the user may
  // silence).
  virtual bool ConfirmSelection(const std::string& Text);
  virtual bool Allowed(const std::string& Right);
  // The summary of a price sum (the dialog in the program, a double in the tests).
  virtual void ShowSummary(const std::string& stTyp, const tSumLvWCE& Sums, double Celkem);
  // The object's name, whether it exists, the firm's name and the legislative document's
  // "Specif" text over the stored numbers.
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool Open(const std::string& Database, const std::string& TableName, const std::string& Password);
  bool ReadSelected(TWCEHistoryRec& Rec);
  void Reread(const TWCEHistoryRec& Rec);
  TGrfIdt LockIdt(const TWCEHistoryRec& Rec) const;
  int ChosenType() const;
  // The listed rows as the list shows them: its index, range and filter.
  Ref<IjivDataSource> ListedRows();
  bool ObjectExists(const TGrfIdt& Idt);
  std::string FirmName(std::int32_t Firm);
  std::string LegislativeSpecif(std::int32_t Id);

  Ref<IWCEHistoryFile> FDb;
  bool FEdit = false;
  bool FReview = false;
  std::uint8_t FWCEType = WCETypeOperating;
  TGrfIdt FIdt;
  std::string FDatabaseName;
  bool FHasValues = false, FHasCounts = false, FHasUnit = false;
  TWCEValuesCodebook FValuesCodebook{};
  TWCE_CountUnitsMeasure FCountUnitsMeasure{};
  tWCE_UnitMeasure FUnitMeasure = twceUM_All;
  QAction* FShowBtn = nullptr;
  QAction* FInsertBtn = nullptr;
  QAction* FEditBtn = nullptr;
  QAction* FDeleteBtn = nullptr;
  QAction* FViewBtn = nullptr;
  QAction* FZaraditBtn = nullptr;
  QAction* FPriceSumBtn = nullptr;
  QAction* FPriceAllBtn = nullptr;
  QAction* FPriceExistBtn = nullptr;
  // The last object asked whether it exists, and the answer.
  bool FStoredValid = false;
  TGrfIdt FStoredIdt;
  bool FStoredExist = false;
  Ref<IWCEFirmFile> FFirms;
  bool FFirmsTried = false;
  Ref<IWCELegislativeFile> FDocs;
  bool FDocsTried = false;
  QWidget* FTypePanel = nullptr;
  QComboBox* FTypeBox = nullptr;
};

}  // namespace korvi
