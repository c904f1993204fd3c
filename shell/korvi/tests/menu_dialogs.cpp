// Every dialog of the main menu as a new user meets it: the running program, logged in on a fresh
// data folder, opens each command of the main menu that shows a window, at the window's default
// size, on a real X screen with a window manager (onscreen.sh starts them). Each window (and each
// page of its tabs and page trees) is walked: no text of a label, check box, radio or push button
// may run into another control or be cut, and no column header of a list may be narrower than
// its text. A picture of each window, as the screen shows it with its frame, is kept in the
// artifacts folder for a person to look at.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QToolButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

#include "base/R_Log.h"
#include "shell/korvi/tests/ProgramTestKit.h"
#include "cmake/ProgramPaths.h"
#include "config/Ed_CfgDlg.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "greenery/Korvi_MapLogin.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/MapGUIToolWindow.h"
#include "modes/edit/Tb_ActiveKind.h"
#include "modes/edit/Tb_ActiveLevel.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellPaths.h"
#include "ui/R_Czech.h"

namespace korvi::onscreen {
namespace {
namespace fs = std::filesystem;

using programtest::RunUntil;
using programtest::Settle;

std::string Q(const QString& S) { return S.toStdString(); }

QString Plain(QString Text) { return Text.remove(QLatin1Char('&')); }

// Where the pictures go: the folder the script names, else beside the program.
fs::path Artifacts() {
  if (const char* d = std::getenv("KORVI_SHOTS"); d && *d) return d;
  return fs::path(KORVI_ARTIFACTS);
}

// The part of the main menu's walk this process takes: KORVI_MENU_PART "i/n" takes the i-th of n
// equal runs of the commands that show a window (a loaded machine meets several shorter processes
// instead of one long one); the whole walk when unset.
struct TWalkPart {
  int Part = 1;
  int Parts = 1;
};

TWalkPart WalkPart() {
  TWalkPart out;
  const char* v = std::getenv("KORVI_MENU_PART");
  if (!v || !*v) return out;
  int part = 0, parts = 0;
  char tail = 0;
  if (std::sscanf(v, "%d/%d%c", &part, &parts, &tail) != 2 || parts < 1 || part < 1 || part > parts) {
    std::fprintf(stderr, "KORVI_MENU_PART \"%s\" is not \"i/n\" with 1 <= i <= n\n", v);
    std::abort();
  }
  out.Part = part;
  out.Parts = parts;
  return out;
}

// The pictures of the walk: a part keeps its own folder, since each part numbers its pictures
// from one and empties its folder at its start.
fs::path WalkArtifacts() {
  const TWalkPart p = WalkPart();
  if (p.Parts == 1) return Artifacts();
  return Artifacts() / ("cast-" + std::to_string(p.Part));
}

std::string Slug(const QString& Title) {
  std::string s;
  for (QChar c : Title.normalized(QString::NormalizationForm_D))
    if (c.isLetterOrNumber() && c.unicode() < 128) s += static_cast<char>(c.toLower().unicode());
    else if (!s.empty() && s.back() != '-' && (c.isSpace() || c == QLatin1Char('-'))) s += '-';
  while (!s.empty() && s.back() == '-') s.pop_back();
  return s.empty() ? "okno" : s;
}

// --- the checks of one window --------------------------------------------------------------------

// The part of W the user sees, in Top's coordinates: its rectangle clipped by every parent's (a
// scrolled page shows only what its scroll area shows); empty when W is hidden or clipped away.
QRect Seen(QWidget* W, QWidget* Top) {
  if (!W->isVisible()) return {};
  QRect r(W->mapTo(Top, QPoint(0, 0)), W->size());
  for (QWidget* p = W->parentWidget(); p && p != Top; p = p->parentWidget())
    r &= QRect(p->mapTo(Top, QPoint(0, 0)), p->size());
  return r & Top->rect();
}

bool IsTextWidget(QWidget* W) {
  if (auto* l = qobject_cast<QLabel*>(W)) return !l->text().trimmed().isEmpty();
  if (qobject_cast<QCheckBox*>(W) || qobject_cast<QRadioButton*>(W) || qobject_cast<QPushButton*>(W))
    return !static_cast<QAbstractButton*>(W)->text().trimmed().isEmpty();
  return false;
}

bool IsControl(QWidget* W) {
  return IsTextWidget(W) || qobject_cast<QLineEdit*>(W) || qobject_cast<QComboBox*>(W) ||
         qobject_cast<QAbstractSpinBox*>(W) || qobject_cast<QAbstractItemView*>(W) || qobject_cast<QTextEdit*>(W) ||
         qobject_cast<QPlainTextEdit*>(W);
}

// Parts of a control that Qt lays out itself (a combo box's line edit, a spin box's buttons, the
// editors inside a list) are the control's business.
bool InsideControl(QWidget* W, QWidget* Top) {
  for (QWidget* p = W->parentWidget(); p && p != Top; p = p->parentWidget())
    if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QAbstractItemView*>(p) ||
        qobject_cast<QLineEdit*>(p))
      return true;
  return false;
}

// Why the text of W does not show whole, or empty.
std::string CutText(QWidget* W) {
  if (auto* l = qobject_cast<QLabel*>(W)) {
    if (l->wordWrap()) {
      const int need = l->heightForWidth(l->width());
      if (l->height() < need)
        return "label \"" + Q(l->text()) + "\" is " + std::to_string(l->height()) + " px high, its text needs " +
               std::to_string(need);
      return {};
    }
    const QSize need = l->minimumSizeHint();
    if (l->width() < need.width())
      return "label \"" + Q(l->text()) + "\" is " + std::to_string(l->width()) + " px wide, its text needs " +
             std::to_string(need.width());
    return {};
  }
  if (auto* b = qobject_cast<QAbstractButton*>(W)) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement part = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(b)) part = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QRadioButton*>(b)) part = QStyle::SE_RadioButtonContents;
    const QRect room = b->style()->subElementRect(part, &opt, b);
    int need = b->fontMetrics().horizontalAdvance(Plain(b->text()));
    if (part == QStyle::SE_PushButtonContents && !b->icon().isNull()) need += b->iconSize().width() + 4;
    if (room.width() < need)
      return "button \"" + Q(Plain(b->text())) + "\" has " + std::to_string(room.width()) + " px for its text, needs " +
             std::to_string(need);
  }
  return {};
}

