// Tips: the built-in list and the modules' tips, no repeat within ten picks, switched off, the
// settings, the progress dialog's text, and the tips dialog's tree and report.

#include <gtest/gtest.h>

#include <set>

#include "shell/managers/M_ToolHints.h"

namespace korvi {
namespace {

TEST(ToolHints, BuiltInTipsAndModuleTipsInOrder) {
  const auto& b = BuiltInToolHints();
  ASSERT_EQ(b.size(), 55u);
  EXPECT_EQ(b[12], "Geodetické\\Y<X\\Souřadnice v JTSK se uvádějí v pořadí [Y, X]. Souřadnice <b>Y</b> je na celém "
                   "našem území <b>menší</b> než souřadnice <b>X</b> a nejdou tak zaměnit.");
  EXPECT_EQ(b[1], "Ovládání pohledu\\Přenos výřezů\\Pomocí přepínače <icon=25> a nástroje lupa <icon=4> lze přenášet "
                  "mapový výřez do jiného okna.");
  for (const auto& h : b) EXPECT_FALSE(h.empty());
  Ref<TToolHintsMgr> m = MakeRef<TToolHintsMgr>();
  m->Activate({{"Archiv", "Historie změn objektů."}, {"Synchronizace", ""}, {"Šablony", "Sdílené šablony."}});
  ASSERT_EQ(m->HintCount(), 57) << "a module without a description adds no tip";
  EXPECT_EQ(m->Hint(55), "Aplikační moduly\\Archiv\\Historie změn objektů.");
  EXPECT_EQ(m->Hint(56), "Aplikační moduly\\Šablony\\Sdílené šablony.");
  EXPECT_EQ(ToolHintsSource(), m.get());
  m->Deactivate();
  EXPECT_EQ(ToolHintsSource(), nullptr);
  EXPECT_EQ(m->HintCount(), 57) << "the list stays";
}

TEST(ToolHints, NoTipRepeatsWithinTenPicks) {
  Ref<TToolHintsMgr> m = MakeRef<TToolHintsMgr>();
  // Twelve tips: every window of eleven picks holds eleven different tips.
  for (int i = 0; i < 12; ++i) m->AddHint("Kategorie\\Tip " + std::to_string(i) + "\\text");
  std::vector<std::string> picks;
  for (int i = 0; i < 500; ++i) picks.push_back(m->RandomHint());
  for (std::size_t i = 0; i + 11 <= picks.size(); ++i) {
    const std::set<std::string> window(picks.begin() + static_cast<long>(i), picks.begin() + static_cast<long>(i) + 11);
    ASSERT_EQ(window.size(), 11u) << "at pick " << i;
  }
  TToolHintsCfg off;
  off.Use = false;
  m->SetCfg(off);
  EXPECT_EQ(m->RandomHint(), "");
}

TEST(ToolHints, SettingsAndProgressText) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Ref<TToolHintsMgr> m = MakeRef<TToolHintsMgr>();
  m->LoadConfiguration(*cfg, "DbTools\\ToolHints");
  EXPECT_EQ(m->Place(), thpBottomRight);
  EXPECT_EQ(m->Interval(), 15);
  EXPECT_EQ(m->FontName(), "Tahoma");
  TToolHintsCfg c;
  c.Use = false;
  c.Place = thpTopLeft;
  c.Interval = 600;  // beyond the page's range: stored values are used as they are
  c.FontName = "DejaVu Sans";
  c.FontSize = 12;
  m->SetCfg(c);
  m->SaveConfiguration(*cfg, "DbTools\\ToolHints");
  Ref<TToolHintsMgr> b = MakeRef<TToolHintsMgr>();
  b->LoadConfiguration(*cfg, "DbTools\\ToolHints");
  EXPECT_FALSE(b->Use());
  EXPECT_EQ(b->Place(), thpTopLeft);
  EXPECT_EQ(b->Interval(), 600);
  EXPECT_EQ(b->FontName(), "DejaVu Sans");
  EXPECT_EQ(b->FontSize(), 12);
  EXPECT_EQ(ToolHintProgressText("Hesla\\Zapomenuté\\Text."), "<b>Hesla - Zapomenuté</b><br>Text.");
  EXPECT_EQ(ToolHintProgressText(""), "");
}

TEST(ToolHints, DialogTreeAndReport) {
  const TToolHintNode root = ToolHintsTree(BuiltInToolHints());
  // Categories sorted by caption; "Tvorba a editace" holds the text of its last untitled tip.
  ASSERT_FALSE(root.Children.empty());
  EXPECT_EQ(root.Children.front().Caption, "Číselníky");
  const auto tvorba = std::find_if(root.Children.begin(), root.Children.end(),
                                   [](const TToolHintNode& n) { return n.Caption == "Tvorba a editace"; });
  ASSERT_NE(tvorba, root.Children.end());
  EXPECT_EQ(tvorba->Text.rfind("Vlastní tlačítka", 0), 0u);
  EXPECT_EQ(tvorba->Children.size(), 4u);
  const TToolHintNode small = ToolHintsTree({"b\\Druhý\\x <ICON=7> y", "B\\první\\z", "a\\t"});
  ASSERT_EQ(small.Children.size(), 2u) << "categories compared without regard to case";
  std::vector<int> icons;
  const auto rows = ToolHintsReportRows(small, icons);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "<tr><td valign=\"top\" width=\"160\">a</td><td>t</td></tr>",
                      "<tr><th align=\"left\" colspan=\"2\">b</th></tr>",
                      "<tr><td valign=\"top\" width=\"160\">Druhý</td><td>x <img src=\"Icon7.png\"> y</td></tr>",
                      "<tr><td valign=\"top\" width=\"160\">první</td><td>z</td></tr>"}));
  EXPECT_EQ(icons, std::vector<int>{7});
}

}  // namespace
}  // namespace korvi
