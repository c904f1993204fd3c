#pragma once
// A page for the identification window that serves any layer: the object's kind in the heading
// and its own information lines beneath. A layer without a page of its own registers this one.

#include <QPlainTextEdit>

#include "modes/Fr_Ident.h"

namespace korvi {

class TFrIdentInfo : public TIdentFrame {
public:
  explicit TFrIdentInfo(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;

  QPlainTextEdit* InfoMemo = nullptr;
};

}  // namespace korvi