// Column headers narrower than their texts (a sort mark takes room only in its own column).
std::vector<std::string> CutHeaders(QHeaderView* H) {
  std::vector<std::string> out;
  if (H->orientation() != Qt::Horizontal || !H->model()) return out;
  const int margin = H->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, H);
  for (int i = 0; i < H->count(); ++i) {
    if (H->isSectionHidden(i) || H->sectionSize(i) == 0) continue;
    const QString text = H->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    int need = H->fontMetrics().horizontalAdvance(text) + 2 * margin;
    if (H->isSortIndicatorShown() && H->sortIndicatorSection() == i) need += H->height() + margin;
    // The section's own width: a column beyond the view's edge is reached by scrolling, but one
    // narrower than its title cuts it wherever it stands.
    const int shown = H->sectionSize(i);
    if (shown < need)
      out.push_back("column \"" + Q(text) + "\" shows " + std::to_string(std::max(shown, 0)) + " px, its title needs " +
                    std::to_string(need));
  }
  return out;
}

// Cells of a list whose texts the view cuts: narrower than the delegate asks for, or running out
// of the view (the rows the view shows, at most a few hundred).
std::vector<std::string> CutCells(QAbstractItemView* V) {
  std::vector<std::string> out;
  QAbstractItemModel* m = V->model();
  if (!m) return out;
  auto* tree = qobject_cast<QTreeView*>(V);
  const QRect port = V->viewport()->rect();
  int budget = 300;
  std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& Parent) {
    for (int r = 0; r < m->rowCount(Parent) && budget > 0; ++r, --budget) {
      for (int c = 0; c < m->columnCount(Parent); ++c) {
        const QModelIndex i = m->index(r, c, Parent);
        const QRect rect = V->visualRect(i);
        if (rect.isEmpty() || !rect.intersects(port)) continue;
        const QString text = i.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        const int need = V->sizeHintForIndex(i).width();
        const int shown = std::min(rect.right(), port.right()) - rect.left() + 1;
        if (shown < need)
          out.push_back("cell \"" + Q(text) + "\" shows " + std::to_string(shown) + " px, needs " + std::to_string(need));
      }
      const QModelIndex first = m->index(r, 0, Parent);
      if (tree && tree->isExpanded(first)) rows(first);
    }
  };
  rows(V->rootIndex());
  return out;
}

