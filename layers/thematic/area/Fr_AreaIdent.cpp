#include "layers/thematic/area/Fr_AreaIdent.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QToolBar>
#include <QToolButton>

#include "layers/thematic/area/S_LayerArea.h"
#include "layers/thematic/area/S_LayerSec.h"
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

namespace {
// The regions, districts and municipalities give their sizes in square kilometres.
bool InKilometres(TLayerType Kind) { return Kind == ltReg || Kind == ltTws || Kind == ltVlg; }
}  // namespace

TAreaIdentFrame::TAreaIdentFrame(TLayerType Kind, QWidget* Parent) : TIdentFrame(Parent), FKind(Kind) {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  const bool cad = Kind == ltCad;
  const bool km = InKilometres(Kind);
  const bool sec = Kind == ltSec;
  edtName = ReadOnlyEdit(page, "edtName", cad ? "Název katastru" : km ? "Název kraje" : sec ? "Název oblasti" : "");
  form->addRow(QString::fromUtf8("Název"), edtName);
  if (cad) {
    edtOldNumber = ReadOnlyEdit(page, "edtOldNumber", "Původní číslo");
    edtNumber = ReadOnlyEdit(page, "edtNumber", "Pořadové číslo grafického objektu");
    form->addRow(QString::fromUtf8("Původní č."), edtOldNumber);
    form->addRow(QString::fromUtf8("Číslo"), edtNumber);
  } else if (Kind == ltDst) {
    edtWard = ReadOnlyEdit(page, "edtWard", "Správní obvod");
    edtNumber = ReadOnlyEdit(page, "edtNumber", "Pořadové číslo grafického objektu");
    form->addRow(QString::fromUtf8("Obvod"), edtWard);
    form->addRow(QString::fromUtf8("Poř. číslo"), edtNumber);
  } else if (sec) {
    edtNumber = ReadOnlyEdit(page, "edtNumber", "Číslo obalsti");
    form->addRow(QString::fromUtf8("Číslo"), edtNumber);
    // The area's own commands, for holders of the edit right while identifying.
    auto* bar = new QToolBar(page);
    auto button = [bar](const char* Name, const char* Text, const char* Hint) {
      auto* b = new QToolButton(bar);
      b->setObjectName(Name);
      b->setText(QString::fromUtf8(Text));
      b->setToolTip(QString::fromUtf8(Hint));
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
      bar->addWidget(b);
      return b;
    };
    mniRename = button("mniRename", "Přejmenovat", "Přejmenovat oblast");
    bar->addSeparator();
    mniEdit = button("mniEdit", "Editovat", "Editovat oblast");
    form->addRow(bar);
    connect(mniRename, &QToolButton::clicked, this, [this] { RenameClick(); });
    connect(mniEdit, &QToolButton::clicked, this, [this] { EditClick(); });
  } else if (km) {
    if (Kind == ltVlg) {
      edtStatute = ReadOnlyEdit(page, "edtStatute", "");
      lblEMO = new QLabel(QString::fromUtf8("obec s pověřeným obecním úřadem"), page);
      lblEMO->setObjectName("lblEMO");
      auto* statuteRow = new QWidget(page);
      auto* h = new QHBoxLayout(statuteRow);
      h->setContentsMargins(0, 0, 0, 0);
      h->addWidget(edtStatute, 1);
      h->addWidget(lblEMO);
      form->addRow(QString::fromUtf8("Statut"), statuteRow);
    }
    edtNumber = ReadOnlyEdit(page, "edtNumber", "Číslo kraje");
    form->addRow(QString::fromUtf8("Číslo"), edtNumber);
  }
  edtSize = ReadOnlyEdit(page, "edtSize",
                         cad ? "Plošná výměra katastru" : km ? "Plošná výměra kraje" : sec ? "Plošná výměra oblasti" : "");
  auto* sizeRow = new QWidget(page);
  auto* h = new QHBoxLayout(sizeRow);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(edtSize, 1);
  h->addWidget(new QLabel(QString::fromUtf8(km ? "[km²]" : "[m²]"), sizeRow));
  form->addRow(QString::fromUtf8("Výměra"), sizeRow);
  AddPage(page);
}

void TAreaIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  const TAreaMember* m = AreaMemberOf(FKind);
  if (HeadPnl && m) HeadPnl->setText(QString::fromUtf8(m->ElementName));
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  for (QLineEdit* e : {edtName, edtSize, edtNumber, edtOldNumber, edtWard, edtStatute})
    if (e) e->clear();
  if (lblEMO) lblEMO->setVisible(false);
  if (!obj) return;
  const bool km = InKilometres(FKind);
  edtSize->setText(Grouped(km ? obj->AreaSize() / 1000000 : obj->AreaSize(), 2));
  // An area of influence carries its name as its label and its number in its identity.
  if (FKind == ltSec) {
    FObj = obj;
    edtName->setText(QString::fromStdString(obj->GetLabelText(0)));
    edtNumber->setText(Grouped(obj->Number(), 0));
    Ref<IMapOMD> omd = ViewOMD();
    const bool on = SecHasEditRight() && omd && omd->GetIsFirst(omIdent);
    mniRename->setVisible(on);
    mniEdit->setVisible(on);
    return;
  }
  if (FKind != ltCad && FKind != ltDst && !km) {
    edtName->setText(QString::fromStdString(obj->GetLabelText(0)));
    return;
  }
  const std::int32_t number = obj->Number();
  edtNumber->setText(Grouped(number, 0));
  Ref<TLayerArea> layer = AreaLayer(FKind);
  if (FKind == ltReg || FKind == ltTws) {
    edtName->setText(QString::fromStdString(obj->GetLabelText(0)));
    return;
  }
  if (!layer) return;
  const TAreaRec rec = layer->GetData(number);
  if (FKind == ltVlg) {
    // The municipality's record names it and tells its statute.
    if (HeadPnl && rec.EC) HeadPnl->setText(QString::fromUtf8("Obec s rozšířenou působností"));
    edtName->setText(QString::fromStdString(rec.Name));
    edtStatute->setText(QString::fromUtf8(rec.Town ? "město" : "obec"));
    lblEMO->setVisible(rec.EMO);
    return;
  }
  edtName->setText(QString::fromStdString(layer->GetName(number, "")));
  if (FKind == ltCad) edtOldNumber->setText(Grouped(rec.OldNumber, 0));
  if (FKind == ltDst) edtWard->setText(QString::fromStdString(layer->GetWardName(rec.Ward, "")));
}

void TAreaIdentFrame::RenameClick() {
  Ref<TLayerArea> layer = AreaLayer(ltSec);
  if (!layer || !FObj) return;
  const std::int32_t number = FObj->Number();
  SecRename(*layer, number);
  const std::string name = layer->GetName(number, "");
  FObj->SetAppData("Name", name);
  edtName->setText(QString::fromStdString(name));
}

void TAreaIdentFrame::EditClick() {
  Ref<TLayerArea> layer = AreaLayer(ltSec);
  if (layer && FObj) SecEditation(*layer, FObj->Number());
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
      case ltReg:
        make = [](QWidget* P) -> TIdentFrame* { return new TAreaIdentFrame(ltReg, P); };
        break;
      case ltTws:
        make = [](QWidget* P) -> TIdentFrame* { return new TAreaIdentFrame(ltTws, P); };
        break;
      case ltVlg:
        make = [](QWidget* P) -> TIdentFrame* { return new TAreaIdentFrame(ltVlg, P); };
        break;
      case ltDst:
        make = [](QWidget* P) -> TIdentFrame* { return new TAreaIdentFrame(ltDst, P); };
        break;
      case ltSec:
        make = [](QWidget* P) -> TIdentFrame* { return new TAreaIdentFrame(ltSec, P); };
        break;
      default:
        return;
    }
  }
  Window.SetLayerFrame(Kind, make);
}

}  // namespace korvi
