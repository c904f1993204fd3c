#include "selection/Dlg_SelectByPlot.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "base/R_Polyline.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "selection/S_SelectFile.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace byplot {

const char* const PercentItems[] = {"každý zasažený",
                                    "když zasaženo alespoň 1% plochy",
                                    "když zasaženo alespoň 10% plochy",
                                    "když zasaženo alespoň 50% plochy",
                                    "když zasaženo alespoň 90% plochy",
                                    "když zasaženo alespoň 99% plochy",
                                    "když zasažena celá plocha"};

std::vector<std::uint16_t> FileLevels(const TSelectSite& Site) {
  std::vector<std::uint16_t> out;
  if (Ref<INVLevels> lv = Site.ActiveLevels ? Site.ActiveLevels() : nullptr)
    for (std::uint16_t n : lv->LevelOrder(lsGroupeNumber)) out.push_back(n);
  return out;
}

}  // namespace byplot

bool PlotShareTaken(int Index, double S) {
  switch (Index) {
    case 0: return S > 1e-9;
    case 1: return S >= 0.01;
    case 2: return S >= 0.1;
    case 3: return S >= 0.5;
    case 4: return S >= 0.9;
    case 5: return S >= 0.99;
    case 6: return S > 0.999999999;
    default: return false;
  }
}

const TGrfKinds& PlotReadKinds() {
  static const TGrfKinds kinds = {8, 7, 3, 5, 2, 9, 6, 4, 1};
  return kinds;
}

TPlotSelectResult SelectByPlots(const TPlotSelectSite& Site, TSetOperation Operation, int PercentIndex,
                                Ref<ISelectFile>& Found) {
  Found = nullptr;
  const Ref<ILayerPar> parcels = Site.Parcels ? Site.Parcels() : nullptr;
  if (!parcels) return TPlotSelectResult::NoGeometry;
  auto group = MakeRef<tObjGroup>();
  parcels->GetPlotSeleGroup(group, pmProgress, "Průběh operace");
  if (group->ObjectCount() == 0) return TPlotSelectResult::NoGeometry;

  const TSelectSite& s = Site.Select;
  Ref<ISelectFile> fs = NewFoundSet(s, s.Active);
  const std::vector<std::uint16_t> levels = byplot::FileLevels(s);
  const Ref<ISelectFile> current = s.Current ? s.Current() : nullptr;
  const bool conjunction = Operation == TSetOperation::Conjunction;
  Ref<IGrfFile> file;
  if (conjunction && current && current->Clipped()) {
    MapMsgWarning("Výběr objektů\\Ořez",
                  "Při průniku výběrů nebudou akceptovány původní informace o ořezu!<br>Všechny objekty budou "
                  "zastoupeny v plné velikosti.");
  } else {
    file = Site.ActiveFile ? Site.ActiveFile() : nullptr;
    if (!file) return TPlotSelectResult::NoActiveFile;
  }
  // An intersection reads the current selection's members, each with its share anew.
  const int count = group->ObjectCount();
  ProgressStart(pmProgress, count, "Vyběr dle parcel", "Chcete skutečně přerušit průběh?");
  TLines lines;
  const auto accept = [&](const Ref<IGrfObject>& Obj) {
    if (!Obj) return;
    const double share = Obj->InArea(lines);
    if (PlotShareTaken(PercentIndex, share)) fs->Insert(Obj->Idt(), share);
  };
  for (int i = 0; i < count; ++i) {
    Ref<IGrfObject> parcel = QueryInterface<IGrfObject>(group->Objects(i));
    lines = parcel ? parcel->BasicContour() : TLines{};
    if (!lines.empty()) {
      const TMapRectF rect = LinesRect(lines, 0);
      if (conjunction) {
        if (current) current->ReadObjectsRect(pmProgress, "Počítám průniky", PlotReadKinds(), levels, rect, TMapSpread{},
                                              accept);
      } else if (file) {
        file->ReadObjectsRect(pmProgress, "Počítám průniky", PlotReadKinds(), levels, roLevel, rect, "", TMapSpread{},
                              accept);
      }
    }
    ProgressIncrement(1);
    if (ProgressInterrupted()) {
      ProgressDone();
      return TPlotSelectResult::Aborted;
    }
  }
  ProgressDone();
  if (Operation == TSetOperation::Disjunction && current) fs->Disjunction(current);
  fs->SetClipped(true);
  Found = fs;
  return TPlotSelectResult::Done;
}

