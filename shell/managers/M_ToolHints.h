#pragma once
// Tips on the use of the program ("Rady a tipy"): the list of tips, the settings of where and
// when they are shown, a random pick that never repeats any of the last ten, and the tree and
// report of the tips dialog.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"

namespace korvi {

enum TToolHintsPlace : std::uint8_t { thpCenter, thpTopLeft, thpTopRight, thpBottomLeft, thpBottomRight };
inline constexpr const char* ToolHintsPlaceText[] = {"uprostřed", "vlevo nahoře", "vpravo nahoře", "vlevo dole",
                                                     "vpravo dole"};

struct TToolHintsCfg {
  bool Use = true;
  TToolHintsPlace Place = thpBottomRight;
  std::int32_t Interval = 15;  // seconds of inactivity
  std::string FontName = "Tahoma";
  std::int32_t FontSize = 10;  // points
};

// The built-in tips: "category\title\text", or "category\text" for a tip without a title.
const std::vector<std::string>& BuiltInToolHints();

// An application module's caption and description.
using TModuleHint = std::pair<std::string, std::string>;

class TToolHintsMgr : public virtual TInterfacedObject {
public:
  static constexpr int MemorySize = 10;

  bool Use() const { return FCfg.Use; }
  TToolHintsPlace Place() const { return FCfg.Place; }
  std::int32_t Interval() const { return FCfg.Interval; }
  const std::string& FontName() const { return FCfg.FontName; }
  std::int32_t FontSize() const { return FCfg.FontSize; }
  const TToolHintsCfg& Cfg() const { return FCfg; }
  void SetCfg(const TToolHintsCfg& Value) { FCfg = Value; }

  // Fills the list: the built-in tips, then one per application module with a description (in
  // module order), and publishes the process-wide tip source.
  void Activate(const std::vector<TModuleHint>& Modules);
  // Withdraws the tip source; the list stays.
  void Deactivate();
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  // The page "Rady a tipy" of Section at the tree path Description.
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);

  void AddHint(const std::string& Hint) { FHints.push_back(Hint); }
  int HintCount() const { return static_cast<int>(FHints.size()); }
  std::string Hint(int HintIndex) const;
  // A tip none of the last ten picks gave; empty when tips are switched off.
  std::string RandomHint();

private:
  std::vector<std::string> FHints;
  TToolHintsCfg FCfg;
  std::array<int, MemorySize> FMemory{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int FMemoryIndex = 0;
};

// The process-wide tip source the shared progress dialog asks, while a manager is active.
TToolHintsMgr* ToolHintsSource();
// A tip as the progress dialog shows it: its path in bold, then its text; empty for no tip.
std::string ToolHintProgressText(const std::string& Hint);

// A node of the tips dialog's tree: categories and titles; a tip's text at the node it ends in.
struct TToolHintNode {
  std::string Caption;
  std::string Text;
  std::vector<TToolHintNode> Children;
};
// The tree of the tips, children compared and sorted by caption without regard to case.
TToolHintNode ToolHintsTree(const std::vector<std::string>& Hints);
// The rows of the dialog's report (after "<h1>Rady a tipy</h1>" and "<table>"), parents before
// children; pictures "<icon=N>" become "<img src="IconN.png">" and their numbers go to Icons.
std::vector<std::string> ToolHintsReportRows(const TToolHintNode& Root, std::vector<int>& Icons);

}  // namespace korvi
