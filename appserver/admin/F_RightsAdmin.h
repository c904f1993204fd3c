#pragma once
// The rights administration page: the tree of every registered right on the left, who holds the
// focused right (or every right of the focused branch, fully or in part) on the right. Rights are
// granted and taken a branch at a time, users' and groups' sets travel as rights files, and the
// administrator chooses whether a newly registered right is granted to every user at once.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>

#include <functional>
#include <string>
#include <vector>

#include "appserver/admin/F_Justif.h"
#include "appserver/admin/F_Rights.h"
#include "appserver/admin/F_User.h"

namespace korvi {

class TRightsAdminFrame : public TxFrame {
public:
  TRightsAdminFrame(QWidget* aParent, const TAdminContext& aContext, TRightsMgr* aRights);

  std::string Caption() const { return "Nastavení práv"; }
  std::string StatusText() const;
  // Builds the tree; the first showing reads again.
  bool Activate();
  // Reads the tree again and shows the focused node's holders.
  void Update();
  bool Updating = false;
  bool Changed = false;

  // "Přidat ...": offers who does not yet hold the focused right in its whole branch.
  void AddClick();
  // "Odebrat": takes the focused right (branch) from the selected holders.
  void RemoveClick();
  // Grants (aValue true) or takes every right of aData's branch for the listed users and groups
  // and writes their sets in one transaction: all of them or none. True when written.
  bool GrantRights(TRightsNodeData& aData, const std::vector<std::uint32_t>& aUsers,
                   const std::vector<std::uint32_t>& aGroups, bool aValue);
  // "Nastavení ...": whether a newly registered right is granted to every user at once.
  void CfgClick();

  // Writes each picked account's set as a rights file into aFolder (aFileName for a single one,
  // otherwise named after its account). Answers the messages of the run.
  std::vector<std::string> ExportRights(const TJustificationArray& aPicked, const std::string& aFolder,
                                        const std::string& aFileName);
  // Replaces the stored set of every picked user, then group, by the file's set; a set that
  // existed keeps its creation stamp. Answers the messages of the run.
  std::vector<std::string> ImportRights(const std::string& aFileName, const std::vector<std::uint32_t>& aUsers,
                                        const std::vector<std::uint32_t>& aGroups);

  // "Exportovat ...": the administrator picks users and groups and a file (one) or a folder.
  void ExportClick();
  // "Importovat ...": a rights file, then the users and groups whose sets it replaces.
  void ImportClick();
  // The file and folder questions (Qt's dialogs unless replaced); false when cancelled.
  std::function<bool(const std::string& aProposed, std::string& aPath)> OnSaveFile;
  std::function<bool(std::string& aFolder)> OnChooseFolder;
  std::function<bool(std::string& aPath)> OnOpenFile;

  // Told after rights were written, so that the other clients re-read theirs.
  std::function<void()> OnRightsChanged;

  QLabel *lblRights, *lblJustif;
  QSplitter* Splitter;
  TRightsFrame* RightsFrame;
  TJustifFrame* JustifFrame;
  QPushButton *sbtAdd, *sbtRemove;
  QToolBar* ToolBar;
  QAction *actImportRights, *actExportRights, *actCfg;

private:
  void ShowJustifications();
  void UpdateButtons();
  void RightsWritten();
  std::string AccountFileName(const TJustificationRec& aEntry) const;
  bool ReadAccounts(std::vector<std::uint32_t>& aUsers, std::vector<std::uint32_t>& aGroups);
  void ShowRunLog(const std::vector<std::string>& aLog);

  TAdminContext FContext;
  TRightsMgr* FRights;
};

}  // namespace korvi
