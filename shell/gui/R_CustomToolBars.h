#pragma once
// The user's own toolbars as one template text: an element "CustomToolbars" whose children are
// toolbars ("toolbar": Name, Caption, ImageIndex) holding submenus ("submenu": Caption, Hint,
// ImageIndex, with items of their own), buttons of registered actions ("action": Caption, Hint,
// Name, ImageIndex), separators and text labels ("text": Caption). Two readers: the one that
// builds the toolbars and the one of the editor, which differ in their defaults and in how they
// treat element names they do not know. Nothing here shows a window.

#include <cstdint>
#include <string>
#include <vector>

namespace korvi {

enum TCustomNodeKind : std::uint8_t { cnkToolbar, cnkSubmenu, cnkAction, cnkSeparator, cnkText };

// The images of the kinds (indices into the shared button images).
constexpr int CustomToolbarImage = 523, CustomSubmenuImage = 524, CustomSeparatorImage = 525,
              CustomTextImage = 526, CustomMissingActionImage = 527;

struct TCustomToolNode {
  TCustomNodeKind Kind = cnkToolbar;
  std::string Caption;
  std::string Hint;
  bool HintGiven = false;  // an action without "Hint" takes its action's hint on a toolbar
  std::string Name;
  int ImageIndex = -1;
  std::vector<TCustomToolNode> Children;
  friend bool operator==(const TCustomToolNode&, const TCustomToolNode&) = default;
};
using TCustomToolNodes = std::vector<TCustomToolNode>;

// A chosen template of the user's settings (access 0 private, 1 common, 2 factory; its name and
// data text), as the template dialogs keep it.
struct TGuiTemplateCfg {
  std::uint8_t Access = 0;
  std::string Name;
  std::string Data;
};

// The toolbars to build: children of the document element named "toolbar" in any letter case,
// their items named exactly; an element of another name is skipped with its children. Defaults:
// toolbar "TTbCustom", "Nový panel", 523; other captions and hints empty, images -1. A text that
// is no template gives no toolbar (Error says why; empty text is no error).
TCustomToolNodes ReadCustomToolBars(const std::string& Xml, std::string* Error = nullptr);
// The editor's nodes: every element of the five exact names at any level, with the editor's
// defaults ("???" for captions and hints, the kinds' images); an element of another name makes
// no node, but its children are read at its level.
TCustomToolNodes ReadCustomToolBarsForEditor(const std::string& Xml);
// The template text of the editor's nodes (depth first, in tree order).
std::string WriteCustomToolBars(const TCustomToolNodes& Nodes);

}  // namespace korvi
