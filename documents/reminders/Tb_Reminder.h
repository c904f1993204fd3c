#pragma once
// The reminder toolbar "Připomínání": a label announces the active user's reminders by the chosen
// rule, refreshed every five minutes (and by the refresh item, a change of the rule, of the
// settings or of the rights); new reminders are entered for the selected objects of the vector
// layer or without objects, addressed to the active user, in one change-archive step each.

#include <QAction>

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Common.h"
#include "documents/reminders/S_Reminders.h"
#include "mapview/MapGUIToolBar.h"

class QLabel;
class QMenu;
class QTimer;

namespace korvi {

class TMapGUI;

// The texts and colours of the label for the checked rule (1 to 5, anything else none) and the
// counts of today's and of unread reminders.
struct TReminderLabel {
  std::string Text;
  enum TColor : std::uint8_t { lcWindowText, lcRed, lcPurple } Color = lcWindowText;
};
TReminderLabel ReminderLabelText(int Choice, int Today, int Unread);

// What the toolbar asks of the vector layer and the user; the program's defaults, doubles in tests.
struct TReminderToolBarHooks {
  // The counts on today's date.
  std::function<int(TReminderCount)> Count;
  // The active file is there, the identities of the selected objects of the work file.
  std::function<bool()> IsActiveFile;
  std::function<int()> SelectCount;
  std::function<std::vector<TGrfIdt>()> SelectedObjects;
  // The work file: database, data table, password.
  std::function<TJivFullName()> WorkTable;
  // The reminder dialog for a new reminder; true when confirmed.
  std::function<bool(TReminderRec&)> NewReminder;
  // The choice of one of the user's reminders from today on; true when chosen.
  std::function<bool(TReminderRec&)> SelectReminder;
  // The lists: all the user's (editable or not) and the current ones by a rule (0 to 3).
  std::function<void(bool Editable)> ListByUser;
  std::function<void(int Typ)> ActualList;
  // The administration's list of all reminders of all users.
  std::function<void()> Manage;
  std::function<bool(const std::string& Key, const std::string& Text)> Confirm;
  // The choice of further addressees (the active user not choosable); true when some were chosen.
  std::function<bool(std::vector<std::uint32_t>& Users, std::uint32_t ActiveUser)> SelectUsers;
  std::function<void(const std::string&)> Warning;
  std::function<void(const std::string&)> Error;
};
TReminderToolBarHooks& ReminderToolBarHooks();

class TTbReminder : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbReminder";
  explicit TTbReminder(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  // Adds "Seznamy" > "Připomínky" > "Správa všech připomínek ..." to the main menu.
  void Activate() override;
  void UpdateControls() override;
  void RefreshRights() override;
  void RefreshCfg() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void RegisterRights(const TRightAdder& Add) override;

  // The label again, with the counts of the checked rule (also the timer's handler).
  void tmrRefreshTimer();
  // A rule of the announcement clicked (1 to 5).
  void btnViewToDayREMClick(int Value);
  // The checked rule, 0 when none.
  int ViewChoice() const;
  // A new reminder for the selected objects (Objects true) or a general one. The number of the
  // reminder written, 0 when none was.
  // Existing: an existing reminder chosen from the list is bound instead of a new one.
  std::uint32_t AddReminder(bool Objects, bool Existing = false);
  void A_AddReminderExecute(int Tag = 0) { AddReminder(true, Tag == 1); }
  void A_AddUniversalReminderExecute() { AddReminder(false); }
  void A_BrwReminderExecute();
  void A_ActualReminderExecute(int Tag);
  void A_ManageReminderHistoryExecute();

  QLabel* InfoLabel() const { return lbInfoREM; }
  QTimer* RefreshTimer() const { return tmrRefresh; }
  QAction* AddReminderAction() const { return A_AddReminder; }
  QAction* AddUniversalReminderAction() const { return A_AddUniversalReminder; }
  QAction* ViewChoiceAction(int Value) const { return Value >= 1 && Value <= 5 ? FView[Value - 1] : nullptr; }
  QAction* RefreshAction() const { return btnRefresh; }
  QAction* BrwReminderAction() const { return A_BrwReminder; }
  QAction* ActualReminderAction() const { return A_ActualReminder; }
  QAction* ManageReminderHistoryAction() const { return A_ManageReminderHistory; }

protected:
  void DoOnCreate() override;

private:
  QAction* A_AddReminder = nullptr;
  QAction* A_AddUniversalReminder = nullptr;
  QAction* A_BrwReminder = nullptr;
  QAction* A_ActualReminder = nullptr;
  QAction* A_ManageReminderHistory = nullptr;
  QAction* btnRefresh = nullptr;
  QAction* FEntering = nullptr;
  QAction* FActual = nullptr;
  QAction* FView[5] = {};
  QLabel* lbInfoREM = nullptr;
  QTimer* tmrRefresh = nullptr;
  std::uint32_t FIdReminder = 0;
};

// The toolbar for the GUI manager.
void RegisterReminderToolBar(TMapGUI& Gui);

}  // namespace korvi
