#pragma once
// The dialog "Automatická tvorba": the rules of automatic creation along a guide line in a grid
// of one column per rule and one row per chainage station, where the user marks per rule where
// points stand and where lines and areas begin and end. It is a template dialog of the kind
// tmAutoCreate (group "AutoCreate"): the rules are saved and opened as templates; stations and
// marks belong to the one run. Confirmed, it gives the result document the vector layer
// generates from.
//
// The data and their operations are TAutoCreateData (modes/edit/T_AutoCreate.h); this class
// shows them and turns the user's actions into those operations.

#include <QTreeWidget>

#include <functional>
#include <string>

#include "dbaccess/tables/F_TemplateDlg.h"
#include "modes/edit/T_AutoCreate.h"

class QAction;
class QMenu;

namespace korvi {

// The levels of the vector layer's work file as the dialog offers them: those that the
// application permits for automatic creation and whose use the file access allows, in the levels
// object's order.
TAutoCreateLevels AutoCreateWorkLevels();

class TAutoCreateDlg : public TTemplateDlg {
  Q_OBJECT
public:
  // Grid rows: 0..4 the rule rows, from 5 the stations.
  static constexpr int StationRow0 = 5;

  explicit TAutoCreateDlg(QWidget* Owner = nullptr);
  ~TAutoCreateDlg() override;

  // Runs the dialog over the guide line: true and the result document when confirmed. The last
  // template used is kept in the running store between runs.
  static bool Execute(const TDynCoordFArray& Line, Ref<IXmlDocument>& Rules);

  // The guide line and the levels the dialog works with (set before it is shown).
  void Setup(const TDynCoordFArray& Line, const TAutoCreateLevels& Levels);

  void SetTemplateData(const std::string& Data) override;
  std::string GetTemplateData() override;
  void UpdateCaption() override;
  void OkBtnClick() override;

  // The result document of what the dialog holds.
  Ref<IXmlDocument> ResultDocument() const { return FData.ResultDocument(FLevels); }
  const TAutoCreateData& Data() const { return FData; }
  QTreeWidget* Tree() const { return FTree; }

  // A press or Space on a cell of the grid (column 0 does nothing): rows 0..2 take the next item
  // of their list, rows 3 and 4 start editing, a station cell toggles the rule's marks (Stop: the
  // stop marks, with Shift+Space or on the cell's second image).
  void ToggleCell(int Row, int Column, bool Stop);
  // Enabling of the actions and the OK button by the data and the focused cell.
  void RefreshState();
  // The grid built again from the data; the focus kept where it can be.
  void RebuildGrid();
  void FocusCell(int Row, int Column);
  int FocusedRow() const;
  int FocusedColumn() const;

  // The actions.
  void RuleInsert();
  void RuleAdd();
  void RuleDelete();
  void RuleClear();
  void SignSelectRule();
  void SignDeselectRule();
  void StanInsert();
  void StanInsertLine();
  void StanDelete();
  void StanDeleteEmpty();
  void StanClear();
  void StanDim();

  // The questions and inputs of the actions; dialogs and message boxes unless a test sets them.
  // StationInput: "Přidat nové staničení" (station, repeat); CorrectionInput: "Korekce
  // staničení" (start, end); RecalcQuestion: whether all stations follow the correction.
  std::function<bool(double& Station, double& Repeat)> StationInput;
  std::function<bool(double& Start, double& Stop)> CorrectionInput;
  std::function<bool()> RecalcQuestion;
  std::function<void(const std::string& Text)> Warning;

  QAction* A_RuleInsert = nullptr;
  QAction* A_RuleAdd = nullptr;
  QAction* A_RuleDelete = nullptr;
  QAction* A_RuleClear = nullptr;
  QAction* A_StanDim = nullptr;
  QAction* A_StanInsert = nullptr;
  QAction* A_StanInsertLine = nullptr;
  QAction* A_StanDelete = nullptr;
  QAction* A_StanDeleteEmpty = nullptr;
  QAction* A_StanClear = nullptr;
  QAction* A_SignSelectRule = nullptr;
  QAction* A_SignDeselectRule = nullptr;
  QMenu* PopupMenu() const { return FPopup; }
  // The popup menu rebuilt from the enabled actions, as it is when it opens.
  void BuildPopup();

protected:
  void FormShow() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  class TCellDelegate;
  friend class TCellDelegate;
  void ShowWarning(const std::string& Text);
  void PaintCells();
  TAutoCreateData FData;
  TAutoCreateLevels FLevels;
  QTreeWidget* FTree = nullptr;
  QMenu* FPopup = nullptr;
  bool FLoaded = false;
};

}  // namespace korvi
