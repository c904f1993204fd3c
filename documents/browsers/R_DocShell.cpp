#include "documents/browsers/R_DocShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QUrl>

#include "ui/R_Msg.h"

namespace korvi {

namespace {

// Types whose opening runs code: programs of every platform, scripts of the usual interpreters
// and desktop entries (which name a command). A type derived from one of them is refused too.
const char* const RefusedMimeTypes[] = {
    "application/x-executable",        "application/x-pie-executable",   "application/x-sharedlib",
    "application/x-elf",               "application/x-object",           "application/x-core",
    "application/x-msdownload",        "application/x-ms-dos-executable", "application/x-msdos-program",
    "application/vnd.microsoft.portable-executable", "application/x-ms-shortcut",
    "application/x-shellscript",       "application/x-csh",              "text/x-python",
    "text/x-python3",                  "application/x-perl",             "application/x-ruby",
    "application/x-php",               "application/javascript",         "text/javascript",
    "application/x-java-archive",      "application/x-java-jnlp-file",   "application/x-desktop",
    "application/x-bat",               "application/x-msi",              "application/x-executable-script",
    "text/x-tcl",                      "application/x-tcl",              "text/x-lua",
    "application/x-appimage",          "application/vnd.flatpak.ref",    "application/x-shar",
};

bool Refused(const QMimeType& Type) {
  for (const char* name : RefusedMimeTypes)
    if (Type.inherits(QString::fromLatin1(name))) return true;
  return false;
}

QMimeType TypeOf(const std::string& FileName) {
  static const QMimeDatabase db;
  return db.mimeTypeForFile(QString::fromStdString(FileName), QMimeDatabase::MatchDefault);
}

}  // namespace

TDocOpenVerdict DocumentOpenVerdict(const std::string& FileName) {
  const QMimeDatabase db;
  const QString name = QString::fromStdString(FileName);
  // Both the name's and the content's type are looked at: a script named ".txt" is still a script
  // by its first line, and a program named ".jpg" by its header.
  const QMimeType byContent = db.mimeTypeForFile(name, QMimeDatabase::MatchContent);
  const QMimeType byName = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  const QMimeType both = TypeOf(FileName);
  if (Refused(byContent) || Refused(byName) || Refused(both)) return TDocOpenVerdict::Refuse;
  // An executable file of any type would be run by some desktops.
  if (QFileInfo(name).isExecutable()) return TDocOpenVerdict::Refuse;
  if (both.isDefault() || !both.isValid()) return TDocOpenVerdict::Ask;
  return TDocOpenVerdict::Open;
}

std::string DocumentMimeType(const std::string& FileName) { return TypeOf(FileName).name().toStdString(); }

bool WebAddressAllowed(const std::string& Address) {
  const QUrl url(QString::fromStdString(Address), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

std::function<bool(const std::string&)>& DesktopOpenFileHook() {
  static std::function<bool(const std::string&)> hook = [](const std::string& FileName) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FileName)));
  };
  return hook;
}

std::function<bool(const std::string&)>& DesktopOpenUrlHook() {
  static std::function<bool(const std::string&)> hook = [](const std::string& Address) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(Address), QUrl::StrictMode));
  };
  return hook;
}

bool OpenDocumentFile(const std::string& FileName, std::string& Why,
                      const std::function<bool(const std::string&)>& Ask) {
  Why.clear();
  switch (DocumentOpenVerdict(FileName)) {
    case TDocOpenVerdict::Refuse:
      Why = "Dokument typu " + DocumentMimeType(FileName) + " je spustitelný program nebo skript, neotevře se.";
      return false;
    case TDocOpenVerdict::Ask: {
      const std::string q = "Typ dokumentu " + QFileInfo(QString::fromStdString(FileName)).fileName().toStdString() +
                            " není znám. Otevřít jej v externím programu?";
      if (!(Ask ? Ask(q) : MessageQuestion(q))) {
        Why = "Otevření dokumentu neznámého typu odmítnuto.";
        return false;
      }
      break;
    }
    case TDocOpenVerdict::Open:
      break;
  }
  const auto& open = DesktopOpenFileHook();
  if (!open || !open(FileName)) {
    Why = "Chyba při spuštění prohlížeče dokumentu!";
    return false;
  }
  return true;
}

bool OpenWebAddress(const std::string& Address, std::string& Why) {
  Why.clear();
  if (!WebAddressAllowed(Address)) {
    Why = "Adresu " + Address + " nelze otevřít: povoleny jsou jen adresy http a https.";
    return false;
  }
  const auto& open = DesktopOpenUrlHook();
  if (!open || !open(Address)) {
    Why = "Chyba při spuštění prohlížeče dokumentu!";
    return false;
  }
  return true;
}

}  // namespace korvi
