#pragma once
// "Záznam události majetkové evidence": one event of one map object created, edited or shown. The
// history browser hands in a prepared row and writes the confirmed one itself; the dialog edits
// its copy, checks it and stamps it. Coded fields are picked from the asset register's code lists
// and shown as the code, " - " and the code's text.

#include <cstdint>
#include <map>
#include <string>

#include <QDialog>

#include "economics/S_PECodeFile.h"
#include "economics/S_PEHistoryFile.h"
#include "economics/T_PE.h"
#include "dbaccess/tables/S_CodeFile.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace korvi {

class TPEHistoryDlg : public QDialog {
  Q_OBJECT
public:
  TPEHistoryDlg(QWidget* Owner, TWCEMaskActionType Action, const TPEHistoryRec& Rec);
  ~TPEHistoryDlg() override;

  // True with the confirmed row in Rec; otherwise Rec stays.
  static bool Execute(TPEHistoryRec& Rec, TWCEMaskActionType aAction);

  // The checks of OK; true with the row in D (the dialog then closes with OK).
  bool Accept();
  const TPEHistoryRec& Row() const { return D; }
  // A control by its object name.
  QWidget* Control(const char* Name) const;
  QLineEdit* Edit(const char* Name) const;
  QTabWidget* Pages() const { return FPages; }

  // What a picked code of the list fills in (Content is the code's row).
  void ApplyPickedCode(const std::string& List, const std::string& Control, const std::string& Content);
  // A stored code as the combo shows it: the code's columns, else the bare value.
  std::string CodeText(const std::string& List, const std::string& Stored) const;
  void PresetClick(const TPECodePair& Pair);
  void StandardEconomicParameters();
  void CopyClick();
  void PasteClick();

protected:
  // The question of the empty request identifier, a warning, and the code pick (boxes and the
  // code-list browser in the program, doubles in the tests).
  virtual bool AskGenerateIdReq();
  virtual void Warn(const std::string& Text);
  virtual bool PickCode(const std::string& List, std::int32_t& Number, std::string& Content);
  // Whether a row with this request identifier exists (the history table of the working file).
  virtual bool IdReqExists(const std::string& IdReq);

private:
  void Build();
  void Fill();
  void SetStates();
  void UpdatePriceControls();
  void PickClick(const std::string& List, const std::string& Control);
  void FillKinds(QComboBox* Box, const char* List, std::int32_t Stored);
  static std::int32_t SelectedKind(const QComboBox* Box, std::int32_t Stored);
  QLineEdit* AddEdit(const char* Name, int MaxLength);
  std::string Text(const char* Name) const;
  void SetText(const char* Name, const std::string& Text);

  TWCEMaskActionType FAction;
  TPEHistoryRec D;
  TGrfIdt FIdt;
  std::uint32_t FPrijal = 0;
  Ref<IPECodeFile> FPECodeFile;
  Ref<ICodeFile> FCodeFile;
  Ref<IPEHistoryFile> DB;
  std::map<std::string, QWidget*> FControls;
  QTabWidget* FPages = nullptr;
  QComboBox* FTypUdalosti = nullptr;
  QComboBox* FKindTitleDeed1 = nullptr;
  QComboBox* FKindTitleDeed2 = nullptr;
  QComboBox* FDruhTransferu = nullptr;
  QPlainTextEdit* FComment = nullptr;
  QPushButton* FOk = nullptr;
  QPushButton* FCancel = nullptr;
  QPushButton* FNovy = nullptr;
  QPushButton* FSnizeni = nullptr;
  QPushButton* FNavyseni = nullptr;
  QToolButton* FDefEkon = nullptr;
  QToolButton* FUniqIdReq = nullptr;
  QToolButton* FCopy = nullptr;
  QToolButton* FPaste = nullptr;
  QToolButton* FPrijalPick = nullptr;
  QLabel* FOrderLabel = nullptr;
  QLabel* FFirstColumn = nullptr;
  QLabel* FChangeColumn = nullptr;
  QLabel* FNewColumn = nullptr;
};

}  // namespace korvi
