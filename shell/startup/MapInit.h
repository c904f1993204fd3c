#pragma once
// The program's spine: start-up (registry and managers, main window), the log-in that the main
// window starts when it is first shown, the log-out and the shut-down. Every step is an
// overridable method, called through the process-wide start-up and log-in classes, so that an
// application changes the sequence by overriding steps of its own subclasses.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/dialogs/Ed_UserLogin.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellPaths.h"
#include "shell/startup/R_ShellRights.h"

namespace korvi {

class TMapMainForm;
class TMapGUI;

class TMapInit {
public:
  virtual ~TMapInit() = default;

  static void MapInitialization();
  static void MapFinalization();

  virtual void Init_Randomize();
  virtual void Init_Environment();
  virtual void Init_Resources();
  virtual void Init_Interfaces();
  virtual void Init_MainForm();
  virtual void Init_Cursors() {}
  virtual void Done_MainForm();
  virtual void Done_Interfaces();
  virtual void Done_Resources();
  virtual const char* ClassName() const { return "TMapInit"; }
};

class TMapLogin {
public:
  TMapLogin();
  virtual ~TMapLogin() = default;

  // True when every step succeeded; raises otherwise (after the log-out of what was done).
  static bool Login();
  // Never raises for ordinary exceptions: a failing step is shown and ends the log-out.
  static void Logout();

  virtual void Init_Connection();
  virtual void Init_User();
  virtual void Init_SyncCheck() {}
  virtual void Init_Layers();
  virtual void Init_MapGUI();
  virtual void Init_Managers();
  virtual void Init_AppSpecifics() {}
  virtual void Init_Configuration();
  virtual void Init_Rights();
  virtual void Init_AppHooks();
  virtual void Init_PreviousRun();
  virtual void Done_AppHooks();
  virtual void Done_Configuration();
  virtual void Done_AppSpecifics() {}
  virtual void Done_MapGUI();
  virtual void Done_CfgManager();
  virtual void Done_Managers();
  virtual void Done_Rights() {}
  virtual void Done_User();
  virtual void Done_Connection();
  virtual void Done_CacheFiles() {}
  virtual void Done_TempDir();
  virtual const char* ClassName() const { return "TMapLogin"; }

  std::string FAddress;
  std::int32_t FPort = DefaultAppPort;
  std::string FAscFileName;
  std::string FAppName;
  std::string FClientIp;
  std::string FLoginName;
  std::string FPassword;
};

// The start-up and log-in classes (factories of their instances) and the application identifier.
using TMapInitFactory = std::function<std::unique_ptr<TMapInit>()>;
using TMapLoginFactory = std::function<std::unique_ptr<TMapLogin>()>;
extern TMapInitFactory MapInitClass;
extern TMapLoginFactory MapLoginClass;
extern std::string AppIdent;

// The main window while the program runs.
TMapMainForm* MapMainForm();
// The login name of the first log-in (the first command-line argument that is no switch).
void SetCommandLineLoginName(const std::string& Name);

// The map window's hint ("<mode's text>%COORD:y;x") with the text of the modes running now.
std::string CurrentModeHint(const std::string& WindowHint);
// The folder of the embedded server's data ("<local data home>/data").
std::string EmbeddedDataFolder();
// The in-process server's application record ("<local data home>/korvi-app.ini", mode 0600): the
// modules, layer kinds and databases of the embedded default.
std::string EmbeddedAppRecordFile();
// The database session of the application's own tables ("applic"): on the embedded default a
// second name of the local settings session, on a server elsewhere the session on that server.
extern const char* const AppSessionName;

// The connection file of the log-in; empty: beside the executable (ConnectionFileName).
void SetConnectionFileOverride(const std::string& FileName);
// What installs the embedded server for the address "<dll>" on the data folder (the server
// library over the engine's account tables unless replaced; the tests give a store of theirs).
using TEmbeddedServerInstaller = std::function<void(const std::string& DataFolder, const std::string& AppName)>;
void SetEmbeddedServerInstaller(TEmbeddedServerInstaller Installer);

// What ends this process after a remote halt or a lost connection: a second process of the own
// executable started with "/kill" and this process's identifier, unless replaced (the tests).
using TRemoteEnd = std::function<void()>;
void SetRemoteEnd(TRemoteEnd End);
// Whether a log-in shows by itself the release notes the user has not seen yet (on by default;
// never in silent mode).
void SetNewsAfterLogin(bool Value);
// The rights registration pass over the managers of the running program: every right any of them
// registers, with its default group.
void ShellRightRegistrations(const TShellRightAdder& Add);
// Runs that pass again and reads the logged-in user's rights anew: a right registered since the
// log-in (a new area of influence) shows in the rights' tree and counts at once.
void UpdateShellRights();

// The program's exit codes besides 0 (an orderly end, or a log-in the user cancelled): a start or
// a log-in that failed (after the box naming the cause and the log), and a start that ended
// because another instance runs.
constexpr int KorviExitStartFailed = 1;
constexpr int KorviExitOtherInstance = 2;

// The program: switches ("/kill <pid>", "/setup"), the single-instance question, start-up, the
// message loop and shut-down. Returns the exit code.
int KorviMain(int argc, char** argv);
// Start-up, the message loop and shut-down in the running application; every failure of the
// start is reported (the cause and the log in an error box) and gives KorviExitStartFailed.
int RunProgram();

// Reaction of the instance question; the tests and silent mode answer without a dialog.
enum TInstanceAnswer : std::uint8_t { iaCancel, iaYes, iaNo };
using TInstanceQuestion = std::function<TInstanceAnswer()>;
void SetInstanceQuestion(TInstanceQuestion Question);

}  // namespace korvi
