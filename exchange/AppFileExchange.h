#pragma once
// What the export into another application file and the complete import of one share: the
// texts of their failures, the standing answer to collisions, the merge of the levels, the
// database parts of the levels opened by the application's own table class, the release of what
// one run opened, and the users' information file that goes with a local file (same name,
// ".uif"), which only a user who may open the system administration may carry either way.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/S_DbFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Progress.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

class TDocumentLinkFile;

inline constexpr const char* ExchangeObjectWriteFormat =
    "<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
inline constexpr const char* ExchangeObjectReadFormat =
    "<B>Objekt se nepodařilo přečíst!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
inline constexpr const char* ExchangeRecordWriteFormat =
    "<B>Záznam se nepodařilo zapsat!</B><BR>%s: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
inline constexpr const char* ExchangeRecordReadFormat =
    "<B>Záznam se nepodařilo přečíst!</B><BR>%s: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
inline constexpr const char* ExchangeRecordCopyFormat =
    "<B>Záznam se nepodařilo zkopírovat!</B><BR>%s: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>";
inline constexpr const char* ExchangeRecordWhat = "Databázový záznam objektu";
inline constexpr const char* ExchangeDocumentsWhat = "Dokumentace objektu";

// The level's database part opened in one run; none when it failed to open or was never made.
struct TCacheLevelDbFileRec {
  std::uint16_t Level = 0;
  Ref<IDbFile> DbFile;
};

// The answer a run starts with for the wizard's standing answer.
TCollisionSolution ExchangeStartingAnswer(TTriStateCollision Global);
// The collision dialog is shown again: no answer yet, or one for this object only.
inline bool ExchangeAskAgain(TCollisionSolution C) {
  return C == csNone || C == csOverwrite || C == csSkip || C == csInsert;
}

// The application's own table class, which reads and writes its records as it made them; the
// database part of the graphic files without one.
TGrfAppInterface::TDbFileOpener LevelDbFileOpener(const Ref<IGrfAppInterfaceEx>& App);

// The owner and application name of the application-server client, stamped on a table made new.
struct TClientApp {
  std::uint32_t Owner = 0;
  std::string Name;
};
TClientApp ClientApp();

// Closes and forgets the database parts and the document-link tables that one run opened.
void ReleaseRunFiles(std::vector<TCacheLevelDbFileRec>& Source, std::vector<TCacheLevelDbFileRec>& Dest,
                     Ref<TDocumentLinkFile>& SourceDocuments, Ref<TDocumentLinkFile>& DestDocuments);

// The users' information file that goes with a local application file.
std::string UsersInfoFileName(const std::string& FileName);
// The users' file changes who may do what on the server: only a user who may open the system
// administration carries it (Allowed says whether the logged-in user may).
inline bool UsersInfoPermitted(const std::function<bool()>& Allowed) { return Allowed && Allowed(); }

}  // namespace korvi
