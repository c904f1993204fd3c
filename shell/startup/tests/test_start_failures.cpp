// Start-ups that fail are never silent: an exception of any step of the start-up is shown with
// its cause and the log and ends the program with a failure code; a damaged settings table is
// offered to be set aside. The program lock of an operating-system account asks the system for
// the account's own password (a double here, and one real refusal by PAM), and is not offered
// where no password can be checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dbaccess/tests/QtTestEnv.h"
#include "appserver/server/S_AppServer.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "shell/dialogs/Ed_UserLogin.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/R_OsPassword.h"
#include "shell/startup/R_ShellCfg.h"
#include "shell/startup/R_ShellPaths.h"
#include "ui/R_Msg.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {


// Answers each modal window that comes up with the next step, from inside its own loop; a window
// no step expects fails the test and is closed.
struct TFailModalSteps {
  std::vector<std::function<void(QWidget*)>> Steps;
  std::size_t Next = 0;
  QTimer Timer;
  std::vector<QPointer<QWidget>> Answered;
  TFailModalSteps() {
    Timer.setInterval(30);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      for (const QPointer<QWidget>& a : Answered)
        if (a == w) return;
      Answered.emplace_back(w);
      if (Next >= Steps.size()) {
        std::string text;
        for (QLabel* l : w->findChildren<QLabel*>()) text += l->text().toStdString() + " | ";
        ADD_FAILURE() << "unexpected modal window " << w->metaObject()->className() << ": " << text;
        QTest::keyClick(w, Qt::Key_Escape);
        return;
      }
      QPointer<QWidget> target = w;
      auto step = Steps[Next++];
      QTimer::singleShot(0, [target, step] {
        if (target) step(target);
      });
    });
    Timer.start();
  }
  bool Finished() const { return Next >= Steps.size(); }
};

// A fresh local data folder with the embedded default and a log of its own.
struct TFailSandbox {
  std::string Root, OldLog;
  TFailSandbox() {
    char tmpl[] = "/tmp/korvi-startfail-XXXXXX";
    Root = mkdtemp(tmpl);
    ::setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
    ::setenv("KORVI_CONFIG_HOME", (Root + "/config").c_str(), 1);
    OldLog = LogFileName();
    SetLogFileName(LogFile());
    TConnectionCfg cfg;
    cfg.Address = "<dll>";
    WriteConnectionFile(Root + "/korvi.asc", cfg);
    SetConnectionFileOverride(Root + "/korvi.asc");
    SetNewsAfterLogin(false);
    SetCommandLineLoginName("");
  }
  ~TFailSandbox() {
    CloseProgram();
    SetLogFileName(OldLog);
    SetConnectionFileOverride("");
    SetOsPasswordChecker(nullptr);
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  std::string LogFile() const { return Root + "/korvi.log"; }
  std::string Log() const {
    std::ifstream f(LogFile(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return Cp1250ToUtf8(ss.str());
  }
  std::string SettingsFolder() const { return Root + "/data/korvi/data/nastaveni"; }
  static void CloseProgram() {
    if (TMapMainForm* main = MapMainForm()) {
      main->OnCloseQuery = [] { return true; };
      main->close();
    }
    TMapInit::MapFinalization();
    ClearGlobalFlag(gfClosing);
  }
};

// The text of the error box that reports a failed start, as the log keeps it (silent mode).
void ExpectStartFailureReported(const TFailSandbox& Box, const std::string& Cause) {
  const std::string log = Box.Log();
  const std::size_t at = log.find("ERR: <B>Program se nepodařilo spustit.</B>");
  ASSERT_NE(at, std::string::npos) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find(Cause), std::string::npos) << line;
  EXPECT_NE(line.find("Podrobnosti jsou v záznamu <plaintext>" + Box.LogFile() + "</plaintext>"), std::string::npos)
      << line;
}

// A start-up whose registry step raises what the test gives.
class TThrowingMapInit : public TMapInit {
public:
  explicit TThrowingMapInit(std::function<void()> Raise) : FRaise(std::move(Raise)) {}
  void Init_Interfaces() override {
    TMapInit::Init_Interfaces();
    if (FRaise) FRaise();
  }

private:
  std::function<void()> FRaise;
};

TEST(StartFailure, EveryExceptionOfTheStartUpIsReportedWithItsCauseAndTheLogAndEndsWithAFailureCode) {
  TFailSandbox box;
  TSilentModeScope silent;
  const struct {
    std::string Cause;
    std::function<void()> Raise;
  } cases[] = {
      {"Správce vrstev nelze založit.", [] { throw Exception("Správce vrstev nelze založit."); }},
      {"Zpráva pro uživatele.", [] { RaiseMsg("Zpráva pro uživatele."); }},
      {"out of memory", [] { throw std::runtime_error("out of memory"); }},
      {"Neznámá výjimka při startu programu.", [] { throw 42; }},
  };
  const TMapInitFactory standard = MapInitClass;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Cause);
    std::function<void()> raise = c.Raise;
    MapInitClass = [raise] { return std::make_unique<TThrowingMapInit>(raise); };
    std::ofstream(box.LogFile(), std::ios::trunc);
    EXPECT_EQ(RunProgram(), KorviExitStartFailed);
    ExpectStartFailureReported(box, c.Cause);
    EXPECT_EQ(MapMainForm(), nullptr);
    EXPECT_FALSE(MapInterface());
  }
  MapInitClass = standard;
  // The user's own cancel is no failure: no box, the ordinary code.
  MapInitClass = [] { return std::make_unique<TThrowingMapInit>([] { throw EAbort(); }); };
  std::ofstream(box.LogFile(), std::ios::trunc);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(box.Log().find("Program se nepodařilo spustit"), std::string::npos) << box.Log();
  MapInitClass = standard;
}

