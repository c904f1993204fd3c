#pragma once
// The identification window's page of a map-base element: its file, its level with the group
// path, its element kind and its design-file kind, read-only.

#include <QLineEdit>

#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

class TDigIdentFrame : public TIdentFrame {
public:
  explicit TDigIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QLineEdit* edtFile = nullptr;
  QLineEdit* edtLevelName = nullptr;
  QLineEdit* edtKindName = nullptr;
  QLineEdit* edtDgnKindName = nullptr;
};

// Registers the page for the layer kind with the window (none: removes it).
void RegisterDigIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
