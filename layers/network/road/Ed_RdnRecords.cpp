#include "layers/network/road/Ed_RdnRecords.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "base/I_SysAdmin.h"
#include "base/R_Conv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/network/road/S_LayerRdn.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

QString RdnQ(const std::string& S) { return QString::fromStdString(S); }
QString RdnWhen(TDateTime T) { return T == 0 ? QString() : RdnQ(FormatDateTime("d.m.yyyy hh:nn:ss", T)); }
std::string RdnNum2(double V) { return FormatNumber(V, 2, true); }
// The sheets' lengths: whole metres written with three decimals.
std::string RdnMetres(double V) { return FormatNumber(std::round(V), 3, false) + " m"; }

QPlainTextEdit* RdnMemo(const char* Name) {
  auto* m = new QPlainTextEdit;
  m->setObjectName(Name);
  m->setReadOnly(true);
  return m;
}

// A field with its unit behind it.
QWidget* RdnWithUnit(QLineEdit* Edit, const char* Unit) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(Edit);
  row->addWidget(new QLabel(QString::fromUtf8(Unit), w));
  return w;
}

}  // namespace

std::string RdnShoulderLines(TLayerRdn* Layer, std::int32_t JunctionNumber) {
  std::string lines = "Ramena křižovatky: ";
  if (Layer)
    for (const TRoadLapInfo& s : Layer->JunctionShoulder(JunctionNumber))
      lines += "\n  " + s.RoadNumber + " (" + RoadLapToStr(s.RoadLap) + ")";
  return lines;
}

std::string RdnStreetLapLines(const TRoadLap& RoadLap) {
  const Ref<ILayerStnRegister> stn = StnRegister();
  const Ref<IStreetLapFile> laps = stn ? stn->StreetLapFile(false) : nullptr;
  if (!laps) return "Vrstva uliční sítě nenalezena!";
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  std::string lines = "Uliční úseky: ";
  for (const TStreetLapInfo& l : laps->RoadLapLaps(RoadLap)) {
    TStreetLapRec rec;
    if (!laps->ReadStreetlap(l.StreetLap, rec)) continue;
    lines += "\n" + std::to_string(l.StreetLap.Crossing1) + " - " + std::to_string(l.StreetLap.Crossing2) + " (" +
             FormatNumber(std::round(rec.Length), 3, false) + " m)" + (rec.StreetInventory ? " inv" : "") +
             (rec.StatInclude ? " stat" : "");
    lines += "\n    " + (texts ? texts->StreetLapName(l.StreetLap, true) : std::string());
  }
  const Ref<ILayerStnRoadLapLength> lengths = StnRoadLapLength();
  const auto length = [&](TStreetLengthType T) { return RdnMetres(lengths ? lengths->RoadLapLength(RoadLap, T) : 0.0); };
  lines += "\n\nInventární délka: " + length(slInventory) + "\nDélka staničení: " + length(slStationing) +
           "\nCelková délka: " + length(slTotal) + "\nMapová délka: " + length(slMap);
  return lines;
}

std::string RdnRoadLapLines(TLayerRdn* Layer, const std::string& RoadNumber) {
  std::string lines = "Úseky: ";
  if (!Layer) return lines;
  for (const TRoadLapInfo& l : Layer->RoadLaps(RoadNumber)) {
    const TRoadLapRec rec = Layer->RoadlapRec(l.RoadLap);
    lines += "\n" + std::to_string(l.RoadLap.Junction1) + " - " + std::to_string(l.RoadLap.Junction2) + " (" +
             FormatNumber(std::round(rec.Length), 3, false) + " m)" + (rec.StatInclude ? " stan" : "");
    lines += "\n    " + Layer->RoadlapName(l.RoadLap, false);
  }
  const auto length = [&](TRoadLengthType T) { return RdnMetres(Layer->RoadLength(RoadNumber, T)); };
  lines += "\n\nDélka staničení: " + length(rlStationing) + "\nCelková délka: " + length(rlTotal) +
           "\nMapová délka: " + length(rlMap);
  return lines;
}

// ---- what the three share ------------------------------------------------------------------------

TRdnRecordDlg::TRdnRecordDlg(const char* Name, const char* Caption, bool Edit, TLayerRdn* Layer, QWidget* Parent)
    : QDialog(Parent), FEdit(Edit), FLayer(Layer) {
  setObjectName(Name);
  setWindowTitle(QString::fromUtf8(Caption));
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget;
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl);
}

