#include "documents/reminders/Tb_Reminder.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/reminders/D_Reminder.h"
#include "documents/reminders/F_ReminderBrw.h"
#include "documents/reminders/F_UsersInfoChoice.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "mapview/I_MapViewMgrs.h"
#include "rtl/DateTime.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMenu.h"
#include "ui/I_MapCfg.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

TReminderLabel ReminderLabelText(int Choice, int Today, int Unread) {
  TReminderLabel l;
  const std::string today = std::to_string(Today), unread = std::to_string(Unread);
  if (Today > 0 || Unread > 0) {
    l.Color = TReminderLabel::lcRed;
    switch (Choice) {
      case 1: l.Text = "Dnes připomínek: " + today; break;
      case 2: l.Text = "Nepřečteno připomínek (od): " + unread; break;
      case 4: l.Text = "Nepřečteno připomínek (před): " + unread; break;
      case 3: l.Text = "Připomínky .. dnes: " + today + " .. nepřečteno (od): " + unread; break;
      default: l.Text = "Připomínky .. dnes: " + today + " .. nepřečteno (před): " + unread; break;
    }
  } else if (Today < 0 || Unread < 0) {
    l.Text = "Chyba dotazu na připomínky";
    l.Color = TReminderLabel::lcPurple;
  } else {
    l.Text = Choice == 1 ? "Dnes nejsou připomínky" : "Nejsou připomínky";
  }
  return l;
}

namespace {

QString TbText(const char* Text) { return QString::fromUtf8(Text); }

Ref<ILayerGrfApp> LayerCfg() { return QueryInterface<ILayerGrfApp>(ObjLayerGrf()); }

TReminderToolBarHooks DefaultHooks() {
  TReminderToolBarHooks h;
  h.Count = [](TReminderCount C) { return ReminderCount(C, Date()); };
  h.IsActiveFile = [] {
    Ref<ILayerGrfApp> c = LayerCfg();
    return c && c->IsActiveFile();
  };
  h.SelectedObjects = [] {
    std::vector<TGrfIdt> out;
    Ref<ILayerGrfState> state = GrfLayerState();
    Ref<ISelectFile> sel = state ? state->SelectFile() : nullptr;
    if (sel) sel->ReadIdts(pmProgress, "Zápis odkazu", "", [&](const TGrfIdt& I, double) { out.push_back(I); });
    return out;
  };
  h.WorkTable = [] {
    Ref<ILayerGrfApp> c = LayerCfg();
    return c ? TJivFullName::Make(c->WorkDatabaseName(), c->WorkTableName(), c->WorkPassword()) : TJivFullName{};
  };
  h.SelectCount = [] {
    Ref<ILayerGrfState> state = GrfLayerState();
    Ref<ISelectFile> sel = state ? state->SelectFile() : nullptr;
    return sel ? sel->Count() : 0;
  };
  h.NewReminder = [](TReminderRec& R) { return TReminderDlg::Execute(matCreate, R); };
  h.SelectReminder = [](TReminderRec& R) { return TReminderBrw::Select(R); };
  h.ListByUser = [](bool Editable) { TReminderBrw::ListByUser(Editable); };
  h.ActualList = [](int Typ) { TReminderBrw::ActualList(static_cast<std::uint8_t>(Typ)); };
  h.Manage = [] { TReminderBrw::Manage(); };
  h.Warning = [](const std::string& T) { MessageWarning(T); };
  h.Error = [](const std::string& T) { MessageError(T); };
  h.Confirm = [](const std::string& Key, const std::string& Text) { return MapMsgConfirm(Key, Text, false); };
  h.SelectUsers = [](std::vector<std::uint32_t>& Users, std::uint32_t Active) {
    return TbrwUsersInfo::MultiSelectUser(Users, {Active});
  };
  return h;
}


const char* const ViewCaptions[5] = {
    "Připomínat jen dnešní", "Připomínat nepřečtené od dnešního dne (včetně)",
    "Připomínat dnešní a nepřečtené od dnešního dne (včetně)", "Připomínat nepřečtené před dnešním dnem (včetně)",
    "Připomínat dnešní a nepřečtené před dnešním dnem (včetně)"};
const char* const ViewNames[5] = {"btnViewToDayREM", "btnViewUnReadSinceREM", "btnViewToDayAndUnReadSinceREM",
                                  "btnViewUnReadBeforeREM", "btnViewToDayAndUnReadBeforeREM"};

}  // namespace

