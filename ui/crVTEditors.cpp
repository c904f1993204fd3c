#include "ui/crVTEditors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {

// --- TColorPickerButton ---

TColorPickerButton::TColorPickerButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    if (OnClick) {
      OnClick(this);
      return;
    }
    QColor c = QColorDialog::getColor(ColorToQColor(FColor), this);
    if (c.isValid()) SetSelectionColor(QColorToColor(c));
  });
}

void TColorPickerButton::SetSelectionColor(TColor value) {
  if (FColor == value) return;
  FColor = value;
  update();
  if (OnChange) OnChange(this);
}

void TColorPickerButton::paintEvent(QPaintEvent* e) {
  QPushButton::paintEvent(e);
  QPainter p(this);
  QRect r = rect().adjusted(4, 4, -4, -4);
  p.fillRect(r, ColorToQColor(FColor));
  p.setPen(crQColor(crcFrame));
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

// --- the editor protocol ---

TcrVTEditorControl::~TcrVTEditorControl() {
  if (FLink) FLink->EditorGone();
  FLink = nullptr;
}

void TcrVTEditorControl::Release() {
  QWidget* w = Widget();
  QTimer::singleShot(0, w, [w] { w->deleteLater(); });
}

bool TcrVTEditorControl::IsTabKey(QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(e)->key();
  return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

bool TcrVTEditorControl::HandleKey(QKeyEvent* e) {
  TcrVTEditorLink* link = FLink;
  if (!link || !link->Tree()) return false;
  TcrCustomTreeView* tree = link->Tree();
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (tree->MultiLine(link->Node()) && !(e->modifiers() & Qt::ControlModifier)) return true;
      tree->InvalidateNode(link->Node());
      // Without any change the commit reports the value once.
      if (!link->FetchEditedValueChanged()) link->PutPromptChangeValue(false);
      tree->EndEditNode();
      tree->setFocus(Qt::OtherFocusReason);
      e->accept();
      return true;
    }
    case Qt::Key_Escape:
      tree->CancelEditNode();
      tree->setFocus(Qt::OtherFocusReason);
      e->accept();
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      e->accept();
      if (!tree->IsEditing()) return true;
      PVirtualNode node = link->Node();
      const int column = link->Column();
      tree->InvalidateNode(node);
      const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
      PVirtualNode target = back ? tree->GetPreviousVisible(node) : tree->GetNextVisible(node);
      tree->EndEditNode();
      if (target) {
        tree->SetSelected(tree->FocusedNode(), false);
        tree->SetFocusedNode(target);
        tree->SetSelected(target, true);
        if (!tree->CanEdit(target, column) || !tree->EditNode(target, column))
          tree->setFocus(Qt::OtherFocusReason);
      } else {
        tree->setFocus(Qt::OtherFocusReason);
      }
      return true;
    }
    default:
      return false;
  }
}

void TcrVTEditorControl::HandleFocusOut(QFocusEvent* e) {
  TcrVTEditorLink* link = FLink;
  if (!link || link->Stopping() || !IsEditType() || !crFocusMoves(e) || !link->Tree()) return;
  TcrCustomTreeView* tree = link->Tree();
  if (tree->TreeOptions().StringOptions & toAutoAcceptEditChange)
    tree->EndEditNode();
  else
    tree->CancelEditNode();
}

// --- editor classes ---

TcrVTEdit::TcrVTEdit(QWidget* owner, TcrVTEditorLink* link) : TcrEdit(owner) { FLink = link; }

void TcrVTEdit::LoadText(const std::string& Text, TAlignment Alignment) {
  SetAlignment(Alignment);
  SetText(Text);
}

void TcrVTEdit::RouteChange(std::function<void()> Handler) {
  OnChange = [Handler](QObject*) { Handler(); };
}

TcrVTNumericEdit::TcrVTNumericEdit(QWidget* owner, TcrVTEditorLink* link) : TcrNumericEdit(owner) {
  FLink = link;
}

// Numeric editors take the cell's number, or keep their value when the text is none; 64-bit
// integer editors are not loaded.
static void LoadNumeric(TcrNumericEdit& e, const std::string& text) {
  if (e.NumberType() == ntFloat) {
    double d;
    if (TryStrToFloat(Trim(text), d, DefaultFormatSettings())) e.SetValue(TVariant(d));
  } else if (e.NumberType() == ntInteger) {
    int i;
    if (TryStrToInt(Trim(text), i)) e.SetValue(TVariant(i));
  }
}

void TcrVTNumericEdit::LoadText(const std::string& Text, TAlignment) { LoadNumeric(*this, Text); }

