#include "layers/cadastre/parcels/Fr_ParIdent.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include "layers/cadastre/parcels/S_LayerPar.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/Tw_Ident.h"
#include "objects/T_GrfObject.h"

namespace korvi {

namespace {

QLineEdit* ReadOnlyEdit(QWidget* Parent, const char* Name, const char* Hint) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  if (*Hint) e->setToolTip(QString::fromUtf8(Hint));
  return e;
}

Ref<TLayerPar> ParLayer() {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  return layers ? QueryInterface<TLayerPar>(layers->GetLayer(ltPar)) : nullptr;
}

}  // namespace

TParIdentFrame::TParIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  edtCadastre = ReadOnlyEdit(page, "edtCadastre", "Katastrální území parcely");
  edtNumber = ReadOnlyEdit(page, "edtNumber", "Parcelní číslo");
  edtIskn = ReadOnlyEdit(page, "edtIskn", "Parcelní číslo evidence ISKN");
  edtSize = ReadOnlyEdit(page, "edtSize", "Plošná výměra parcely podle kresby");
  form->addRow(QString::fromUtf8("Katastr"), edtCadastre);
  form->addRow(QString::fromUtf8("Parcela"), edtNumber);
  form->addRow(QString::fromUtf8("ISKN"), edtIskn);
  auto* sizeRow = new QWidget(page);
  auto* h = new QHBoxLayout(sizeRow);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(edtSize, 1);
  h->addWidget(new QLabel(QString::fromUtf8("[m²]"), sizeRow));
  form->addRow(QString::fromUtf8("Výměra"), sizeRow);
  AddPage(page);
}

void TParIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Parcela"));
  for (QLineEdit* e : {edtCadastre, edtNumber, edtIskn, edtSize}) e->clear();
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  if (!obj) return;
  Ref<TLayerPar> layer = ParLayer();
  const tPlotID id = layer ? layer->GetPlotId(obj) : tPlotID{};
  if (layer) edtCadastre->setText(QString::fromStdString(layer->CadastralAreaName(id.CadNumber)));
  edtNumber->setText(QString::fromStdString(id.PlotNumber.ToString()));
  edtIskn->setText(QString::fromStdString(obj->GetAppData("ISKN_ID")));
  if (obj->Idt().Kind == 3) edtSize->setText(QLocale(QLocale::Czech).toString(obj->AreaSize(), 'f', 2));
}

void RegisterParIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltPar, Register ? CIdentFrame([](QWidget* P) -> TIdentFrame* { return new TParIdentFrame(P); })
                                       : CIdentFrame(nullptr));
}

}  // namespace korvi
