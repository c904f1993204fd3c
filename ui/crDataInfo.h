#pragma once
// The small map toolbar that credits the provider of the base map data and shows the provider's
// terms of use on a click.

#include <string>

#include "ui/I_MapToolBar.h"

class QLabel;
class QToolButton;

namespace korvi {

// The notice shown by the toolbar's button.
std::string DataInfoNotice();

class TtbDataInfo : public TMapToolBar {
public:
  explicit TtbDataInfo(QWidget* Owner = nullptr);

  void SetProperties() override;
  // The toolbar cannot be closed by the user.
  bool CloseQuery() override { return false; }
  void tbxInfoClick();

  QLabel* Label() const { return FLabel; }
  QToolButton* tbxInfo() const { return FInfo; }

private:
  QLabel* FLabel;
  QToolButton* FInfo;
};

}  // namespace korvi
