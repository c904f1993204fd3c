#include "ui/R_ThemeIcons.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QTextStream>
#include <map>
#include <mutex>

namespace korvi {

namespace {

// The map file compiled into the program: key -> icon names in the order of preference.
const std::map<std::string, QStringList>& IconMap() {
  static const std::map<std::string, QStringList> map = [] {
    std::map<std::string, QStringList> m;
    QFile f(QStringLiteral(":/korvi/icons/command-icons.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return m;
    QTextStream in(&f);
    while (!in.atEnd()) {
      const QString line = in.readLine().trimmed();
      if (line.isEmpty() || (line.startsWith(QLatin1Char('#')) && !(line.size() > 1 && line[1].isDigit())))
        continue;
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq <= 0) continue;
      const QStringList names = line.mid(eq + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (!names.isEmpty()) m[line.left(eq).trimmed().toStdString()] = names;
    }
    return m;
  }();
  return map;
}

// Some platforms (the offscreen one of tests and unseen runs) search only the resources for
// themes: the system's icon folders are added once.
void AddSystemIconFolders() {
  static std::once_flag once;
  std::call_once(once, [] {
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString& dir : system)
      if (!paths.contains(dir)) paths << dir;
    QIcon::setThemeSearchPaths(paths);
  });
}

// The program's icons come from one theme whatever the desktop's theme is; hicolor stands behind it.
void UseCommandIconTheme() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!CommandIconThemeInstalled()) return;
    QIcon::setThemeName(QString::fromLatin1(CommandIconTheme));
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
  });
}

QIcon IconOfNames(const std::string& Key) {
  const auto& m = IconMap();
  auto it = m.find(Key);
  if (it == m.end()) return {};
  UseCommandIconTheme();
  for (const QString& n : it->second)
    if (QIcon::hasThemeIcon(n)) return QIcon::fromTheme(n);
  return {};
}

}  // namespace

bool CommandIconThemeInstalled() {
  AddSystemIconFolders();
  for (const QString& dir : QIcon::themeSearchPaths())
    if (QFile::exists(dir + QLatin1Char('/') + QLatin1String(CommandIconTheme) + QStringLiteral("/index.theme")))
      return true;
  return false;
}

std::string CommandIconNames(const std::string& Key) {
  const auto& m = IconMap();
  auto it = m.find(Key);
  return it == m.end() ? std::string() : it->second.join(QLatin1Char(' ')).toStdString();
}

QIcon CommandIcon(const std::string& Command) { return Command.empty() ? QIcon() : IconOfNames(Command); }

QIcon CellThemeIcon(int Cell) { return Cell < 0 ? QIcon() : IconOfNames("#" + std::to_string(Cell)); }

bool IconIsBlank(const QIcon& Icon, int Size) {
  if (Icon.isNull()) return true;
  const QImage img = Icon.pixmap(Size, Size).toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(line[x]) != 0) return false;
  }
  return true;
}

void ApplyCommandIcon(QAction* Action) {
  if (!Action) return;
  const QIcon icon = CommandIcon(Action->objectName().toStdString());
  if (!icon.isNull())
    Action->setIcon(icon);
  else if (!Action->icon().isNull() && IconIsBlank(Action->icon()))
    Action->setIcon(QIcon());
}

}  // namespace korvi
