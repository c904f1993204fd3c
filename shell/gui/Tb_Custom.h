#pragma once
// A toolbar the user defined: built from one "toolbar" element of the custom-toolbar template,
// with buttons that run registered commands (under the captions, hints and images the user gave
// them), drop-down groups, separators and text labels, and at its end a button that opens the
// editor. Its own settings: whether buttons show their captions and whether that button shows.

#include <functional>
#include <string>
#include <vector>

#include <QPointer>

#include "mapview/MapGUIToolBar.h"
#include "shell/gui/R_CustomToolBars.h"

class QLabel;
class QMenu;

namespace korvi {

using TFindAction = std::function<QAction*(const std::string& Name)>;

class TTbCustom : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbCustom";
  TTbCustom(QWidget* Owner, TFindAction FindAction);
  ~TTbCustom() override;
  const char* ClassName() const override { return StaticClassName; }

  // The toolbar's component name: its settings section and the name no other toolbar may have.
  const std::string& ComponentName() const { return FComponentName; }
  void CreateActions(const TCustomToolNode& Toolbar);

  void SetProperties() override;
  void UpdateControls() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void VisibleLabelsBtnClick();
  void VisibleSettingsButtonClick();

  QAction* VisibleLabelsBtn() const { return FVisibleLabelsBtn; }
  QAction* VisibleSettingsButton() const { return FVisibleSettingsButton; }
  QAction* SettingsMnu() const { return FSettingsMnu; }
  QAction* SettingsBtn() const { return FSettingsBtn; }
  // The toolbar's items in order (buttons, group buttons, separators, labels).
  QList<QAction*> Items() const;

protected:
  void DoOnCreate() override;

private:
  // A button of its own that runs the registered command and follows its enabled state.
  QAction* ProxyOf(QAction* Target, const std::string& Caption, const std::string& Hint, int Image, QObject* Parent);
  void CreateItems(const std::vector<TCustomToolNode>& Nodes, QMenu* Parent);
  void ApplyDisplayMode();

  TFindAction FFindAction;
  std::string FComponentName;
  QAction* FVisibleLabelsBtn = nullptr;
  QAction* FVisibleSettingsButton = nullptr;
  QAction* FSettingsMnu = nullptr;
  QAction* FSettingsBtn = nullptr;
  struct TProxy {
    QPointer<QAction> Item;
    QPointer<QAction> Target;
  };
  std::vector<TProxy> FProxies;
  std::vector<QAction*> FSubmenus;
  std::vector<QAction*> FLabels;
};

}  // namespace korvi