TReminderToolBarHooks& ReminderToolBarHooks() {
  static TReminderToolBarHooks hooks = DefaultHooks();
  return hooks;
}

TTbReminder::TTbReminder(QWidget* Owner) : TMapGUIToolBar(Owner) {}

void TTbReminder::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  auto action = [this](const char* Name, const char* Caption, const char* Hint, int Image) {
    auto* a = new QAction(TbText(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(TbText(Hint));
    a->setStatusTip(a->toolTip());
    a->setProperty("Category", TbText("Nástroje\\Připomínky"));
    a->setProperty("ImageIndex", Image);
    TBActions.push_back(a);
    return a;
  };
  A_AddReminder = action("A_AddReminder", "Zadání nové připomínky", "Zadání nové připomínky k vybraným objektům", 605);
  A_AddUniversalReminder = action("A_AddUniversalReminder", "Zadání nové obecné připomínky",
                                  "Zadání nové obecné připomínky bez vazby k objektům", 601);
  A_BrwReminder = action("A_BrwReminder", "Seznam připomínek", "Seznam všech připomínek určených pro Vás", 608);
  A_ActualReminder = action("A_ActualReminder", "Seznam aktuálních připomínek",
                            "Seznam aktuálních připomínek určených pro Vás", 609);
  A_ManageReminderHistory = action("A_ManageReminderHistory", "Správa všech připomínek ...", "Správa všech připomínek", 607);
  A_ManageReminderHistory->setProperty("Category", TbText("Seznamy\\Připomínky"));
  QObject::connect(A_ManageReminderHistory, &QAction::triggered, this, [this] { A_ManageReminderHistoryExecute(); });
  QObject::connect(A_AddReminder, &QAction::triggered, this, [this] { A_AddReminderExecute(0); });
  QObject::connect(A_AddUniversalReminder, &QAction::triggered, this, [this] { A_AddUniversalReminderExecute(); });
  QObject::connect(A_BrwReminder, &QAction::triggered, this, [this] { A_BrwReminderExecute(); });
  QObject::connect(A_ActualReminder, &QAction::triggered, this, [this] { A_ActualReminderExecute(0); });

  QToolBar* bar = ToolBar();
  auto submenu = [&](const char* Name, const char* Hint, int Image, QMenu* Menu) {
    auto* item = new QAction(TbText(Hint), bar);
    item->setObjectName(Name);
    item->setToolTip(TbText(Hint));
    item->setProperty("ImageIndex", Image);
    item->setMenu(Menu);
    bar->addAction(item);
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(item))) b->setPopupMode(QToolButton::InstantPopup);
    return item;
  };
  auto* entering = new QMenu(bar);
  QAction* newItem = entering->addAction(TbText("Zadání nové připomínky"));
  newItem->setObjectName("btnEnteringNewREM");
  QAction* existItem = entering->addAction(TbText("Zadání existující připomínky"));
  existItem->setObjectName("btnEnteringExistREM");
  existItem->setToolTip(TbText("Zadání existující připomínky k vybraným objektům"));
  QObject::connect(newItem, &QAction::triggered, this, [this] { A_AddReminderExecute(0); });
  QObject::connect(existItem, &QAction::triggered, this, [this] { A_AddReminderExecute(1); });
  FEntering = submenu("btnEnteringREM", "Zadání připomínky k vybraným objektům", 605, entering);
  bar->addAction(A_AddUniversalReminder);
  bar->addAction(A_BrwReminder);
  bar->addSeparator();
  lbInfoREM = new QLabel(TbText("Připomínka"), bar);
  lbInfoREM->setObjectName("lbInfoREM");
  lbInfoREM->setText(QString());
  bar->addWidget(lbInfoREM);
  bar->addSeparator();
  auto* actual = new QMenu(bar);
  const char* const rules[4][2] = {{"btnUnReadSinceREM", "Nepřečtené od dnešního dne (včetně) ..."},
                                   {"btnToDayREM", "Jen dnešní ..."},
                                   {"btnSinceREM", "Od dnešního dne (včetně) ..."},
                                   {"btnBeforeREM", "Nepřečtené před dnešním dnem"}};
  for (int t = 0; t < 4; ++t) {
    QAction* a = actual->addAction(TbText(rules[t][1]));
    a->setObjectName(rules[t][0]);
    QObject::connect(a, &QAction::triggered, this, [this, t] { A_ActualReminderExecute(t); });
  }
  FActual = submenu("btnActualREM", "Seznam aktuálních připomínek", 609, actual);
  bar->addSeparator();
  btnRefresh = new QAction(TbText("Přenačtení aktuálních připomínek"), bar);
  btnRefresh->setObjectName("btnRefresh");
  btnRefresh->setProperty("ImageIndex", 613);
  QObject::connect(btnRefresh, &QAction::triggered, this, [this] { tmrRefreshTimer(); });
  bar->addAction(btnRefresh);
  bar->addSeparator();
  auto* what = new QMenu(bar);
  for (int v = 1; v <= 5; ++v) {
    QAction* a = what->addAction(TbText(ViewCaptions[v - 1]));
    a->setObjectName(ViewNames[v - 1]);
    a->setCheckable(true);
    // The menu toggles the item itself; the rule decides every item's state instead.
    QObject::connect(a, &QAction::triggered, this, [this, a, v] {
      a->setChecked(!a->isChecked());
      btnViewToDayREMClick(v);
    });
    FView[v - 1] = a;
  }
  FView[0]->setChecked(true);
  auto* whatItem = new QAction(TbText("Co připomínat"), bar);
  whatItem->setObjectName("mnuWhatViewREM");
  whatItem->setProperty("ImageIndex", 614);
  whatItem->setMenu(what);
  bar->addAction(whatItem);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(whatItem))) b->setPopupMode(QToolButton::InstantPopup);

  tmrRefresh = new QTimer(this);
  tmrRefresh->setInterval(300000);
  QObject::connect(tmrRefresh, &QTimer::timeout, this, [this] { tmrRefreshTimer(); });
  tmrRefresh->start();
}

