#pragma once
// TfrmExportToGrf: the wizard "Export do souboru interního formátu". Between the source page and
// the destination page it asks what travels with the objects (documents, records, the users'
// information file); the destination page takes the file and its password, the standing answer
// for objects the destination holds already, checks the name (no "_", a table name the local
// engine takes) and opens the destination (creating it when missing) as the page is left in
// either direction, so that a file that cannot be made is reported before the run. Settings in
// "Forms\TfrmExportToGrf".

#include <string>

#include "exchange/Ed_Export.h"
#include "exchange/ExportGrfController.h"

class QRadioButton;

namespace korvi {

inline constexpr const char* ExportGrfNameWarning =
    "Název cílového grafického souboru obsahuje nepovolené znaky! <BR>Název nesmí obsahovat diakritické znaky a "
    "podtržítko! <BR>Zadejte prosím název znovu.";

// A destination's file name the export takes: no "_" and a table name of the local session.
bool ValidDestName(const std::string& FileName);

class TfrmExportToGrf : public TfrmExport {
  Q_OBJECT
public:
  // The export of the application file (aDatabaseName, aTableName) opened with aPassword; the
  // users' file and the style file come from the caller (the program's server and layer).
  TfrmExportToGrf(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                  const std::string& aPassword, TUsersInfoExport UsersInfo = {}, TJivFullName StyleTable = {},
                  TExchangeLayer Layer = VectorLayerExchange());
  // Over a controller made by the caller (tests hand one with their own application).
  TfrmExportToGrf(QWidget* Owner, Ref<TExportGrfController> Controller, TExchangeLayer Layer = VectorLayerExchange());
  ~TfrmExportToGrf() override;

  TExportGrfController& GrfController() { return *FGrf; }

  // Controls, by their design names.
  QWidget* crPage3;
  QLabel* sttParameters;
  QCheckBox* chbExportDocuments;
  QCheckBox* chbExportInternalDB;
  QCheckBox* chbExportUserInfoFile;
  QLabel* lblCollision;
  QRadioButton* rbtOverwriteAll;
  QRadioButton* rbtSkipAll;
  QRadioButton* rbtRenumberAll;
  QRadioButton* rbtRequest;
  QLineEdit* edtPassword;

  void chbClearDestFileClick();

protected:
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowError(const std::string& Text);

private:
  void Build();

  Ref<TExportGrfController> FGrf;
};

}  // namespace korvi
