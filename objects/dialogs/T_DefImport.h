#pragma once
// The import of definitions from an XML definitions file: TDefImportDlg "Importovat definice"
// lists the definitions of one kind found in the file, previews the focused one and copies the
// chosen ones into a graphic file, asking what to do with each whose number is taken there.
//
// The preview shows the definition from the file, not the file's own definition of that number:
// the cache answers with the listed definition only while the dialog's own preview paints, so the
// main map keeps drawing the graphic file's definition, and nothing is left set when it closes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/S_GRFFile.h"
#include "objects/dialogs/R_DefsCommon.h"
#include "ui/T_CollisionDlg.h"
#include "ui/T_xForm.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace korvi {

// The question for a taken number (its text "Definice č. N již existuje!"): one of the seven
// answers. By default the collision dialog with "Přepsat", "Přeskočit" and "Přidat".
using TDefCollisionAsk = std::function<TCollisionSolution(const std::string& TableName, const std::string& Text)>;
TCollisionSolution AskDefCollision(const std::string& TableName, const std::string& Text);

// Copies Defs (in this order) into File as one change-archive step under a progress: a free
// number is inserted; a taken one goes by the answer (asked again after "Přepsat", "Přeskočit"
// or "Přidat", remembered after their "vše" forms): overwrite, skip, add under the next free
// number, or stop at once. Write failures go to the progress log and the import goes on; every
// processed definition is refreshed in the cache (other clients are told). The number written.
int ImportDefinitions(const Ref<IGrfFile>& File, std::uint8_t Kind, const std::vector<Ref<IObjDef>>& Defs,
                      const TDefCollisionAsk& Ask);

class TDefImportDlg : public TxForm {
  Q_OBJECT
public:
  explicit TDefImportDlg(QWidget* Owner = nullptr);
  ~TDefImportDlg() override;

  // Opens the graphic table (never created), reads the file and, when it holds definitions of
  // Kind, shows the dialog; true when the user imported.
  static bool Execute(std::uint8_t Kind, const std::string& FileName, const std::string& DatabaseName,
                      const std::string& TableName, const std::string& Password);

  void SetTarget(const Ref<IGrfFile>& ObjFile, std::uint8_t DefKind);
  // Fills the list from the file; false (after its warning) when the file is no definitions
  // file or holds none of the kind.
  bool LoadDefinitions(const std::string& FileName);
  void UpdateCount();
  void UpdatePreview();
  void OkBtnClick();

  // The collision question; the tests may answer it.
  TDefCollisionAsk Ask = AskDefCollision;

  TDefListTree* Tree() const { return FTree; }
  TDefPreview* Preview() const { return FPreview; }
  QPlainTextEdit* Memo() const { return FMemo; }
  QSplitter* Splitter() const { return FSplitter; }
  QTabWidget* PageControl() const { return FPages; }
  QLabel* CountEdi() const { return FCountEdi; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QAction* SelectAllMnu() const { return FSelectAllMnu; }
  QAction* InvertSelectionMnu() const { return FInvertSelectionMnu; }
  QAction* DeleteSelectionMnu() const { return FDeleteSelectionMnu; }
  int Imported() const { return FImported; }

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void ClearPreviewDef();

  Ref<IGrfFile> FObjFile;
  std::uint8_t FDefKind = 134;
  int FImported = 0;
  TDefListTree* FTree = nullptr;
  TDefPreview* FPreview = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QTabWidget* FPages = nullptr;
  QSplitter* FSplitter = nullptr;
  QLabel* FCountEdi = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QAction* FSelectAllMnu = nullptr;
  QAction* FInvertSelectionMnu = nullptr;
  QAction* FDeleteSelectionMnu = nullptr;
};

}  // namespace korvi
