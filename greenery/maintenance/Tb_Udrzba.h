#pragma once
// The maintenance toolbar "Aktivní oblast údržby": the active maintenance area of the user's work,
// chosen from the area list while the user works in the maintenance graphic file with the level of
// the areas' surfaces (210) active. New surfaces take the active area, and the surfaces' object
// actions move a surface into it. Changing the active graphic file drops it; it is kept with the
// toolbar's settings and restored when the area still exists.

#include <cstdint>
#include <functional>
#include <string>

#include "mapview/MapGUIToolBar.h"

class QAction;
class QLabel;

namespace korvi {

// What the toolbar asks of the vector layer; unset: no active file.
struct TUdrzbaToolBarHooks {
  std::function<std::string()> ActiveTableName;
  // The active level of the active file's configuration.
  std::function<std::uint16_t()> ActiveLevel;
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

  QAction* A_SelectUdrzba() const { return FSelect; }
  QLabel* UdrzbaName() const { return FLabel; }
  const std::string& ActiveTableName() const { return FActiveTableName; }

protected:
  void DoOnCreate() override;
  // The area's name in the work file ("???" for none) and the user's choice of an area.
  virtual std::string AreaName(std::int32_t Id);
  virtual bool ChooseArea(std::int32_t& Id);
  // Whether a map process runs or a mode runs during which the active area may not change.
  virtual bool Busy();
  virtual bool Blocked();

private:
  void ShowArea(std::int32_t Id, const std::string& Name);
  void ShowNone();

  std::int32_t FUdrzba = 0;
  std::string FActiveTableName;
  QAction* FSelect = nullptr;
  QLabel* FLabel = nullptr;
};

}  // namespace korvi
