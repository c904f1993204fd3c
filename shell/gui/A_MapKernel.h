#pragma once
// The map kernel's commands that every application on the framework offers: modes, windows,
// editing and selection (routed to the operating modes), messages, templates, the cache, the map
// window's content, the lock, log-out, end and help. This module holds the commands with their
// categories, captions, hints and keys, and their enabling pass; what the operating modes answer
// comes through IKernelModes until their dispatcher is plugged in.

#include <functional>
#include <map>
#include <string>

#include "shell/gui/R_ShortCuts.h"
#include "ui/T_xForm.h"

namespace korvi {

class TMapGUI;

// What the enabling pass asks of the operating modes.
class IKernelModes {
public:
  virtual ~IKernelModes() = default;
  virtual int ActiveMode() = 0;  // 0 none, 1 the basic mode
  virtual bool ActiveModeShift() = 0;
  virtual bool Can(const std::string& Query) = 0;  // "CanUndo", "CanCutSelect", ...
  virtual std::string UndoCaption() = 0;
  virtual std::string RedoCaption() = 0;
};

struct TKernelActionRec {
  const char* Name;
  const char* Category;
  const char* Caption;
  const char* Hint;
  TShortCut ShortCut;
};
extern const TKernelActionRec KernelActions[33];

class TMapKernelActions : public TMapActionModule {
  Q_OBJECT
public:
  static constexpr const char* StaticClassName = "TMapKernelActions";
  TMapKernelActions(QObject* Owner, TMapGUI* GUI);

  void UpdateActions() override;
  QAction* Action(const std::string& Name) const;

  IKernelModes* Modes = nullptr;
  // Whether the clipboard holds map objects (the object model's clipboard format).
  std::function<bool()> ClipboardHasObjects;

private:
  TMapGUI* FGUI;
  std::map<std::string, QAction*> FByName;
};

}  // namespace korvi
