#include "layers/network/Fr_StnIdent.h"

#include <QFormLayout>
#include <QFrame>
#include <QVBoxLayout>

#include <cmath>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/T_StreetNet.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/Tw_Ident.h"
#include "objects/T_GrfObject.h"
#include "rtl/SysUtils.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

namespace {

QString IdnQ(const std::string& S) { return QString::fromStdString(S); }

// Application data that should hold an integer; anything else is the object's fault, reported to
// the identification window, which shows the error instead of the page.
std::int32_t IdnAppInt(const Ref<IGrfObject>& Obj, const char* Name) {
  const std::string text = Obj ? Obj->GetAppData(Name) : std::string();
  std::int32_t value = 0;
  if (!TryStrToInt(Trim(text), value))
    throw EConvertError("'" + text + "' není platná celočíselná hodnota (" + Name + ")");
  return value;
}

QLineEdit* IdnField(QWidget* Parent, const char* Name) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

QAction* IdnTool(QToolBar* Bar, const char* Name, const char* Hint) {
  QAction* a = Bar->addAction(QString::fromUtf8(Hint));
  a->setObjectName(Name);
  a->setToolTip(QString::fromUtf8(Hint));
  return a;
}

QString IdnRounded(double Value) { return QString::number(std::llround(Value)); }

}  // namespace

std::string StnShowCategory(int CommunicationClass) {
  switch (CommunicationClass) {
    case 0: return "Nezařazeno";
    case 1: case 2: return "Dálnice";
    case 3: case 4: case 5: return "Silnice";
    case 6: case 7: case 8: case 9: case 13: return "Místní komunikace";
    case 10: case 11: case 12: return "Účelová komunikace";
  }
  // A class the register does not know shows its number.
  return std::to_string(CommunicationClass);
}

