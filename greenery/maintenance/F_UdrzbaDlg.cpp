#include "greenery/maintenance/F_UdrzbaDlg.h"

#include <random>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_WCEFirmBrw.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

TUdrzbaDlg::TUdrzbaDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("UdrzbaDlg");
  setWindowTitle(QString::fromUtf8("Záznam oblasti údržby"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  auto label = [&](int Row, const char* Text) { grid->addWidget(new QLabel(QString::fromUtf8(Text), this), Row, 0); };
  auto tool = [&](const char* Name, const char* Hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(Name);
    b->setText(QString::fromUtf8(Hint));
    b->setToolTip(QString::fromUtf8(Hint));
    return b;
  };
  label(0, "Identifikátor :");
  FCislo = new QLineEdit(this);
  FCislo->setObjectName("CisloEdi");
  grid->addWidget(FCislo, 0, 1);
  auto* numbers = new QHBoxLayout;
  numbers->addWidget(FLastNumBtn = tool("LastNumBtn", "Další"));
  numbers->addWidget(FFirstFreeNumBtn = tool("FirstFreeNumBtn", "První volné"));
  numbers->addWidget(FUniqNumBtn = tool("UniqNumBtn", "Náhodné"));
  grid->addLayout(numbers, 0, 2);
  label(1, "Název :");
  FNazev = new QLineEdit(this);
  FNazev->setObjectName("NazevEdi");
  FNazev->setMaxLength(50);
  grid->addWidget(FNazev, 1, 1, 1, 2);
  label(2, "Firma :");
  FFirm = new QLineEdit(this);
  FFirm->setObjectName("cbIdentFirmy");
  FFirm->setReadOnly(true);
  grid->addWidget(FFirm, 2, 1);
  grid->addWidget(FFirmBtn = tool("cbIdentFirmyBtn", "Výběr firmy"), 2, 2);
  FFirmName = new QLineEdit(this);
  FFirmName->setObjectName("edNazevFirmy");
  FFirmName->setReadOnly(true);
  grid->addWidget(FFirmName, 3, 1, 1, 2);
  label(4, "Poznámky :");
  FComment = new QPlainTextEdit(this);
  FComment->setObjectName("memComment");
  grid->addWidget(FComment, 4, 1, 1, 2);
  FHistory = new QLabel(this);
  layout->addWidget(FHistory);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FOKBtn = new QPushButton(QString::fromUtf8("OK"), this);
  FCancelBtn = new QPushButton(QString::fromUtf8("Storno"), this);
  buttons->addWidget(FOKBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);
  connect(FOKBtn, &QPushButton::clicked, this, [this] {
    if (OKBtnClick()) SetModalResult(mrOk);
  });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(FLastNumBtn, &QToolButton::clicked, this, [this] { LastNumBtnClick(); });
  connect(FFirstFreeNumBtn, &QToolButton::clicked, this, [this] { FirstFreeNumBtnClick(); });
  connect(FUniqNumBtn, &QToolButton::clicked, this, [this] { UniqNumBtnClick(); });
  connect(FFirmBtn, &QToolButton::clicked, this, [this] { cbIdentFirmyButtonClick(); });
}

TUdrzbaDlg::~TUdrzbaDlg() {
  if (DB) DB->Close();
}

Ref<IUdrzbaFile> TUdrzbaDlg::Db() {
  if (!DB) {
    TJivError error;
    DB = TUdrzbaFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, FGrfTableName, FGrfPassword, error);
  }
  return DB;
}

void TUdrzbaDlg::Warning(const std::string& Text) { MessageWarning(Text); }
bool TUdrzbaDlg::PickFirm(std::int32_t& Firm) { return TWCEFirmBrw::Vyber(Firm); }
bool TUdrzbaDlg::FirmName(std::int32_t Firm, std::string& Name) {
  TWCEFirmRec rec;
  if (!TWCEFirmBrw::Find(Firm, rec, false)) return false;
  Name = rec.Nazev;
  return true;
}

