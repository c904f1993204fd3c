#pragma once
// The print mode "Tisk" (TOmPrint) and its toolbar (TtbPrint): the print area shown on the map as a
// frame for a chosen paper, orientation and scale, moved by dragging and turned with the map, split
// into overlapping sheets when the settings print by tiles; its preview and its print through the
// print dialog (a printer or a PDF file).
//
// The map of a sheet is drawn by the map canvas on the printer's own device at the printer's
// resolution: the layers of the window's draw order with the print target, then the decorations of
// the paint manager (grid, north rose, scale bar). The mode has no drawing of the map of its own;
// it adds only the sheet's title line and the frame around the map.
//
// The area (its centre, scale, paper, orientation and sheets) is the mode's setting of the user
// ("OperatingModes\TOmPrint"); nothing of it goes into a graphic file.

#include <QRectF>

#include <functional>
#include <string>
#include <vector>

#include "mapview/MapGUIToolBar.h"
#include "modes/T_OperatingMode.h"

class QComboBox;
class QPagedPaintDevice;
class QPainter;
class QSpinBox;
class QAction;

namespace korvi {

// How a map is drawn for print: the print manager's settings of the page "Režimy\Tisk".
struct TMapPrintSettings {
  TARGB BackgroundColor = 0xFFFFFFFFu;
  TARGB ErrorColor = 0xFFFF0000u;
  TARGB ConflictColor = 0xFFFF00FFu;
  bool ResolveConflict = true;
  bool Saturated = false;
  bool Monochrome = false;
  int RenderQuality = 1;  // 0 draft, 1 normal, 2 best
  double PixelZoom = 1.0;
  double PointZoom = 1.0;
  bool Border = true;       // the frame around the printed map
  double BorderWidth = 0.5;  // mm
  bool Tiles = false;       // an area larger than the paper prints on several sheets
  double TileOverlap = 10;  // mm the neighbouring sheets share
  bool Title = true;        // the title line: the file and the date
};

// Where the mode reads the print settings (the print manager installs it); without one the
// defaults above hold.
void SetMapPrintSettingsSource(std::function<TMapPrintSettings()> Source);
TMapPrintSettings MapPrintSettings();
// The name of the file the title line gives (the program installs it); empty leaves it out.
void SetMapPrintFileNameSource(std::function<std::string()> Source);
// The name of the file the user works in (the vector layer installs it while it is active): when
// it gives a name, the title line takes it instead of the file name source's.
void SetMapPrintActiveFileSource(std::function<std::string()> Source);

// The papers offered, in the order of the toolbar's list: width and height in millimetres
// (portrait).
struct TPrintPaper {
  const char* Caption;
  double Width, Height;
};
const std::vector<TPrintPaper>& PrintPapers();
constexpr int PrintPaperA4 = 1;
// The scales of the toolbar's list.
const std::vector<double>& PrintScales();

constexpr double PrintMarginMm = 10;  // around the page's content
constexpr double PrintTitleMm = 8;    // the title line's height with its gap
constexpr int PrintSheetsMax = 10;    // sheets along one side

// What is printed: the centre of the whole area, its scale, the map's rotation (radians, as the
// map window's projection has it), the paper and the sheets along each side.
struct TPrintArea {
  TMapCoordF Origin;
  double Scale = 500;
  float Rotation = 0;
  int Paper = PrintPaperA4;
  bool Landscape = true;
  int Columns = 1, Rows = 1;
  bool operator==(const TPrintArea&) const = default;
};

// One sheet of the area: its column and row and the map point at the centre of its map.
struct TPrintSheet {
  int Column = 0, Row = 0;
  TMapCoordF Centre;
};

// The print of an area with the settings: the geometry of its sheets on the map and on the page,
// and their painting.
class TMapPrintJob {
public:
  TMapPrintJob(const TPrintArea& Area, const TMapPrintSettings& Settings, int WinID, std::string Title);

