#pragma once
// TfrmMaskViewer: one database record of one map object shown through a database mask, the
// record living outside the object's own primary database (an external database linked to the
// object, a shared file's database). The source is a table, read by the object's identity, or a
// query made for the object. In edit mode the changed record is written back into the table; a
// write that fails keeps the form open.

#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "dbaccess/I_JIV.h"
#include "printing/R_DbMask.h"
#include "ui/T_xForm.h"

class QPushButton;

namespace korvi {

class IGrfObject;
class TcrMaskWizard;

enum TViewerMode { vmView = 0, vmEdit = 1 };
using TDocumentationShowEvent = std::function<void(QWidget* Sender, const TGrfIdt& Idt, bool Editable)>;

// A table argument that holds both "SELECT" and "FROM" (any case, anywhere) is a query.
bool IsMaskViewerQuery(const std::string& TableNameOrSqlQuery);
// The query for the object: "%KIND%", "%LEVEL%", "%SPECIF%" and "%NUMBER%" replaced by its identity;
// raises the user message "Nepovolený příkaz v SQL dotazu!" naming the first word unless the
// result is one SELECT for the engine's parser.
std::string ExpandMaskViewerQuery(const std::string& Sql, const TGrfIdt& Idt);
// The mask's code lists for the object (the same four names in their statements).
TDbMask MaskForObject(TDbMask Mask, const TGrfIdt& Idt);
// The mask of a source without a designed one: a label and a control for each data field.
TDbMask DefaultDbMask(const TjivFields& Fields);

class TfrmMaskViewer : public TxForm {
  Q_OBJECT
public:
  TfrmMaskViewer(QWidget* Owner, const std::string& SessionName, const std::string& DatabaseName,
                 const std::string& TableNameOrSqlQuery, const std::string& Password, const TGrfIdt& Idt);
  ~TfrmMaskViewer() override;

  static bool Execute(const std::string& MaskName, const std::string& SessionName, const std::string& DatabaseName,
                      const std::string& TableNameOrSqlQuery, const std::string& Password, const TGrfIdt& Idt,
                      const Ref<IGrfObject>& GrfObject, TViewerMode Mode,
                      const TDocumentationShowEvent& DocumentationShow);

  virtual void LoadMask(const std::string& MaskName);
  virtual void LoadRecord();
  virtual bool SaveRecord();

  void Prepare(const std::string& MaskName, TViewerMode Mode);
  void OkClick();
  TcrMaskWizard* MaskWizard() const { return FMaskWizard; }
  const Ref<IjivDataSource>& DataSource() const { return FDataSource; }
  const std::string& TableName() const { return FTableName; }
  bool RecordFound() const { return FFound; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }
  QPushButton* CloseButton() const { return FClose; }

private:
  std::string FSessionName, FDatabaseName, FTableName, FPassword, FMaskName;
  TGrfIdt FIdt;
  TViewerMode FMode = vmView;
  Ref<IjivDataSource> FDataSource;
  TcrMaskWizard* FMaskWizard = nullptr;
  std::vector<std::uint8_t> FRec;
  bool FFound = false;
  QPushButton* FOk = nullptr;
  QPushButton* FCancel = nullptr;
  QPushButton* FClose = nullptr;
};

}  // namespace korvi
