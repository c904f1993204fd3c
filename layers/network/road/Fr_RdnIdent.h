#pragma once
// The identification page of the road network: the focused road lap, road or junction by its
// name, its road, its junctions and its length.

#include <QLineEdit>

#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

class TRdnIdentFrame : public TIdentFrame {
public:
  explicit TRdnIdentFrame(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QLineEdit *NameEdi = nullptr, *RoadEdi = nullptr, *JunctionsEdi = nullptr, *LengthEdi = nullptr;
};

// The identification window of the running program, when there is one.
TTWIdent* RdnIdentWindow();
void RegisterRdnIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
