#include "layers/thematic/points/Fr_AdrIdent.h"

#include <QFormLayout>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "layers/thematic/points/S_LayerAdr.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/T_GrfObject.h"

namespace korvi {

namespace {

QLineEdit* AdrEdit(QWidget* Parent, const char* Name) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

TAdrIdentFrame::TAdrIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  auto row = [&](const char* LabelName, const char* Caption, QLineEdit*& Edit, const char* EditName) {
    auto* l = new QLabel(QString::fromUtf8(Caption), page);
    l->setObjectName(LabelName);
    Edit = AdrEdit(page, EditName);
    form->addRow(l, Edit);
    return l;
  };
  row("lblID", "Číslo adresního bodu", edtID, "edtID");
  row("lblCadName", "Katastr", edtCadName, "edtCadName");
  lblDescriptiveNumber = row("lblDescriptiveNumber", "Číslo popisné", edtDescriptiveNumber, "edtDescriptiveNumber");
  row("lblStreetName", "Ulice", edtStreetName, "edtStreetName");
  row("lblOrientationNumber", "Číslo orientační", edtOrientationNumber, "edtOrientationNumber");
  row("lblCoord", "Souřadnice", edtCoord, "edtCoord");
  AddPage(page);
}

void TAdrIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Adresa"));
  for (QLineEdit* e : {edtID, edtCadName, edtDescriptiveNumber, edtStreetName, edtOrientationNumber, edtCoord})
    e->clear();
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  Ref<TLayerAdr> layer = layers ? QueryInterface<TLayerAdr>(layers->GetLayer(ltAdr)) : nullptr;
  if (!obj || !layer) return;
  const TAddressRec r = layer->GetData(obj->Number());
  edtID->setText(QString::number(r.ID));
  edtCadName->setText(Q(r.CadName + " (" + FormatNumber(r.CadNumber, 3, false) + ")"));
  lblDescriptiveNumber->setText(Q("Číslo " + DNKindWord(r.Number.DNKind)));
  edtDescriptiveNumber->setText(Q(std::to_string(r.Number.DescriptiveNumber) + r.Number.DNSpecs));
  edtStreetName->setText(Q(r.StreetName + " (" + FormatNumber(r.StreetNumber, 3, false) + ")"));
  edtOrientationNumber->setText(Q(std::to_string(r.Number.OrientationNumber) + AdrLetterText(r.Number.ONSequence)));
  edtCoord->setText(Q(CoordToText(TMapCoordF{r.Coord.Y / 1000.0, r.Coord.X / 1000.0}, ObjCoordFormat(), "[%s, %s]")));
}

void RegisterAdrIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltAdr, Register ? CIdentFrame([](QWidget* P) -> TIdentFrame* { return new TAdrIdentFrame(P); })
                                       : CIdentFrame(nullptr));
}

}  // namespace korvi
