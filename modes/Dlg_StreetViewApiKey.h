#pragma once
// The dialog of the street view's key and of the addresses of the street-level imagery: where the
// key comes from (none, the key common to the server, this installation's own key, or the
// installation's default key), the two stored keys, the address template of the street view and
// the address of the panorama service's script. Keys are shown only masked: a field left as it
// was shown never overwrites the stored key. Only an administrator chooses the server's key or
// changes it.

#include <string>

#include "ui/T_xForm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvi {

class TfrmStreetViewApiKey : public TxForm {
  Q_OBJECT
public:
  explicit TfrmStreetViewApiKey(QWidget* Owner = nullptr, bool Administrator = false);

  // Runs the dialog over the key store of the application server; true when stored.
  static bool Execute(bool Administrator);

  void BeforeShowModal() override;
  bool ModalResultOk(int ModalResult) override;

  // "Aktivovat": the choices and fields are enabled exactly when it is ticked.
  void chbUseClick();
  // Only the field of the chosen key is editable; with the default key neither is.
  void rbtModeApiKeyClick();

  QCheckBox* chbUse = nullptr;
  QRadioButton* rbtSrv = nullptr;
  QRadioButton* rbtApp = nullptr;
  QRadioButton* rbtUnAut = nullptr;
  QLineEdit* edtSrv = nullptr;
  QLineEdit* edtApp = nullptr;
  QLineEdit* edtUrl = nullptr;
  QLineEdit* edtScript = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void OkClick();

  bool FAdministrator;
  std::string FOrigSrvKey;
  std::string FOrigAppKey;
};

}  // namespace korvi
