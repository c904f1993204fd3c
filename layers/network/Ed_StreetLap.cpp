#include "layers/network/Ed_StreetLap.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/I_SysAdmin.h"
#include "base/R_Conv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/Br_Certificate.h"
#include "layers/network/Ed_Certificate.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/network/R_NetLocalization.h"
#include "layers/network/T_StreetNet.h"
#include "objects/T_ObjLine.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

constexpr const char* LapDecreeTable = "StreetNet_Dcr";
constexpr const char* LapApprovalTable = "StreetNet_Apr";
constexpr const char* LapCertificateTable = "StreetNet_Cer";

QString LapQ(const std::string& S) { return QString::fromStdString(S); }

std::string LapNetworkDb() {
  if (const Ref<ILayerStnRegister> stn = StnRegister()) return stn->NetworkDatabase();
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

QLineEdit* LapEdit(const char* Name, bool ReadOnly) {
  auto* e = new QLineEdit;
  e->setObjectName(Name);
  e->setReadOnly(ReadOnly);
  return e;
}

QComboBox* LapCombo(const char* Name, bool Enabled) {
  auto* c = new QComboBox;
  c->setObjectName(Name);
  c->setEnabled(Enabled);
  return c;
}

// A number with two decimals, as the fields show and take it.
QString LapNum(double V) { return LapQ(FormatNumber(V, 2, true)); }
float LapNumOf(const QLineEdit* E, float Min, float Max, float Old) {
  // Either decimal mark is taken: the field shows the user's, a typist may use the other.
  QString t = E->text().trimmed();
  t.replace(',', '.');
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return Old;
  return static_cast<float>(std::clamp(v, double(Min), double(Max)));
}

// A code list's captions into the combo, the row of Code chosen (none when no row holds it).
void LapFillCodes(QComboBox* Box, const std::vector<std::string>& Lines, std::vector<std::int32_t>& Codes,
                  std::int32_t Code) {
  std::vector<std::string> names;
  StnSplitCodeList(Lines, Codes, names);
  for (const std::string& n : names) Box->addItem(LapQ(n));
  Box->setCurrentIndex(StnCodeRow(Codes, Code));
}

// The chosen row's code; the old value when no row is chosen.
std::int32_t LapCodeOf(const QComboBox* Box, const std::vector<std::int32_t>& Codes, std::int32_t Old) {
  const int row = Box->currentIndex();
  return row >= 0 && row < int(Codes.size()) ? Codes[row] : Old;
}

void LapFillFixed(QComboBox* Box, const char* const* Names, std::size_t Count, unsigned Value) {
  for (std::size_t i = 0; i < Count; ++i) Box->addItem(QString::fromUtf8(Names[i]));
  Box->setCurrentIndex(Value < Count ? int(Value) : -1);
}

QString LapWhen(TDateTime T) { return T == 0 ? QString() : LapQ(FormatDateTime("d.m.yyyy hh:nn:ss", T)); }

// The sheet "Historie", read-only.
QWidget* LapHistory(const THistoryRec& H, QLineEdit*& CreationUser, QLineEdit*& CreationTime,
                    QLineEdit*& UpdateUser, QLineEdit*& UpdateTime) {
  auto* sheet = new QWidget;
  sheet->setObjectName("HistorySht");
  auto* form = new QFormLayout(sheet);
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  auto user = [&](std::uint32_t U) { return sys && U != 0 ? LapQ(sys->GetUserName(U)) : QString(); };
  CreationUser = LapEdit("CreationUserEdi", true);
  CreationUser->setText(user(H.CreationUser));
  CreationTime = LapEdit("CreationTimeEdi", true);
  CreationTime->setText(LapWhen(H.CreationTime));
  UpdateUser = LapEdit("UpdateUserEdi", true);
  UpdateUser->setText(user(H.UpdateUser));
  UpdateTime = LapEdit("UpdateTimeEdi", true);
  UpdateTime->setText(LapWhen(H.UpdateTime));
  form->addRow(QString::fromUtf8("Založil"), CreationUser);
  form->addRow(QString::fromUtf8("Datum založení"), CreationTime);
  form->addRow(QString::fromUtf8("Změnil"), UpdateUser);
  form->addRow(QString::fromUtf8("Datum změny"), UpdateTime);
  return sheet;
}

// "OK" and "Návrat"; in view mode only the plain close.
void LapButtons(QDialog* Dlg, QVBoxLayout* Layout, bool Edit, QPushButton*& OK, QPushButton*& Cancel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OK = new QPushButton(QString::fromUtf8("OK"));
  OK->setObjectName("OKBtn");
  OK->setVisible(Edit);
  OK->setDefault(Edit);
  Cancel = new QPushButton(QString::fromUtf8("Návrat"));
  Cancel->setObjectName("CancelBtn");
  if (TAplikRes* res = AplikRes(); res && !Edit) Cancel->setIcon(res->Images.Icon(3));
  QObject::connect(Cancel, &QPushButton::clicked, Dlg, &QDialog::reject);
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  Layout->addLayout(buttons);
}

}  // namespace

TStnCategory StnCategoryOfClass(int C) {
  if (C == 1 || C == 2) return scMotorway;
  if (C >= 3 && C <= 5) return scRoad;
  if ((C >= 6 && C <= 9) || C == 13) return scLocal;
  if (C >= 10 && C <= 12) return scPurpose;
  return scNone;
}

int StnClassOfCategory(TStnCategory Category) {
  switch (Category) {
    case scPurpose: return 10;
    case scMotorway: return 1;
    case scLocal: return 6;
    case scRoad: return 3;
    default: return 0;
  }
}

std::uint32_t StnNetTypeBits(const std::vector<std::int32_t>& Codes, const std::vector<bool>& Checked) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < Codes.size() && i < Checked.size(); ++i)
    if (Checked[i] && Codes[i] >= 0 && Codes[i] <= 31) bits |= std::uint32_t(1) << Codes[i];
  return bits;
}

int StnCodeRow(const std::vector<std::int32_t>& Codes, std::int32_t Code) {
  const auto it = std::find(Codes.begin(), Codes.end(), Code);
  return it == Codes.end() ? -1 : int(it - Codes.begin());
}

