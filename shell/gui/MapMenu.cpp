#include "shell/gui/MapMenu.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "rtl/Exceptions.h"

namespace korvi {

const TMainMenuEntry MainMenuEntries[12] = {
    {"SystemMnu", "&Systém"},      {"LocalizationMnu", "&Vyhledat"},    {"SelectMnu", "Vý&běr"},
    {"EditMnu", "&Úpravy"},        {"ObjectActionsMnu", "&Objekt"},     {"OperatingModesMnu", "&Režimy"},
    {"BrowsersMnu", "S&eznamy"},   {"ToolsMnu", "&Nástroje"},           {"SettingsMnu", "N&astavení"},
    {"WindowsMnu", "O&kna"},       {"ShowMnu", "&Zobrazit"},            {"HelpMnu", "Nápo&věda"}};

namespace {
bool MenuTagEquals(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

const char* const MenuKindNames[] = {"item", "separator", "toggle", "windows"};
}  // namespace

namespace {
// A menu of the tree counts the events it is handling: the tree is rebuilt or dropped from a
// command that one of its menus triggered, and that command may run the event loop (a modal
// dialog, a progress repaint) while the menu's own handler waits below it to go on.
class TMapPopupMenu : public QMenu {
 public:
  using QMenu::QMenu;
  // True while this menu or a menu below it is inside its own event handler.
  bool Busy() const {
    if (FDepth > 0) return true;
    for (auto* m : findChildren<TMapPopupMenu*>())
      if (m->FDepth > 0) return true;
    return false;
  }

 protected:
  bool event(QEvent* E) override {
    ++FDepth;
    const bool done = QMenu::event(E);
    --FDepth;
    return done;
  }

