#pragma once
// TObjFileAccessDlg ("Nastavení aktivního přístupu"): edits the file access object (kind 138) of
// one application file: the switch that makes the restriction apply, the tree of the rights that
// can be granted (object actions per level, file tools, application rights) and export and import
// of the settings file (".raf"). The object is locked while the dialog shows; on OK it is written
// in one archive step, the cache and the other clients (server message 11) learn of it and the
// application forgets its cached accesses. A file without the object gets an empty one only on
// OK: a cancelled dialog leaves the file as it was.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "appserver/client/T_ASC.h"
#include "dbaccess/T_JIV.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/nonvisual/T_ObjFileAccess.h"
#include "objects/nonvisual/T_ObjLevels.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

// Where the dialog posts the server message that other clients' access caches are stale; unset in
// a program without the application server's client.
std::function<void(std::uint8_t MsgType, const std::string& Data)>& FileAccessPostHook();
// The export and import file names the user chose; the program's start-up leaves the file dialogs.
std::function<std::string(bool Save, const std::string& Proposed)>& FileAccessFileNameHook();

// The records of the users-info file of the system administration; false when the file could not be
// read (the dialog then works with what was read). Unset: no users are shown.
std::function<bool(std::vector<TUsersInfoRec>& Records)>& FileAccessUsersHook();

constexpr std::uint8_t MsgUpdateFileAccess = 11;

class TObjFileAccessDlg : public QDialog {
public:
  // The dialog over the file; true when the user confirmed and the object was written.
  static bool Execute(const std::string& DatabaseName, const std::string& TableName, const std::string& Password);

  TObjFileAccessDlg(const Ref<IGrfFile>& File, const Ref<INVLevels>& Levels, const Ref<IObjFileAccess>& Obj,
                    const Ref<IGrfAppInterfaceEx>& App, QWidget* Owner = nullptr);

  // OK's transfer of the shown state into the object (also run by the export).
  void OkBtnClick();
  void SaveToFile();
  void LoadFromFile();
  // Rebuilds the rights tree from the object and sets the switch (the form's show, an import).
  void FormShow();

  // The user tree's check states shown for the focused right: checked when every right under it
  // is held, mixed when some are.
  void ShowHolders();
  // The count of granted rights in the status line.
  std::string StatusText() const;

  // The user tree's popup menu over its selected nodes (only while a right is focused):
  // "Změnit práva" toggles them (a mixed one becomes checked), "Přidat práva" checks them,
  // "Odebrat práva" unchecks them.
  void EditBtnClick();
  void InsertBtnClick();
  void DeleteBtnClick();

  QTreeWidget* Tree() const { return FTree; }
  QAction* EditBtn() const { return FEditBtn; }
  QAction* InsertBtn() const { return FInsertBtn; }
  QAction* DeleteBtn() const { return FDeleteBtn; }
  QTreeWidget* UserTree() const { return FUserTree; }
  QCheckBox* UseEdi() const { return FUseEdi; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  const Ref<IObjFileAccess>& Obj() const { return FObj; }

private:
  QTreeWidgetItem* Folder(QTreeWidgetItem* Parent, TFileAccessType Kind, const std::string& Path);
  QTreeWidgetItem* Add(QTreeWidgetItem* Parent, TFileAccessType Kind, std::int32_t Number, const std::string& Text,
                       bool Right);
  void UpdateControls();
  void SetSelected(const std::function<Qt::CheckState(Qt::CheckState)>& To);
  void BuildUserTree();
  void UserChecked(QTreeWidgetItem* Node);
  void ShowCount();
  // The nodes without children under the node (the node itself when it has none).
  std::vector<QTreeWidgetItem*> Leaves(QTreeWidgetItem* Node) const;
  TFileAccess& NodeOf(QTreeWidgetItem* Node);

  Ref<IGrfFile> FObjFile;
  Ref<INVLevels> FLevels;
  Ref<IObjFileAccess> FObj;
  Ref<IGrfAppInterfaceEx> FApp;
  // The rights tree's nodes in tree order: kind, number and who holds the right.
  std::vector<TFileAccess> FNodes;
  QTreeWidget* FTree = nullptr;
  QTreeWidget* FUserTree = nullptr;
  QLabel* FStatus = nullptr;
  QCheckBox* FUseEdi = nullptr;
  bool FUpdateRights = false;
  QAction* FEditBtn = nullptr;
  QAction* FDeleteBtn = nullptr;
  QAction* FInsertBtn = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

}  // namespace korvi
