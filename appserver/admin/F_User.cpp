#include "appserver/admin/F_User.h"

#include "appserver/accounts/R_UsersInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "appserver/accounts/R_Password.h"
#include "appserver/admin/F_Rights.h"
#include "appserver/admin/R_AdminForm.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {


QCheckBox* UserCheck(QWidget* aParent, const char* aName, const char* aCaption) {
  auto* c = new QCheckBox(QString::fromUtf8(aCaption), aParent);
  c->setObjectName(aName);
  return c;
}

QSpinBox* UserSpin(QWidget* aParent, const char* aName, int aMax) {
  auto* e = new QSpinBox(aParent);
  e->setObjectName(aName);
  e->setRange(0, aMax);
  e->setSingleStep(1);
  return e;
}

}  // namespace

void AdminJournal(const TAdminContext& aContext, const std::string& aMsg) {
  TUsersLogRec r;
  r.DateTime = aContext.ServerTime();
  r.Msg = aMsg;
  r.UserId = aContext.ActiveUser;
  r.IpAddress = aContext.IpAddress;
  r.ComputerName = aContext.ComputerName;
  aContext.Store->AppendLog(r);
}

std::string AdminUserName(const TAdminContext& aContext, std::uint32_t aUserID) {
  TUserAccount u;
  if (aUserID == 0 || !aContext.Store || !aContext.Store->FindUser(aUserID, u)) return std::string();
  return u.FullName.empty() ? u.LoginName : u.FullName;
}

std::string AdminStampTime(TDateTime aTime) { return aTime > 0 ? DateTimeToStr(aTime) : std::string(); }

void AdminGroupInfo(const TAdminContext& aContext, const TGroupAccount& aGroup, bool aDeleted) {
  IUsersInfoFile* info = aContext.Store->UsersInfo();
  if (!info) return;
  const TDateTime now = aContext.ServerTime();
  TUsersInfoRec rec;
  rec.CreateTime = now;
  for (const TUsersInfoRec& r : info->Records())
    if (r.Kind == uikGroup && r.ID == aGroup.GroupID && r.CreateTime > 0) rec.CreateTime = r.CreateTime;
  if (aGroup.CreationTime > 0) rec.CreateTime = aGroup.CreationTime;
  rec.Kind = uikGroup;
  rec.ID = aGroup.GroupID;
  rec.Name = aGroup.Name;
  rec.Description = aGroup.Description;
  rec.Server = aContext.ServerId;
  rec.Owner = aContext.AppOwner;
  rec.AppName = aContext.AppName;
  rec.UpdateTime = now;
  rec.DeleteTime = aDeleted ? now : 0;
  info->RecordWrite(rec);
}

