#pragma once
// The greenery application's own commands in the main menu. So far the taxa catalogue
// ("Seznamy > Taxony ..."), which every mask that names taxa relies on being filled; the
// maintenance and summary commands come with the maintenance module.

#include <QAction>

#include <functional>

#include "ui/T_xForm.h"

namespace korvi {

class TKorviActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TKorviActions";
  explicit TKorviActions(QObject* Owner = nullptr);

  // Enabled when visible and no drawing or other long process runs.
  void UpdateActions() override;
  // "Brw\Taxon\View" and "Brw\Taxon\Edit".
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  // Visible with the right to view the catalogue.
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  // Puts the commands into the menus through PlaceInMenu (the host's menu tree).
  void Activate() override;
  std::function<void(TKorviActions&)> PlaceInMenu;

  // The catalogue, editable with the right to change it; without the right to view it, a warning.
  void A_BrwTaxonExecute();
  QAction* A_BrwTaxon() const { return FBrwTaxon; }

  // What the commands ask of the session; the defaults ask the registry's rights manager and
  // open the browser.
  std::function<bool(const std::string& Right)> HasRight;
  std::function<void(bool Edit)> BrwTaxon;

private:
  QAction* FBrwTaxon = nullptr;
};

}  // namespace korvi
