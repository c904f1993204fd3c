#pragma once
// The identification window's page of a map sheet: its name, kind and rectangle, read-only.

#include <QLineEdit>

#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

class TMSHIdentFrame : public TIdentFrame {
public:
  explicit TMSHIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QLineEdit* NameEdi = nullptr;
  QLineEdit* ScaleEdi = nullptr;
  QLineEdit* RectEdi = nullptr;
};

// Registers the page for the layer kind with the window (none: removes it).
void RegisterMshIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