bool StnDecreeListsDiffer(const std::vector<TCertificateRec>& Category, const std::vector<TCertificateRec>& Class) {
  if (Category.size() != Class.size()) return true;
  for (const TCertificateRec& c : Category)
    if (std::none_of(Class.begin(), Class.end(), [&](const TCertificateRec& r) { return r.Id == c.Id; }))
      return true;
  return false;
}

// ---- the street-lap dialog ----------------------------------------------------------------------

TEditStreetLapDlg::TEditStreetLapDlg(const TStreetLapRec& Rec, bool Edit, QWidget* Parent)
    : QDialog(Parent), FRec(Rec), FEdit(Edit) {
  setObjectName("EditStreetLapDlg");
  setWindowTitle(QString::fromUtf8("Úseky uliční sítě"));
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget;
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl);

  // "Hlavní"
  MainSht = new QWidget;
  MainSht->setObjectName("MainSht");
  auto* main = new QFormLayout(MainSht);
  NumberEdi = LapEdit("NumberEdi", true);
  NumberEdi->setText(LapQ(std::to_string(Rec.StreetLap.Crossing1) + " • " + std::to_string(Rec.StreetLap.Crossing2)));
  NameEdi = LapEdit("NameEdi", true);
  NameEdi->setText(texts ? LapQ(texts->StreetLapName(Rec.StreetLap, true)) : QString());
  CommunicationTypeCmb = LapCombo("CommunicationTypeCmb", Edit);
  LapFillCodes(CommunicationTypeCmb, texts ? texts->CommunicationTypeList() : std::vector<std::string>{},
               FCommTypeCodes, Rec.CommunicationType);
  StateCmb = LapCombo("StateCmb", Edit);
  {
    std::vector<std::int32_t> codes;
    std::vector<std::string> names;
    StnSplitCodeList(StreetLapStateNames(), codes, names);
    for (const std::string& n : names) StateCmb->addItem(LapQ(n));
    StateCmb->setCurrentIndex(Rec.StreetLapState < names.size() ? Rec.StreetLapState : -1);
  }
  FunctionalClassCmb = LapCombo("FunctionalClassCmb", Edit);
  LapFillFixed(FunctionalClassCmb, FunctionalClassNames.data(), FunctionalClassNames.size(), Rec.FunctionalClass);
  CommunicationNumberEdi = LapEdit("CommunicationNumberEdi", !Edit);
  CommunicationNumberEdi->setMaxLength(7);
  CommunicationNumberEdi->setText(LapQ(Rec.CommunicationNumber));
  main->addRow(QString::fromUtf8("Číslo"), NumberEdi);
  main->addRow(QString::fromUtf8("Název"), NameEdi);
  main->addRow(QString::fromUtf8("Typ komunikace"), CommunicationTypeCmb);
  main->addRow(QString::fromUtf8("Stav úseku"), StateCmb);
  main->addRow(QString::fromUtf8("Funkční třída"), FunctionalClassCmb);
  main->addRow(QString::fromUtf8("Číslo komunikace / silnice"), CommunicationNumberEdi);
  auto* category = new QGroupBox(QString::fromUtf8(" Zařazení "));
  auto* catGrid = new QGridLayout(category);
  ClassCmb = LapCombo("ClassCmb", Edit);
  LapFillFixed(ClassCmb, CommunicationClassNames.data(), CommunicationClassNames.size(), Rec.CommunicationClass);
  catGrid->addWidget(new QLabel(QString::fromUtf8("Třída komunikace ")), 0, 0);
  catGrid->addWidget(ClassCmb, 0, 1, 1, 2);
  for (int i = 0; i < 5; ++i) {
    CategoryRad[i] = new QRadioButton(QString::fromUtf8(StreetLapCategoryNames[i]));
    CategoryRad[i]->setObjectName(QString("CategoryRad%1").arg(i));
    CategoryRad[i]->setEnabled(Edit);
    catGrid->addWidget(CategoryRad[i], 1 + i / 3, i % 3);
    connect(CategoryRad[i], &QRadioButton::clicked, this, [this, i] { CategoryClick(TStnCategory(i)); });
  }
  connect(ClassCmb, &QComboBox::currentIndexChanged, this, [this] { SetCategory(); });
  main->addRow(category);
  PageControl->addTab(MainSht, QString::fromUtf8("Hlavní"));

  // "Správní"
  AdminSht = new QWidget;
  AdminSht->setObjectName("AdminSht");
  auto* admin = new QVBoxLayout(AdminSht);
  const char* parts[] = {"Levého chodníku", "Vozovky", "Pravého chodníku"};
  const std::int32_t providers[] = {Rec.Provider.LeftSidewalk, Rec.Provider.Drive, Rec.Provider.RightSidewalk};
  const std::int32_t owners[] = {Rec.Owner.LeftSidewalk, Rec.Owner.Drive, Rec.Owner.RightSidewalk};
  // The layer keeps no list of the managers yet: the combos then choose no row and the fields
  // keep their stored codes.
  const std::vector<std::string> providerLines;
  auto* provBox = new QGroupBox(QString::fromUtf8(" Správce "));
  auto* provForm = new QFormLayout(provBox);
  auto* ownBox = new QGroupBox(QString::fromUtf8(" Vlastník "));
  auto* ownForm = new QFormLayout(ownBox);
  for (int i = 0; i < 3; ++i) {
    ProviderCmb[i] = LapCombo("ProviderCmb", Edit);
    LapFillCodes(ProviderCmb[i], providerLines, FProviderCodes, providers[i]);
    provForm->addRow(QString::fromUtf8(parts[i]), ProviderCmb[i]);
    OwnerCmb[i] = LapCombo("OwnerCmb", Edit);
    LapFillCodes(OwnerCmb[i], providerLines, FProviderCodes, owners[i]);
    ownForm->addRow(QString::fromUtf8(parts[i]), OwnerCmb[i]);
  }
  admin->addWidget(provBox);
  admin->addWidget(ownBox);
  admin->addStretch();
  PageControl->addTab(AdminSht, QString::fromUtf8("Správní"));

  // "Parametry"
  ParamSht = new QWidget;
  ParamSht->setObjectName("ParamSht");
  auto* param = new QFormLayout(ParamSht);
  auto num = [&](const char* Name, double V, bool Editable) {
    QLineEdit* e = LapEdit(Name, !Editable);
    e->setText(LapNum(V));
    return e;
  };
  MapLengthEdi = num("MapLengthEdi", Rec.MapLength, false);
  LengthEdi = num("LengthEdi", Rec.Length, Edit);
  MaxSlopeEdi = num("MaxSlopeEdi", Rec.MaxSlope, Edit);
  MinHeightEdi = num("MinHeightEdi", Rec.MinHeight, Edit);
  MaxHeightEdi = num("MaxHeightEdi", Rec.MaxHeight, Edit);
  SurfaceRoadEdi = num("SurfaceRoadEdi", Rec.SurfaceRoad, Edit);
  SurfaceWalkEdi = num("SurfaceWalkEdi", Rec.SurfaceWalk, Edit);
  TrafficDirectionCmb = LapCombo("TrafficDirectionCmb", Edit);
  LapFillFixed(TrafficDirectionCmb, TrafficDirectionNames.data(), TrafficDirectionNames.size(), Rec.TrafficDirection);
  StreetInventoryChk = new QCheckBox(QString::fromUtf8("Započítat do inventární délky ulice"));
  StreetInventoryChk->setObjectName("StreetInventoryChk");
  StreetInventoryChk->setChecked(Rec.StreetInventory);
  StreetInventoryChk->setEnabled(Edit);
  NetTypeLst = new QListWidget;
  NetTypeLst->setObjectName("NetTypeLst");
  {
    std::vector<std::string> names;
    StnSplitCodeList(texts ? texts->StreetNetTypeList() : std::vector<std::string>{}, FNetTypeCodes, names);
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto* item = new QListWidgetItem(LapQ(names[i]), NetTypeLst);
      const std::int32_t c = FNetTypeCodes[i];
      const bool set = c >= 0 && c <= 31 && (Rec.StreetNetType >> c & 1u);
      item->setCheckState(set ? Qt::Checked : Qt::Unchecked);
      // Read-only in view mode: the box shows but does not change.
      item->setFlags(Edit ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable) : Qt::ItemIsEnabled);
    }
  }
  NetTypeLst->setMaximumHeight(80);
  BuildingTypeCmb = LapCombo("BuildingTypeCmb", Edit);
  LapFillCodes(BuildingTypeCmb, {}, FBuildingCodes, Rec.BuildingType);
  auto* heights = new QHBoxLayout;
  heights->addWidget(MinHeightEdi);
  heights->addWidget(new QLabel(QString::fromUtf8("až")));
  heights->addWidget(MaxHeightEdi);
  param->addRow(QString::fromUtf8("Mapová délka [m]"), MapLengthEdi);
  param->addRow(QString::fromUtf8("Délka [m]"), LengthEdi);
  param->addRow(QString::fromUtf8("Maximální sklon [%]"), MaxSlopeEdi);
  param->addRow(QString::fromUtf8("Nadmořská výška [m n. m.]"), heights);
  param->addRow(QString::fromUtf8("Směr provozu"), TrafficDirectionCmb);
  param->addRow(QString::fromUtf8("Plocha vozovky [m2]"), SurfaceRoadEdi);
  param->addRow(QString::fromUtf8("Plocha chodníku [m2]"), SurfaceWalkEdi);
  param->addRow(StreetInventoryChk);
  param->addRow(QString::fromUtf8("Typy uliční sítě"), NetTypeLst);
  param->addRow(QString::fromUtf8("Typ stavebně"), BuildingTypeCmb);
  PageControl->addTab(ParamSht, QString::fromUtf8("Parametry"));

  // "Silnice", only for a lap on a road lap.
  RoadSht = new QWidget;
  RoadSht->setObjectName("RoadSht");
  auto* road = new QFormLayout(RoadSht);
  RoadLapEdi = LapEdit("RoadLapEdi", true);
  RoadLapEdi->setText(LapQ(std::to_string(Rec.RoadLap.Junction1) + " • " + std::to_string(Rec.RoadLap.Junction2)));
  RoadLapOrderEdi = LapEdit("RoadLapOrderEdi", true);
  RoadLapOrderEdi->setText(LapQ(std::to_string(Rec.RoadLapOrder)));
  StatIncludeChk = new QCheckBox(QString::fromUtf8("Započítat do staničení "));
  StatIncludeChk->setChecked(Rec.StatInclude);
  StatIncludeChk->setEnabled(false);
  StatSwapChk = new QCheckBox(QString::fromUtf8("Započítat opačně "));
  StatSwapChk->setChecked(Rec.Stationing.Swap);
  StatSwapChk->setEnabled(false);
  Stat1Edi = num("Stat1Edi", Rec.Stationing.Stat1, false);
  Stat2Edi = num("Stat2Edi", Rec.Stationing.Stat2, false);
  auto* stat = new QHBoxLayout;
  stat->addWidget(Stat1Edi);
  stat->addWidget(new QLabel(QString::fromUtf8("až")));
  stat->addWidget(Stat2Edi);
  road->addRow(QString::fromUtf8("Silniční úsek"), RoadLapEdi);
  road->addRow(QString::fromUtf8("Pořadí v úseku"), RoadLapOrderEdi);
  road->addRow(StatIncludeChk);
  road->addRow(StatSwapChk);
  road->addRow(QString::fromUtf8("Staničení [m]"), stat);
  if (Rec.RoadLap.Junction1 != 0 || Rec.RoadLap.Junction2 != 0) PageControl->addTab(RoadSht, QString::fromUtf8("Silnice"));

  // "Umístění": the district and cadastral area, chosen in their layers where they are.
  PlaceSht = new QWidget;
  PlaceSht->setObjectName("PlaceSht");
  auto* place = new QGridLayout(PlaceSht);
  std::string name;
  DistrictEdi = LapEdit("DistrictEdi", true);
  DistrictEdi->setText(StnAreaName(true, Rec.District, name) ? LapQ(name) : QString());
  CadasterEdi = LapEdit("CadasterEdi", true);
  CadasterEdi->setText(StnAreaName(false, Rec.Cadaster, name) ? LapQ(name) : QString());
  DistrictBtn = new QPushButton(QString::fromUtf8("..."));
  DistrictBtn->setObjectName("DistrictBtn");
  DistrictBtn->setEnabled(Edit && StnAreaSelect(true));
  CadasterBtn = new QPushButton(QString::fromUtf8("..."));
  CadasterBtn->setObjectName("CadasterBtn");
  CadasterBtn->setEnabled(Edit && StnAreaSelect(false));
  auto choose = [this](bool Dst) {
    const Ref<ILayerAreaSelect> sel = StnAreaSelect(Dst);
    std::int32_t number = Dst ? FRec.District : FRec.Cadaster;
    if (!sel || !sel->Select(number)) return;
    (Dst ? FRec.District : FRec.Cadaster) = number;
    std::string n;
    (Dst ? DistrictEdi : CadasterEdi)->setText(StnAreaName(Dst, number, n) ? LapQ(n) : QString());
  };
  connect(DistrictBtn, &QPushButton::clicked, this, [choose] { choose(true); });
  connect(CadasterBtn, &QPushButton::clicked, this, [choose] { choose(false); });
  place->addWidget(new QLabel(QString::fromUtf8("Městská část")), 0, 0);
  place->addWidget(DistrictEdi, 0, 1);
  place->addWidget(DistrictBtn, 0, 2);
  place->addWidget(new QLabel(QString::fromUtf8("Katastr")), 1, 0);
  place->addWidget(CadasterEdi, 1, 1);
  place->addWidget(CadasterBtn, 1, 2);
  place->addWidget(new QLabel(QString::fromUtf8("Vypočtené průniky s pasivními vrstvami")), 2, 0, 1, 3);
  IntersectionsEdi = new QPlainTextEdit;
  IntersectionsEdi->setObjectName("IntersectionsEdi");
  IntersectionsEdi->setReadOnly(true);
  place->addWidget(IntersectionsEdi, 3, 0, 1, 3);
  place->setRowStretch(3, 1);
  PageControl->addTab(PlaceSht, QString::fromUtf8("Umístění"));

  // "Rozhodnutí", where the network's database has the certificates.
  DecisionSht = new QWidget;
  DecisionSht->setObjectName("DecisionSht");
  auto* decision = new QVBoxLayout(DecisionSht);
  DecreePages = new QTabWidget;
  DecreePages->setObjectName("DecreePages");
  const char* headers[] = {"Připojené dokumenty", "Číslo jednací", "Vydal", "Odbor", "Popis listiny",
                           "Datum vydání", "Poznámka"};
  for (int l = 0; l < 3; ++l) {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout;
    ViewBtn[l] = new QToolButton;
    ViewBtn[l]->setObjectName("ViewBtn");
    ViewBtn[l]->setText(QString::fromUtf8("Zobrazit"));
    ViewBtn[l]->setToolTip(QString::fromUtf8("Zobrazení rozhodnutí"));
    AddBtn[l] = new QToolButton;
    AddBtn[l]->setObjectName("AddBtn");
    AddBtn[l]->setText(QString::fromUtf8("Přidat"));
    AddBtn[l]->setToolTip(QString::fromUtf8("Přidání rozhodnutí"));
    RemoveBtn[l] = new QToolButton;
    RemoveBtn[l]->setObjectName("RemoveBtn");
    RemoveBtn[l]->setText(QString::fromUtf8("Odstranit"));
    RemoveBtn[l]->setToolTip(QString::fromUtf8("Odstranění rozhodnutí"));
    DocBtn[l] = new QToolButton;
    DocBtn[l]->setObjectName("DocBtn");
    DocBtn[l]->setText(QString::fromUtf8("Dokumentace"));
    DocBtn[l]->setToolTip(QString::fromUtf8("Zobrazení dokumentace rozhodnutí"));
    tools->addWidget(ViewBtn[l]);
    tools->addWidget(AddBtn[l]);
    tools->addWidget(RemoveBtn[l]);
    tools->addWidget(DocBtn[l]);
    tools->addStretch();
    v->addLayout(tools);
    ListGrd[l] = new QTableWidget(0, 7);
    ListGrd[l]->setObjectName("ListGrd");
    QStringList h;
    for (const char* t : headers) h << QString::fromUtf8(t);
    if (l == dlApproval) h[4] = QString::fromUtf8("Pops listiny");
    ListGrd[l]->setHorizontalHeaderLabels(h);
    ListGrd[l]->resizeColumnsToContents();
    ListGrd[l]->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListGrd[l]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListGrd[l]->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListGrd[l]->verticalHeader()->hide();
    v->addWidget(ListGrd[l]);
    const TList list = TList(l);
    connect(ViewBtn[l], &QToolButton::clicked, this, [this, list] { ViewClick(list); });
    connect(AddBtn[l], &QToolButton::clicked, this, [this, list] { AddClick(list); });
    connect(RemoveBtn[l], &QToolButton::clicked, this, [this, list] { RemoveClick(list); });
    connect(DocBtn[l], &QToolButton::clicked, this, [this, list] { DocClick(list); });
    connect(ListGrd[l], &QTableWidget::cellDoubleClicked, this, [this, list] { ViewClick(list); });
    connect(ListGrd[l], &QTableWidget::itemSelectionChanged, this, [this] { UpdateTools(); });
    if (l == dlApproval) {
      auto* approvals = new QGroupBox(QString::fromUtf8("Kolaudace"));
      auto* a = new QVBoxLayout(approvals);
      a->addWidget(box);
      decision->addWidget(approvals);
    } else {
      DecreePages->addTab(box, QString::fromUtf8(l == dlCategory ? "Kategorie" : "Třída"));
    }
  }
  auto* decrees = new QGroupBox(QString::fromUtf8("Zařazení"));
  auto* d = new QVBoxLayout(decrees);
  auto* copyRow = new QHBoxLayout;
  copyRow->addWidget(new QLabel(QString::fromUtf8("Kategorie           Třída")));
  CopyBtn = new QToolButton;
  CopyBtn->setObjectName("CopyBtn");
  CopyBtn->setToolTip(QString::fromUtf8("Kopírovat"));
  connect(CopyBtn, &QToolButton::clicked, this, [this] { CopyDecreesClick(); });
  copyRow->addWidget(CopyBtn);
  copyRow->addStretch();
  d->addLayout(copyRow);
  d->addWidget(DecreePages);
  decision->insertWidget(0, decrees);

  CommentSht = new QWidget;
  CommentSht->setObjectName("CommentSht");
  auto* comment = new QVBoxLayout(CommentSht);
  CommentEdi = new QPlainTextEdit(LapQ(Rec.Comment));
  CommentEdi->setObjectName("CommentEdi");
  CommentEdi->setReadOnly(!Edit);
  comment->addWidget(CommentEdi);
  HistorySht = LapHistory(Rec.History, CreationUserEdi, CreationTimeEdi, UpdateUserEdi, UpdateTimeEdi);

  FNetworkDb = LapNetworkDb();
  const Ref<IjivManager> jiv = TablesJIV();
  FDecisions = jiv && !FNetworkDb.empty() && jiv->TableExists(jiv->DefaultSession(), FNetworkDb, LapCertificateTable);
  if (FDecisions) PageControl->addTab(DecisionSht, QString::fromUtf8("Rozhodnutí"));
  PageControl->addTab(CommentSht, QString::fromUtf8("Poznámky"));
  PageControl->addTab(HistorySht, QString::fromUtf8("Historie"));
  PageControl->setCurrentWidget(MainSht);
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int Page) {
    if (PageControl->widget(Page) == PlaceSht) LocalizationShtShow();
  });

  LapButtons(this, layout, Edit, OKBtn, CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  // The documents of the lap and of its street, for viewing, beside the dialog's buttons.
  auto* buttons = static_cast<QHBoxLayout*>(layout->itemAt(layout->count() - 1)->layout());
  DocLapBtn = new QPushButton(QString::fromUtf8("Dokumenty úseku"));
  DocLapBtn->setObjectName("DocLapBtn");
  DocStreetBtn = new QPushButton(QString::fromUtf8("Dokumenty ulice"));
  DocStreetBtn->setObjectName("DocStreetBtn");
  buttons->insertWidget(0, DocLapBtn);
  buttons->insertWidget(1, DocStreetBtn);
  DocLapBtn->setEnabled(StnAnyDoc(Rec.Idt));
  DocStreetBtn->setEnabled(Rec.StreetNumber != 0 && StnAnyDoc(StreetDocIdt(Rec.StreetNumber)));
  connect(DocLapBtn, &QPushButton::clicked, this, [this] {
    if (const Ref<ILayerStnRegister> stn = StnRegister()) stn->DocumentsEdit(FRec.Idt, false);
  });
  connect(DocStreetBtn, &QPushButton::clicked, this, [this] {
    if (const Ref<ILayerStnRegister> stn = StnRegister()) stn->DocumentsEdit(StreetDocIdt(FRec.StreetNumber), false);
  });
  SetCategory();
  UpdateTools();
  resize(560, 460);
}

