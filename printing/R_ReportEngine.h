#pragma once
// The report engine: lays a template out on pages over the records of its data source. Every
// text object's expressions are read once; a record's values are put in as texts. The page
// count ("[TotalPages]") is put in after the last page is laid out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/tables/I_ReportHost.h"
#include "printing/R_ReportTemplate.h"

namespace korvi {

// Where a prepared report keeps the bytes of its pictures once they pass its memory budget: an
// unnamed temporary file, gone with the last picture that refers to it.
class TReportPictureSpool;

// The bytes of one picture of a prepared report, held once however many items show it: in memory,
// or in the report's spool file, read back whenever the picture is drawn.
class TReportPictureBytes {
public:
  explicit TReportPictureBytes(std::string Bytes) : FBytes(std::move(Bytes)), FSize(FBytes.size()) {}
  TReportPictureBytes(std::shared_ptr<TReportPictureSpool> Spool, std::uint64_t Offset, std::size_t Size)
      : FSpool(std::move(Spool)), FOffset(Offset), FSize(Size) {}
  std::size_t Size() const { return FSize; }
  bool InMemory() const { return !FSpool; }
  // The bytes (empty when the spool file cannot give them back).
  std::string Read() const;

private:
  std::string FBytes;
  std::shared_ptr<TReportPictureSpool> FSpool;
  std::uint64_t FOffset = 0;
  std::size_t FSize = 0;
};

// One text placed on a page, in millimetres from the page's top left corner.
struct TReportItem {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Text;
  const TReportText* Object = nullptr;  // its font, alignment and frame (the engine's template)
  TReportBandKind Band = rbMasterData;
  // A picture object's item: its image's bytes (none: an empty box), shared by every item of the
  // report that shows the same bytes; Text stays empty.
  bool Picture = false;
  std::shared_ptr<const TReportPictureBytes> Bytes;
  std::string PictureBytes() const { return Bytes ? Bytes->Read() : std::string(); }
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
  // The bytes of its pictures a prepared report keeps in memory; the further pictures go into its
  // spool file (and stay in memory only when no temporary file can be made).
  static constexpr std::size_t DefaultPictureMemory = 16u << 20;
  void SetPictureMemory(std::size_t Bytes) { FPictureMemory = Bytes; }

private:
  void ExpandAutoColumns();

  TReportTemplate FTemplate;
  const TReportArgs& FArgs;
  std::size_t FPictureMemory = DefaultPictureMemory;
};

// The variables every report knows besides the caller's: "Page", "TotalPages", "Line" (the
// record's number), "Date", "Time", "Title".
bool IsReportBuiltInVariable(const std::string& Name);

}  // namespace korvi
