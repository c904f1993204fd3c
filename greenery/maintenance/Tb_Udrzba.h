#pragma once
// The maintenance toolbar "Aktivní oblast údržby": the active maintenance area of the user's work,
// chosen from the area list while the user works in the maintenance graphic file with the level of
// the areas' surfaces (210) active. New surfaces take the active area, and the surfaces' object
// actions move a surface into it. Changing the active graphic file drops it; it is kept with the
// toolbar's settings and restored when the area still exists. Its commands also assign the
// selected objects to the active area, find the surfaces of an area and filter the display by
// areas.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/S_GRFFile.h"
#include "mapview/MapGUIToolBar.h"

class QAction;
class QLabel;

namespace korvi {

// What the toolbar asks of the vector layer; unset: no active file.
struct TUdrzbaToolBarHooks {
  std::function<std::string()> ActiveTableName;
  // The active level of the active file's configuration.
  std::function<std::uint16_t()> ActiveLevel;
  // The active graphic file; none (after the layer's own message) when no file is active.
  std::function<Ref<IGrfFile>()> ActiveFile;
  // The vector layer's selection: the count of its members and the members.
  std::function<int()> SelectCount;
  std::function<std::vector<TGrfIdt>()> Selected;
  // Empties the selection and draws it again in every map window.
  std::function<void()> ClearSelection;
  // The found objects become the layer's selection, joined with the existing one when Join.
  std::function<void(const std::vector<TGrfIdt>& Found, bool Join)> SetSelection;
  // The active map window shows the selection and keeps the view ("výběr objektů údržby").
  std::function<void()> ViewSelection;
  // The active map window draws again under a new display filter and keeps the view ("filtrovat").
  std::function<void()> RedrawFiltered;
  // The application's display filter of the objects.
  std::function<std::string()> ActiveFilter;
  std::function<void(const std::string&)> SetActiveFilter;
  // Whether the user has the active access to the maintenance databases of the graphic table.
  std::function<bool(const std::string& Table)> FileAccess;
};
TUdrzbaToolBarHooks& UdrzbaToolBarHooks();

class TTbUdrzba : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbUdrzba";
  explicit TTbUdrzba(QWidget* Owner);
  ~TTbUdrzba() override;
  const char* ClassName() const override { return StaticClassName; }

  // The toolbar the program shows; none before it is made.
  static TTbUdrzba* Instance();

  void SetProperties() override;
  void UpdateControls() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  std::int32_t AktivniUdrzba() const { return FUdrzba; }
  // Makes an existing area of the work file the active one; 0 or a missing area changes nothing.
  void SetAktivniUdrzba(std::int32_t Value);
  void A_SelectUdrzbaExecute();
  // The selected objects into the active area: its surfaces stored again under it, other area
  // objects given a surface of their outline in it.
  void A_ApplyUdrzbaExecute();
  // The surfaces of a chosen area become the selection.
  void A_FindUdrzbaExecute();
  // The display filter by areas set or cleared in the area list.
  void A_FilterUdrzbaExecute();

  QAction* A_SelectUdrzba() const { return FSelect; }
  QAction* A_ApplyUdrzba() const { return FApply; }
  QAction* A_FindUdrzba() const { return FFind; }
  QAction* A_FilterUdrzba() const { return FFilter; }
  QLabel* UdrzbaName() const { return FLabel; }
  const std::string& ActiveTableName() const { return FActiveTableName; }

protected:
  void DoOnCreate() override;
  // The area's name in the work file ("???" for none) and the user's choice of an area.
  virtual std::string AreaName(std::int32_t Id);
  virtual bool ChooseArea(std::int32_t& Id);
  // The user's display filter by areas in the area list; false when the list is cancelled.
  virtual bool ChooseFilter(std::string& Filter);
  virtual void Warning(const std::string& Text);
  virtual void Error(const std::string& Text);
  virtual bool Question(const std::string& Text);
  // The map messages of the find, which the user may silence ("Výběr objektů údržby\...").
  virtual void MapWarning(const std::string& Key, const std::string& Text);
  virtual bool MapConfirm(const std::string& Key, const std::string& Text);
  // Each write of a surface's reassignment ("add", "delete", "commit") with its result, which the
  // reassignment goes on with.
  virtual bool Written(const char* Step, bool Result) { return Result; }
  // Whether a map process runs or a mode runs during which the active area may not change.
  virtual bool Busy();
  virtual bool Blocked();

private:
  // A command of the toolbar, added at its end.
  QAction* AddCommand(const char* Name, const char* Caption, const char* Hint, int Image, void (TTbUdrzba::*Execute)());
  void ShowArea(std::int32_t Id, const std::string& Name);
  void ShowNone();

  std::int32_t FUdrzba = 0;
  std::string FActiveTableName;
  QAction* FSelect = nullptr;
  QAction* FApply = nullptr;
  QAction* FFind = nullptr;
  QAction* FFilter = nullptr;
  QLabel* FLabel = nullptr;
};

}  // namespace korvi