TEditStreetLapDlg::~TEditStreetLapDlg() {
  for (Ref<IjivFile> f : {Ref<IjivFile>(FDecreeFile), Ref<IjivFile>(FApprovalFile), Ref<IjivFile>(FCertificateFile)})
    if (f) f->Close();
}

void TEditStreetLapDlg::FormShow() {
  if (FShown) return;
  FShown = true;
  if (FDecisions) LoadDecisions();
}

void TEditStreetLapDlg::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

Ref<IGrfObject> TEditStreetLapDlg::LocalizationObject() {
  const Ref<ILayerStn> net = NetStreetLayer();
  return net ? net->StreetLapObj(FRec.StreetLap) : nullptr;
}

TNetAreaLayers TEditStreetLapDlg::AreaLayers() { return NetAreaLayers(); }

void TEditStreetLapDlg::LocalizationShtShow() {
  if (FIntersections) return;
  // A lap without its drawing keeps its error line: asking again would find nothing either.
  FillNetLocalization(IntersectionsEdi, LocalizationObject(), false, "Chyba: Neexistuje objekt úseku uliční sítě!",
                      AreaLayers());
  FIntersections = true;
}

void TEditStreetLapDlg::ShowWarning(const std::string& Text) { MessageWarning(Text); }
void TEditStreetLapDlg::ShowError(const std::string& Text) { MessageError(Text); }

