#pragma once
// TCrossingDlg: the list of the crossings ("Křižovatky uliční sítě") with the user's crossing
// selection, which besides the shared commands adds the crossings of a city district, a cadastral
// area, the chosen streets (main or second street) and the chosen laps; "Prohlížení databáze" and
// "Editace databáze" open the crossing editor. TEditCrossingDlg shows one crossing ("Křižovatka
// uliční sítě") and takes its name, comment, district and cadastral area when editing.

#include <QDialog>

#include "layers/network/Br_StnBase.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace korvi {

extern const TWizardFields CrossingColumns;

class TCrossingDlg : public TStnBrowser {
public:
  explicit TCrossingDlg(QWidget* Owner = nullptr);
  static void Execute();
  // True with the confirmed crossing's number.
  static bool Select(std::int32_t& CrossingNumber);

  void SelectAreaClick(bool Dst);
  void SelectStreetClick();
  void SelectStreetLapClick();
  void ShowBtnClick();
  void EditBtnClick();

  QAction* SelectDistrictMnu() const { return FSelectDistrictMnu; }
  QAction* SelectCadasterMnu() const { return FSelectCadasterMnu; }
  QAction* SelectStreetMnu() const { return FSelectStreetMnu; }
  QAction* SelectStreetLapMnu() const { return FSelectStreetLapMnu; }
  QAction* ShowBtn() const { return FShowBtn; }
  QAction* EditBtn() const { return FEditBtn; }
  bool Prepare();

protected:
  std::string CheckOnSql(const void* Rec) override;
  std::string CheckOffSql(const void* Rec) override;
  void UpdateActions() override;

private:
  std::int32_t FocusedCrossing();
  Ref<ICrossingFile> FCrossings, FSelect;
  QAction* FSelectDistrictMnu;
  QAction* FSelectCadasterMnu;
  QAction* FSelectStreetMnu;
  QAction* FSelectStreetLapMnu;
  QAction* FShowBtn;
  QAction* FEditBtn;
};

// Editing needs the right and module 28 (street editing): the browser shows the command by them,
// and the editor checks them again where it writes.
inline constexpr int StnModuleDocuments = 3;
inline constexpr int StnModuleStnEdit = 28;
// The application's module is enabled; the active user holds the right.
bool StnModule(int Module);
bool StnHasRight(const char* Right);
// Editing: module 28 (and AlsoModule when given) enabled and the right held.
bool StnCanEdit(const char* Right, int AlsoModule = 0);

class TEditCrossingDlg : public QDialog {
public:
  TEditCrossingDlg(const TCrossingRec& Rec, bool Edit, QWidget* Parent = nullptr);
  // True when closed with OK, and only then Rec is the edited record.
  static bool Execute(TCrossingRec& Rec, bool Edit);

  void OKBtnClick();
  const TCrossingRec& Rec() const { return FRec; }
  QTabWidget* Pages() const { return FPages; }
  QLineEdit* NameEdi() const { return FNameEdi; }
  QPlainTextEdit* CommentEdi() const { return FCommentEdi; }
  QPlainTextEdit* LapsEdi() const { return FLapsEdi; }
  QPushButton* OKBtn() const { return FOKBtn; }
  // The shoulders page, filled on its first display.
  void LapShtShow();

private:
  TCrossingRec FRec;
  bool FEdit;
  bool FLaps = false;
  QTabWidget* FPages;
  QLineEdit* FNumberEdi;
  QLineEdit* FNameEdi;
  QLineEdit* FStreetsEdi;
  QLineEdit* FDistrictEdi;
  QLineEdit* FCadasterEdi;
  QPlainTextEdit* FLapsEdi;
  QPlainTextEdit* FCommentEdi;
  QLineEdit* FCreationUserEdi;
  QLineEdit* FUpdateUserEdi;
  QLineEdit* FCreationEdi;
  QLineEdit* FUpdateEdi;
  QPushButton* FOKBtn;
  QPushButton* FCancelBtn;
};

}  // namespace korvi
