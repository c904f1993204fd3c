#include "appserver/server/S_AppRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "rtl/PrivateFile.h"
#include "rtl/SysUtils.h"

namespace korvi {

const char* const AppRecordDataDatabase = "DATA";
const char* const AppRecordSettingsDatabase = "NASTAVENI";

namespace {

// The items of a comma list, each without the blanks around it.
std::vector<std::string> CommaItems(const std::string& aText) {
  std::vector<std::string> items = SplitString(aText, ",");
  for (std::string& item : items) item = Trim(item);
  return items;
}

// A database is named as the server's [databases] and the clients' sessions name it.
bool DatabaseName(const std::string& aName) {
  if (aName.empty() || aName.size() > 63) return false;
  for (unsigned char c : aName)
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  return true;
}

// A layer kind's sign: three letters (GRF, PAR, RAS ...).
bool LayerSign(const std::string& aSign) {
  if (aSign.size() != 3) return false;
  for (unsigned char c : aSign)
    if (!std::isalpha(c)) return false;
  return true;
}

}  // namespace

TAppRecordSettings DefaultAppRecordSettings() {
  TAppRecordSettings r;
  for (const char* m : {"Archive", "Documents", "Locks", "FastReport", "AutoCreate", "Themes", "LabelThemes", "SQLQuery",
                        "Codebook", "Template", "ReportGrf", "ExportShp"})
    r.Modules.set(AppModuleOfName(m));
  r.Modules.set(AppModuleOfName("DbHistory"));  // a record's history (the vector layer's "Historie databáze")
  r.Modules.set(AppModuleOfName("ExportDGN"));  // the export of the active file into a design file
  r.Modules.set(AppModuleOfName("ExportGrf"));  // the export of objects into another application file
  r.Modules.set(AppModuleOfName("ImportGrf"));  // the complete import of another application file
  r.Modules.set(AppModuleOfName("ExternalDb"));  // the external databases of reference drawings
  // The reminders and the documentation archive beside the documents; the archive keeps its list of
  // stores ("PelmoInfo") in the settings database, apart from the application's data.
  r.Title = "Korvi";
  r.Modules.set(AppModuleOfName("REM"));
  r.Modules.set(AppModuleOfName("Pelmo"));
  r.ModuleDatabases[AppModuleOfName("Pelmo")] = AppRecordSettingsDatabase;
  r.Modules.set(AppModuleOfName("ImportDgn"));  // the import of a design file into the active file
  r.Modules.set(AppModuleOfName("ImportShp"));  // the import of a shapefile into the active file
  r.Modules.set(AppModuleOfName("ImportPointArray"));  // the import of a point-field text file
  // Street view and panorama: the imagery of a clicked street in the desktop's browser, once an
  // administrator has set the services' addresses (and the street view's key). The street view
  // counts its uses in the settings database, with the other tables of the whole application.
  r.Modules.set(AppModuleOfName("StreetView"));
  r.Modules.set(AppModuleOfName("Panorama"));
  // The street network's register: its lists and finding, and the editing of its records.
  r.Modules.set(AppModuleOfName("StnEdit"));
  // The road network's records and their editing (the edit right decides who may change them).
  r.Modules.set(AppModuleOfName("RdnEdit"));
  r.ModuleDatabases[AppModuleOfName("StreetView")] = AppRecordSettingsDatabase;
  // The operating and capital events ("WCE"): their firms, prices and history live beside the
  // graphic files, so the module needs no database of its own. With it the greenery declares its
  // event and maintenance levels, and the maintenance records, the price update and the transfer
  // of performed maintenance into the events history show under "Oblasti údržby".
  r.Modules.set(AppModuleOfName("WCE"));
  // Rights per area of influence: an object inside an area whose right the user lacks is refused
  // by the vector layer; with no areas drawn nothing is refused.
  r.Modules.set(AppModuleOfName("SectorRights"));
  // The asset register of map objects and the company register; the companies' table lives in
  // the data database beside the graphic files, so the company module needs no database either.
  r.Modules.set(AppModuleOfName("PE"));
  r.Modules.set(AppModuleOfName("Company"));
  // The cadastre register beside the parcels: the parcels found by number, kept in selections that
  // are stored by name, and the vector layer's selection of objects by the selected parcels. Its
  // tables live in the parcel layer's database, so the module needs no database of its own.
  r.Modules.set(AppModuleOfName("ISKN"));
  // The greenery's own command of the point-field import.
  r.Variables["ImportBodPole"] = "true";
  // The map-sheet grid and the raster images need no module: their layers draw once their tables
  // (the base sheets, the attached tile pyramids) are there. Nor does the WMS layer, which asks
  // nothing until the user connects a service. The map base draws the pile tables its list
  // "DigInfo" names, an empty list until an administrator attaches files. The construction
  // actions' layer draws what the DGN import (module "ImportDgn", on above) brought in; the
  // reference drawings' layer, what its files dialog attaches; the shared graphic files' layer,
  // the sharings of the sharing table (none until one is defined); the shared application files' layer,
  // the files of other applications attached to it (none at first). The street network's layer
  // keeps the register of streets, laps and crossings in the application's data database. The
  // water, green areas, territory outline, cadastral areas, regions, districts, municipalities
  // and city districts draw their pile tables once these are written; until then they show
  // nothing. So do the road network, the address points, the lighting devices and the parcels.
  // The video passport draws the laps of the manager a user makes active, none until one is
  // created.
  r.Layers = "GRF,DIG,MSH,RAS,WMS,DSP,REF,SGF,SAP,STN,RDN,VID,WTR,GRN,CNT,CAD,REG,TWS,VLG,DST,SEC,ADR,LGT,PAR";
  r.GrfDatabase = AppRecordDataDatabase;
  r.CfgDatabase = AppRecordSettingsDatabase;
  r.ModuleDatabases[amCodebook] = AppRecordSettingsDatabase;
  r.ModuleDatabases[amTemplate] = AppRecordSettingsDatabase;
  return r;
}

bool ReadAppRecordLine(const std::string& aKey, const std::string& aValue, TAppRecordSettings& aRecord,
                       std::string& aError) {
  aError.clear();
  if (aKey == "modules") {
    TAppModuleSet set;
    for (const std::string& name : CommaItems(aValue)) {
      if (name.empty() || IsFurtherAppModuleName(name)) continue;
      const TAppModule m = AppModuleOfName(name);
      if (m == amNone) {
        aError = "neznámý aplikační modul " + name;
        return false;
      }
      set.set(m);
    }
    aRecord.Modules = set;
    return true;
  }
  if (aKey == "layers") {
    std::string text;
    for (const std::string& sign : CommaItems(aValue)) {
      if (sign.empty()) continue;
      if (!LayerSign(sign)) {
        aError = "neplatné označení druhu vrstvy " + sign;
        return false;
      }
      text += (text.empty() ? "" : ",") + AnsiUpperCase(sign);
    }
    aRecord.Layers = text;
    return true;
  }
  auto database = [&](std::string& aTarget) {
    if (!aValue.empty() && !DatabaseName(aValue)) {
      aError = "neplatné jméno databáze " + aValue;
      return false;
    }
    aTarget = aValue;
    return true;
  };
  if (aKey == "grf-database") return database(aRecord.GrfDatabase);
  if (aKey == "cfg-database") return database(aRecord.CfgDatabase);
  if (aKey.rfind("database.", 0) == 0) {
    const TAppModule m = AppModuleOfName(aKey.substr(9));
    if (m == amNone || !AppModuleHasProxy(m)) {
      aError = "modul " + aKey.substr(9) + " nemá vlastní databázi";
      return false;
    }
    return database(aRecord.ModuleDatabases[m]);
  }
  if (aKey == "working-area") {
    TMapRectF rect;
    if (!aValue.empty() && !ParseWorkingRect(aValue, rect)) {
      aError = "pracovní oblast musí být Y1;X1;Y2;X2 v metrech";
      return false;
    }
    aRecord.WorkingArea = aValue;
    return true;
  }
  if (aKey == "title") {
    // One line of the caption: nothing a window manager or the log would take for a break.
    const std::string title = Trim(aValue);
    bool plain = !title.empty() && title.size() <= 200;
    for (unsigned char c : title)
      if (c < 0x20 || c == 0x7F) plain = false;
    if (!plain) {
      aError = "název aplikace musí být neprázdný text na jednom řádku (nejvýše 200 bajtů)";
      return false;
    }
    aRecord.Title = title;
    return true;
  }
  if (aKey.rfind("variable.", 0) == 0) {
    const std::string name = aKey.substr(9);
    bool plain = !name.empty();
    for (unsigned char c : name)
      if (!std::isalnum(c) && c != '_') plain = false;
    if (!plain) {
      aError = "neplatné jméno proměnné aplikace " + aKey;
      return false;
    }
    // The working area has a key of its own, checked as a rectangle.
    if (name == "WorkingRect") {
      aError = "pracovní oblast se zadává klíčem working-area";
      return false;
    }
    aRecord.Variables[name] = aValue;
    return true;
  }
  if (aKey.rfind("shared-application.", 0) == 0) {
    // The identifier becomes a library's file name on the clients: a plain name only.
    const std::string ident = aKey.substr(19);
    bool plain = !ident.empty() && ident.size() <= 32;
    for (unsigned char c : ident)
      if (!std::isalnum(c) && c != '_') plain = false;
    if (!plain) {
      aError = "neplatný identifikátor sdílené aplikace " + ident;
      return false;
    }
    const std::size_t semi = aValue.find(';');
    const std::string db = Trim(aValue.substr(0, semi));
    const std::string title = semi == std::string::npos ? ident : Trim(aValue.substr(semi + 1));
    if (!DatabaseName(db)) {
      aError = "neplatné jméno databáze sdílené aplikace " + db;
      return false;
    }
    for (auto& a : aRecord.SharedApps)
      if (SameText(a.Ident, ident)) {
        a = {ident, db, title};
        return true;
      }
    aRecord.SharedApps.push_back({ident, db, title});
    return true;
  }
  aError = "neznámé nastavení " + aKey;
  return false;
}

std::string AppRecordSectionText(const TAppRecordSettings& aRecord) {
  std::string modules;
  for (int m = 1; m < AppModuleCount; ++m)
    if (aRecord.Modules.test(m)) modules += (modules.empty() ? "" : ",") + AppModuleName(static_cast<TAppModule>(m));
  std::string text =
      "# The application record the clients read: the only place where an application module is\n"
      "# switched on.\n"
      "[application]\n"
      "# Application modules (names joined by \",\").\n"
      "modules=" + modules + "\n"
      "# Map layer kinds (signs joined by \",\").\n"
      "layers=" + aRecord.Layers + "\n"
      "# The databases of the application files, of the configuration and of the modules' tables.\n"
      "grf-database=" + aRecord.GrfDatabase + "\n"
      "cfg-database=" + aRecord.CfgDatabase + "\n";
  for (int m = 1; m < AppModuleCount; ++m)
    if (AppModuleHasProxy(static_cast<TAppModule>(m)) && !aRecord.ModuleDatabases[m].empty())
      text += "database." + AppModuleName(static_cast<TAppModule>(m)) + "=" + aRecord.ModuleDatabases[m] + "\n";
  text +=
      "# The map's working area: Y1;X1;Y2;X2 in metres (empty: the whole country).\n"
      "working-area=" + aRecord.WorkingArea + "\n";
  if (!aRecord.Title.empty())
    text += "# The application's title: the main window's caption and the login dialog's.\n"
            "title=" + aRecord.Title + "\n";
  if (!aRecord.Variables.empty()) text += "# Application variables the application's modules read.\n";
  for (const auto& [name, value] : aRecord.Variables) text += "variable." + name + "=" + value + "\n";
  if (!aRecord.SharedApps.empty())
    text += "# Other applications of this server whose graphic files may be shown: database;title.\n";
  for (const auto& a : aRecord.SharedApps)
    text += "shared-application." + a.Ident + "=" + a.GrfDatabase + ";" + a.Title + "\n";
  return text;
}

void ApplyAppRecord(const TAppRecordSettings& aRecord, TApplicationData& aApp) {
  for (int m = 1; m < AppModuleCount; ++m) {
    const auto module = static_cast<TAppModule>(m);
    aApp.SetEnabledAppModule(module, aRecord.Modules.test(m));
    if (AppModuleHasProxy(module)) aApp.SetAppModuleProxy(module, aRecord.ModuleDatabases[m]);
  }
  aApp.SetEnabledLayersText(aRecord.Layers);
  aApp.SetGrfProxy(aRecord.GrfDatabase);
  aApp.SetCfgDbName(aRecord.CfgDatabase);
  for (const auto& [name, value] : aRecord.Variables) aApp.SetAppVar(name, value);
  aApp.SetAppVar("WorkingRect", aRecord.WorkingArea);
}

bool LoadOrCreateAppRecordFile(const std::string& aFile, TAppRecordSettings& aRecord, std::string& aError) {
  aError.clear();
  std::string text;
  switch (ReadPrivateFile(aFile, 1 << 20, text)) {
    case TPrivateFileRead::Ok:
      break;
    case TPrivateFileRead::Missing: {
      aRecord = DefaultAppRecordSettings();
      const int fd = ::open(aFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        aError = "Soubor aplikace nelze vytvořit: " + aFile;
        return false;
      }
      text = AppRecordSectionText(aRecord);
      const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      if (!ok) {
        ::unlink(aFile.c_str());
        aError = "Soubor aplikace nelze zapsat: " + aFile;
      }
      return ok;
    }
    case TPrivateFileRead::CannotOpen:
    case TPrivateFileRead::CannotRead:
      aError = "Soubor aplikace nelze otevřít: " + aFile;
      return false;
    case TPrivateFileRead::NotPrivate:
    case TPrivateFileRead::TooLarge:
      aError = "Soubor aplikace smí číst a měnit jen vlastník (práva 0600): " + aFile;
      return false;
  }
  TAppRecordSettings r;
  std::istringstream in(text);
  std::string line;
  bool inSection = false;
  for (int no = 1; std::getline(in, line); ++no) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line == "[application]") {
      inSection = true;
      continue;
    }
    const std::size_t eq = line.find('=');
    std::string why;
    if (!inSection || eq == std::string::npos) {
      why = "řádek nepatří do oddílu [application]";
    } else {
      ReadAppRecordLine(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), r, why);
    }
    if (!why.empty()) {
      aError = "Chybná hodnota na řádku " + std::to_string(no) + " souboru aplikace " + aFile + ": " + why;
      return false;
    }
  }
  aRecord = r;
  return true;
}

}  // namespace korvi