const char* TEditStreetLapDlg::ListLabel(TList List) {
  switch (List) {
    case dlCategory: return "Rozhodnutí - kategorie";
    case dlClass: return "Rozhodnutí - třída";
    default: return "Kolaudace";
  }
}

void TEditStreetLapDlg::SetCategory() {
  FSettingRoadClass = true;
  const int c = ClassCmb->currentIndex();
  CategoryRad[StnCategoryOfClass(c < 0 ? 0 : c)]->setChecked(true);
  FSettingRoadClass = false;
}

void TEditStreetLapDlg::CategoryClick(TStnCategory Category) {
  if (FSettingRoadClass || !ClassCmb->isEnabled()) return;
  ClassCmb->setCurrentIndex(StnClassOfCategory(Category));
}

void TEditStreetLapDlg::LoadDecisions() {
  TJivError error;
  const auto openError = [&](const std::string& What, const char* Table) {
    ShowError("<B>Nepodařilo se otevřít " + What + " ...</B><BR>Databáze: <I>" + FNetworkDb +
              "</I><BR>Soubor: <I>" + Table + "</I><BR>Popis chyby: <I>" + JivErrorText(error) + "</I>");
  };
  FDecreeFile = TDecreeFile::Open(FNetworkDb, LapDecreeTable, error);
  if (!FDecreeFile) openError("číselník rozhodnutí", LapDecreeTable);
  FApprovalFile = TApprovalFile::Open(FNetworkDb, LapApprovalTable, error);
  if (!FApprovalFile) openError("číselník kolaudací", LapApprovalTable);
  FCertificateFile = TCertificateFile::Open(FNetworkDb, LapCertificateTable, error);
  if (!FCertificateFile) openError("číselník osvědčení", LapCertificateTable);
  for (int l = 0; l < 3; ++l) {
    const TList list = TList(l);
    std::vector<std::uint32_t> ids;
    const bool read = list == dlApproval
                          ? FApprovalFile && FApprovalFile->RecordsRead(FRec.Idt, ids)
                          : FDecreeFile && FDecreeFile->RecordsRead(FRec.Idt, list == dlCategory ? dtCategory : dtClass, ids);
    if (!read || ids.empty() || !FCertificateFile) continue;
    const TCertificateType type = list == dlApproval ? ctApproval : ctDecree;
    std::vector<TCertificateRec> recs;
    bool ok = FCertificateFile->RecordsRead(type, ids, recs) && recs.size() == ids.size();
    // A certificate deleted since keeps only its type and identifier: the list cannot be shown.
    for (std::size_t i = 0; ok && i < recs.size(); ++i)
      if (!FCertificateFile->RecordExists(type, ids[i])) ok = false;
    if (!ok) {
      ShowError(std::string("<B>Záznam se nepodařilo přečíst!</B><BR>") + ListLabel(list) +
                ": <I>---</I><BR>Databáze: <I>" + FNetworkDb + "</I><BR>Soubor: <I>" + LapCertificateTable + "</I>");
      continue;
    }
    FLists[l] = std::move(recs);
    FillList(list);
  }
}

