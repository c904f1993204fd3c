#include "ui/R_CommLib.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "base/R_Log.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Res.h"

namespace korvi {

namespace {

struct TFontMap {
  const char* Name;     // the font of the original platform
  const char* Family;   // its free counterpart
  const char* Files[4]; // the counterpart's files, loaded when fontconfig does not know them
};

const char* const DejaVuDir = "/usr/share/fonts/truetype/dejavu/";
const char* const LiberationDir = "/usr/share/fonts/truetype/liberation2/";

const TFontMap FontMaps[] = {
    {"Tahoma", "DejaVu Sans", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"Verdana", "DejaVu Sans", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"MS Sans Serif", "Liberation Sans", {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"}},
    {"Microsoft Sans Serif", "Liberation Sans", {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"}},
    {"Arial", "Liberation Sans", {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"}},
    {"Arial CE", "Liberation Sans", {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"}},
    {"Times New Roman", "Liberation Serif", {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf", "LiberationSerif-BoldItalic.ttf"}},
    {"Courier New", "Liberation Mono", {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf", "LiberationMono-BoldItalic.ttf"}},
};

// Fonts loaded for this run and the names mapped onto other families.
std::vector<int>& RunFontIds() {
  static std::vector<int> ids;
  return ids;
}
std::set<std::string>& MappedNames() {
  static std::set<std::string> names;
  return names;
}

// The font database's families, read once and kept: every form asks for its font as it is made,
// and the database builds the whole list at each call (about twelve million instructions a form).
// Fonts are added and removed only in this unit, and each change drops the copy.
std::mutex& FamiliesLock() {
  static std::mutex m;
  return m;
}
std::optional<QStringList>& KeptFamilies() {
  static std::optional<QStringList> families;
  return families;
}
void DropKeptFamilies() {
  std::lock_guard<std::mutex> l(FamiliesLock());
  KeptFamilies().reset();
}

bool HasFamily(const QString& family) {
  std::lock_guard<std::mutex> l(FamiliesLock());
  if (!KeptFamilies()) {
    QStringList families = QFontDatabase::families();
    // Before the application object exists the database answers nothing: that is not kept.
    if (families.isEmpty()) return false;
    KeptFamilies() = std::move(families);
  }
  return KeptFamilies()->contains(family, Qt::CaseInsensitive);
}

// The comma text of a list: items with a blank, comma or double quote in double quotes.
std::string CommaText(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ",";
    if (item.find_first_of(" ,\"") != std::string::npos)
      out += "\"" + StringReplaceAll(item, "\"", "\"\"") + "\"";
    else
      out += item;
  }
  return out;
}

// Loads a font's files from the resources for this run; the family Qt gives them.
bool InstallRunFont(const std::string& Name, const std::vector<std::string>& Files) {
  QString family;
  for (const auto& file : Files) {
    std::string bytes;
    if (!LoadResourceBytes("TTF_" + UpperCase(file), RT_RCDATA, bytes) || bytes.empty()) return false;
    int id = QFontDatabase::addApplicationFontFromData(QByteArray::fromStdString(bytes));
    DropKeptFamilies();
    if (id < 0) return false;
    RunFontIds().push_back(id);
    QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (family.isEmpty() && !families.isEmpty()) family = families.first();
  }
  if (family.isEmpty()) return false;
  if (family.compare(QString::fromStdString(Name), Qt::CaseInsensitive) != 0) {
    QFont::insertSubstitution(QString::fromStdString(Name), family);
    MappedNames().insert(Name);
  }
  return true;
}

}  // namespace

TVersion ExpectedCommLibraryVersion() {
  TVersion v;
  v.Make(0, 3);
  return v;
}

bool CheckCommLibraryVersion(TVersion Version) {
  const TVersion e = ExpectedCommLibraryVersion();
  // The library's version is named first: "the library is newer (R) than the application (E)".
  const char* newer = "Dynamická knihovna %s je novější verze (%d.%d) než spouštěná aplikace (%d.%d)!";
  const char* older = "Dynamická knihovna %s je starší verze (%d.%d) než spouštěná aplikace (%d.%d)!";
  const TVarRecs args{std::string(CommLibraryName), int(Version.Major), int(Version.Minor), int(e.Major), int(e.Minor)};
  if (Version.Major != e.Major) {
    MessageError(Version.Major > e.Major ? newer : older, args);
    return false;
  }
  if (Version.Minor > e.Minor)
    MessageWarning(newer, args);
  else if (Version.Minor < e.Minor)
    MessageWarning(older, args);
  return true;
}

bool FontInstalled(const std::string& Name) {
  if (Name.empty()) return false;
  QString family = QString::fromStdString(Name);
  if (HasFamily(family)) return true;
  if (MappedNames().count(Name)) return true;
  for (const QString& s : QFont::substitutes(family))
    if (HasFamily(s)) return true;
  return false;
}

std::vector<std::string> MapPlatformFonts(const std::vector<std::string>& Names) {
  std::vector<std::string> mapped;
  for (const auto& name : Names) {
    if (FontInstalled(name)) continue;
    for (const auto& m : FontMaps) {
      if (!SameText(name, m.Name)) continue;
      QString family = QString::fromUtf8(m.Family);
      if (!HasFamily(family)) {
        const char* dir = family.startsWith("DejaVu") ? DejaVuDir : LiberationDir;
        for (const char* file : m.Files) {
          int id = QFontDatabase::addApplicationFont(QString::fromUtf8(dir) + file);
          DropKeptFamilies();
          if (id >= 0) RunFontIds().push_back(id);
        }
      }
      if (HasFamily(family)) {
        QFont::insertSubstitution(QString::fromStdString(name), family);
        MappedNames().insert(name);
        mapped.push_back(name);
      }
      break;
    }
  }
  return mapped;
}

bool InstallRequiredFonts(const std::string& Names) {
  try {
    std::vector<std::string> wanted;
    for (const auto& n : SplitString(Names, ",")) {
      std::string t = Trim(n);
      if (!t.empty()) wanted.push_back(t);
    }
    MapPlatformFonts(wanted);
    std::vector<std::string> missing;
    for (const auto& n : wanted)
      if (!FontInstalled(n)) missing.push_back(n);
    if (missing.empty()) return true;

    if (!MessageQuestion("Aplikace vyžaduje pro své spuštění instalaci následujících písem :<BR>"
                         "<font color=clNavy><b>%s</b></font><BR>Přejete si písma nainstalovat ?",
                         {CommaText(missing)}))
      return false;

    // The font table: one line per font, name=file,file,...
    std::map<std::string, std::vector<std::string>> table;
    std::string text;
    if (LoadResourceBytes("TTF_TABLE", RT_RCDATA, text)) {
      for (auto line : SplitString(StringReplaceAll(text, "\r", ""), "\n")) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::vector<std::string> files;
        for (const auto& f : SplitString(line.substr(eq + 1), ",")) {
          std::string t = Trim(f);
          if (!t.empty()) files.push_back(t);
        }
        table[UpperCase(Trim(line.substr(0, eq)))] = files;
      }
    }
    std::string failed;
    for (const auto& name : missing) {
      auto it = table.find(UpperCase(name));
      bool ok = it != table.end() && !it->second.empty();
      if (ok) {
        for (const auto& file : it->second) {
          std::string path;
          if (FindResourceModule("TTF_" + UpperCase(file), RT_RCDATA, path) == TResourceModule::rmNone) ok = false;
        }
      }
      if (!ok) failed += name + ", ";
    }
    if (!failed.empty()) {
      failed.resize(failed.size() - 2);
      MessageError("Některá požadovaná písma (<font color=clNavy><b>%s</b></font>) nejsou dostupná a nelze je proto "
                   "nainstalovat.<BR><BR>Vyžádejte si aktuální verzi knihovny QeldComm3.dll.",
                   {failed});
      return false;
    }
    bool all = true;
    for (const auto& name : missing) {
      if (!InstallRunFont(name, table[UpperCase(name)])) {
        all = false;
        break;
      }
    }
    if (all)
      MessageInfo("Písma byla úspěšně nainstalována.");
    else
      MessageError("Instalace písma nemohla být v důsledku neočekávané chyby úspěšně dokončena !");
    return all;
  } catch (const std::exception&) {
    return false;
  }
}

void FreeRunFonts() {
  for (int id : RunFontIds()) QFontDatabase::removeApplicationFont(id);
  RunFontIds().clear();
  DropKeptFamilies();
  for (const auto& name : MappedNames()) QFont::removeSubstitutions(QString::fromStdString(name));
  MappedNames().clear();
}

}  // namespace korvi
