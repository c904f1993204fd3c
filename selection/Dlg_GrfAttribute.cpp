#include "selection/Dlg_GrfAttribute.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "objects/R_GrfAttr.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "rtl/Exceptions.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

TGrfAttributeDlg::TGrfAttributeDlg(QWidget* Owner, const Ref<IGrfAttrServices>& Services,
                                   const std::string& DatabaseName, const std::string& TableName, bool StyleDef,
                                   const Ref<IMapObject>& Obj)
    : TxForm(Owner), FObj(QueryInterface<IGrfObject>(Obj)) {
  if (!FObj) throw EMsg("Objekt nastavení atributů stylu není grafický objekt.");
  setObjectName("GrfAttributeDlg");
  setWindowTitle(QString::fromUtf8("Nastavení atributů stylu"));
  resize(420, 520);
  auto* lay = new QVBoxLayout(this);
  FFrame = new TGrfAttributesFrame(this, Services);
  FFrame->setObjectName("GrfAttributesFrame");
  FFrame->SetLayerType(ltGrf);
  FFrame->SetDatabaseName(DatabaseName);
  FFrame->SetTableName(TableName);
  FFrame->SetStyleDefinition(StyleDef);
  AttachPreviewFrame(FFrame);
  lay->addWidget(FFrame, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setObjectName("pnlButtons");
  buttons->addStretch(1);
  FApply = new QPushButton(QString::fromUtf8("Použít"), this);
  FApply->setObjectName("sbtApply");
  auto* cancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  cancel->setObjectName("sbtCancel");
  // Return belongs to the attribute tree, where it opens and ends the editors.
  FApply->setAutoDefault(false);
  cancel->setAutoDefault(false);
  buttons->addWidget(FApply);
  buttons->addWidget(cancel);
  lay->addLayout(buttons);
  FStatus = new QStatusBar(this);
  FStatus->setObjectName("stbAttributes");
  FStatus->setSizeGripEnabled(false);
  lay->addWidget(FStatus);
  connect(FApply, &QPushButton::clicked, this, [this] { sbtApplyClick(); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  FFrame->OnEdited = [this](PVirtualNode, int) { UpdateStatus(); };
  FFrame->OnFocusChange = [this](PVirtualNode) { UpdateStatus(); };
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) FFrame->LoadConfiguration(dyn, FormStorage().Section());
  FormShow();
}

TGrfAttributeDlg::~TGrfAttributeDlg() {
  if (Ref<IMapCfgStorage> dyn = MapCfgDyn()) FFrame->SaveConfiguration(dyn, FormStorage().Section());
}

void TGrfAttributeDlg::FormShow() {
  FFrame->BeginUpdate();
  FFrame->SetEditKinds(KindBit(FObj->Kind()));
  FFrame->LoadAttrFromObject(FObj);
  UpdateStatus();
  FFrame->EndUpdate();
}

void TGrfAttributeDlg::UpdateStatus() { FStatus->showMessage(QString::fromStdString(FFrame->StatusText())); }

void TGrfAttributeDlg::sbtApplyClick() {
  bool changed = false;
  FFrame->SaveAttrToObject(FObj, changed);
  SetModalResult(changed ? mrOk : mrCancel);
}

bool TGrfAttributeDlg::Execute(const Ref<IGrfAttrServices>& Services, const std::string& DatabaseName,
                               const std::string& TableName, bool StyleDef, const Ref<IMapObject>& Obj) {
  if (!Services) return false;
  return TxForm::ExecuteInstance(
      [&]() -> TxForm* { return new TGrfAttributeDlg(MainForm(), Services, DatabaseName, TableName, StyleDef, Obj); },
      "TGrfAttributeDlg");
}

}  // namespace korvi
