#pragma once
// TDigLevelsDlg: "Vrstvy mapového podkladu", the names of the map base's levels arranged in a
// tree of named, numbered level groups, kept in the code lists "DigLevels" and "DigGroups" of
// "DigCodeFile". The table is locked while the dialog is open; nothing is written before OK,
// which rewrites both lists in one transaction and has every client reload. The construction
// actions' layer edits its own levels with the same dialog, on its own code table and lists.

#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/S_CodeFile.h"
#include "layers/thematic/mapbase/R_DigLevelTree.h"
#include "ui/T_xForm.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TLayerDIG;

// The number and name a user gives a new or edited node; false when cancelled. The dialog asks
// through it, so that the tests answer without a window.
using TDigNodeInput = std::function<bool(const std::string& Title, bool WithNumber, std::int32_t& Number,
                                         std::string& Name)>;

// The code lists a level table keeps its levels and groups in, their captions and the form's.
struct TDigLevelsNames {
  const char* Levels;
  const char* LevelsCaption;
  const char* Groups;
  const char* GroupsCaption;
  const char* FormCaption;
};
extern const TDigLevelsNames DigLevelsNames;
extern const TDigLevelsNames ZuduLevelsNames;

class TDigLevelsDlg : public TxForm {
public:
  static bool ExecuteDig(TLayerDIG* Layer);
  // The construction actions' levels on "ZUDU_Code" of Database; FileLevels are the levels their
  // drawings use, Reload runs after OK has written the lists. No other client is told.
  static bool ExecuteZudu(const std::string& Database, const std::vector<std::uint16_t>& FileLevels,
                          const std::function<void()>& Reload);

  TDigLevelsDlg(QWidget* Owner, const std::vector<std::uint16_t>& FileLevels,
                const TDigLevelsNames& Names = DigLevelsNames);
  const TDigLevelsNames& Names() const { return FNames; }
  void SetTree(const std::vector<TDigCode>& Levels, const std::vector<TDigCode>& Groups);
  TDigLevelTree& LevelTree() { return FTree; }
  QTreeWidget* Tree() const { return FView; }
  QLabel* Status() const { return FStatus; }
  void SetInput(TDigNodeInput Input) { FInput = std::move(Input); }

  void InsertExecute(TDigNodeKind Kind);
  void EditExecute();
  void DeleteExecute();
  void RequiredExecute();
  void ReportExecute();
  // The checks of OK: false (the dialog stays) for a repeated name or a refused question.
  bool CanClose();
  // Both code lists rewritten from the tree in one transaction.
  bool WriteCodes(const Ref<ICodeFile>& Codes);
  // The node of the current row (none: the top).
  TDigLevelNode* Current() const;
  void Select(const TDigLevelNode* Node);

private:
  void Fill();
  void UpdateControls();
  bool AskNode(const std::string& Title, bool WithNumber, std::int32_t& Number, std::string& Name);

  // Opens, locks and shows the level table; OnOk runs after the lists were written.
  static bool ExecuteTable(TjivFileType Type, const std::string& Database, const char* Table,
                           const TDigLevelsNames& Names, const std::vector<std::uint16_t>& FileLevels,
                           const std::function<void()>& OnOk);

  std::vector<std::uint16_t> FFileLevels;
  TDigLevelsNames FNames;
  TDigLevelTree FTree;
  QTreeWidget* FView = nullptr;
  QLabel* FStatus = nullptr;
  QPushButton* FEditBtn = nullptr;
  QPushButton* FDeleteBtn = nullptr;
  TDigNodeInput FInput;
};

}  // namespace korvi
