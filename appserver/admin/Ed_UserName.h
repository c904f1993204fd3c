#pragma once
// The user-name dialog: edits the four parts of a person's name (titles before it, given names,
// surname, titles after it) for the user dialog and the company and firm dialogs. It works on a
// copy; the caller's name changes only when the user confirms.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "base/T_Users.h"
#include "ui/T_xForm.h"

namespace korvi {

// The titles offered, as the resource texts give them: separated by ";".
extern const char* const UserNamePrefixTitles;
extern const char* const UserNameSuffixTitles;

class TfrmUserName : public TxForm {
public:
  TfrmUserName(QWidget* aOwner, const TUserName& aUserName);
  // True after "OK"; aUserName then holds the four parts as the user left them.
  static bool Execute(TUserName& aUserName);

  // The parts as the controls hold them now.
  TUserName Edited() const;

  QComboBox *cmbNamePrefix, *cmbNameSuffix;
  QLineEdit *edtFirstName, *edtLastName;
  QPushButton *btnOK, *btnCancel;
};

}  // namespace korvi
