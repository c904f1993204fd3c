#include "greenery/Korvi_TaxonDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <random>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_GrfLayerState.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

std::string UserName(std::uint32_t User) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  return sys && User != 0 ? sys->GetUserName(User) : std::string();
}

std::string TimeText(TDateTime T) { return T == 0 ? std::string() : DateTimeToStr(T); }

QLineEdit* ReadOnlyEdit(QWidget* Parent, const char* Name) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  return e;
}

}  // namespace

TTaxonDlg::TTaxonDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("TaxonDlg");
  setWindowTitle(Q("Záznam taxonu"));
  auto* layout = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  layout->addWidget(FPages);

  auto* main = new QWidget;
  auto* form = new QFormLayout(main);
  auto* numberLine = new QHBoxLayout;
  FCislo = new QLineEdit(main);
  FCislo->setObjectName("edCislo");
  FCislo->setMaxLength(10);
  FCislo->setValidator(new QIntValidator(0, 2147483647, FCislo));
  FCislo->setFixedWidth(110);
  auto button = [&](const char* Name, const char* Text, const char* Hint) {
    auto* b = new QToolButton(main);
    b->setObjectName(Name);
    b->setText(Q(Text));
    b->setToolTip(Q(Hint));
    numberLine->addWidget(b);
    return b;
  };
  numberLine->addWidget(FCislo);
  FFirstFreeNumBtn = button("FirstFreeNumBtn", "1.",
                            "Vyhledání prvního volného čísla\n( Provádí postupné vyhledávání \nod zadaného čísla včetně )");
  FLastNumBtn = button("LastNumBtn", "+1", "Vyhledání posledního volného čísla");
  FUniqNumBtn = button("UniqNumBtn", "?", "Generování unikátního čísla");
  numberLine->addStretch(1);
  form->addRow(Q("Identifikační číslo : "), numberLine);
  FNzvLatinsky = new QLineEdit(main);
  FNzvLatinsky->setObjectName("edNzvLatinsky");
  FNzvLatinsky->setMaxLength(50);
  FNzvLatinsky->setMinimumWidth(320);
  form->addRow(Q("Latinský název : "), FNzvLatinsky);
  FNzvCesky = new QLineEdit(main);
  FNzvCesky->setObjectName("edNzvCesky");
  FNzvCesky->setMaxLength(50);
  form->addRow(Q("Český název : "), FNzvCesky);
  FPages->addTab(main, Q("Hlavní"));

  auto* note = new QWidget;
  auto* noteLayout = new QVBoxLayout(note);
  FComment = new QPlainTextEdit(note);
  FComment->setObjectName("memComment");
  noteLayout->addWidget(FComment);
  FPages->addTab(note, Q("Poznámka"));

  auto* history = new QWidget;
  auto* historyForm = new QFormLayout(history);
  FZalozeniEdi = ReadOnlyEdit(history, "ZalozeniEdi");
  FZalozeniDat = ReadOnlyEdit(history, "ZalozeniDat");
  FZmenaEdi = ReadOnlyEdit(history, "ZmenaEdi");
  FZmenaDat = ReadOnlyEdit(history, "ZmenaDat");
  historyForm->addRow(Q("Založil"), FZalozeniEdi);
  historyForm->addRow(Q("Datum založení"), FZalozeniDat);
  historyForm->addRow(Q("Změnil"), FZmenaEdi);
  historyForm->addRow(Q("Datum změny"), FZmenaDat);
  FPages->addTab(history, Q("Historie"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FOKBtn = new QPushButton(Q("OK"), this);
  FOKBtn->setObjectName("OKBtn");
  FOKBtn->setDefault(true);
  FCancelBtn = new QPushButton(Q("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(FOKBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);

  connect(FOKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FLastNumBtn, &QToolButton::clicked, this, [this] { LastNumBtnClick(); });
  connect(FFirstFreeNumBtn, &QToolButton::clicked, this, [this] { FirstFreeNumBtnClick(); });
  connect(FUniqNumBtn, &QToolButton::clicked, this, [this] { UniqNumBtnClick(); });
}

TTaxonDlg::~TTaxonDlg() {
  if (DB) DB->Close();
}

bool TTaxonDlg::Execute(TTaxonRec& Rec, TMaskActionType Action) {
  TTaxonDlg dlg(MainForm());
  dlg.Setup(Rec, Action);
  if (!dlg.ShowModalEx()) return false;
  Rec = dlg.Record();
  return true;
}

Ref<ITaxonFile> TTaxonDlg::Db() {
  if (!DB) {
    TJivError error;
    DB = TTaxonFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
  }
  return DB;
}

void TTaxonDlg::Warning(const std::string& Text) { MessageWarning(Text); }

bool TTaxonDlg::SharedNumbering() {
  std::string message;
  return TaxonSharing(TTaxonFile::DatabaseName(), TaxonTableName, message) != tsLocal;
}

void TTaxonDlg::Setup(const TTaxonRec& Rec, TMaskActionType Action) {
  D = Rec;
  FAction = Action;
  const bool create = Action == matCreate, show = Action == matShow;
  FPages->setCurrentIndex(0);
  FCislo->setText(Q(std::to_string(D.Cislo)));
  FNzvLatinsky->setText(Q(D.NzvLatinsky));
  FNzvCesky->setText(Q(D.NzvCesky));
  FCislo->setReadOnly(!create);
  FLastNumBtn->setVisible(create);
  FUniqNumBtn->setVisible(create);
  FFirstFreeNumBtn->setVisible(create && !SharedNumbering());
  FNzvLatinsky->setReadOnly(show);
  FNzvCesky->setReadOnly(show);
  FComment->setReadOnly(show);
  FComment->setPlainText(Q(D.Comment));
  FZalozeniEdi->setText(Q(UserName(D.History.CreationUser)));
  FZalozeniDat->setText(Q(TimeText(D.History.CreationTime)));
  FZmenaEdi->setText(Q(UserName(D.History.UpdateUser)));
  FZmenaDat->setText(Q(TimeText(D.History.UpdateTime)));
  FOKBtn->setVisible(!show);
  FCancelBtn->setText(Q(show ? "Zavřít" : "Návrat"));
}

void TTaxonDlg::LastNumBtnClick() {
  const Ref<ITaxonFile> db = Db();
  if (!db) return;
  std::int32_t number = 0;
  std::string message;
  if (db->UniqueNum(number, message))
    FCislo->setText(Q(std::to_string(number)));
  else
    Warning(message);
}

void TTaxonDlg::FirstFreeNumBtnClick() {
  const Ref<ITaxonFile> db = Db();
  if (!db) return;
  FCislo->setText(Q(std::to_string(db->FirstFreeNum(FCislo->text().toInt()))));
}

void TTaxonDlg::UniqNumBtnClick() {
  static std::mt19937 random{std::random_device{}()};
  FCislo->setText(Q(std::to_string(std::uniform_int_distribution<std::int32_t>(1, 2147483647)(random))));
}

void TTaxonDlg::Refuse(const std::string& Text, QWidget* Focus) {
  Warning(Text);
  FPages->setCurrentIndex(0);
  Focus->setFocus();
}

void TTaxonDlg::OKBtnClick() {
  const std::int32_t number = FCislo->text().toInt();
  const std::string latin = FNzvLatinsky->text().toStdString(), czech = FNzvCesky->text().toStdString();
  if (number == 0) return Refuse("Není zadáno identifikační číslo taxonu !", FCislo);
  if (latin.empty()) return Refuse("Latinský název musí být zadán", FNzvLatinsky);
  if (czech.empty()) return Refuse("Český název musí být zadán", FNzvCesky);
  if (FAction == matEdit || FAction == matCreate) {
    const Ref<ITaxonFile> db = Db();
    if (FAction == matCreate && db && db->ExistNum(number))
      return Refuse("Taxon se zadaným identifikačním číslem již existuje !", FCislo);
    // A name is taken when another taxon bears it; the taxon's own name written in other
    // letter case is its own, so a change of case alone goes through.
    auto taken = [&](const std::string& Name, bool Czech, const std::string& Own) {
      if (!db || (FAction == matEdit && Name == Own)) return false;
      const std::int32_t holder = db->VratCisloDleNazvu(Name, Czech);
      return holder != 0 && !(FAction == matEdit && holder == D.Cislo);
    };
    if (taken(latin, false, D.NzvLatinsky))
      return Refuse("Taxon se zadaným latinským názvem již existuje !", FNzvLatinsky);
    if (taken(czech, true, D.NzvCesky)) return Refuse("Taxon se zadaným českým názvem již existuje !", FNzvCesky);
  }
  D.Cislo = number;
  D.NzvLatinsky = latin;
  D.NzvCesky = czech;
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const std::uint32_t user = sys ? sys->ActiveUser() : 0;
  D.History.UpdateUser = user;
  D.History.UpdateTime = Now();
  if (D.History.CreationTime == 0) {
    D.History.CreationUser = user;
    D.History.CreationTime = Now();
  }
  D.Comment = FComment->toPlainText().toStdString();
  SetModalResult(mrOk);
}

}  // namespace korvi
