#pragma once
// The identification window's page of a reference object: its file, kind, level, specif, number
// and label ("Obecné"), and who created and last changed it and when ("Historie"), read-only.

#include <QLineEdit>

#include "modes/Fr_Ident.h"
#include "objects/T_MapObject.h"

class QDateEdit;
class QTabWidget;
class QTimeEdit;

namespace korvi {

class TTWIdent;

class TRefIdentFrame : public TIdentFrame {
public:
  explicit TRefIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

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

private:
  Ref<IGrfObject> FGrfObj;
};

// Registers the page for the layer kind with the window (false: removes it).
void RegisterRefIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