QLineEdit* TRdnRecordDlg::Field(const char* Name, const std::string& Text) {
  auto* e = new QLineEdit(RdnQ(Text));
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

void TRdnRecordDlg::Finish(const std::string& Comment, const THistoryRec& History) {
  IntersectionsEdi = RdnMemo("IntersectionsEdi");
  PageControl->addTab(IntersectionsEdi, QString::fromUtf8("Umístění"));
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int Page) {
    if (PageControl->widget(Page) == IntersectionsEdi) LocalizationShtShow();
  });
  CommentEdi = new QPlainTextEdit(RdnQ(Comment));
  CommentEdi->setObjectName("CommentEdi");
  CommentEdi->setReadOnly(!FEdit);
  PageControl->addTab(CommentEdi, QString::fromUtf8("Poznámky"));

  auto* sheet = new QWidget;
  sheet->setObjectName("HistorySht");
  auto* form = new QFormLayout(sheet);
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const auto user = [&](std::uint32_t U) { return sys && U != 0 ? sys->GetUserName(U) : std::string(); };
  CreationUserEdi = Field("CreationUserEdi", user(History.CreationUser));
  CreationTimeEdi = Field("CreationTimeEdi", {});
  CreationTimeEdi->setText(RdnWhen(History.CreationTime));
  UpdateUserEdi = Field("UpdateUserEdi", user(History.UpdateUser));
  UpdateTimeEdi = Field("UpdateTimeEdi", {});
  UpdateTimeEdi->setText(RdnWhen(History.UpdateTime));
  form->addRow(QString::fromUtf8("Založil"), CreationUserEdi);
  form->addRow(QString::fromUtf8("Datum založení"), CreationTimeEdi);
  form->addRow(QString::fromUtf8("Změnil"), UpdateUserEdi);
  form->addRow(QString::fromUtf8("Datum změny"), UpdateTimeEdi);
  PageControl->addTab(sheet, QString::fromUtf8("Historie"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OKBtn = new QPushButton(QString::fromUtf8("OK"));
  OKBtn->setObjectName("OKBtn");
  OKBtn->setVisible(FEdit);
  OKBtn->setDefault(FEdit);
  CancelBtn = new QPushButton(QString::fromUtf8("Návrat"));
  CancelBtn->setObjectName("CancelBtn");
  if (TAplikRes* res = AplikRes(); res && !FEdit) CancelBtn->setIcon(res->Images.Icon(3));
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
  PageControl->setCurrentIndex(0);
  resize(480, 340);
}

void TRdnRecordDlg::Accept(std::string& Comment, THistoryRec& History) {
  Comment = CommentEdi->toPlainText().toStdString();
  StnStampHistory(History, History.CreationTime == 0);
  accept();
}

void TRdnRecordDlg::ShowWarning(const std::string& Text) { MessageWarning(Text); }

TNetAreaLayers TRdnRecordDlg::AreaLayers() { return NetAreaLayers(); }

void TRdnRecordDlg::LocalizationShtShow() {
  if (FIntersections) return;
  const bool found = FillNetLocalization(IntersectionsEdi, LocalizationObject(), LocalizationPoint(),
                                         LocalizationError(), AreaLayers());
  // A junction without its drawing keeps its error line; a road or lap may be drawn meanwhile.
  FIntersections = found || LocalizationPoint();
}

// ---- the junction --------------------------------------------------------------------------------

TJunctionDlg::TJunctionDlg(const TJunctionRec& Rec, bool Edit, TLayerRdn* Layer, QWidget* Parent)
    : TRdnRecordDlg("JunctionDlg", "Uzel silniční sítě", Edit, Layer, Parent), FRec(Rec) {
  auto* main = new QWidget;
  main->setObjectName("MainSht");
  auto* form = new QFormLayout(main);
  NumberEdi = Field("NumberEdi", std::to_string(Rec.JunctionNumber));
  NameEdi = Field("NameEdi", Rec.MainRoadNumber + (Rec.SecondRoadNumber != Rec.MainRoadNumber && !Rec.SecondRoadNumber.empty()
                                                       ? " - " + Rec.SecondRoadNumber
                                                       : std::string()));
  CharacterCmb = new QComboBox;
  CharacterCmb->setObjectName("CharacterCmb");
  for (const char* c : JunctionCharacterCaptions) CharacterCmb->addItem(QString::fromUtf8(c));
  CharacterCmb->setCurrentIndex(Rec.JunctionCharacter < JunctionCharacterCount ? int(Rec.JunctionCharacter) : -1);
  CharacterCmb->setEnabled(Edit);
  form->addRow(QString::fromUtf8("Uzel"), NumberEdi);
  form->addRow(QString::fromUtf8("Název"), NameEdi);
  form->addRow(QString::fromUtf8("Charakter *"), CharacterCmb);
  PageControl->addTab(main, QString::fromUtf8("Hlavní"));
  ShoulderEdi = RdnMemo("ShoulderEdi");
  PageControl->addTab(ShoulderEdi, QString::fromUtf8("Ramena"));
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int Page) {
    if (PageControl->widget(Page) == ShoulderEdi) ShoulderShtShow();
  });
  Finish(Rec.Comment, Rec.History);
}

