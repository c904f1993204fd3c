#pragma once
// "Správce videopasportu": the name and description of a video manager. A new manager's name is
// checked before the dialog closes (given, valid as a table name, not yet a table of the video
// database); the dialog gives back the trimmed texts it checked.

#include <string>

#include "ui/T_xForm.h"

class QLineEdit;
class QPushButton;

namespace korvi {

// The warning a new manager's name gets, empty when the name can be taken. Name is trimmed.
std::string VidMgrNameProblem(const std::string& Name, const std::string& Database);

class TfrmVidMgr : public TxForm {
public:
  explicit TfrmVidMgr(QWidget* Owner = nullptr);
  // The name can be edited only with FillName (a new manager); true when confirmed, with both
  // texts trimmed.
  static bool Execute(std::string& aName, std::string& aDesc, bool FillName);

  void Fill(const std::string& aName, const std::string& aDesc, bool FillName);
  std::string Name() const;
  std::string Desc() const;
  // The OK button's check: closes with OK or warns and keeps the dialog open.
  void OKBtnClick();

  QLineEdit* edtName;
  QLineEdit* edtDesc;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  // The video database; the application-server client's unless set (the tests set it).
  std::string Database;

protected:
  virtual void Warning(const std::string& Text);
};

}  // namespace korvi