void TUdrzbaDlg::Setup(const TUdrzbaRec& Rec, const std::string& GrfTableName, const std::string& GrfPassword,
                       int Action) {
  D = Rec;
  FGrfTableName = GrfTableName;
  FGrfPassword = GrfPassword;
  FAction = Action;
  static const char* const Modes[] = {" - zakládání", " - editace", " - prohlížení"};
  setWindowTitle(QString::fromUtf8((std::string("Záznam oblasti údržby") + Modes[Action < 0 || Action > 2 ? 2 : Action])
                                       .c_str()));
  const bool create = Action == uaNew, view = Action == uaView;
  FCislo->setReadOnly(!create);
  for (QToolButton* b : {FLastNumBtn, FFirstFreeNumBtn, FUniqNumBtn}) b->setVisible(create);
  FNazev->setReadOnly(view);
  FComment->setReadOnly(view);
  FFirmBtn->setVisible(create);
  FCislo->setText(QString::number(D.Id));
  FNazev->setText(QString::fromStdString(D.Nazev));
  FComment->setPlainText(QString::fromStdString(D.Comment));
  FIdentFirm = D.Firm;
  RefreshFirm();
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  auto user = [&](std::uint32_t U) { return sys ? sys->GetUserName(U) : std::to_string(U); };
  std::string history;
  if (D.History.CreationTime != 0)
    history += "Založil: " + user(D.History.CreationUser) + " " + DateTimeToStr(D.History.CreationTime, CzechFormatSettings());
  if (D.History.UpdateTime != 0)
    history += (history.empty() ? "" : "   ") + std::string("Aktualizoval: ") + user(D.History.UpdateUser) + " " +
               DateTimeToStr(D.History.UpdateTime, CzechFormatSettings());
  FHistory->setText(QString::fromStdString(history));
  FOKBtn->setVisible(!view);
  FCancelBtn->setText(QString::fromUtf8(view ? "Zavřít" : "Storno"));
}

void TUdrzbaDlg::RefreshFirm() {
  std::string name;
  if (FIdentFirm != 0 && FirmName(FIdentFirm, name)) {
    FFirm->setText(QString::number(FIdentFirm));
    FFirmName->setText(QString::fromStdString(name));
    return;
  }
  FFirm->setText(FIdentFirm != 0 ? QString::number(FIdentFirm) : QString());
  FFirmName->setText(FIdentFirm != 0 ? QString("????") : QString());
}

void TUdrzbaDlg::cbIdentFirmyButtonClick() {
  std::int32_t firm = FIdentFirm;
  if (!PickFirm(firm)) return;
  FIdentFirm = firm;
  RefreshFirm();
}

void TUdrzbaDlg::LastNumBtnClick() {
  const Ref<IUdrzbaFile> db = Db();
  if (!db) return;
  std::int32_t id = 0;
  std::string log;
  if (db->UniqueId(id, log))
    FCislo->setText(QString::number(id));
  else
    Warning(log);
}

void TUdrzbaDlg::FirstFreeNumBtnClick() {
  const Ref<IUdrzbaFile> db = Db();
  if (!db) return;
  int start = 0;
  TryStrToInt(FCislo->text().toStdString(), start);
  FCislo->setText(QString::number(db->FirstFreeId(start)));
}

void TUdrzbaDlg::UniqNumBtnClick() {
  static std::mt19937 random{std::random_device{}()};
  FCislo->setText(QString::number(std::uniform_int_distribution<std::int32_t>(0, 2147483646)(random) + 1));
}

void TUdrzbaDlg::Refuse(const std::string& Text, QWidget* Focus) {
  Warning(Text);
  if (Focus) Focus->setFocus();
}

bool TUdrzbaDlg::OKBtnClick() {
  int id = 0;
  if (!TryStrToInt(FCislo->text().toStdString(), id) || id == 0) {
    Refuse("Identifikátor musí být zadán!", FCislo);
    return false;
  }
  const std::string name = FNazev->text().toStdString();
  if (Trim(name).empty()) {
    Refuse("Název musí být zadán !", FNazev);
    return false;
  }
  if (FIdentFirm == 0) {
    Refuse("Není vybrána firma!", FFirm);
    return false;
  }
  if (const Ref<IUdrzbaFile> db = Db()) {
    if (FAction == uaNew && db->ExistId(id)) {
      Refuse("Oblast údržby se zadaným identifikátorem již existuje !\rZměňte identifikátor !", FCislo);
      return false;
    }
    if ((FAction == uaNew || (FAction == uaEdit && name != D.Nazev)) && db->ExistNazev(name)) {
      Refuse("Oblast údržby se zadaným názvem již existuje !", FNazev);
      return false;
    }
  }
  D.Id = id;
  D.Nazev = name;
  D.Firm = FIdentFirm;
  D.Comment = FComment->toPlainText().toStdString();
  return true;
}

bool TUdrzbaDlg::Execute(TUdrzbaRec& Rec, const std::string&, const std::string&, const std::string& GrfTableName,
                         const std::string& GrfPassword, int Action, bool) {
  TUdrzbaDlg dlg(MainForm());
  dlg.Setup(Rec, GrfTableName, GrfPassword, Action);
  if (!dlg.ShowModalEx()) return false;
  Rec = dlg.Record();
  return true;
}

}  // namespace korvi