void TJunctionDlg::ShoulderShtShow() {
  if (FLaps) return;
  FLaps = true;
  ShoulderEdi->setPlainText(RdnQ(RdnShoulderLines(FLayer, FRec.JunctionNumber)));
}

void TJunctionDlg::OKBtnClick() {
  if (!FEdit) return;
  const int character = CharacterCmb->currentIndex();
  if (character <= 0) {
    ShowWarning("Charakter silničního uzlu musí být zadán!");
    PageControl->setCurrentIndex(0);
    CharacterCmb->setFocus();
    return;
  }
  FRec.JunctionCharacter = TJunctionCharacter(character);
  Accept(FRec.Comment, FRec.History);
}

Ref<IGrfObject> TJunctionDlg::LocalizationObject() {
  return FLayer ? FLayer->JunctionObj(FRec.JunctionNumber) : nullptr;
}

bool TJunctionDlg::Execute(TJunctionRec& Rec, bool Edit, TLayerRdn* Layer) {
  TJunctionDlg dlg(Rec, Edit, Layer, MainForm());
  if (dlg.exec() != QDialog::Accepted) return false;
  Rec = dlg.Rec();
  return true;
}

// ---- the road lap --------------------------------------------------------------------------------

TRoadLapDlg::TRoadLapDlg(const TRoadLapRec& Rec, bool Edit, TLayerRdn* Layer, QWidget* Parent)
    : TRdnRecordDlg("RoadLapDlg", "Úseky silniční sítě", Edit, Layer, Parent), FRec(Rec) {
  auto* main = new QWidget;
  main->setObjectName("MainSht");
  auto* form = new QFormLayout(main);
  NumberEdi = Field("NumberEdi", std::to_string(Rec.RoadLap.Junction1) + " • " + std::to_string(Rec.RoadLap.Junction2));
  NameEdi = Field("NameEdi", Layer ? Layer->RoadlapName(Rec.RoadLap, true) : std::string());
  const unsigned direction = Rec.RoadDirection;
  RoadEdi = Field("RoadEdi", Rec.RoadNumber + " " + Rec.RoadChar + " směr " +
                                 (direction < TrafficDirectionNames.size() ? TrafficDirectionNames[direction]
                                                                           : std::to_string(direction)));
  ClassEdi = Field("ClassEdi", RoadClassCaption(Rec.RoadClass));
  InterEdi = Field("InterEdi", RoadLapExitsToStr(Rec));
  form->addRow(QString::fromUtf8("Číslo"), NumberEdi);
  form->addRow(QString::fromUtf8("Název"), NameEdi);
  form->addRow(QString::fromUtf8("Silnice"), RoadEdi);
  form->addRow(QString::fromUtf8("Třída silnice"), ClassEdi);
  form->addRow(QString::fromUtf8("Mezinárodní tahy"), InterEdi);
  PageControl->addTab(main, QString::fromUtf8("Hlavní"));

  auto* stat = new QWidget;
  stat->setObjectName("StatSht");
  auto* sform = new QFormLayout(stat);
  MapLengthEdi = Field("MapLengthEdi", RdnNum2(Rec.MapLength));
  LengthEdi = Field("LengthEdi", RdnNum2(Rec.Length));
  StatIncludeEdi = Field("StatIncludeEdi", Rec.StatInclude ? "ano" : "ne");
  RoadOrderEdi = Field("RoadOrderEdi", std::to_string(Rec.RoadOrder));
  Stat1Edi = Field("Stat1Edi", RdnNum2(Rec.Stat.Stat1));
  Stat2Edi = Field("Stat2Edi", RdnNum2(Rec.Stat.Stat2));
  StatSwapEdi = Field("StatSwapEdi", Rec.Stat.Swap ? "ano" : "ne");
  sform->addRow(QString::fromUtf8("Mapová délka"), RdnWithUnit(MapLengthEdi, "[m]"));
  sform->addRow(QString::fromUtf8("Délka z staničení"), RdnWithUnit(LengthEdi, "[m]"));
  sform->addRow(QString::fromUtf8("Započítat do staničení"), StatIncludeEdi);
  sform->addRow(QString::fromUtf8("Pořadí v silnici"), RoadOrderEdi);
  auto* range = new QWidget;
  auto* row = new QHBoxLayout(range);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(Stat1Edi);
  row->addWidget(new QLabel(QString::fromUtf8("až"), range));
  row->addWidget(Stat2Edi);
  row->addWidget(new QLabel(QString::fromUtf8("[m]"), range));
  sform->addRow(QString::fromUtf8("Staničení"), range);
  sform->addRow(QString::fromUtf8("Započítat opačně"), StatSwapEdi);
  PageControl->addTab(stat, QString::fromUtf8("Staničení"));

  LapsEdi = RdnMemo("LapsEdi");
  PageControl->addTab(LapsEdi, QString::fromUtf8("Úseky"));
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int Page) {
    if (PageControl->widget(Page) == LapsEdi) LapShtShow();
  });
  Finish(Rec.Comment, Rec.History);
}

