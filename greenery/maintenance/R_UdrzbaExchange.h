#pragma once
// Maintenance areas moved between two graphic files: each chosen area record with its operations,
// its surfaces, the document links of both and, on request, the prices and firms those operations use. An incoming area whose number the
// destination already has is overwritten, skipped or renumbered by the answer to a question or by
// a choice made before the run. The way into the work file (Import) records every change in one
// archive step and numbers by the server where the tables are synchronised; the way out writes a
// local file and numbers locally.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "greenery/maintenance/R_UdrzbaHmg.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

// One graphic file's side of the exchange: where its maintenance tables lie. The work file's
// prices and firms are the application's own tables of its database ("CENY_PKU", "FIRMY_PKU"),
// another file's lie beside its object table (G + "_CPKU", G + "_FPKU").
struct TUdrzbaSide {
  std::string Session;
  std::string Database;
  std::string GrfTable;
  std::string Password;
  bool Work = false;
  // The session of its document links (the work file's are the application's); empty: Session.
  std::string DocSession;
  std::string PriceTable() const;
  std::string DocumentSession() const;
  std::string FirmTable() const;
};

struct TUdrzbaExchangeOptions {
  bool All = true;
  std::set<std::int32_t> Sele;
  bool ClearDest = false;
  bool Codebooks = false;
  bool Import = false;
  // The users' information file carried along: written over on the way out, read on the way in
  // when it exists; its name is UsersInfoFile.
  bool UsersInfo = false;
  std::string UsersInfoFile;
  // The choice before the run: csNone asks at every collision, else csOverwriteAll, csSkipAll or
  // csInsertAll.
  TCollisionSolution Collision = csNone;
};

struct TUdrzbaExchangeIo : THmgRunIo {
  // The collision question with its caption, the destination table's name and the text; csNone
  // when it was closed without an answer. Unset: csNone.
  std::function<TCollisionSolution(const std::string& Caption, const std::string& File, const std::string& Text)>
      Collision;
  // The users' information file of the system administration: whether the user may open the
  // administration, the file written, the file read, and the question before it is read. Unset:
  // not allowed, not written, not read.
  std::function<bool()> UsersInfoAllowed;
  std::function<bool(const std::string& FileName)> UsersInfoExport;
  std::function<bool(const std::string& FileName)> UsersInfoImport;
  std::function<bool(const std::string& Text)> Question;
};

class TUdrzbaExchange {
public:
  // The run; the number of areas written. Its log ends with "Zpracování ukončeno" however it ends.
  static int Run(const TUdrzbaSide& Source, const TUdrzbaSide& Dest, const TUdrzbaExchangeOptions& Options,
                 TUdrzbaExchangeIo& Io);
};

}  // namespace korvi
