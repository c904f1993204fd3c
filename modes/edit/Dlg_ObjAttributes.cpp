// The graphic attributes of the selected members of a group, edited at once.
#include "modes/edit/Dlg_ObjAttributes.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "objects/R_GrfAttr.h"
#include "objects/dialogs/Dlg_DefAttr.h"
#include "ui/I_MapInterface.h"

namespace korvi {

TObjAttributesDlg::TObjAttributesDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("ObjAttributesDlg");
  setWindowTitle(QString::fromUtf8("Nastavení grafických atributů"));
  resize(420, 520);
  auto* main = new QVBoxLayout(this);
  FFrame = NewDefAttrFrame(this);
  if (FFrame) main->addWidget(FFrame->Widget(), 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FPerformBtn = new QPushButton(QString::fromUtf8("Provést"), this);
  FPerformBtn->setObjectName("sbtPerform");
  FCancelBtn = new QPushButton(QString::fromUtf8("Návrat"), this);
  FCancelBtn->setObjectName("sbtCancel");
  buttons->addWidget(FPerformBtn);
  buttons->addWidget(FCancelBtn);
  main->addLayout(buttons);
  FStatus = new QStatusBar(this);
  FStatus->setObjectName("stbAttributes");
  main->addWidget(FStatus);
  connect(FPerformBtn, &QPushButton::clicked, this, [this] {
    Perform();
    SetModalResult(mrOk);
  });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TObjAttributesDlg::~TObjAttributesDlg() = default;

bool TObjAttributesDlg::Execute(const TJivFullName& Table, const std::vector<Ref<IGrfObject>>& Objs) {
  if (!DefAttrFrameAvailable() || Objs.empty()) return false;
  TObjAttributesDlg dlg(MainForm());
  if (!dlg.Frame()) return false;
  dlg.Setup(Table, Objs);
  return dlg.ShowModalEx();
}

void TObjAttributesDlg::Setup(const TJivFullName& Table, const std::vector<Ref<IGrfObject>>& Objs) {
  FObjs = Objs;
  if (FFrame) FFrame->SetFile(Table.DatabaseName, Table.TableName, Table.Password);
  FLoaded = false;
}

void TObjAttributesDlg::LoadFrame() {
  if (!FFrame) return;
  FFrame->BeginUpdate();
  try {
    TDroKinds kinds = 0;
    for (const Ref<IGrfObject>& o : FObjs)
      if (o && o->Kind() <= 15) kinds |= KindBit(o->Kind());
    FFrame->SetEditKinds(kinds);
    FFrame->SetMultiEditing(FObjs.size() > 1);
    for (const Ref<IGrfObject>& o : FObjs)
      if (o) FFrame->LoadAttrFromObject(o);
  } catch (...) {
    FFrame->EndUpdate();
    throw;
  }
  FFrame->EndUpdate();
  FLoaded = true;
}

void TObjAttributesDlg::Perform() {
  if (!FFrame) return;
  if (!FLoaded) LoadFrame();
  for (const Ref<IGrfObject>& o : FObjs)
    if (o) FFrame->SaveAttrToObject(o);
}

void TObjAttributesDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (!FLoaded) LoadFrame();
}

}  // namespace korvi
