#include "layers/thematic/points/Fr_LgtIdent.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "layers/thematic/points/S_LayerLgt.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/Tw_Ident.h"
#include "objects/T_GrfObject.h"

namespace korvi {

namespace {

QString LgtQ(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

TLgtIdentFrame::TLgtIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  auto row = [&](const char* LabelName, const char* Caption, QLineEdit*& Edit, const char* EditName) {
    auto* l = new QLabel(QString::fromUtf8(Caption), page);
    l->setObjectName(LabelName);
    Edit = new QLineEdit(page);
    Edit->setObjectName(EditName);
    Edit->setReadOnly(true);
    form->addRow(l, Edit);
  };
  row("lblInventoryNumber", "Inventární číslo", edtInventoryNumber, "edtInventoryNumber");
  row("lblDescDeviceType", "Typ zařízení", edtDescDeviceType, "edtDescDeviceType");
  row("lblDescPoleType", "Typ stožáru", edtDescPoleType, "edtDescPoleType");
  row("lblDescAcquisitionType", "Typ pořízení", edtDescAcquisitionType, "edtDescAcquisitionType");
  row("lblStreetName", "Ulice", edtStreetName, "edtStreetName");
  row("lblCadName", "Katastr", edtCadName, "edtCadName");
  row("lblCoord", "Souřadnice", edtCoord, "edtCoord");
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    layout->addWidget(page);
    layout->addStretch(1);
  }
}

void TLgtIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Světelné zařízení"));
  for (QLineEdit* e : {edtInventoryNumber, edtDescDeviceType, edtDescPoleType, edtDescAcquisitionType, edtStreetName,
                       edtCadName, edtCoord})
    e->clear();
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  Ref<TLayerLgt> layer = layers ? QueryInterface<TLayerLgt>(layers->GetLayer(ltLgt)) : nullptr;
  if (!obj || !layer) return;
  const TLightingRec r = layer->GetData(obj->Number());
  edtInventoryNumber->setText(LgtQ(r.InventoryNumber));
  edtDescDeviceType->setText(LgtQ(layer->GetCodeText("DeviceType", r.DeviceType)));
  edtDescPoleType->setText(LgtQ(layer->GetCodeText("PoleType", r.PoleType)));
  edtDescAcquisitionType->setText(LgtQ(layer->GetCodeText("AcquisitionType", r.AcquisitionType)));
  edtStreetName->setText(LgtQ(r.StreetName + " (" + FormatNumber(r.StreetNumber, 3, false) + ")"));
  edtCadName->setText(LgtQ(r.CadName + " (" + FormatNumber(r.CadNumber, 3, false) + ")"));
  // The page always shows the position in millimetres of the national grid.
  edtCoord->setText(LgtQ(CoordToText(TMapCoordF{r.Coord.Y / 1000.0, r.Coord.X / 1000.0}, cfJTSKmm, "[%s, %s]")));
}

void RegisterLgtIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltLgt, Register ? CIdentFrame([](QWidget* P) -> TIdentFrame* { return new TLgtIdentFrame(P); })
                                       : CIdentFrame(nullptr));
}

}  // namespace korvi