void TEditStreetLapDlg::FillList(TList List) {
  QTableWidget* g = ListGrd[List];
  g->setRowCount(0);
  FDocs[List].clear();
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  const TAplikRes* res = AplikRes();
  for (const TCertificateRec& r : FLists[List]) {
    const int row = g->rowCount();
    g->insertRow(row);
    const std::int32_t docs =
        FCertificateFile ? FCertificateFile->DocumentsCount(TCertificateType(r.CertificateType), r.Id) : 0;
    FDocs[List].push_back(docs);
    const std::vector<std::string> cells = {
        std::to_string(docs), r.ReferenceNumber, texts ? texts->GetNameAuthority(r.Authority) : std::string(),
        texts ? texts->GetNameDivision(r.Division) : std::string(), r.Description,
        r.Date == 0 ? std::string() : FormatDateTime("d.m.yyyy", r.Date), r.Comment};
    for (int c = 0; c < int(cells.size()); ++c) g->setItem(row, c, new QTableWidgetItem(LapQ(cells[c])));
    // The documents' picture, as the network's lists show it, marks a certificate that has some.
    if (docs > 0 && res) g->item(row, 0)->setIcon(res->Images.Icon(137));
    g->item(row, 0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Each column as wide as its title and its texts: the default width cut "Připojené dokumenty".
  g->resizeColumnsToContents();
  UpdateTools();
}

void TEditStreetLapDlg::UpdateTools() {
  for (int l = 0; l < 3; ++l) {
    const bool focused = ListGrd[l]->currentRow() >= 0 && ListGrd[l]->currentRow() < int(FLists[l].size());
    ViewBtn[l]->setEnabled(focused);
    AddBtn[l]->setEnabled(FEdit);
    RemoveBtn[l]->setEnabled(focused && FEdit);
    const int row = ListGrd[l]->currentRow();
    DocBtn[l]->setEnabled(focused && row < int(FDocs[l].size()) && FDocs[l][std::size_t(row)] > 0);
  }
  const bool copy = FEdit && StnDecreeListsDiffer(FLists[dlCategory], FLists[dlClass]);
  CopyBtn->setEnabled(copy);
  CopyBtn->setText(FLists[dlCategory].size() < FLists[dlClass].size() ? QString::fromUtf8("◄") : QString::fromUtf8("►"));
}

void TEditStreetLapDlg::ViewClick(TList List) {
  const int row = ListGrd[List]->currentRow();
  if (row < 0 || row >= int(FLists[List].size())) return;
  TfrmCertificate::View(List == dlApproval ? ctApproval : ctDecree, FLists[List][row].Id);
}

void TEditStreetLapDlg::DocClick(TList List) {
  const int row = ListGrd[List]->currentRow();
  if (row < 0 || row >= int(FLists[List].size()) || row >= int(FDocs[List].size()) || FDocs[List][std::size_t(row)] <= 0)
    return;
  ShowCertificateDocuments(List == dlApproval ? ctApproval : ctDecree, FLists[List][std::size_t(row)].Id);
}

void TEditStreetLapDlg::ShowCertificateDocuments(TCertificateType Type, std::uint32_t Id) {
  TBrwDocumentLink::Execute(CertificateDocIdt(Type, Id), FNetworkDb, std::string(LapCertificateTable) + "_Doc", "",
                            false, ltStn, 4095, TDocumentSiteTypes(1u << dstLocal));
}

void TEditStreetLapDlg::AddClick(TList List) {
  if (!FEdit) return;
  TCertificateRec rec;
  if (!ChooseCertificate(List == dlApproval ? ctApproval : ctDecree, rec)) return;
  FLists[List].push_back(rec);
  FillList(List);
  ListGrd[List]->selectRow(int(FLists[List].size()) - 1);
}

bool TEditStreetLapDlg::ChooseCertificate(TCertificateType Type, TCertificateRec& Rec) {
  return TBrwCertificateFile::Select(Type, Rec);
}

void TEditStreetLapDlg::RemoveClick(TList List) {
  if (!FEdit) return;
  std::vector<int> rows;
  for (const QModelIndex& i : ListGrd[List]->selectionModel()->selectedRows()) rows.push_back(i.row());
  if (rows.empty() && ListGrd[List]->currentRow() >= 0) rows.push_back(ListGrd[List]->currentRow());
  std::sort(rows.rbegin(), rows.rend());
  for (int r : rows)
    if (r >= 0 && r < int(FLists[List].size())) FLists[List].erase(FLists[List].begin() + r);
  FillList(List);
}

void TEditStreetLapDlg::CopyDecreesClick() {
  if (!FEdit || !StnDecreeListsDiffer(FLists[dlCategory], FLists[dlClass])) return;
  if (FLists[dlCategory].size() < FLists[dlClass].size()) {
    FLists[dlCategory] = FLists[dlClass];
    FillList(dlCategory);
    DecreePages->setCurrentIndex(0);
  } else {
    FLists[dlClass] = FLists[dlCategory];
    FillList(dlClass);
    DecreePages->setCurrentIndex(1);
  }
}

void TEditStreetLapDlg::WriteDecisions() {
  for (int l = 0; l < 3; ++l) {
    const TList list = TList(l);
    std::vector<std::uint32_t> ids;
    for (const TCertificateRec& r : FLists[l]) ids.push_back(r.Id);
    bool ok = true;
    Ref<IjivFile> table;
    if (list == dlApproval) {
      if (!FApprovalFile) continue;
      table = FApprovalFile;
      ok = ids.empty() ? FApprovalFile->RecordsDelete(FRec.Idt) : FApprovalFile->RecordsWrite(FRec.Idt, ids);
    } else {
      if (!FDecreeFile) continue;
      table = FDecreeFile;
      const TDecreeType type = list == dlCategory ? dtCategory : dtClass;
      ok = ids.empty() ? FDecreeFile->RecordsDelete(FRec.Idt, type) : FDecreeFile->RecordsWrite(FRec.Idt, type, ids);
    }
    if (!ok)
      ShowError(std::string(ids.empty() ? "<B>Záznam se nepodařilo smazat!</B>" : "<B>Záznam se nepodařilo zapsat!</B>") +
                "<BR>" + ListLabel(list) + ": <I>---</I><BR>Databáze: <I>" + FNetworkDb + "</I><BR>Soubor: <I>" +
                table->FetchTableName() + "</I>");
  }
}

void TEditStreetLapDlg::OKBtnClick() {
  if (!FEdit) return;
  TStreetLapRec rec = FRec;
  rec.CommunicationClass = std::uint8_t(std::max(0, ClassCmb->currentIndex()));
  rec.CommunicationNumber = CommunicationNumberEdi->text().toStdString();
  rec.Provider = {LapCodeOf(ProviderCmb[0], FProviderCodes, rec.Provider.LeftSidewalk),
                  LapCodeOf(ProviderCmb[1], FProviderCodes, rec.Provider.Drive),
                  LapCodeOf(ProviderCmb[2], FProviderCodes, rec.Provider.RightSidewalk)};
  rec.Owner = {LapCodeOf(OwnerCmb[0], FProviderCodes, rec.Owner.LeftSidewalk),
               LapCodeOf(OwnerCmb[1], FProviderCodes, rec.Owner.Drive),
               LapCodeOf(OwnerCmb[2], FProviderCodes, rec.Owner.RightSidewalk)};
  rec.CommunicationType = LapCodeOf(CommunicationTypeCmb, FCommTypeCodes, rec.CommunicationType);
  rec.BuildingType = LapCodeOf(BuildingTypeCmb, FBuildingCodes, rec.BuildingType);
  if (FunctionalClassCmb->currentIndex() >= 0) rec.FunctionalClass = std::uint8_t(FunctionalClassCmb->currentIndex());
  if (StateCmb->currentIndex() >= 0) rec.StreetLapState = std::uint8_t(StateCmb->currentIndex());
  if (TrafficDirectionCmb->currentIndex() >= 0) rec.TrafficDirection = std::uint8_t(TrafficDirectionCmb->currentIndex());
  rec.StreetInventory = StreetInventoryChk->isChecked();
  rec.Length = LapNumOf(LengthEdi, 0, 100000, rec.Length);
  rec.MaxSlope = LapNumOf(MaxSlopeEdi, -100, 100, rec.MaxSlope);
  rec.MinHeight = LapNumOf(MinHeightEdi, 0, 2000, rec.MinHeight);
  rec.MaxHeight = LapNumOf(MaxHeightEdi, 0, 2000, rec.MaxHeight);
  rec.SurfaceRoad = LapNumOf(SurfaceRoadEdi, 0, 100000, rec.SurfaceRoad);
  rec.SurfaceWalk = LapNumOf(SurfaceWalkEdi, 0, 100000, rec.SurfaceWalk);
  std::vector<bool> checked;
  for (int i = 0; i < NetTypeLst->count(); ++i) checked.push_back(NetTypeLst->item(i)->checkState() == Qt::Checked);
  // Bits of codes the list does not hold stay as stored.
  std::uint32_t listed = 0;
  for (std::int32_t c : FNetTypeCodes)
    if (c >= 0 && c <= 31) listed |= std::uint32_t(1) << c;
  rec.StreetNetType = (rec.StreetNetType & ~listed) | StnNetTypeBits(FNetTypeCodes, checked);
  rec.Comment = CommentEdi->toPlainText().toStdString();
  // The close check comes before anything is written: a refused OK leaves the stored lists.
  if (FDecisions && FLists[dlCategory].empty() && !FLists[dlClass].empty()) {
    ShowWarning("Rozhodnutí o zařazení do kategorie musí být vyplněno.");
    PageControl->setCurrentWidget(DecisionSht);
    DecreePages->setCurrentIndex(0);
    return;
  }
  StnStampHistory(rec.History, rec.History.CreationTime == 0);
  FRec = rec;
  if (FDecisions) WriteDecisions();
  accept();
}

bool TEditStreetLapDlg::Execute(TStreetLapRec& Rec, bool Edit) {
  TEditStreetLapDlg dlg(Rec, Edit, MainForm());
  if (dlg.exec() != QDialog::Accepted) return false;
  Rec = dlg.Rec();
  return true;
}

// ---- the street dialog --------------------------------------------------------------------------

TEditStreetDlg::TEditStreetDlg(const TStreetRec& Rec, bool Edit, QWidget* Parent)
    : QDialog(Parent), FRec(Rec), FEdit(Edit) {
  setObjectName("EditStreetDlg");
  setWindowTitle(QString::fromUtf8("Ulice"));
  auto* layout = new QVBoxLayout(this);
  PageControl = new QTabWidget;
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl);
  auto* main = new QWidget;
  auto* form = new QFormLayout(main);
  NumberEdi = LapEdit("NumberEdi", true);
  NumberEdi->setText(LapQ(std::to_string(Rec.StreetNumber)));
  NameEdi = LapEdit("NameEdi", !Edit);
  NameEdi->setMaxLength(64);
  NameEdi->setText(LapQ(Rec.Name));
  RiseDateEdi = LapEdit("RiseDateEdi", !Edit);
  RiseDateEdi->setText(Rec.RiseDate == 0 ? QString() : LapQ(FormatDateTime("d.m.yyyy", Rec.RiseDate)));
  form->addRow(QString::fromUtf8("Číslo"), NumberEdi);
  form->addRow(QString::fromUtf8("Název *"), NameEdi);
  form->addRow(QString::fromUtf8("Datum zavedení komunikace"), RiseDateEdi);
  PageControl->addTab(main, QString::fromUtf8("Hlavní"));
  LapsEdi = new QPlainTextEdit;
  LapsEdi->setObjectName("LapsEdi");
  LapsEdi->setReadOnly(true);
  PageControl->addTab(LapsEdi, QString::fromUtf8("Úseky"));
  IntersectionsEdi = new QPlainTextEdit;
  IntersectionsEdi->setObjectName("IntersectionsEdi");
  IntersectionsEdi->setReadOnly(true);
  PageControl->addTab(IntersectionsEdi, QString::fromUtf8("Umístění"));
  CommentEdi = new QPlainTextEdit(LapQ(Rec.Comment));
  CommentEdi->setObjectName("CommentEdi");
  CommentEdi->setReadOnly(!Edit);
  PageControl->addTab(CommentEdi, QString::fromUtf8("Poznámky"));
  PageControl->addTab(LapHistory(Rec.History, CreationUserEdi, CreationTimeEdi, UpdateUserEdi, UpdateTimeEdi),
                      QString::fromUtf8("Historie"));
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int Page) {
    if (PageControl->widget(Page) == LapsEdi) LapShtShow();
    if (PageControl->widget(Page) == IntersectionsEdi) LocalizationShtShow();
  });
  LapButtons(this, layout, Edit, OKBtn, CancelBtn);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  resize(460, 320);
}

