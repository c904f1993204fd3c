#include "greenery/Korvi_OblastDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_BioKinds.h"
#include "layers/grf/browser/Br_Grf.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/crCodeBook.h"
#include "ui/crDateEdit.h"
#include "ui/crEdit.h"
#include "ui/crNumericEdit.h"

namespace korvi {

std::function<bool(std::int32_t&)> TOblastDlg::ChooseCadaster;
std::function<bool(std::int32_t&)> TOblastDlg::ChooseDistrict;

namespace {

QToolButton* OblastButton(const char* Name, const char* Text, const char* Hint) {
  auto* b = new QToolButton;
  b->setObjectName(Name);
  b->setText(QString::fromUtf8(Text));
  b->setToolTip(QString::fromUtf8(Hint));
  return b;
}

// The name a layer gives an assignment; "???" for a number it does not know.
std::string AssignedName(const std::function<std::string(std::int32_t)>& Name, std::int32_t Number) {
  const std::string n = Name ? Name(Number) : std::string();
  return n.empty() ? "???" : n;
}

double OblastNumber(TcrNumericEdit* E) {
  const TVariant v = E->Value();
  return crVarIsNumber(v) ? v.AsDouble() : 0;
}

}  // namespace

TOblastClip& TOblastDlg::Clipboard() {
  static TOblastClip c;
  return c;
}

TOblastDlg::TOblastDlg(TKorviGrfAppInterface* App) : TMaskDlg(App, 10) {
  setWindowTitle(QString::fromUtf8("Oblast"));
  setMinimumSize(576, 515);
  setMaximumSize(1050, 700);
  QGridLayout* g = FMainGrid;
  edtNazev = new TcrEdit;
  edtNazev->setObjectName("edtNazev");
  edtNazev->setMaxLength(FieldWidth("Nazev") > 0 ? FieldWidth("Nazev") : 50);
  AddRow(g, "Název :", edtNazev);
  edtEvidCislo = new TcrEdit;
  edtEvidCislo->setObjectName("edtEvidCislo");
  // The table keeps as many characters as its field is wide; more would be cut when stored.
  edtEvidCislo->setMaxLength(FieldWidth("EvidCis") > 0 ? FieldWidth("EvidCis") : 50);
  AddRow(g, "Ev.číslo  :", edtEvidCislo);
  Spravce = AddPair(g, "Správce :", "SPRAVCE", "Spravce", "Spravce");
  Udrzovatel = AddPair(g, "Udržovatel :", "UDRZOVATEL", "Udrzovatel", "Udrzovatel");
  Trida = AddPair(g, "Třída :", "TRIDA", "Trida", "Trida");
  Pristup = AddPair(g, "Přístup k zeleni :", "PRISTUP", "Pristup", "Pristup");
  Ochrana = AddPair(g, "Stupeň ochr. památek :", "OCHRANA", "Ochrana", "Ochrana");
  DruhZelene = AddPair(g, "Druh zeleně :", "DRUHZELENE", "DruhZelene", "DruhZelene");
  Vyznam = AddPair(g, "Významnost :", "VYZNAMNOST", "Vyznam", "Vyznam");
  edtRokRealizace = new TcrNumericEdit;
  edtRokRealizace->setObjectName("edtRokRealizace");
  edtRokRealizace->SetNumberType(ntInteger);
  edtRokRealizace->SetMinValue(TVariant(0LL));
  edtRokRealizace->SetMaxValue(TVariant(9999LL));
  edtRokRealizace->setMaxLength(4);
  edtRokRealizace->setFixedWidth(60);
  AddRow(g, "Rok realizace :", edtRokRealizace);
  edtCenaRealizace = new TcrNumericEdit;
  edtCenaRealizace->setObjectName("edtCenaRealizace");
  edtCenaRealizace->SetDecimal(2);
  edtCenaRealizace->SetDisplayFormat(TFloatFormat::ffFixed);
  auto* cena = new QWidget;
  auto* h = new QHBoxLayout(cena);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(edtCenaRealizace);
  h->addWidget(new QLabel(QString::fromUtf8("Kč")));
  h->addStretch();
  AddRow(g, "Cena realizace : ", cena);
  Stav = AddPair(g, "Celkový stav : ", "STAVOBLASTI", "Stav", "Stav");
  dtDatumStav = new TcrDateEdit;
  AddRow(g, "Stav k datu : ", dtDatumStav);
  Podklady = AddPair(g, "Mapové podklady : ", "PODKLADY", "Podklady", "Podklady");
  Zpracovatel = AddPair(g, "Zpracovatel : ", "ZPRACOVATEL", "Zpracovatel", "Zpracovatel");

  auto* group = new QGroupBox(QString::fromUtf8(" Určeno pro "));
  auto* u = new QGridLayout(group);
  const auto assignment = [u](int Row, const char* Caption, TcrEdit*& Edit, QToolButton*& Pick, QToolButton*& Delete,
                              const char* Name, const char* DeleteName, const char* Hint) {
    u->addWidget(new QLabel(QString::fromUtf8(Caption)), Row, 0);
    Edit = new TcrEdit;
    Edit->setObjectName(Name);
    Edit->SetReadOnly(true);
    Edit->setEnabled(false);
    Pick = OblastButton((std::string(Name) + "Btn").c_str(), "...", "");
    Pick->setEnabled(false);
    Delete = OblastButton(DeleteName, "X", Hint);
    Delete->setEnabled(false);
    u->addWidget(Edit, Row, 1);
    u->addWidget(Pick, Row, 2);
    u->addWidget(Delete, Row, 3);
  };
  assignment(0, "Katastr :", edtKatastr, edtKatastrBtn, DeleteKatastrBtn, "edtKatastr", "DeleteKatastrBtn",
             "Smazání určení katastru");
  assignment(1, "Městská část :", edtMestCast, edtMestCastBtn, DeleteMestCastBtn, "edtMestCast", "DeleteMestCastBtn",
             "Smazání určení městské části");
  g->addWidget(group, g->rowCount(), 0, 1, 3);
  g->setRowStretch(g->rowCount(), 1);
  QObject::connect(edtKatastrBtn, &QToolButton::clicked, [this] { edtKatastrButtonClick(); });
  QObject::connect(edtMestCastBtn, &QToolButton::clicked, [this] { edtMestCastButtonClick(); });
  QObject::connect(DeleteKatastrBtn, &QToolButton::clicked, [this] { DeleteKatastrBtnClick(); });
  QObject::connect(DeleteMestCastBtn, &QToolButton::clicked, [this] { DeleteMestCastBtnClick(); });

  pgeOchrana = new QWidget;
  auto* o = new QHBoxLayout(pgeOchrana);
  const auto list = [o](const char* Caption, const char* Name) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(QString::fromUtf8(Caption)));
    auto* box = new QListWidget;
    box->setObjectName(Name);
    box->setToolTip(QString::fromUtf8("Z číselníku bude nabídnuto maximálně 16 položek"));
    v->addWidget(box, 1);
    o->addWidget(w);
    return box;
  };
  OchranaPamatekBox = list("Ochrana památek", "OchranaPamatekBox");
  OchranaPrirodyBox = list("Ochrana přírody", "OchranaPrirodyBox");
  pgcData->insertTab(1, pgeOchrana, QString::fromUtf8("Ochrana"));
  resize(600, 620);
}

