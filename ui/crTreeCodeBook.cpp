#include "ui/crTreeCodeBook.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "rtl/SysUtils.h"
#include "ui/crCodeBook.h"

namespace korvi {

// --- the drop-down's tree ---

TcrTreeViewCodeBook::TcrTreeViewCodeBook(QWidget* parent) : TcrCustomTreeView(parent) {
  TcrTreeViewOptions o = TreeOptions();
  o.SelectionOptions |= toFullRowSelect;
  o.AutoOptions |= toAutoExpand;
  SetTreeOptions(o);
  setFrameShape(QFrame::NoFrame);
}

std::string TcrTreeViewCodeBook::DoGetText(PVirtualNode Node, int, TVSTTextType) const {
  const TcrCodeBookNodeData* d = GetNodeData<TcrCodeBookNodeData>(Node);
  return d ? d->Text : std::string();
}

// --- the drop-down ---

TcrPopupCodeBook::TcrPopupCodeBook(TcrCustomTreeCodeBook* combo)
    : QFrame(combo, Qt::Popup), FParent(combo) {
  setFrameShape(QFrame::Box);
  resize(200, 200);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  FTree = new TcrTreeViewCodeBook(this);
  layout->addWidget(FTree);
  FTree->installEventFilter(this);
  FTree->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode n, int) {
    if (FParent && Choosable(n)) FParent->SetCode(FTree->GetNodeData<TcrCodeBookNodeData>(n)->Code);
  };
  FTree->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode n) {
    if (FParent && Choosable(n))
      FParent->ChooseFromPopup(FTree->GetNodeData<TcrCodeBookNodeData>(n)->Code);
  };
}

bool TcrPopupCodeBook::Choosable(PVirtualNode Node) const {
  if (!Node || !FParent || FTree->HasChildren(Node)) return false;
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  const TcrCodeBookNodeData* d = FTree->GetNodeData<TcrCodeBookNodeData>(Node);
  return mgr && d && mgr->GetActive(FParent->CodeBookName(), d->Code);
}

void TcrPopupCodeBook::FillLevel(ICodeBookMgr& mgr, std::int64_t parent, PVirtualNode under) {
  const std::string& name = FParent->CodeBookName();
  const int n = mgr.GetCount(name, parent);
  for (int i = 0; i < n; ++i) {
    TcrCodeBookNodeData d;
    d.Code = mgr.GetCodeAtPos(name, i, parent);
    d.Text = mgr.GetTextAtPos(name, i, parent);
    d.ParentCode = parent;
    const std::int64_t code = d.Code;
    PVirtualNode node = FTree->AddChild(under, d);
    if (!mgr.GetActive(name, code)) FTree->SetIsDisabled(node, true);
    if (code != 0) FillLevel(mgr, code, node);
    if (code == FParent->Code()) {
      for (PVirtualNode p = node->Parent; p && p != FTree->RootNode(); p = p->Parent)
        FTree->SetExpanded(p, true);
      FTree->SetFocusedNode(node);
      FTree->SetSelected(node, true);
    }
  }
  if (parent != 0) {
    TcrTreeViewOptions o = FTree->TreeOptions();
    o.PaintOptions |= toShowRoot | toShowButtons;
    FTree->SetTreeOptions(o);
  }
}

void TcrPopupCodeBook::Fill() {
  FTree->BeginUpdate();
  // Filling may move the tree's focus; that is no choice of the user.
  auto onFocus = std::move(FTree->OnFocusChanged);
  FTree->OnFocusChanged = nullptr;
  FTree->Clear();
  TcrTreeViewOptions o = FTree->TreeOptions();
  o.PaintOptions &= ~toShowRoot;
  FTree->SetTreeOptions(o);
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  if (mgr && FParent) FillLevel(*mgr, FParent->ParentCode(), nullptr);
  FTree->OnFocusChanged = std::move(onFocus);
  FTree->EndUpdate();
}

void TcrPopupCodeBook::showEvent(QShowEvent* e) {
  QFrame::showEvent(e);
  Fill();
  FTree->setFocus(Qt::PopupFocusReason);
  if (FTree->FocusedNode()) FTree->ScrollIntoView(FTree->FocusedNode());
}

bool TcrPopupCodeBook::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FTree && e->type() == QEvent::FocusOut && isVisible()) {
    auto* fe = static_cast<QFocusEvent*>(e);
    if (fe->reason() != Qt::PopupFocusReason) hide();
  }
  return QFrame::eventFilter(watched, e);
}

// --- the combo ---

TcrCustomTreeCodeBook::TcrCustomTreeCodeBook(QWidget* parent) : TcrCustomComboMaskEdit(parent) {
  QFont f("Verdana");
  f.setPointSize(8);
  setFont(f);
  resize(121, 19);
  ApplyHeightRule();
  SetDirectInput(false);
  FPopupCodeBook = new TcrPopupCodeBook(this);
  FPopupCodeBook->resize(width(), FPopupHeight);
  SetPopup(FPopupCodeBook);
  RefreshDisplay();
}

