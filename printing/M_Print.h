#pragma once
// The print manager of the central registry ("Print"): the settings with which a map situation is
// printed ("Modes\Print", the page "Režimy\Tisk"), the clipboard formats of the mask and report
// designers, the definition of the older report templates' table "ReportTemplates" (whose editor
// says that kind is not supported) and the program's report host.

#include <cstdint>
#include <string>

#include "config/I_CfgServices.h"
#include "dbaccess/T_JIV.h"
#include "dbaccess/tables/I_ReportHost.h"

class QWidget;

namespace korvi {

// How a map situation is drawn for print.
struct TPrintCfgRec {
  std::uint32_t BackgroundColor = 0xFFFFFFFFu;  // ARGB
  std::uint32_t ErrorColor = 0xFFFF0000u;
  std::uint32_t ConflictColor = 0xFFFF00FFu;
  bool ResolveConflict = true;  // labels that would overlap are moved apart
  bool Saturated = false;       // colours at full saturation
  bool Monochrome = false;
  std::int32_t RenderQuality = 1;  // 0 draft, 1 normal, 2 best
  double PixelZoom = 1.0;          // the size of raster pictures against the screen
  double PointZoom = 1.0;          // the size of point symbols and texts against the map
  bool Border = true;              // a frame around the printed map
  double BorderWidth = 0.5;        // millimetres
  bool Tiles = false;              // a map larger than the paper is printed on several sheets
  double TileOverlap = 10;         // millimetres the sheets share
  bool Title = true;               // a title line over the map: the file and the date
  bool operator==(const TPrintCfgRec&) const = default;
};

// Ranges the settings are held to.
constexpr double PrintZoomMin = 0.1, PrintZoomMax = 10;
constexpr double PrintBorderMax = 10, PrintOverlapMax = 100;

// The clipboard formats of the designers' components.
inline constexpr const char* MaskComponentsFormat = "Qeld mask components";
inline constexpr const char* ReportComponentsFormat = "Qeld report components";

// The older kind of report templates: its table in the configuration database.
inline constexpr const char* ReportTemplatesTable = "ReportTemplates";
TjivFields ReportTemplatesFields();
TjivIndices ReportTemplatesIndices();
TjivTableInfo ReportTemplatesTableInfo();

class IPrintMgr : public virtual ICfgParticipant {
public:
  virtual const TPrintCfgRec& Cfg() const = 0;
  virtual void SetCfg(const TPrintCfgRec& Value) = 0;
  // The report host the lists use.
  virtual Ref<IReportHost> ReportHost() = 0;
};

class TPrintMgr : public virtual IPrintMgr, public virtual TInterfacedObject {
public:
  TPrintMgr();
  const TPrintCfgRec& Cfg() const override { return FCfg; }
  void SetCfg(const TPrintCfgRec& Value) override;
  Ref<IReportHost> ReportHost() override { return FHost; }
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override;
  static void ConfigurationActivated(ICfgUniFrame* UniFrame);

private:
  TPrintCfgRec FCfg;
  Ref<IReportHost> FHost;
};

// The editor of the older report templates of a group: that kind is not supported, it says so and
// answers false.
class TReportTemplateEditDlg {
public:
  static bool Execute(const std::string& GroupName, const std::string& GroupTitle, QWidget* Parent = nullptr);
  static constexpr const char* Unsupported =
      "Šablony tiskových sestav staršího typu (.pts) tento program nepodporuje. Použijte šablony tiskových sestav "
      "v nabídce seznamu.";
};

struct TMapPrintSettings;
// The print mode's settings of the print manager's.
TMapPrintSettings MapPrintSettingsOf(const TPrintCfgRec& C);

// Puts the print manager's report host where the lists find it and its settings where the print
// mode reads them (the program calls it once).
void InstallPrinting(const Ref<IPrintMgr>& Mgr);

}  // namespace korvi
