#pragma once
// The dialog "Křížový test dokumentace": the tests of links, documents and parts on three pages,
// a page of which documents to test, the mode (list, select, repair) and the run, whose lines go
// to the progress log.

#include <memory>
#include <string>
#include <vector>

#include "documents/R_DocCrossTest.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace korvi {

class TDocCrossTestDlg : public TxForm {
  Q_OBJECT
public:
  TDocCrossTestDlg(QWidget* Owner, Ref<TDocumentSiteFile> DocSiteFile, Ref<TDocumentLinkFile> DocLinkFile,
                   std::vector<std::int32_t> Select, TOnExistObjectProc OnExistObject);
  ~TDocCrossTestDlg() override;

  // Shows the dialog; when it closes with OK (a new selection accepted), Select receives it.
  static bool Execute(const Ref<TDocumentSiteFile>& DocSiteFile, const Ref<TDocumentLinkFile>& DocLinkFile,
                      std::vector<std::int32_t>& Select, const TOnExistObjectProc& OnExistObject);

  void OkBtnClick();
  void UpdateCounter();
  void SwitchPage(bool On);  // the page's menu: all tests on or off

  TDocCrossTester& Tester() { return *FTester; }
  QCheckBox* UseBox(const std::string& Name) const;
  QTabWidget* Pages() const { return PageControl; }
  QRadioButton* ListChk() const { return FListChk; }
  QRadioButton* SelectChk() const { return FSelectChk; }
  QRadioButton* RepairChk() const { return FRepairChk; }
  QRadioButton* SelectedDocsRad() const { return FSelectedDocsRad; }
  QRadioButton* AllDocsRad() const { return FAllDocsRad; }
  QCheckBox* UseArchive() const { return chbUseArchive; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QLabel* CountLbl() const { return FCountLbl; }
  // The lines of the last run, as the progress log got them.
  const std::vector<std::string>& ResultLines() const { return FLines; }
  const std::vector<std::int32_t>& Selection() const { return FSelect; }

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  TDocTestType PageType() const;

  Ref<TDocumentSiteFile> FDocSiteFile;
  Ref<TDocumentLinkFile> FDocLinkFile;
  std::vector<std::int32_t> FSelect;
  std::unique_ptr<TDocCrossTester> FTester;
  std::vector<QCheckBox*> FUse;  // per test
  std::vector<std::string> FLines;

  QTabWidget* PageControl;
  QRadioButton* FListChk;
  QRadioButton* FSelectChk;
  QRadioButton* FRepairChk;
  QRadioButton* FSelectedDocsRad;
  QRadioButton* FAllDocsRad;
  QCheckBox* chbUseArchive;
  QLabel* FCountLbl;
  QPushButton* FOkBtn;
  QPushButton* FCancelBtn;
};

}  // namespace korvi
