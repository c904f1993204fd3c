#pragma once
// The reminder list "Seznam připomínek" in its five variants: the active user's reminders of one
// map object, all the active user's reminders, the active user's current ones by four date
// rules, all reminders of all users for administration, and the choice of one of the active
// user's reminders from today on. Every variant but the administration copies its rows into a
// temporary table of the reminder database, so that each row carries the active user's own read
// state. From the list reminders are shown, edited, added, deleted and accepted as read.

#include <cstdint>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "documents/reminders/S_Reminders.h"
#include "layers/grf/I_SelectFile.h"

class QAction;

namespace korvi {

enum TReminderListKind : std::uint8_t { rlObject, rlByUser, rlActual, rlManage, rlSelect };

// What a variant shows and allows, and the condition its filling statement ends with.
struct TReminderListVariant {
  std::string ListName;
  std::string Caption;
  std::string Condition;  // empty for the administration (no temporary table)
  bool Editable = false, Insert = false, Akcept = false;
};
// Ids: the reminders linked to the object (rlObject only); Typ the rule of rlActual (0 to 3).
TReminderListVariant ReminderListVariant(TReminderListKind Kind, bool Editable, int Typ, const TGrfIdt& Idt,
                                         const TReminderIds& Ids, std::uint32_t User, TDateTime Today);
// The filling statement of the temporary table TempName for a condition.
std::string ReminderListStatement(const std::string& TempName, const std::string& Condition);

// What finding the objects of reminders asks of the vector layer and the map; the program sets
// them at log-in, tests put doubles in.
struct TReminderObjectsHooks {
  // A new empty selection bound to the active file; none without one.
  std::function<Ref<ISelectFile>()> NewSelection;
  // The layer's selection, and a selection made the layer's (its controls refreshed).
  std::function<Ref<ISelectFile>()> Current;
  std::function<void(const Ref<ISelectFile>&)> SetCurrent;
  // The active map window shows the rectangle (within the zoom scale range) and remembers the view.
  std::function<void(const TMapRectF&)> ShowRect;
  // The map message log: a confirmation, a warning and a notification under their keys.
  std::function<bool(const std::string& Key, const std::string& Text)> Confirm;
  std::function<void(const std::string& Key, const std::string& Text)> Warning;
  std::function<void(const std::string& Key, const std::string& Text)> Notify;
};
TReminderObjectsHooks& ReminderObjectsHooks();

class TReminderBrw : public TBrowserDlg {
public:
  explicit TReminderBrw(QWidget* Owner = nullptr);
  ~TReminderBrw() override;

  static void Execute(const TGrfIdt& aIdt, bool aEditable);
  static void ListByUser(bool aEditable);
  static void ActualList(std::uint8_t Typ);
  static void Manage();
  static bool Select(TReminderRec& aRec);

  // The list's tables opened and, but for the administration, its temporary table filled; false
  // (after the message) when the list cannot open. Run shows it modally afterwards.
  bool Prepare(TReminderListKind Kind, bool Editable, int Typ, const TGrfIdt& Idt);
  void Run();
  bool RunSelect(TReminderRec& aRec);

  void mniRecordShowClick();
  void mniRecordEditClick();
  void mniRecordAddClick();
  void mniRecordDeleteClick();
  void mniAkceptClick();
  void mniDocumentsShowClick();
  // "Vyhledání objektů" (Show false) and "Zobrazení objektů" (Show true) of the selected reminder
  // (All false) or of every reminder of the list: their objects become the selection. The count
  // found; Closed is set when the list was closed afterwards ("Uzavřít seznam ?").
  int mniObjektyFindClick(bool All, bool Show);
  bool Closed() const { return FClosed; }

  // The rows the list shows (the temporary table, or "Reminders" in the administration).
  const Ref<TReminderFile>& ListFile() const { return FSelectFile ? FSelectFile : FReminderFile; }
  const TReminderListVariant& Variant() const { return FVariant; }
  QAction* RecordShow() const { return mniRecordShow; }
  QAction* RecordEdit() const { return mniRecordEdit; }
  QAction* RecordAdd() const { return mniRecordAdd; }
  QAction* RecordDelete() const { return mniRecordDelete; }
  QAction* Akcept() const { return mniAkcept; }
  QAction* DocumentsShow() const { return mniDocumentsShow; }
  void UpdateActions() override;

  // The reminder dialog and the questions; the tests answer them.
  std::function<bool(TMaskActionType, TReminderRec&)> RecordDialog;
  std::function<bool(const std::string&)> Question;
  // The reminder toolbar's label after a reminder was added or accepted.
  static std::function<void()>& RefreshToolBar();

  // The selected row of the list read from "Reminders" (its Status as the list shows it).
  bool ReadSelected(TReminderRec& Rec);
  // A row of the list chosen by number instead of the grid's selection (the tests').
  void SetSelectedId(std::uint32_t Id) { FSelectedId = Id; }
  // The link table of the work file's objects instead of the vector layer's (the tests').
  void SetLinkReminderFile(const Ref<TLinkReminderFile>& Links) { FLinkReminderFile = Links; }

private:
  bool CreatorAllows(const TReminderRec& Rec);
  void Reread();

  TReminderListKind FKind = rlByUser;
  TReminderListVariant FVariant;
  bool FEditable = false, FInsert = false, FAkcept = false;
  TGrfIdt FIdt;
  Ref<TReminderFile> FReminderFile;
  Ref<TReminderFile> FSelectFile;
  Ref<TUserReminderFile> FUserReminderFile;
  Ref<TLinkReminderFile> FLinkReminderFile;
  std::uint32_t FSelectedId = 0;
  QAction* mniRecordShow = nullptr;
  QAction* mniRecordEdit = nullptr;
  QAction* mniRecordAdd = nullptr;
  QAction* mniRecordDelete = nullptr;
  QAction* mniDocumentsShow = nullptr;
  QAction* mniAkcept = nullptr;
  QAction* mniObjektyFind = nullptr;
  QAction* mniZobrazMenu = nullptr;
  bool FClosed = false;
};

}  // namespace korvi