// Everything wrong with the window as it is shown now.
std::vector<std::string> LayoutFaults(QWidget* Top) {
  std::vector<std::string> faults;
  std::vector<std::pair<QWidget*, QRect>> controls;
  for (QWidget* w : Top->findChildren<QWidget*>()) {
    if (w->isWindow()) continue;
    const QRect seen = Seen(w, Top);
    if (seen.isEmpty()) continue;
    if (auto* h = qobject_cast<QHeaderView*>(w)) {  // a list's own part, but its titles count
      for (std::string& c : CutHeaders(h)) faults.push_back(c);
      continue;
    }
    if (InsideControl(w, Top)) continue;
    if (IsTextWidget(w))
      if (std::string cut = CutText(w); !cut.empty()) faults.push_back(cut);
    if (auto* v = qobject_cast<QAbstractItemView*>(w))
      for (std::string& c : CutCells(v)) faults.push_back(c);
    if (IsControl(w)) controls.emplace_back(w, seen);
    // A line below the buttons, as a frame of its own.
    if (auto* f = qobject_cast<QFrame*>(w); f && f->frameShape() == QFrame::HLine)
      faults.push_back("a horizontal line at y " + std::to_string(seen.y()));
  }
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      auto [a, ra] = controls[i];
      auto [b, rb] = controls[j];
      if (!IsTextWidget(a) && !IsTextWidget(b)) continue;
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      if (ra.intersects(rb))
        faults.push_back(std::string(a->metaObject()->className()) + " \"" +
                         Q(IsTextWidget(a) ? Plain(a->property("text").toString()) : a->objectName()) + "\" overlaps " +
                         b->metaObject()->className() + " \"" +
                         Q(IsTextWidget(b) ? Plain(b->property("text").toString()) : b->objectName()) + "\"");
    }
  return faults;
}

// What a toolbar's own controls cut beside what every window is checked for: a list narrower
// than its chosen entry ("standardn"), a number field narrower than its value, a button's text.
std::vector<std::string> FieldFaults(QWidget* Top) {
  std::vector<std::string> out;
  for (QWidget* w : Top->findChildren<QWidget*>()) {
    if (w->isWindow() || Seen(w, Top).isEmpty() || InsideControl(w, Top)) continue;
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      const QString text = c->currentText();
      if (text.isEmpty()) continue;
      QStyleOptionComboBox opt;
      opt.initFrom(c);
      opt.editable = c->isEditable();
      opt.currentText = text;
      const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
      int need = c->fontMetrics().horizontalAdvance(text);
      if (c->currentIndex() >= 0 && !c->itemIcon(c->currentIndex()).isNull()) need += c->iconSize().width() + 4;
      if (field.width() < need)
        out.push_back("list \"" + Q(text) + "\" shows " + std::to_string(field.width()) + " px, needs " +
                      std::to_string(need));
    } else if (auto* b = qobject_cast<QAbstractSpinBox*>(w)) {
      if (b->width() < b->fontMetrics().horizontalAdvance(b->text()) + 8)
        out.push_back("field \"" + Q(b->text()) + "\" is " + std::to_string(b->width()) + " px wide");
    } else if (auto* t = qobject_cast<QToolButton*>(w)) {
      if (t->toolButtonStyle() == Qt::ToolButtonIconOnly || Plain(t->text()).trimmed().isEmpty()) continue;
      int need = t->fontMetrics().horizontalAdvance(Plain(t->text())) + 6;
      if (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !t->icon().isNull()) need += t->iconSize().width();
      if (t->width() < need)
        out.push_back("button \"" + Q(Plain(t->text())) + "\" is " + std::to_string(t->width()) + " px wide, needs " +
                      std::to_string(need));
    }
  }
  return out;
}

// --- walking the windows -----------------------------------------------------------------------

struct TReport {
  std::vector<std::string> Windows;  // what was opened, with the pages walked
  std::vector<std::string> Faults;
  int Shot = 0;
  fs::path Folder = WalkArtifacts();  // where the pictures go
};

