#pragma once
// The application record a server serves, as its administrator sets it: the section
// "[application]" of korvi-server's settings file (korvi-server --app), or the file of the same
// form that the in-process server of the embedded default keeps beside its data folder. It is the
// one place where an application module is switched on: the clients only read the record.
//
//   [application]
//   modules=Archive,Documents,...      the application modules the clients may use (their names)
//   layers=GRF                         the map layer kinds (their signs)
//   grf-database=DATA                  the database of the vector layer's application files
//   cfg-database=NASTAVENI             the configuration database
//   database.Codebook=NASTAVENI        the database of a module that keeps tables of its own
//   working-area=Y1;X1;Y2;X2           the map's working area in metres (empty: the country)
//   title=Korvi                        the application's title: the main window's caption and
//                                      the login dialog's (absent: the server's own default)
//   shared-application.ZELEN=ZELEN;Zeleň   another application on the same server whose graphic
//                                      files this one may show: its database and its title

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "appserver/client/asmAppData.h"

namespace korvi {

struct TAppRecordSettings {
  TAppModuleSet Modules;
  std::string Layers;
  std::string GrfDatabase;
  std::string CfgDatabase;
  std::array<std::string, AppModuleCount> ModuleDatabases;
  std::string WorkingArea;
  // The application's title as the clients show it; empty leaves the server's own default (the
  // application's identifier on korvi-server, "Korvi" in-process).
  std::string Title;
  // Application variables the modules read ("ImportBodPole"), by name.
  std::map<std::string, std::string> Variables;
  // The other applications of the same server, as the server's administrator names them: what
  // the lookups of applications answer besides the server's own. They are the server's own
  // settings, never a part of the record the clients are handed.
  struct TSharedApp {
    std::string Ident;
    std::string GrfDatabase;
    std::string Title;
  };
  std::vector<TSharedApp> SharedApps;
};

// What a new installation serves: every module whose commands the program carries (the change
// archive, documents, locks, reports, automatic creation, style and label themes, SQL queries,
// code books and templates), the vector layer on the database "DATA", and the configuration, the
// code books and the templates in "NASTAVENI".
TAppRecordSettings DefaultAppRecordSettings();
// The databases the default record names (for a server that must offer them by name).
extern const char* const AppRecordDataDatabase;      // "DATA"
extern const char* const AppRecordSettingsDatabase;  // "NASTAVENI"

// Takes one line of the section; false with the reason in aError for a key the record does not
// know or a value it cannot hold (an unknown module, a layer sign that is no sign, a database
// name that is no name, a working area that is no rectangle).
bool ReadAppRecordLine(const std::string& aKey, const std::string& aValue, TAppRecordSettings& aRecord,
                       std::string& aError);
// The section as it is written into a settings file: its heading, a comment per key and the keys.
std::string AppRecordSectionText(const TAppRecordSettings& aRecord);
// Puts the record into the application record the server hands out.
void ApplyAppRecord(const TAppRecordSettings& aRecord, TApplicationData& aApp);

// The in-process server's own file of the section: read when it is there (it must be its owner's
// alone, mode 0600, and hold the section only), written with the defaults when it is not. False
// with a Czech reason that names the file (and the line) otherwise.
bool LoadOrCreateAppRecordFile(const std::string& aFile, TAppRecordSettings& aRecord, std::string& aError);

}  // namespace korvi
