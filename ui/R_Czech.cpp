#include "ui/R_Czech.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <cstring>

#include "base/R_Log.h"

namespace korvi {

namespace {

struct TEngineErrorCzech {
  int Code;
  const char* English;  // the engine's own text, as it travels in exceptions and results
  const char* Czech;
};

// The errors a user of the program may meet: files, locks, rights, connection. Others keep the
// engine's text.
constexpr TEngineErrorCzech EngineErrors[] = {
    {8705, "At beginning of table.", "Začátek tabulky."},
    {8706, "At end of table.", "Konec tabulky."},
    {8708, "Record/Key deleted.", "Záznam nebo klíč byl smazán."},
    {8709, "No current record.", "Není vybrán žádný záznam."},
    {8710, "Could not find record.", "Záznam nebyl nalezen."},
    {8961, "Corrupt table/index header.", "Poškozená hlavička tabulky nebo indexu."},
    {8962, "Corrupt file - other than header.", "Poškozený soubor (mimo hlavičku)."},
    {8965, "Corrupt index.", "Poškozený index."},
    {9217, "Read failure.", "Chyba při čtení."},
    {9218, "Write failure.", "Chyba při zápisu."},
    {9219, "Cannot access directory.", "Složka není přístupná."},
    {9221, "Cannot access file. File may be in use by another process.",
     "Soubor není přístupný. Možná jej používá jiný proces."},
    {9473, "Insufficient memory for this operation.", "Pro tuto operaci není dost paměti."},
    {9479, "Table is full.", "Tabulka je plná."},
    {9486, "Too many clients.", "Příliš mnoho klientů."},
    {9729, "Key violation.", "Porušení jedinečnosti klíče."},
    {9732, "Field value required.", "Hodnota pole je povinná."},
    {9733, "Master record missing.", "Chybí nadřízený záznam."},
    {9734, "Master has detail records. Cannot delete or modify.",
     "Záznam má podřízené záznamy. Nelze jej smazat ani změnit."},
    {9992, "Cannot open file.", "Soubor nelze otevřít."},
    {10014, "Unknown database.", "Neznámá databáze."},
    {10015, "Invalid password given.", "Zadáno neplatné heslo."},
    {10024, "Table does not exist.", "Tabulka neexistuje."},
    {10031, "Table is open.", "Tabulka je otevřená."},
    {10036, "Unknown user name or password.", "Neznámé uživatelské jméno nebo heslo."},
    {10241, "Record locked by another user.", "Záznam je uzamčen jiným uživatelem."},
    {10245, "File is locked.", "Soubor je uzamčen."},
    {10249, "Lock time out.", "Vypršel čas čekání na zámek."},
    {10253, "Object cannot be opened for exclusive use.", "Objekt nelze otevřít pro výhradní použití."},
    {10255, "A deadlock was detected. You need to rollback this transaction.",
     "Došlo k vzájemnému zablokování. Transakci je třeba vrátit."},
    {10259, "Couldn't perform the edit because another user changed the record.",
     "Úpravu nelze provést, záznam mezitím změnil jiný uživatel."},
    {10260, "Couldn't perform the edit because another user deleted or moved the record.",
     "Úpravu nelze provést, záznam mezitím smazal nebo přesunul jiný uživatel."},
    {10498, "Insufficient table rights for operation.", "Nedostatečná práva k tabulce pro tuto operaci."},
    {10501, "Database is read only.", "Databáze je jen pro čtení."},
    {10763, "Table is read only.", "Tabulka je jen pro čtení."},
    {11276, "Lost communication with network server.", "Spojení se síťovým serverem bylo přerušeno."},
    {11278, "Cannot locate or connect to network server.",
     "Síťový server nelze najít nebo se k němu nelze připojit."},
    {13060, "Table already exists.", "Tabulka již existuje."},
};

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
}

// Words of Qt's own dialogs that its Czech catalogue does not have (the file dialog's type of a
// folder). Installed before the catalogue, so that the catalogue's word wins where it has one.
class TCzechFallbackTranslator : public QTranslator {
public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* Context, const char* Source, const char* Disambiguation, int N) const override {
    struct TWord {
      const char* Context;
      const char* Source;
      const char* Czech;
    };
    static constexpr TWord Words[] = {
        {"QAbstractFileIconProvider", "Folder", "Složka"},
        {"QAbstractFileIconProvider", "File Folder", "Složka"},
        {"QAbstractFileIconProvider", "Drive", "Jednotka"},
        {"QAbstractFileIconProvider", "Shortcut", "Zástupce"},
        {"QAbstractFileIconProvider", "Alias", "Zástupce"},
        {"QAbstractFileIconProvider", "Unknown", "Neznámý"},
    };
    if (!Context || !Source) return {};
    for (const TWord& w : Words)
      if (std::strcmp(w.Context, Context) == 0 && std::strcmp(w.Source, Source) == 0) return QString::fromUtf8(w.Czech);
    return {};
  }
};