TfrmUser::TfrmUser(QWidget* aOwner, const TAdminContext& aContext, TModifyMode aMode, std::uint32_t aUserID)
    : TxForm(aOwner), FContext(aContext), FMode(aMode), FUserID(aUserID) {
  setObjectName("frmUser");
  // Its own placement: a class without its own meta-object would share the base class's.
  FormStorage().SetSection("TfrmUser");
  auto* main = new QVBoxLayout(this);
  Pages = new QTabWidget(this);
  main->addWidget(Pages);

  auto* general = new QWidget;
  auto* g = new QGridLayout(general);
  edtLoginName = new QLineEdit(general);
  edtLoginName->setObjectName("edtLoginName");
  edtLoginName->setMaxLength(30);
  cbeName = new QLineEdit(general);
  cbeName->setObjectName("cbeName");
  edtDescription = new QLineEdit(general);
  edtDescription->setObjectName("edtDescription");
  edtDescription->setMaxLength(50);
  g->addWidget(new QLabel(QString::fromUtf8("Přihlašovací jméno")), 0, 0);
  g->addWidget(edtLoginName, 0, 1);
  g->addWidget(new QLabel(QString::fromUtf8("Jméno")), 1, 0);
  g->addWidget(cbeName, 1, 1);
  g->addWidget(new QLabel(QString::fromUtf8("Popis")), 2, 0);
  g->addWidget(edtDescription, 2, 1);
  chbSystemLogin = UserCheck(general, "chbSystemLogin", "Přihlásit pomocí účtu operačního systému ");
  chbForcedPassword = UserCheck(general, "chbForcedPassword", "Povinné heslo - minimální počet znaků hesla");
  edtForcedPasswordCount = UserSpin(general, "edtForcedPasswordCount", 255);
  chbPasswordsCount = UserCheck(general, "chbPasswordsCount", "Ukládat historii hesel - počet hesel v historii");
  edtPasswordsCount = UserSpin(general, "edtPasswordsCount", 65535);
  chbDaysCount = UserCheck(general, "chbDaysCount", "Vynutit zadání nového hesla každý");
  edtDaysCount = UserSpin(general, "edtDaysCount", 65535);
  chbChangePassword = UserCheck(general, "chbChangePassword", "Změna hesla při přihlášení");
  chbLockAccount = UserCheck(general, "chbLockAccount", "Účet zablokován");
  g->addWidget(chbSystemLogin, 3, 0, 1, 2);
  g->addWidget(chbForcedPassword, 4, 0);
  g->addWidget(edtForcedPasswordCount, 4, 1);
  g->addWidget(chbPasswordsCount, 5, 0);
  g->addWidget(edtPasswordsCount, 5, 1);
  g->addWidget(chbDaysCount, 6, 0);
  g->addWidget(edtDaysCount, 6, 1);
  g->addWidget(chbChangePassword, 7, 0, 1, 2);
  g->addWidget(chbLockAccount, 8, 0, 1, 2);
  const char* platformNames[4] = {"Mapová aplikace", "Webová mapová aplikace", "Přenosné zařízení", "Nástroj"};
  for (int i = 0; i < 4; ++i) {
    std::string name = "Platform" + std::to_string(i);
    Platform[i] = UserCheck(general, name.c_str(), platformNames[i]);
    g->addWidget(Platform[i], 9 + i, 0, 1, 2);
  }
  Pages->addTab(general, QString::fromUtf8("Obecné"));

  auto* groups = new QWidget;
  const TAdminPairLists pair =
      MakeAdminPairLists(groups, "lsbGroups", "lsbIsMember", "sbtAddGroups", "Přidá vybrané skupiny uživateli",
                         "sbtRemoveGroups", "Odebere uživateli vybrané skupiny");
  lsbGroups = pair.Available;
  lsbIsMember = pair.Chosen;
  sbtAddGroups = pair.Add;
  sbtRemoveGroups = pair.Remove;
  Pages->addTab(groups, QString::fromUtf8("Členství ve skupinách"));

  auto* rights = new QWidget;
  auto* rl = new QVBoxLayout(rights);
  chbAdministrator = UserCheck(rights, "chbAdministrator", "Administrátorské oprávnění");
  rl->addWidget(chbAdministrator);
  if (FContext.Rights) {
    RightsFrame = new TRightsFrame(rights, FContext.Store, FContext.Rights);
    rl->addWidget(RightsFrame);
    RightsFrame->SetWorkingMode(rwmUser);
    RightsFrame->SetID(FUserID);
    try {
      RightsFrame->Activate();
    } catch (const EMsg& e) {
      e.Show();
    }
  }
  Pages->addTab(rights, QString::fromUtf8("Nastavení práv"));

  AddAdminButtons(this, main, btnOK, btnCancel);

  // The password rules: each handler runs on a change of its box, by the user or by another rule.
  connect(chbForcedPassword, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      if (edtForcedPasswordCount->value() == 0) edtForcedPasswordCount->setValue(8);
      chbChangePassword->setChecked(true);
    } else {
      edtForcedPasswordCount->setValue(0);
      chbPasswordsCount->setChecked(false);
      chbDaysCount->setChecked(false);
      chbChangePassword->setChecked(false);
    }
  });
  connect(chbPasswordsCount, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      if (edtPasswordsCount->value() == 0) edtPasswordsCount->setValue(10);
      chbForcedPassword->setChecked(true);
      chbChangePassword->setChecked(true);
    } else {
      edtPasswordsCount->setValue(0);
      chbDaysCount->setChecked(false);
    }
  });
  connect(chbDaysCount, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      if (edtDaysCount->value() == 0) edtDaysCount->setValue(30);
      chbForcedPassword->setChecked(true);
      chbPasswordsCount->setChecked(true);
      chbChangePassword->setChecked(true);
    } else {
      edtDaysCount->setValue(0);
    }
  });
  connect(chbChangePassword, &QCheckBox::toggled, this, [this](bool on) {
    if (on) chbForcedPassword->setChecked(true);
  });
  connect(edtForcedPasswordCount, &QSpinBox::valueChanged, this, [this](int v) {
    chbForcedPassword->setChecked(v > 0);
    ShowStrength();
  });
  connect(edtPasswordsCount, &QSpinBox::valueChanged, this, [this](int v) { chbPasswordsCount->setChecked(v > 0); });
  connect(edtDaysCount, &QSpinBox::valueChanged, this, [this](int v) { chbDaysCount->setChecked(v > 0); });
  connect(chbLockAccount, &QCheckBox::toggled, this, [this] { ApplyPasswordRules(); });
  connect(chbSystemLogin, &QCheckBox::toggled, this, [this] { ApplyPasswordRules(); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (Confirm()) SetModalResult(mrOk);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  LoadData();
  static const char* captions[3] = {"Založení nového uživatele", "Oprava údajů uživatele", "Rušení záznamu uživatele"};
  setWindowTitle(QString::fromUtf8(captions[FMode <= dmDELETE ? FMode : 0]));
  edtLoginName->setReadOnly(FMode != dmNEW);
  // Nobody takes away or grants the administrator's permission of their own account here.
  chbAdministrator->setEnabled(FMode == dmNEW || FUserID != FContext.ActiveUser);
  ApplyPasswordRules();
  ShowStrength();
  // Every control at its natural size (the layout's minimum), whatever size was stored.
  setMinimumSize(sizeHint());
}

void TfrmUser::LoadData() {
  FUser = TUserAccount();
  if (FMode != dmNEW) {
    if (!FContext.Store->FindUser(FUserID, FUser))
      throw EMsg("<B>Záznam se nepodařilo přečíst!</B><BR>Identifikátor uživatele: <I>" + std::to_string(FUserID) +
                 "</I>");
  } else {
    FUser.ChangePassword = true;
    FUser.AppPlatforms = 1u << 0;
  }
  edtLoginName->setText(AdminQ(FUser.LoginName));
  cbeName->setText(AdminQ(FUser.FullName));
  chbSystemLogin->setChecked(FUser.SystemLogin);
  // Values first, then the boxes: a box set to what its value says changes nothing more.
  edtForcedPasswordCount->setValue(FUser.ForcedPasswordLength);
  edtPasswordsCount->setValue(FUser.PasswordsCount);
  edtDaysCount->setValue(FUser.DaysCount);
  chbChangePassword->setChecked(FUser.ChangePassword);
  chbLockAccount->setChecked(FUser.AccountLock);
  chbAdministrator->setChecked(FUser.Administrator);
  for (int i = 0; i < 4; ++i) Platform[i]->setChecked(FUser.AppPlatforms & (1u << i));
  std::vector<std::uint32_t> member = FMode == dmNEW ? std::vector<std::uint32_t>() : FContext.Store->GroupsOf(FUserID);
  for (const TGroupAccount& gr : FContext.Store->Groups()) {
    bool in = std::find(member.begin(), member.end(), gr.GroupID) != member.end();
    auto* item = new QListWidgetItem(AdminQ(gr.Name));
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(gr.GroupID));
    (in ? lsbIsMember : lsbGroups)->addItem(item);
  }
}

