#pragma once
// The record of one maintenance area ("Záznam oblasti údržby"): created, edited or shown. Number,
// name and firm are required; a new area's number and any changed name must be free in its table.
// The number of a new area can be proposed as the next one (from the synchronisation server when
// the table is synchronised), the first free one from the number typed, or a random one. The
// dialog fills the record; its caller writes it.

#include <string>

#include "greenery/maintenance/S_UdrzbaFile.h"
#include "ui/T_xForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace korvi {

class TUdrzbaDlg : public TxForm {
public:
  // Action: 0 new, 1 edit, 2 view.
  enum TAction { uaNew = 0, uaEdit = 1, uaView = 2 };
  explicit TUdrzbaDlg(QWidget* Owner = nullptr);
  ~TUdrzbaDlg() override;

  // Shows the area of the graphic table GrfTableName modally; true and the filled record when
  // confirmed.
  static bool Execute(TUdrzbaRec& Rec, const std::string& Session, const std::string& Database,
                      const std::string& GrfTableName, const std::string& GrfPassword, int Action, bool Import);

  void Setup(const TUdrzbaRec& Rec, const std::string& GrfTableName, const std::string& GrfPassword, int Action);
  const TUdrzbaRec& Record() const { return D; }
  bool OKBtnClick();
  void LastNumBtnClick();
  void FirstFreeNumBtnClick();
  void UniqNumBtnClick();
  void cbIdentFirmyButtonClick();
  void RefreshFirm();

  QLineEdit* CisloEdi() const { return FCislo; }
  QLineEdit* NazevEdi() const { return FNazev; }
  QLineEdit* cbIdentFirmy() const { return FFirm; }
  QLineEdit* edNazevFirmy() const { return FFirmName; }
  QPlainTextEdit* memComment() const { return FComment; }
  QPushButton* OKBtn() const { return FOKBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QToolButton* FirmBtn() const { return FFirmBtn; }
  QToolButton* LastNumBtn() const { return FLastNumBtn; }
  QToolButton* FirstFreeNumBtn() const { return FFirstFreeNumBtn; }

protected:
  virtual Ref<IUdrzbaFile> Db();
  virtual void Warning(const std::string& Text);
  // The firm picker and the firm's name (empty when there is no such firm).
  virtual bool PickFirm(std::int32_t& Firm);
  virtual bool FirmName(std::int32_t Firm, std::string& Name);

private:
  void Refuse(const std::string& Text, QWidget* Focus);

  TUdrzbaRec D;
  std::int32_t FIdentFirm = 0;
  int FAction = uaNew;
  std::string FGrfTableName, FGrfPassword;
  Ref<IUdrzbaFile> DB;
  QLineEdit* FCislo;
  QLineEdit* FNazev;
  QLineEdit* FFirm;
  QLineEdit* FFirmName;
  QPlainTextEdit* FComment;
  QLabel* FHistory;
  QToolButton* FFirmBtn;
  QToolButton* FLastNumBtn;
  QToolButton* FFirstFreeNumBtn;
  QToolButton* FUniqNumBtn;
  QPushButton* FOKBtn;
  QPushButton* FCancelBtn;
};

}  // namespace korvi