void TcrVTNumericEdit::RouteChange(std::function<void()> Handler) {
  OnChange = [Handler](QObject*) { Handler(); };
}

TcrVTSpinEdit::TcrVTSpinEdit(QWidget* owner, TcrVTEditorLink* link) : TcrSpinEdit(owner) {
  FLink = link;
}

void TcrVTSpinEdit::LoadText(const std::string& Text, TAlignment) { LoadNumeric(*this, Text); }

void TcrVTSpinEdit::RouteChange(std::function<void()> Handler) {
  OnChange = [Handler](QObject*) { Handler(); };
}

TcrVTDateEdit::TcrVTDateEdit(QWidget* owner, TcrVTEditorLink* link) : TcrDateEdit(owner) {
  FLink = link;
}

std::string TcrVTDateEdit::EditorText() {
  TDateTime d = Date();
  return d == 0 ? std::string() : DateToStr(d);
}

void TcrVTDateEdit::LoadText(const std::string& Text, TAlignment) {
  TDateTime d;
  if (TryStrToDate(Trim(Text), d, DefaultFormatSettings())) SetDate(d);
}

void TcrVTDateEdit::RouteChange(std::function<void()> Handler) {
  OnChange = [Handler](QObject*) { Handler(); };
}

TcrVTTimeEdit::TcrVTTimeEdit(QWidget* owner, TcrVTEditorLink* link) : TcrTimeEdit(owner) {
  FLink = link;
}

TVariant TcrVTTimeEdit::EditorValue() {
  ValidTime();
  return TVariant::FromDate(Time());
}

std::string TcrVTTimeEdit::EditorText() {
  ValidTime();
  return TimeToStr(Time());
}

void TcrVTTimeEdit::LoadText(const std::string& Text, TAlignment) {
  TDateTime t;
  if (TryStrToTime(Trim(Text), t, DefaultFormatSettings())) SetTime(t);
}

void TcrVTTimeEdit::RouteChange(std::function<void()> Handler) {
  OnChange = [Handler](QObject*) { Handler(); };
}

static QString NamePart(const QString& item) {
  int eq = item.indexOf(u'=');
  return eq < 0 ? QString() : item.left(eq);
}
static QString ValuePart(const QString& item) {
  int eq = item.indexOf(u'=');
  return eq < 0 ? item : item.mid(eq + 1);
}

TcrVTComboBox::TcrVTComboBox(QWidget* owner, TcrVTEditorLink* link) : TcrComboBox(owner) {
  FLink = link;
  SetStyle(csOwnerDrawVariable);
}

TVariant TcrVTComboBox::EditorValue() {
  QString t = currentText();
  QString name = NamePart(t);
  return TVariant((name.isEmpty() && !t.contains(u'=') ? t : name).toStdString());
}

void TcrVTComboBox::LoadText(const std::string& Text, TAlignment) {
  const QString t = QString::fromStdString(Text);
  for (int i = 0; i < count(); ++i)
    if (itemText(i).contains(u'=') && NamePart(itemText(i)) == t) {
      setCurrentIndex(i);
      return;
    }
  int i = findText(t, Qt::MatchExactly);
  if (i >= 0) {
    setCurrentIndex(i);
    return;
  }
  SetText(Text);
}

void TcrVTComboBox::RouteChange(std::function<void()> Handler) {
  OnChange = [Handler](QObject*) { Handler(); };
}

int TcrVTComboBox::ListWidth() const {
  QFontMetrics fm(font());
  int w = 0;
  for (int i = 0; i < count(); ++i) w = std::max(w, fm.horizontalAdvance(ValuePart(itemText(i))));
  w += 4;
  if (count() > maxVisibleItems()) w += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return std::max(w, width());
}

void TcrVTComboBox::showPopup() {
  view()->setMinimumWidth(ListWidth());
  TcrComboBox::showPopup();
}

TcrVTComboEdit::TcrVTComboEdit(QWidget* owner, TcrVTEditorLink* link) : TcrComboEdit(owner) {
  FLink = link;
}

void TcrVTComboEdit::LoadText(const std::string& Text, TAlignment Alignment) {
  SetAlignment(Alignment);
  SetText(Text);
}

void TcrVTComboEdit::RouteChange(std::function<void()> Handler) {
  OnChange = [Handler](QObject*) { Handler(); };
}

void TcrVTComboEdit::SetValue(const TVariant& value) {
  FValue = value;
  if (OnChange) OnChange(this);
  if (OnGetText && FLink)
    SetText(OnGetText(FLink, FLink->Tree(), FLink->Node(), FLink->Column()));
}

