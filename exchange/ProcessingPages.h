#pragma once
// The paging protocol of the processing wizards, apart from their widgets: which page becomes
// active when the user goes on or back, when the processing runs, whether "Zpět" is enabled and
// whether the next button reads "Další" or "Dokončit". The wizard form (Ed_Processing.h) shows the
// pages; derived wizards answer the page operations. Every page is asked before it is entered
// (LoadOptions, which may refuse it or pass it over) and when it is left (SaveOptions, which may
// keep it), so a wizard never stands on a page it did not prepare.

#include <string>

namespace korvi {

class TProcessingPages {
public:
  // The results of a run, the values of the dialogs' modal results (mrNone, mrCancel, mrYes).
  static constexpr int prNone = 0;
  static constexpr int prCancel = 2;
  static constexpr int prYes = 6;

  virtual ~TProcessingPages() = default;

  // Prepares a run: InitControls, then the first page that accepts to be shown. When every page
  // asks to be passed over, the processing runs here and the run may already be decided
  // (Decided(), RunResult() prYes).
  void Start();
  // The user pressed "Zpět" or "Další"/"Dokončit" on the active page.
  void Prev();
  void Next();

  int ActivePageIndex() const { return FActivePage; }
  int FirstPageIndex() const { return FFirstPageIndex; }
  // prNone while the wizard runs; prYes after a processing that is not repeated, prCancel when
  // no page accepted to be shown.
  int RunResult() const { return FModalResult; }
  bool Decided() const { return FModalResult != 0; }
  bool PrevEnabled() const { return FPrevEnabled; }
  bool NextEnabled() const { return FNextEnabled; }
  const std::string& NextCaption() const { return FNextCaption; }
  void SetNextEnabled(bool Value);

  virtual int PageCount() const = 0;
  // The last page of the run (page count - 1); derived wizards lower it when trailing pages do not
  // belong to the run.
  virtual int LastPageIndex() { return PageCount() - 1; }

protected:
  // Fills the page from the controller before it becomes active. False refuses the page (the
  // wizard stays); true with SkipPage passes over it in the same direction. An implementation
  // never refuses and skips at once: that would ask the same page forever.
  virtual bool LoadOptions(int PageIndex, bool& SkipPage) {
    (void)PageIndex;
    (void)SkipPage;
    return true;
  }
  // Takes the active page's values into the controller; false keeps the page (the
  // implementation says why).
  virtual bool SaveOptions(int PageIndex, bool GoForward) {
    (void)PageIndex;
    (void)GoForward;
    return true;
  }
  virtual void InitControls() {}
  virtual void PerformProcessing() = 0;
  // True starts the wizard again at its first page after a run (one import after another).
  virtual bool RepeatProcessing() { return false; }
  // The base sets "Zpět" and the next button's caption; derived wizards extend it and call it.
  virtual void UpdateButtons();

  // What the form does with the decisions: show a page, show the buttons' state, and let the
  // pending paint events run, so that a page is painted before a long preparation that follows.
  virtual void ShowPage(int PageIndex) { (void)PageIndex; }
  virtual void ButtonsChanged() {}
  virtual void ProcessMessages() {}
  void SetRunResult(int Value) { FModalResult = Value; }

private:
  void GoNextPage(int Index);
  void GoPrevPage(int Index);

  int FActivePage = -1;
  // The first page shown in this run; -1 while it is looked for.
  int FFirstPageIndex = -1;
  int FModalResult = 0;
  bool FPrevEnabled = false;
  bool FNextEnabled = true;
  std::string FNextCaption = "Další";
};

}  // namespace korvi
