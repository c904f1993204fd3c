#pragma once
// The two dialogs of the maintenance exchange: "Export oblastí údržby" moves the chosen areas of
// the work file with their operations, surfaces and documents (and on request the prices and firms
// they use) into a graphic file the user names; "Import oblastí údržby" brings them from such a
// file into the work file. The collision answer is chosen here or asked at every collision.

#include <functional>
#include <string>

#include "greenery/maintenance/F_UdrzbaFileDlg.h"
#include "greenery/maintenance/R_UdrzbaExchange.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace korvi {

class TUdrzbaExchangeDlg : public TUdrzbaFileDlg {
public:
  TUdrzbaExchangeDlg(QWidget* Owner, bool Import);
  ~TUdrzbaExchangeDlg() override;

  // The system administration's users' information file, set by the program: whether the user may
  // open the administration, and the file written and read.
  static std::function<bool()> UsersInfoAllowed;
  static std::function<bool(const std::string& FileName)> UsersInfoExport, UsersInfoImport;

  QGroupBox* DestFileBox;
  QLabel* lblCollision;
  QCheckBox* chbClearDestFile;
  QRadioButton* rbtRequest;
  QRadioButton* rbtOverwriteAll;
  QRadioButton* rbtSkipAll;
  QRadioButton* rbtRenumberAll;
  QCheckBox* chbUserInfoFile;  // chbExportUserInfoFile or chbImportUserInfoFile
  QCheckBox* chbCiselniku;  // chbExportCiselniku or chbImportCiselniku
  QGroupBox* SourceFileBox;  // the import's only

  void chbClearDestFileClick();
  void FileNameChange();
  void SeznamUdrzbaBtnClick();
  void StartBtnClick();
  // The two sides and the options of a run as the controls give them.
  TUdrzbaSide WorkSide() const;
  TUdrzbaSide FileSide() const;
  TUdrzbaExchangeOptions Options() const;

protected:
  void AfterShow() override;
  void hideEvent(QHideEvent* Event) override;
  virtual int Run(const TUdrzbaSide& Source, const TUdrzbaSide& Dest, const TUdrzbaExchangeOptions& Options);

private:
  void Build();
  std::string Section();
};

class TExportUdrzbaDlg : public TUdrzbaExchangeDlg {
public:
  explicit TExportUdrzbaDlg(QWidget* Owner) : TUdrzbaExchangeDlg(Owner, false) {}
  static void Execute();
};

class TImportUdrzbaDlg : public TUdrzbaExchangeDlg {
public:
  explicit TImportUdrzbaDlg(QWidget* Owner) : TUdrzbaExchangeDlg(Owner, true) {}
  static void Execute();
};

}  // namespace korvi