void TRoadLapDlg::LapShtShow() {
  if (FLaps) return;
  FLaps = true;
  LapsEdi->setPlainText(RdnQ(RdnStreetLapLines(FRec.RoadLap)));
}

void TRoadLapDlg::OKBtnClick() {
  if (FEdit) Accept(FRec.Comment, FRec.History);
}

Ref<IGrfObject> TRoadLapDlg::LocalizationObject() { return FLayer ? FLayer->RoadlapObj(FRec.RoadLap) : nullptr; }

bool TRoadLapDlg::Execute(TRoadLapRec& Rec, bool Edit, TLayerRdn* Layer) {
  TRoadLapDlg dlg(Rec, Edit, Layer, MainForm());
  if (dlg.exec() != QDialog::Accepted) return false;
  Rec = dlg.Rec();
  return true;
}

// ---- the road ------------------------------------------------------------------------------------

TRoadDlg::TRoadDlg(const TRoadRec& Rec, bool Edit, TLayerRdn* Layer, QWidget* Parent)
    : TRdnRecordDlg("RoadDlg", "Silnice", Edit, Layer, Parent), FRec(Rec) {
  auto* main = new QWidget;
  main->setObjectName("MainSht");
  auto* form = new QFormLayout(main);
  const auto length = [&](TRoadLengthType T) { return RdnNum2(Layer ? Layer->RoadLength(Rec.RoadNumber, T) : 0.0); };
  RoadEdi = Field("RoadEdi", Rec.RoadNumber);
  ClassEdi = Field("ClassEdi", RoadClassCaption(Rec.RoadClass));
  StatLengthEdi = Field("StatLengthEdi", length(rlStationing));
  TotalLengthEdi = Field("TotalLengthEdi", length(rlTotal));
  MapLengthEdi = Field("MapLengthEdi", length(rlMap));
  form->addRow(QString::fromUtf8("Název silnice"), RoadEdi);
  form->addRow(QString::fromUtf8("Třída silnice"), ClassEdi);
  form->addRow(QString::fromUtf8("Délka staničení"), RdnWithUnit(StatLengthEdi, "[m]"));
  form->addRow(QString::fromUtf8("Celková délka"), RdnWithUnit(TotalLengthEdi, "[m]"));
  form->addRow(QString::fromUtf8("Mapová délka"), RdnWithUnit(MapLengthEdi, "[m]"));
  PageControl->addTab(main, QString::fromUtf8("Hlavní"));
  LapsEdi = RdnMemo("LapsEdi");
  PageControl->addTab(LapsEdi, QString::fromUtf8("Úseky"));
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int Page) {
    if (PageControl->widget(Page) == LapsEdi) LapShtShow();
  });
  Finish(Rec.Comment, Rec.History);
}

void TRoadDlg::LapShtShow() {
  if (FLaps) return;
  FLaps = true;
  LapsEdi->setPlainText(RdnQ(RdnRoadLapLines(FLayer, FRec.RoadNumber)));
}

void TRoadDlg::OKBtnClick() {
  if (FEdit) Accept(FRec.Comment, FRec.History);
}

Ref<IGrfObject> TRoadDlg::LocalizationObject() { return FLayer ? FLayer->RoadObj(FRec.RoadNumber) : nullptr; }

bool TRoadDlg::Execute(TRoadRec& Rec, bool Edit, TLayerRdn* Layer) {
  TRoadDlg dlg(Rec, Edit, Layer, MainForm());
  if (dlg.exec() != QDialog::Accepted) return false;
  Rec = dlg.Rec();
  return true;
}

}  // namespace korvi
