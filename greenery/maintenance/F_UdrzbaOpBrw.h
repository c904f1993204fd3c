#pragma once
// The operations of the maintenance areas: the list "Seznam operací údržby" of one area's
// operations (added, edited and deleted when the caller allows it), the overview of every
// operation of a graphic file, and one operation shown.

#include <cstdint>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"

namespace korvi {

class TUdrzbaOpBrw : public TBrowserDlg {
public:
  explicit TUdrzbaOpBrw(QWidget* Owner = nullptr);
  ~TUdrzbaOpBrw() override;

  // The operations of the area Id of the graphic table GrfTableName, whose firm is Firm.
  static void Execute(std::int32_t Id, std::int32_t Firm, bool Editable, const std::string& GrfPassword,
                      const std::string& GrfTableName, const std::string& Database, const std::string& Session,
                      TjivTableOpenOptions Options, const std::string& FirmName, const std::string& AreaName);
  // Every operation of every area of the graphic table, read-only.
  static void Review(const std::string& GrfTableName, const std::string& GrfPassword);
  // One operation, read-only.
  static void View(std::int32_t Id, std::int32_t Order, const std::string& AreaName, const std::string& GrfTableName,
                   const std::string& GrfPassword);
  static TWizardFields Wizards();

  void RunExecute(std::int32_t Id, std::int32_t Firm, bool Editable, const std::string& GrfPassword,
                  const std::string& GrfTableName, const std::string& Database, const std::string& Session,
                  TjivTableOpenOptions Options, const std::string& FirmName, const std::string& AreaName);
  void RunReview(const std::string& GrfTableName, const std::string& GrfPassword);
  void ShowBtnClick();
  void InsertBtnClick();
  void EditBtnClick();
  void DeleteBtnClick();
  bool Editable() const { return FEdit; }
  QAction* ShowBtn() const { return FShowBtn; }
  QAction* InsertBtn() const { return FInsertBtn; }
  QAction* EditBtn() const { return FEditBtn; }
  QAction* DeleteBtn() const { return FDeleteBtn; }

protected:
  void UpdateActions() override;
  // The list of one area holds only its operations.
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  virtual void Warning(const std::string& Text);
  virtual void Error(const std::string& Text);
  virtual bool Question(const std::string& Text);
  // The record dialog in the operation dialog's mode; true with the filled record when confirmed.
  virtual bool RecordDialog(TUdrzbaOpRec& Rec, int Mode);
  // Runs the list (the browser's modal run; tests look at it without one).
  virtual void Run(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, const std::string& Name,
                   const std::string& Caption);

private:
  bool ReadSelected(TUdrzbaOpRec& Rec);
  void Reread(const TUdrzbaOpRec& Rec);

  Ref<IUdrzbaOpFile> FDb;
  bool FEdit = false;
  bool FView = false;
  std::int32_t FId = 0;
  std::int32_t FFirm = 0;
  std::string FNameUdr;
  QAction* FShowBtn = nullptr;
  QAction* FInsertBtn = nullptr;
  QAction* FEditBtn = nullptr;
  QAction* FDeleteBtn = nullptr;
};

}  // namespace korvi
