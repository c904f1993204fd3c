#pragma once
// The identification window's page of an address point: its number, cadastral area, descriptive
// number (its label names the kind), street, orientation number and position, all read-only.

#include <QLabel>
#include <QLineEdit>

#include "mapview/I_MapServices.h"
#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

class TAdrIdentFrame : public TIdentFrame {
public:
  explicit TAdrIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QLabel* lblDescriptiveNumber = nullptr;
  QLineEdit* edtID = nullptr;
  QLineEdit* edtCadName = nullptr;
  QLineEdit* edtDescriptiveNumber = nullptr;
  QLineEdit* edtStreetName = nullptr;
  QLineEdit* edtOrientationNumber = nullptr;
  QLineEdit* edtCoord = nullptr;
};

// Registers the page for the address points with the window (Register false: removes it).
void RegisterAdrIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