void TfrmUser::ApplyPasswordRules() {
  chbSystemLogin->setEnabled(!chbLockAccount->isChecked());
  bool passwords = chbSystemLogin->isEnabled() && !chbSystemLogin->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{chbForcedPassword, edtForcedPasswordCount, chbPasswordsCount,
                                                    edtPasswordsCount, chbDaysCount, edtDaysCount, chbChangePassword})
    w->setEnabled(passwords);
}

void TfrmUser::ShowStrength() {
  int n = edtForcedPasswordCount->value();
  const char* hint;
  QColor colour;
  if (n == 0) {
    hint = "Nezabezpečeno!";
    colour = Qt::red;
  } else if (n <= 4) {
    hint = "Velmi nízká bezpečnost!";
    colour = Qt::red;
  } else if (n <= 7) {
    hint = "Nízká bezpečnost";
    colour = Qt::red;
  } else if (n <= 11) {
    hint = "Střední bezpečnost";
    colour = QColor(255, 128, 0);
  } else {
    hint = "Vysoká bezpečnost";
    colour = QColor(0, 255, 0);
  }
  edtForcedPasswordCount->setToolTip(QString::fromUtf8(hint));
  QPalette p = edtForcedPasswordCount->palette();
  p.setColor(QPalette::Base, colour);
  edtForcedPasswordCount->setPalette(p);
}

bool TfrmUser::Refuse(const std::string& aText, QWidget* aFocus) { return AdminRefuse(Pages, aText, aFocus); }

