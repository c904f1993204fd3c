#pragma once
// The dialog of a document's head ("Editace dokumentu"): topic, caption, acquisition date and
// time and comment of one document, or of several at once, where only the values the user
// touched change in every head; for one document also its type, size and source name. The
// dialog changes the heads it is given and hands them back; the caller writes them.

#include <string>
#include <vector>

#include "documents/S_DocumentSite.h"
#include "ui/T_xForm.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace korvi {

// The state of one value over several heads: all equal, changed by the user.
struct TValueState {
  bool Equivalent = true;
  bool Changed = false;
};

class TfrmDocument : public TxForm {
  Q_OBJECT
public:
  TfrmDocument(QWidget* Owner, bool Edit, Ref<TDocumentSiteFile> DocSite, std::vector<TDocumentSiteRec> Recs);

  // Shows the heads modally; on OK, Recs receives the edited heads and the answer is true. An
  // empty Recs gives the message "TfrmDocument.Execute: žádné záznamy" and false.
  static bool Execute(bool Edit, const Ref<TDocumentSiteFile>& DocSite, std::vector<TDocumentSiteRec>& Recs,
                      const std::string& aCaption);

  // Fills the controls from the heads (before showing).
  void DoBeforeExecute();
  // The heads with what the dialog holds applied (what OK gives).
  std::vector<TDocumentSiteRec> ApplyEdits();

  // For the caller's and the tests' hands.
  QComboBox* Topic() const { return ediTopic; }
  QLineEdit* Caption() const { return ediCaption; }
  QDateEdit* AcquisitionDate() const { return ediAcquisitionDate; }
  QTimeEdit* AcquisitionTime() const { return ediAcquisitionTime; }
  QPlainTextEdit* Comment() const { return ediComment; }
  QPushButton* OkButton() const { return sbtOK; }
  QPushButton* CancelButton() const { return sbtCancel; }
  const TValueState& TopicState() const { return chgTopic; }
  const TValueState& CaptionState() const { return chgCaption; }
  const TValueState& AcquisitionState() const { return chgAcquisition; }
  const TValueState& CommentState() const { return chgComment; }
  QLabel* SizeLabel() const { return ediSize; }
  QLineEdit* CreationTime() const { return edtCreationTime; }

private:
  void UpdateMarkers();
  // The date edit at its lowest date: the head has no date (0).
  bool AcquisitionEmpty() const;
  void ShowEmptyTime();

  bool FEdit;
  Ref<TDocumentSiteFile> FDocSite;
  std::vector<TDocumentSiteRec> FRecs;
  std::vector<std::int32_t> FTopicCodes;  // per item of ediTopic
  bool FFilling = false;

  QLineEdit* ediSite;
  QLineEdit* ediName;
  QComboBox* ediTopic;
  QComboBox* ediDocType;
  QLabel* ediSize;
  QLineEdit* ediCaption;
  QDateEdit* ediAcquisitionDate;
  QTimeEdit* ediAcquisitionTime;
  QPlainTextEdit* ediComment;
  QLabel* mrkTopic;
  QLabel* mrkCaption;
  QLabel* mrkAcquisition;
  QLabel* mrkComment;
  QTabWidget* pgc;
  QWidget* tshHistory;
  QLineEdit* edtCreationUserName;
  QLineEdit* edtCreationTime;
  QLineEdit* edtUpdateUserName;
  QLineEdit* edtUpdateTime;
  QPushButton* sbtOK;
  QPushButton* sbtCancel;
  TValueState chgTopic, chgCaption, chgAcquisition, chgComment;
};

}  // namespace korvi
