#pragma once
// The record of one taxon: shown, edited or created. Number and both names are required; the
// names must be unique in the catalogue (letter case ignored) and the number when the taxon is
// new. The number of a new taxon can be sought as the first free one from the number typed, the
// next one the catalogue gives (from the synchronisation server when the table is shared), or a
// random one.

#include <QDialog>

#include "base/T_Common.h"
#include "greenery/Korvi_TaxonFile.h"
#include "ui/T_xForm.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace korvi {

class TTaxonDlg : public TxForm {
public:
  explicit TTaxonDlg(QWidget* Owner = nullptr);
  ~TTaxonDlg() override;

  // Shows the record modally for the action; true and the edited record when confirmed.
  static bool Execute(TTaxonRec& Rec, TMaskActionType Action);

  // Fills the controls from the record for the action (what the dialog does when it opens).
  void Setup(const TTaxonRec& Rec, TMaskActionType Action);
  const TTaxonRec& Record() const { return D; }
  void OKBtnClick();
  void LastNumBtnClick();
  void FirstFreeNumBtnClick();
  void UniqNumBtnClick();

  QTabWidget* Pages() const { return FPages; }
  QLineEdit* edCislo() const { return FCislo; }
  QLineEdit* edNzvLatinsky() const { return FNzvLatinsky; }
  QLineEdit* edNzvCesky() const { return FNzvCesky; }
  QPlainTextEdit* memComment() const { return FComment; }
  QToolButton* FirstFreeNumBtn() const { return FFirstFreeNumBtn; }
  QToolButton* LastNumBtn() const { return FLastNumBtn; }
  QToolButton* UniqNumBtn() const { return FUniqNumBtn; }
  QPushButton* OKBtn() const { return FOKBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QLineEdit* ZalozeniEdi() const { return FZalozeniEdi; }
  QLineEdit* ZmenaEdi() const { return FZmenaEdi; }

protected:
  // The catalogue the checks ask; opened on the first need.
  virtual Ref<ITaxonFile> Db();
  virtual void Warning(const std::string& Text);
  // Whether the synchronisation module is on and the catalogue cannot be tested or is shared:
  // the first free number means nothing then.
  virtual bool SharedNumbering();

private:
  void Refuse(const std::string& Text, QWidget* Focus);

  TTaxonRec D;
  TMaskActionType FAction = matShow;
  Ref<ITaxonFile> DB;
  QTabWidget* FPages = nullptr;
  QLineEdit* FCislo = nullptr;
  QLineEdit* FNzvLatinsky = nullptr;
  QLineEdit* FNzvCesky = nullptr;
  QPlainTextEdit* FComment = nullptr;
  QToolButton* FFirstFreeNumBtn = nullptr;
  QToolButton* FLastNumBtn = nullptr;
  QToolButton* FUniqNumBtn = nullptr;
  QPushButton* FOKBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QLineEdit* FZalozeniEdi = nullptr;
  QLineEdit* FZalozeniDat = nullptr;
  QLineEdit* FZmenaEdi = nullptr;
  QLineEdit* FZmenaDat = nullptr;
};

}  // namespace korvi
