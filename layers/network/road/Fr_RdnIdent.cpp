#include "layers/network/road/Fr_RdnIdent.h"

#include <QFormLayout>

#include "base/R_Conv.h"
#include "layers/network/road/S_LayerRdn.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/T_GrfObject.h"
#include "mapview/I_MapViewMgrs.h"

namespace korvi {

namespace {

QLineEdit* ReadOnlyRdnEdit(QWidget* Parent, const char* Name) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

TLayerRdn* RdnLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerRdn*>(layers->GetLayer(ltRdn).get()) : nullptr;
}

QString Metres(double Value) { return QString::fromStdString(FormatNumber(Value, 0, false) + " m"); }

}  // namespace

TRdnIdentFrame::TRdnIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  NameEdi = ReadOnlyRdnEdit(page, "NameEdi");
  RoadEdi = ReadOnlyRdnEdit(page, "RoadEdi");
  JunctionsEdi = ReadOnlyRdnEdit(page, "JunctionsEdi");
  LengthEdi = ReadOnlyRdnEdit(page, "LengthEdi");
  form->addRow(QString::fromUtf8("Název"), NameEdi);
  form->addRow(QString::fromUtf8("Silnice"), RoadEdi);
  form->addRow(QString::fromUtf8("Uzly"), JunctionsEdi);
  form->addRow(QString::fromUtf8("Délka"), LengthEdi);
  AddPage(page);
}

void TRdnIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Silniční síť"));
  for (QLineEdit* e : {NameEdi, RoadEdi, JunctionsEdi, LengthEdi}) e->clear();
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  TLayerRdn* layer = RdnLayer();
  if (!obj || !layer) return;
  NameEdi->setText(QString::fromStdString(layer->ObjectName(obj)));
  const TGrfIdt idt = obj->Idt();
  if (idt.Level == 1) {
    TRoadLapRec rec;
    TRoadLap lap;
    RoadLapSet(std::atoi(obj->GetAppData("Junction1").c_str()), std::atoi(obj->GetAppData("Junction2").c_str()), lap);
    rec = layer->RoadlapRec(lap);
    RoadEdi->setText(QString::fromStdString(rec.RoadNumber + " (" + RoadClassCaption(rec.RoadClass) + ")"));
    JunctionsEdi->setText(QString::fromStdString(RoadLapToStr(lap)));
    LengthEdi->setText(Metres(rec.Length));
  } else if (idt.Level == 2) {
    const std::string road = IdtToRoadNumber(idt);
    RoadEdi->setText(QString::fromStdString(road));
    LengthEdi->setText(Metres(layer->RoadLength(road, rlTotal)));
  } else if (idt.Level == 3) {
    const TJunctionRec rec = layer->JunctionRec(std::atoi(obj->GetAppData("JunctionNumber").c_str()));
    RoadEdi->setText(QString::fromStdString(rec.MainRoadNumber +
                                            (rec.SecondRoadNumber.empty() ? "" : " x " + rec.SecondRoadNumber)));
    JunctionsEdi->setText(QString::fromStdString(JunctionCharacterCaption(rec.JunctionCharacter)));
  }
}

TTWIdent* RdnIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

void RegisterRdnIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltRdn, Register ? &IdentFrameClass<TRdnIdentFrame> : nullptr);
}

}  // namespace korvi
