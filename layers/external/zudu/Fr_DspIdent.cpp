#include "layers/external/zudu/Fr_DspIdent.h"

#include <QAction>
#include <QFormLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include <charconv>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/zudu/Br_Zudu.h"
#include "layers/external/zudu/Dlg_Zudu.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "modes/Tw_Ident.h"
#include "objects/T_GrfObject.h"
#include "rtl/DateTime.h"
#include "shell/layers/MapLayerMgr.h"
#include "shell/startup/MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QLineEdit* DspIdentEdit(QWidget* Parent, const char* Name) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

bool DspIdentRight(const char* KeyPath) {
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return !rights || rights->HasRight(KeyPath);
}

QString DspDateText(TDateTime Value) {
  return Value > 0 ? QString::fromStdString(DateToStr(Value)) : QString();
}

std::int32_t DspActionNumber(const std::string& Text) {
  std::int32_t n = 0;
  const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), n);
  return r.ec == std::errc() && r.ptr == Text.data() + Text.size() ? n : 0;
}

}  // namespace

TDspIdentFrame::TDspIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  setObjectName("TDspIdentFrame");
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  mniShowDat = ToolBar->addAction(QString::fromUtf8("Prohlížet"));
  mniShowDat->setObjectName("mniShowDat");
  mniShowDat->setToolTip(QString::fromUtf8("Prohlížet záznam akce ZUDU"));
  mniEditDat = ToolBar->addAction(QString::fromUtf8("Editovat"));
  mniEditDat->setObjectName("mniEditDat");
  mniEditDat->setToolTip(QString::fromUtf8("Editovat záznam akce ZUDU"));
  mniShowDoc = ToolBar->addAction(QString::fromUtf8("Dokumentace"));
  mniShowDoc->setObjectName("mniShowDoc");
  mniShowDoc->setToolTip(QString::fromUtf8("Prohlížet dokumentaci akce ZUDU"));
  mniEditDoc = ToolBar->addAction(QString::fromUtf8("Editovat dokumentaci"));
  mniEditDoc->setObjectName("mniEditDoc");
  mniEditDoc->setToolTip(QString::fromUtf8("Editovat dokumentaci akce ZUDU"));
  connect(mniShowDat, &QAction::triggered, this, [this] { ShowDat(); });
  connect(mniEditDat, &QAction::triggered, this, [this] { EditDat(); });
  connect(mniShowDoc, &QAction::triggered, this, [this] { ShowDoc(); });
  connect(mniEditDoc, &QAction::triggered, this, [this] { EditDoc(); });
  Actions = {mniShowDat, mniEditDat, mniShowDoc, mniEditDoc};

  auto* page = new QWidget(this);
  auto* form = new QFormLayout(page);
  const struct {
    QLineEdit** Edit;
    const char* Name;
    const char* Caption;
  } rows[] = {{&EdiLevel, "EdiLevel", "Vrstva"},
              {&EdiKind, "EdiKind", "Druh"},
              {&EdiAction, "EdiAction", "Číslo"},
              {&EdiEc, "EdiEc", "Evidenční číslo"},
              {&EdiNazev, "EdiNazev", "Název"},
              {&EdiRok, "EdiRok", "Rok"},
              {&EdiPorCis, "EdiPorCis", "Poř.č."},
              {&EdiArchCis, "EdiArchCis", "Arch.č."},
              {&EdiDatPrevzeti, "EdiDatPrevzeti", "Převzetí"},
              {&EdiDatRealizace, "EdiDatRealizace", "Realizace"},
              {&EdiInvestor, "EdiInvestor", "Investor "}};
  for (const auto& r : rows) {
    *r.Edit = DspIdentEdit(page, r.Name);
    form->addRow(QString::fromUtf8(r.Caption), *r.Edit);
  }
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    layout->insertWidget(1, ToolBar);
    layout->insertWidget(2, page);
  }
}

TLayerDsp* TDspIdentFrame::Layer() {
  if (FLayer) return FLayer;
  Ref<TMapInterface> reg = MapRegistry();
  Ref<TLayerMgr> layers = reg ? reg->As<TLayerMgr>(msLayers) : nullptr;
  return layers ? dynamic_cast<TLayerDsp*>(layers->GetLayer(ltDsp).get()) : nullptr;
}