// A log-in whose connection step raises what the test gives.
class TThrowingMapLogin : public TMapLogin {
public:
  explicit TThrowingMapLogin(std::function<void()> Raise) : FRaise(std::move(Raise)) {}
  void Init_Connection() override { FRaise(); }

private:
  std::function<void()> FRaise;
};

// The log-in runs from the event loop once the window shows: whatever it raises is reported the
// same way, nothing escapes through the loop, and the program ends with the failure code; the
// user's own cancel of the log-in ends it quietly.
TEST(StartFailure, EveryExceptionOfTheLogInIsReportedAndEndsTheProgramWithAFailureCode) {
  TFailSandbox box;
  TSilentModeScope silent;
  const struct {
    std::string Cause;
    std::function<void()> Raise;
  } cases[] = {
      {"Datová složka nejde založit.", [] { throw Exception("Datová složka nejde založit."); }},
      {"Nezadané připojení k serveru", [] { RaiseMsg("Nezadané připojení k serveru"); }},
      {"bad_alloc", [] { throw std::runtime_error("bad_alloc"); }},
      {"Neznámá výjimka při přihlášení.", [] { throw 42; }},
  };
  const TMapLoginFactory standard = MapLoginClass;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Cause);
    std::function<void()> raise = c.Raise;
    MapLoginClass = [raise] { return std::make_unique<TThrowingMapLogin>(raise); };
    std::ofstream(box.LogFile(), std::ios::trunc);
    EXPECT_EQ(RunProgram(), KorviExitStartFailed);
    ExpectStartFailureReported(box, c.Cause);
    EXPECT_EQ(MapMainForm(), nullptr);
  }
  MapLoginClass = [] { return std::make_unique<TThrowingMapLogin>([] { throw EAbort(); }); };
  std::ofstream(box.LogFile(), std::ios::trunc);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(box.Log().find("Program se nepodařilo spustit"), std::string::npos) << box.Log();
  MapLoginClass = standard;
}