void TTbReminder::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(TbText("Připomínání"));
  SetDockPlace(1, 3);
  SetImageIndex(611);
  SetDefaultVisible(false);
  lbInfoREM->setText(QString());
  tmrRefresh->setInterval(300000);
}

int TTbReminder::ViewChoice() const {
  for (int v = 1; v <= 5; ++v)
    if (FView[v - 1]->isChecked()) return v;
  return 0;
}

void TTbReminder::btnViewToDayREMClick(int Value) {
  if (Value < 1 || Value > 5) return;
  QAction* clicked = FView[Value - 1];
  clicked->setChecked(!clicked->isChecked());
  // Exactly one rule stays: clicking the checked one falls back to "only today", and from that
  // to "unread since today".
  if (Value == 1) {
    FView[1]->setChecked(!FView[0]->isChecked());
  } else {
    FView[0]->setChecked(!clicked->isChecked());
  }
  for (int v = 1; v <= 5; ++v)
    if (v != Value && v != 1 && !(Value == 1 && v == 2)) FView[v - 1]->setChecked(false);
  tmrRefreshTimer();
}

void TTbReminder::tmrRefreshTimer() {
  const TReminderToolBarHooks& h = ReminderToolBarHooks();
  auto count = [&](TReminderCount C) { return h.Count ? h.Count(C) : -1; };
  const int choice = ViewChoice();
  int today = 0, unread = 0;
  switch (choice) {
    case 1: today = count(rcToday); break;
    case 2: unread = count(rcUnreadSinceToday); break;
    case 4: unread = count(rcUnreadBeforeToday); break;
    default:
      today = count(rcToday);
      unread = count(choice == 3 ? rcUnreadSinceToday : rcUnreadBeforeToday);
      break;
  }
  const TReminderLabel l = ReminderLabelText(choice, today, unread);
  lbInfoREM->setText(QString::fromStdString(l.Text));
  lbInfoREM->setStyleSheet(l.Color == TReminderLabel::lcRed      ? "color: red;"
                           : l.Color == TReminderLabel::lcPurple ? "color: purple;"
                                                                 : "");
}

