#include "layers/thematic/mapbase/Fr_DigIdent.h"

#include <QFormLayout>

#include "layers/thematic/mapbase/S_LayerDIG.h"
#include "modes/Tw_Ident.h"
#include "objects/T_GrfObject.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

namespace {

QLineEdit* ReadOnlyDigEdit(QWidget* Parent, const char* Name) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

}  // namespace

TDigIdentFrame::TDigIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  edtFile = ReadOnlyDigEdit(page, "edtFile");
  edtLevelName = ReadOnlyDigEdit(page, "edtLevelName");
  edtKindName = ReadOnlyDigEdit(page, "edtKindName");
  edtDgnKindName = ReadOnlyDigEdit(page, "edtDgnKindName");
  form->addRow(QString::fromUtf8("Soubor"), edtFile);
  form->addRow(QString::fromUtf8("Vrstva"), edtLevelName);
  form->addRow(QString::fromUtf8("Druh"), edtKindName);
  form->addRow(QString::fromUtf8("DGN"), edtDgnKindName);
  AddPage(page);
}

void TDigIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Mapový podklad"));
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  if (!obj) {
    edtFile->clear();
    edtLevelName->clear();
    edtKindName->clear();
    edtDgnKindName->clear();
    return;
  }
  edtFile->setText(QString::fromStdString(obj->Table().TableName));
  std::string level = "???";
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  if (auto* layer = layers ? dynamic_cast<TLayerDIG*>(layers->GetLayer(ltDig).get()) : nullptr)
    if (layer->Cfg()) level = layer->Cfg()->LevelName(obj->Idt().Level, "???", "\\", true, true);
  edtLevelName->setText(QString::fromStdString(level));
  edtKindName->setText(QString::fromStdString(obj->GetAppData("KindName")));
  edtDgnKindName->setText(QString::fromStdString(obj->GetAppData("DgnKindName")));
}

void RegisterDigIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltDig, Register ? &IdentFrameClass<TDigIdentFrame> : nullptr);
}

}  // namespace korvi
