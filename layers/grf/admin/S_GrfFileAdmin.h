#pragma once
// TGrfFileAdmin: the administration of whole application files of the vector layer (a graphic
// table of the layer's database with its attached tables, whose names begin with the file's name
// and "_"): create, delete, rename, copy, change the password, adopt, check the primary databases,
// show the information and pack. Each operation checks the user's right, the names against the
// layer's list of attached files and against the database, does the table operation, repeats it
// for every attached table under the shared progress and keeps the list of attached files in
// step. None raises: every refusal and failure is a message box or a progress line.
//
// The layer is reached through GrfAdminHooks() (its application, configuration, file creation,
// name check and attached tables); boxes and progress lines go through the object's hooks, which
// the tests replace.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/admin/R_GrfAdminHooks.h"
#include "ui/R_Msg.h"

namespace korvi {

class TGrfFileAdmin {
public:
  TGrfFileAdmin();

  void FileCreate(const std::string& OldTableName, const std::string& NewTableName, const std::string& NewPassword,
                  const std::vector<std::string>& LevelSections, bool CopyLevels, bool CopyPalette,
                  bool CopyLinkTable, bool CopyPointDefs);
  void FileDelete(const std::string& TableName);
  void FileRename(const std::string& OldTableName, const std::string& NewTableName);
  void FileDuplicate(const std::string& OldTableName, const std::string& OldPassword, const std::string& NewTableName,
                     const std::string& NewPassword);
  void FileChangePassword(const std::string& TableName, const std::string& OldPassword,
                          const std::string& NewPassword);
  void FileAdopt(const std::string& TableName);
  void FilePrimaryDb(const std::string& TableName, bool CanCreate, bool CanRestructure);
  void FileInfo(const std::string& TableName);
  void FilePack(const std::string& TableName);

  // The report of FileInfo as its lines (empty when the file did not open or has no levels).
  std::vector<std::string> FileInfoReport(const std::string& TableName);

  // Boxes (error, warning, information); the message boxes unless replaced.
  std::function<void(TAniDialogType Kind, const std::string& Text)> Message;
  // Lines of the shared progress (dtERR error, dtWRN warning, dtINF information, dtATT the
  // closing message); the progress unless replaced.
  std::function<void(TAniDialogType Kind, const std::string& Text)> ProgressLine;
  // Shows a finished report (title, lines); the HTML report window unless replaced.
  std::function<void(const std::string& Title, const std::vector<std::string>& Lines)> ShowReport;

private:
  bool Right(const std::string& Word, const std::string& Refusal);
  bool Attached(const std::string& TableName, bool Warn);
  bool TableExists(const std::string& TableName);
  bool ValidName(const std::string& TableName);
  std::string LayerDatabase();
  std::string Session();
  // The common loop over the attached tables inside the caller's progress; false when the user
  // interrupted.
  bool AttachedLoop(const std::vector<std::string>& Tables,
                    const std::function<bool(const std::string& Table)>& Operation, const std::string& FailurePiece);
  bool AdoptTable(const std::string& TableName, const std::string& Password);
  void Warn(const std::string& Text) { Message(dtWRN, Text); }
  void Fail(const std::string& Text) { Message(dtERR, Text); }
  std::string LastError();
};

// The shared progress of one administration step (with its interruption question), ended on
// every way out, also when an exception passes.
class TAdminProgress {
public:
  TAdminProgress(int Steps, const std::string& Caption);
  ~TAdminProgress();
  TAdminProgress(const TAdminProgress&) = delete;
  TAdminProgress& operator=(const TAdminProgress&) = delete;
};

// A version as "major.minor".
std::string GrfVersionText(TVersion V);

// The key path of a file administration right ("Tools\Grf\Files\" + word).
std::string GrfFilesRight(const std::string& Word);

}  // namespace korvi
