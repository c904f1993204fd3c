#include "economics/F_PEHistoryDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_BrwPECodeFile.h"
#include "objects/R_GrfAttr.h"
#include "rtl/DateTime.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

QString PEQ(const std::string& Text) { return QString::fromStdString(Text); }
std::string PES(const QString& Text) { return Text.toStdString(); }

// The copy buffer of every dialog of the run: the date of the event and the description.
struct TPECopyBuffer {
  bool Filled = false;
  TDateTime FinishDate = 0;
  std::string Popis;
};
TPECopyBuffer& PECopyBuffer() {
  static TPECopyBuffer B;
  return B;
}

std::string PECol(const std::string& Content, std::size_t I) { return PEContentColumn(Content, I); }
std::string PETrimCol(const std::string& Content, std::size_t I) { return Trim(PEContentColumn(Content, I)); }
std::uint32_t PENumberOf(const std::string& Text) {
  std::int64_t v = 0;
  return TryStrToInt64(Trim(Text), v) && v >= 0 && v <= 0xFFFFFFFFll ? static_cast<std::uint32_t>(v) : 0;
}

std::string PEDateText(TDateTime D, bool WithTime) {
  if (D == 0) return {};
  return WithTime ? DateTimeToStr(D) : DateToStr(D);
}
TDateTime PEDateOf(const std::string& Text) {
  TDateTime d = 0;
  if (TryStrToDateTime(Trim(Text), d) || TryStrToDate(Trim(Text), d)) return d;
  return 0;
}
std::string PEMoneyText(double V) { return FormatFloat("0.00", V); }
double PEMoneyOf(const std::string& Text) { return StrToFloatDef(Trim(Text), 0); }

// The coded fields: the list, the combo's object name, the number edit's (or the stored-text edit's).
struct TPECodedField {
  const char* List;
  const char* Combo;
  const char* Edit;
};
constexpr TPECodedField PECodedFields[] = {
    {"KodPohybu", "cbKodPohybu", "edKodPohybu"},          {"TypDokl", "cbTypDokladu", "edTypDokladu"},
    {"DruhMaj", "cbDruhMajetku", "edDruhMajetku"},        {"SkupMaj", "cbSkupinaMajetku", "edSkupinaMajetku"},
    {"CzCC", "cbKlasifikace", "edKlasifikace"},           {"EvidStred", "cbStredisko", "edStredisko"},
    {"TypOdpisu", "cbZpOdpisu", "edZpOdpisu"},
};

}  // namespace

TPEHistoryDlg::TPEHistoryDlg(QWidget* Owner, TWCEMaskActionType Action, const TPEHistoryRec& Rec)
    : QDialog(Owner), FAction(Action), D(Rec), FIdt(Rec.Idt), FPrijal(Rec.Prijal) {
  setObjectName("PEHistoryDlg");
  Build();
  TJivError error;
  const std::string database = PEDatabaseName();
  FPECodeFile = TPECodeFile::Open(ftUndetermined, database, PECodeTableName, PECodeFileReadOptions(), error);
  if (!FPECodeFile) MessageJivOpenError(PECodeOpenSubject, database, PECodeTableName, JivErrorText(error));
  FCodeFile = TCodeFile::Open(ftUndetermined, database, PECodeBookTableName, false, error);
  if (!FCodeFile) MessageJivOpenError(PECodeBookOpenSubject, database, PECodeBookTableName, JivErrorText(error));
  Fill();
  SetStates();
}

TPEHistoryDlg::~TPEHistoryDlg() {
  if (FPECodeFile) FPECodeFile->Close();
  if (FCodeFile) FCodeFile->Close();
  if (DB) DB->Close();
}

QLineEdit* TPEHistoryDlg::AddEdit(const char* Name, int MaxLength) {
  auto* e = new QLineEdit(this);
  e->setObjectName(Name);
  if (MaxLength > 0) e->setMaxLength(MaxLength);
  FControls[Name] = e;
  return e;
}

QWidget* TPEHistoryDlg::Control(const char* Name) const {
  const auto it = FControls.find(Name);
  return it == FControls.end() ? nullptr : it->second;
}

QLineEdit* TPEHistoryDlg::Edit(const char* Name) const { return qobject_cast<QLineEdit*>(Control(Name)); }

std::string TPEHistoryDlg::Text(const char* Name) const {
  QLineEdit* e = Edit(Name);
  return e ? PES(e->text()) : std::string();
}

