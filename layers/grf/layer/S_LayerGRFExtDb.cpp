// The external database links of the vector layer's objects: how many an object has, and the
// submenu of the identification page and the object tools that offers one item per link of the
// object at work, filled anew each time it opens.
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/codes/S_ObjLinkTableEdit.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "selection/Dlg_MaskViewer.h"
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
  // The file's table of external database links names the link's database, table and password.
  const std::string link = obj->GetTableExtDbLink(LinkIndex);
  Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(file->ObjectRead(LinkTableIdt(linDb)));
  const int at = links ? links->LinkIndex(link) : -1;
  if (at < 0) {
    ShowMessage(dtERR, "Externí databáze " + link + " není v tabulce propojení souboru " + WorkTableName());
    return;
  }
  std::string database = links->GetLinkDatabaseName(at);
  if (database.empty()) database = WorkDatabaseName();
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  TfrmMaskViewer::Execute("", jiv->DefaultSession(), database, links->GetLinkTableName(at), links->GetLinkPassword(at),
                          WorkFirstIdt(), obj, vmView, nullptr);
}

}  // namespace korvi
