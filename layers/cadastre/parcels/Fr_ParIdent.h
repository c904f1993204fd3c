#pragma once
// The identification window's page of a parcel: its cadastral area, parcel number, register id
// and size in square metres, all read-only.

#include <QLineEdit>

#include "mapview/I_MapServices.h"
#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

class TParIdentFrame : public TIdentFrame {
public:
  explicit TParIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QLineEdit* edtCadastre = nullptr;
  QLineEdit* edtNumber = nullptr;
  QLineEdit* edtIskn = nullptr;
  QLineEdit* edtSize = nullptr;
};

// Registers the page for the parcel layer with the window (Register false: removes it).
void RegisterParIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
