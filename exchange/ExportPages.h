#pragma once
// The source and destination pages of the export wizard as plain values: what the pages show
// (captions with the counts, enabled and checked states, the typed name) and what they hand to
// the controller. The wizard form copies the values to its controls and back; the decisions are
// made here, apart from the widgets.

#include <string>

#include "exchange/ExportController.h"

namespace korvi {

struct TExportSourcePage {
  std::string SelectedCaption = "Vybrané objekty ";
  std::string AllCaption = "Všechny objekty ";
  bool SelectedEnabled = true;
  bool SelectedChecked = true;  // else "Všechny objekty " is checked
};

struct TExportDestPage {
  std::string DestFileName;
  bool ClearEnabled = false;
  bool ClearChecked = false;
};

inline constexpr const char* ExportDestWarning = "Zadejte prosím umístění a název cílového souboru.";

class TExportPages {
public:
  TExportPages(Ref<IExportController> Controller, TExchangeLayer Layer);

  // Counts the source's drawing objects and, when the source is the layer's active file, its
  // selection, and puts the counts into the captions.
  void InitControls();
  // "Další" is enabled only while there is something to export.
  bool NextEnabled() const { return FObjectCount != 0 || FSelectedCount != 0; }

  void LoadSource();
  void SaveSource();
  void LoadDest();
  // False with Warning set when the typed name has no existing folder or no file name.
  bool SaveDest(std::string& Warning);
  // The typed name changed: emptying is offered only for a file that exists.
  void DestNameChanged();

  int ObjectCount() const { return FObjectCount; }
  int SelectedCount() const { return FSelectedCount; }
  const Ref<IExportController>& Controller() const { return FController; }

  TExportSourcePage Source;
  TExportDestPage Dest;

private:
  bool SourceIsActiveFile();

  Ref<IExportController> FController;
  TExchangeLayer FLayer;
  int FObjectCount = 0;
  int FSelectedCount = 0;
};

// A count as people read it: digit groups of three separated by blanks ("12 345").
std::string GroupedCount(int Count);
// Whether a file of that name exists (a regular file or another non-directory entry).
bool ExchangeFileExists(const std::string& FileName);

}  // namespace korvi
