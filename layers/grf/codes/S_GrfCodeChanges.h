#pragma once
// Applying a stored change file ("_CHG_" + name) to the primary databases of one attached
// application file: in every field of a code type whose code book has changes in the file, each
// old code is replaced by its new code, record by record, the changes of a code book in the order
// of their numbers, each rewrite kept in one block of the change archive. The run reports through
// the shared progress and keeps the same lines in its result. Rewrites are committed in
// transactions of some thousand records; where the result is the same, all changes of a field
// are applied in one pass over the table.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/appinterface/T_GrfAppTypes.h"

namespace korvi {

// The right that permits applying code changes to a file of the table of attached files.
extern const char* const CodeChangesFilesRight;
// The same for the active file.
extern const char* const CodeChangesActiveRight;

enum TCodeChangesLineKind : std::uint8_t { cclMessage, cclInfo, cclWarning, cclError };
struct TCodeChangesLine {
  TCodeChangesLineKind Kind = cclMessage;
  std::string Text;
};

struct TCodeChangesRun {
  std::string Session;   // empty: the database manager's default session
  std::string Database;  // the layer's database
  std::string TableName; // T, the attached file
  std::string Password;  // the stored password of T
  std::string ChangeFile;  // the change file's name without "_CHG_"
  TGrfAppDatabaseRecs Registrations;
  // The right asked of the rights manager before anything is opened; empty: none asked.
  std::string Right = CodeChangesFilesRight;
  std::uint32_t Owner = 0;
  std::string AppName;
  // False: every change of a field is read and rewritten in a filtered pass of its own, never in
  // one pass for all changes of the field (the two forms give the same records, archive entries
  // and lines; the per-change form is kept as the reference the one-pass form is checked against).
  bool OnePassPerField = true;
};

struct TCodeChangesResult {
  // False: refused (right) or the change file did not open; nothing was changed.
  bool Started = false;
  bool Interrupted = false;
  std::int64_t Total = 0;
  std::vector<TCodeChangesLine> Lines;
};

// The run itself. Refusals and open errors are shown as messages (silent mode keeps them in the
// log) and answered in Started false.
TCodeChangesResult ApplyCodeChanges(const TCodeChangesRun& Run);

// The command on the attached file Run.TableName: refused with a warning when the file is not in
// the table of attached files; the user then chooses the change file (ChooseFile; false:
// cancelled, nothing happens) and the run applies it.
TCodeChangesResult FileCodeChanges(TCodeChangesRun Run, const std::function<bool(const std::string&)>& FileExists,
                                   const std::function<bool(std::string&)>& ChooseFile);

// A number as progress texts write it: digits grouped by three, no decimals.
std::string CodeChangesNumber(std::int64_t N);

}  // namespace korvi