TStnIdentFrame::TStnIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  setObjectName("TStnIdentFrame");
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Uliční síť"));

  tlbLab = new QToolBar(this);
  tlbLab->setObjectName("tlbLab");
  tlbLab->setToolButtonStyle(Qt::ToolButtonTextOnly);
  SelectBtn = IdnTool(tlbLab, "SelectBtn", "Vybrat");
  SelectBtn->setCheckable(true);
  CopyBtn = IdnTool(tlbLab, "CopyBtn", "Kopírovat");
  tlbLab->addSeparator();
  ShowBtn = IdnTool(tlbLab, "ShowBtn", "Prohlížení databáze");
  EditBtn = IdnTool(tlbLab, "EditBtn", "Editace databáze");
  tlbLab->addSeparator();
  DocumentsShowBtn = IdnTool(tlbLab, "DocumentsShowBtn", "Prohlížení dokumentace úseku");
  DocumentsEditBtn = IdnTool(tlbLab, "DocumentsEditBtn", "Editace dokumentace");
  DocStreetBtn = IdnTool(tlbLab, "DocStreetBtn", "Prohlížení dokumentace ulice");
  tlbLab->addSeparator();
  AutoCreateBtn = IdnTool(tlbLab, "AutoCreateBtn", "Automatická tvorba podle uličního úseku");
  // The vector layer offers no automatic creation along a lap: the command stays hidden.
  AutoCreateBtn->setVisible(false);
  AutoCreateBtn->setEnabled(false);
  connect(SelectBtn, &QAction::triggered, this, [this] { SelectBtnClick(); });
  connect(ShowBtn, &QAction::triggered, this, [this] { ShowBtnClick(); });
  connect(EditBtn, &QAction::triggered, this, [this] { EditBtnClick(); });
  connect(DocumentsShowBtn, &QAction::triggered, this, [this] { DocumentsShowBtnClick(); });
  connect(DocumentsEditBtn, &QAction::triggered, this, [this] { DocumentsEditBtnClick(); });
  connect(DocStreetBtn, &QAction::triggered, this, [this] { DocStreetBtnClick(); });
  Actions = {SelectBtn, ShowBtn, EditBtn, DocumentsShowBtn, DocumentsEditBtn, DocStreetBtn};

  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");

  StreetLapSht = new QWidget(PageControl);
  StreetLapSht->setObjectName("StreetLapSht");
  auto* lap = new QFormLayout(StreetLapSht);
  StreetLapNameEdi = IdnField(StreetLapSht, "StreetLapNameEdi");
  Crossing1Edi = IdnField(StreetLapSht, "Crossing1Edi");
  Crossing2Edi = IdnField(StreetLapSht, "Crossing2Edi");
  auto* crossings = new QWidget(StreetLapSht);
  auto* row = new QHBoxLayout(crossings);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(Crossing1Edi);
  row->addWidget(new QLabel(QString::fromUtf8("•"), crossings));
  row->addWidget(Crossing2Edi);
  CommunicationClassEdi = IdnField(StreetLapSht, "CommunicationClassEdi");
  CommunicationNumberEdi = IdnField(StreetLapSht, "CommunicationNumberEdi");
  LengthEdi = IdnField(StreetLapSht, "LengthEdi");
  auto* length = new QWidget(StreetLapSht);
  auto* lrow = new QHBoxLayout(length);
  lrow->setContentsMargins(0, 0, 0, 0);
  lrow->addWidget(LengthEdi);
  lrow->addWidget(new QLabel("m", length));
  GidEdi = IdnField(StreetLapSht, "GidEdi");
  CategoryEdi = IdnField(StreetLapSht, "CategoryEdi");
  edtRoadMgr = IdnField(StreetLapSht, "edtRoadMgr");
  FunctionalClassEdi = IdnField(StreetLapSht, "FunctionalClassEdi");
  lap->addRow(QString::fromUtf8("Číslo"), crossings);
  lap->addRow(QString::fromUtf8("Název"), StreetLapNameEdi);
  lap->addRow(QString::fromUtf8("Třída komunikace"), CommunicationClassEdi);
  lap->addRow(QString::fromUtf8("Číslo silnice / komunikace"), CommunicationNumberEdi);
  lap->addRow(QString::fromUtf8("Délka úseku"), length);
  lap->addRow(QString::fromUtf8("ID "), GidEdi);
  lap->addRow(QString::fromUtf8("Kategorie"), CategoryEdi);
  lap->addRow(QString::fromUtf8("Správce vozovky"), edtRoadMgr);
  lap->addRow(QString::fromUtf8("Funkční třída"), FunctionalClassEdi);
  auto* sep = new QFrame(StreetLapSht);
  sep->setObjectName("sepInfo");
  sep->setFrameShape(QFrame::HLine);
  sepInfo = sep;
  lap->addRow(sepInfo);
  lblInfo = new QLabel(QString::fromUtf8("Informace k edici vrstvy"), StreetLapSht);
  lblInfo->setObjectName("lblInfo");
  edtInfo = IdnField(StreetLapSht, "edtInfo");
  lap->addRow(lblInfo, edtInfo);
  PageControl->addWidget(StreetLapSht);

  CrossingSht = new QWidget(PageControl);
  CrossingSht->setObjectName("CrossingSht");
  auto* cro = new QFormLayout(CrossingSht);
  CrossingNumberEdi = IdnField(CrossingSht, "CrossingNumberEdi");
  CrossingNameEdi = IdnField(CrossingSht, "CrossingNameEdi");
  TypEdi = IdnField(CrossingSht, "TypEdi");
  cro->addRow(QString::fromUtf8("Číslo křižovatky"), CrossingNumberEdi);
  cro->addRow(QString::fromUtf8("Název"), CrossingNameEdi);
  cro->addRow(QString::fromUtf8("Typ"), TypEdi);
  PageControl->addWidget(CrossingSht);

  StreetSht = new QWidget(PageControl);
  StreetSht->setObjectName("StreetSht");
  auto* str = new QFormLayout(StreetSht);
  StreetNameEdi = IdnField(StreetSht, "StreetNameEdi");
  StreetNumberEdi = IdnField(StreetSht, "StreetNumberEdi");
  StreetInventoryLengthEdi = IdnField(StreetSht, "StreetInventoryLengthEdi");
  StreetTotalLengthEdi = IdnField(StreetSht, "StreetTotalLengthEdi");
  StreetMapLengthEdi = IdnField(StreetSht, "StreetMapLengthEdi");
  str->addRow(QString::fromUtf8("Název"), StreetNameEdi);
  str->addRow(QString::fromUtf8("Číslo"), StreetNumberEdi);
  for (auto [edit, caption] : {std::pair{StreetInventoryLengthEdi, "Inventární délka"},
                               std::pair{StreetTotalLengthEdi, "Celková délka"},
                               std::pair{StreetMapLengthEdi, "Mapová délka"}}) {
    auto* w = new QWidget(StreetSht);
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 0);
    r->addWidget(edit);
    r->addWidget(new QLabel("[m]", w));
    str->addRow(QString::fromUtf8(caption), w);
  }
  PageControl->addWidget(StreetSht);

  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    layout->insertWidget(1, tlbLab);
    layout->insertWidget(2, PageControl);
  }
}

bool TStnIdentFrame::IdentFirst() {
  const Ref<IMapOMD> omd = ViewOMD();
  return omd && omd->GetIsFirst(omIdent);
}

bool TStnIdentFrame::AnyDoc(const TGrfIdt& Idt) { return StnAnyDoc(Idt); }

