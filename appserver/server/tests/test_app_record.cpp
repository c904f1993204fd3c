// The application record as the server's administrator sets it: the lines of its section, the
// file the in-process server keeps, and what a client reads of it over the record's XML.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "appserver/accounts/T_Accounts.h"
#include "appserver/server/S_AppRecord.h"
#include "appserver/server/S_AppServer.h"

using namespace korvi;

namespace {

class AppRecordFile : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvi-apprecord-XXXXXX";
    FFolder = mkdtemp(tmpl);
    FFile = FFolder + "/korvi-app.ini";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(FFolder, ec);
  }
  void Write(const std::string& aText, mode_t aMode = 0600) {
    std::ofstream(FFile) << aText;
    ::chmod(FFile.c_str(), aMode);
  }
  std::string FFolder, FFile;
};

TEST(AppRecordLines, EachKeyTakesWhatItCanHoldAndRefusesTheRest) {
  struct Case {
    const char* Key;
    const char* Value;
    bool Ok;
    const char* Why;  // a part of the reason of a refusal
  };
  const Case cases[] = {
      {"modules", "Archive, codebook,Template", true, ""},
      {"modules", "", true, ""},
      // The further names of the sets' text form are taken and switch nothing on.
      {"modules", "Archive,Nmea,Location", true, ""},
      {"modules", "Archive,Kouzla", false, "Kouzla"},
      {"layers", "grf,PAR", true, ""},
      {"layers", "GRF,ŠUM", false, "ŠUM"},
      {"grf-database", "DATA_2", true, ""},
      {"grf-database", "../jinam", false, "../jinam"},
      {"cfg-database", "", true, ""},
      {"database.Codebook", "CISELNIKY", true, ""},
      {"database.Archive", "ARCHIV", false, "Archive"},
      {"database.Nic", "X", false, "Nic"},
      {"working-area", "700000;1000000;800000.5;1100000", true, ""},
      {"working-area", "800000;1000000;700000;1100000", false, "Y1;X1;Y2;X2"},
      {"working-area", "1,5;2;3;4", false, "Y1;X1;Y2;X2"},
      {"variable.ImportBodPole", "true", true, ""},
      {"variable.Bod Pole", "true", false, "Bod Pole"},
      {"variable.", "x", false, "variable."},
      {"variable.WorkingRect", "1;2;3;4", false, "working-area"},
      {"archive", "on", false, "archive"},
      {"shared-application.ZELEN", "ZELDATA;Zeleň města", true, ""},
      {"shared-application.ZELEN", "ZELDATA", true, ""},
      // The identifier names a library file on the clients, the database a folder.
      {"shared-application.../x", "ZELDATA", false, "../x"},
      {"shared-application.", "ZELDATA", false, "sdílené aplikace"},
      {"shared-application.ZELEN", "../jinam;Zeleň", false, "../jinam"},
      {"shared-application.ZELEN", ";Zeleň", false, "databáze"},
      // The main window's caption: one line of text.
      {"title", " Zeleň města Brna ", true, ""},
      {"title", "", false, "název aplikace"},
      {"title", "Zeleň\nmodules=Archive", false, "název aplikace"},
      {"title", "Zeleň\x1b]0;jinak\x07", false, "název aplikace"},
  };
  for (const Case& c : cases) {
    TAppRecordSettings r;
    std::string why;
    EXPECT_EQ(ReadAppRecordLine(c.Key, c.Value, r, why), c.Ok) << c.Key << "=" << c.Value;
    if (c.Ok)
      EXPECT_TRUE(why.empty()) << why;
    else
      EXPECT_NE(why.find(c.Why), std::string::npos) << c.Key << "=" << c.Value << ": " << why;
  }
  TAppRecordSettings r;
  std::string why;
  ASSERT_TRUE(ReadAppRecordLine("modules", "Archive, codebook,Nmea", r, why));
  EXPECT_TRUE(r.Modules.test(amArchive));
  EXPECT_TRUE(r.Modules.test(amCodebook));
  EXPECT_EQ(r.Modules.count(), 2u);
  ASSERT_TRUE(ReadAppRecordLine("layers", "grf,par", r, why));
  EXPECT_EQ(r.Layers, "GRF,PAR");
  // An application named twice keeps its last line; the title defaults to the identifier; the
  // section written back reads the same.
  ASSERT_TRUE(ReadAppRecordLine("shared-application.ZELEN", "Z1;Stará", r, why));
  ASSERT_TRUE(ReadAppRecordLine("shared-application.zelen", "Z2;Zeleň města", r, why));
  ASSERT_TRUE(ReadAppRecordLine("shared-application.VODA", "VODA", r, why));
  ASSERT_EQ(r.SharedApps.size(), 2u);
  EXPECT_EQ(r.SharedApps[0].GrfDatabase, "Z2");
  EXPECT_EQ(r.SharedApps[0].Title, "Zeleň města");
  EXPECT_EQ(r.SharedApps[1].Title, "VODA");
  ASSERT_TRUE(ReadAppRecordLine("title", " Zeleň města ", r, why));
  EXPECT_EQ(r.Title, "Zeleň města");
  TAppRecordSettings back;
  std::istringstream in(AppRecordSectionText(r));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line[0] == '[') continue;
    const std::size_t eq = line.find('=');
    ASSERT_TRUE(ReadAppRecordLine(line.substr(0, eq), line.substr(eq + 1), back, why)) << line << ": " << why;
  }
  ASSERT_EQ(back.SharedApps.size(), 2u);
  EXPECT_EQ(back.SharedApps[0].Ident, "zelen");
  EXPECT_EQ(back.SharedApps[0].Title, "Zeleň města");
  EXPECT_EQ(back.Title, "Zeleň města");
  // A section without a title writes none (the server keeps its own default).
  EXPECT_EQ(AppRecordSectionText(TAppRecordSettings{}).find("title="), std::string::npos);
}

