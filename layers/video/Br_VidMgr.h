#pragma once
// TfrmBrVidMgr ("Správa videopasportu"): the video managers of the video database in a list over a
// temporary in-memory table, with the commands that create a manager, edit its description,
// delete it and make it the active one that the video layer shows. Looking into a manager's laps,
// its batch fill and the import of another manager are offered only where the program carries
// them (their hooks); without a hook the command stays hidden.

#include <QAction>

#include <functional>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "layers/video/R_VidMgrList.h"

namespace korvi {

class TLayerVid;

inline constexpr const char* VidRightMgrView = "Tools\\Vid\\Mgr\\View";
inline constexpr const char* VidRightMgrImport = "Tools\\Vid\\Mgr\\Import";
inline constexpr const char* VidRightMgrDel = "Tools\\Vid\\Mgr\\Del";
inline constexpr const char* VidRightMgrCreate = "Tools\\Vid\\Mgr\\Create";
inline constexpr const char* VidRightMgrFill = "Tools\\Vid\\Mgr\\Fill";
inline constexpr const char* VidRightMgrEdit = "Tools\\Vid\\Mgr\\Edit";

// What the list opens in other parts of the video passport; the program's start-up fills what it
// carries. Each returns true when the manager's rows may have changed.
struct TVidMgrHooks {
  std::function<void(const std::string& Manager)> ShowLaps;
  std::function<bool(tVidMgrRec& Rec)> Fill;
  std::function<bool(const std::string& Manager)> Import;
};
TVidMgrHooks& VidMgrHooks();

// The fields of the list table and its columns.
TjivFields VidMgrListFields();
TWizardFields VidMgrListColumns();

class TfrmBrVidMgr : public TBrowserDlg {
public:
  explicit TfrmBrVidMgr(TLayerVid* Layer, QWidget* Owner = nullptr);
  ~TfrmBrVidMgr() override;

  // The list for management; an error box when the list table cannot be had.
  static void Execute(TLayerVid* Layer);
  // The list for a choice (the active manager is not offered): true with the chosen row.
  static bool Select(TLayerVid* Layer, tVidMgrRec& aRec);

  // Creates the list table when there is none, else empties it, and fills it from the database;
  // false when the table cannot be had.
  bool FillList();
  // The list shown modally (for a choice: true with the chosen row).
  void RunExecute();
  bool RunSelect(tVidMgrRec& aRec);

  // The toolbar's commands on the focused row.
  void AddClick();
  void EditClick();
  void DelClick();
  void ShowClick();
  void FillClick();
  void ImportClick();
  void ActClick();
  void RefreshClick();

  // The focused row; false without one.
  bool FocusedRec(tVidMgrRec& Rec);
  // The rows of the list table in the order of its index.
  std::vector<tVidMgrRec> Rows();
  const Ref<IjivTable>& VidMgrTbl() const { return FVidMgrTbl; }
  const std::string& MgrFile() const { return FMgrFile; }
  // Whether the row's name is the layer's active manager (without regard to case).
  bool IsActive(const std::string& Name) const;

  QAction *sbtAdd, *sbtEdit, *sbtDel, *sbtShow, *sbtFill, *sbtImport, *sbtAct, *sbtRefresh;

  // The commands' states by the focused row, the rights and the hooks.
  void UpdateActions() override;

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  // The manager dialog and the boxes (the tests answer them).
  virtual bool ExecuteMgrDlg(std::string& aName, std::string& aDesc, bool FillName);
  virtual bool Ask(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  virtual void ShowInfo(const std::string& Text);
  virtual void ShowWarning(const std::string& Text);

private:
  bool Locate(const std::string& Name);
  bool WriteRow(const tVidMgrRec& Rec, bool Add);
  tVidMgrRec ReadRow(const void* Rec);
  // After the list table changed: the grid re-read from Name's row, the commands, the counter.
  void Reread(const std::string& Name);
  void UpdateImport();
  // Refreshes the row's number of records from its video table; true when it changed.
  bool RefreshCount(const std::string& Name);
  bool HasMgrRight(const char* Key);
  bool NetworkThere();

  TLayerVid* FLayer;
  Ref<IjivTable> FVidMgrTbl;
  std::string FMgrFile;
};

}  // namespace korvi