void TStnIdentFrame::SetSelected(bool Value) {
  SelectBtn->setChecked(Value);
  SelectBtn->setText(QString::fromUtf8(Value ? "Vybráno" : "Vybrat"));
}

void TStnIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  const Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  const Ref<ILayerStnRegister> stn = StnRegister();
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  FIdt = MapObject ? MapObject->Idt() : TGrfIdt{};
  const bool docsModule = StnModule(StnModuleDocuments);
  const bool editModule = StnModule(StnModuleStnEdit);
  const bool first = IdentFirst();
  switch (FIdt.Level) {
    case 1: {
      if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Úsek uliční sítě"));
      PageControl->setCurrentWidget(StreetLapSht);
      FLap = TStreetLap{IdnAppInt(obj, "Crossing1"), IdnAppInt(obj, "Crossing2")};
      StreetLapNameEdi->setText(texts ? IdnQ(texts->StreetLapName(FLap, true)) : QString());
      Crossing1Edi->setText(QString::number(FLap.Crossing1));
      Crossing2Edi->setText(QString::number(FLap.Crossing2));
      GidEdi->setText(obj ? QString::number(obj->Gid()) : QString());
      const std::int32_t cls = IdnAppInt(obj, "CommunicationClass");
      CategoryEdi->setText(IdnQ(StnShowCategory(cls)));
      CommunicationClassEdi->setText(IdnQ(cls >= 0 ? CodeName(CommunicationClassNames, unsigned(cls)) : std::to_string(cls)));
      CommunicationNumberEdi->setText(obj ? IdnQ(obj->GetAppData("CommunicationNumber")) : QString());
      const Ref<IStreetLapFile> laps = stn ? stn->StreetLapFile(false) : nullptr;
      TStreetLapRec rec;
      const bool read = laps && laps->ReadStreetlap(FLap, rec);
      edtRoadMgr->setText(read && texts ? IdnQ(texts->Provider(rec.Provider.Drive, "")) : QString());
      FunctionalClassEdi->setText(read ? IdnQ(CodeName(FunctionalClassNames, rec.FunctionalClass)) : QString());
      LengthEdi->setText(obj ? IdnRounded(obj->LineLength()) : QString());
      SelectBtn->setVisible(true);
      SetSelected(stn && stn->StreetLapIsSelected(FLap));
      const bool editors = stn && stn->HasStreetEditors();
      ShowBtn->setVisible(editors && StnHasRight("Tools\\Stn\\ShowStreetlap"));
      EditBtn->setVisible(editors && editModule && StnHasRight("Tools\\Stn\\EditStreetlap"));
      EditBtn->setEnabled(EditBtn->isVisible() && first);
      DocStreetBtn->setVisible(docsModule && StnHasRight("Tools\\Stn\\DocumentsShow"));
      if (DocStreetBtn->isVisible()) {
        const std::int32_t street = read ? rec.StreetNumber : 0;
        DocStreetBtn->setEnabled(street != 0 && AnyDoc(StreetDocIdt(street)));
      }
      // The lap table's comment tells the users what to know before editing the network.
      const std::string info = laps ? laps->FetchTableInfo().Comment : std::string();
      sepInfo->setVisible(!info.empty());
      lblInfo->setVisible(!info.empty());
      edtInfo->setVisible(!info.empty());
      edtInfo->setText(IdnQ(info));
      break;
    }
    case 2: {
      if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Ulice"));
      PageControl->setCurrentWidget(StreetSht);
      FLap = TStreetLap{};
      const std::int32_t number = FIdt.Number;
      StreetNameEdi->setText(obj ? IdnQ(obj->GetLabelText(0)) : QString());
      StreetNumberEdi->setText(QString::number(number));
      StreetInventoryLengthEdi->setText(texts ? IdnRounded(texts->StreetLength(number, slInventory)) : QString());
      StreetTotalLengthEdi->setText(texts ? IdnRounded(texts->StreetLength(number, slTotal)) : QString());
      StreetMapLengthEdi->setText(texts ? IdnRounded(texts->StreetLength(number, slMap)) : QString());
      SelectBtn->setVisible(true);
      SetSelected(stn && stn->StreetIsSelected(number));
      const bool editors = stn && stn->HasStreetEditors();
      ShowBtn->setVisible(editors && StnHasRight("Tools\\Stn\\ShowStreet"));
      EditBtn->setVisible(editors && editModule && StnHasRight("Tools\\Stn\\EditStreet"));
      EditBtn->setEnabled(EditBtn->isVisible() && first);
      DocStreetBtn->setVisible(false);
      break;
    }
    case 3: {
      if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Křižovatka uliční sítě"));
      PageControl->setCurrentWidget(CrossingSht);
      FLap = TStreetLap{0, IdnAppInt(obj, "CrossingNumber")};
      const std::int32_t number = FLap.Crossing2;
      const Ref<ICrossingFile> crossings = stn ? stn->CrossingFile(false) : nullptr;
      TCrossingRec rec;
      const bool read = crossings && crossings->ReadCrossing(number, rec);
      TypEdi->setText(read ? IdnQ(CodeName(CrossingTypeNames, rec.CrossingType)) : QString());
      CrossingNameEdi->setText(texts ? IdnQ(texts->CrossingName(number, cncBoth)) : QString());
      CrossingNumberEdi->setText(QString::number(number));
      SelectBtn->setVisible(true);
      SetSelected(stn && stn->CrossingIsSelected(number));
      ShowBtn->setVisible(StnHasRight("Tools\\Stn\\ShowCrossing"));
      EditBtn->setVisible(editModule && StnHasRight("Tools\\Stn\\EditCrossing"));
      EditBtn->setEnabled(EditBtn->isVisible() && first);
      DocStreetBtn->setVisible(false);
      break;
    }
    default:
      WriteLog(mtErr, "TStnIdentFrame: Unexcepted level");
      return;
  }
  // The vector layer's copy command, when the program has one.
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
  QAction* copy = gui ? gui->FindAction("A_Copy") : nullptr;
  CopyBtn->setVisible(copy != nullptr);
  if (copy) {
    CopyBtn->disconnect();
    connect(CopyBtn, &QAction::triggered, copy, &QAction::trigger);
  }
  DocumentsShowBtn->setVisible(docsModule && StnHasRight("Tools\\Stn\\DocumentsShow"));
  DocumentsShowBtn->setEnabled(DocumentsShowBtn->isVisible() && AnyDoc(FIdt));
  DocumentsEditBtn->setVisible(editModule && docsModule && StnHasRight("Tools\\Stn\\DocumentsEdit"));
  DocumentsEditBtn->setEnabled(DocumentsEditBtn->isVisible() && first);
}