void Picture(QWidget* Top, const std::string& Name, TReport& Report) {
  QPixmap p;
  if (QScreen* s = Top->screen()) p = s->grabWindow(0, Top->frameGeometry().x(), Top->frameGeometry().y(),
                                                 Top->frameGeometry().width(), Top->frameGeometry().height());
  if (p.isNull()) p = Top->grab();
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%02d-", ++Report.Shot);
  p.save(QString::fromStdString((Report.Folder / (prefix + Name + ".png")).string()));
}

void CheckState(QWidget* Top, const std::string& Name, TReport& Report) {
  Settle(150);  // layouts that follow a page change
  Report.Windows.push_back(Name);
  for (std::string& f : LayoutFaults(Top)) Report.Faults.push_back(Name + ": " + f);
  Picture(Top, Slug(QString::fromStdString(Name)), Report);
}

// The window, then every page of its tab widgets and of the settings dialog's tree.
void Walk(QWidget* Top, TReport& Report) {
  const std::string title = Q(Top->windowTitle().trimmed());
  CheckState(Top, title, Report);
  for (QTabWidget* tabs : Top->findChildren<QTabWidget*>()) {
    if (!tabs->isVisible()) continue;
    const int first = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (i == first || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
      tabs->setCurrentIndex(i);
      CheckState(Top, title + " - " + Q(Plain(tabs->tabText(i))), Report);
    }
    tabs->setCurrentIndex(first);
  }
  // The settings dialog: every chapter of its tree.
  if (auto* cfg = dynamic_cast<TCfgTreeDlg*>(Top))
    for (QTreeWidgetItem* item : cfg->NodesInOrder()) {
      if (item->isHidden() || item->isDisabled()) continue;
      cfg->Tree()->setCurrentItem(item);
      QStringList path;
      for (QTreeWidgetItem* i = item; i; i = i->parent()) path.prepend(i->text(0));
      CheckState(Top, title + " - " + Q(path.join(QStringLiteral(" - "))), Report);
    }
}

std::set<QWidget*> ShownWindows() {
  std::set<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !qobject_cast<QMenu*>(w)) out.insert(w);
  return out;
}

// Closes what the command left open, answering a question on the way out with Escape.
void CloseAll(const std::set<QWidget*>& Before) {
  for (int round = 0; round < 20; ++round) {
    std::vector<QPointer<QWidget>> extra;
    for (QWidget* w : ShownWindows())
      if (!Before.count(w)) extra.emplace_back(w);
    if (extra.empty()) return;
    for (QPointer<QWidget>& w : extra) {
      if (!w) continue;
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w.data()) continue;
      if (auto* d = qobject_cast<QDialog*>(w.data())) d->reject();
      else w->close();
    }
    Settle(100);
  }
}

// Triggers A and hands every window it shows (but those Skip takes) to Look once the window is
// exposed (and framed by the window manager, with Framed) and its layout has settled, then closes
// it with whatever else the command opened. A window shown after the first was closed is looked at
// and closed the same way: a command that goes on to a second modal window, as some do when a
// loaded machine shows a short-lived one first, would otherwise never return. Waits up to WaitMs
// after the command returns for a first window. Gives the number of windows looked at.
int TriggerAndLook(QAction* A, int WaitMs, bool Framed, const std::function<void(QWidget*)>& Look,
                   const std::function<bool(QWidget*)>& Skip = {}) {
  const std::set<QWidget*> before = ShownWindows();
  std::vector<QPointer<QWidget>> looked;  // pointers that go null when a window is deleted
  bool busy = false;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (busy) return;  // the timer also fires in the event loops of a look
    for (QWidget* w : ShownWindows()) {
      if (before.count(w) || (Skip && Skip(w))) continue;
      if (std::any_of(looked.begin(), looked.end(), [w](const QPointer<QWidget>& p) { return p.data() == w; }))
        continue;
      busy = true;
      looked.emplace_back(w);
      RunUntil([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 10000);
      if (Framed) RunUntil([w] { return w->frameGeometry() != w->geometry(); }, 10000);
      Settle(400);
      Look(w);
      CloseAll(before);
      busy = false;
      return;
    }
  });
  watch.start();
  A->trigger();  // a modal window returns when the watch has closed it
  RunUntil([&] { return !looked.empty() && !busy; }, WaitMs);
  watch.stop();
  CloseAll(before);
  return static_cast<int>(looked.size());
}