void TTbReminder::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  const TReminderToolBarHooks& h = ReminderToolBarHooks();
  const bool base = !ViewProcessRunning();
  const bool entering = HasReminderRight(RightRemEntering);
  A_AddReminder->setEnabled(base && entering && h.IsActiveFile && h.IsActiveFile() && h.SelectCount &&
                            h.SelectCount() > 0);
  A_AddUniversalReminder->setEnabled(base && entering);
  FEntering->setEnabled(A_AddReminder->isEnabled());
  A_BrwReminder->setEnabled(base && h.IsActiveFile && h.IsActiveFile() && HasReminderRight(RightRemView));
  A_ActualReminder->setEnabled(A_BrwReminder->isEnabled());
  FActual->setEnabled(A_BrwReminder->isEnabled());
  A_ManageReminderHistory->setEnabled(A_ManageReminderHistory->isVisible() && base && h.IsActiveFile &&
                                      h.IsActiveFile() && HasReminderRight(RightRemOtherUsers));
}

void TTbReminder::Activate() {
  TMapGUIToolBar::Activate();
  TMapGUI* gui = dynamic_cast<TMapGUI*>(ViewGUIMgr().get());
  TTbMainMenu* menu = gui ? gui->MainMenuBar() : nullptr;
  Ref<TMapMenuItem> lists = menu ? menu->GetItem("BrowsersMnu") : nullptr;
  if (!lists || lists->GetItem("REM")) return;
  lists->Add(mikSeparator, "", -1);
  Ref<TMapMenuItem> rem = lists->Add(mikItem, "REM", -1);
  rem->SetCaption("Připomínky");
  Ref<TMapMenuItem> item = rem->Add(mikItem, "ManageReminderHistory", -1);
  item->SetAction(A_ManageReminderHistory);
}

void TTbReminder::A_ManageReminderHistoryExecute() {
  const TReminderToolBarHooks& h = ReminderToolBarHooks();
  if (!HasReminderRight(RightRemView)) {
    if (h.Warning) h.Warning("Nemáte právo prohlížet historii připomínek");
    return;
  }
  if (!HasReminderRight(RightRemOtherUsers)) {
    if (h.Warning) h.Warning("Nemáte právo spravovat připomínky všech uživatelů");
    return;
  }
  if (h.Manage) h.Manage();
}

void TTbReminder::A_BrwReminderExecute() {
  const TReminderToolBarHooks& h = ReminderToolBarHooks();
  if (h.ListByUser) h.ListByUser(HasReminderRight(RightRemEdit));
}

void TTbReminder::A_ActualReminderExecute(int Tag) {
  const TReminderToolBarHooks& h = ReminderToolBarHooks();
  if (h.ActualList) h.ActualList(Tag);
}

void TTbReminder::RefreshRights() {
  TMapGUIToolBar::RefreshRights();
  A_ManageReminderHistory->setVisible(HasReminderRight(RightRemView) && HasReminderRight(RightRemOtherUsers));
  tmrRefreshTimer();
}

void TTbReminder::RefreshCfg() {
  TMapGUIToolBar::RefreshCfg();
  tmrRefreshTimer();
}

void TTbReminder::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  const int value = Cfg ? Cfg->ReadInteger(Section, "ViewREM", 1) : 1;
  for (int v = 1; v <= 5; ++v) FView[v - 1]->setChecked(v == value);
}

void TTbReminder::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (Cfg && ViewChoice() != 0) Cfg->WriteInteger(Section, "ViewREM", ViewChoice());
}

void TTbReminder::RegisterRights(const TRightAdder& Add) {
  TMapGUIToolBar::RegisterRights(Add);
  if (!Add) return;
  Add(RightRemView, "Seznamy\\Připomínky\\Prohlížení", sgUsers);
  Add(RightRemEdit, "Seznamy\\Připomínky\\Editace", sgUsers);
  Add(RightRemDelete, "Seznamy\\Připomínky\\Mazání", sgAdministrators);
  Add(RightRemEntering, "Nástroje\\Připomínky\\Zadávání", sgUsers);
  Add(RightRemOtherUsers, "Nástroje\\Připomínky\\Správa všech uživatelů", sgAdministrators);
}

