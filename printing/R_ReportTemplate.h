#pragma once
// A report template: the page (size and margins in millimetres) and its bands in the order they
// are laid out: the title on the first page, the page header and footer on every page, the master
// data band once per record of a data source, the summary after the last record. A band holds
// text objects placed in millimetres within it, with their font, frame and alignment; their texts
// hold expressions (printing/R_ReportExpr.h).
//
// Stored as our own XML: <report title=".."><page width= height= left= top= right= bottom=/>
// <band kind="title|pageheader|masterdata|pagefooter|summary" height= [datasource=] [autocolumns="1"]>
// <text name= left= top= width= height= font= size= bold= italic= underline= align= wrap= frame= text=/>
// <picture name= left= top= width= height= frame= text=/> </band></report>; a master data band may
// have columns= (tiles side by side). The reader refuses what the layout could not lay out (a band taller than the
// page, an object outside its band, a text whose expressions do not read) with a Czech reason.

#include <string>
#include <vector>

namespace korvi {

enum TReportBandKind { rbTitle, rbPageHeader, rbMasterData, rbPageFooter, rbSummary };
constexpr int ReportBandKindCount = rbSummary + 1;
// The stored key ("title", ...) and the Czech caption of a band kind.
const char* ReportBandKey(TReportBandKind Kind);
const char* ReportBandCaption(TReportBandKind Kind);

enum TReportAlign { raLeft, raCenter, raRight };
// Frame lines of a text object, as bits.
constexpr int rfLeft = 1, rfTop = 2, rfRight = 4, rfBottom = 8, rfAll = 15;

struct TReportFont {
  std::string Name = "DejaVu Sans";
  double Size = 10;  // points
  bool Bold = false, Italic = false, Underline = false;
  bool operator==(const TReportFont&) const = default;
};

// A text object, or a picture object (Picture): its text's value is then the image's bytes (a
// picture or BLOB field of a data source, or a function of the application), drawn fitted into
// its box with its proportions kept.
struct TReportText {
  std::string Name;
  double Left = 0, Top = 0, Width = 30, Height = 5;  // millimetres within the band
  std::string Text;
  TReportFont Font;
  TReportAlign Align = raLeft;
  bool WordWrap = false;
  int Frame = 0;
  bool Picture = false;
  // The list's columns of a list wider than the page are laid out in groups, each printed on pages
  // of its own after the group before: the group of the object (-1 on every page). Not stored.
  int ColumnPage = -1;
  bool operator==(const TReportText&) const = default;
};

struct TReportBand {
  TReportBandKind Kind = rbMasterData;
  double Height = 6;
  std::string DataSource;    // of a master data band: the data source's name ("Data" is the main one)
  bool AutoColumns = false;  // a master data band that lays out the list's columns itself
  std::vector<TReportText> Objects;
  // A master data band of tiles: this many records side by side, each in its share of the width.
  int Columns = 1;
  bool operator==(const TReportBand&) const = default;
};

struct TReportTemplate {
  std::string Title;
  double PageWidth = 210, PageHeight = 297;
  double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
  std::vector<TReportBand> Bands;
  bool operator==(const TReportTemplate&) const = default;

  double ContentWidth() const { return PageWidth - MarginLeft - MarginRight; }
  double ContentHeight() const { return PageHeight - MarginTop - MarginBottom; }
  // The first band of a kind, or none.
  const TReportBand* Band(TReportBandKind Kind) const;
  TReportBand* Band(TReportBandKind Kind);
};

// The main data source's name in expressions ("[Data.Name]").
inline constexpr const char* ReportMainDataSource = "Data";
// Limits the reader keeps.
constexpr int ReportMaxBands = 64;
constexpr int ReportMaxObjects = 4096;
constexpr int ReportMaxColumns = 16;

std::string ReportTemplateToXml(const TReportTemplate& Template);
// False with the reason in Error; Template is then empty.
bool ReportTemplateFromXml(const std::string& Xml, TReportTemplate& Template, std::string& Error);
// Checks what the reader checks; the designer checks before it saves.
bool CheckReportTemplate(const TReportTemplate& Template, std::string& Error);

}  // namespace korvi