// The time since the process started, for the progress lines: a run stopped by its time limit
// shows where it stood.
double Elapsed() {
  static QElapsedTimer clock = [] {
    QElapsedTimer c;
    c.start();
    return c;
  }();
  return clock.elapsed() / 1000.0;
}

void Progress(const std::string& What) {
  std::fprintf(stderr, "[%6.1f s] %s\n", Elapsed(), What.c_str());
  std::fflush(stderr);
}

// A command of the menu with the path of captions that leads to it.
struct TCommand {
  QAction* Action;
  std::string Path;
};

void Collect(QMenu* Menu, const std::string& Path, std::vector<TCommand>& Out) {
  emit Menu->aboutToShow();  // menus that fill or update themselves when they open
  for (QAction* a : Menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const std::string path = Path + " > " + Q(Plain(a->text()));
    if (a->menu()) Collect(a->menu(), path, Out);
    else Out.push_back({a, path});
  }
}

// Whether a command shows a window: an ellipsis says so; a few commands of the settings menu
// and the map window's output to a file and a printer show one without it.
bool OpensWindow(const TCommand& C) {
  const QString text = C.Action->text().trimmed();
  if (text.endsWith(QLatin1String("...")) || text.endsWith(QChar(0x2026))) return true;
  static const std::set<std::string> others = {
      "Nastavení > Vlastní nástrojové panely",
      "Nastavení > Horké klávesy",
      "Systém > Obsah mapového okna > do souboru",
      "Systém > Obsah mapového okna > na tiskárnu",
  };
  return others.count(C.Path) > 0;
}

class MenuDialogsOnScreen : public programtest::TFreshProgram {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs a real X screen with a window manager (onscreen.sh)";
    TFreshProgram::SetUp();
    InstallQtTranslation();  // as the program does at its start
    QApplication::setApplicationVersion(QStringLiteral("0.1"));
  }
};

// The walk finds what it looks for: a window made with every kind of fault beside controls that
// are whole, on the same screen.
TEST(MenuDialogsChecks, FindCutTextsOverlapsAndCutColumnsAndNothingElse) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "runs with the on-screen test";
  QDialog d;
  d.resize(500, 300);
  auto place = [&](QWidget* W, int X, int Y, int Width) {
    W->setParent(&d);
    W->move(X, Y);
    W->resize(Width, W->sizeHint().height());
  };
  auto* cut = new QLabel(QString::fromUtf8("Jméno aktivního aplikačního souboru"));
  place(cut, 10, 10, 60);
  place(new QLabel(QString::fromUtf8("Měřítko")), 10, 40, 100);  // whole
  place(new QLabel(QString::fromUtf8("Natočení")), 60, 42, 80);  // runs into "Měřítko"
  place(new QCheckBox(QString::fromUtf8("Zobrazovat stavový řádek")), 10, 70, 50);
  place(new QCheckBox(QString::fromUtf8("Rychlá nápověda")), 300, 70, 180);  // whole
  auto* edit = new QLineEdit;
  place(edit, 300, 10, 100);
  place(new QLabel(QStringLiteral("%")), 390, 12, 20);  // over the box
  auto* list = new QTreeWidget;
  list->setHeaderLabels({QString::fromUtf8("Přihlašovací jméno"), QStringLiteral("Jméno")});
  new QTreeWidgetItem(list, {QStringLiteral("root"), QString::fromUtf8("Správce systému s dlouhým jménem")});
  list->setGeometry(10, 110, 300, 150);
  list->setParent(&d);
  list->header()->resizeSection(0, 40);
  list->header()->setStretchLastSection(false);
  list->header()->resizeSection(1, 120);
  d.show();
  ASSERT_TRUE(RunUntil([&] { return d.windowHandle() && d.windowHandle()->isExposed(); }));
  Settle(200);
  std::vector<std::string> faults = LayoutFaults(&d);
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  auto found = [&](const std::string& Part) { return all.find(Part) != std::string::npos; };
  EXPECT_TRUE(found("label \"Jméno aktivního aplikačního souboru\" is 60 px wide")) << all;
  EXPECT_TRUE(found("\"Natočení\" overlaps") || found("overlaps QLabel \"Natočení\"")) << all;
  EXPECT_TRUE(found("button \"Zobrazovat stavový řádek\"")) << all;
  EXPECT_TRUE(found("QLineEdit \"\" overlaps QLabel \"%\"") || found("QLabel \"%\" overlaps QLineEdit")) << all;
  EXPECT_TRUE(found("column \"Přihlašovací jméno\" shows 40 px")) << all;
  EXPECT_TRUE(found("cell \"root\" shows 20 px")) << all;  // the column less the tree's indentation
  EXPECT_TRUE(found("cell \"Správce systému s dlouhým jménem\"")) << all;
  EXPECT_EQ(faults.size(), 7u) << all;  // nothing about the whole ones
}

