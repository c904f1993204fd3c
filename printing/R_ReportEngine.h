#pragma once
// The report engine: lays a template out on pages over the records of its data source. Every
// text object's expressions are read once; a record's values are put in as texts. The page
// count ("[TotalPages]") is put in after the last page is laid out.

#include <memory>
#include <string>
#include <vector>

#include "dbaccess/tables/I_ReportHost.h"
#include "printing/R_ReportTemplate.h"

namespace korvi {

// One text placed on a page, in millimetres from the page's top left corner.
struct TReportItem {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Text;
  const TReportText* Object = nullptr;  // its font, alignment and frame (the engine's template)
  TReportBandKind Band = rbMasterData;
  // A picture object's item: its image's bytes (none: an empty box), shared by every item of the
  // report that shows the same bytes; Text stays empty.
  bool Picture = false;
  std::shared_ptr<const std::string> Bytes;
  const std::string& PictureBytes() const {
    static const std::string none;
    return Bytes ? *Bytes : none;
  }
};

// The decoded pictures of a prepared report while it is drawn (the output's own).
struct TReportImageCache;

struct TReportPage {
  std::vector<TReportItem> Items;
};

struct TPreparedReport {
  std::string Title;
  double PageWidth = 210, PageHeight = 297;
  std::vector<TReportPage> Pages;
  // The master data rows as texts, left to right, with the captions of their columns: what the
  // table exports (CSV) write. Pictures are no column.
  std::vector<std::string> Header;
  std::vector<std::vector<std::string>> Rows;
  // The last pictures decoded for drawing: a picture repeated on the rows or pages is decoded once.
  mutable std::shared_ptr<TReportImageCache> Images;
};

class TReportEngine {
public:
  TReportEngine(const TReportTemplate& Template, const TReportArgs& Args);
  // The template as laid out (with the list's columns when its data band asks for them).
  const TReportTemplate& Template() const { return FTemplate; }
  // False with a Czech reason when the data cannot be read. The prepared report refers to the
  // engine's template: the engine must outlive it.
  bool Prepare(TPreparedReport& Report, std::string& Error);

private:
  void ExpandAutoColumns();

  TReportTemplate FTemplate;
  const TReportArgs& FArgs;
};

// The variables every report knows besides the caller's: "Page", "TotalPages", "Line" (the
// record's number), "Date", "Time", "Title".
bool IsReportBuiltInVariable(const std::string& Name);

}  // namespace korvi