void TEditStreetDlg::ShowWarning(const std::string& Text) { MessageWarning(Text); }

Ref<IGrfObject> TEditStreetDlg::LocalizationObject() {
  // The street's drawing is the lines of all its laps.
  const Ref<ILayerStn> net = NetStreetLayer();
  if (!net) return nullptr;
  TLines lines;
  for (const TStreetLapInfo& l : net->StreetLaps(FRec.StreetNumber)) AddNetObjectLines(net->StreetLapObj(l.StreetLap), lines);
  if (lines.empty()) return nullptr;
  Ref<TObjLine> street = MakeRef<TObjLine>();
  street->SetElements(lines);
  return street;
}

TNetAreaLayers TEditStreetDlg::AreaLayers() { return NetAreaLayers(); }

void TEditStreetDlg::LocalizationShtShow() {
  if (FIntersections) return;
  // Without a drawing the sheet asks again when shown next (the laps may be drawn meanwhile).
  FIntersections = FillNetLocalization(IntersectionsEdi, LocalizationObject(), false, "Grafický polis nenalezen!",
                                       AreaLayers());
}

std::int32_t TEditStreetDlg::StreetOfName(const std::string& Name) {
  const Ref<ILayerStnRegister> stn = StnRegister();
  const Ref<IStreetFile> streets = stn ? stn->StreetFile(false) : nullptr;
  std::int32_t number = 0;
  return streets && streets->SearchStreetNumber(Name, number) ? number : 0;
}