// The toolbars' own checks find a list, a number field and a text button narrower than their texts
// on a toolbar, and nothing about whole ones.
TEST(MenuDialogsChecks, FindCutListsFieldsAndButtonsOfAToolbar) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "runs with the on-screen test";
  QToolBar bar;
  auto add = [&](QWidget* W, int Width) {
    W->setFixedWidth(Width);
    bar.addWidget(W);
  };
  auto* cut = new QComboBox;
  cut->addItem(QStringLiteral("standardní"));
  add(cut, 60);
  auto* whole = new QComboBox;
  whole->addItem(QStringLiteral("metry"));
  add(whole, 120);
  auto* field = new QDoubleSpinBox;
  field->setDecimals(10);
  add(field, 50);
  auto* ok = new QDoubleSpinBox;
  ok->setDecimals(1);
  add(ok, 80);
  auto* button = new QToolButton;
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setText(QStringLiteral("Posun středu oblouku, poloosy"));
  add(button, 60);
  bar.resize(900, 40);
  bar.show();
  ASSERT_TRUE(RunUntil([&] { return bar.windowHandle() && bar.windowHandle()->isExposed(); }));
  Settle(200);
  const std::vector<std::string> faults = FieldFaults(&bar);
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_NE(all.find("list \"standardní\""), std::string::npos) << all;
  // The field's value in the test program's locale, with its decimal comma or point.
  EXPECT_TRUE(all.find("field \"0,0000000000\"") != std::string::npos ||
              all.find("field \"0.0000000000\"") != std::string::npos)
      << all;
  EXPECT_NE(all.find("button \"Posun středu oblouku, poloosy\""), std::string::npos) << all;
  EXPECT_EQ(faults.size(), 3u) << all;
}

TEST_F(MenuDialogsOnScreen, EveryDialogOfTheMainMenuShowsItsTextsWholeAtItsDefaultSize) {
  InstallKorviModule();  // as the program does
  // The first log-in on a fresh data folder asks to create the application's file; the new user
  // agrees, and the question is one of the windows looked at.
  TReport report;
  fs::create_directories(report.Folder);
  for (const fs::directory_entry& e : fs::directory_iterator(report.Folder))
    if (e.path().extension() == ".png") fs::remove(e.path());
  programtest::TAnswerYes answer([&](QWidget* Box) {
    RunUntil([Box] { return Box->windowHandle() && Box->windowHandle()->isExposed(); });
    Settle(300);
    if (WalkPart().Part == 1) Walk(Box, report);  // once, in the first part
  });
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(RunUntil([&] { return main->LoggedIn(); }, 120000));
  answer.Stop();
  EXPECT_TRUE(answer.Answered()) << "the first log-in did not ask to create the application file";
  Settle(500);
  if (WalkPart().Part == 1) Picture(main, "hlavni-okno", report);
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  QMenuBar* bar = gui->MainMenuBar()->MenuBar();
  std::vector<TCommand> commands;
  for (QAction* top : bar->actions())
    if (top->menu() && top->isVisible()) Collect(top->menu(), Q(Plain(top->text())), commands);

  std::vector<const TCommand*> openers;
  for (const TCommand& c : commands)
    if (OpensWindow(c)) openers.push_back(&c);
  const TWalkPart part = WalkPart();
  const std::size_t from = openers.size() * (part.Part - 1) / part.Parts;
  const std::size_t to = openers.size() * part.Part / part.Parts;
  std::vector<std::string> silent;
  for (std::size_t k = from; k < to; ++k) {
    const TCommand& c = *openers[k];
    if (!c.Action->isEnabled()) continue;
    Progress(c.Path);
    if (TriggerAndLook(c.Action, 30000, true, [&](QWidget* W) { Walk(W, report); }) == 0) silent.push_back(c.Path);
  }

  for (const std::string& w : report.Windows) std::printf("  %s\n", w.c_str());
  std::printf("%zu windows and pages, pictures in %s\n", report.Windows.size(), report.Folder.string().c_str());
  EXPECT_GE(report.Windows.size(), 10u);
  EXPECT_TRUE(silent.empty()) << "commands that showed no window: " << ::testing::PrintToString(silent);
  EXPECT_TRUE(report.Faults.empty()) << ::testing::PrintToString(report.Faults);
  for (const std::string& f : report.Faults) std::printf("FAULT %s\n", f.c_str());
}

