#pragma once
// The dialog "Nastavení grafických atributů" of the group editing mode: the graphic attribute
// frame over the selected members of a group, loaded from all of them (several at once as one
// multi-edit), and "Provést" writing the edited attributes into each of them in place; "Návrat"
// changes nothing. The frame is the one the program installs (SetDefAttrFrameFactory).

#include <memory>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "objects/T_GrfObject.h"
#include "ui/T_xForm.h"

class QLabel;
class QPushButton;
class QStatusBar;

namespace korvi {

class IDefAttrFrame;

class TObjAttributesDlg : public TxForm {
  Q_OBJECT
public:
  explicit TObjAttributesDlg(QWidget* Owner = nullptr);
  ~TObjAttributesDlg() override;

  // Edits the attributes of the objects (of the table's palette); true when "Provést" wrote them.
  // Without an installed frame nothing is shown and the answer is false.
  static bool Execute(const TJivFullName& Table, const std::vector<Ref<IGrfObject>>& Objs);

  void Setup(const TJivFullName& Table, const std::vector<Ref<IGrfObject>>& Objs);
  // The objects' attributes in the frame (done when the dialog is shown).
  void LoadFrame();
  // "Provést": every object receives the edited attributes.
  void Perform();

  IDefAttrFrame* Frame() const { return FFrame.get(); }
  QPushButton* PerformBtn() const { return FPerformBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }

protected:
  void showEvent(QShowEvent* Event) override;

private:
  std::unique_ptr<IDefAttrFrame> FFrame;
  std::vector<Ref<IGrfObject>> FObjs;
  QStatusBar* FStatus = nullptr;
  QPushButton* FPerformBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  bool FLoaded = false;
};

}  // namespace korvi