// The file dialog's list writes sizes and dates in the operating system's locale (English
// "16 Dec 2026" where none is set); this view of its model writes them in the application's,
// which is Czech.
class TCzechFileListModel : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  enum { ColumnSize = 1, ColumnDate = 3 };
  QVariant data(const QModelIndex& Index, int Role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (files && Role == Qt::DisplayRole) {
      const QModelIndex source = mapToSource(Index);
      if (Index.column() == ColumnDate) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
      if (Index.column() == ColumnSize && !files->isDir(source)) return QLocale().formattedDataSize(files->size(source));
    }
    return QIdentityProxyModel::data(Index, Role);
  }
};

// Gives every file dialog of Qt's own (the static functions make theirs inside) the Czech view of
// its list, before it is first shown (a dialog that has a view of its own keeps it), and a list of
// places wide enough for their Czech names ("Počítač"), which the dialog's default split cuts.
class TCzechFileDialogs : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Polish)
      if (auto* d = qobject_cast<QFileDialog*>(Watched)) {
        if (!d->proxyModel()) d->setProxyModel(new TCzechFileListModel(d));
        if (auto* places = d->findChild<QListView*>(QStringLiteral("sidebar")); places && places->model()) {
          int need = 0;
          for (int r = 0; r < places->model()->rowCount(); ++r)
            need = std::max(need, places->sizeHintForIndex(places->model()->index(r, 0)).width());
          places->setMinimumWidth(std::max(places->minimumWidth(),
                                           need + 2 * places->frameWidth() + places->spacing() * 2 + 4));
        }
      }
    return false;
  }
};

struct TQtCzech {
  QPointer<QTranslator> Catalogue;
  QPointer<QTranslator> Fallback;
  QPointer<QObject> FileDialogs;
  bool LocaleSet = false;
  QLocale OldLocale;
};

// Parented to the application: gone with it, so a later application installs them again.
TQtCzech& Installed() {
  static TQtCzech installed;
  return installed;
}

}  // namespace

bool InstallQtTranslation(const QString& Folder) {
  TQtCzech& installed = Installed();
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (!installed.LocaleSet) {
    // Qt's dialogs take their numbers, dates and the names of file types from the default locale.
    installed.OldLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    installed.LocaleSet = true;
  }
  if (!installed.Fallback) {
    installed.Fallback = new TCzechFallbackTranslator(app);
    QCoreApplication::installTranslator(installed.Fallback);
  }
  if (!installed.FileDialogs) {
    installed.FileDialogs = new TCzechFileDialogs(app);
    app->installEventFilter(installed.FileDialogs);
  }
  if (installed.Catalogue) return true;
  const QString folder = Folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : Folder;
  auto* t = new QTranslator(app);
  if (!t->load(QStringLiteral("qt_cs"), folder) && !t->load(QStringLiteral("qtbase_cs"), folder)) {
    delete t;
    WriteLog(mtWrn, "Český překlad knihovny Qt nebyl nalezen ve složce " + folder.toStdString() +
                        "; dialogy knihovny zůstanou anglicky.");
    return false;
  }
  QCoreApplication::installTranslator(t);
  installed.Catalogue = t;
  return true;
}

void RemoveQtTranslation() {
  TQtCzech& installed = Installed();
  for (QPointer<QTranslator>* t : {&installed.Catalogue, &installed.Fallback})
    if (QTranslator* p = *t) {
      QCoreApplication::removeTranslator(p);
      delete p;
    }
  delete installed.FileDialogs.data();
  if (installed.LocaleSet) QLocale::setDefault(installed.OldLocale);
  installed.LocaleSet = false;
}

std::string EngineErrorCzechText(int Code) {
  for (const auto& e : EngineErrors)
    if (e.Code == Code) return e.Czech;
  return {};
}

std::string EngineErrorsInCzech(const std::string& Text) {
  std::string s = Text;
  for (const auto& e : EngineErrors) {
    if (s.find(e.English) == std::string::npos) continue;
    ReplaceAll(s, "(" + std::to_string(e.Code) + ": " + e.English + ")", std::string("(") + e.Czech + ")");
    ReplaceAll(s, e.English, e.Czech);
  }
  return s;
}

}  // namespace korvi
