#include "shell/managers/M_ToolHints.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "rtl/SysUtils.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

TToolHintsMgr* ToolHintsPublished = nullptr;

std::vector<std::string> ToolHintParts(const std::string& Hint) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bs = Hint.find('\\', from);
    parts.push_back(Hint.substr(from, bs == std::string::npos ? std::string::npos : bs - from));
    if (bs == std::string::npos) return parts;
    from = bs + 1;
  }
}

void ToolHintsSortTree(TToolHintNode& Node) {
  std::stable_sort(Node.Children.begin(), Node.Children.end(), [](const TToolHintNode& A, const TToolHintNode& B) {
    return AnsiCompareText(A.Caption, B.Caption) < 0;
  });
  for (auto& c : Node.Children) ToolHintsSortTree(c);
}

// "<icon=N>" (any case) as a picture of the report, N noted.
std::string ToolHintIcons(const std::string& Text, std::vector<int>& Icons) {
  std::string r;
  std::size_t i = 0;
  while (i < Text.size()) {
    if (i + 6 <= Text.size() && AnsiCompareText(Text.substr(i, 6), "<icon=") == 0) {
      const std::size_t end = Text.find('>', i + 6);
      const std::string digits = end == std::string::npos ? "" : Text.substr(i + 6, end - i - 6);
      if (!digits.empty() && digits.size() < 6 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        Icons.push_back(std::stoi(digits));
        r += "<img src=\"Icon" + digits + ".png\">";
        i = end + 1;
        continue;
      }
    }
    r += Text[i++];
  }
  return r;
}

void ToolHintsRows(const TToolHintNode& Node, std::vector<std::string>& Rows, std::vector<int>& Icons) {
  for (const auto& c : Node.Children) {
    if (!c.Text.empty())
      Rows.push_back("<tr><td valign=\"top\" width=\"160\">" + HtmlEncode(c.Caption) + "</td><td>" +
                     ToolHintIcons(c.Text, Icons) + "</td></tr>");
    else
      Rows.push_back("<tr><th align=\"left\" colspan=\"2\">" + HtmlEncode(c.Caption) + "</th></tr>");
    ToolHintsRows(c, Rows, Icons);
  }
}

}  // namespace

void TToolHintsMgr::Activate(const std::vector<TModuleHint>& Modules) {
  FMemory.fill(-1);
  FMemoryIndex = 0;
  // A second log-in builds the list anew rather than doubling every tip.
  FHints.clear();
  for (const auto& h : BuiltInToolHints()) FHints.push_back(h);
  for (const auto& [caption, description] : Modules)
    if (!description.empty()) FHints.push_back("Aplikační moduly\\" + caption + "\\" + description);
  ToolHintsPublished = this;
}

void TToolHintsMgr::Deactivate() {
  if (ToolHintsPublished == this) ToolHintsPublished = nullptr;
}

std::string TToolHintsMgr::Hint(int HintIndex) const {
  return HintIndex >= 0 && HintIndex < HintCount() ? FHints[static_cast<std::size_t>(HintIndex)] : std::string();
}

std::string TToolHintsMgr::RandomHint() {
  if (!FCfg.Use || FHints.empty()) return {};
  static std::mt19937 gen(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> pick(0, HintCount() - 1);
  // With ten tips or fewer every one of them is in the memory: the oldest is let through then.
  const bool canAvoid = HintCount() > MemorySize;
  int i;
  do {
    i = pick(gen);
  } while (canAvoid && std::find(FMemory.begin(), FMemory.end(), i) != FMemory.end());
  FMemory[static_cast<std::size_t>(FMemoryIndex)] = i;
  FMemoryIndex = (FMemoryIndex + 1) % MemorySize;
  return FHints[static_cast<std::size_t>(i)];
}

void TToolHintsMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TToolHintsCfg d;
  FCfg.Use = Cfg.ReadBoolean(Section, "Use", d.Use);
  const std::uint8_t place = Cfg.ReadByte(Section, "Place", d.Place);
  FCfg.Place = place <= thpBottomRight ? static_cast<TToolHintsPlace>(place) : d.Place;
  FCfg.Interval = Cfg.ReadInteger(Section, "Interval", d.Interval);
  FCfg.FontName = Cfg.ReadString(Section, "FontName", d.FontName);
  FCfg.FontSize = Cfg.ReadInteger(Section, "FontSize", d.FontSize);
}

void TToolHintsMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteBoolean(Section, "Use", FCfg.Use);
  Cfg.WriteByte(Section, "Place", FCfg.Place);
  Cfg.WriteInteger(Section, "Interval", FCfg.Interval);
  Cfg.WriteString(Section, "FontName", FCfg.FontName);
  Cfg.WriteInteger(Section, "FontSize", FCfg.FontSize);
}

TToolHintsMgr* ToolHintsSource() { return ToolHintsPublished; }

std::string ToolHintProgressText(const std::string& Hint) {
  if (Hint.empty()) return {};
  const std::vector<std::string> parts = ToolHintParts(Hint);
  std::string title;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) title += (i ? " - " : "") + parts[i];
  return "<b>" + title + "</b><br>" + parts.back();
}

TToolHintNode ToolHintsTree(const std::vector<std::string>& Hints) {
  TToolHintNode root;
  for (const auto& h : Hints) {
    std::vector<std::string> parts = ToolHintParts(h);
    TToolHintNode* node = &root;
    std::size_t i = 0;
    while (parts.size() - i > 1) {
      auto it = std::find_if(node->Children.begin(), node->Children.end(),
                             [&](const TToolHintNode& c) { return AnsiCompareText(c.Caption, parts[i]) == 0; });
      if (it == node->Children.end()) {
        node->Children.push_back(TToolHintNode{parts[i], {}, {}});
        it = node->Children.end() - 1;
      }
      node = &*it;
      ++i;
    }
    // A tip of two parts gives its text to the category itself (the last such tip's stays).
    node->Text = parts[i];
  }
  ToolHintsSortTree(root);
  return root;
}

std::vector<std::string> ToolHintsReportRows(const TToolHintNode& Root, std::vector<int>& Icons) {
  std::vector<std::string> rows;
  ToolHintsRows(Root, rows, Icons);
  return rows;
}

void TToolHintsMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                          const std::string& Description) {
  Cfg->RegisterFrame(Section, Description, "Rady a tipy", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       const TToolHintsCfg d;
                       F->Check(0, 0, "Use", "Použít", "", d.Use);
                       F->Combo(1, 0, "Place", "Umístění", "",
                                ICfgUniFrame::Strings(std::begin(ToolHintsPlaceText), std::end(ToolHintsPlaceText)), 150,
                                d.Place);
                       F->Numeric(2, 0, "Interval", "Interval", "Po jak dlouhé době nečinnosti se rada zobrazí", 3,
                                  500, 1, 60, "s", d.Interval);
                       F->FontName(3, 0, "FontName", "Font", "", d.FontName);
                       F->Numeric(4, 0, "FontSize", "Velikost", "", 6, 16, 1, 60, "pt", d.FontSize);
                     }));
}

}  // namespace korvi
