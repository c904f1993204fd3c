#pragma once
// The identification window's page of an area of the area layers: its name, for the cadastral
// areas also the former and the own number, and its size in square metres, all read-only.

#include <QLabel>
#include <QLineEdit>

#include "mapview/I_MapServices.h"
#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

class TAreaIdentFrame : public TIdentFrame {
public:
  explicit TAreaIdentFrame(TLayerType Kind, QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QLineEdit* edtName = nullptr;
  QLineEdit* edtOldNumber = nullptr;  // the cadastral areas only
  QLineEdit* edtNumber = nullptr;     // the cadastral areas only
  QLineEdit* edtSize = nullptr;

private:
  TLayerType FKind;
};

// Registers the page for the layer kind with the window (Register false: removes it).
void RegisterAreaIdentFrame(TTWIdent& Window, TLayerType Kind, bool Register);

}  // namespace korvi
