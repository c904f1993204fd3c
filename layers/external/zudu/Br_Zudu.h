#pragma once
// TfrmBrZudu: the list of the construction actions ("Seznam akcí ZUDU"): one row per action of the
// register with its drawing switch as the row's check box, and the commands to delete an action
// with its drawing and documents and to switch the actions' drawing. The status line shows how
// many actions are switched on.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/external/zudu/S_ZuduDatFile.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace korvi {

class IGrfObject;
class TLayerDsp;

inline constexpr const char* ZuduRightShowDat = "Tools\\Dsp\\Action\\ShowDat";
inline constexpr const char* ZuduRightEditDat = "Tools\\Dsp\\Action\\EditDat";
inline constexpr const char* ZuduRightNew = "Tools\\Dsp\\Action\\New";
inline constexpr const char* ZuduRightDelete = "Tools\\Dsp\\Action\\Delete";
inline constexpr const char* ZuduRightShowDoc = "Tools\\Dsp\\Action\\ShowDoc";
inline constexpr const char* ZuduRightEditDoc = "Tools\\Dsp\\Action\\EditDoc";
inline constexpr const char* ZuduRightBrowser = "Tools\\Dsp\\Browser";
inline constexpr const char* ZuduRightLevels = "Tools\\Dsp\\Levels";
inline constexpr const char* ZuduRightCodeFile = "Tools\\Dsp\\CodeFile";
inline constexpr const char* ZuduRightPalette = "Tools\\Dsp\\Palette";
inline constexpr const char* ZuduRightDocuments = "Tools\\Dsp\\Documents";
inline constexpr const char* ZuduRightFind = "Localization\\DspBrw";

class TfrmBrZudu : public QDialog {
public:
  // In select mode ("Vyhledat akci ZUDU") the list only picks an action: the commands that change
  // actions are hidden, and a double click or "OK" confirms the focused row.
  TfrmBrZudu(TLayerDsp* Layer, QWidget* Parent = nullptr, bool SelectMode = false);

  // Shows the list modally.
  static void Execute(TLayerDsp* Layer);
  // Shows it in select mode: true with the record of the confirmed row, else false and an empty
  // record.
  static bool Select(TLayerDsp* Layer, TZuduDatRec& Rec);
  bool SelectMode() const { return FSelectMode; }
  // The record of the row the user confirmed in select mode (false when none).
  bool Selected(TZuduDatRec& Rec);
  // Confirms the focused row in select mode (the double click and "OK").
  void ConfirmFocused();
  // The question before a delete (the program's box unless set; the tests answer it).
  void SetAskDelete(std::function<bool(const std::string&)> Ask) { FAskDelete = std::move(Ask); }
  // The question before the orphans' delete (likewise).
  void SetAskOrphans(std::function<bool(const std::string&)> Ask) { FAskOrphans = std::move(Ask); }
  // Re-reads the actions, keeping the focused action when it is still there.
  void Reload();
  // The numbers of the rows, in list order.
  const std::vector<std::int32_t>& Rows() const { return FRows; }
  void FocusRow(int Row);
  // "Smazání akce" on the focused row.
  void DeleteFocused();
  // "Prohlížení záznamu" and "Editace záznamu" of the focused row.
  void ViewFocused();
  void EditFocused();
  // "Nová akce": the import wizard; a new action is read into the list and announced.
  void NewAction();
  // "Vyhledat akci": the focused action's drawing shown in the map; the list closes.
  void FindFocused();
  // "Prohlížení dokumentace" and "Editace dokumentace" of the focused action.
  void ShowDocFocused();
  void EditDocFocused();
  // "Mazání elementů bez příslušnosti k akci ZUDU" behind its question, and "Přepočet informací"
  // (the table's extent, levels and kinds read again from its elements).
  void DeleteOrphans();
  void RecalcInfo();
  // Switches every action on (1), off (0) or inverts it (-1).
  void SwitchAll(int How);
  std::string StatusText() const;
  QPushButton* DeleteButton() const { return FDelete; }
  QPushButton* ViewButton() const { return FView; }
  QPushButton* NewButton() const { return FNew; }
  QPushButton* EditButton() const { return FEdit; }
  QPushButton* FindButton() const { return FFind; }
  QPushButton* OrphansButton() const { return FOrphans; }
  QPushButton* RecalcButton() const { return FRecalc; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* ShowDocButton() const { return FShowDoc; }
  QPushButton* EditDocButton() const { return FEditDoc; }
  QTableWidget* List() const { return FList; }
  // The list's column of the documents: the picture of a row whose action has some.
  static constexpr int DocumentsColumn = 1;
  // The number of documents linked to the action of a row, as the row shows it.
  int DocumentCount(int Row) const;

protected:
  // The dialogs the commands open and the error box (the tests answer them).
  virtual bool ExecuteRecord(TZuduDatRec& Rec, bool Edit);
  virtual bool ExecuteImport(std::int32_t& ActionId);
  virtual void ShowError(const std::string& Text);
  virtual void LocalizeAction(const std::string& Caption, const Ref<IGrfObject>& Group);
  virtual void ExecuteDocuments(std::int32_t Action, bool Editable);

private:
  void UpdateActions();
  void UpdateStatus();
  void ItemChanged(int Row, int Column);
  void ShowDocuments(int Row);
  bool FocusedRecord(TZuduDatRec& Rec);

  TLayerDsp* FLayer;
  QTableWidget* FList = nullptr;
  QPushButton* FView = nullptr;
  QPushButton* FNew = nullptr;
  QPushButton* FEdit = nullptr;
  QPushButton* FDelete = nullptr;
  QPushButton* FFind = nullptr;
  QPushButton* FOrphans = nullptr;
  QPushButton* FRecalc = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FShowDoc = nullptr;
  QPushButton* FEditDoc = nullptr;
  // Whether the focused action has documents (read when the focus moves).
  bool FFocusedDocs = false;
  QLabel* FStatus = nullptr;
  bool FSelectMode = false;
  std::int32_t FChosen = 0;
  std::vector<std::int32_t> FRows;
  bool FFilling = false;
  std::function<bool(const std::string&)> FAskDelete;
  std::function<bool(const std::string&)> FAskOrphans;
};

}  // namespace korvi
