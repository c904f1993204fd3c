// The external database links of the vector layer's objects: how many an object has, and the
// submenu of the identification page and the object tools that offers one item per link of the
// object at work, filled anew each time it opens.
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

#include "layers/grf/layer/S_LayerGRF.h"
#include "ui/R_Msg.h"

namespace korvi {

int TLayerGRF::ExternalDbCount(const std::string& TableName, const TGrfIdt& Idt) {
  Ref<IGrfFile> file = FGrfCfg ? FGrfCfg->GetFileReadCache(FGrfCfg->GetFileIndex(TableName)) : nullptr;
  if (!file || !file->ObjectExists(Idt)) return 0;
  std::string why;
  Ref<IGrfObject> obj = file->ObjectReadGrf(Idt, why);
  return obj ? obj->TableExtDbCount() : 0;
}

void TLayerGRF::ExternalDbPopup(QMenu* Menu) {
  if (!Menu) return;
  Menu->clear();
  FWork->WorkRefresh();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return;
  std::string why;
  Ref<IGrfObject> obj = file->ObjectReadGrf(WorkFirstIdt(), why);
  if (!obj) {
    // The reason stands in the menu itself, in red, where the user looked for the links.
    auto* item = new QWidgetAction(Menu);
    auto* label = new QLabel(QString::fromStdString(why), Menu);
    label->setStyleSheet("color: red");
    item->setDefaultWidget(label);
    item->setText(QString::fromStdString(why));
    item->setProperty("Error", true);
    Menu->addAction(item);
    return;
  }
  Ref<TLayerGRF> self(this);
  for (int i = 0; i < obj->TableExtDbCount(); ++i) {
    QAction* item = Menu->addAction(QString::fromStdString(obj->GetTableExtDbLink(i)));
    item->setData(i);
    QObject::connect(item, &QAction::triggered, Menu, [self, i] { self->ExternalDbShow(i); });
  }
}

void TLayerGRF::ExternalDbShow(int LinkIndex) {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaExternalDbShow, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return;
  Ref<IGrfObject> obj = file->ObjectReadGrf(WorkFirstIdt(), why);
  if (!obj) {
    ShowMessage(dtERR, why);
    return;
  }
  if (FAppInterface && !FAppInterface->AcceptObject(dbaExternalDbShow, obj, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  if (LinkIndex < 0 || LinkIndex >= obj->TableExtDbCount()) return;
  // The record viewer of linked databases is not part of this program yet.
  NotYet("Prohlížení externích databází – " + obj->GetTableExtDbLink(LinkIndex));
}

}  // namespace korvi
