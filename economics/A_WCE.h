#pragma once
// The commands of operating and capital events ("PKU") in the main menu: the lists of firms,
// prices and legislative documents under "Seznamy \ Provozní a kapitálové události", with the
// module's rights, and the fixed code books the events need. The application makes the module
// only while application module 7 is on.
//
// The program's start-up places the commands in the menu (PlaceInMenu) and says whether a
// controlled process runs and the vector layer has an active file. The object actions of the
// vector layer (show or edit an object's operating or capital events) come through ActionExecute.
// The batch setting stands under "Nástroje \ Provozní a kapitálové události".

#include <QAction>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Common.h"
#include "ui/T_xForm.h"

namespace korvi {

class ICodeBookTableMgr;

// What the object actions ask of the map; the program's start-up sets it while module 7 is on.
struct TWCEActionHooks {
  // The application module's switch on the server (module 7).
  std::function<bool()> ModuleEnabled;
  // Whether the object action may start now; false with the explanation.
  std::function<bool(int Action, std::string& Why)> AcceptAction;
  // The first object of the layer's work set with its work table and password (false: none).
  std::function<bool(TGrfIdt& Idt, std::string& Table, std::string& Password)> WorkFirst;
  // Whether objects of the level carry events.
  std::function<bool(std::uint16_t Level)> EventLevel;
  // What the application reads from the object's attribute record for a new event: its code
  // values, counts and unit (false: the record cannot be read or gives nothing).
  std::function<bool(const TGrfIdt& Idt, std::array<std::int32_t, 4>& Values, std::array<double, 3>& Counts,
                     std::uint8_t& Unit)>
      ObjectData;
};
TWCEActionHooks& WCEActionHooks();

class TWCEActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TWCEActions";
  explicit TWCEActions(QObject* Owner = nullptr);

  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  void Activate() override;

  void A_WCEFirmExecute();
  void A_WCEPriceExecute();
  void A_WCELegislativeExecute();
  void A_WCEHistoryExecute();
  void A_SettingWCEHistoryExecute();

  // The vector layer's object actions that belong here.
  static constexpr int dbaShowWCEWorking = 47;
  static constexpr int dbaEditWCEWorking = 48;
  static constexpr int dbaShowWCECapital = 49;
  static constexpr int dbaEditWCECapital = 50;
  static bool IsWCEAction(int Action) { return Action >= dbaShowWCEWorking && Action <= dbaEditWCECapital; }
  // 47 to 50: the operating or capital events of the work set's first object, shown or edited;
  // nothing while module 7 is off or for an object of a level without events.
  static void ActionExecute(int Action);
  static void ShowWCEWorkingExecute();
  static void EditWCEWorkingExecute();
  static void ShowWCECapitalExecute();
  static void EditWCECapitalExecute();

  QAction* A_WCEFirm() const { return FA[0]; }
  QAction* A_WCEPrice() const { return FA[1]; }
  QAction* A_WCELegislative() const { return FA[2]; }
  QAction* A_WCEHistory() const { return FA[3]; }
  QAction* A_SettingWCEHistory() const { return FA[4]; }

  // --- what the commands ask of the session (defaults: the registry's managers) ---
  std::function<bool(const std::string& Right)> HasRight;
  std::function<bool()> ProcessRunning;
  std::function<bool()> HasActiveFile;
  std::function<void(TWCEActions&)> PlaceInMenu;
  // Whether one of the map's editing, identification and other modes that block the batch runs.
  std::function<bool()> BlockingModeRunning;
  // Whether levels with events exist, and how many objects the vector layer has selected.
  std::function<bool()> AnyEventLevel;
  std::function<int()> SelectCount;
  // --- what the commands open (defaults: the lists of this module) ---
  std::function<void(bool Edit)> BrwFirm, BrwPrice, BrwLegislative;
  std::function<void()> BrwHistory;
  std::function<void()> BatchSetting;

protected:
  virtual void WarnBox(const std::string& Text);

private:
  QAction* Add(int Index, const char* Name, const char* Caption, const char* Hint, void (TWCEActions::*Execute)());
  void OpenList(const std::function<void(bool)>& List);
  QAction* FA[5] = {};
};

// The fixed code books of the events ("PKUTYPLEGISLATIV", "PKUZDROJFINANCOVANI"): the items
// missing by their code are added; items the users made or changed keep their texts and their
// place. A book that lacked an item has its top-level list numbered again from 0 in the order
// shown (fixed items placed after their lower codes), and stamps never set are filled; a complete
// book is not touched. The writes are one step of the change archive. False when the code books
// cannot be read or an item not written.
bool WCERequiredCodebooks(ICodeBookTableMgr& Books, std::uint32_t ActiveUser);

}  // namespace korvi
