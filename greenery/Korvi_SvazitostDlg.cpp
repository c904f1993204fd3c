#include "greenery/Korvi_SvazitostDlg.h"

#include <QTabWidget>
#include <QToolButton>

#include "ui/crCodeBook.h"
#include "ui/crEdit.h"

namespace korvi {

TSvazitostClip& TSvazitostDlg::Clipboard() {
  static TSvazitostClip c;
  return c;
}

TSvazitostDlg::TSvazitostDlg(TKorviGrfAppInterface* App) : TMaskDlg(App, 20) {
  setWindowTitle(QString::fromUtf8("Svažitost"));
  setMinimumSize(337, 196);
  Sklon = AddPair(FMainGrid, "Sklon :", "SVAZITOST", "Sklon", "Sklon");
  edtKatastr = new TcrEdit;
  edtKatastr->SetReadOnly(true);
  AddRow(FMainGrid, "Katastr :", edtKatastr);
}

void TSvazitostDlg::LoadRecord() {
  TMaskDlg::LoadRecord();
  const std::int32_t cadaster = RecInt("Cadaster");
  edtKatastr->SetText(CadasterName && cadaster != 0 ? CadasterName(cadaster) : std::string());
  LoadPair(Sklon);
}

bool TSvazitostDlg::StoreRecord() {
  if (!TMaskDlg::StoreRecord()) return false;
  if (Sklon.Box->Code() == 0) {
    Warning("Sklon musí být zadán !");
    pgcData->setCurrentWidget(pgeMain);
    Sklon.Box->setFocus();
    return false;
  }
  StorePair(Sklon);
  return true;
}

void TSvazitostDlg::SetCarry(const TCarryRec& Carry) {
  TMaskDlg::SetCarry(Carry);
  if (Carry.Cadaster != 0) SetRecInt("Cadaster", Carry.Cadaster);
}

void TSvazitostDlg::GetCarry(TCarryRec& Carry) {
  TMaskDlg::GetCarry(Carry);
  Carry.Druh = RecInt("Sklon");
}

void TSvazitostDlg::AfterExecute() {
  // The framework has just cleared the object's application data: the class is all it carries.
  if (FObj) FObj->SetAppData("Sklon", std::to_string(RecInt("Sklon")));
}

void TSvazitostDlg::FormShow() {
  TMaskDlg::FormShow();
  PairReadOnly(Sklon, !Editable("Sklon"));
  PasteBtn->setEnabled(Clipboard().Copied && Editable("Clipboard"));
  sbtClip->setVisible(false);
  sbtLoadClip->setVisible(false);
}

void TSvazitostDlg::CopyBtnClick() {
  TSvazitostClip& c = Clipboard();
  c.Copied = true;
  PasteBtn->setEnabled(FAction != matShow);
  c.Sklon = static_cast<std::int32_t>(Sklon.Box->Code());
}

void TSvazitostDlg::PasteBtnClick() {
  const TSvazitostClip& c = Clipboard();
  if (c.Copied && !Sklon.Box->ReadOnly()) PairSetCode(Sklon, c.Sklon);
}

}  // namespace korvi
