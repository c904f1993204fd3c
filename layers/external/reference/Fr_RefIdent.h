#pragma once
// The identification window's page of a reference object: its file, kind, level, specif, number
// and label ("Obecné"), who created and last changed it and when ("Historie") and its description
// ("Popis"), read-only; its toolbar opens the object's external database rows (one button for one
// link, a submenu of the links otherwise), its documents, and copies it.

#include <QLineEdit>

#include "modes/Fr_Ident.h"
#include "objects/T_MapObject.h"

class QAction;
class QDateEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTimeEdit;

namespace korvi {

class TTWIdent;

class TRefIdentFrame : public TIdentFrame {
public:
  explicit TRefIdentFrame(QWidget* Parent = nullptr);
  void Activate() override;
  void Update(const Ref<IMapObject>& MapObject) override;
  // The object's link at Index (0 for the single button) noted in its application data under
  // "ExtDbLinkIndex", then its row shown by the reference layer.
  void ExtDbShow(int Index);
  void DocumentsShowClick();

  Ref<IGrfObject> GrfObj() const { return FGrfObj; }

  QTabWidget* PageControl = nullptr;
  QLineEdit* TableNameEdi = nullptr;
  QLineEdit* KindEdi = nullptr;
  QLineEdit* LevelEdi = nullptr;
  QLineEdit* SpecifEdi = nullptr;
  QLineEdit* NumberEdi = nullptr;
  QLineEdit* LabelEdi = nullptr;
  QLineEdit* CreationUserEdi = nullptr;
  QDateEdit* dedCreationTime = nullptr;
  QTimeEdit* tedCreationTime = nullptr;
  QLineEdit* UpdateUserEdi = nullptr;
  QDateEdit* dedUpdateTime = nullptr;
  QTimeEdit* tedUpdateTime = nullptr;
  QPlainTextEdit* InfoEdi = nullptr;
  QAction* ExtDbBtn = nullptr;
  QAction* ExtDbMenuBtn = nullptr;
  QMenu* ExtDbMenu = nullptr;
  QAction* DocumentsBtn = nullptr;
  QAction* CopyBtn = nullptr;

private:
  Ref<IGrfObject> FGrfObj;
};

// Registers the page for the layer kind with the window (false: removes it).
void RegisterRefIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
