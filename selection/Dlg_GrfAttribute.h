#pragma once
// TGrfAttributeDlg: edits the graphic attributes of one object that carries a set of style
// attributes for another dialog (the attributes that objects it creates will get). The graphic
// attributes frame is limited to the object's own kind, and "Použít" writes what changed back.

#include <string>

#include "objects/attributes/T_GrfAttributesFrame.h"
#include "ui/T_xForm.h"

class QPushButton;
class QStatusBar;

namespace korvi {

class TGrfAttributeDlg : public TxForm {
  Q_OBJECT
public:
  TGrfAttributeDlg(QWidget* Owner, const Ref<IGrfAttrServices>& Services, const std::string& DatabaseName,
                   const std::string& TableName, bool StyleDef, const Ref<IMapObject>& Obj);
  ~TGrfAttributeDlg() override;

  // True when the user applied a change to Obj; a non-graphic object is refused with the error box.
  static bool Execute(const Ref<IGrfAttrServices>& Services, const std::string& DatabaseName,
                      const std::string& TableName, bool StyleDef, const Ref<IMapObject>& Obj);

  TGrfAttributesFrame* Frame() const { return FFrame; }
  QStatusBar* StatusBar() const { return FStatus; }
  QPushButton* ApplyBtn() const { return FApply; }
  void sbtApplyClick();

private:
  void FormShow();
  void UpdateStatus();

  Ref<IGrfObject> FObj;
  TGrfAttributesFrame* FFrame = nullptr;
  QStatusBar* FStatus = nullptr;
  QPushButton* FApply = nullptr;
};

}  // namespace korvi