TcrVTCheckBox::TcrVTCheckBox(QWidget* owner, TcrVTEditorLink* link) : TcrCheckBox(owner) {
  FLink = link;
  setAutoFillBackground(true);
}

void TcrVTCheckBox::LoadText(const std::string& Text, TAlignment) {
  const std::string t = Trim(Text);
  if (SameText(t, "True"))
    setChecked(true);
  else if (SameText(t, "False"))
    setChecked(false);
  else if (double d; TryStrToFloat(t, d, DefaultFormatSettings()))
    setChecked(d != 0);
}

void TcrVTCheckBox::RouteChange(std::function<void()> Handler) {
  OnChange = [Handler](QObject*) { Handler(); };
}

void TcrVTCheckBox::mouseReleaseEvent(QMouseEvent* e) {
  const bool before = isChecked();
  TcrCheckBox::mouseReleaseEvent(e);
  if (isChecked() != before && OnChange) OnChange(this);
}

TcrVTColorButton::TcrVTColorButton(QWidget* owner, TcrVTEditorLink* link)
    : TColorPickerButton(owner) {
  FLink = link;
}

void TcrVTColorButton::LoadText(const std::string& Text, TAlignment) {
  TColor c;
  if (IdentToColor(Trim(Text), c)) {
    SetSelectionColor(c);
    return;
  }
  std::int64_t v;
  if (!TryStrToInt64(Trim(Text), v))
    throw EConvertError(Format("'%s' není platná barva", Text));
  SetSelectionColor(static_cast<TColor>(v));
}

void TcrVTColorButton::RouteChange(std::function<void()> Handler) {
  OnChange = [Handler](QObject*) { Handler(); };
}

// --- the link ---

TcrVTEditorLink::TcrVTEditorLink(QWidget* aOwner, TVTEditorType aEditorType)
    : FEditorType(aEditorType) {
  switch (aEditorType) {
    case etEdit: FEditor = new TcrVTEdit(aOwner, this); break;
    case etNumeric: FEditor = new TcrVTNumericEdit(aOwner, this); break;
    case etSpin: FEditor = new TcrVTSpinEdit(aOwner, this); break;
    case etDate: FEditor = new TcrVTDateEdit(aOwner, this); break;
    case etTime: FEditor = new TcrVTTimeEdit(aOwner, this); break;
    case etComboBox: FEditor = new TcrVTComboBox(aOwner, this); break;
    case etComboEdit: FEditor = new TcrVTComboEdit(aOwner, this); break;
    case etCheckBox: FEditor = new TcrVTCheckBox(aOwner, this); break;
    case etColor: FEditor = new TcrVTColorButton(aOwner, this); break;
  }
  FEditorWidget = FEditor->Widget();
  FEditorWidget->hide();
  // The editor holds its link while it lives; the cycle is broken when the edit ends.
  FEditor->FRefLink = Ref<IcrVTEditorLink>(this);
}

TcrVTEditorLink::~TcrVTEditorLink() {
  if (FEditor && FEditorWidget) {
    FEditor->FLink = nullptr;
    FEditor->Release();
  }
}

void TcrVTEditorLink::EditorGone() {
  FEditor = nullptr;
  FEditorWidget = nullptr;
  FStopping = true;
}

void TcrVTEditorLink::EditorChanged() {
  FEditedValueChanged = true;
  if (FPromptChangeValue && FOnChangeEditedValue)
    FOnChangeEditedValue(this, FTree, FNode, FColumn, FEditor->EditorValue());
}

bool TcrVTEditorLink::PrepareEdit(TcrCustomTreeView* Tree, PVirtualNode Node, int Column) {
  if (FStopping || !FEditorWidget) return false;
  FTree = Tree;
  FNode = Node;
  FColumn = Column;
  QWidget* w = FEditorWidget;
  w->hide();
  w->setParent(Tree->viewport());
  TcrTreeViewColumn* c = Tree->Header().Column(Column);
  FAlignment = c ? c->Alignment() : taLeftJustify;
  const bool rtl = Column < 0 ? Tree->layoutDirection() == Qt::RightToLeft
                              : Tree->layoutDirection() == Qt::RightToLeft;
  w->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  if (rtl && FAlignment != taCenter)
    FAlignment = FAlignment == taLeftJustify ? taRightJustify : taLeftJustify;
  if (FOnPrepareEditor) FOnPrepareEditor(this, Tree, Node, Column);
  FEditor->LoadText(Tree->Text(Node, Column), FAlignment);
  FEditor->RouteChange([this] { EditorChanged(); });
  return true;
}

