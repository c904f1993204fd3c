#include "layers/thematic/mapsheets/Fr_MSHIdent.h"

#include <QFormLayout>

#include "base/R_CoordText.h"
#include "layers/thematic/mapsheets/T_ObjMapSheet.h"
#include "modes/Tw_Ident.h"

namespace korvi {

namespace {

QLineEdit* ReadOnlyMshEdit(QWidget* Parent, const char* Name, const char* Hint) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setToolTip(QString::fromUtf8(Hint));
  return e;
}

}  // namespace

TMSHIdentFrame::TMSHIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  NameEdi = ReadOnlyMshEdit(page, "NameEdi", "Název mapového listu");
  ScaleEdi = ReadOnlyMshEdit(page, "ScaleEdi", "Měřítko mapového listu");
  RectEdi = ReadOnlyMshEdit(page, "RectEdi", "Rozměr mapového listu");
  form->addRow(QString::fromUtf8("Název"), NameEdi);
  form->addRow(QString::fromUtf8("Měřítko"), ScaleEdi);
  form->addRow(QString::fromUtf8("Rozměr"), RectEdi);
  AddPage(page);
}

void TMSHIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Mapové listy"));
  Ref<IObjMapSheet> sheet = QueryInterface<IObjMapSheet>(MapObject);
  if (!sheet) {
    NameEdi->clear();
    ScaleEdi->clear();
    RectEdi->clear();
    return;
  }
  const TMapRectF r = sheet->MapSheetRect();
  NameEdi->setText(QString::fromStdString(sheet->GetLabelText(0)));
  ScaleEdi->setText(QString::fromUtf8(MapSheetScaleInfo(sheet->MapSheetRec().Scale).LongName));
  RectEdi->setText(QString::fromStdString(CoordToText(r.P1, cfJTSKcm, "[%s, %s]") + " - " +
                                          CoordToText(r.P2, cfJTSKcm, "[%s, %s]")));
}

void RegisterMshIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltMsh, Register ? &IdentFrameClass<TMSHIdentFrame> : nullptr);
}

}  // namespace korvi