void TPEHistoryDlg::SetText(const char* Name, const std::string& Value) {
  if (QLineEdit* e = Edit(Name)) e->setText(PEQ(Value));
}

void TPEHistoryDlg::Build() {
  setWindowTitle(PEQ("Záznam události majetkové evidence"));
  setMinimumSize(620, 645);
  auto* root = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  auto label = [this](const char* Text) { return new QLabel(PEQ(Text), this); };
  auto tool = [this](const char* Name, const char* Hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(Name);
    b->setText("...");
    b->setToolTip(PEQ(Hint));
    FControls[Name] = b;
    return b;
  };
  top->addWidget(label("Id objektu :"), 0, 0);
  top->addWidget(AddEdit("edIdtObj", 0), 0, 1);
  FOrderLabel = label("Pořadí :");
  top->addWidget(FOrderLabel, 0, 2);
  top->addWidget(AddEdit("edOrder", 0), 0, 3);
  top->addWidget(label("Datum provedení : "), 1, 0);
  top->addWidget(AddEdit("dtFinishDate", 20), 1, 1);
  top->addWidget(label("Typ události :"), 1, 2);
  FTypUdalosti = new QComboBox(this);
  FTypUdalosti->setObjectName("cbTypUdalosti");
  for (const char* t : PETypeTexts) FTypUdalosti->addItem(PEQ(t));
  top->addWidget(FTypUdalosti, 1, 3);
  top->addWidget(label("ID požadavku :"), 2, 0);
  auto* idReq = new QHBoxLayout;
  // The field of the table holds 30 characters.
  idReq->addWidget(AddEdit("edIdReq", 30));
  FUniqIdReq = tool("btnUniqIdReq", "Generování unikátního ID požadavku");
  connect(FUniqIdReq, &QToolButton::clicked, this, [this] { SetText("edIdReq", PEGenerateIdReq()); });
  idReq->addWidget(FUniqIdReq);
  top->addLayout(idReq, 2, 1);
  FCopy = tool("btnCopy", "Uložení obsahu do schránky");
  FCopy->setText("C");
  FPaste = tool("btnPaste", "Přenesení obsahu ze schránky");
  FPaste->setText("P");
  connect(FCopy, &QToolButton::clicked, this, [this] { CopyClick(); });
  connect(FPaste, &QToolButton::clicked, this, [this] { PasteClick(); });
  auto* clip = new QHBoxLayout;
  clip->addWidget(FCopy);
  clip->addWidget(FPaste);
  clip->addStretch();
  top->addLayout(clip, 2, 3);
  root->addLayout(top);

  FPages = new QTabWidget(this);
  FPages->setObjectName("Pages");
  root->addWidget(FPages, 1);

  // A coded field: the combo's text with a pick button and, where the row stores a number, its edit.
  auto coded = [&](QFormLayout* Form, const char* Caption, const char* List, const char* Combo, const char* Number,
                   bool Pick) {
    auto* row = new QHBoxLayout;
    QLineEdit* c = AddEdit(Combo, 0);
    row->addWidget(c, 3);
    if (Pick) {
      QToolButton* b = tool((std::string(Combo) + "Pick").c_str(), Caption);
      const std::string list = List, combo = Combo;
      connect(b, &QToolButton::clicked, this, [this, list, combo] { PickClick(list, combo); });
      row->addWidget(b);
    }
    if (Number) {
      QLineEdit* n = AddEdit(Number, 20);
      row->addWidget(n, 1);
    }
    Form->addRow(label(Caption), row);
  };

  auto* page1 = new QWidget(this);
  auto* f1 = new QFormLayout(page1);
  f1->addRow(label("Popis :"), AddEdit("edPopis", 50));
  {
    auto* row = new QHBoxLayout;
    row->addWidget(AddEdit("cbIc", 10));
    QToolButton* b = tool("cbIcPick", "IČ");
    connect(b, &QToolButton::clicked, this, [this] { PickClick("EvidStred", "cbIc"); });
    row->addWidget(b);
    FDefEkon = tool("btnDefEkon", "Standardní ekonomické parametry");
    FDefEkon->setText("S");
    connect(FDefEkon, &QToolButton::clicked, this, [this] { StandardEconomicParameters(); });
    row->addWidget(FDefEkon);
    f1->addRow(label("IČ : "), row);
  }
  {
    auto* row = new QHBoxLayout;
    row->addWidget(AddEdit("cbNks", 15));
    QToolButton* b = tool("cbNksPick", "Nákladové středisko");
    connect(b, &QToolButton::clicked, this, [this] { PickClick("EvidStred", "cbNks"); });
    row->addWidget(b);
    f1->addRow(label("Nákladové středisko : "), row);
  }
  f1->addRow(label("Účetní středisko :"), AddEdit("edUcs", 15));
  QLineEdit* rok = AddEdit("edRok", 4);
  rok->setValidator(new QIntValidator(0, 2500, rok));
  f1->addRow(label("Rok : "), rok);
  {
    auto* row = new QHBoxLayout;
    QLineEdit* p = AddEdit("edPrijal", 0);
    p->setReadOnly(true);
    p->installEventFilter(this);
    row->addWidget(p);
    FPrijalPick = tool("edPrijalPick", "Přijal");
    connect(FPrijalPick, &QToolButton::clicked, this, [this] {
      std::uint32_t user = FPrijal;
      if (!PESelectUserHook() || !PESelectUserHook()(user)) return;
      FPrijal = user;
      const Ref<ISysAdminMgr> sys = TablesSysAdmin();
      SetText("edPrijal", sys ? sys->GetUserName(user) : std::to_string(user));
    });
    row->addWidget(FPrijalPick);
    f1->addRow(label("Přijal :"), row);
  }
  coded(f1, "Typ dokladu : ", "TypDokl", "cbTypDokladu", "edTypDokladu", false);
  coded(f1, "Kód pohybu : ", "KodPohybu", "cbKodPohybu", "edKodPohybu", true);
  {
    auto* row = new QHBoxLayout;
    FNovy = new QPushButton(PEQ("Nový majetek"), this);
    FSnizeni = new QPushButton(PEQ("Snížení ceny"), this);
    FNavyseni = new QPushButton(PEQ("Navýšení ceny"), this);
    FNovy->setObjectName("btnNovy");
    FSnizeni->setObjectName("btnSnizeni");
    FNavyseni->setObjectName("btnNavyseni");
    connect(FNovy, &QPushButton::clicked, this, [this] { PresetClick(PEDeployment().NewAsset); });
    connect(FSnizeni, &QPushButton::clicked, this, [this] { PresetClick(PEDeployment().PriceDown); });
    connect(FNavyseni, &QPushButton::clicked, this, [this] { PresetClick(PEDeployment().PriceUp); });
    row->addWidget(FNovy);
    row->addWidget(FSnizeni);
    row->addWidget(FNavyseni);
    row->addStretch();
    f1->addRow(new QLabel(this), row);
  }
  coded(f1, "Skupina majetku : ", "SkupMaj", "cbSkupinaMajetku", "edSkupinaMajetku", true);
  for (int level = 1; level <= 2; ++level) {
    auto* box = new QGroupBox(PEQ(level == 1 ? "1. úroveň" : "2. úroveň"), this);
    auto* f = new QFormLayout(box);
    QComboBox* kinds = new QComboBox(box);
    kinds->setObjectName(level == 1 ? "cbKindTitleDeed1" : "cbKindTitleDeed2");
    (level == 1 ? FKindTitleDeed1 : FKindTitleDeed2) = kinds;
    FControls[level == 1 ? "cbKindTitleDeed1" : "cbKindTitleDeed2"] = kinds;
    f->addRow(label("Druh nabývacího titulu :"), kinds);
    f->addRow(label("Nabývací titul : "), AddEdit(level == 1 ? "edTitleDeed1" : "edTitleDeed2", 20));
    f1->addRow(box);
  }
  FPages->addTab(page1, PEQ("Identifikace, doklad"));

  auto* page2 = new QWidget(this);
  auto* f2 = new QFormLayout(page2);
  coded(f2, "Středisko (oddělení) :", "EvidStred", "cbStredisko", "edStredisko", true);
  f2->addRow(label("Datum pořízení :"), AddEdit("dtDatPorizeni", 20));
  f2->addRow(label("Název majetku :"), AddEdit("edNazev", 100));
  coded(f2, "Klasifikace : ", "CzCC", "cbKlasifikace", "edKlasifikace", true);
  coded(f2, "Druh majetku : ", "DruhMaj", "cbDruhMajetku", "edDruhMajetku", true);
  f2->addRow(label("Inventární  číslo :"), AddEdit("edInfCislo", 20));
  f2->addRow(label("Evidenční  číslo :"), AddEdit("edEvidCis", 20));
  f2->addRow(label("SU - AU :"), AddEdit("edSUAU", 20));
  f2->addRow(label("Datum zařazení :"), AddEdit("dtDatZarazeni", 20));
  FPages->addTab(page2, PEQ("Karta majetku I."));

  auto* page3 = new QWidget(this);
  auto* v3 = new QVBoxLayout(page3);
  auto* f3 = new QFormLayout;
  for (const char* n : {"edZbyvDoba", "edDobaUz"}) {
    QLineEdit* e = AddEdit(n, 4);
    e->setValidator(new QIntValidator(0, 2500, e));
    auto* row = new QHBoxLayout;
    row->addWidget(e);
    row->addWidget(label("[ roky ]"));
    f3->addRow(label(std::string(n) == "edZbyvDoba" ? "Zbývající doba užití : " : "Doba užití majetku : "), row);
  }
  f3->addRow(label("Odpisová skupina :"), AddEdit("edOdpSk", 4));
  f3->addRow(label("Rok platnosti\nzpůsobu odpisu :"), AddEdit("edZpOdpisRok", 4));
  coded(f3, "Způsob odpisu :", "TypOdpisu", "cbZpOdpisu", "edZpOdpisu", true);
  v3->addLayout(f3);
  auto* prices = new QGroupBox(this);
  auto* g = new QGridLayout(prices);
  FFirstColumn = label("Původní hodnota");
  FChangeColumn = label("Změnová hodnota");
  FNewColumn = label("Nová hodnota");
  g->addWidget(FFirstColumn, 0, 1);
  g->addWidget(FChangeColumn, 0, 2);
  g->addWidget(FNewColumn, 0, 3);
  const char* priceRows[][2] = {{"Cena pořizovací :", "edCenaPoriz"},
                                {"Účetní zůstatková :", "edCenaZustat"},
                                {"Účetní zbytková hodnota :", "edZbytkovaHod"},
                                {"Účetní oprávka :", "edCenaOpravky"},
                                {"Cena transferu :", "edCenaTransferu"}};
  // Amounts with two decimals and a decimal comma; a minus only where a change may lower them.
  const QRegularExpression money(R"(\d{0,12}([,.]\d{0,2})?)");
  const QRegularExpression change(R"(-?\d{0,12}([,.]\d{0,2})?)");
  int r = 1;
  for (const auto& p : priceRows) {
    g->addWidget(label(p[0]), r, 0);
    QLineEdit* e = AddEdit(p[1], 16);
    e->setValidator(new QRegularExpressionValidator(money, e));
    g->addWidget(e, r, 1);
    QLineEdit* c = AddEdit((std::string(p[1]) + "Zmena").c_str(), 16);
    c->setValidator(new QRegularExpressionValidator(change, c));
    g->addWidget(c, r, 2);
    g->addWidget(AddEdit((std::string(p[1]) + "Nova").c_str(), 16), r, 3);
    g->addWidget(label("[ Kč ]"), r, 4);
    ++r;
  }
  FDruhTransferu = new QComboBox(prices);
  FDruhTransferu->setObjectName("cbDruhTransferu");
  FControls["cbDruhTransferu"] = FDruhTransferu;
  g->addWidget(label("Druh transferu :"), r, 0);
  g->addWidget(FDruhTransferu, r, 1, 1, 2);
  v3->addWidget(prices);
  v3->addStretch();
  FPages->addTab(page3, PEQ("Karta majetku II."));

  auto* page4 = new QWidget(this);
  auto* v4 = new QVBoxLayout(page4);
  FComment = new QPlainTextEdit(page4);
  FComment->setObjectName("mmComment");
  v4->addWidget(FComment);
  FPages->addTab(page4, PEQ("Poznámka"));

  auto* page5 = new QWidget(this);
  auto* f5 = new QFormLayout(page5);
  f5->addRow(label("Založil"), AddEdit("edZalozil", 0));
  f5->addRow(label("Datum založení"), AddEdit("edDatZal", 0));
  f5->addRow(label("Změnil"), AddEdit("edZmenil", 0));
  f5->addRow(label("Datum změny"), AddEdit("edDatZmena", 0));
  FPages->addTab(page5, PEQ("Historie"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  FOk = new QPushButton(PEQ("OK"), this);
  FOk->setObjectName("btnOK");
  FOk->setDefault(true);
  FCancel = new QPushButton(PEQ("Návrat"), this);
  FCancel->setObjectName("btnCancel");
  connect(FOk, &QPushButton::clicked, this, [this] {
    if (Accept()) accept();
  });
  connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(FOk);
  buttons->addWidget(FCancel);
  FControls["btnOK"] = FOk;
  FControls["btnCancel"] = FCancel;
  root->addLayout(buttons);
}

std::string TPEHistoryDlg::CodeText(const std::string& List, const std::string& Stored) const {
  TPECodeFileRec rec;
  if (!FPECodeFile || Stored.empty() || !FPECodeFile->Read(List, Stored, rec)) return Stored;
  const std::string text = PECodeComboText(List, rec.Content);
  if (!text.empty()) return text;
  return Stored;
}

void TPEHistoryDlg::FillKinds(QComboBox* Box, const char* List, std::int32_t Stored) {
  Box->clear();
  if (!FCodeFile) return;
  TCodeFileRecs recs;
  FCodeFile->ReadAll(List, recs);
  int n = 0;
  for (const TCodeFileRec& r : recs) {
    if (n++ == 100) break;
    Box->addItem(PEQ(r.Name), r.Number);
    if (r.Number == Stored) Box->setCurrentIndex(Box->count() - 1);
  }
  if (Box->findData(Stored) < 0) Box->setCurrentIndex(-1);
}

std::int32_t TPEHistoryDlg::SelectedKind(const QComboBox* Box, std::int32_t Stored) {
  return Box->currentIndex() >= 0 ? Box->currentData().toInt() : Stored;
}

void TPEHistoryDlg::Fill() {
  const char* suffix = FAction == wcematCreate ? " - zakládání" : FAction == wcematEdit ? " - editace" : " - prohlížení";
  setWindowTitle(PEQ(std::string("Záznam události majetkové evidence") + suffix));
  FPages->setCurrentIndex(0);
  SetText("edIdtObj", GrfIdtText(FIdt));
  SetText("edOrder", std::to_string(D.Order));
  FTypUdalosti->setCurrentIndex(D.PEType < PETypeCount ? D.PEType : -1);
  SetText("edIdReq", D.IdReq);
  SetText("dtFinishDate", PEDateText(FAction == wcematCreate ? Now() : D.FinishDate, true));
  SetText("cbIc", D.IC);
  SetText("cbNks", D.Nks);
  SetText("edUcs", D.Ucs);
  SetText("edRok", D.Rok ? std::to_string(D.Rok) : std::string());
  if (FAction == wcematCreate) StandardEconomicParameters();
  FillKinds(FKindTitleDeed1, "KindTitleDeed", D.KindTitleDeed1);
  FillKinds(FKindTitleDeed2, "KindTitleDeed", D.KindTitleDeed2);
  FillKinds(FDruhTransferu, "Transfer", D.DruhTransferu);
  SetText("edTitleDeed1", D.TitleDeed1);
  SetText("edTitleDeed2", D.TitleDeed2);
  SetText("edPopis", D.Popis);
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  auto user = [&](std::uint32_t U) { return U == 0 ? std::string() : sys ? sys->GetUserName(U) : std::to_string(U); };
  SetText("edPrijal", user(FPrijal));
  auto number = [](std::uint32_t V) { return V ? std::to_string(V) : std::string(); };
  const std::pair<const char*, std::string> stored[] = {
      {"KodPohybu", number(D.Kod_pohybu)}, {"TypDokl", number(D.Typ_dokladu)},   {"DruhMaj", number(D.Druh_majetku)},
      {"SkupMaj", number(D.Skupina_majetku)}, {"CzCC", D.Klasifikace},           {"EvidStred", D.Evid_stred},
      {"TypOdpisu", number(D.Zpusob_odpisu)}};
  for (std::size_t i = 0; i < std::size(PECodedFields); ++i) {
    SetText(PECodedFields[i].Combo, CodeText(PECodedFields[i].List, stored[i].second));
    SetText(PECodedFields[i].Edit, stored[i].second);
  }
  SetText("dtDatPorizeni", PEDateText(D.Datum_porizeni, false));
  SetText("dtDatZarazeni", PEDateText(D.Datum_zarazeni, false));
  SetText("edNazev", D.Tech_nazev);
  SetText("edInfCislo", D.Inv_cislo);
  SetText("edEvidCis", D.Evid_cislo);
  SetText("edSUAU", D.SU_AU);
  SetText("edZbyvDoba", std::to_string(D.Zb_Doba_Uziti));
  SetText("edDobaUz", std::to_string(D.Doba_uziti));
  SetText("edOdpSk", D.Odpis_skupina);
  SetText("edZpOdpisRok", D.Zp_odpisu_rok ? std::to_string(D.Zp_odpisu_rok) : std::string());
  SetText("edCenaPoriz", PEMoneyText(D.Cena_poriz));
  SetText("edCenaZustat", PEMoneyText(D.Cena_zustat));
  SetText("edZbytkovaHod", PEMoneyText(D.Zbytkova_hod));
  SetText("edCenaOpravky", PEMoneyText(D.CenaOpravky));
  SetText("edCenaTransferu", PEMoneyText(D.CenaTransferu));
  SetText("edZalozil", user(D.History.CreationUser));
  SetText("edDatZal", PEDateText(D.History.CreationTime, true));
  SetText("edZmenil", user(D.History.UpdateUser));
  SetText("edDatZmena", PEDateText(D.History.UpdateTime, true));
  FComment->setPlainText(PEQ(D.Comment));
  FNovy->setVisible(D.PEType == tpe_Prijem);
  FNavyseni->setVisible(D.PEType == tpe_ZmenaCeny);
  FSnizeni->setVisible(D.PEType == tpe_ZmenaCeny);
  UpdatePriceControls();
  if (FAction == wcematShow) {
    FOk->setVisible(false);
    FCancel->setText(PEQ("Zavřít"));
  }
}

void TPEHistoryDlg::SetStates() {
  const bool create = FAction == wcematCreate, show = FAction == wcematShow;
  FOrderLabel->setVisible(!create);
  Edit("edOrder")->setVisible(!create);
  for (auto& [name, w] : FControls) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(show);
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setEnabled(!show);
    if (auto* b = qobject_cast<QToolButton*>(w)) b->setEnabled(!show);
  }
  FComment->setReadOnly(show);
  // Always read-only: the type, the object, the order, the document type (it follows the movement
  // code), the method's year (it follows the method), the new values, the transfer's change and
  // the history.
  FTypUdalosti->setEnabled(false);
  for (const char* n : {"edIdtObj", "edOrder", "cbTypDokladu", "edTypDokladu", "edZpOdpisRok", "edCenaTransferuZmena",
                        "edCenaTransferuNova", "edCenaPorizNova", "edCenaZustatNova", "edZbytkovaHodNova",
                        "edCenaOpravkyNova", "edZalozil", "edDatZal", "edZmenil", "edDatZmena", "edPrijal",
                        "cbKodPohybu", "cbSkupinaMajetku", "cbStredisko", "cbKlasifikace", "cbDruhMajetku",
                        "cbZpOdpisu"})
    if (QLineEdit* e = Edit(n)) e->setReadOnly(true);
  for (const char* n : {"edIdReq", "dtFinishDate"})
    if (QLineEdit* e = Edit(n)) e->setReadOnly(!create);
  FUniqIdReq->setEnabled(create);
  for (QPushButton* b : {FNovy, FSnizeni, FNavyseni}) b->setEnabled(create);
  FDefEkon->setEnabled(!show);
  FCopy->setEnabled(true);
  FPaste->setEnabled(!show && PECopyBuffer().Filled);
  FPrijalPick->setVisible(static_cast<bool>(PESelectUserHook()));
  FPrijalPick->setEnabled(!show);
}

void TPEHistoryDlg::UpdatePriceControls() {
  const bool changes = D.PEType == tpe_ZmenaCeny || D.PEType == tpe_TechZh;
  for (const char* p : {"edCenaPoriz", "edCenaZustat", "edZbytkovaHod", "edCenaOpravky", "edCenaTransferu"})
    for (const char* s : {"Zmena", "Nova"})
      if (QWidget* w = Control((std::string(p) + s).c_str())) w->setEnabled(changes);
  FChangeColumn->setEnabled(changes);
  FNewColumn->setEnabled(changes);
  FFirstColumn->setText(PEQ(D.PEType == tpe_Prijem || D.PEType == tpe_Vydej ? "Výchozí hodnota" : "Původní hodnota"));
}

void TPEHistoryDlg::ApplyPickedCode(const std::string& List, const std::string& Control, const std::string& C) {
  const auto set = [this](const char* Name, const std::string& V) { SetText(Name, V); };
  if (Control == "cbKodPohybu") {
    set("cbKodPohybu", PETrimCol(C, 0) + " - " + PECol(C, 3));
    set("edKodPohybu", std::to_string(PENumberOf(PETrimCol(C, 0))));
    // The document type follows the movement code's column 1.
    const std::string type = PETrimCol(C, 1);
    TPECodeFileRec rec;
    if (FPECodeFile && FPECodeFile->Read("TypDokl", type, rec)) {
      set("cbTypDokladu", PETrimCol(rec.Content, 0) + " - " + PECol(rec.Content, 1));
      set("edTypDokladu", std::to_string(PENumberOf(PETrimCol(rec.Content, 0))));
    } else {
      set("cbTypDokladu", type);
      set("edTypDokladu", std::to_string(PENumberOf(type)));
    }
  } else if (Control == "cbSkupinaMajetku") {
    set("cbSkupinaMajetku", PETrimCol(C, 0) + " - " + PEContentAfterFirst(C));
    set("edSkupinaMajetku", std::to_string(PENumberOf(PETrimCol(C, 0))));
  } else if (Control == "cbDruhMajetku") {
    set("cbDruhMajetku", PETrimCol(C, 0) + " - " + PECol(C, 2));
    set("edDruhMajetku", std::to_string(PENumberOf(PETrimCol(C, 0))));
  } else if (Control == "cbIc" || Control == "cbNks") {
    set(Control.c_str(), PETrimCol(C, 0));
  } else if (Control == "cbKlasifikace") {
    set("cbKlasifikace", PECol(C, 0) + " - " + PECol(C, 2));
    set("edKlasifikace", PECol(C, 0));
  } else if (Control == "cbStredisko") {
    set("cbStredisko", PECol(C, 1) + " - " + PECol(C, 2));
    set("edStredisko", PECol(C, 1));
  } else if (Control == "cbZpOdpisu") {
    set("cbZpOdpisu", PECol(C, 0) + " - " + PECol(C, 2));
    set("edZpOdpisu", PECol(C, 0));
    set("edZpOdpisRok", std::to_string(PENumberOf(PECol(C, 1))));
  }
  (void)List;
}

bool TPEHistoryDlg::PickCode(const std::string& List, std::int32_t& Number, std::string& Content) {
  return TBrwPECodeFile::Vyber(List, Number, Content);
}

void TPEHistoryDlg::PickClick(const std::string& List, const std::string& Control) {
  std::int32_t number = 0;
  std::string content;
  if (PickCode(List, number, content)) ApplyPickedCode(List, Control, content);
}

void TPEHistoryDlg::PresetClick(const TPECodePair& Pair) {
  const std::string move = Pair.KodPohybu ? std::to_string(Pair.KodPohybu) : std::string();
  const std::string type = Pair.TypDokladu ? std::to_string(Pair.TypDokladu) : std::string();
  SetText("cbKodPohybu", CodeText("KodPohybu", move));
  SetText("edKodPohybu", move);
  SetText("cbTypDokladu", CodeText("TypDokl", type));
  SetText("edTypDokladu", type);
}

void TPEHistoryDlg::StandardEconomicParameters() {
  const TPEDeployment& d = PEDeployment();
  SetText("cbIc", d.IC);
  SetText("cbNks", d.Nks);
  SetText("edUcs", d.Ucs);
  int y = 0, m = 0, day = 0;
  DecodeDate(Date(), y, m, day);
  SetText("edRok", std::to_string(y));
}

void TPEHistoryDlg::CopyClick() {
  TPECopyBuffer& b = PECopyBuffer();
  b.FinishDate = PEDateOf(Text("dtFinishDate"));
  b.Popis = Text("edPopis");
  b.Filled = true;
  FPaste->setEnabled(FAction != wcematShow);
}

void TPEHistoryDlg::PasteClick() {
  const TPECopyBuffer& b = PECopyBuffer();
  if (!b.Filled || FAction == wcematShow) return;
  SetText("dtFinishDate", PEDateText(b.FinishDate, true));
  SetText("edPopis", b.Popis);
}

bool TPEHistoryDlg::AskGenerateIdReq() {
  return MapMsgConfirm("PE - Evidence majetku\\Generovat automaticky unikátní ID požadavku",
                       "Není zadáno ID požadavku!<br>Požadujete vygenerovat unikátní ID?", false);
}

void TPEHistoryDlg::Warn(const std::string& Text) { MessageWarning(Text); }

bool TPEHistoryDlg::IdReqExists(const std::string& IdReq) {
  if (!DB) {
    TJivError error;
    DB = TPEHistoryFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
  }
  // Without the table there is nothing to collide with: the test is skipped.
  return DB && DB->ExistIdReq(IdReq);
}

bool TPEHistoryDlg::Accept() {
  if (Trim(Text("edIdReq")).empty()) {
    if (!AskGenerateIdReq()) return false;
    SetText("edIdReq", PEGenerateIdReq());
  }
  const TDateTime finish = PEDateOf(Text("dtFinishDate"));
  if (finish == 0) {
    Warn("Není zadán datum provedení!");
    FPages->setCurrentIndex(0);
    Edit("dtFinishDate")->setFocus();
    return false;
  }
  const std::string idReq = Trim(Text("edIdReq"));
  const bool test = FAction == wcematCreate || (FAction == wcematEdit && idReq != D.IdReq);
  if (test && IdReqExists(idReq)) {
    Warn("Záznam se zadaným ID požadavku již existuje !<br>Změňte Id požadavku !");
    FPages->setCurrentIndex(0);
    Edit("edIdReq")->setFocus();
    return false;
  }
  D.Idt = FIdt;
  D.PEType = static_cast<std::uint8_t>(std::max(0, FTypUdalosti->currentIndex()));
  D.IdReq = idReq;
  D.FinishDate = finish;
  D.Popis = Text("edPopis");
  D.IC = Text("cbIc");
  D.Nks = Text("cbNks");
  D.Ucs = Text("edUcs");
  D.Rok = static_cast<std::uint16_t>(std::min<std::uint32_t>(PENumberOf(Text("edRok")), 65535));
  D.KindTitleDeed1 = SelectedKind(FKindTitleDeed1, D.KindTitleDeed1);
  D.KindTitleDeed2 = SelectedKind(FKindTitleDeed2, D.KindTitleDeed2);
  D.DruhTransferu = SelectedKind(FDruhTransferu, D.DruhTransferu);
  D.TitleDeed1 = Text("edTitleDeed1");
  D.TitleDeed2 = Text("edTitleDeed2");
  D.Prijal = FPrijal;
  D.Kod_pohybu = PENumberOf(Text("edKodPohybu"));
  D.Typ_dokladu = PENumberOf(Text("edTypDokladu"));
  D.Skupina_majetku = PENumberOf(Text("edSkupinaMajetku"));
  D.Druh_majetku = PENumberOf(Text("edDruhMajetku"));
  D.Zpusob_odpisu = PENumberOf(Text("edZpOdpisu"));
  D.Klasifikace = Text("edKlasifikace");
  D.Evid_stred = Text("edStredisko");
  D.Datum_porizeni = PEDateOf(Text("dtDatPorizeni"));
  D.Datum_zarazeni = PEDateOf(Text("dtDatZarazeni"));
  D.Tech_nazev = Text("edNazev");
  D.Inv_cislo = Text("edInfCislo");
  D.Evid_cislo = Text("edEvidCis");
  D.SU_AU = Text("edSUAU");
  D.Zb_Doba_Uziti = static_cast<std::uint16_t>(std::min<std::uint32_t>(PENumberOf(Text("edZbyvDoba")), 2500));
  D.Doba_uziti = static_cast<std::uint16_t>(std::min<std::uint32_t>(PENumberOf(Text("edDobaUz")), 2500));
  D.Odpis_skupina = Text("edOdpSk");
  D.Zp_odpisu_rok = static_cast<std::uint16_t>(std::min<std::uint32_t>(PENumberOf(Text("edZpOdpisRok")), 65535));
  D.Cena_poriz = PEMoneyOf(Text("edCenaPoriz"));
  D.Cena_zustat = PEMoneyOf(Text("edCenaZustat"));
  D.Zbytkova_hod = PEMoneyOf(Text("edZbytkovaHod"));
  D.CenaOpravky = PEMoneyOf(Text("edCenaOpravky"));
  D.CenaTransferu = PEMoneyOf(Text("edCenaTransferu"));
  D.Comment = PES(FComment->toPlainText());
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const std::uint32_t user = sys ? sys->ActiveUser() : 0;
  D.History.UpdateUser = user;
  D.History.UpdateTime = Now();
  if (D.History.CreationTime == 0) {
    D.History.CreationUser = user;
    D.History.CreationTime = D.History.UpdateTime;
  }
  return true;
}

bool TPEHistoryDlg::Execute(TPEHistoryRec& Rec, TWCEMaskActionType aAction) {
  TPEHistoryDlg dlg(MainForm(), aAction, Rec);
  if (dlg.exec() != QDialog::Accepted) return false;
  Rec = dlg.Row();
  return true;
}

}  // namespace korvi