void TEditStreetDlg::LapShtShow() {
  if (FLaps) return;
  FLaps = true;
  const Ref<ILayerStnRegister> stn = StnRegister();
  const Ref<IStreetLapFile> laps = stn ? stn->StreetLapFile(false) : nullptr;
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  std::string lines = "Úseky: ";
  if (laps)
    for (const TStreetLapInfo& l : laps->Streetlaps(FRec.StreetNumber)) {
      TStreetLapRec rec;
      if (!laps->ReadStreetlap(l.StreetLap, rec)) continue;
      lines += "\n" + std::to_string(l.StreetLap.Crossing1) + " - " + std::to_string(l.StreetLap.Crossing2) + " (" +
               FormatNumber(rec.Length, 3, false) + " m) " + (rec.StreetInventory ? "inv " : "") +
               (rec.StatInclude ? "stan " : "");
      lines += "\n  " + (texts ? texts->StreetLapName(l.StreetLap, false) : std::string());
    }
  const auto length = [&](TStreetLengthType T) {
    return FormatNumber(texts ? std::round(texts->StreetLength(FRec.StreetNumber, T)) : 0.0, 3, false) + " m";
  };
  lines += "\n\nInventární délka: " + length(slInventory) + "\nCelková délka: " + length(slTotal) +
           "\nMapová délka: " + length(slMap);
  LapsEdi->setPlainText(LapQ(lines));
}