TSelectByPlotDlg::TSelectByPlotDlg(QWidget* Owner, TPlotSelectSite Site) : TxForm(Owner), FSite(std::move(Site)) {
  setObjectName("SelectByPlotDlg");
  setWindowTitle(QString::fromUtf8("Výběr dle průniku s vybranými parcelami"));
  auto* lay = new QVBoxLayout(this);
  FRadios = TSetOperationRadios::Make(this);
  lay->addWidget(FRadios.Panel);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QString::fromUtf8("Vybráno parcel :"), this), 0, 0);
  FPocetParcelLb = new QLabel("0", this);
  FPocetParcelLb->setObjectName("PocetParcelLb");
  grid->addWidget(FPocetParcelLb, 0, 1);
  FBrwPlotBtn = new QPushButton("...", this);
  FBrwPlotBtn->setObjectName("BrwPlotBtn");
  FBrwPlotBtn->setToolTip(QString::fromUtf8("Seznam parcel"));
  grid->addWidget(FBrwPlotBtn, 0, 2);
  grid->addWidget(new QLabel(QString::fromUtf8("Zařadit objekt"), this), 1, 0);
  FPercentEdi = new QComboBox(this);
  FPercentEdi->setObjectName("PercentEdi");
  for (const char* item : byplot::PercentItems) FPercentEdi->addItem(QString::fromUtf8(item));
  grid->addWidget(FPercentEdi, 1, 1, 1, 2);
  lay->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FOkBtn = new QPushButton(QString::fromUtf8("Ok"), this);
  FOkBtn->setObjectName("OkBtn");
  FOkBtn->setDefault(true);
  FCancelBtn = new QPushButton(QString::fromUtf8("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  lay->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FBrwPlotBtn, &QPushButton::clicked, this, [this] { BrwPlotBtnClick(); });

  const TSelectSite& s = FSite.Select;
  FRadios.EnableByCurrent(s.Current && s.Current() ? s.Current()->Count() : 0);
  int percent = 0;
  if (Ref<IMapCfgStorage> st = FormStorage().Storage()) percent = st->ReadInteger(FormStorage().Section(), "Percent", 0);
  FPercentEdi->setCurrentIndex(percent >= 0 && percent < FPercentEdi->count() ? percent : 0);
  FBrwPlotBtn->setEnabled(FSite.ModuleEnabled && FSite.ModuleEnabled(6) && FSite.HasRight &&
                          FSite.HasRight("Tools\\Par\\Plot"));
  UpdateCount();
}

void TSelectByPlotDlg::hideEvent(QHideEvent* Event) {
  if (Ref<IMapCfgStorage> st = FormStorage().Storage())
    st->WriteInteger(FormStorage().Section(), "Percent", FPercentEdi->currentIndex());
  TxForm::hideEvent(Event);
}

void TSelectByPlotDlg::UpdateCount() {
  const Ref<ILayerPar> parcels = FSite.Parcels ? FSite.Parcels() : nullptr;
  const Ref<ISelectPlotFile> plots = parcels ? parcels->GetSelectPlotFile() : nullptr;
  const int count = plots ? plots->Count() : 0;
  FPocetParcelLb->setText(QString::number(count));
  FOkBtn->setEnabled(count > 0);
}

void TSelectByPlotDlg::BrwPlotBtnClick() {
  if (const Ref<ILayerPar> parcels = FSite.Parcels ? FSite.Parcels() : nullptr) parcels->BrowserIsknPlot("", "");
  UpdateCount();
}

void TSelectByPlotDlg::OkBtnClick() {
  // Nothing is pressed twice while the parcels are read.
  const QList<QWidget*> held = {FOkBtn, FCancelBtn, FBrwPlotBtn, FPercentEdi, FRadios.Panel};
  std::vector<bool> was;
  for (QWidget* w : held) {
    was.push_back(w->isEnabled());
    w->setEnabled(false);
  }
  const auto release = [&] {
    for (int i = 0; i < held.size(); ++i) held[i]->setEnabled(was[static_cast<std::size_t>(i)]);
  };
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Ref<ISelectFile> found;
  const TPlotSelectResult r = SelectByPlots(FSite, FRadios.Operation(), FPercentEdi->currentIndex(), found);
  QApplication::restoreOverrideCursor();
  release();
  switch (r) {
    case TPlotSelectResult::NoGeometry:
      MessageError("Není zadáno grafické omezení parcelami!");
      return;
    case TPlotSelectResult::NoActiveFile:
    case TPlotSelectResult::Aborted:
      SetModalResult(mrCancel);
      return;
    case TPlotSelectResult::Done:
      break;
  }
  // Joined already: the common end only asks and applies.
  if (!ApplyFoundSet(FSite.Select, found, TSetOperation::New)) return;
  SetModalResult(mrOk);
}

void TSelectByPlotDlg::Execute(const TPlotSelectSite& Site) {
  if (!(Site.ModuleEnabled && Site.ModuleEnabled(6)) || !(Site.Parcels && Site.Parcels())) return;
  TxForm::ExecuteInstance([&]() -> TxForm* { return new TSelectByPlotDlg(MainForm(), Site); }, "TSelectByPlotDlg");
}

}  // namespace korvi
