#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "ui/R_Czech.h"
#include "ui/R_Msg.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// Qt's own dialogs speak Czech once the catalogue of the Debian package is installed.
TEST(CzechTest, QtDialogsSpeakCzechAfterTheCatalogueIsInstalled) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  ASSERT_TRUE(InstallQtTranslation()) << "Qt's Czech catalogue missing in " << folder.toStdString()
                                      << " (tools/install-deps installs it)";
  EXPECT_TRUE(InstallQtTranslation());  // a second call keeps the one catalogue
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Hledat v:"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Zrušit"));

  QFileDialog d(nullptr, QString(), QString());
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(QFileDialog::AcceptSave);
  auto* box = d.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Zrušit"));
  EXPECT_EQ(box->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Uložit"));
  RemoveQtTranslation();
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
  EXPECT_FALSE(InstallQtTranslation(QStringLiteral("/nonexistent")));
}

// The file dialog's list, as the program's static calls show it: a folder's type, a file's size
// and the dates are Czech, not in the operating system's locale (none is set for the tests); the
// places beside it show their Czech names whole.
TEST(CzechTest, FileDialogListsTypesSizesAndDatesInCzech) {
  const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvi-czech-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "podslozka");
  {
    std::ofstream f(dir / "mapa.png", std::ios::binary);
    f << std::string(3000, 'x');
  }
  const QDateTime when(QDate(2026, 3, 5), QTime(14, 7));
  {
    QFile f(QString::fromStdString((dir / "mapa.png").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  }
  ASSERT_TRUE(InstallQtTranslation());
  EXPECT_EQ(QLocale().language(), QLocale::Czech);
  std::map<QString, QStringList> rows;
  std::vector<std::string> cutPlaces;
  WhenDialog<QFileDialog>([&](QFileDialog* d) {
    // The places at a narrow size of the dialog: their Czech names whole.
    d->resize(420, d->height());
    QCoreApplication::processEvents();
    if (auto* places = d->findChild<QListView*>(QStringLiteral("sidebar")))
      for (int r = 0; r < places->model()->rowCount(); ++r) {
        const QModelIndex i = places->model()->index(r, 0);
        if (places->visualRect(i).width() < places->sizeHintForIndex(i).width())
          cutPlaces.push_back(i.data().toString().toStdString());
      }
    auto* view = d->findChild<QTreeView*>();
    if (view) {
      QElapsedTimer clock;
      clock.start();
      // The list is read by a thread of the file system model (the minute bounds a hang only).
      while (view->model()->rowCount(view->rootIndex()) < 2 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      const QModelIndex root = view->rootIndex();
      for (int r = 0; r < view->model()->rowCount(root); ++r) {
        QStringList texts;
        for (int c = 1; c < 4; ++c) texts << view->model()->index(r, c, root).data().toString();
        rows[view->model()->index(r, 0, root).data().toString()] = texts;
      }
    }
    d->reject();
  });
  QFileDialog::getSaveFileName(nullptr, QStringLiteral("Uložit jako"), QString::fromStdString(dir.string() + "/"));
  RemoveQtTranslation();
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(cutPlaces.empty()) << ::testing::PrintToString(cutPlaces);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows["podslozka"].value(1).toStdString(), "Složka");
  EXPECT_EQ(rows["mapa.png"].value(0).toStdString(), "2,93 KiB");
  EXPECT_EQ(rows["mapa.png"].value(2).toStdString(), czech.toString(when, QLocale::ShortFormat).toStdString());
  EXPECT_EQ(rows["mapa.png"].value(2).toStdString(), "05.03.26 14:07");
}

TEST(CzechTest, EngineErrorsBecomeCzech) {
  struct TCase {
    const char* In;
    const char* Out;
  } cases[] = {
      // the access layer's form: number text, then (code: engine text)
      {"chyba při otevírání tabulky (9221: Cannot access file. File may be in use by another process.)",
       "chyba při otevírání tabulky (Soubor není přístupný. Možná jej používá jiný proces.)"},
      {"chyba (8962: Corrupt file - other than header.)", "chyba (Poškozený soubor (mimo hlavičku).)"},
      // a bare engine text, e.g. an exception's message
      {"Corrupt file - other than header.", "Poškozený soubor (mimo hlavičku)."},
      {"<B>x</B><BR>Popis chyby: <I>Record locked by another user.</I>",
       "<B>x</B><BR>Popis chyby: <I>Záznam je uzamčen jiným uživatelem.</I>"},
      // no mapping: unchanged
      {"chyba (15444: The filter timed out.)", "chyba (15444: The filter timed out.)"},
      {"Tabulka neexistuje 100%", "Tabulka neexistuje 100%"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EngineErrorsInCzech(c.In), c.Out) << c.In;
  EXPECT_EQ(EngineErrorCzechText(10024), "Tabulka neexistuje.");
  EXPECT_EQ(EngineErrorCzechText(1), "");
}

// The box shows the Czech text; the log keeps the engine's code and English text.
TEST(CzechTest, ErrorBoxShowsCzechAndLogKeepsEngineText) {
  TTestLog log{"czech"};
  std::string shown;
  WhenModal([&](QWidget* w) {
    if (auto* d = qobject_cast<TAniDialog*>(w)) shown = d->Text();
    QTest::keyClick(KeyTarget(w), Qt::Key_Escape);
  });
  MessageJivOpenError("číselník", "DB1", "a.nx1",
                      "chyba při otevírání tabulky (9221: Cannot access file. File may be in use by another process.)");
  EXPECT_NE(shown.find("Popis chyby: <I>chyba při otevírání tabulky (Soubor není přístupný. Možná jej používá "
                       "jiný proces.)</I>"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Cannot access"), std::string::npos) << shown;
  EXPECT_NE(log.Text().find("(9221: Cannot access file. File may be in use by another process.)"), std::string::npos)
      << log.Text();
}

}  // namespace

#include "ui/T_HtmlReport.h"

namespace {
TEST(CzechTest, ReportWindowHasCzechCaption) {
  korvi::THtmlReportDlg d(nullptr);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Sestava"));
}
}  // namespace