void TEditStreetDlg::OKBtnClick() {
  if (!FEdit) return;
  const std::string name = NameEdi->text().trimmed().toStdString();
  const auto refuse = [this](const char* Text) {
    ShowWarning(Text);
    PageControl->setCurrentIndex(0);
    NameEdi->setFocus();
  };
  if (name.empty()) return refuse("Jméno ulice musí být zadáno!");
  const std::int32_t other = StreetOfName(name);
  if (other != 0 && other != FRec.StreetNumber) return refuse("Jméno ulice je již použito!");
  TDateTime rise = 0;
  const std::string riseText = RiseDateEdi->text().trimmed().toStdString();
  if (!riseText.empty() && !TryStrToDate(riseText, rise)) rise = FRec.RiseDate;
  FRec.Name = name;
  FRec.RiseDate = rise;
  FRec.Comment = CommentEdi->toPlainText().toStdString();
  StnStampHistory(FRec.History, FRec.History.CreationTime == 0);
  accept();
}

bool TEditStreetDlg::Execute(TStreetRec& Rec, bool Edit) {
  TEditStreetDlg dlg(Rec, Edit, MainForm());
  if (dlg.exec() != QDialog::Accepted) return false;
  Rec = dlg.Rec();
  return true;
}

}  // namespace korvi
