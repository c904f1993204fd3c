#pragma once
// The main menu: a tree of menu nodes that every action module and several toolbars fill when
// they are activated, each placing its commands under a top-level entry by tag name and with a
// numeric position. The GUI manager builds the tree into the menu bar once all are active.

#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QPointer>

#include "rtl/Interfaces.h"

class QAction;
#include <QMenu>
class QMenuBar;
class QWidget;

namespace korvi {

enum TmnuItemKind : std::uint8_t { mikItem, mikSeparator, mikVisibilityToggle, mikMDIWindowList };
using TOnVisible = std::function<bool()>;
using TOnMenuPopup = std::function<void(QMenu* Menu)>;

class TMapMenuItem : public virtual TInterfacedObject {
public:
  TMapMenuItem(TmnuItemKind Kind, std::string TagName, double Position)
      : FKind(Kind), FTagName(std::move(TagName)), FPosition(Position) {}
  ~TMapMenuItem() override;

  TmnuItemKind Kind() const { return FKind; }
  const std::string& TagName() const { return FTagName; }
  double Position() const { return FPosition; }
  // The caption given, else the action's.
  std::string Caption() const;
  void SetCaption(const std::string& Value);
  QAction* Action() const { return FAction; }
  // Refused (raises) when the node has children: a submenu runs no command.
  void SetAction(QAction* Value);
  void SetOnPopup(TOnMenuPopup Value) { FOnPopup = std::move(Value); }
  void SetOnVisible(TOnVisible Value) { FOnVisible = std::move(Value); }
  // Visibility toggles: the widget they show and hide, and their hint.
  QWidget* Control() const { return FControl; }
  void SetControl(QWidget* Value) { FControl = Value; }
  std::string Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }

  int ItemCount() const { return static_cast<int>(FSubItems.size()); }
  // The child of that tag name (letters a to z without regard to case; the search does not
  // descend), or none.
  Ref<TMapMenuItem> GetItem(const std::string& TagName) const;
  Ref<TMapMenuItem> GetItem(int Index) const;
  Ref<TMapMenuItem> FindItemByCaption(const std::string& Caption) const;
  // A new child; refused (raises) by separators, visibility toggles and window lists.
  virtual Ref<TMapMenuItem> Add(TmnuItemKind Kind, const std::string& TagName, double Position);
  void Clear();

  // The children in their built order: by position, negative positions after all others in the
  // order of adding.
  std::vector<Ref<TMapMenuItem>> SortedItems() const;
  // Builds the node's children into a menu (or, for the root, into the menu bar).
  void Build(QMenu* Parent);
  void BuildRoot(QMenuBar* Bar);
  // Shows a node exactly when its action is visible, else when OnVisible says so, else when a
  // child is visible; separators and toggles keep their own state.
  bool UpdateVisibility();
  QMenu* Menu() const { return FMenu; }

private:
  QAction* CreateItem(QMenu* Parent, QMenuBar* Bar);

  std::vector<Ref<TMapMenuItem>> FSubItems;
  TmnuItemKind FKind;
  std::string FTagName;
  double FPosition;
  std::string FCaption;
  QPointer<QAction> FAction;
  QPointer<QAction> FItem;  // what shows the node once built
  QPointer<QMenu> FMenu;
  QPointer<QWidget> FControl;
  std::string FHint;
  TOnMenuPopup FOnPopup;
  TOnVisible FOnVisible;
};

// The twelve top-level entries of the main menu, in their order: tag name and caption.
struct TMainMenuEntry {
  const char* TagName;
  const char* Caption;
};
extern const TMainMenuEntry MainMenuEntries[12];

// The main menu's tree with its twelve top-level entries.
Ref<TMapMenuItem> NewMainMenuRoot();
// The tree in XML: "menu-item" elements with kind, tag, position, caption and the action's
// name, nested as the tree.
std::string MenuTreeToXml(const Ref<TMapMenuItem>& Root);
// The tree read back (actions by name through Find, none when unknown); none for text that is
// no menu tree.
Ref<TMapMenuItem> MenuTreeFromXml(const std::string& Xml, const std::function<QAction*(const std::string&)>& Find);

}  // namespace korvi