bool TcrVTEditorLink::BeginEdit() {
  if (FStopping || !FEditorWidget) return false;
  FEditorWidget->show();
  FEditorWidget->raise();
  FEditorWidget->setFocus(Qt::OtherFocusReason);
  return true;
}

void TcrVTEditorLink::Finish() {
  if (FEditorWidget) {
    FEditorWidget->hide();
    FEditorWidget->setParent(nullptr);
    // The cycle of editor and link is broken once the edit is over.
    TcrVTEditorControl* ed = FEditor;
    QTimer::singleShot(0, FEditorWidget.data(), [ed] { ed->FRefLink = nullptr; });
  }
}

bool TcrVTEditorLink::EndEdit() {
  if (FStopping) return false;
  FStopping = true;
  try {
    if (!FPromptChangeValue && FOnChangeEditedValue)
      FOnChangeEditedValue(this, FTree, FNode, FColumn, FEditor->EditorValue());
    FTree->SetText(FNode, FColumn, FEditor->EditorText());
    Ref<IVTEditLink> keep(this);  // the tree lets go of the link while it ends its edit
    if (FEditorWidget) FEditorWidget->hide();
    FTree->DoneEditing();
    Finish();
  } catch (...) {
    FStopping = false;
    throw;
  }
  return true;
}

bool TcrVTEditorLink::CancelEdit() {
  if (FStopping) return false;
  FStopping = true;
  Ref<IVTEditLink> keep(this);
  if (FEditorWidget) FEditorWidget->hide();
  FTree->DoneEditing();
  Finish();
  return true;
}

QRect TcrVTEditorLink::GetBounds() { return FEditorWidget ? FEditorWidget->geometry() : QRect(); }

void TcrVTEditorLink::ProcessMessage(QEvent* Message) {
  if (FEditorWidget) QApplication::sendEvent(FEditorWidget, Message);
}

void TcrVTEditorLink::SetBounds(const QRect&) {
  if (FStopping || !FEditorWidget || !FTree) return;
  QRect r = FTree->GetDisplayRect(FNode, FColumn);
  const int mainColumn = FTree->Header().MainColumn();
  if ((FColumn == mainColumn || (FColumn < 0 && mainColumn == 0)) &&
      (FTree->TreeOptions().PaintOptions & toShowRoot)) {
    QRect text = FTree->GetTextRect(FNode, FColumn);
    r.setLeft(text.left());
  }
  FEditorWidget->setGeometry(r);
}

// --- helpers ---

bool crNodeFullyExpanded(PVirtualNode Node) {
  if (!Node) return false;
  for (PVirtualNode p = Node->Parent; p && p->Parent; p = p->Parent)
    if (!(p->States & vsExpanded)) return false;
  return true;
}

void crDrawCheckBox(QPainter& Canvas, const QRect& Rect, bool Checked, bool Enabled) {
  Canvas.fillRect(Rect, Canvas.brush());
  QFontMetrics fm(Canvas.font());
  const int textTop = Rect.top() + (Rect.height() - fm.height()) / 2;
  const int bottom = textTop + fm.ascent() + 1;
  const int L = Rect.left() - 3;
  const int T = bottom - 10;
  Canvas.save();
  Canvas.setPen(crQColor(Enabled ? crcFrame : crcFrameDisabled));
  Canvas.setBrush(crQColor(Enabled ? crcNormal : crcDisabled));
  Canvas.drawRect(L, T, 10, 10);
  if (Checked) {
    Canvas.setPen(Enabled ? QColor(0, 128, 0) : QColor(128, 128, 128));
    // Six one-pixel lines; like the platform's line drawing, each stops before its end point.
    const int lines[6][4] = {{2, 4, 6, 8}, {2, 5, 5, 8}, {2, 6, 5, 9},
                             {8, 2, 4, 6}, {8, 3, 4, 7}, {8, 4, 5, 7}};
    for (const auto& l : lines) {
      const int dx = l[2] > l[0] ? 1 : -1;
      for (int x = l[0], y = l[1]; x != l[2]; x += dx, ++y) Canvas.drawPoint(L + x, T + y);
    }
  }
  Canvas.restore();
}

void PaintColorSampleCell(QPainter& Canvas, const QRect& Rect, TColor Colour) {
  Canvas.fillRect(Rect, Canvas.brush());
  QRect swatch(Rect.left() + 3, Rect.top() + (Rect.height() - 12) / 2, 15, 12);
  Canvas.save();
  Canvas.setPen(crQColor(crcFrame));
  Canvas.setBrush(ColorToQColor(Colour));
  Canvas.drawRect(swatch.adjusted(0, 0, -1, -1));
  Canvas.restore();
}

}  // namespace korvi
