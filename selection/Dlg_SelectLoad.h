#pragma once
// TSelectLoadDlg: keeps the current selection under a name and brings a kept one back. A kept
// selection is a permanent table of the selection layout in the graphic file's database, named
// "_SAVE_" + the file's table + "_" + the name; the file's drawing mask names one of them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "rtl/DateTime.h"
#include "selection/R_FoundSet.h"
#include "ui/T_xForm.h"

class QPushButton;
class QTreeWidget;

namespace korvi {

std::string SelectSavePrefix(const std::string& ActiveTableName);

// A kept selection as the list shows it.
struct TKeptSelection {
  std::string Name;  // without the prefix
  int Count = 0;
  TDateTime Created = 0;
  TJivError Error;   // of opening it as a selection
};

// Whether a table holds a selection by its identity (file type); Exists tells it is there at all.
bool IsSelectionTable(const std::string& Session, const std::string& Database, const std::string& Table,
                      bool* Exists = nullptr);
// The kept selections of a file: tables of its prefix (letter case aside) that are selections.
std::vector<TKeptSelection> KeptSelections(const std::string& Session, const std::string& Database,
                                           const std::string& ActiveTableName);

// Copies a selection's members into a new permanent table; false when nothing was made.
using TSelectionCopy = std::function<bool(const Ref<ISelectFile>& From, const std::string& Session,
                                          const std::string& Database, const std::string& To)>;
bool CopySelectionTable(const Ref<ISelectFile>& From, const std::string& Session, const std::string& Database,
                        const std::string& To);

enum class TStoreResult { Stored, InvalidName, NameTaken, Declined, Failed };
// Stores Current under Name. An existing kept selection is replaced only after the copy is
// complete under a new name, so a failed copy leaves it as it was. AskOverwrite answers the
// question about an existing one.
TStoreResult StoreSelection(const TSelectSite& Site, const Ref<ISelectFile>& Current, const std::string& Name,
                            const std::function<bool()>& AskOverwrite, const TSelectionCopy& Copy = CopySelectionTable);

// Deletes a kept selection; only a table that is a selection is deleted.
bool DeleteKeptSelection(const std::string& Session, const std::string& Database, const std::string& ActiveTableName,
                         const std::string& Name);

// The members of a kept selection whose objects still exist, into the found set's table.
std::string LoadSelectionStatement(const std::string& FoundTable, const std::string& KeptTable,
                                   const std::string& GrfTable);

class TSelectLoadDlg : public TxForm {
  Q_OBJECT
public:
  TSelectLoadDlg(QWidget* Owner, TSelectSite Site);

  // The dialog over the active file's kept selections; true when it closed with Ok.
  static bool Load(const TSelectSite& Site);
  // Asks for a name and stores the current selection; true when stored, Name holding the name.
  static bool Save(const TSelectSite& Site, std::string& Name);

  void FillTree();
  void UpdateButtons();
  void OkBtnClick();
  void DeleteBtnClick();

  QTreeWidget* Tree() const { return FTree; }
  const TSetOperationRadios& Radios() const { return FRadios; }

private:
  std::string FocusedName() const;
  TSelectSite FSite;
  TSetOperationRadios FRadios;
  QTreeWidget* FTree = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FDeleteBtn = nullptr;
};

}  // namespace korvi
