#pragma once
// TfrmProcessing: the paged wizard every import and export dialog is built on. Its page control
// hides the tabs, so the user moves only with "Zpět", "Další" ("Dokončit" on the last page) and
// "Návrat"; the paging itself is TProcessingPages. The wizard keeps its placement and, through
// the derived wizards' placement hooks, their controllers' settings in the section "Forms\" and
// its class name; the settings are loaded before the first page is looked for and stored when
// the wizard closes.

#include <exception>
#include <functional>
#include <string>

#include "exchange/ProcessingPages.h"
#include "rtl/Exceptions.h"
#include "ui/T_xForm.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace korvi {

// The bold heading over a wizard page's controls ("Volba zdrojového souboru" and the like).
QLabel* ProcessingPageHeading(const char* Text, QWidget* Parent);

class TfrmProcessing : public TxForm, public TProcessingPages {
  Q_OBJECT
public:
  explicit TfrmProcessing(QWidget* Owner = nullptr);
  ~TfrmProcessing() override;

  // Creates a wizard of class TForm (owned by the main form) with the arguments, shows it modally
  // and frees it; true when it closed with mrYes. An EMsg is shown with its own box, another
  // exception as "Neočekávaná chyba v modulu <class>!" with its message; both give false, the
  // silent abort gives false unseen.
  template <class TForm, class... Args>
  static bool Execute(Args&&... A) {
    return ExecuteWizard([&]() -> TfrmProcessing* { return new TForm(MainForm(), A...); },
                         ClassNameOf(TForm::staticMetaObject.className()));
  }
  static bool ExecuteWizard(const std::function<TfrmProcessing*()>& Create, const std::string& ClassName);

  // Restores the placement (the controller's settings with it), prepares the pages and shows the
  // wizard; a run decided while the pages were looked for returns without showing it.
  bool ShowModalEx() override;
  bool ModalResultOk(int ModalResult) override { return ModalResult == mrYes; }
  // The section of the settings: "Forms\" and the class name unless a caller set another.
  std::string SettingsSection();

  int PageCount() const override;
  // Adds a page at Index (at the end for -1) and returns it; derived wizards put their pages
  // between the base's.
  QWidget* InsertPage(int Index = -1);
  QWidget* Page(int Index) const;

  // Controls, by their design names.
  QStackedWidget* pgcProcessingOptions;
  QWidget* crPage1;
  QPushButton* sbtPrev;
  QPushButton* sbtNext;
  QPushButton* sbtCancel;

  void sbtPrevClick();
  void sbtNextClick();

protected:
  // The placement events: derived wizards load and store their controllers' settings here.
  virtual void RestorePlacement(const std::string& Section) { (void)Section; }
  virtual void SavePlacement(const std::string& Section) { (void)Section; }

  void ShowPage(int PageIndex) override;
  void ButtonsChanged() override;
  void ProcessMessages() override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  // A run decided inside a page operation closes the wizard with its result.
  void CloseWhenDecided();

private:
  bool FSectionFixed = false;
  bool FSettingsSaved = false;
};

}  // namespace korvi
