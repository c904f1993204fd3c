#include "dbaccess/tables/F_TemplateDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {
QString TemplateDlgQ(const std::string& S) { return QString::fromStdString(S); }
QIcon TemplateDlgIcon(int Index) {
  return AplikRes() && Index >= 0 ? AplikRes()->Images.Icon(Index) : QIcon();
}
const char* TemplateDlgGenitive(TTemplateAccess A) { return TemplateAccesses[A].Genitive; }
const char* TemplateDlgAccusative(TTemplateAccess A) { return TemplateAccesses[A].Accusative; }
}  // namespace

TTemplateDlg::TTemplateDlg(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(TemplateDlgQ("Šablony"));
  resize(499, 339);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);

  FMainMnu = new QMenuBar(this);
  FMainMnu->setObjectName("MainMnu");
  FMainMnu->setNativeMenuBar(false);
  top->setMenuBar(FMainMnu);
  FTemplateMnu = FMainMnu->addMenu(TemplateDlgQ("Šablona"));
  FTemplateMnu->setObjectName("TemplateMnu");
  connect(FTemplateMnu, &QMenu::aboutToShow, this, [this] { LoadTemplates(); });

  FNewTemplateAct = FTemplateMnu->addAction(TemplateDlgIcon(205), TemplateDlgQ("Nová"));
  FNewTemplateAct->setObjectName("NewTemplateMnu");
  FNewTemplateAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  connect(FNewTemplateAct, &QAction::triggered, this, [this] { NewTemplateMnuClick(); });
  FTemplateMnu->addSeparator();

  FOpenTemplateMnu = FTemplateMnu->addMenu(TemplateDlgIcon(153), TemplateDlgQ("Otevřít"));
  FOpenTemplateMnu->setObjectName("OpenTemplateMnu");
  FOpenTemplateAct = FOpenTemplateMnu->menuAction();
  connect(FOpenTemplateMnu, &QMenu::aboutToShow, this, [this] { OpenTemplateMnuPopup(); });
  FLoadTemplateFromMnu = FTemplateMnu->addMenu(TemplateDlgQ("Načíst z"));
  FLoadTemplateFromMnu->setObjectName("LoadTemplateFromMnu");
  FLoadTemplateFromAct = FLoadTemplateFromMnu->menuAction();
  connect(FLoadTemplateFromMnu, &QMenu::aboutToShow, this, [this] { LoadTemplateFromMnuPopup(); });

  FSaveTemplateAct = FTemplateMnu->addAction(TemplateDlgIcon(154), TemplateDlgQ("Uložit"));
  FSaveTemplateAct->setObjectName("SaveTemplateMnu");
  FSaveTemplateAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(FSaveTemplateAct, &QAction::triggered, this, [this] { SaveTemplateMnuClick(); });

  FSaveTemplateAsMnu = FTemplateMnu->addMenu(TemplateDlgQ("Uložit jako"));
  FSaveTemplateAsMnu->setObjectName("SaveTemplateAsMnu");
  FSaveTemplateAsAct = FSaveTemplateAsMnu->menuAction();
  FSaveTemplateAsCommonAct = FSaveTemplateAsMnu->addAction(TemplateDlgIcon(127), TemplateDlgQ("společnou šablonu  ..."));
  FSaveTemplateAsCommonAct->setObjectName("SaveTemplateAsCommonMnu");
  connect(FSaveTemplateAsCommonAct, &QAction::triggered, this, [this] { SaveTemplateAsCommonMnuClick(); });
  FSaveTemplateAsPrivateAct = FSaveTemplateAsMnu->addAction(TemplateDlgIcon(126), TemplateDlgQ("soukromou šablonu ..."));
  FSaveTemplateAsPrivateAct->setObjectName("SaveTemplateAsPrivateMnu");
  connect(FSaveTemplateAsPrivateAct, &QAction::triggered, this, [this] { SaveTemplateAsPrivateMnuClick(); });

  FDeleteTemplateMnu = FTemplateMnu->addMenu(TemplateDlgQ("Smazat"));
  FDeleteTemplateMnu->setObjectName("DeleteTemplateMnu");
  FDeleteTemplateAct = FDeleteTemplateMnu->menuAction();
  connect(FDeleteTemplateMnu, &QMenu::aboutToShow, this, [this] { DeleteTemplateMnuPopup(); });

  FTemplateMnu->addSeparator();
  FImportTemplateAct = FTemplateMnu->addAction(TemplateDlgIcon(135), TemplateDlgQ("Importovat ..."));
  FImportTemplateAct->setObjectName("ImportTemplateMnu");
  connect(FImportTemplateAct, &QAction::triggered, this, [this] { ImportBtnClick(); });
  FExportTemplateAct = FTemplateMnu->addAction(TemplateDlgIcon(136), TemplateDlgQ("Exportovat ..."));
  FExportTemplateAct->setObjectName("ExporTemplateMnu");
  connect(FExportTemplateAct, &QAction::triggered, this, [this] { ExportBtnClick(); });
  FTemplateMnu->addSeparator();
  FExitAct = FTemplateMnu->addAction(TemplateDlgIcon(2), TemplateDlgQ("Návrat"));
  FExitAct->setObjectName("ExitMnu");
  FExitAct->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(FExitAct, &QAction::triggered, this, [this] { ExitMnuClick(); });

  FClient = new QVBoxLayout;
  FClient->setContentsMargins(4, 4, 4, 4);
  top->addLayout(FClient, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 4, 4, 4);
  buttons->addStretch(1);
  FOKBtn = new QPushButton(TemplateDlgIcon(1), TemplateDlgQ("OK"), this);
  FOKBtn->setObjectName("OKBtn");
  FOKBtn->setAutoDefault(false);
  connect(FOKBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  FCancelBtn = new QPushButton(TemplateDlgIcon(2), TemplateDlgQ("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  FCancelBtn->setAutoDefault(false);
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  buttons->addWidget(FOKBtn);
  buttons->addWidget(FCancelBtn);
  top->addLayout(buttons);
}

TTemplateDlg::~TTemplateDlg() = default;

Ref<ITemplateMgr> TTemplateDlg::Store() const {
  const Ref<ITableMgrs> mgrs = TableMgrs();
  return mgrs ? mgrs->Template() : nullptr;
}

bool TTemplateDlg::CanWriteCommon() const {
  const Ref<IAsc> asc = TablesASC();
  return !asc || asc->SyncTableAccess(AppModuleTemplate, "Template", true);
}

bool TTemplateDlg::ExecuteTemplate(TTemplateMode Mode, const std::string& Group, TTemplateCfg& Template) {
  return ExecuteTemplateStrings(Mode, Group, Template.Access, Template.Name, Template.Data);
}

bool TTemplateDlg::ExecuteTemplateStrings(TTemplateMode Mode, const std::string& Group, TTemplateAccess& Access,
                                          std::string& Name, std::string& Data) {
  FTemplateMode = Mode;
  FTemplateGroup = Group;
  FTemplateAccess = Access;
  FTemplateName = Name;
  FTemplateData = Data;
  FShown = false;
  if (!ShowModalEx()) return false;
  Access = FTemplateAccess;
  Name = FTemplateName;
  Data = FTemplateData;
  return true;
}

// A case-only change of the data is a change: captions, and values that a filter compares
// with letter case, differ by it.
bool TTemplateDlg::IsModified() { return GetTemplateData() != FOldData; }

void TTemplateDlg::UpdateCaption() {
  const std::string genitive = TemplateModes[FTemplateMode].Genitive;
  if (!FTemplateName.empty())
    setWindowTitle(TemplateDlgQ("Editace " + std::string(TemplateDlgGenitive(FTemplateAccess)) + " šablony " + genitive +
                                " " + FTemplateName));
  else
    setWindowTitle(TemplateDlgQ("Vytváření nové šablony " + genitive));
}

void TTemplateDlg::LoadTemplates() {
  const Ref<ITemplateMgr> store = Store();
  const bool common = store && store->HasRight(FTemplateMode, tacCommon);
  const bool priv = store && store->HasRight(FTemplateMode, tacPrivate);
  const bool writeCommon = CanWriteCommon();
  FSaveTemplateAct->setVisible(store && store->HasRight(FTemplateMode, FTemplateAccess));
  FSaveTemplateAsAct->setVisible(store && store->HasRight(FTemplateMode));
  FSaveTemplateAsPrivateAct->setVisible(priv);
  FSaveTemplateAsCommonAct->setVisible(common && writeCommon);
  FDeleteTemplateAct->setVisible(store && store->HasRight(FTemplateMode));
  FOpenTemplateAct->setVisible(static_cast<bool>(store));
  FLoadTemplateFromAct->setVisible(static_cast<bool>(store));
  if (!store) return;
  const int owned = (common ? store->Count(FTemplateMode, FTemplateGroup, tacCommon) : 0) +
                    (priv ? store->Count(FTemplateMode, FTemplateGroup, tacPrivate) : 0);
  FOpenTemplateAct->setEnabled(owned > 0);
  FDeleteTemplateAct->setEnabled(owned > 0);
  FSaveTemplateAct->setEnabled(IsModified() && (FTemplateAccess != tacCommon || writeCommon));
  int all = 0;
  for (TTemplateAccess a : {tacFactory, tacCommon, tacPrivate}) all += store->Count(FTemplateMode, FTemplateGroup, a);
  FLoadTemplateFromAct->setEnabled(all > 0);
}

void TTemplateDlg::FillTemplateMenu(QMenu* Menu, const std::vector<TTemplateAccess>& Levels, bool CheckRights,
                                    void (TTemplateDlg::*Click)(TTemplateAccess, const std::string&)) {
  Menu->clear();
  const Ref<ITemplateMgr> store = Store();
  if (!store) return;
  const std::string defaultName = store->Default(FTemplateMode, FTemplateGroup);
  const bool writeCommon = CanWriteCommon();
  for (TTemplateAccess access : Levels) {
    if (CheckRights && !store->HasRight(FTemplateMode, access)) continue;
    TStringList names;
    store->ListNames(FTemplateMode, FTemplateGroup, access, names);
    for (int i = 0; i < names.Count(); ++i) {
      const std::string name = names[i];
      QAction* a = Menu->addAction(TemplateDlgIcon(TemplateAccesses[access].Image), TemplateDlgQ(name));
      a->setData(static_cast<int>(access));
      if (access == tacCommon && AnsiSameText(name, defaultName)) {
        QFont f = a->font();
        f.setBold(true);
        a->setFont(f);
      }
      if (CheckRights && access == tacCommon) a->setEnabled(writeCommon);
      connect(a, &QAction::triggered, this, [this, Click, access, name] { (this->*Click)(access, name); });
    }
    Menu->addSeparator();
  }
}

void TTemplateDlg::OpenTemplateMnuPopup() {
  FillTemplateMenu(FOpenTemplateMnu, {tacCommon, tacPrivate}, true, &TTemplateDlg::OpenClick);
}
void TTemplateDlg::LoadTemplateFromMnuPopup() {
  FillTemplateMenu(FLoadTemplateFromMnu, {tacFactory, tacCommon, tacPrivate}, false, &TTemplateDlg::LoadClick);
}
void TTemplateDlg::DeleteTemplateMnuPopup() {
  FillTemplateMenu(FDeleteTemplateMnu, {tacCommon, tacPrivate}, true, &TTemplateDlg::DeleteClick);
}

bool TTemplateDlg::AskSaveChanges() {
  if (!IsModified()) return true;
  std::string question;
  if (FTemplateName.empty())
    question = "Chcete uložit změny?";
  else if (FTemplateAccess == tacPrivate || (FTemplateAccess == tacCommon && CanWriteCommon()))
    question = "Chcete uložit změny " + std::string(TemplateDlgGenitive(FTemplateAccess)) + " šablony " + FTemplateName + "?";
  else
    return true;  // a template that cannot be written now: nothing to offer
  bool yes = false;
  if (!MessageQuestion(question, yes)) return false;
  return !yes || SaveTemplate(FTemplateAccess, FTemplateName);
}

bool TTemplateDlg::SaveTemplate(TTemplateAccess Access, const std::string& Name) {
  if (Access == tacFactory) {
    MessageWarning("Tovární šablonu nelze změnit<br>Uložte jako veřejnou nebo soukromou šablonu");
    return false;
  }
  const Ref<ITemplateMgr> store = Store();
  if (!store || !store->HasRight(FTemplateMode, Access) || (Access == tacCommon && !CanWriteCommon())) {
    MessageWarning("Nemáte právo zapisovat " + std::string(TemplateDlgAccusative(Access)) + " šablonu " + Name);
    return false;
  }
  std::string name = Name;
  bool isDefault = false;
  if (!name.empty()) {
    isDefault = Access == tacCommon && AnsiSameText(name, store->Default(FTemplateMode, FTemplateGroup));
  } else {
    if (!AskTemplateName(Access, name, isDefault)) return false;
    name = Trim(name);
    if (name.empty()) return false;
    if (Access != tacCommon) isDefault = false;
    if (store->Exists(FTemplateMode, FTemplateGroup, Access, name) &&
        !MessageQuestion(std::string(TemplateAccesses[Access].Nominative) +
                         " šablona s tímto jménem již existuje!<br>Přepsat?"))
      return false;
  }
  // The edited template changes only once the store holds it: a failed write leaves the
  // setting unsaved, so that closing still asks about it.
  const std::string data = GetTemplateData();
  if (!store->Write(FTemplateMode, FTemplateGroup, Access, name, data, isDefault)) {
    MessageError("Chyba při zápisu záznamu šablony");
    return false;
  }
  FTemplateAccess = Access;
  FTemplateName = name;
  FTemplateData = data;
  FOldData = data;
  SetModified(false);
  return true;
}

void TTemplateDlg::NewTemplateMnuClick() {
  if (!AskSaveChanges()) return;
  SetTemplateData("");
  FOldData = GetTemplateData();
  SetModified(false);
  FTemplateAccess = tacPrivate;
  FTemplateName.clear();
  UpdateCaption();
  LoadTemplates();
}

void TTemplateDlg::OpenClick(TTemplateAccess Access, const std::string& Name) {
  if (!AskSaveChanges()) return;
  const Ref<ITemplateMgr> store = Store();
  std::string data;
  if (store && store->Read(FTemplateMode, FTemplateGroup, Access, Name, data)) {
    SetTemplateData(data);
    FOldData = data;
    FTemplateAccess = Access;
    FTemplateName = Name;
  }
  UpdateCaption();
  LoadTemplates();
}

void TTemplateDlg::LoadClick(TTemplateAccess Access, const std::string& Name) {
  if (!AskSaveChanges()) return;
  const Ref<ITemplateMgr> store = Store();
  std::string data;
  if (store && store->Read(FTemplateMode, FTemplateGroup, Access, Name, data)) SetTemplateData(data);
  LoadTemplates();
}

void TTemplateDlg::SaveTemplateMnuClick() {
  SaveTemplate(FTemplateAccess, FTemplateName);
  UpdateCaption();
  LoadTemplates();
}

void TTemplateDlg::SaveTemplateAsCommonMnuClick() {
  SaveTemplate(tacCommon, "");
  UpdateCaption();
  LoadTemplates();
}

void TTemplateDlg::SaveTemplateAsPrivateMnuClick() {
  SaveTemplate(tacPrivate, "");
  UpdateCaption();
  LoadTemplates();
}

void TTemplateDlg::DeleteClick(TTemplateAccess Access, const std::string& Name) {
  const Ref<ITemplateMgr> store = Store();
  if (!store || !store->HasRight(FTemplateMode, Access)) {
    MessageWarning("Nemáte právo odebrat " + std::string(TemplateDlgAccusative(Access)) + " šablonu " + Name);
    return;
  }
  if (!MessageQuestion("Smazat " + std::string(TemplateDlgAccusative(Access)) + " šablonu " + Name + "?")) return;
  store->Delete(FTemplateMode, FTemplateGroup, Access, Name);
  // The store's names ignore letter case, so the edited template is gone in any case of it.
  if (Access == FTemplateAccess && AnsiSameText(Name, FTemplateName)) {
    FTemplateAccess = tacPrivate;
    FTemplateName.clear();
  }
  UpdateCaption();
  LoadTemplates();
}

void TTemplateDlg::ImportBtnClick() {
  if (!AskSaveChanges()) return;
  const TTemplateModeRec& m = TemplateModes[FTemplateMode];
  std::string fileName = std::string("*") + m.Extension;
  if (!AskImportFile(std::string(m.Title) + " (*" + m.Extension + ")", fileName)) return;
  std::string text, error;
  if (!TemplateFileRead(fileName, text, error)) {
    MessageError(error);
    return;
  }
  FOldData = text;
  SetTemplateData(text);
  UpdateCaption();
  LoadTemplates();
}

void TTemplateDlg::ExportBtnClick() {
  const TTemplateModeRec& m = TemplateModes[FTemplateMode];
  std::string fileName = (FTemplateName.empty() ? std::string(m.Title) : FTemplateName) + m.Extension;
  if (!AskExportFile(std::string(m.Title) + " (*" + m.Extension + ")", fileName)) return;
  std::string error;
  if (!TemplateFileWrite(TemplateExportFileName(fileName, FTemplateMode), GetTemplateData(), error))
    MessageError(error);
}

void TTemplateDlg::ExitMnuClick() { reject(); }

void TTemplateDlg::OkBtnClick() {
  if (!FTemplateName.empty() || FTemplateMode == tmFastReport) {
    if (SaveTemplate(FTemplateAccess, FTemplateName)) SetModalResult(mrOk);
    return;
  }
  FTemplateData = GetTemplateData();
  SetModalResult(mrOk);
}

void TTemplateDlg::reject() {
  if (!IsModified()) {
    TxForm::reject();
    return;
  }
  std::string question;
  if (FTemplateName.empty())
    question = "Chcete uložit změny?";
  else if (FTemplateAccess == tacPrivate || (FTemplateAccess == tacCommon && CanWriteCommon()))
    question = "Chcete uložit změny " + std::string(TemplateDlgGenitive(FTemplateAccess)) + " šablony " + FTemplateName + "?";
  if (question.empty()) {
    TxForm::reject();
    return;
  }
  bool yes = false;
  if (!MessageQuestion(question, yes)) return;  // cancelled: the dialog stays
  if (!yes) {
    TxForm::reject();
    return;
  }
  if (SaveTemplate(FTemplateAccess, FTemplateName)) SetModalResult(mrOk);
}

void TTemplateDlg::FormShow() {
  if (FTemplateAccess == tacFactory || FTemplateMode == tmFilter || FTemplateMode == tmBrowserSetup ||
      FTemplateMode == tmAnalyse) {
    FTemplateAccess = tacPrivate;
    FTemplateName.clear();
  }
  SetTemplateData(FTemplateData);
  FOldData = FTemplateData.empty() ? GetTemplateData() : FTemplateData;
  const Ref<ITemplateMgr> store = Store();
  if (!FTemplateName.empty() && store && !store->HasRight(FTemplateMode, FTemplateAccess)) {
    MapMsgNotification("Není právo k zápisu šablony", "Není právo k zápisu šablony " + FTemplateName +
                                                          "<br>Nastavení bude použito k vytváření nové šablony!");
    FTemplateAccess = tacPrivate;
    FTemplateName.clear();
  }
  UpdateCaption();
  LoadTemplates();
}

void TTemplateDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (!FShown && !Event->spontaneous()) {
    FShown = true;
    FormShow();
  }
}

bool TTemplateDlg::AskTemplateName(TTemplateAccess Access, std::string& Name, bool& Default) {
  QDialog dlg(this);
  dlg.setWindowTitle(TemplateDlgQ("Uložit " + std::string(TemplateDlgAccusative(Access)) + " šablonu"));
  auto* form = new QFormLayout(&dlg);
  auto* edit = new QLineEdit(&dlg);
  edit->setObjectName("Jméno");
  edit->setFixedWidth(200);
  form->addRow(TemplateDlgQ("Jméno"), edit);
  QCheckBox* def = nullptr;
  if (Access == tacCommon) {
    def = new QCheckBox(TemplateDlgQ("Výchozí"), &dlg);
    def->setObjectName("Výchozí");
    form->addRow(def);
  }
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  box->button(QDialogButtonBox::Ok)->setText(TemplateDlgQ("OK"));
  box->button(QDialogButtonBox::Cancel)->setText(TemplateDlgQ("Návrat"));
  box->button(QDialogButtonBox::Ok)->setEnabled(false);
  connect(edit, &QLineEdit::textChanged, &dlg,
          [box](const QString& t) { box->button(QDialogButtonBox::Ok)->setEnabled(!t.trimmed().isEmpty()); });
  connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  form->addRow(box);
  if (dlg.exec() != QDialog::Accepted) return false;
  Name = edit->text().toStdString();
  Default = def && def->isChecked();
  return true;
}

bool TTemplateDlg::AskImportFile(const std::string& Filter, std::string& FileName) {
  const QString f = QFileDialog::getOpenFileName(this, QString(), TemplateDlgQ(FileName), TemplateDlgQ(Filter));
  if (f.isEmpty()) return false;
  FileName = f.toStdString();
  return true;
}

bool TTemplateDlg::AskExportFile(const std::string& Filter, std::string& FileName) {
  const QString f = QFileDialog::getSaveFileName(this, QString(), TemplateDlgQ(FileName), TemplateDlgQ(Filter));
  if (f.isEmpty()) return false;
  FileName = f.toStdString();
  return true;
}

}  // namespace korvi
