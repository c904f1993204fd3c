#include "ui/crCodeBook.h"

#include <QFocusEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "base/R_DynArrays.h"
#include "rtl/SysUtils.h"

namespace korvi {

std::string CodesToTextSet(const std::vector<std::int64_t>& Codes) {
  if (Codes.empty()) return {};
  return ";" + ArrayToText(Codes, ";") + ";";
}

int CodeBookRecordLevel(const TCodeBookRecs& Records, int i, int Limit) {
  const std::int64_t parent = Records[static_cast<std::size_t>(i)].ParentCode;
  if (parent == 0 || Limit <= 0) return 0;
  int found = -1;
  for (std::size_t k = 0; k < Records.size(); ++k)
    if (Records[k].Code == parent) found = static_cast<int>(k);
  if (found < 0) return Limit;
  return 1 + CodeBookRecordLevel(Records, found, Limit - 1);
}

std::string CodeBookPictureHint(const std::string& CodeBookName, std::int64_t Code) {
  return "%CODEBOOK:" + CodeBookName + ":" + IntToStr(Code);
}

TcrCodeBook::TcrCodeBook(QWidget* parent) : TcrCustomComboBox(parent) { RefreshText(); }

void TcrCodeBook::SetCodeBookName(const std::string& value) {
  if (FCodeBookName == value) return;
  FCodeBookName = value;
  RefreshText();
}

void TcrCodeBook::SetParentCode(std::int64_t value) {
  if (FParentCode == value) return;
  FParentCode = value;
  RefreshText();
}

void TcrCodeBook::SetCode(std::int64_t value) {
  if (FCode == value) return;
  FCode = value;
  RefreshText();
}

bool TcrCodeBook::CodeExists(std::int64_t Code) const {
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  return mgr && mgr->GetCodeExists(FCodeBookName, Code);
}

void TcrCodeBook::SetSingleItem(const std::string& text) {
  QSignalBlocker block(this);
  clear();
  addItem(QString::fromStdString(text));
  setCurrentIndex(0);
}

std::string TcrCodeBook::ValidHint(ICodeBookMgr& mgr) const {
  if (FPictureHint && mgr.GetIsPicture(FCodeBookName, FCode))
    return CodeBookPictureHint(FCodeBookName, FCode);
  return mgr.GetCodeBookCaption(FCodeBookName) + ": " + mgr.GetText(FCodeBookName, FCode) +
         ", kód: " + IntToStr(FCode);
}

void TcrCodeBook::RefreshText() {
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  std::string item, hint;
  if (!mgr) {
    FValid = false;
    item = "chybí propojení na databázi";
  } else if (FCodeBookName.empty()) {
    FValid = false;
    item = "číselník nezadán!";
  } else {
    const std::string caption = mgr->GetCodeBookCaption(FCodeBookName);
    if (caption.empty()) {
      FValid = false;
      item = "číselník nenalezen!";
      hint = "číselník " + caption + " nenalezen!";
    } else if (mgr->GetTotalCount(FCodeBookName) == 0) {
      FValid = false;
      item = "číselník nenaplněn!";
      hint = "číselník " + caption + " neobsahuje ani jedinou položku!";
    } else if (!mgr->GetCodeExists(FCodeBookName, FCode)) {
      FValid = false;
      item = IntToStr(FCode) + " - ???";
      hint = caption + ", kód: " + IntToStr(FCode) + " - není v číselníku";
    } else if (!mgr->GetActive(FCodeBookName, FCode)) {
      FValid = false;
      item = mgr->GetText(FCodeBookName, FCode);
      hint = caption + ": kód: " + IntToStr(FCode) + " - není aktivní";
    } else {
      FValid = true;
      item = mgr->GetText(FCodeBookName, FCode);
      hint = ValidHint(*mgr);
    }
  }
  SetSingleItem(item);
  setToolTip(QString::fromStdString(hint));
  MarkFirstItem();
  update();
}

void TcrCodeBook::MarkFirstItem() {
  if (count() > 0)
    setItemData(0, FValid ? QVariant() : QVariant(QColor(Qt::red)), Qt::ForegroundRole);
}

void TcrCodeBook::FillList() {
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  if (FHelpContext != 0 || !mgr || FCodeBookName.empty() ||
      mgr->GetTotalCount(FCodeBookName) == 0)
    return;
  QSignalBlocker block(this);
  clear();
  int selected = -1;
  if (!mgr->GetCodeExists(FCodeBookName, FCode) || !mgr->GetActive(FCodeBookName, FCode)) {
    addItem(QString::fromStdString(mgr->GetText(FCodeBookName, FCode)));
    selected = 0;
  }
  const int n = mgr->GetCount(FCodeBookName, FParentCode);
  for (int p = 0; p < n; ++p) {
    const std::int64_t c = mgr->GetCodeAtPos(FCodeBookName, p, FParentCode);
    if (!mgr->GetActive(FCodeBookName, c)) continue;
    addItem(QString::fromStdString(mgr->GetText(FCodeBookName, c)));
    if (c == FCode) selected = count() - 1;
  }
  setCurrentIndex(selected);
  MarkFirstItem();
}

void TcrCodeBook::DropDown() {
  TcrCustomComboBox::DropDown();
  FillList();
}

void TcrCodeBook::focusInEvent(QFocusEvent* e) {
  TcrCustomComboBox::focusInEvent(e);
  if (crFocusMoves(e)) FillList();
}

void TcrCodeBook::Change() {
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  if (mgr && currentIndex() >= 0) {
    FCode = mgr->GetCode(FCodeBookName, currentText().toStdString(), 0, FParentCode);
    FValid = mgr->GetActive(FCodeBookName, FCode);
    setToolTip(QString::fromStdString(ValidHint(*mgr)));
    MarkFirstItem();
  }
  TcrCustomComboBox::Change();
}

void TcrCodeBook::DrawSelectionText(QPainter& p, const QRect& r, bool highlighted) {
  if (!FValid && currentIndex() == 0 && !highlighted) {
    p.setPen(Qt::red);
    p.setFont(font());
    QString t = p.fontMetrics().elidedText(currentText(), Qt::ElideRight, r.width() - 2);
    p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t);
    return;
  }
  TcrCustomComboBox::DrawSelectionText(p, r, highlighted);
}

}  // namespace korvi
