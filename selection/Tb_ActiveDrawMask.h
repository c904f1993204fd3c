#pragma once
// The toolbar "Aktivní maska kresby": one button per kept selection of the active file, and the
// same choices in the styles submenu of "Nástroje". A button makes its selection the file's
// drawing mask (objects outside it are drawn in the plain outline style or not at all); others
// clear the mask, toggle how the outside is drawn, keep the current selection as a new mask and
// delete the active one. The choice rests while an editing, transformation, connection or
// record-update mode runs and while a drawing runs.
//
// It stands below the vector layer, which hands it what it needs through the hooks.

#include <QAction>

#include <functional>
#include <string>
#include <vector>

#include "layers/grf/S_GRFFileCfg.h"
#include "mapview/MapGUIToolBar.h"
#include "selection/R_FoundSet.h"

class QMenu;

namespace korvi {

class TMapGUI;

struct TDrawMaskToolBarHooks {
  // The active file and the current selection, as the selection dialogs get them.
  std::function<TSelectSite()> Site;
  // The active file's settings, none without an active file.
  std::function<Ref<IGrfFileCfg>()> FileCfg;
  // The layer display tool window: its values again (false) or its tree built again (true).
  std::function<void(bool Redefine)> LayerDisplay;
  // The map windows draw the file again under its mask.
  std::function<void()> RedrawMap;
};
TDrawMaskToolBarHooks& DrawMaskToolBarHooks();

class TTbActiveDrawMask : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbActiveDrawMask";
  explicit TTbActiveDrawMask(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  // The toolbar of the GUI manager, when there is one, rebuilds its items.
  static void UpdateData();

  void SetProperties() override;
  // Rebuilds the items and adds the entry "GrfActiveDrawMask" to the styles submenu of "Nástroje".
  void Activate() override;
  void UpdateControls() override;
  void RefreshCfg() override;

  void RebuildItems();
  void OnPopup(QMenu* Menu);
  void MaskClick(const std::string& Name);
  void A_ClearMaskExecute();
  void A_DrawMaskedExecute();
  void A_SeleToMaskExecute();
  void A_DeleteMaskExecute();

  QAction* ActiveDrawMaskAction() const { return FActiveDrawMask; }
  QAction* SeleToMaskAction() const { return FSeleToMask; }
  QAction* ClearMaskAction() const { return FClearMask; }
  QAction* DeleteMaskAction() const { return FDeleteMask; }
  QAction* DrawMaskedAction() const { return FDrawMasked; }
  // The name buttons in their order.
  std::vector<QAction*> MaskButtons() const;
  // The names of the kept selections the items were built from.
  const std::vector<std::string>& Names() const { return FNames; }

protected:
  void DoOnCreate() override;

private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, int Image);
  // The command ends: its controls and the layer display follow.
  void Done(bool Redefine);
  bool Usable() const;

  QAction* FActiveDrawMask = nullptr;
  QAction* FSeleToMask = nullptr;
  QAction* FClearMask = nullptr;
  QAction* FDeleteMask = nullptr;
  QAction* FDrawMasked = nullptr;
  // Between the names' buttons and the commands' buttons; none before the items are first built.
  QAction* FSeparator = nullptr;
  std::vector<std::string> FNames;
};

// The toolbar for the GUI manager.
void RegisterDrawMaskToolBar(TMapGUI& Gui);

}  // namespace korvi
