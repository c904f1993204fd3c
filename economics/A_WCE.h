#pragma once
// The commands of operating and capital events ("PKU") in the main menu: the lists of firms,
// prices and legislative documents under "Seznamy \ Provozní a kapitálové události", with the
// module's rights, and the fixed code books the events need. The application makes the module
// only while application module 7 is on.
//
// The program's start-up places the commands in the menu (PlaceInMenu) and says whether a
// controlled process runs and the vector layer has an active file; what is not built here (the
// review of the history, the batch setting) has no command.

#include <QAction>

#include <cstdint>
#include <functional>
#include <string>

#include "ui/T_xForm.h"

namespace korvi {

class ICodeBookTableMgr;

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

  QAction* A_WCEFirm() const { return FA[0]; }
  QAction* A_WCEPrice() const { return FA[1]; }
  QAction* A_WCELegislative() const { return FA[2]; }

  // --- what the commands ask of the session (defaults: the registry's managers) ---
  std::function<bool(const std::string& Right)> HasRight;
  std::function<bool()> ProcessRunning;
  std::function<bool()> HasActiveFile;
  std::function<void(TWCEActions&)> PlaceInMenu;
  // --- what the commands open (defaults: the lists of this module) ---
  std::function<void(bool Edit)> BrwFirm, BrwPrice, BrwLegislative;

protected:
  virtual void WarnBox(const std::string& Text);

private:
  QAction* Add(int Index, const char* Name, const char* Caption, const char* Hint, void (TWCEActions::*Execute)());
  void OpenList(const std::function<void(bool)>& List);
  QAction* FA[3] = {};
};

// The fixed code books of the events ("PKUTYPLEGISLATIV", "PKUZDROJFINANCOVANI"): the items
// missing by their code are added; items the users made or changed stay as they are. The writes
// are one step of the change archive. False when the code books cannot be read.
bool WCERequiredCodebooks(ICodeBookTableMgr& Books, std::uint32_t ActiveUser);

}  // namespace korvi
