#pragma once
// The find toolbar: a box for a text or a number with the history of the last 20 searches, and
// the command that hands the text to the identification mode, which searches the layers of the
// active map window. The toolbar does not search itself.

#include <functional>
#include <string>

#include "mapview/MapGUIToolBar.h"

class QComboBox;
class QLabel;

namespace korvi {

class TMapGUI;

class TTbFind : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbFind";
  static constexpr int MaxHistory = 20;
  TTbFind(QWidget* Owner, TMapGUI* GUI);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void TextEdiAcceptText(const std::string& Text);
  void A_FindExecute();

  QComboBox* TextEdi() const { return FTextEdi; }
  QAction* A_Find() const { return FA_Find; }
  std::vector<std::string> History() const;

  // The operating modes, until their dispatcher is plugged in: whether a mode that excludes a
  // search runs (intersection, interpolation, monitoring) while identification does not; ending
  // the modes a search replaces (false: refused, no search); and the identification mode's search
  // of the text (after it is activated when it was not the active mode), true when it found
  // something. Without it (no layers to search) and when it finds nothing, the status bar says so.
  std::function<bool()> SearchBlocked;
  std::function<bool()> DeactivateModes;
  std::function<bool(const std::string& Text)> FindText;

protected:
  void DoOnCreate() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TMapGUI* FGUI;
  QLabel* FLabel = nullptr;
  QComboBox* FTextEdi = nullptr;
  QAction* FA_Find = nullptr;
};

}  // namespace korvi
