#pragma once
// The identification window's page of a lighting device: its inventory number, the names of its
// device, pole and acquisition types, street, cadastral area and position, all read-only.

#include <QLabel>
#include <QLineEdit>

#include "mapview/I_MapServices.h"
#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

class TLgtIdentFrame : public TIdentFrame {
public:
  explicit TLgtIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QLineEdit* edtInventoryNumber = nullptr;
  QLineEdit* edtDescDeviceType = nullptr;
  QLineEdit* edtDescPoleType = nullptr;
  QLineEdit* edtDescAcquisitionType = nullptr;
  QLineEdit* edtStreetName = nullptr;
  QLineEdit* edtCadName = nullptr;
  QLineEdit* edtCoord = nullptr;
};

// Registers the page for the lighting devices with the window (Register false: removes it).
void RegisterLgtIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