std::vector<TCodePair*> TOblastDlg::Pairs() {
  return {&Spravce, &Udrzovatel, &Trida, &Pristup, &Ochrana, &DruhZelene, &Vyznam, &Stav, &Podklady, &Zpracovatel};
}

void TOblastDlg::LoadRecord() {
  TMaskDlg::LoadRecord();
  FCadaster = RecInt("Cadaster");
  if (ChooseCadaster && FCadaster != 0) {
    edtKatastr->SetText(AssignedName(CadasterName, FCadaster));
    DeleteKatastrBtn->setEnabled(true);
  }
  FDistrict = RecInt("District");
  if (ChooseDistrict && FDistrict != 0) {
    edtMestCast->SetText(AssignedName(DistrictName, FDistrict));
    DeleteMestCastBtn->setEnabled(true);
  }
  edtNazev->SetText(RecText("Nazev"));
  edtEvidCislo->SetText(RecText("EvidCis"));
  for (TCodePair* p : {&Spravce, &Udrzovatel, &Trida, &Pristup, &Ochrana, &DruhZelene, &Vyznam}) LoadPair(*p);
  edtRokRealizace->SetValue(TVariant(static_cast<long long>(KorviRecWord(Data(), FLevel, "RokRealiz"))));
  edtCenaRealizace->SetValue(TVariant(RecDbl("CenaRealiz")));
  LoadPair(Stav);
  dtDatumStav->SetDate(RecDbl("DatumStav"));
  LoadPair(Podklady);
  LoadPair(Zpracovatel);
  FillProtections(KorviRecWord(Data(), FLevel, "OchPamatek"), KorviRecWord(Data(), FLevel, "OchPrirody"));
}