// A log-in that fails because no server answers: the window closes after the box naming the
// server, and the program's code tells the failure.
TEST(StartFailure, AServerThatCannotBeReachedIsReportedAndEndsTheProgramWithAFailureCode) {
  TFailSandbox box;
  TSilentModeScope silent;
  // A socket file nobody listens on refuses the connection.
  const std::string refusing = box.Root + "/odmita.sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", refusing.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const struct {
    std::string Address;
    std::int32_t Port;
    std::string Cause;
  } cases[] = {
      {"unix:" + refusing, DefaultAppPort, "Aplikační server nenalezen na adrese unix:" + refusing},
      {"unix:" + box.Root + "/nikdo.sock", DefaultAppPort, "Aplikační server nenalezen na adrese unix:" + box.Root},
      // Over TLS the installation has nothing to verify the server with: said before any attempt.
      {"127.0.0.1", 9, "Server nelze ověřit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    TConnectionCfg cfg;
    cfg.Address = c.Address;
    cfg.Port = c.Port;
    WriteConnectionFile(box.Root + "/korvi.asc", cfg);
    std::ofstream(box.LogFile(), std::ios::trunc);
    QTimer guard;  // never hangs the run
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::quit(); });
    guard.start(120000);
    EXPECT_EQ(RunProgram(), KorviExitStartFailed);
    ExpectStartFailureReported(box, c.Cause);
  }
  ::close(fd);
}

// Noise in the settings table: the start offers to set it aside. Declined, the start fails with
// the table named and the file untouched; accepted, the table is kept beside as a copy, the user
// starts with the default settings and later starts need nothing more.
TEST(StartFailure, ADamagedSettingsTableIsOfferedToBeSetAsideAndLaterStartsWork) {
  TFailSandbox box;
  const std::string me = OsUserOfUid(::geteuid());
  TMapInit::MapInitialization();
  ASSERT_TRUE(qttest::RunUntil([] { return MapMainForm() && MapMainForm()->LoggedIn(); }));
  TFailSandbox::CloseProgram();
  const std::string table = box.SettingsFolder() + "/Config.nx3";
  ASSERT_TRUE(fs::is_regular_file(table));
  std::string noise(4096, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919u + 13u) % 251u);
  {
    std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
    f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  auto copies = [&] {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(box.SettingsFolder()))
      if (e.path().filename().string().rfind("Config.nx3.poskozeno-", 0) == 0) out.push_back(e.path());
    return out;
  };
  auto loginAsMe = [&](QWidget* W) {
    auto* d = qobject_cast<TfrmAppLogin*>(W);
    ASSERT_NE(d, nullptr) << W->metaObject()->className();
    d->edLoginName->setText(QString::fromStdString(me));
    QTest::keyClick(d->edLoginName, Qt::Key_Return);
  };
  std::string question;
  auto answer = [&](bool Yes) {
    return [&question, Yes](QWidget* W) {
      auto* box = qobject_cast<TAniDialog*>(W);
      ASSERT_NE(box, nullptr) << W->metaObject()->className();
      question = box->Text();
      QTest::mouseClick(Yes ? box->OKBtn : box->CancelBtn, Qt::LeftButton);
    };
  };

  {  // declined: the start fails and says why; the table stays as it is
    TFailModalSteps steps;
    steps.Steps = {loginAsMe, answer(false), [](QWidget* W) { QTest::keyClick(W, Qt::Key_Return); }};
    TMapInit::MapInitialization();
    TMapMainForm* main = MapMainForm();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(qttest::RunUntil([&] { return steps.Finished() && !main->isVisible(); }));
    EXPECT_FALSE(main->LoggedIn());
    EXPECT_NE(question.find(table), std::string::npos) << question;
    EXPECT_NE(question.find("Odložit ji stranou"), std::string::npos) << question;
    TFailSandbox::CloseProgram();
    EXPECT_TRUE(copies().empty());
    std::ifstream f(table, std::ios::binary);
    std::string head(noise.size(), '\0');
    f.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, noise);
    const std::string log = box.Log();
    EXPECT_NE(log.find("Program se nepodařilo spustit"), std::string::npos) << log;
    EXPECT_NE(log.find("tabulka nastavení " + table), std::string::npos) << log;
  }
  {  // accepted: set aside, a new table, the default settings
    TFailModalSteps steps;
    steps.Steps = {loginAsMe, answer(true), [](QWidget* W) { QTest::keyClick(W, Qt::Key_Return); }};
    TMapInit::MapInitialization();
    TMapMainForm* main = MapMainForm();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); }));
    EXPECT_TRUE(steps.Finished());
    const std::vector<fs::path> kept = copies();
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream f(kept[0], std::ios::binary);
    std::string head(noise.size(), '\0');
    f.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, noise);
    EXPECT_TRUE(fs::is_regular_file(table));
    EXPECT_NE(box.Log().find("Poškozená tabulka nastavení odložena jako " + kept[0].string()), std::string::npos);
    TFailSandbox::CloseProgram();
  }
  {  // a later start: no question
    TFailModalSteps steps;
    steps.Steps = {loginAsMe};
    TMapInit::MapInitialization();
    TMapMainForm* main = MapMainForm();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); }));
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(copies().size(), 1u);
  }
}

