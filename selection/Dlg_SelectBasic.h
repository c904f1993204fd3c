#pragma once
// TSelectBasicDlg: selects the objects of the active graphic file by kind, level, and the user and
// time of their creation and last update: all fields of the graphic table, so the condition is
// one statement of the engine over it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rtl/DateTime.h"
#include "selection/R_FoundSet.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QDateEdit;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

// The chosen criteria; an absent list means every value (its tree fully checked).
struct TBasicCriteria {
  std::optional<std::vector<std::int32_t>> Kinds, Levels, CreationUsers, UpdateUsers;
  std::optional<TDateTime> CreationFrom, CreationTo, UpdateFrom, UpdateTo;
};

// "(Kind<128)" and one "and(...)" part per active criterion.
std::string BasicSelectCondition(const TBasicCriteria& Criteria);

class TSelectBasicDlg : public TxForm {
  Q_OBJECT
public:
  TSelectBasicDlg(QWidget* Owner, TSelectSite Site);

  // Without an active file nothing is shown.
  static void Execute(const TSelectSite& Site);

  QTreeWidget* KindTree() const { return FKindTree; }
  QTreeWidget* LevelTree() const { return FLevelTree; }
  QTreeWidget* CreationUsersTree() const { return FCreationUsersTree; }
  QTreeWidget* UpdateUsersTree() const { return FUpdateUsersTree; }
  const TSetOperationRadios& Radios() const { return FRadios; }

  // The criteria of the trees and edits; empty with the warning shown when a root is unchecked.
  std::optional<TBasicCriteria> Criteria();
  void OkBtnClick();

private:
  struct TDateRow {
    QCheckBox* Chk = nullptr;
    QDateEdit* Date = nullptr;
    QTimeEdit* Time = nullptr;
  };
  QWidget* HistoryPanel(const char* Caption, QTreeWidget*& Users, TDateRow& From, TDateRow& To);
  TDateRow DateRow(QWidget* Parent, const char* Caption);
  void FillTrees();
  void SaveChecks();
  void RestoreChecks();

  TSelectSite FSite;
  TSetOperationRadios FRadios;
  QTabWidget* FPageControl = nullptr;
  QTreeWidget* FKindTree = nullptr;
  QTreeWidget* FLevelTree = nullptr;
  QTreeWidget* FCreationUsersTree = nullptr;
  QTreeWidget* FUpdateUsersTree = nullptr;
  TDateRow FCreationFrom, FCreationTo, FUpdateFrom, FUpdateTo;
  bool FRun = false;
};

}  // namespace korvi