void TOblastDlg::FillProtections(std::uint16_t Pamatek, std::uint16_t Prirody) {
  Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
  const auto fill = [&books](QListWidget* Box, const char* Book, std::uint16_t Bits, int& Count) {
    if (!books) return;  // a code book that cannot be read leaves its list empty
    Box->clear();
    const int n = std::min<int>(books->GetTotalCount(Book), MaxProtections);
    for (int i = 0; i < n; ++i) {
      auto* item = new QListWidgetItem(QString::fromStdString(books->GetTextAtTotalPos(Book, i)), Box);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState((Bits >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    }
    Count = n;
  };
  fill(OchranaPamatekBox, "OCHRANAPAMATEK", Pamatek, pocOchPamatek);
  fill(OchranaPrirodyBox, "OCHRANAPRIRODY", Prirody, pocOchPrirody);
}

std::uint16_t TOblastDlg::Ticks(QListWidget* Box, int Count) const {
  std::uint16_t bits = 0;
  for (int i = 0; i < Count && i < Box->count() && i < MaxProtections; ++i)
    if (Box->item(i)->checkState() == Qt::Checked) bits = static_cast<std::uint16_t>(bits | (1u << i));
  return bits;
}

bool TOblastDlg::CheckName() {
  const std::string name = edtNazev->Text();
  const auto refuse = [this](const char* Text) {
    Warning(Text);
    pgcData->setCurrentIndex(0);
    edtNazev->setFocus();
    return false;
  };
  if (name.empty()) return refuse("Název musí být zadán !");
  if (FDB && ((FAction == matEdit && name != RecText("Nazev")) || FAction == matCreate) &&
      FDB->ExistujeNazevOblasti(name))
    return refuse("Oblast se zadaným názvem již existuje !");
  return true;
}

bool TOblastDlg::StoreRecord() {
  if (!TMaskDlg::StoreRecord() || !CheckName()) return false;
  SetRecInt("District", FDistrict);
  SetRecInt("Cadaster", FCadaster);
  SetRecText("Nazev", edtNazev->Text());
  SetRecText("EvidCis", edtEvidCislo->Text());
  for (TCodePair* p : Pairs()) StorePair(*p);
  KorviSetRecWord(Data(), FLevel, "RokRealiz", static_cast<std::uint16_t>(edtRokRealizace->AsInteger()));
  SetRecDbl("CenaRealiz", OblastNumber(edtCenaRealizace));
  SetRecDbl("DatumStav", dtDatumStav->Date());
  KorviSetRecWord(Data(), FLevel, "OchPamatek", Ticks(OchranaPamatekBox, pocOchPamatek));
  KorviSetRecWord(Data(), FLevel, "OchPrirody", Ticks(OchranaPrirodyBox, pocOchPrirody));
  return true;
}

void TOblastDlg::SetCarry(const TCarryRec& Carry) {
  TMaskDlg::SetCarry(Carry);
  if (FAction != matCreate) return;
  if (Carry.Cadaster != 0) SetRecInt("Cadaster", Carry.Cadaster);
  if (Carry.District != 0) SetRecInt("District", Carry.District);
}

void TOblastDlg::GetCarry(TCarryRec& Carry) {
  TMaskDlg::GetCarry(Carry);
  Carry.Cadaster = RecInt("Cadaster");
  Carry.District = RecInt("District");
  Carry.Spravce = RecInt("Spravce");
  Carry.Udrzovatel = RecInt("Udrzovatel");
  Carry.Trida = RecInt("Trida");
}

void TOblastDlg::FormShow() {
  TMaskDlg::FormShow();
  const auto assignment = [this](TcrEdit* Edit, QToolButton* Pick, QToolButton* Delete, const char* Item,
                                 bool LayerPresent) {
    const bool readOnly = !Editable(Item);
    Delete->setVisible(!readOnly);
    Edit->setEnabled(LayerPresent);
    Pick->setVisible(!readOnly);
    Pick->setEnabled(LayerPresent && !readOnly);
    if (!LayerPresent) Delete->setEnabled(false);
  };
  assignment(edtKatastr, edtKatastrBtn, DeleteKatastrBtn, "Cadaster", static_cast<bool>(ChooseCadaster));
  assignment(edtMestCast, edtMestCastBtn, DeleteMestCastBtn, "District", static_cast<bool>(ChooseDistrict));
  edtNazev->SetReadOnly(!Editable("Nazev"));
  edtEvidCislo->SetReadOnly(!Editable("EvidCislo"));
  for (TCodePair* p : Pairs()) PairReadOnly(*p, !Editable(p->Item));
  edtRokRealizace->SetReadOnly(!Editable("RokRealizace"));
  edtCenaRealizace->SetReadOnly(!Editable("CenaRealizace"));
  dtDatumStav->SetReadOnly(!Editable("DatumStav"));
  OchranaPamatekBox->setEnabled(Editable("OchPamatek"));
  OchranaPrirodyBox->setEnabled(Editable("OchPrirody"));
  PasteBtn->setEnabled(Clipboard().Copied && Editable("Clipboard"));
  sbtClip->setVisible(false);
  sbtLoadClip->setVisible(false);
}

void TOblastDlg::edtKatastrButtonClick() {
  std::int32_t n = FCadaster;
  if (!ChooseCadaster || !ChooseCadaster(n)) return;
  FCadaster = n;
  edtKatastr->SetText(AssignedName(CadasterName, n));
  DeleteKatastrBtn->setEnabled(true);
}

void TOblastDlg::edtMestCastButtonClick() {
  std::int32_t n = FDistrict;
  if (!ChooseDistrict || !ChooseDistrict(n)) return;
  FDistrict = n;
  edtMestCast->SetText(AssignedName(DistrictName, n));
  DeleteMestCastBtn->setEnabled(true);
}

void TOblastDlg::DeleteKatastrBtnClick() {
  FCadaster = 0;
  edtKatastr->SetText("");
  DeleteKatastrBtn->setEnabled(false);
}

void TOblastDlg::DeleteMestCastBtnClick() {
  FDistrict = 0;
  edtMestCast->SetText("");
  DeleteMestCastBtn->setEnabled(false);
}

void TOblastDlg::CopyBtnClick() {
  TOblastClip& c = Clipboard();
  c.Copied = true;
  PasteBtn->setEnabled(FAction != matShow);
  const auto code = [](const TCodePair& P) { return static_cast<std::int32_t>(P.Box->Code()); };
  c.Spravce = code(Spravce);
  c.Udrzovatel = code(Udrzovatel);
  c.Trida = code(Trida);
  c.Pristup = code(Pristup);
  c.Ochrana = code(Ochrana);
  c.DruhZelene = code(DruhZelene);
  c.Vyznam = code(Vyznam);
  c.Stav = code(Stav);
  c.Podklady = code(Podklady);
  c.Zpracovatel = code(Zpracovatel);
  c.RokRealizace = edtRokRealizace->AsInteger();
  c.CenaRealizace = OblastNumber(edtCenaRealizace);
  c.DatumStav = dtDatumStav->Date();
  c.OchPamatek = Ticks(OchranaPamatekBox, pocOchPamatek);
  c.OchPrirody = Ticks(OchranaPrirodyBox, pocOchPrirody);
}

void TOblastDlg::PasteBtnClick() {
  const TOblastClip& c = Clipboard();
  if (!c.Copied) return;
  // Only the controls the user may edit take the copied values.
  const auto pair = [this](const TCodePair& P, std::int32_t Code) {
    if (!P.Box->ReadOnly()) PairSetCode(P, Code);
  };
  pair(Spravce, c.Spravce);
  pair(Udrzovatel, c.Udrzovatel);
  pair(Trida, c.Trida);
  pair(Pristup, c.Pristup);
  pair(Ochrana, c.Ochrana);
  pair(DruhZelene, c.DruhZelene);
  pair(Vyznam, c.Vyznam);
  pair(Stav, c.Stav);
  pair(Podklady, c.Podklady);
  pair(Zpracovatel, c.Zpracovatel);
  if (!edtRokRealizace->ReadOnly()) edtRokRealizace->SetValue(TVariant(static_cast<long long>(c.RokRealizace)));
  if (!edtCenaRealizace->ReadOnly()) edtCenaRealizace->SetValue(TVariant(c.CenaRealizace));
  if (!dtDatumStav->ReadOnly()) dtDatumStav->SetDate(c.DatumStav);
  // The lists keep their items; only the ticks follow the copied sets.
  const auto tick = [](QListWidget* Box, std::uint16_t Bits) {
    if (!Box->isEnabled()) return;
    for (int i = 0; i < Box->count(); ++i)
      Box->item(i)->setCheckState((Bits >> i) & 1 ? Qt::Checked : Qt::Unchecked);
  };
  tick(OchranaPamatekBox, c.OchPamatek);
  tick(OchranaPrirodyBox, c.OchPrirody);
}

// --- the area browser ---------------------------------------------------------------------------

bool TOblastBrw::VyberCislo(TKorviGrfAppInterface* App, std::int32_t& Number) {
  Ref<IDbFile> db = App ? App->PrimaryWorkDatabase(10, true, true) : nullptr;
  if (!db) return false;
  const TKorviTableClose close{db};
  Number = 0;
  Ref<IjivDataSource> source = db->FetchDataSource();
  const int index = App->GetPrimaryDatabaseIndex(10);
  if (!source || index < 0) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(source->GetRecordSize()), 0);
  Ref<ILayerGrfApp> layer = App->Env() ? App->Env()->LayerGrf() : nullptr;
  Ref<INVLevels> levels = layer ? layer->WorkLevelObj() : nullptr;
  std::string caption = levels ? levels->GetLevelShortName(10, "", false) : std::string();
  if (caption.empty()) caption = App->GetLevelShortName(10);
  const bool chosen = TGrfBrw::Select(source, App->GetDatabaseRec(index).WizardDef, "BrwDbOblast", caption, rec.data());
  if (chosen) Number = DbRecIdt(rec.data()).Number;
  source->RecordNull(rec.data());
  return chosen;
}

void TOblastBrw::NazevOblasti(TKorviGrfAppInterface* App, std::int32_t Number, std::string& Nazev) {
  Nazev.clear();
  Ref<IDbFile> db = App ? App->PrimaryWorkDatabase(10, true, true) : nullptr;
  const TKorviTableClose close{db};
  if (auto* areas = dynamic_cast<IKorviGrfDbFile*>(db.get())) areas->DodejNazevOblasti(Number, Nazev);
}

}  // namespace korvi