std::uint32_t TTbReminder::AddReminder(bool Objects, bool Existing) {
  const TReminderToolBarHooks& h = ReminderToolBarHooks();
  auto warning = [&](const std::string& T) {
    if (h.Warning) h.Warning(T);
    return 0u;
  };
  if (Objects && !(h.IsActiveFile && h.IsActiveFile() && h.SelectCount && h.SelectCount() > 0))
    return warning("Nejsou vybrány objekty!");
  if (!HasReminderRight(RightRemEntering)) return warning("Nemáte právo zadávání připomínek!");
  const std::string database = ReminderDatabaseName();
  TJivError err;
  Ref<TReminderFile> reminders = TReminderFile::Open(database, ReminderTableName, "", err);
  if (!reminders) {
    MessageJivOpenError("připomínky ", database, ReminderTableName, JivErrorText(err));
    return 0;
  }
  Ref<TUserReminderFile> users = TUserReminderFile::Open(database, UserReminderTableName, "", err);
  if (!users) {
    MessageJivOpenError("soubor vazby připomínek uživatele ", database, UserReminderTableName, JivErrorText(err));
    return 0;
  }
  Ref<TLinkReminderFile> links;
  if (Objects) {
    const TJivFullName work = h.WorkTable ? h.WorkTable() : TJivFullName{};
    links = TLinkReminderFile::Open(work.DatabaseName, work.TableName + LinkReminderSuffix, work.Password, err);
    if (!links) {
      MessageJivOpenError("soubor vazby připomínek objektu", work.DatabaseName, work.TableName + LinkReminderSuffix,
                          JivErrorText(err));
      return 0;
    }
  }
  TReminderRec rec;
  Existing = Existing && Objects;
  if (Existing ? !h.SelectReminder || !h.SelectReminder(rec) : !h.NewReminder || !h.NewReminder(rec)) return 0;
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("zadání připomínky", database);
  struct TEnd {
    Ref<IArchiveMgr> A;
    ~TEnd() {
      if (A) A->MemoryEnd();
    }
  } end{archive};
  if (!Existing) rec.Id = 0;
  if (!Existing && !reminders->RecordWrite(rec)) {
    const std::string why =
        !reminders->NumberError().empty() ? reminders->NumberError() : reminders->FetchLastErrorStr();
    // The write of a new reminder that fails says so: nothing was written, no object is bound.
    if (h.Error)
      h.Error("<B>Záznam se nepodařilo zapsat!</B><BR>připomínka : <I>" + why + "</I><BR>Databáze: <I>" + database +
              "</I><BR>Soubor: <I>" + ReminderTableName + "</I>");
    return 0;
  }
  if (!Existing) reminders->MemoryRecord(nullptr, &rec);
  FIdReminder = rec.Id;
  if (links)
    for (const TGrfIdt& idt : h.SelectedObjects ? h.SelectedObjects() : std::vector<TGrfIdt>{})
      if (!links->ExistId(idt, FIdReminder)) links->WriteRec({idt, FIdReminder});
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const std::uint32_t user = admin ? admin->ActiveUser() : 0;
  if (!users->ExistId(user, FIdReminder)) users->WriteRec({user, FIdReminder, tsr_UnRead});
  // Further addressees, each once; the active user has the row already.
  std::vector<std::uint32_t> others;
  if (HasReminderRight(RightRemOtherUsers) && h.Confirm && h.SelectUsers &&
      h.Confirm("Zadávání připomínky\\Současné přidání více uživatelům", "Požadujete přidat připomínku dalším uživatelům?") &&
      h.SelectUsers(others, user))
    for (std::uint32_t other : others)
      if (other != user && !users->ExistId(other, FIdReminder)) users->WriteRec({other, FIdReminder, tsr_UnRead});
  if (!Existing && ReminderDocumentsHook() && h.Confirm &&
      h.Confirm("Zadávání připomínky\\Současné přidání dokumentů", "Požadujete nyní přidat k připomínce dokumenty?"))
    ReminderDocumentsHook()(ReminderDocIdt(FIdReminder), database, true);
  tmrRefreshTimer();
  return FIdReminder;
}

void RegisterReminderToolBar(TMapGUI& Gui) {
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(AppModuleReminders)) return;
  // The lists refresh the label of the toolbar the GUI manager holds.
  TReminderBrw::RefreshToolBar() = [] {
    Ref<IViewGUI> gui = ViewGUIMgr();
    if (auto* bar = gui ? dynamic_cast<TTbReminder*>(gui->FindToolBar(TTbReminder::StaticClassName)) : nullptr)
      bar->tmrRefreshTimer();
  };
  Gui.RegisterToolBar(TTbReminder::StaticClassName, [](QWidget* o) { return new TTbReminder(o); });
}

}  // namespace korvi