TEST(StartFailure, ASetAsideCopyNeverTakesTheNameOfAnother) {
  TFailSandbox box;
  const std::string file = box.Root + "/Config.nx3";
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::ofstream(file) << "kopie " << i;
    names.push_back(SetAsideDamagedFile(file));
  }
  EXPECT_FALSE(fs::exists(file));
  for (int i = 0; i < 3; ++i) {
    std::ifstream f(names[static_cast<std::size_t>(i)]);
    std::string text;
    std::getline(f, text);
    EXPECT_EQ(text, "kopie " + std::to_string(i)) << names[static_cast<std::size_t>(i)];
    EXPECT_EQ(names[static_cast<std::size_t>(i)].rfind(file + ".poskozeno-", 0), 0u);
  }
  EXPECT_THROW(SetAsideDamagedFile(box.Root + "/nic.nx3"), Exception);
}

// --- the program lock of an operating-system account -------------------------------------------

// The operating system as the test wants it: one password, or none that could be checked.
class TOsPasswordDouble : public virtual IOsPasswordChecker, public virtual TInterfacedObject {
public:
  std::string Reason;
  std::string Password = "spravne-heslo";
  std::vector<std::pair<std::string, std::string>> Calls;
  std::string Unavailable(const std::string&) override { return Reason; }
  bool Check(const std::string& OsUser, const std::string& Typed, std::string& Error) override {
    Calls.emplace_back(OsUser, Typed);
    if (!Typed.empty() && Typed == Password) return true;
    Error = "Chybné heslo.";
    return false;
  }
};

// Starts the program as the operating-system account (the first log-in of the process, no
// dialog) and gives the GUI manager.
Ref<TMapGUI> StartAsOsAccount() {
  TMapInit::MapInitialization();
  if (!qttest::RunUntil([] { return MapMainForm() && MapMainForm()->LoggedIn(); })) return nullptr;
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  if (gui) gui->UpdateControls();
  return gui;
}

