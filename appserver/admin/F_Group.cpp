#include "appserver/admin/F_Group.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "appserver/accounts/R_Password.h"
#include "appserver/admin/F_Rights.h"
#include "appserver/admin/R_AdminForm.h"
#include "ui/R_Msg.h"

namespace korvi {

TfrmGroup::TfrmGroup(QWidget* aOwner, const TAdminContext& aContext, TModifyMode aMode, std::uint32_t aGroupID)
    : TxForm(aOwner), FContext(aContext), FMode(aMode), FGroupID(aGroupID) {
  setObjectName("frmGroup");
  // Its own placement: a class without its own meta-object would share the base class's.
  FormStorage().SetSection("TfrmGroup");
  auto* main = new QVBoxLayout(this);
  Pages = new QTabWidget(this);
  main->addWidget(Pages);
  auto* general = new QWidget;
  auto* g = new QGridLayout(general);
  edtName = new QLineEdit(general);
  edtName->setObjectName("edtName");
  edtName->setToolTip(QString::fromUtf8("Název skupiny"));
  edtName->setMaxLength(64);
  edtDescription = new QLineEdit(general);
  edtDescription->setObjectName("edtDescription");
  edtDescription->setMaxLength(100);
  g->addWidget(new QLabel(QString::fromUtf8("Název")), 0, 0);
  g->addWidget(edtName, 0, 1);
  g->addWidget(new QLabel(QString::fromUtf8("Popis")), 1, 0);
  g->addWidget(edtDescription, 1, 1);
  Pages->addTab(general, QString::fromUtf8("Obecné"));

  auto* members = new QWidget;
  const TAdminPairLists pair =
      MakeAdminPairLists(members, "lsbUsers", "lsbMembers", "sbtAddUsers", "Přidá vybrané uživatele do skupiny",
                         "sbtRemoveUsers", "Odebere vybrané uživatele ze skupiny");
  lsbUsers = pair.Available;
  lsbMembers = pair.Chosen;
  sbtAddUsers = pair.Add;
  sbtRemoveUsers = pair.Remove;
  Pages->addTab(members, QString::fromUtf8("Členové skupiny"));
  if (FContext.Rights) {
    auto* rights = new QWidget;
    auto* rl = new QVBoxLayout(rights);
    RightsFrame = new TRightsFrame(rights, FContext.Store, FContext.Rights);
    rl->addWidget(RightsFrame);
    RightsFrame->SetWorkingMode(rwmGroup);
    RightsFrame->SetID(FGroupID);
    try {
      RightsFrame->Activate();
    } catch (const EMsg& e) {
      e.Show();
    }
    Pages->addTab(rights, QString::fromUtf8("Nastavení práv"));
  }

  auto* history = new QWidget;
  auto* h = new QGridLayout(history);
  const std::pair<QLineEdit**, const char*> stamps[] = {{&edtCreationUser, "Založil"},
                                                        {&edtCreationTime, "Datum založení"},
                                                        {&edtUpdateUser, "Změnil"},
                                                        {&edtUpdateTime, "Datum změny"}};
  std::vector<QLabel*> labels;
  for (int i = 0; i < 4; ++i) {
    *stamps[i].first = new QLineEdit(history);
    (*stamps[i].first)->setReadOnly(true);
    labels.push_back(new QLabel(QString::fromUtf8(stamps[i].second), history));
    h->addWidget(labels.back(), i, 0);
    h->addWidget(*stamps[i].first, i, 1);
  }
  h->setRowStretch(4, 1);
  Pages->addTab(history, QString::fromUtf8("Historie"));

  AddAdminButtons(this, main, btnOK, btnCancel);

  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (Confirm()) SetModalResult(mrOk);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  if (FMode != dmNEW) {
    bool found = false;
    for (const TGroupAccount& gr : FContext.Store->Groups())
      if (gr.GroupID == FGroupID) {
        FGroup = gr;
        found = true;
      }
    if (!found)
      throw EMsg("<B>Záznam se nepodařilo přečíst!</B><BR>Identifikátor skupiny: <I>" + std::to_string(FGroupID) +
                 "</I>");
  }
  if (FMode == dmNEW) {
    // Made now by the logged-in user, until the save says otherwise.
    FGroup.CreationTime = FGroup.UpdateTime = FContext.ServerTime();
    FGroup.CreationUser = FGroup.UpdateUser = FContext.ActiveUser;
  }
  edtCreationUser->setText(AdminQ(AdminUserName(FContext, FGroup.CreationUser)));
  edtCreationUser->setToolTip(edtCreationUser->text());
  edtCreationTime->setText(AdminQ(AdminStampTime(FGroup.CreationTime)));
  edtUpdateUser->setText(AdminQ(AdminUserName(FContext, FGroup.UpdateUser)));
  edtUpdateUser->setToolTip(edtUpdateUser->text());
  edtUpdateTime->setText(AdminQ(AdminStampTime(FGroup.UpdateTime)));
  const bool changed = FGroup.UpdateTime != 0 && FGroup.UpdateTime != FGroup.CreationTime;
  for (int i = 2; i < 4; ++i) {
    labels[i]->setVisible(changed);
    (*stamps[i].first)->setVisible(changed);
  }
  edtName->setText(AdminQ(FGroup.Name));
  edtDescription->setText(AdminQ(FGroup.Description));
  for (const TUserAccount& u : FContext.Store->Users()) {
    std::vector<std::uint32_t> groups = FContext.Store->GroupsOf(u.UserID);
    bool in = FMode != dmNEW && std::find(groups.begin(), groups.end(), FGroupID) != groups.end();
    auto* item = new QListWidgetItem(AdminQ(u.FullName.empty() ? u.LoginName : u.FullName));
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(u.UserID));
    (in ? lsbMembers : lsbUsers)->addItem(item);
  }
  setWindowTitle(QString::fromUtf8(FMode == dmNEW ? "Založení nové skupiny uživatelů"
                                                  : "Oprava údajů skupiny uživatelů"));
  edtName->setReadOnly(FMode != dmNEW);
  setMinimumSize(sizeHint());
}

