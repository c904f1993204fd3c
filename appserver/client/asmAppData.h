#pragma once
// The application record the server keeps for every application it serves: whether it is
// active, its titles, its configuration database, the application modules it may use and their
// databases, and the values the client reads beside them (owner, locality, variables). It travels
// as an XML document (request 4102).

#include <array>
#include <bitset>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "base/T_Xml.h"
#include "rtl/StringList.h"

namespace korvi {

// The application modules (0 amNone ... 36 amPanorama); a set holds the values 0 to 39.
using TAppModule = std::uint8_t;
constexpr TAppModule amNone = 0, amArchive = 1, amSynchronization = 22, amCodebook = 30, amTemplate = 34,
                     amCommonUserInfo = 35, amPanorama = 36;
constexpr int AppModuleCount = 37;
using TAppModuleSet = std::bitset<40>;

// The text name of a module (empty for amNone or a value past the table) and its Czech caption.
const std::string& AppModuleName(TAppModule aModule);
const std::string& AppModuleCaption(TAppModule aModule);
// The module of a text name (ignoring case), amNone for a name that is none.
TAppModule AppModuleOfName(const std::string& aName);
// Whether the name is one of the ten further names the sets' text form writes after the modules.
bool IsFurtherAppModuleName(const std::string& aName);
// Whether a module has a database of its own in the record.
bool AppModuleHasProxy(TAppModule aModule);
// Names of the members in value order followed by the ten further names; empty for the empty set.
std::string AppModuleSetToStr(const TAppModuleSet& aSet);
// Members whose names are items of the comma list (ignoring case, not trimmed).
TAppModuleSet StrToAppModuleSet(const std::string& aText);

// The application variable "WorkingRect" ("Y1;X1;Y2;X2" in metres, "." decimals) as a rectangle
// with positive extent inside the coordinates a map point holds; false for anything else.
bool ParseWorkingRect(const std::string& Text, TMapRectF& Rect);

enum TAppVersionKind { avkAsc = 0, avkApp = 1, avkPsc = 2, avkPap = 3 };
struct TAppVersionEntry {
  TVersion Version;
  bool Test = true;
  bool AutoUpdate = true;
};

class TApplicationData {
public:
  bool Active();
  void SetActive(bool v);
  std::string AppTitle();
  void SetAppTitle(const std::string& v);
  std::string WndTitle();
  void SetWndTitle(const std::string& v);
  std::string DefaultAppTableName();
  void SetDefaultAppTableName(const std::string& v);
  std::string CfgDbName();
  void SetCfgDbName(const std::string& v);
  std::string AppVersionInfo();
  void SetAppVersionInfo(const std::string& v);
  bool GetEnabledAppModule(TAppModule m);
  void SetEnabledAppModule(TAppModule m, bool v);
  TAppModuleSet EnabledAppModules();
  // The module's database; the vector layer's database when the module has none of its own.
  std::string GetAppModuleProxy(TAppModule m);
  void SetAppModuleProxy(TAppModule m, const std::string& v);
  // The database of the vector layer (the "Dat" group).
  std::string GrfProxy();
  void SetGrfProxy(const std::string& v);
  // The signs of the layer kinds the application offers, joined by ",".
  std::string EnabledLayersText();
  void SetEnabledLayersText(const std::string& v);
  TAppVersionEntry GetAppVersion(TAppVersionKind k);
  void SetAppVersion(TAppVersionKind k, const TAppVersionEntry& v);
  std::uint32_t AppOwner();
  std::string AppOwnerName();
  std::string LocalityName();
  std::string AppName();
  std::string GetAppVar(const std::string& aName);
  std::string AppVars();
  void SetOwner(std::uint32_t aOwner, const std::string& aName);
  void SetLocalityName(const std::string& v);
  void SetAppName(const std::string& v);
  void SetAppVar(const std::string& aName, const std::string& aValue);

  void SaveToXml(const Ref<IXmlNode>& aNode);
  void LoadFromXml(const Ref<IXmlNode>& aNode);
  // The whole record as a document's text (what request 4102 answers) and back; false for a
  // text that is no XML document.
  std::string DocumentText();
  bool LoadDocumentText(const std::string& aText);

private:
  std::recursive_mutex FLock;
  bool FActive = true;
  std::string FAppVersionInfo, FAppTitle, FWndTitle, FDefaultAppTableName, FCfgDbName, FEnabledLayers;
  TDateTime FAppBuildTime = 0, FAppLastConnectTime = 0, FNextUploadTime = 0;
  TAppModuleSet FEnabledAppModules;
  std::array<std::string, AppModuleCount> FAppModulesProxy;
  std::string FGrfProxy;
  std::array<TAppVersionEntry, 4> FAppVersion;
  std::uint32_t FAppOwner = 0;
  std::string FAppOwnerName, FLocalityName, FAppName;
  TStringList FAppVars;
};

}  // namespace korvi
