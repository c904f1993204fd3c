#pragma once
// The bulk update of the primary-database records of many map objects ("Nastavení databázových
// položek"). The user picks a level in the tree of the levels found, changes some fields in its
// panel of editors (TDbUpdateFields) and starts the update with "Provést": every record of the
// level's objects gets the changed values, the object's styles and label texts are recomputed
// from the record where the level does not let the user set them, and the object is stored again.
//
// TDbUpdateDlg works on the vector layer's work set (normally the selection): the objects are
// locked while the dialog is open, each lock goes when its object has been written, and every
// lock left goes when the dialog closes however it closes. Each object's record and the object
// are written in one transaction of the work database (a write that fails leaves the record and
// the object as they were); the application accepts each object and each change first, and the
// whole run is one step of the change archive. A run in which some object was refused or not
// written is reported, and Execute then answers false.
//
// TDbUpdateForm holds what both bulk updates share (this one and TDbUpdateDlgO): the tree, the
// panels, the buttons and the writing of one object.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/S_DbFile.h"
#include "selection/Fr_DbUpdateFields.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class IGrfFile;

// What the bulk updates need of the vector layer and the program.
struct TDbUpdateSite {
  TDbUpdateFieldSite Fields;  // the application interface is Fields.App
  Ref<ILockMgr> Locks;        // none: no locks are taken or checked
  bool IgnoreOwnLock = false;
  // Objects are drawn one by one while the run has at most this many; above it the selection is
  // redrawn once at the end.
  int MaxDrawEditedCount = 100;
  TJivFullName Work;  // the work database, table and password
  // The active file, opened (with its message when it cannot be); none without one.
  std::function<Ref<IGrfFile>()> ActiveFile;
  std::function<Ref<ISelectFile>()> Selection;
  // The objects of the work set, without the fall-back to the whole file.
  std::function<TReadResult(const std::string& Caption, const TGrfReadProc& Proc)> WorkObjects;
  std::function<Ref<IjivDatabase>()> WorkDatabase;
  std::function<std::string(const Ref<IGrfObject>& Obj)> ObjectName;
  // The map windows draw the object (mode 2: over the old picture, 0: normally).
  std::function<void(const Ref<IGrfObject>& Obj, int DrawMode)> DrawObject;
  std::function<void()> RedrawSelect;
};

// What one run did.
struct TDbUpdateResult {
  TReadResult Reading = lrOK;
  int Objects = 0;  // objects of changed levels handled
  int Written = 0;  // objects whose record and object were stored
  int Refused = 0;  // objects the application or a lock kept from being written
  int Failed = 0;   // objects whose record or object could not be stored
  bool Succeeded() const { return Reading == lrOK && Refused == 0 && Failed == 0; }
};
// The text that says a run failed; empty for a run that succeeded.
std::string DbUpdateFailureText(const TDbUpdateResult& Result);

// One level of the tree.
struct TDbUpdateNode {
  std::uint16_t Level = 0;
  int Count = 0;
  std::string Name;
  int DbIndex = -1;
  std::vector<bool> Differ;
  TjivValues Values;
  Ref<IDbFile> Db;
  QScrollArea* Panel = nullptr;
  QTreeWidgetItem* Item = nullptr;
};

class TDbUpdateForm : public TxForm {
  Q_OBJECT
public:
  TDbUpdateForm(QWidget* Owner, TDbUpdateSite Site, const Ref<IGrfFile>& File, TDBAction Action);
  ~TDbUpdateForm() override;

  TDbUpdateFields& Fields() { return *FFields; }
  QTreeWidget* Tree() const { return FTree; }
  QPushButton* StartBtn() const { return FStartBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QCheckBox* OnlyNotNillChk() const { return FOnlyNotNillChk; }
  std::vector<TDbUpdateNode>& Nodes() { return FNodes; }
  const TDbUpdateResult& Result() const { return FResult; }
  bool Performed() const { return FPerformed; }

  // The level's node (the first of that level), or none.
  TDbUpdateNode* FindLevelNode(std::uint16_t Level);
  // Focuses the level's node and builds its panel when it has none yet.
  void SelectLevel(std::uint16_t Level);
  void UpdateStartButton();
  void FormResize();
  // "Provést": runs the update and closes with OK.
  void StartBtnClick();
  virtual void SaveNodes() = 0;

protected:
  // Adds the level's node when the application has a primary database for it and grants the
  // action on that level of the file.
  void AddLevelNode(std::uint16_t Level);
  void ShowNodes();
  void TreeChange(QTreeWidgetItem* Item);
  void RestoreState();
  void SaveState();
  void resizeEvent(QResizeEvent* Event) override;
  // Merges one record into the node's first values and difference marks.
  void MergeRecord(TDbUpdateNode& Node, const void* Rec);
  std::string NameOf(const Ref<IGrfObject>& Obj);
  // Writes the record already filled into Buffer and the object, recomputed from it, as one
  // transaction; false (after its progress line, counted in FResult) when the object stays as
  // it was. AskDbAdmin hands the new object and the record to the application's DbAdmin first.
  bool StoreObject(TDbUpdateNode& Node, const Ref<IGrfObject>& Obj, void* Buffer, bool AskDbAdmin, bool Draw);

  TDbUpdateSite FSite;
  Ref<IGrfFile> FGrfFile;
  TDBAction FAction;
  std::unique_ptr<TDbUpdateFields> FFields;
  std::vector<TDbUpdateNode> FNodes;
  TDbUpdateResult FResult;
  bool FPerformed = false;
  int FPanelW = 0;
  QTreeWidget* FTree = nullptr;
  QWidget* FPanel = nullptr;
  QSplitter* FSplitter = nullptr;
  QPushButton* FStartBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QCheckBox* FOnlyNotNillChk = nullptr;
};

class TDbUpdateDlg : public TDbUpdateForm {
  Q_OBJECT
public:
  TDbUpdateDlg(QWidget* Owner, TDbUpdateSite Site, const Ref<IGrfFile>& File);
  ~TDbUpdateDlg() override;

  // True when the user confirmed and every object of the changed levels was written.
  static bool Execute(const TDbUpdateSite& Site);

  // The nodes of the selection's levels; the objects locked and read. False (after the warning)
  // when no level or no object is left, with no lock kept.
  bool Prepare();
  void CreateLevelNodes();
  void LoadNodes();
  void SaveNodes() override;
  void UnlockModeObjects();
  // The objects locked and read when the dialog opened.
  const std::vector<TGrfIdt>& ModeObjects() const { return FModeObjects; }
  int LoadRefused() const { return FLoadRefused; }

  void AfterShow() override;
  void reject() override;
  bool ModalResultOk(int ModalResult) override;

private:
  bool Release(const TGrfIdt& Idt, const std::string& Name);

  std::vector<TGrfIdt> FModeObjects;
  std::set<std::string> FHeld;  // the identities (as text) whose temporary lock is ours
  int FLoadRefused = 0;
};

}  // namespace korvi