bool TfrmUser::Confirm() {
  std::string login = AdminS(edtLoginName->text());
  std::string name = AdminS(cbeName->text());
  if (login.empty()) return Refuse("Přihlašovací jméno musí být vyplněno.", edtLoginName);
  if (name.empty()) return Refuse("Jméno uživatele musí být vyplněno.", cbeName);
  bool anyPlatform = false;
  for (QCheckBox* c : Platform) anyPlatform |= c->isChecked();
  if (!anyPlatform) return Refuse("Musí být vybrána alespoň jedna platforma,<BR>pro kterou je účet určen.", nullptr);
  if (FMode != dmNEW && FUserID == FContext.ActiveUser) {
    if (!Platform[0]->isChecked() &&
        !MessageQuestion("Je zakázána mapová platforma u aktivního účtu!<BR>Nebude možné ji touto cestou povolit.<BR>Pokračovat?"))
      return false;
    if (chbLockAccount->isChecked() &&
        !MessageQuestion("Je zablokován aktivní účet!<BR>Nebude možné ho touto cestou odblokovat.<BR>Pokračovat?"))
      return false;
  }
  std::uint32_t id = FMode == dmNEW ? MakeAccountID(FContext.AppOwner, FContext.AppName, login) : FUserID;
  if (FMode == dmNEW) {
    std::string upper = AnsiUpperCase(login);
    for (const TUserAccount& u : FContext.Store->Users())
      if (AnsiUpperCase(u.LoginName) == upper)
        return Refuse("Uživatel se zadaným přihlašovacím jménem již existuje.<BR>Zadejte prosím jiné přihlašovací jméno uživatele.",
                      edtLoginName);
    for (const TGroupAccount& gr : FContext.Store->Groups())
      if (AnsiUpperCase(gr.Name) == upper)
        return Refuse("Přihlašovací jméno je již použito v názvu skupiny uživatelů.<BR>Zadejte prosím jiné přihlašovací jméno uživatele.",
                      edtLoginName);
    // Identifiers are a 28-bit hash: another name may give one that is taken.
    if (FContext.Store->IdentifierTaken(id))
      return Refuse("Přihlašovací jméno dává stejný identifikátor jako existující účet.<BR>Zadejte prosím jiné přihlašovací jméno uživatele.",
                    edtLoginName);
  }
  for (const TUserAccount& u : FContext.Store->Users())
    if (u.UserID != id && AnsiUpperCase(u.FullName) == AnsiUpperCase(name))
      return Refuse("Uživatel se zadaným jménem již existuje.<BR>Zadejte prosím jiné jméno uživatele.", cbeName);

  TUserAccount u = FUser;
  u.UserID = id;
  u.LoginName = login;
  u.FullName = name;
  if (FMode == dmNEW) u.HPassword = PasswordDigest(id, "");
  u.SystemLogin = chbSystemLogin->isChecked();
  u.ForcedPasswordLength = static_cast<std::uint8_t>(edtForcedPasswordCount->value());
  u.PasswordsCount = static_cast<std::uint16_t>(edtPasswordsCount->value());
  u.DaysCount = static_cast<std::uint16_t>(edtDaysCount->value());
  u.ChangePassword = chbChangePassword->isChecked();
  u.AccountLock = chbLockAccount->isChecked();
  if (chbAdministrator->isEnabled()) u.Administrator = chbAdministrator->isChecked();
  for (int i = 0; i < 4; ++i) {
    if (Platform[i]->isChecked())
      u.AppPlatforms = static_cast<std::uint8_t>(u.AppPlatforms | (1u << i));
    else
      u.AppPlatforms = static_cast<std::uint8_t>(u.AppPlatforms & ~(1u << i));
  }
  std::vector<std::uint32_t> groups;
  for (int i = 0; i < lsbIsMember->count(); ++i)
    groups.push_back(static_cast<std::uint32_t>(lsbIsMember->item(i)->data(Qt::UserRole).toULongLong()));
  try {
    // The account, its membership and its rights set are written together or not at all.
    FContext.Store->InTransaction([&] {
      if (FMode == dmNEW) {
        FContext.Store->InsertUser(u);
        std::string none;
        if (!FContext.Store->ReadRights(id, none)) FContext.Store->WriteRights(id, "");
      } else {
        FContext.Store->UpdateUser(u);
      }
      Ref<TRightsObject> own;
      if (RightsFrame && RightsFrame->SaveToObject(own)) FContext.Store->WriteRights(id, own->Text());
      FContext.Store->SetGroupsOf(id, groups);
      AdminJournal(FContext, (FMode == dmNEW ? "založení uživatele " : "aktualizace uživatele ") + login);
    });
  } catch (const std::exception& e) {
    MessageError("<B>Záznam se nepodařilo zapsat!</B><BR>Identifikátor uživatele: <I>" + std::to_string(id) +
                 "</I><BR>" + e.what());
    return false;
  }
  FUserID = id;
  FUser = u;
  if (ResultID) *ResultID = id;
  return true;
}

bool TfrmUser::Execute(const TAdminContext& aContext, TModifyMode aMode, std::uint32_t& aUserID) {
  std::uint32_t id = aUserID;
  bool ok = ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmUser(MainForm(), aContext, aMode, id);
        f->ResultID = &id;
        return f;
      },
      "TfrmUser");
  if (ok) aUserID = id;
  return ok;
}

}  // namespace korvi