TEST(SystemLock, AnOperatingSystemAccountUnlocksWithItsOwnPasswordOnlyNeverEmptyOrWrong) {
  TFailSandbox box;
  auto os = MakeRef<TOsPasswordDouble>();
  SetOsPasswordChecker(os);
  Ref<TMapGUI> gui = StartAsOsAccount();
  ASSERT_TRUE(gui);
  QAction* lock = gui->FindAction("A_SystemLock");
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->isEnabled());
  EXPECT_EQ(lock->text(), QStringLiteral("Zamknout"));
  const std::string me = OsUserOfUid(::geteuid());

  std::vector<std::string> states;
  auto typeAndConfirm = [&](const QString& Password) {
    return [&states, Password](QWidget* W) {
      auto* d = qobject_cast<TfrmAppLogin*>(W);
      ASSERT_NE(d, nullptr) << W->metaObject()->className();
      states.push_back(d->lbState->text().toStdString());
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Odemknout program"));
      EXPECT_TRUE(d->edLoginName->isReadOnly());
      d->edPassword->clear();
      QTest::keyClicks(d->edPassword, Password);
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    };
  };
  TFailModalSteps steps;
  steps.Steps = {typeAndConfirm(QString()), typeAndConfirm(QStringLiteral("spatne")),
                 typeAndConfirm(QStringLiteral("spravne-heslo"))};
  lock->trigger();  // the lock's dialogs run inside
  EXPECT_TRUE(steps.Finished());
  steps.Timer.stop();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0], "Zadejte heslo účtu operačního systému");
  EXPECT_EQ(states[1], "Heslo musí být vyplněno.");
  EXPECT_EQ(states[2], "Chybné heslo.");
  // The empty one never reached the system; the wrong and the right one did, for this account.
  ASSERT_EQ(os->Calls.size(), 2u);
  EXPECT_EQ(os->Calls[0], std::make_pair(me, std::string("spatne")));
  EXPECT_EQ(os->Calls[1], std::make_pair(me, std::string("spravne-heslo")));
  EXPECT_TRUE(MapMainForm()->LoggedIn());
  EXPECT_FALSE(TestGlobalFlag(gfClosing));
  const std::string log = box.Log();
  EXPECT_NE(log.find("Program odemčen."), std::string::npos) << log;
  EXPECT_EQ(log.find("spatne"), std::string::npos) << log;
  EXPECT_EQ(log.find("spravne-heslo"), std::string::npos) << log;
}

TEST(SystemLock, IsNotOfferedWhereTheAccountsPasswordCannotBeChecked) {
  TFailSandbox box;
  auto os = MakeRef<TOsPasswordDouble>();
  os->Reason = "Účet operačního systému nemá heslo.";
  SetOsPasswordChecker(os);
  Ref<TMapGUI> gui = StartAsOsAccount();
  ASSERT_TRUE(gui);
  QAction* lock = gui->FindAction("A_SystemLock");
  ASSERT_NE(lock, nullptr);
  EXPECT_FALSE(lock->isEnabled());
  EXPECT_EQ(lock->toolTip(), QStringLiteral("Zamknout nelze: Účet operačního systému nemá heslo."));
  EXPECT_EQ(lock->statusTip(), lock->toolTip());
  EXPECT_EQ(lock->text(), QStringLiteral("Zamknout (heslo nelze ověřit)"));
  // The idle updates keep it so.
  gui->UpdateControls();
  EXPECT_FALSE(lock->isEnabled());
  EXPECT_TRUE(os->Calls.empty());
}

// One real question to the system: PAM refuses a wrong and an empty password of this process's
// account and any password of an account that does not exist, whatever the machine's accounts.
TEST(OsPassword, PamRefusesAWrongAnEmptyAndAnUnknownAccountsPassword) {
  Ref<IOsPasswordChecker> pam = NewPamPasswordChecker();
  const std::string me = OsUserOfUid(::geteuid());
  ASSERT_FALSE(me.empty());
  std::string error;
  EXPECT_FALSE(pam->Check(me, "nespravne-heslo-" + std::to_string(::getpid()) + "-#", error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(pam->Check(me, "", error));
  EXPECT_EQ(error, "Heslo musí být vyplněno.");
  const std::string nobody = "korvi-nikdo-" + std::to_string(::getpid());
  error.clear();
  EXPECT_FALSE(pam->Check(nobody, "cokoli", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(pam->Unavailable(nobody), "Účet operačního systému " + nobody + " neexistuje.");
  EXPECT_FALSE(pam->Unavailable("").empty());
}

}  // namespace
