#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTextStream>
#include <QToolBar>

#include "ui/I_MapInterface.h"
#include "ui/R_ThemeIcons.h"
#include "ui/T_AplikRes.h"
#include "ui/T_xForm.h"

using namespace korvi;

namespace {

// Every key of the icon map, read as the program reads it.
std::vector<std::string> IconMapKeys() {
  std::vector<std::string> keys;
  QFile f(QStringLiteral(":/korvi/icons/command-icons.txt"));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (line.isEmpty() || eq <= 0) continue;
    if (line.startsWith(QLatin1Char('#')) && !line[1].isDigit()) continue;
    keys.push_back(line.left(eq).trimmed().toStdString());
  }
  return keys;
}

// The map names icons the packaged theme has: a misspelt name would leave a command bare.
TEST(ThemeIcons, EveryMappedCommandAndCellFindsItsThemeIcon) {
  ASSERT_TRUE(CommandIconThemeInstalled()) << CommandIconTheme << " missing (tools/install-deps installs it)";
  const auto keys = IconMapKeys();
  ASSERT_GT(keys.size(), 50u);
  for (const std::string& k : keys) {
    const QIcon icon = k[0] == '#' ? CellThemeIcon(std::stoi(k.substr(1))) : CommandIcon(k);
    EXPECT_FALSE(IconIsBlank(icon)) << k << " = " << CommandIconNames(k);
  }
  EXPECT_TRUE(CommandIcon("A_NoSuchCommand").isNull());
}

// Registered commands carry the theme's icons; one without an icon carries none, so that a
// toolbar button shows its caption rather than an empty square.
TEST(ThemeIcons, RegisteredActionsGetThemeIconsOrShowTheirCaption) {
  CreateAplikRes();
  TMapActionModule module(nullptr);
  QAction* zoom = module.AddAction("A_ZoomIn", "Zvětšit");
  QAction* bare = module.AddAction("A_Unmapped", "Bez obrázku", 600);  // an empty cell of the strip
  EXPECT_FALSE(IconIsBlank(zoom->icon()));
  EXPECT_TRUE(bare->icon().isNull());

  auto reg = MakeRef<TMapActions>();
  QAction later(QStringLiteral("Tisk"));
  later.setObjectName(QStringLiteral("A_MapWindowToPrinter"));
  reg->RegisterAction(&later);
  EXPECT_FALSE(IconIsBlank(later.icon()));
  FreeAplikRes();
}

// The resource module's image list: mapped cells hold the theme's picture, empty ones give no icon.
TEST(ThemeIcons, ButtonImageListCarriesThemeIcons) {
  CreateAplikRes();
  const TBtnImageList& images = AplikRes()->Images;
  ASSERT_GT(images.ImageCount(), 600);
  for (int cell : {1, 2, 150, 523, 532}) EXPECT_FALSE(IconIsBlank(images.Icon(cell))) << cell;
  EXPECT_TRUE(images.Icon(600).isNull());
  // The picture of cell 150 is the theme's "edit-find" (not a drawing of ours).
  const QImage theme = CellThemeIcon(150).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage cell = images.Cell(150).convertToFormat(QImage::Format_ARGB32);
  int same = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) same += qAlpha(theme.pixel(x, y)) == qAlpha(cell.pixel(x, y));
  EXPECT_GT(same, 200);
  FreeAplikRes();
}

}  // namespace
