#pragma once
// The report engine: lays a template out on pages over the records of its data source. Every
// text object's expressions are read once; a record's values are put in as texts. The records
// are counted first, which gives each page its records and the page count ("[TotalPages]");
// a page is laid out from its records when it is asked for.

#include <cstdint>
#include <functional>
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

// What lays a prepared report's pages out when they are asked for (the engine's own).
class TReportLayout;

// A prepared report. Its pages are laid out when they are asked for: the preview asks for those
// it shows, printing and the exports walk them in order. Only the last few pages asked for are
// kept; a page asked for again is laid out again from its records.
class TPreparedReport {
public:
  std::string Title;
  double PageWidth = 210, PageHeight = 297;
  // The captions of the master data's columns, left to right (pictures are no column): the header
  // of the table exports (CSV).
  std::vector<std::string> Header;
  // The last pictures decoded for drawing: a picture repeated on the rows or pages is decoded once.
  mutable std::shared_ptr<TReportImageCache> Images;

  int PageCount() const;
  // The page (0-based), laid out now unless it is among the last ones asked for; an empty page
  // outside the report, or when its records cannot be read (LastError says why).
  std::shared_ptr<const TReportPage> Page(int Index) const;
  // The master data's values of each record in turn, left to right as Header names them (what the
  // table exports write); false with a Czech reason when the records cannot be read.
  bool ReadRows(const std::function<void(std::vector<std::string>&&)>& Row, std::string& Error) const;
  std::vector<std::vector<std::string>> Rows() const;
  // Why the last page could not be laid out (empty while every page could).
  std::string LastError() const;

  // While a walk lives, the report reads its records on from the last page it laid out instead
  // of from the first record, and the list's cursor comes back to its record when the walk ends:
  // printing and the exports walk the pages in order within one.
  class TWalk {
  public:
    explicit TWalk(const TPreparedReport& Report);
    ~TWalk();
    TWalk(const TWalk&) = delete;
    TWalk& operator=(const TWalk&) = delete;

  private:
    std::shared_ptr<TReportLayout> FLayout;
  };

private:
  friend class TReportEngine;
  // A report laid out whole (PrepareAll) keeps its pages and rows here.
  std::vector<std::shared_ptr<const TReportPage>> FPages;
  std::vector<std::vector<std::string>> FRows;
  // A report laid out as asked (Prepare) has its layout instead.
  std::shared_ptr<TReportLayout> FLayout;
};

class TReportEngine {
public:
  TReportEngine(const TReportTemplate& Template, const TReportArgs& Args);
  ~TReportEngine();
  // The template as laid out (with the list's columns when its data band asks for them).
  const TReportTemplate& Template() const { return FTemplate; }
  // Reads the texts and counts the records (under the process control: a long list shows its
  // progress and may be stopped), which gives every page its records; the pages themselves are
  // laid out when asked for. False with a Czech reason when the data cannot be read. The prepared
  // report refers to the engine's template and arguments: both must outlive it.
  bool Prepare(TPreparedReport& Report, std::string& Error);
  // Lays every page out at once and keeps them, as the engine did before pages were laid out as
  // asked for: what the lazy layout must equal, page by page.
  bool PrepareAll(TPreparedReport& Report, std::string& Error);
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
