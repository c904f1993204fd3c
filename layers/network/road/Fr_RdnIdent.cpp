#include "layers/network/road/Fr_RdnIdent.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/road/S_LayerRdn.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/T_GrfObject.h"
#include "rtl/SysUtils.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

namespace {

QLineEdit* RdnField(QWidget* Parent, const char* Name) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

QAction* RdnTool(QToolBar* Bar, const char* Name, const char* Hint) {
  QAction* a = Bar->addAction(QString::fromUtf8(Hint));
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  return a;
}

QWidget* RdnMetresRow(QWidget* Parent, QLineEdit* Edit) {
  auto* w = new QWidget(Parent);
  auto* r = new QHBoxLayout(w);
  r->setContentsMargins(0, 0, 0, 0);
  r->addWidget(Edit);
  r->addWidget(new QLabel("[m]", w));
  return w;
}

TLayerRdn* RdnLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerRdn*>(layers->GetLayer(ltRdn).get()) : nullptr;
}

// Application data that should hold a number; anything else counts as 0.
std::int32_t RdnAppInt(const Ref<IGrfObject>& Obj, const char* Name) {
  std::int32_t value = 0;
  return Obj && TryStrToInt(Trim(Obj->GetAppData(Name)), value) ? value : 0;
}

QString RdnRounded(double Value) { return QString::number(std::llround(Value)); }

}  // namespace

TRdnIdentFrame::TRdnIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  setObjectName("TRdnIdentFrame");
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Silniční síť"));
  tlbRdn = new QToolBar(this);
  tlbRdn->setObjectName("tlbRdn");
  tlbRdn->setToolButtonStyle(Qt::ToolButtonTextOnly);
  CopyBtn = RdnTool(tlbRdn, "CopyBtn", "Kopírovat");
  tlbRdn->addSeparator();
  ShowBtn = RdnTool(tlbRdn, "ShowBtn", "Prohlížení databáze");
  EditBtn = RdnTool(tlbRdn, "EditBtn", "Editace databáze");
  tlbRdn->addSeparator();
  DocumentsShowBtn = RdnTool(tlbRdn, "DocumentsShowBtn", "Prohlížení dokumentace");
  DocumentsEditBtn = RdnTool(tlbRdn, "DocumentsEditBtn", "Editace dokumentace");
  connect(ShowBtn, &QAction::triggered, this, [this] { ShowBtnClick(); });
  connect(EditBtn, &QAction::triggered, this, [this] { EditBtnClick(); });
  connect(DocumentsShowBtn, &QAction::triggered, this, [this] { DocumentsShowBtnClick(); });
  connect(DocumentsEditBtn, &QAction::triggered, this, [this] { DocumentsEditBtnClick(); });
  Actions = {ShowBtn, EditBtn, DocumentsShowBtn, DocumentsEditBtn};

  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");

  RoadLapSht = new QWidget(PageControl);
  RoadLapSht->setObjectName("RoadLapSht");
  auto* lap = new QFormLayout(RoadLapSht);
  LapNameEdi = RdnField(RoadLapSht, "LapNameEdi");
  LapNumberEdi = RdnField(RoadLapSht, "LapNumberEdi");
  LapClassEdi = RdnField(RoadLapSht, "LapClassEdi");
  LapLengthEdi = RdnField(RoadLapSht, "LapLengthEdi");
  lap->addRow(QString::fromUtf8("Úsek"), LapNameEdi);
  lap->addRow(QString::fromUtf8("Číslo"), LapNumberEdi);
  lap->addRow(QString::fromUtf8("Třída silnice"), LapClassEdi);
  lap->addRow(QString::fromUtf8("Délka úseku"), RdnMetresRow(RoadLapSht, LapLengthEdi));
  PageControl->addWidget(RoadLapSht);

  JunctionSht = new QWidget(PageControl);
  JunctionSht->setObjectName("JunctionSht");
  auto* jun = new QFormLayout(JunctionSht);
  JunctionNameEdi = RdnField(JunctionSht, "JunctionNameEdi");
  CharacterEdi = RdnField(JunctionSht, "CharacterEdi");
  jun->addRow(QString::fromUtf8("Uzel"), JunctionNameEdi);
  jun->addRow(QString::fromUtf8("Charakter"), CharacterEdi);
  PageControl->addWidget(JunctionSht);

  RoadSht = new QWidget(PageControl);
  RoadSht->setObjectName("RoadSht");
  auto* road = new QFormLayout(RoadSht);
  RoadNameEdi = RdnField(RoadSht, "RoadNameEdi");
  RoadClassEdi = RdnField(RoadSht, "RoadClassEdi");
  StatLengthEdi = RdnField(RoadSht, "StatLengthEdi");
  TotalLengthEdi = RdnField(RoadSht, "TotalLengthEdi");
  MapLengthEdi = RdnField(RoadSht, "MapLengthEdi");
  road->addRow(QString::fromUtf8("Silnice"), RoadNameEdi);
  road->addRow(QString::fromUtf8("Třída silnice"), RoadClassEdi);
  road->addRow(QString::fromUtf8("Délka staničení"), RdnMetresRow(RoadSht, StatLengthEdi));
  road->addRow(QString::fromUtf8("Celková délka"), RdnMetresRow(RoadSht, TotalLengthEdi));
  road->addRow(QString::fromUtf8("Mapová délka"), RdnMetresRow(RoadSht, MapLengthEdi));
  PageControl->addWidget(RoadSht);

  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    layout->insertWidget(1, tlbRdn);
    layout->insertWidget(2, PageControl);
  }
}