bool TfrmGroup::Refuse(const std::string& aText, QWidget* aFocus) { return AdminRefuse(Pages, aText, aFocus); }

bool TfrmGroup::Confirm() {
  std::string name = AdminS(edtName->text());
  if (name.empty()) return Refuse("Název skupiny musí být vyplněn.", edtName);
  std::uint32_t id = FMode == dmNEW ? MakeAccountID(FContext.AppOwner, FContext.AppName, name) : FGroupID;
  if (FMode == dmNEW) {
    std::string upper = AnsiUpperCase(name);
    for (const TGroupAccount& gr : FContext.Store->Groups())
      if (AnsiUpperCase(gr.Name) == upper)
        return Refuse("Skupina uživatelů se zadaným názvem již existuje.<BR>Zadejte prosím jiný název skupiny.", edtName);
    for (const TUserAccount& u : FContext.Store->Users())
      if (AnsiUpperCase(u.LoginName) == upper)
        return Refuse("Název skupiny je již použit v přihlašovacím jménu uživatele.<BR>Zadejte prosím jiný název skupiny.",
                      edtName);
    // Identifiers are a 28-bit hash: another name may give one that is taken.
    if (FContext.Store->IdentifierTaken(id))
      return Refuse("Název skupiny dává stejný identifikátor jako existující účet.<BR>Zadejte prosím jiný název skupiny.",
                    edtName);
  }
  TGroupAccount gr = FGroup;
  // The history: made now by the logged-in user, or changed now by them (the store keeps the
  // creation stamp of a group that exists).
  const TDateTime now = FContext.ServerTime();
  if (FMode == dmNEW) {
    gr.CreationTime = now;
    gr.CreationUser = FContext.ActiveUser;
  }
  gr.UpdateTime = now;
  gr.UpdateUser = FContext.ActiveUser;
  gr.GroupID = id;
  gr.Name = name;
  gr.Description = AdminS(edtDescription->text());
  std::vector<std::uint32_t> members;
  for (int i = 0; i < lsbMembers->count(); ++i)
    members.push_back(static_cast<std::uint32_t>(lsbMembers->item(i)->data(Qt::UserRole).toULongLong()));
  try {
    FContext.Store->InTransaction([&] {
      if (FMode == dmNEW) {
        FContext.Store->InsertGroup(gr);
        std::string none;
        if (!FContext.Store->ReadRights(id, none)) FContext.Store->WriteRights(id, "");
      } else {
        FContext.Store->UpdateGroup(gr);
      }
      Ref<TRightsObject> own;
      if (RightsFrame && RightsFrame->SaveToObject(own)) FContext.Store->WriteRights(id, own->Text());
      for (const TUserAccount& u : FContext.Store->Users()) {
        std::vector<std::uint32_t> groups = FContext.Store->GroupsOf(u.UserID);
        bool was = std::find(groups.begin(), groups.end(), id) != groups.end();
        bool is = std::find(members.begin(), members.end(), u.UserID) != members.end();
        if (was == is) continue;
        if (is)
          groups.push_back(id);
        else
          groups.erase(std::remove(groups.begin(), groups.end(), id), groups.end());
        FContext.Store->SetGroupsOf(u.UserID, groups);
      }
      AdminGroupInfo(FContext, gr, false);
      AdminJournal(FContext, (FMode == dmNEW ? "založení skupiny " : "aktualizace skupiny ") + name);
    });
  } catch (const std::exception& e) {
    MessageError("<B>Záznam se nepodařilo zapsat!</B><BR>Identifikátor skupiny: <I>" + std::to_string(id) + "</I><BR>" +
                 e.what());
    return false;
  }
  FGroupID = id;
  FGroup = gr;
  if (ResultID) *ResultID = id;
  return true;
}

bool TfrmGroup::Execute(const TAdminContext& aContext, TModifyMode aMode, std::uint32_t& aGroupID) {
  if (aMode == dmDELETE) {
    TGroupAccount group;
    bool found = false;
    for (const TGroupAccount& g : aContext.Store->Groups())
      if (g.GroupID == aGroupID) {
        group = g;
        found = true;
      }
    if (!found) {
      MessageError("<B>Záznam se nepodařilo přečíst!</B><BR>Identifikátor skupiny: <I>" + std::to_string(aGroupID) +
                   "</I>");
      return false;
    }
    if (!MessageQuestion("Chcete odebrat vybranou skupinu?")) return true;
    try {
      aContext.Store->InTransaction([&] {
        aContext.Store->DeleteGroup(aGroupID);
        AdminGroupInfo(aContext, group, true);
        AdminJournal(aContext, "odebrání skupiny " + group.Name);
      });
    } catch (const std::exception& e) {
      MessageError("<B>Záznam se nepodařilo smazat!</B><BR>Identifikátor skupiny: <I>" + std::to_string(aGroupID) +
                   "</I><BR>" + e.what());
      return false;
    }
    return true;
  }
  std::uint32_t id = aGroupID;
  bool ok = ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmGroup(MainForm(), aContext, aMode, id);
        f->ResultID = &id;
        return f;
      },
      "TfrmGroup");
  if (ok) aGroupID = id;
  return ok;
}

}  // namespace korvi
