#include "layers/thematic/area/Fr_AreaIdent.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>

#include "layers/thematic/area/S_LayerArea.h"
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

// A number with thousands separators and the given decimals.
QString Grouped(double Value, int Decimals) { return QLocale(QLocale::Czech).toString(Value, 'f', Decimals); }

Ref<TLayerArea> AreaLayer(TLayerType Kind) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
  return layers ? QueryInterface<TLayerArea>(layers->GetLayer(Kind)) : nullptr;
}

}  // namespace

TAreaIdentFrame::TAreaIdentFrame(TLayerType Kind, QWidget* Parent) : TIdentFrame(Parent), FKind(Kind) {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  const bool cad = Kind == ltCad;
  edtName = ReadOnlyEdit(page, "edtName", cad ? "Název katastru" : "");
  form->addRow(QString::fromUtf8("Název"), edtName);
  if (cad) {
    edtOldNumber = ReadOnlyEdit(page, "edtOldNumber", "Původní číslo");
    edtNumber = ReadOnlyEdit(page, "edtNumber", "Pořadové číslo grafického objektu");
    form->addRow(QString::fromUtf8("Původní č."), edtOldNumber);
    form->addRow(QString::fromUtf8("Číslo"), edtNumber);
  }
  edtSize = ReadOnlyEdit(page, "edtSize", cad ? "Plošná výměra katastru" : "");
  auto* sizeRow = new QWidget(page);
  auto* h = new QHBoxLayout(sizeRow);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(edtSize, 1);
  h->addWidget(new QLabel(QString::fromUtf8("[m²]"), sizeRow));
  form->addRow(QString::fromUtf8("Výměra"), sizeRow);
  AddPage(page);
}

void TAreaIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  const TAreaMember* m = AreaMemberOf(FKind);
  if (HeadPnl && m) HeadPnl->setText(QString::fromUtf8(m->ElementName));
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  edtName->clear();
  edtSize->clear();
  if (edtNumber) edtNumber->clear();
  if (edtOldNumber) edtOldNumber->clear();
  if (!obj) return;
  edtSize->setText(Grouped(obj->AreaSize(), 2));
  if (FKind != ltCad) {
    edtName->setText(QString::fromStdString(obj->GetLabelText(0)));
    return;
  }
  const std::int32_t number = obj->Number();
  edtNumber->setText(Grouped(number, 0));
  if (Ref<TLayerArea> layer = AreaLayer(ltCad)) {
    edtName->setText(QString::fromStdString(layer->GetName(number, "")));
    edtOldNumber->setText(Grouped(layer->GetData(number).OldNumber, 0));
  }
}

void RegisterAreaIdentFrame(TTWIdent& Window, TLayerType Kind, bool Register) {
  CIdentFrame make = nullptr;
  if (Register) {
    switch (Kind) {
      case ltWtr:
        make = [](QWidget* P) -> TIdentFrame* { return new TAreaIdentFrame(ltWtr, P); };
        break;
      case ltGrn:
        make = [](QWidget* P) -> TIdentFrame* { return new TAreaIdentFrame(ltGrn, P); };
        break;
      case ltCad:
        make = [](QWidget* P) -> TIdentFrame* { return new TAreaIdentFrame(ltCad, P); };
        break;
      default:
        return;
    }
  }
  Window.SetLayerFrame(Kind, make);
}

}  // namespace korvi