// Every toolbar and tool window that the modes and the editing tools show, as a new user meets
// them at their default size: the toolbars shown after the log-in, then whatever each mode of
// "Režimy" and each kind's creation in the free level "Pomocná kresba" shows (the creation
// toolbar has groups of its own for every kind), and the windows they open. Each is walked as the
// dialogs are (cut texts, overlapping controls, cut column titles) and for its lists, number fields
// and buttons narrower than their texts; a picture of each is kept.
TEST_F(MenuDialogsOnScreen, EveryToolbarAndToolWindowOfTheModesAndTheEditingToolsShowsItsTextsWhole) {
  InstallKorviModule();
  programtest::TAnswerYes answer;
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(RunUntil([&] { return main->LoggedIn(); }, 120000));
  answer.Stop();
  Settle(500);
  auto gui = MapRegistry()->As<TMapGUI>(msGUI);
  ASSERT_TRUE(gui);
  Ref<IMapOMD> omd = ViewOMD();
  ASSERT_TRUE(omd);
  TReport report;
  std::set<std::string> walked;
  // The pictures go to a folder of their own, beside the dialogs' (a process of its own).
  const fs::path shots = Artifacts() / "toolbars";
  fs::remove_all(shots);
  fs::create_directories(shots);
  report.Folder = shots;
  // A toolbar is walked again only when it shows other controls (the creation toolbar's groups).
  const auto signature = [](QWidget* W) {
    std::string s = Q(W->windowTitle()) + "|" + Q(W->objectName());
    for (QWidget* c : W->findChildren<QWidget*>())
      if (c->isVisible() && !c->isWindow())
        s += "|" + std::string(c->metaObject()->className()) + ":" + Q(c->property("text").toString());
    return s;
  };
  const auto check = [&](QWidget* W, const std::string& Name) {
    if (!walked.insert(signature(W)).second) return;
    report.Windows.push_back(Name);
    for (std::string& f : LayoutFaults(W)) report.Faults.push_back(Name + ": " + f);
    for (std::string& f : FieldFaults(W)) report.Faults.push_back(Name + ": " + f);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++report.Shot);
    W->grab().save(QString::fromStdString((shots / (prefix + Slug(QString::fromStdString(Name)) + ".png")).string()));
  };
  const auto walkShown = [&](const std::string& State) {
    Settle(300);
    for (QToolBar* bar : main->findChildren<QToolBar*>())
      if (bar->isVisible() && !bar->actions().isEmpty())
        check(bar, State + " - " + Q(bar->windowTitle().isEmpty() ? bar->objectName() : bar->windowTitle()));
    for (QDockWidget* dock : main->findChildren<QDockWidget*>())
      if (dock->isVisible()) check(dock, State + " - " + Q(dock->windowTitle()));
    for (const char* name : {"TTwPrecissionInput", "TTWIdent", "TTwLayerDisplay", "TTwPreview", "TTwProcessControl"})
      if (TMapToolWindow* t = gui->FindToolWindow(name); t && t->isVisible())
        check(t, State + " - " + Q(t->windowTitle().isEmpty() ? QString::fromLatin1(name) : t->windowTitle()));
  };
  // Runs a command; a window it opens is walked and closed.
  const auto run = [&](QAction* A, const std::string& State) {
    gui->UpdateControls();
    Progress(State);
    int looked = 0;
    if (A->isEnabled())
      looked = TriggerAndLook(A, 300, false, [&](QWidget* W) {
        Walk(W, report);
        walkShown(State);
      }, [](QWidget* W) { return qobject_cast<QDockWidget*>(W) != nullptr; });
    if (looked == 0) {
      Settle(300);
      walkShown(State);
    }
  };
  const auto selectMode = [&] {
    if (QAction* a = gui->FindAction("A_GrfSelectMode")) {
      gui->UpdateControls();
      if (a->isEnabled() && omd->ActiveMode() != omGrfSelect) a->trigger();
    }
  };
  // Every toolbar as the user shows it from "Zobrazit", each dragged to a row of its own, where
  // it has its whole length and no control goes into its extension menu unchecked.
  main->showMaximized();
  for (const std::string& name : gui->RegisteredToolBars())
    if (TMapGUIToolBar* t = gui->FindToolBar(name.c_str())) {
      main->addToolBarBreak(Qt::TopToolBarArea);
      main->addToolBar(Qt::TopToolBarArea, t->ToolBar());
      t->ToolBar()->show();
    }
  walkShown("Po přihlášení");

  // The modes of "Režimy", each from the selection mode; the commands that end a mode are no mode.
  QMenu* modes = gui->MainMenu("OperatingModesMnu");
  ASSERT_NE(modes, nullptr);
  std::vector<TCommand> commands;
  Collect(modes, "Režimy", commands);
  const std::set<std::string> ending = {"A_ShiftMode", "A_CancelMode", "A_AcceptMode", "A_ClearMode"};
  for (const TCommand& c : commands) {
    if (ending.count(Q(c.Action->objectName()))) continue;
    selectMode();
    run(c.Action, c.Path);
    if (omd->ActiveMode() != omGrfSelect && omd->ActiveMode() != omIdent) omd->ModeDeactivate(omd->ActiveMode());
  }

  // The creation of every kind in the free level.
  auto* levels = dynamic_cast<TTbActiveLevel*>(gui->FindToolBar(TTbActiveLevel::StaticClassName));
  auto* kinds = dynamic_cast<TTbActiveKind*>(gui->FindToolBar(TTbActiveKind::StaticClassName));
  ASSERT_TRUE(levels && kinds);
  levels->ToolBar()->show();
  kinds->ToolBar()->show();
  levels->Update();
  QAction* level = levels->LevelButton(160);
  ASSERT_NE(level, nullptr) << "no level 160 in the level toolbar";
  QAction* create = gui->FindAction("A_Create");
  ASSERT_NE(create, nullptr);
  const std::pair<std::uint8_t, const char*> kindNames[] = {{1, "bod"},    {2, "linie"},  {3, "plocha"},
                                                            {4, "text"},   {5, "elipsa"}, {6, "kóta"},
                                                            {7, "obrázek"}, {9, "oblouk"}};
  for (const auto& [kind, name] : kindNames) {
    selectMode();
    gui->UpdateControls();
    level->trigger();
    QAction* k = kinds->KindAction(kind);
    if (!k) continue;
    gui->UpdateControls();
    k->trigger();
    run(create, std::string("Tvorba - ") + name);
    // The precise input of the creation's points, where the mode offers it.
    if (QAction* pi = gui->FindAction("A_PiShow"); pi && omd->ActiveMode() != omGrfSelect) {
      gui->UpdateControls();
      if (pi->isVisible() && pi->isEnabled()) {
        run(pi, std::string("Tvorba - ") + name + " - přesné zadání");
        gui->UpdateControls();
        if (pi->isChecked()) pi->trigger();
      }
    }
    if (omd->ActiveMode() != omGrfSelect) {
      const std::set<QWidget*> before = ShownWindows();
      omd->ModeDeactivate(omd->ActiveMode());  // a question on the way out is answered by Escape
      CloseAll(before);
    }
  }

  for (const std::string& w : report.Windows) std::printf("  %s\n", w.c_str());
  std::printf("%zu toolbars and windows, pictures in %s\n", report.Windows.size(), shots.string().c_str());
  EXPECT_GE(report.Windows.size(), 30u);
  // Faults known and not mended yet, each as the walk words it: the list only shrinks, and a fault
  // that is gone must leave it.
  const std::set<std::string> known = {};
  std::vector<std::string> fresh;
  std::set<std::string> gone = known;
  for (const std::string& f : report.Faults) {
    std::printf("FAULT %s\n", f.c_str());
    if (known.count(f)) gone.erase(f);
    else fresh.push_back(f);
  }
  EXPECT_TRUE(fresh.empty()) << ::testing::PrintToString(fresh);
  EXPECT_TRUE(gone.empty()) << "mended, to be taken off the known faults: " << ::testing::PrintToString(gone);
}

}  // namespace
}  // namespace korvi::onscreen
