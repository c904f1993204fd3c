#pragma once
// TfrmGrfAttributes: sets the graphic attributes the user changed in the graphic attributes frame
// on many objects at once: on the current selection when the dialog works on the active file and
// something is selected, otherwise on every drawable object of the given file. The whole pass is
// one step of the change archive. Each object is changed only when the application accepts the
// change and nobody else holds its lock; an object that is refused or cannot be stored is listed
// in the progress log, and the pass then reports that it failed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "layers/grf/I_SelectFile.h"
#include "objects/attributes/T_GrfAttributesFrame.h"
#include "ui/T_xForm.h"

class QPushButton;
class QStatusBar;

namespace korvi {

class IGrfFile;

// What the dialog needs of the vector layer and the application.
struct TGrfAttrEditSite {
  TJivFullName Active;  // the vector layer's active file (empty without one)
  std::function<Ref<ISelectFile>()> Current;
  // The levels of a file whose objects the user may not edit.
  std::function<std::vector<std::uint16_t>(const TJivFullName& File)> ForbiddenLevels;
  // A level whose application record forbids changing attributes under the active style theme.
  std::function<bool(std::uint16_t Level)> GraphicLock;
  // The application accepts the change of the object; otherwise Why says why not.
  std::function<bool(const Ref<IGrfObject>& Obj, std::string& Why)> Accept;
  // Nobody else holds the object's lock; otherwise Why is the lock manager's message.
  std::function<bool(const TJivFullName& File, const TGrfIdt& Idt, std::string& Why)> Unlocked;
  // The active map window draws the object (mode 2: without its identification, 0: with it).
  std::function<void(const Ref<IGrfObject>& Obj, int DrawMode)> DrawObject;
  std::function<void()> RedrawSelect;
};

// "not (source.Level in (3,5))" of the levels, each once in their first order; empty for none.
std::string PermittedLevelsFilter(const std::vector<std::uint16_t>& Forbidden);
// The condition of the whole-file pass: the drawable kinds, and the permitted levels.
std::string BulkChangeCondition(const std::string& PermittedFilter);

// What one pass did.
struct TBulkChangeResult {
  TReadResult Reading = lrOK;
  int Read = 0;     // objects handed to the frame
  int Changed = 0;  // objects the frame changed
  int Stored = 0;   // changed objects written
  int Refused = 0;  // changed objects the application or a foreign lock kept from being written
  int Failed = 0;   // changed objects whose writing failed
  bool Succeeded() const { return Reading == lrOK && Refused == 0 && Failed == 0; }
};

// The pass over the file's objects (or the selection's), in one archive step. Save writes the
// changed attributes into an object and answers whether anything changed.
TBulkChangeResult WriteGrfAttributes(const TGrfAttrEditSite& Site, const Ref<IGrfFile>& File,
                                     const Ref<ISelectFile>& Selection,
                                     const std::function<bool(const Ref<IGrfObject>& Obj)>& Save);
// The text that says a pass failed; empty for a pass that succeeded.
std::string BulkChangeFailureText(const TBulkChangeResult& Result);

class TfrmGrfAttributes : public TxForm {
  Q_OBJECT
public:
  TfrmGrfAttributes(QWidget* Owner, TGrfAttrEditSite Site, const Ref<IGrfAttrServices>& Services,
                    const Ref<IGrfFile>& File);
  ~TfrmGrfAttributes() override;

  // True when the user confirmed with "Provést" and every changed object was written.
  static bool Execute(const TGrfAttrEditSite& Site, const Ref<IGrfAttrServices>& Services,
                      const std::string& DatabaseName, const std::string& TableName, const std::string& Password);

  TGrfAttributesFrame* Frame() const { return FFrame; }
  QStatusBar* StatusBar() const { return FStatus; }
  QPushButton* PerformBtn() const { return FPerform; }
  bool UsedSelectFile() const { return FUsedSelectFile; }
  int NonGrfLockRecCount() const { return FNonGrfLockRecCount; }
  const TBulkChangeResult& Result() const { return FResult; }

  // Loads the objects' attributes when the user agrees; asked once the dialog is on the screen,
  // so that the question stands over it.
  void FormShow();
  void AfterShow() override { FormShow(); }
  bool ModalResultOk(int ModalResult) override;
  void sbtPerformClick();

private:
  void UpdateStatus();
  std::string Filter();
  TReadResult LoadAttributes(int& Total);
  void LoadDefaults();

  TGrfAttrEditSite FSite;
  Ref<IGrfFile> FGrfFile;
  TJivFullName FFile;
  Ref<ISelectFile> FSelection;
  bool FUsedSelectFile = false;
  int FNonGrfLockRecCount = 0;
  TBulkChangeResult FResult;
  bool FPerformed = false;
  TGrfAttributesFrame* FFrame = nullptr;
  QStatusBar* FStatus = nullptr;
  QPushButton* FPerform = nullptr;
};

}  // namespace korvi
