#pragma once
// The toolbar "Aktivní druh": the nine drawable kinds as toggle buttons and as the submenu
// "Aktivní druh" of the main menu; the creation tools make objects of the kind checked here. The
// kind is kept by the vector layer's configuration of the active file, which also names the
// kinds its active level takes. Inside the definition editor the same toolbar sets the kind of
// the element drawn into the definition, and offers only the kinds that definition may hold.
// Changing the kind rests in the same modes and processes as changing the active level.

#include <QAction>

#include <cstdint>
#include <functional>
#include <string>

#include "mapview/MapGUIToolBar.h"

namespace korvi {

// The definition editor's active kind, which it plugs in while it exists; without it the
// toolbar inside an editor checks no kind and changes none.
struct TDefinitionKindHooks {
  std::function<std::uint8_t()> GetActiveKind;
  std::function<void(std::uint8_t Kind)> SetActiveKind;
};

class TTbActiveKind : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbActiveKind";
  explicit TTbActiveKind(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  // Adds "Aktivní druh" with the nine kinds to the main menu (inside the application's windows
  // under the active file's submenu of "Nástroje", in an editor under "Nástroje" itself).
  void Activate() override;
  void UpdateControls() override;
  // The execution of every kind action: Kind becomes the active kind.
  void A_KindExecute(std::uint8_t Kind);

  // The action of that name ("A_KindPoint", ...), or none.
  QAction* Action(const std::string& Name) const;
  // The action of a kind 1 to 9, or none.
  QAction* KindAction(std::uint8_t Kind) const;
  // The kinds offered for a kind of edited definition (0 the application's windows, 1 point,
  // 2 line, 3 hatch), as bits 1 to 9.
  static std::uint16_t OfferedKinds(int EditedDefinitionKind);

  static TDefinitionKindHooks DefinitionKind;

protected:
  void DoOnCreate() override;

private:
  std::vector<QAction*> FKinds;
};

}  // namespace korvi
