#pragma once
// CSV export of a data source or of what a record browser shows, in the system's CSV dialect:
// text in the ANSI code page without a byte-order mark, a header line and a line per record,
// each ended by CR LF, values separated by ";", a value holding ";" enclosed in double quotes,
// every double quote of a value replaced by two apostrophes, line breaks of texts as "¶", and
// numbers with the decimal separator of the user's (Czech) settings. Both exports report to the
// shared progress and can be interrupted.

#include <string>

#include "dbaccess/I_JIV.h"

namespace korvi {

class TjivBrowser;

// The CSV form of one field of a record (FieldIndex: the field's index in the data source).
std::string CsvFieldValue(const Ref<IjivDataSource>& Source, const void* Rec, int FieldIndex, const TjivField& Field);

// Every field of every record. Raises when the file cannot be written.
void ExportDataSourceToCsv(const std::string& AFileName, const Ref<IjivDataSource>& Source);

// The browser's visible columns in their header order; with ExpandCodeSets a multiple code-book
// column becomes one "Ano"/"Ne" column per code of its code book. Answers the rows written.
int ExportBrowserToCsv(const std::string& AFileName, TjivBrowser* Browser, bool ExpandCodeSets);

}  // namespace korvi