void TStnIdentFrame::SelectBtnClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  if (!stn) return;
  // The button's own check has already flipped; the selection follows what it showed before.
  const bool was = !SelectBtn->isChecked();
  bool done = false;
  switch (FIdt.Level) {
    case 1: done = was ? stn->StreetLapDeselect(FLap) : stn->StreetLapSelect(FLap); break;
    case 2: done = was ? stn->StreetDeselect(FIdt.Number) : stn->StreetSelect(FIdt.Number); break;
    case 3: done = was ? stn->CrossingDeselect(FLap.Crossing2) : stn->CrossingSelect(FLap.Crossing2); break;
    default: break;
  }
  // A change that did not happen leaves the mark as it was.
  SetSelected(done ? !was : was);
}

void TStnIdentFrame::ShowBtnClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  if (!stn) return;
  switch (FIdt.Level) {
    case 1: stn->EditStreetLap(FLap, false); break;
    case 2: stn->EditStreet(FIdt.Number, false); break;
    case 3: stn->EditCrossing(FLap.Crossing2, false); break;
    default: break;
  }
}

void TStnIdentFrame::EditBtnClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  if (!stn) return;
  switch (FIdt.Level) {
    case 1: stn->EditStreetLap(FLap, true); break;
    case 2: stn->EditStreet(FIdt.Number, true); break;
    case 3: stn->EditCrossing(FLap.Crossing2, true); break;
    default: break;
  }
}

void TStnIdentFrame::DocumentsShowBtnClick() {
  if (const Ref<ILayerStnRegister> stn = StnRegister()) stn->DocumentsEdit(FIdt, false);
}

void TStnIdentFrame::DocStreetBtnClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  const Ref<IStreetLapFile> laps = stn ? stn->StreetLapFile(false) : nullptr;
  TStreetLapRec rec;
  if (!laps || !laps->ReadStreetlap(FLap, rec) || rec.StreetNumber == 0) return;
  stn->DocumentsEdit(StreetDocIdt(rec.StreetNumber), false);
}

void TStnIdentFrame::DocumentsEditBtnClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  if (!stn) return;
  stn->DocumentsEdit(FIdt, true);
  DocumentsShowBtn->setEnabled(DocumentsShowBtn->isVisible() && AnyDoc(FIdt));
}

void RegisterStnIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltStn, Register ? &IdentFrameClass<TStnIdentFrame> : nullptr);
}

void EnsureStnIdentFrame() {
  const Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* w = gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr)
    if (!w->GetLayerFrame(ltStn)) RegisterStnIdentFrame(*w, true);
}

void RegisterStnIdentFrame(bool Register) {
  const Ref<IViewGUI> gui = ViewGUIMgr();
  if (auto* w = gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr)
    RegisterStnIdentFrame(*w, Register);
}

}  // namespace korvi