TcrCustomTreeCodeBook::~TcrCustomTreeCodeBook() { FPopupCodeBook->Unlink(); }

void TcrCustomTreeCodeBook::SetCodeBookName(const std::string& value) {
  if (FCodeBookName == value) return;
  FCodeBookName = value;
  RefreshDisplay();
}

void TcrCustomTreeCodeBook::SetCode(std::int64_t value) {
  if (FCode == value) return;
  FCode = value;
  RefreshDisplay();
}

void TcrCustomTreeCodeBook::SetParentCode(std::int64_t value) {
  if (FParentCode == value) return;
  FParentCode = value;
  RefreshDisplay();
}

void TcrCustomTreeCodeBook::SetRequired(bool value) {
  FRequired = value;
  UpdateColor();
}

void TcrCustomTreeCodeBook::SetHeightPopup(int value) {
  FPopupHeight = value;
  if (value > 0) FPopupCodeBook->resize(FPopupCodeBook->width(), value);
  RefreshDisplay();
}

bool TcrCustomTreeCodeBook::CodeExists(std::int64_t Code) const {
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  return mgr && mgr->GetCodeExists(FCodeBookName, Code);
}

TcrControlState TcrCustomTreeCodeBook::ControlState() const {
  TcrControlState s = TcrCustomComboMaskEdit::ControlState();
  s.Required = FRequired;
  return s;
}

void TcrCustomTreeCodeBook::RefreshDisplay() {
  Ref<ICodeBookMgr> mgr = CurrentCodeBookMgr();
  std::string text, hint;
  FValid = false;
  FActive = false;
  if (!mgr) {
    text = "chybí propojení na databázi";
    hint = "Chyba: není zadáno propojení s databází číselníku - obraťte se na programátora!";
  } else if (FCodeBookName.empty()) {
    text = "číselník nezadán!";
    hint = "Chyba: jméno číselníku nezadáno - obraťte se na programátora!";
  } else if (mgr->GetCodeBookRegisterCaption(FCodeBookName).empty()) {
    text = "číselník nedefinován!";
    hint = "Chyba: číselník " + FCodeBookName + " není nadefinován - obraťte se na programátora!";
  } else if (mgr->GetCount(FCodeBookName, 0) == 0) {
    text = "číselník nenaplněn!";
    hint = "Chyba: číselník " + FCodeBookName + " neobsahuje ani jedinou položku!";
  } else {
    FValid = mgr->GetCodeExists(FCodeBookName, FCode);
    FActive = mgr->GetActive(FCodeBookName, FCode);
    text = mgr->GetCodePathText(FCodeBookName, " - ", FCode);
    if (FPictureHint && mgr->GetIsPicture(FCodeBookName, FCode))
      hint = CodeBookPictureHint(FCodeBookName, FCode);
    else
      hint = mgr->GetCodeBookCaption(FCodeBookName) + ": " + mgr->GetText(FCodeBookName, FCode) +
             ", kód: " + IntToStr(FCode);
  }
  FInSetText = true;
  FSuppressChange = true;  // a new code shows itself without OnChange
  setText(QString::fromStdString(text));
  FSuppressChange = false;
  FInSetText = false;
  setCursorPosition(0);
  setToolTip(QString::fromStdString(hint));
  crSetWidgetFontColor(this, !FValid ? clRed : !FActive ? RGBToColor(128, 128, 128) : clWindowText);
  UpdateColor();
}

void TcrCustomTreeCodeBook::ChooseFromPopup(std::int64_t Code) {
  SetCode(Code);
  PopupCloseUp(false);
  setFocus(Qt::OtherFocusReason);
  if (OnChange) OnChange(this);
}

void TcrCustomTreeCodeBook::mousePressEvent(QMouseEvent* e) {
  // No typing: a click in the edit opens the drop-down.
  if (e->button() == Qt::LeftButton && !isReadOnly() && !PopupVisible()) {
    setFocus(Qt::MouseFocusReason);
    PopupDropDown();
    e->accept();
    return;
  }
  TcrCustomComboMaskEdit::mousePressEvent(e);
}

void TcrCustomTreeCodeBook::resizeEvent(QResizeEvent* e) {
  TcrCustomComboMaskEdit::resizeEvent(e);
  FPopupCodeBook->resize(width(), FPopupCodeBook->height());
}

bool TcrCustomTreeCodeBook::event(QEvent* e) {
  bool r = TcrCustomComboMaskEdit::event(e);
  if (e->type() == QEvent::FontChange) FPopupCodeBook->Tree()->setFont(font());
  return r;
}

}  // namespace korvi
