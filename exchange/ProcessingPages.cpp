#include "exchange/ProcessingPages.h"

namespace korvi {

void TProcessingPages::Start() {
  FModalResult = prNone;
  InitControls();
  FFirstPageIndex = -1;
  FActivePage = -1;
  GoNextPage(-1);
  if (Decided()) return;
  if (FActivePage < 0) {
    // No page accepted to be shown and nothing ran: an empty wizard would offer only "Návrat".
    FModalResult = prCancel;
    return;
  }
  FFirstPageIndex = FActivePage;
  UpdateButtons();
}

void TProcessingPages::Prev() {
  if (Decided() || FActivePage < 0) return;
  if (SaveOptions(FActivePage, false)) GoPrevPage(FActivePage);
}

void TProcessingPages::Next() {
  if (Decided() || FActivePage < 0) return;
  if (SaveOptions(FActivePage, true)) GoNextPage(FActivePage);
}

void TProcessingPages::SetNextEnabled(bool Value) {
  if (FNextEnabled == Value) return;
  FNextEnabled = Value;
  ButtonsChanged();
}

void TProcessingPages::GoNextPage(int Index) {
  int runs = 0;
  bool skip = false;
  do {
    if (Index >= LastPageIndex()) {
      PerformProcessing();
      ++runs;
      // A repeated run whose pages are all passed over would run again and again without the
      // user ever seeing a page: the second run in one step ends the wizard.
      if (!RepeatProcessing() || runs > 1) {
        FModalResult = prYes;
        return;
      }
      Index = -1;
    }
    skip = false;
    if (LoadOptions(Index + 1, skip)) ++Index;
  } while (skip);
  if (Index < 0) return;  // the first search found no page (Start decides)
  FActivePage = Index;
  ShowPage(Index);
  ProcessMessages();
  UpdateButtons();
}

void TProcessingPages::GoPrevPage(int Index) {
  const int from = Index;
  bool skip = false;
  do {
    // Before the first page there is nothing to go back to: the wizard stays where it was.
    if (Index - 1 < 0) {
      Index = from;
      break;
    }
    skip = false;
    if (LoadOptions(Index - 1, skip)) --Index;
  } while (skip);
  FActivePage = Index;
  ShowPage(Index);
  UpdateButtons();
}

void TProcessingPages::UpdateButtons() {
  FPrevEnabled = FFirstPageIndex < FActivePage;
  FNextCaption = FActivePage == LastPageIndex() ? "Dokončit" : "Další";
  FNextEnabled = true;
  ButtonsChanged();
}

}  // namespace korvi
