#pragma once
// The setting of the asset register's values of the outside records system for this installation:
// the standard economic parameters, the request identifiers' prefix, the movement code and document
// type of the three preset buttons, and the title deed the batch's import puts in. Kept on the
// application server, so that every client of the installation offers the same ones.

#include <QDialog>

#include "economics/T_PE.h"

class QLineEdit;

namespace korvi {

class TfrmPEDeployment : public QDialog {
  Q_OBJECT
public:
  explicit TfrmPEDeployment(QWidget* Owner = nullptr);
  static bool Execute();
  // The values as typed.
  TPEDeployment Values() const;
  // What OK does: true when stored; a value too long or a failed store is said and nothing stored.
  bool Store();
  QLineEdit* Edit(const char* Name) const;

private:
  void Show(const TPEDeployment& D);
};

}  // namespace korvi
