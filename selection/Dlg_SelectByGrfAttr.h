#pragma once
// TfrmSelectByGrfAttr: selects the objects of the active graphic file whose graphic attributes
// equal the values the user changed in the graphic attributes frame (texts match as patterns).
// The condition only narrows the read to the changed kinds; the attributes themselves are the
// objects' own and are compared object by object.

#include <string>

#include "objects/attributes/T_GrfAttributesFrame.h"
#include "selection/R_FoundSet.h"
#include "ui/T_xForm.h"

class QPushButton;
class QStatusBar;

namespace korvi {

// "*" stands for any run of characters and "?" for one, over the whole value, letter case aside.
bool GrfAttrTextMatches(const std::string& Pattern, const std::string& Value);
// The attribute test of one object: every changed entry of its kind matches the object's value.
bool GrfAttrMatches(const Ref<IGrfObject>& Obj, const TObjChangeGrfAttrs& Attrs);
// "source.Kind in (2,3)": the changed kinds, in the naming of the joined and SQL reads.
std::string GrfAttrSelectFilter(TDroKinds Kinds);
// Fills Found (bound to the active file) with the matching objects of the active file, each with
// the clip value 1. The reading's result.
TReadResult CollectByGrfAttr(const TSelectSite& Site, const TObjChangeGrfAttrs& Attrs, TDroKinds Kinds,
                             const Ref<ISelectFile>& Found);

class TfrmSelectByGrfAttr : public TxForm {
  Q_OBJECT
public:
  TfrmSelectByGrfAttr(QWidget* Owner, TSelectSite Site, const Ref<IGrfAttrServices>& Services);
  ~TfrmSelectByGrfAttr() override;

  // Without an active file or the frame's services nothing is shown.
  static void Execute(const TSelectSite& Site, const Ref<IGrfAttrServices>& Services);

  const TSetOperationRadios& Radios() const { return FRadios; }
  TGrfAttributesFrame* Frame() const { return FFrame; }
  QStatusBar* StatusBar() const { return FStatus; }
  void sbtOKClick();

private:
  void FormShow();
  void UpdateStatus();

  TSelectSite FSite;
  TSetOperationRadios FRadios;
  TGrfAttributesFrame* FFrame = nullptr;
  QStatusBar* FStatus = nullptr;
};

}  // namespace korvi