 private:
  int FDepth = 0;
};

// A retired menu is hidden at once and deleted once no handler of it or of its submenus runs.
void SweepRetiredMenu(QPointer<QMenu> Menu) {
  if (!Menu) return;
  auto* own = dynamic_cast<TMapPopupMenu*>(Menu.data());
  if (own && own->Busy()) {
    QTimer::singleShot(200, Menu.data(), [Menu] { SweepRetiredMenu(Menu); });
    return;
  }
  delete Menu.data();
}

void RetireMenu(QMenu* Menu) {
  if (!Menu) return;
  Menu->hide();
  Menu->menuAction()->setVisible(false);
  QPointer<QMenu> guard(Menu);
  QTimer::singleShot(0, Menu, [guard] { SweepRetiredMenu(guard); });
}
}  // namespace

TMapMenuItem::~TMapMenuItem() { RetireMenu(FMenu); }

std::string TMapMenuItem::Caption() const {
  if (!FCaption.empty()) return FCaption;
  if (FAction) return FAction->text().toStdString();
  return {};
}

void TMapMenuItem::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (FItem) FItem->setText(QString::fromStdString(Value));
}

void TMapMenuItem::SetAction(QAction* Value) {
  if (!FSubItems.empty()) throw Exception("TMapMenuItem.SetAction: SumenuItem cannot have an action.");
  FAction = Value;
}

Ref<TMapMenuItem> TMapMenuItem::GetItem(const std::string& TagName) const {
  for (const auto& c : FSubItems)
    if (MenuTagEquals(c->TagName(), TagName)) return c;
  return nullptr;
}

Ref<TMapMenuItem> TMapMenuItem::GetItem(int Index) const {
  if (Index < 0 || Index >= ItemCount()) return nullptr;
  return FSubItems[static_cast<std::size_t>(Index)];
}

Ref<TMapMenuItem> TMapMenuItem::FindItemByCaption(const std::string& Caption) const {
  QString want = QString::fromStdString(Caption);
  for (const auto& c : FSubItems)
    if (QString::fromStdString(c->Caption()).compare(want, Qt::CaseInsensitive) == 0) return c;
  return nullptr;
}

Ref<TMapMenuItem> TMapMenuItem::Add(TmnuItemKind Kind, const std::string& TagName, double Position) {
  static const char* const refusals[] = {nullptr, "TSeparatorMenuItem.Add: cannot have subitems",
                                         "TVisibilityToggleMenuItem.Add: cannot have subitems",
                                         "TMDIWindowMenuItem.Add: cannot have subitems"};
  if (FKind != mikItem) throw Exception(refusals[FKind]);
  if (FAction) throw Exception("TMapMenuItem.Add: an item with an action cannot have subitems");
  auto item = MakeRef<TMapMenuItem>(Kind, TagName, Position);
  FSubItems.push_back(item);
  return item;
}

void TMapMenuItem::Clear() {
  for (auto& c : FSubItems) c->Clear();
  FSubItems.clear();
}

std::vector<Ref<TMapMenuItem>> TMapMenuItem::SortedItems() const {
  // Negative positions keep the order of adding after every positioned node.
  std::vector<std::pair<double, std::size_t>> keys;
  for (std::size_t i = 0; i < FSubItems.size(); ++i) {
    double p = FSubItems[i]->Position();
    keys.emplace_back(p >= 0 ? p : 1e6 + static_cast<double>(i), i);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Ref<TMapMenuItem>> out;
  for (const auto& k : keys) out.push_back(FSubItems[k.second]);
  return out;
}

QAction* TMapMenuItem::CreateItem(QMenu* Parent, QMenuBar* Bar) {
  QWidget* owner = Parent ? static_cast<QWidget*>(Parent) : static_cast<QWidget*>(Bar);
  auto add = [&](QAction* a) {
    if (Parent) Parent->addAction(a); else Bar->addAction(a);
    return a;
  };
  switch (FKind) {
    case mikSeparator: {
      auto* a = new QAction(owner);
      a->setSeparator(true);
      return add(a);
    }
    case mikVisibilityToggle: {
      auto* a = new QAction(QString::fromStdString(FCaption), owner);
      a->setCheckable(true);
      a->setStatusTip(QString::fromStdString(FHint));
      QPointer<QWidget> control = FControl;
      a->setChecked(control && control->isVisible());
      QObject::connect(a, &QAction::toggled, owner, [control](bool on) {
        if (control) control->setVisible(on);
      });
      return add(a);
    }
    case mikMDIWindowList:
    case mikItem:
      break;
  }
  if (!FSubItems.empty() || FOnPopup || FKind == mikMDIWindowList) {
    RetireMenu(FMenu);
    FMenu = new TMapPopupMenu(QString::fromStdString(Caption()), owner);
    if (FOnPopup) {
      QMenu* m = FMenu;
      TOnMenuPopup popup = FOnPopup;
      QObject::connect(FMenu, &QMenu::aboutToShow, FMenu, [m, popup] { popup(m); });
    }
    return add(FMenu->menuAction());
  }
  if (FAction) {
    add(FAction);
    return FAction;
  }
  return add(new QAction(QString::fromStdString(Caption()), owner));
}

void TMapMenuItem::Build(QMenu* Parent) {
  for (auto& c : SortedItems()) {
    c->FItem = c->CreateItem(Parent, nullptr);
    if (c->FMenu) c->Build(c->FMenu);
  }
}

void TMapMenuItem::BuildRoot(QMenuBar* Bar) {
  Bar->clear();
  for (auto& c : SortedItems()) {
    c->FItem = c->CreateItem(nullptr, Bar);
    if (c->FMenu) c->Build(c->FMenu);
  }
}

bool TMapMenuItem::UpdateVisibility() {
  bool visible;
  if (FKind == mikSeparator) return false;
  if (FKind == mikVisibilityToggle || FKind == mikMDIWindowList) return true;
  if (FAction)
    visible = FAction->isVisible();
  else if (FOnVisible)
    visible = FOnVisible();
  else {
    visible = false;
    for (auto& c : FSubItems)  // every child is updated, no short cut
      if (c->UpdateVisibility()) visible = true;
  }
  if (FItem && FItem != FAction) FItem->setVisible(visible);
  return visible;
}

Ref<TMapMenuItem> NewMainMenuRoot() {
  auto root = MakeRef<TMapMenuItem>(mikItem, "root", -1.0);
  for (int i = 0; i < 12; ++i) root->Add(mikItem, MainMenuEntries[i].TagName, i)->SetCaption(MainMenuEntries[i].Caption);
  return root;
}

namespace {
void WriteMenuNode(QXmlStreamWriter& w, const TMapMenuItem& n) {
  w.writeStartElement(QStringLiteral("menu-item"));
  w.writeAttribute(QStringLiteral("kind"), QLatin1String(MenuKindNames[n.Kind()]));
  if (!n.TagName().empty()) w.writeAttribute(QStringLiteral("tag"), QString::fromStdString(n.TagName()));
  w.writeAttribute(QStringLiteral("position"), QString::number(n.Position(), 'g', 17));
  if (!n.Caption().empty()) w.writeAttribute(QStringLiteral("caption"), QString::fromStdString(n.Caption()));
  if (n.Action() && !n.Action()->objectName().isEmpty())
    w.writeAttribute(QStringLiteral("action"), n.Action()->objectName());
  for (int i = 0; i < n.ItemCount(); ++i) WriteMenuNode(w, *n.GetItem(i));
  w.writeEndElement();
}

// Reads the element the reader stands on into Into's children; false for malformed input.
bool ReadMenuChildren(QXmlStreamReader& r, TMapMenuItem& Into, const std::function<QAction*(const std::string&)>& Find,
                      int Depth) {
  if (Depth > 32) return false;
  while (r.readNextStartElement()) {
    if (r.name() != QLatin1String("menu-item")) return false;
    auto a = r.attributes();
    QString kindText = a.value(QStringLiteral("kind")).toString();
    int kind = -1;
    for (int k = 0; k < 4; ++k)
      if (kindText == QLatin1String(MenuKindNames[k])) kind = k;
    bool ok = false;
    double pos = a.value(QStringLiteral("position")).toDouble(&ok);
    if (kind < 0 || !ok || !std::isfinite(pos) || Into.Kind() != mikItem || Into.Action()) return false;
    auto node = Into.Add(static_cast<TmnuItemKind>(kind), a.value(QStringLiteral("tag")).toString().toStdString(), pos);
    if (a.hasAttribute(QStringLiteral("caption"))) node->SetCaption(a.value(QStringLiteral("caption")).toString().toStdString());
    if (!ReadMenuChildren(r, *node, Find, Depth + 1)) return false;
    if (a.hasAttribute(QStringLiteral("action")) && Find) {
      if (node->ItemCount() > 0) return false;
      node->SetAction(Find(a.value(QStringLiteral("action")).toString().toStdString()));
    }
  }
  return !r.hasError();
}
}  // namespace

std::string MenuTreeToXml(const Ref<TMapMenuItem>& Root) {
  QString out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("main-menu"));
  if (Root) WriteMenuNode(w, *Root);
  w.writeEndElement();
  w.writeEndDocument();
  return out.toStdString();
}

Ref<TMapMenuItem> MenuTreeFromXml(const std::string& Xml, const std::function<QAction*(const std::string&)>& Find) {
  QXmlStreamReader r(QByteArray::fromStdString(Xml));
  if (!r.readNextStartElement() || r.name() != QLatin1String("main-menu")) return nullptr;
  auto holder = MakeRef<TMapMenuItem>(mikItem, "", -1.0);
  if (!ReadMenuChildren(r, *holder, Find, 0) || holder->ItemCount() != 1) return nullptr;
  return holder->GetItem(0);
}

}  // namespace korvi