void TDspIdentFrame::ShowRecord(const TZuduDatRec* Rec) {
  EdiEc->setText(Rec ? QString::fromStdString(Rec->Ec) : QString());
  EdiNazev->setText(Rec ? QString::fromStdString(Rec->Nazev) : QString::fromUtf8("???"));
  EdiRok->setText(QString::number(Rec ? Rec->Rok : 0));
  EdiPorCis->setText(QString::number(Rec ? Rec->PorCis : 0));
  EdiArchCis->setText(QString::number(Rec ? Rec->ArchCis : 0));
  EdiDatPrevzeti->setText(Rec ? DspDateText(Rec->DatumPrevzeti) : QString());
  EdiDatRealizace->setText(Rec ? DspDateText(Rec->DatumRealizace) : QString());
  EdiInvestor->setText(Rec ? QString::fromStdString(Rec->Investor) : QString());
}

void TDspIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Akce ZUDU"));
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  TLayerDsp* layer = Layer();
  FAction = obj ? DspActionNumber(obj->GetAppData(ZuduActionIdKey)) : 0;
  EdiAction->setText(QString::number(FAction));
  std::string level = "???";
  if (obj && layer && layer->Cfg()) level = layer->Cfg()->LevelName(obj->Level(), "???", true, true, "\\");
  EdiLevel->setText(QString::fromStdString(level));
  EdiKind->setText(obj ? QString::fromStdString(obj->GetAppData("KindName")) : QString());
  TZuduDatRec rec;
  const bool exists = FAction != 0 && layer && layer->ActionDatRead(FAction, rec);
  ShowRecord(exists ? &rec : nullptr);
  mniShowDat->setEnabled(exists);
  mniShowDat->setVisible(DspIdentRight(ZuduRightShowDat));
  mniEditDat->setVisible(DspIdentRight(ZuduRightEditDat));
  mniShowDoc->setEnabled(layer && layer->AnyDocument(FAction));
  mniShowDoc->setVisible(DspIdentRight(ZuduRightShowDoc));
  mniEditDoc->setVisible(DspIdentRight(ZuduRightEditDoc));
}

void TDspIdentFrame::ShowDoc() {
  if (mniShowDoc->isEnabled() && mniShowDoc->isVisible()) ExecuteDocuments(FAction, false);
}

void TDspIdentFrame::EditDoc() {
  if (!mniEditDoc->isVisible() || FAction == 0) return;
  ExecuteDocuments(FAction, true);
  TLayerDsp* layer = Layer();
  mniShowDoc->setEnabled(layer && layer->AnyDocument(FAction));
}

void TDspIdentFrame::ExecuteDocuments(std::int32_t Action, bool Editable) {
  if (TLayerDsp* layer = Layer()) layer->DocumentsBrowse(Action, Editable);
}

bool TDspIdentFrame::ExecuteRecord(TZuduDatRec& Rec, bool Edit) { return TfrmZudu::Execute(Layer(), Rec, Edit); }

void TDspIdentFrame::ShowError(const std::string& Text) { MessageError(Text); }

void TDspIdentFrame::ShowDat() {
  TLayerDsp* layer = Layer();
  TZuduDatRec rec;
  if (!layer || !layer->ActionDatRead(FAction, rec)) {
    ShowError("Záznam akce ZUDU nenalezen!");
    return;
  }
  ExecuteRecord(rec, false);
}

void TDspIdentFrame::EditDat() {
  TLayerDsp* layer = Layer();
  TZuduDatRec rec;
  if (!layer || !layer->ActionDatRead(FAction, rec)) {
    ShowError("Záznam akce ZUDU nenalezen!");
    return;
  }
  if (!ExecuteRecord(rec, true)) return;
  if (!layer->ActionDatWrite(rec)) {
    ShowError("Chyba zápisu záznamu akce Zudu !");
    return;
  }
  ShowRecord(&rec);
}

void RegisterDspIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltDsp, Register ? &IdentFrameClass<TDspIdentFrame> : nullptr);
}

}  // namespace korvi