  const TPrintArea& Area() const { return FArea; }
  const TMapPrintSettings& Settings() const { return FSettings; }
  // The page as oriented, in millimetres.
  double PageWidth() const;
  double PageHeight() const;
  // The map's place on the page (millimetres from the page's top left corner) and the title's.
  QRectF MapRectMm() const;
  QRectF TitleRectMm() const;
  // The map of one sheet and of the whole area in map metres (along the page's width and height).
  double SheetMapWidth() const;
  double SheetMapHeight() const;
  double AreaMapWidth() const;
  double AreaMapHeight() const;
  // The sheets row by row, each row left to right.
  std::vector<TPrintSheet> Sheets() const;
  // The contour of the whole area and of a sheet's map on the map (closed: five points).
  TDynCoordFArray AreaContour() const;
  TDynCoordFArray SheetContour(const TPrintSheet& Sheet) const;
  // The text of the title line: the file (when known) and the date.
  const std::string& Title() const { return FTitle; }

  // Paints one sheet onto a painter whose device is the whole page at Dpi pixels per inch, its top
  // left corner at the device's origin.
  void PaintSheet(QPainter& Painter, const TPrintSheet& Sheet, double Dpi) const;
  // Every sheet, a page each, onto a printer or PDF writer laid out for this job (full page, no
  // margins); false when the device does not open.
  bool Print(QPagedPaintDevice& Device) const;
  // Sets the device's page: the paper, its orientation, no margins.
  void SetUpDevice(QPagedPaintDevice& Device) const;

private:
  // The map point at a place of the area given in millimetres from its top left corner.
  TMapCoordF AreaPoint(double XMm, double YMm) const;
  double OverlapMm() const;

  TPrintArea FArea;
  TMapPrintSettings FSettings;
  int FWinID;
  std::string FTitle;
};

// The title line of a print made now: the file's name and today's date.
std::string MapPrintTitle();

class TOmPrint : public TOperatingMode {
public:
  TOmPrint(TOperatingModeType ModeType, TDBAction Action);

  const TPrintArea& Area() const { return FArea; }
  // A new area (scale, paper, sheets ...): the frame is painted again.
  void SetArea(const TPrintArea& Value);
  // The area centred on the active window's view.
  void CentreOnView();
  // The job of the area on the active window (its number and rotation).
  TMapPrintJob Job() const;
  // The preview of the sheets, and the print through the print dialog.
  void Preview();
  void PrintWithDialog();

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SignalActivate(bool Started) override;
  void SignalDeactivate(bool Finished) override;
  bool CanAccept() override { return true; }
  bool CanClear() override { return true; }
  // Enter prints through the print dialog (the dispatcher then ends the mode).
  void Accept() override;
  void Clear() override { CentreOnView(); }
  bool IsActiveRect() override { return true; }
  TMapRectF ActiveRect(float Angle) override;
  void PointingDeviceDown(IMapWindow* W, const TMapCoordF& P, bool Shift) override;
  void PointingDeviceMove(IMapWindow* W, const TMapCoordF& P, bool Shift) override;
  void PointingDeviceUp(IMapWindow* W, const TMapCoordF& P, bool Shift) override;
  void WindowPaint(IMapWindow* W, const Ref<IMapCanvas>& MC) override;

  // The hook that runs the print dialog (tests answer it); by default Qt's print dialog.
  std::function<bool(QPagedPaintDevice&)> RunPrintDialog;

private:
  TPrintArea FArea;
  bool FActive = false;
  bool FDragging = false;
  bool FHasOrigin = false;
  TMapCoordF FDragStart, FDragOrigin;
};

class TtbPrint : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TtbPrint";
  explicit TtbPrint(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;

  QAction* Action(const std::string& Name) const;
  QComboBox* ScaleBox() const { return FScale; }
  QComboBox* PaperBox() const { return FPaper; }
  QSpinBox* ColumnsBox() const { return FColumns; }
  QSpinBox* RowsBox() const { return FRows; }

  void A_PrintExecute();

protected:
  void DoOnCreate() override;

private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint);
  TOmPrint* Mode() const;
  void ApplyScaleText();
  void ApplyControls();

  std::vector<std::pair<std::string, QAction*>> FActions;
  QComboBox* FScale = nullptr;
  QComboBox* FPaper = nullptr;
  QSpinBox* FColumns = nullptr;
  QSpinBox* FRows = nullptr;
  bool FUpdating = false;
  bool FShownByMode = false;
};

// Registers the print mode (24, "TOmPrint") with the dispatcher.
void RegisterPrintMode(IMapOMD& Omd);

}  // namespace korvi
