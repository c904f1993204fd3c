#pragma once
// The managers of the vector layer's style themes ("Správce témat stylů") and label themes
// ("Správce témat popisek"): the numbered, uniquely named themes of the standard style file
// ("Styles" of the layer's database), added, renamed and removed in a table and written on "OK".
// Themes the application registers are shown but cannot be chosen or changed. The themes object is
// locked for the manager before anything is written to it (a missing one is created only under
// the lock). Removing style themes offers to delete their styles from the standard and the
// private style file alike.

#include <cstdint>
#include <string>
#include <vector>

#include "layers/grf/S_GRFFile.h"
#include "objects/nonvisual/T_ObjThemes.h"
#include "ui/crTreeView.h"
#include "ui/T_xForm.h"

class QAction;
class QLabel;
class QPushButton;

namespace korvi {

// One theme of the table.
struct TThemeRow {
  std::int32_t Number = 0;
  std::string Name;
};

class TObjThemesDlg : public TxForm {
  Q_OBJECT
public:
  TObjThemesDlg(QWidget* Owner, bool Labels);

  // The manager of the style themes (Labels false) or of the label themes; true after "OK".
  static bool ExecuteThemes(bool Labels);

  // The rows from the themes object (registered themes disabled).
  void LoadRows(const Ref<IObjStyleThemes>& Themes);
  // The themes object takes the rows in the table's order.
  void SaveRows(const Ref<IObjStyleThemes>& Themes) const;

  void AddClick();
  void RenameClick();
  void RemoveClick();
  void ReportClick();
  void UpdateActions();

  // The rows as "number name" in the table's order.
  std::vector<std::pair<std::int32_t, std::string>> Rows() const;
  // The row of a theme, none for none.
  PVirtualNode FindRow(std::int32_t Number) const;
  // The selected rows the user may change (registered themes are never among them).
  std::vector<PVirtualNode> SelectedRows() const;

  TcrTreeView* lvThemes = nullptr;
  QAction* actAdd = nullptr;
  QAction* actRename = nullptr;
  QAction* actRemove = nullptr;
  QAction* actReport = nullptr;
  QPushButton* sbtOK = nullptr;
  QPushButton* sbtCancel = nullptr;
  QLabel* StatusCount = nullptr;

private:
  bool Registered(std::int32_t Number) const;
  PVirtualNode AddRow(std::int32_t Number, const std::string& Name, bool Enabled);
  void UpdateStatus();

  bool FLabels;
};

class TObjStyleThemesDlg {
public:
  static bool Execute() { return TObjThemesDlg::ExecuteThemes(false); }
};

class TObjLabelThemesDlg {
public:
  static bool Execute() { return TObjThemesDlg::ExecuteThemes(true); }
};

// Counts the styles of the styles objects of a file whose theme is above 0 and no longer exists;
// with Delete it removes those objects. False when the file could not be read.
bool CountStylesOfDeletedThemes(const Ref<IGrfFile>& File, const Ref<IObjStyleThemes>& Themes, int& Count,
                                std::vector<TGrfIdt>& Objects);

}  // namespace korvi
