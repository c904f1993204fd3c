#pragma once
// The status bar: the quick hint or a posted message, the map cursor's coordinates, the meridian
// convergence there, coordinates relative to the active mode's reference point, the active
// window's scale and rotation, the active user and application file, the used memory and the
// chain of running modes, each panel switched on or off. The main window creates the manager
// with its bar and feeds it the application's hint, whose markers ("%COORD:", "%CODEBOOK:", ...)
// carry what the other components want shown.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"

namespace korvi {

struct TStatusBarCfg {
  bool Visible = true;
  bool Hints = true;
  bool Coord = true;
  bool MeridianConvergency = false;
  bool RelCoord = false;
  bool CylRelCoord = true;
  bool Scale = true;
  bool Rotation = true;
  TSettingMapAngleFormat AngleFormat = safCommon;
  bool Project = false;  // kept and stored, not shown
  bool ActiveUserName = false;
  bool ActiveTableName = true;
  bool Modes = true;
  bool UsedMemory = false;
  double MessageInterval = 2.0;
};

// The bar: a row of panels, each with its text, hint and width in pixels, painted left to right.
class TStatusPanels : public QWidget {
public:
  static constexpr int PanelCount = 16;
  struct TPanel {
    std::string Text, Hint;
    int Width = 0;
  };
  explicit TStatusPanels(QWidget* Parent = nullptr);
  const TPanel& Panel(int Index) const { return FPanels.at(static_cast<std::size_t>(Index)); }
  void SetPanel(int Index, const TPanel& Value) { FPanels.at(static_cast<std::size_t>(Index)) = Value; }
  // The same, writing only what differs (an update changes one or two panels).
  void SetPanel(int Index, std::string&& Text, const char* Hint, int Width) {
    TPanel& p = FPanels.at(static_cast<std::size_t>(Index));
    if (p.Text != Text) p.Text = std::move(Text);
    if (p.Hint != Hint) p.Hint = Hint;
    p.Width = Width;
  }
  int TextWidth(const std::string& Text) const;
  // The width of a panel's text, measured again only when the text or the font changes.
  int PanelTextWidth(int Index, const std::string& Text);
  // The panel under a point of the bar, or -1.
  int PanelAt(int X) const;
  // The status tips of the window's commands (the pointer over a button or a menu item; an empty
  // one when it leaves). The bar takes them from its window, so that they come in its hint panel
  // instead of under the panels.
  std::function<void(const std::string& Tip)> OnStatusTip;

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool event(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  struct TMeasured {
    std::string Text;
    int Width = -1;
    std::vector<std::pair<std::string, int>> Forms;  // text with its digits as "0", width
  };
  std::array<TPanel, PanelCount> FPanels;
  std::array<TMeasured, PanelCount> FMeasured;
};

class IStatusBar : public virtual IInterface {
public:
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void RefreshCfg() = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description) = 0;
  virtual void Update() = 0;
  virtual void ShowMessage(const std::string& Text) = 0;
};

class TStatusBarMgr : public virtual IStatusBar, public virtual TInterfacedObject {
public:
  explicit TStatusBarMgr(TStatusPanels* Control);
  ~TStatusBarMgr() override;

  const TStatusBarCfg& Cfg() const { return FCfg; }
  void SetCfg(const TStatusBarCfg& Value) { FCfg = Value; }

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  // Font and height follow the user's control size.
  void RefreshCfg() override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void Update() override;
  // The message stands in the hint panel for MessageInterval seconds; an empty one never does.
  void ShowMessage(const std::string& Text) override;

  // The application's current hint (the main window's), and the clock in seconds; both
  // replaceable so that a test drives them.
  std::function<std::string()> OnGetHint;
  std::function<double()> Clock;

private:
  double Now() const;

  TStatusPanels* FControl;
  TStatusBarCfg FCfg;
  double FShownScale = 0, FShownRotation = 0;
  TMapAngleFormat FShownRotationFormat = afDeg;
  std::string FShownScaleText, FShownRotationText;
  std::string FMessage;
  double FMessageValidity = 0;
  std::string FStatusTip;
};

// The bytes the program has in use, as the memory panel shows them ("12 345 678 B").
std::string UsedMemoryText();

}  // namespace korvi