TEST_F(AppRecordFile, TheFirstStartWritesTheDefaultsPrivatelyAndTheNextReadsThemBack) {
  TAppRecordSettings r;
  std::string why;
  ASSERT_TRUE(LoadOrCreateAppRecordFile(FFile, r, why)) << why;
  struct stat st{};
  ASSERT_EQ(::stat(FFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const TAppRecordSettings d = DefaultAppRecordSettings();
  EXPECT_EQ(r.Modules, d.Modules);
  // The variables come back as the defaults wrote them (the greenery's point-field import on).
  EXPECT_EQ(r.Variables, d.Variables);
  EXPECT_EQ(r.Variables.at("ImportBodPole"), "true");
  EXPECT_EQ(r.Title, "Korvi");
  for (TAppModule m : {amArchive, amCodebook, amTemplate}) EXPECT_TRUE(r.Modules.test(m)) << int(m);
  EXPECT_TRUE(r.Modules.test(AppModuleOfName("WCE")));  // the operating and capital events
  EXPECT_TRUE(r.Modules.test(AppModuleOfName("SectorRights")));  // the rights per area of influence
  // The asset register and the company register; the companies' table needs no database of its
  // own, so the module names none and its tables go to the data database.
  for (const char* m : {"PE", "Company"}) EXPECT_TRUE(r.Modules.test(AppModuleOfName(m))) << m;
  EXPECT_TRUE(r.ModuleDatabases[AppModuleOfName("Company")].empty());
  // The reference drawings' external databases and imports.
  for (const char* m : {"ExternalDb", "ImportGrf", "ImportShp", "ImportDgn"})
    EXPECT_TRUE(r.Modules.test(AppModuleOfName(m))) << m;
  EXPECT_FALSE(r.Modules.test(amSynchronization));
  // The vector layer, the map base, the map-sheet grid, the raster images and WMS, which no module
  // gates, the construction actions, which the DGN import fills, the reference drawings, the
  // shared graphic files, the street network's register, the road network, the video passport
  // and the parcels.
  EXPECT_EQ(r.Layers, "GRF,DIG,MSH,RAS,WMS,DSP,REF,SGF,SAP,STN,RDN,VID,WTR,GRN,CNT,CAD,REG,TWS,VLG,DST,SEC,ADR,LGT,PAR");
  // The editing of both networks' records.
  for (const char* m : {"StnEdit", "RdnEdit"}) EXPECT_TRUE(r.Modules.test(AppModuleOfName(m))) << m;
  EXPECT_TRUE(r.Modules.test(AppModuleOfName("ImportDgn")));

  // The administrator switches the archive off and names another map database.
  std::ifstream in(FFile);
  std::stringstream text;
  text << in.rdbuf();
  std::string changed = text.str();
  const std::size_t at = changed.find("modules=Archive,");
  ASSERT_NE(at, std::string::npos) << changed;
  changed.erase(at + 8, 8);
  const std::size_t grf = changed.find("grf-database=DATA");
  ASSERT_NE(grf, std::string::npos);
  changed.replace(grf, 17, "grf-database=MESTO");
  Write(changed);
  TAppRecordSettings again;
  ASSERT_TRUE(LoadOrCreateAppRecordFile(FFile, again, why)) << why;
  EXPECT_FALSE(again.Modules.test(amArchive));
  EXPECT_TRUE(again.Modules.test(amCodebook));
  EXPECT_EQ(again.GrfDatabase, "MESTO");
  EXPECT_EQ(again.ModuleDatabases[amTemplate], AppRecordSettingsDatabase);
}

TEST_F(AppRecordFile, AFileOthersMayReadOrABadLineStopsWithTheFileAndTheLine) {
  TAppRecordSettings r;
  std::string why;
  Write("[application]\nmodules=Archive\n", 0644);
  EXPECT_FALSE(LoadOrCreateAppRecordFile(FFile, r, why));
  EXPECT_NE(why.find("0600"), std::string::npos) << why;
  EXPECT_NE(why.find(FFile), std::string::npos) << why;

  Write("# comment\n[application]\nmodules=Archive\nmodul=Locks\n");
  EXPECT_FALSE(LoadOrCreateAppRecordFile(FFile, r, why));
  EXPECT_NE(why.find("řádku 4"), std::string::npos) << why;
  EXPECT_NE(why.find("modul"), std::string::npos) << why;

  Write("modules=Archive\n");
  EXPECT_FALSE(LoadOrCreateAppRecordFile(FFile, r, why));
  EXPECT_NE(why.find("řádku 1"), std::string::npos) << why;

  // A link in the file's place is never followed (nor replaced by the defaults).
  std::filesystem::remove(FFile);
  std::filesystem::create_symlink(FFolder + "/elsewhere.ini", FFile);
  EXPECT_FALSE(LoadOrCreateAppRecordFile(FFile, r, why));
  EXPECT_FALSE(std::filesystem::exists(FFolder + "/elsewhere.ini"));
}

// What the client reads is what the section says: the server puts it into the record whose XML
// the log-in hands out, and nothing else is switched on.
TEST(AppRecordServed, TheClientReadsTheModulesDatabasesAndWorkingAreaOfTheSection) {
  TAppRecordSettings r;
  std::string why;
  for (auto [k, v] : {std::pair{"modules", "Archive,Template,FastReport"}, {"layers", "GRF"},
                      {"grf-database", "MESTO"}, {"cfg-database", "CFG"}, {"database.Template", "SABLONY"},
                      {"working-area", "700000;1000000;800000;1100000"}, {"variable.ImportBodPole", "true"}})
    ASSERT_TRUE(ReadAppRecordLine(k, v, r, why)) << k << ": " << why;
  TMemoryAccountStore store;
  TAppServerSettings s;
  s.Record = r;
  TAppServer server(s, store);
  TApplicationData client;
  ASSERT_TRUE(client.LoadDocumentText(server.App().DocumentText()));
  EXPECT_TRUE(client.GetEnabledAppModule(amArchive));
  EXPECT_TRUE(client.GetEnabledAppModule(amTemplate));
  EXPECT_TRUE(client.GetEnabledAppModule(13));
  EXPECT_FALSE(client.GetEnabledAppModule(amCodebook));
  EXPECT_EQ(client.EnabledAppModules().count(), 3u);
  EXPECT_EQ(client.EnabledLayersText(), "GRF");
  EXPECT_EQ(client.GrfProxy(), "MESTO");
  EXPECT_EQ(client.CfgDbName(), "CFG");
  EXPECT_EQ(client.GetAppModuleProxy(amTemplate), "SABLONY");
  // A module without a database of its own works in the map's.
  EXPECT_EQ(client.GetAppModuleProxy(amCodebook), "MESTO");
  EXPECT_EQ(client.GetAppVar("WorkingRect"), "700000;1000000;800000;1100000");
  EXPECT_EQ(client.GetAppVar("ImportBodPole"), "true");

  // No title in the section: the server's own (korvi-server gives the identifier).
  EXPECT_EQ(client.AppTitle(), s.AppTitle);

  // A server whose settings give no record offers nothing.
  TAppServer bare(TAppServerSettings{}, store);
  TApplicationData none;
  ASSERT_TRUE(none.LoadDocumentText(bare.App().DocumentText()));
  EXPECT_TRUE(none.EnabledAppModules().none());

  // The section's title is what the clients show, and what the look-up of the application answers.
  ASSERT_TRUE(ReadAppRecordLine("title", "Zeleň města", s.Record, why));
  s.AppName = "KORVI";
  s.AppTitle = "KORVI";
  TAppServer titled(s, store);
  TApplicationData named;
  ASSERT_TRUE(named.LoadDocumentText(titled.App().DocumentText()));
  EXPECT_EQ(named.AppTitle(), "Zeleň města");
}

}  // namespace
