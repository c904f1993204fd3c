#pragma once
// The dialog "Dávkové připojení dokumentů": all files of the chosen document types of a folder,
// and optionally of its subfolders (as subtopics), into a topic of a document store.

#include <string>

#include "documents/R_DocImport.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace korvi {

class TfrmImportDocs : public TxForm {
  Q_OBJECT
public:
  TfrmImportDocs(QWidget* Owner, std::int32_t Topic, const std::string& TopicName, Ref<TDocumentSiteFile> DocSite);
  ~TfrmImportDocs() override;

  static bool Execute(std::int32_t Topic, const std::string& TopicName, const Ref<TDocumentSiteFile>& DocSite);

  void chbDirClick();
  void chbSubDirClick();
  // The import; the dialog closes after it (it stays open on a refused folder or type choice).
  void btnAddClick();

  QLineEdit* Folder() const { return dreInput; }
  QToolButton* FolderButton() const { return dreButton; }
  QCheckBox* DirBox() const { return chbDir; }
  QCheckBox* SubDirBox() const { return chbSubDir; }
  QCheckBox* FreeSubDirBox() const { return chbFreeSubDir; }
  QListWidget* Types() const { return lstTypDoc; }
  QPlainTextEdit* Note() const { return memPozn; }
  QPushButton* AddButton() const { return btnAdd; }
  QPushButton* CancelButton() const { return CancelBtn; }
  int SavedCount() const { return FSavedCount; }
  int ErrorCount() const { return FErrorCount; }

private:
  void ReadSettings();
  void WriteSettings();

  std::int32_t FTopic;
  Ref<TDocumentSiteFile> FDocSiteFile;
  TDocumentTypes FDocTypes = 0;
  int FSavedCount = 0;
  int FErrorCount = 0;

  QLineEdit* dreInput;
  QToolButton* dreButton;
  QCheckBox* chbDir;
  QCheckBox* chbSubDir;
  QCheckBox* chbFreeSubDir;
  QListWidget* lstTypDoc;
  QPlainTextEdit* memPozn;
  QPushButton* btnAdd;
  QPushButton* CancelBtn;
};

}  // namespace korvi
