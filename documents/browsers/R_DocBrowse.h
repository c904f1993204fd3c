#pragma once
// What the two document browsers share: the change-archive step around a command, the heads read
// from and written to the rows of their lists, the texts of document-type sets and of number
// lists in statements and filters, and the clipboard's offer of documents.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "dbaccess/I_JIV.h"

class QMimeData;

namespace korvi {

// One step of the change archive from its start to its end, also when the command fails with an
// exception.
class TDocArchiveStep {
public:
  TDocArchiveStep(const std::string& Caption, const std::string& DatabaseName);
  ~TDocArchiveStep();
  TDocArchiveStep(const TDocArchiveStep&) = delete;
  TDocArchiveStep& operator=(const TDocArchiveStep&) = delete;

private:
  bool FStarted = false;
};

// The head of a row of a store's heads table, or of a list table of the same fields.
TDocumentSiteRec HeadFromRecord(IjivDataSource& Source, const void* Rec);
void HeadToRecord(IjivDataSource& Source, void* Rec, const TDocumentSiteRec& Head);

// The member numbers of a type set in ascending order joined by "," ("1,5").
std::string DocTypeNumbers(std::uint16_t Types);
// The plural names of the member types joined by ", ".
std::string DocTypePluralNames(std::uint16_t Types);
// Numbers joined by ",".
std::string JoinNumbers(const std::vector<std::int32_t>& Numbers);
// A text as an SQL literal: in apostrophes, each apostrophe doubled.
std::string SqlTextLiteral(const std::string& Text);

// The clipboard's format names: the store browser's documents and the link browser's links.
extern const char* const DocumentsClipFormat;      // "QELD documents"
extern const char* const DocumentLinksClipFormat;  // "QELD document links 2"
// The format the desktop's file managers put files on the clipboard in.
extern const char* const FileListClipFormat;       // "text/uri-list"
// Whether the clipboard offers documents a browser can paste: either browser's format, files, or
// a text beginning with "http://" or "https://".
bool ClipboardHoldsDocuments();
// The local files a drop or a paste brings: its list of files read by DroppedFileNames.
std::vector<std::string> DroppedFiles(const QMimeData& Data);

// The JPEG quality of the user's settings ("Komprese formátu JPG"), 85 without them.
int SettingsJpegQuality();
// The content of an internet link with the value of its "URL" line (name compared without regard
// to case) replaced, or, without one, with such a line added; the other lines and their ends stay.
std::string WithUrlValue(const std::string& Content, const std::string& Url);

}  // namespace korvi
