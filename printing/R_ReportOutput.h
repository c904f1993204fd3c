#pragma once
// A prepared report on paper and in files: pages drawn with QPainter (the preview, the printer,
// PDF), and the exports to PDF, CSV, HTML and plain text. RTF, DOCX and XLSX are refused.

#include <QString>

#include <string>

#include "dbaccess/tables/I_ReportHost.h"
#include "printing/R_ReportEngine.h"

class QPainter;
class QPrinter;

class QIODevice;

namespace korvi {

// UTF-8 text for Qt.
inline QString QText(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Draws one page (0-based) with PxPerMm device pixels per millimetre from the painter's origin.
void DrawReportPage(QPainter& Painter, const TPreparedReport& Report, int Page, double PxPerMm);
// How many pictures the output decoded since the program started (for tests).
int ReportImageDecodes();
// Prints every page (or From..To, 1-based, when the printer says so) in order, under the process
// control; false with the reason when the user stops it (the printer's job is then cancelled and a
// PDF file it was writing removed) or a page's records cannot be read.
bool PrintReport(const TPreparedReport& Report, QPrinter& Printer, std::string* Error = nullptr);

// The Czech name, the file filter and the extension of an export type.
const char* ReportExportName(TReportExportType Type);
const char* ReportExportFilter(TReportExportType Type);
const char* ReportExportExtension(TReportExportType Type);
// The file name an export offers for a report's title: the title with the characters a file name
// cannot hold ('/', '\\', control characters) made blanks, no leading dot, "sestava" for none,
// and the type's extension.
std::string ReportExportSuggestedName(const std::string& Title, TReportExportType Type);
bool ReportExportSupported(TReportExportType Type);

// The report in the format as bytes; false with a Czech reason (an unsupported format says so, a
// stop of the user too: the pages and rows are walked under the process control).
bool ExportReport(const TPreparedReport& Report, TReportExportType Type, std::string& Bytes, std::string& Error);
// The same into a device, a PDF page by page as it is drawn (a long list's document is never held
// whole in memory).
bool ExportReportDevice(const TPreparedReport& Report, TReportExportType Type, QIODevice& Device, std::string& Error);
// The same into a file ("Soubor … nelze zapsat." when it cannot be written); the file is there
// only when it is written whole.
bool ExportReportFile(const TPreparedReport& Report, TReportExportType Type, const std::string& FileName,
                      std::string& Error);

// CSV of the master data rows: a header of the columns' captions, ";" between fields, a field
// with ";", a quote or a line break in double quotes (quotes doubled), lines ended by CR LF.
std::string ReportCsv(const TPreparedReport& Report);
// Reads such a text back into lines of fields.
std::vector<std::vector<std::string>> ReadReportCsv(const std::string& Text);

}  // namespace korvi
