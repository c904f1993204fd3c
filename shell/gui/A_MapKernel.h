#pragma once
// The map kernel's commands that every application on the framework offers: modes, windows,
// editing and selection (routed to the operating modes), messages, templates, the cache, the map
// window's content, the lock, log-out, end and help. This module holds the commands with their
// categories, captions, hints and keys, and their enabling pass; what the operating modes answer
// comes through IKernelModes (shell/gui/MapOMD.h puts it over the dispatcher).

#include <functional>
#include <map>
#include <string>

#include "shell/gui/R_ShortCuts.h"
#include "ui/T_xForm.h"

class QMenu;

namespace korvi {

class TMapGUI;

// What the enabling pass asks of the operating-mode dispatcher and what the commands run there.
class IKernelModes {
public:
  virtual ~IKernelModes() = default;
  virtual int ActiveMode() = 0;  // 0 none, 1 the basic mode
  virtual bool ActiveModeShift() = 0;
  virtual void SetActiveModeShift(bool) {}
  virtual bool Can(const std::string& Query) = 0;  // "CanUndo", "CanCutSelect", ...
  virtual std::string UndoCaption() = 0;
  virtual std::string RedoCaption() = 0;
  virtual void Run(const std::string&) {}  // "Undo", "CutSelect", ...
  virtual void Accept() {}
  virtual void Clear() {}
  // Ends the active mode of that kind when it lets itself end; true when it no longer runs.
  virtual bool ModeDeactivate(int) { return true; }
  // Ends the running modes top-down (an open edit asks its question first); false when one of
  // them stays, and with it every mode beneath.
  virtual bool EndRunningModes() {
    while (ActiveMode() != 0) {
      const int mode = ActiveMode();
      ModeDeactivate(mode);
      if (ActiveMode() == mode) return false;
    }
    return true;
  }
};

struct TKernelActionRec {
  const char* Name;
  const char* Category;
  const char* Caption;
  const char* Hint;
  TShortCut ShortCut;
};
extern const TKernelActionRec KernelActions[38];

// What the kernel's commands need of the rest of the program; start-up fills them in. A command
// whose hook is not set stays hidden, whatever the user's rights: the street-view statistics and
// the cache's commands are offered only with theirs, the program's start-up sets every other one.
struct TKernelHooks {
  // The log-out followed by a new log-in (after the modes let themselves end).
  std::function<void()> Logout;
  // The program lock: the user's password again, or the program ends.
  std::function<void()> SystemLock;
  // Why the lock cannot be offered to the active user (no password that could be checked);
  // empty when it can. Asked once per log-in: the command is then disabled with the reason.
  std::function<std::string()> SystemLockUnavailable;
  std::function<void()> AboutApp;
  std::function<void()> News;
  std::function<void()> ToolHints;
  std::function<void()> OptionalMessages;
  // Forgets the answers of the optional messages (after the question).
  std::function<void()> RestoreMessages;
  std::function<void()> Template;
  // The street-view statistics: for administrators, where the street-view module is served.
  std::function<void()> StreetViewAccess;
  // The graphic objects' cache: emptied, and its report of use.
  std::function<void()> GrfCacheEmpty;
  std::function<void()> GrfCacheInfo;
  // The active user's account: logs in through the operating-system login, is an administrator.
  std::function<bool()> UserSystemLogin;
  std::function<bool()> UserAdministrator;
  // Whether an application module is enabled; whether the user holds a right (key path).
  std::function<bool(int Module)> ModuleEnabled;
  std::function<bool(const std::string& Path)> HasRight;
  // The number of map objects on the clipboard (the object model's clipboard format), 0 none.
  std::function<int()> ClipboardObjects;
};

class TMapKernelActions : public TMapActionModule {
  Q_OBJECT
public:
  static constexpr const char* StaticClassName = "TMapKernelActions";
  TMapKernelActions(QObject* Owner, TMapGUI* GUI);

  // Places the commands in the main menu (the System, Settings and Windows entries only where
  // the GUI manager serves the map, not the definition editor).
  void Activate() override;
  void UpdateActions() override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  QAction* Action(const std::string& Name) const;

  IKernelModes* Modes = nullptr;
  TKernelHooks Hooks;
  // Set by the definition editor's own GUI manager.
  bool DefinitionEditor = false;
  // The help documents: every "*.pdf" in this folder (the program's own by default).
  std::string HelpFolder;
  // Opens a help document; false when no viewer took it.
  std::function<bool(const std::string& FileName)> OpenDocument;
  // The file the export writes to (asked by the save dialog unless replaced); empty cancels.
  std::function<std::string(const std::string& Filter)> AskExportFile;

  // The content of the active map window, written by the file name's extension; false (after
  // the error box) for an unknown kind or a failed write.
  bool MapWindowToFile(const std::string& FileName);
  // The help menu as it is rebuilt each time it opens.
  void BuildHelpMenu(QMenu* Menu);

private:
  void Connect(const char* Name, std::function<void()> Handler);
  void LogoutExecute();
  TMapGUI* FGUI;
  std::map<std::string, QAction*> FByName;
  // The lock's reason for being unavailable, asked once after the rights came.
  bool FLockKnown = false;
  std::string FLockUnavailable;
};

}  // namespace korvi
