#pragma once
// The identification window's page of an area of the area layers: its name, for the cadastral
// areas also the former and the own number, for the city districts the ward and the number, all
// with the size in square metres; for the regions, districts and municipalities the name, the
// number and the size in square kilometres, the municipalities also with their statute; for the
// areas of influence the name, the number and the size, with their renaming and shape editing.

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "mapview/I_MapServices.h"
#include "modes/Fr_Ident.h"
#include "objects/T_GrfObject.h"

namespace korvi {

class TTWIdent;

class TAreaIdentFrame : public TIdentFrame {
public:
  explicit TAreaIdentFrame(TLayerType Kind, QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QLineEdit* edtName = nullptr;
  QLineEdit* edtOldNumber = nullptr;  // the cadastral areas only
  QLineEdit* edtNumber = nullptr;     // not the water and green areas
  QLineEdit* edtWard = nullptr;       // the city districts only
  QLineEdit* edtStatute = nullptr;    // the municipalities only
  QLabel* lblEMO = nullptr;           // the municipalities only
  QLineEdit* edtSize = nullptr;
  QToolButton* mniRename = nullptr;  // the areas of influence only
  QToolButton* mniEdit = nullptr;

private:
  void RenameClick();
  void EditClick();
  TLayerType FKind;
  Ref<IGrfObject> FObj;  // the area of influence shown
};

// Registers the page for the layer kind with the window (Register false: removes it).
void RegisterAreaIdentFrame(TTWIdent& Window, TLayerType Kind, bool Register);

}  // namespace korvi