bool TRdnIdentFrame::AnyDoc() {
  TLayerRdn* layer = RdnLayer();
  const Ref<IjivManager> jiv = TablesJIV();
  if (!layer || !jiv) return false;
  TJivError error;
  const Ref<TDocumentLinkFile> docs =
      TDocumentLinkFile::Open(jiv->DefaultSession(), layer->DatabaseName(), RoadNetDocTableName, "", false, error);
  return docs && docs->AnyDoc(FIdt);
}

void TRdnIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  const Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  TLayerRdn* layer = RdnLayer();
  const TGrfIdt idt = MapObject ? MapObject->Idt() : TGrfIdt{};
  const Ref<IMapOMD> omd = ViewOMD();
  const bool first = omd && omd->GetIsFirst(omIdent);
  const bool editModule = StnModule(RdnModuleRdnEdit);
  const bool docsModule = StnModule(StnModuleDocuments);
  const char* show = nullptr;
  const char* edit = nullptr;
  switch (idt.Level) {
    case 1: {
      if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Úsek silniční sítě"));
      PageControl->setCurrentWidget(RoadLapSht);
      RoadLapSet(RdnAppInt(obj, "Junction1"), RdnAppInt(obj, "Junction2"), FLap);
      LapNameEdi->setText(layer ? QString::fromStdString(layer->RoadlapName(FLap, true)) : QString());
      LapNumberEdi->setText(obj ? QString::fromStdString(obj->GetAppData("Junction1") + " • " +
                                                         obj->GetAppData("Junction2"))
                                : QString());
      LapClassEdi->setText(QString::fromStdString(RoadClassCaption(unsigned(RdnAppInt(obj, "RoadClass")))));
      LapLengthEdi->setText(obj ? RdnRounded(obj->LineLength()) : QString());
      show = "Tools\\Rdn\\ShowRoadLap";
      edit = "Tools\\Rdn\\EditRoadLap";
      break;
    }
    case 2: {
      if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Silnice"));
      PageControl->setCurrentWidget(RoadSht);
      FRoad = obj ? obj->GetAppData("RoadNumber") : std::string();
      if (FRoad.empty()) FRoad = IdtToRoadNumber(idt);
      RoadNameEdi->setText(QString::fromStdString(FRoad));
      RoadClassEdi->setText(layer ? QString::fromStdString(RoadClassCaption(layer->RoadRec(FRoad).RoadClass)) : QString());
      for (auto [e, kind] : {std::pair{StatLengthEdi, rlStationing}, std::pair{TotalLengthEdi, rlTotal},
                             std::pair{MapLengthEdi, rlMap}})
        e->setText(layer ? RdnRounded(layer->RoadLength(FRoad, kind)) : QString());
      show = "Tools\\Rdn\\ShowRoad";
      edit = "Tools\\Rdn\\EditRoad";
      break;
    }
    case 3: {
      if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Uzel silniční sítě"));
      PageControl->setCurrentWidget(JunctionSht);
      FJunction = RdnAppInt(obj, "JunctionNumber");
      JunctionNameEdi->setText(layer ? QString::fromStdString(layer->JunctionName(FJunction, true)) : QString());
      CharacterEdi->setText(
          QString::fromStdString(JunctionCharacterCaption(unsigned(RdnAppInt(obj, "JunctionCharacter")))));
      show = "Tools\\Rdn\\ShowJunction";
      edit = "Tools\\Rdn\\EditJunction";
      break;
    }
    default:
      WriteLog(mtErr, "TRdnIdentFrame: Unexcepted level");
      return;
  }
  FIdt = idt;
  ShowBtn->setVisible(StnHasRight(show));
  EditBtn->setVisible(editModule && StnHasRight(edit) && first);
  // The vector layer's copy command, when the program has one.
  const Ref<TMapInterface> reg = MapRegistry();
  const Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  QAction* copy = gui ? gui->FindAction("A_Copy") : nullptr;
  CopyBtn->setVisible(copy != nullptr);
  if (copy) {
    CopyBtn->disconnect();
    connect(CopyBtn, &QAction::triggered, copy, &QAction::trigger);
  }
  DocumentsShowBtn->setVisible(docsModule && StnHasRight("Tools\\Rdn\\DocumentsShow"));
  DocumentsShowBtn->setEnabled(DocumentsShowBtn->isVisible() && AnyDoc());
  DocumentsEditBtn->setVisible(editModule && docsModule && StnHasRight("Tools\\Rdn\\DocumentsEdit") && first);
}

void TRdnIdentFrame::ShowBtnClick() {
  TLayerRdn* layer = RdnLayer();
  if (!layer) return;
  switch (FIdt.Level) {
    case 1: layer->EditRoadLap(FLap, false); break;
    case 2: layer->EditRoad(FRoad, false); break;
    case 3: layer->EditJunction(FJunction, false); break;
    default: break;
  }
}

void TRdnIdentFrame::EditBtnClick() {
  TLayerRdn* layer = RdnLayer();
  if (!layer) return;
  switch (FIdt.Level) {
    case 1: layer->EditRoadLap(FLap, true); break;
    case 2: layer->EditRoad(FRoad, true); break;
    case 3: layer->EditJunction(FJunction, true); break;
    default: break;
  }
}

void TRdnIdentFrame::DocumentsShowBtnClick() {
  if (TLayerRdn* layer = RdnLayer()) layer->DocumentsEdit(FIdt, false);
}

void TRdnIdentFrame::DocumentsEditBtnClick() {
  TLayerRdn* layer = RdnLayer();
  if (!layer) return;
  layer->DocumentsEdit(FIdt, true);
  DocumentsShowBtn->setEnabled(DocumentsShowBtn->isVisible() && AnyDoc());
}

TTWIdent* RdnIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

void RegisterRdnIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltRdn, Register ? &IdentFrameClass<TRdnIdentFrame> : nullptr);
}

}  // namespace korvi
