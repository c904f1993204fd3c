#include "ui/crCheckedCombo.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

QPixmap crCheckPopupGlyph() {
  static QPixmap glyph = [] {
    QPixmap pm(9, 7);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(0, 2), QPoint(8, 2), QPoint(4, 6)}));
    return pm;
  }();
  return glyph;
}

TCheckedComboBox::TCheckedComboBox(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  FEdit = new QLineEdit(this);
  FEdit->setReadOnly(true);
  FEdit->setFrame(false);
  {
    QPalette pal = FEdit->palette();
    pal.setColor(QPalette::Base, Qt::white);
    FEdit->setPalette(pal);
  }
  FEdit->installEventFilter(this);
  FButton = new QToolButton(this);
  FButton->setIcon(crCheckPopupGlyph());
  FButton->setFocusPolicy(Qt::NoFocus);
  FButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(FButton, &QToolButton::clicked, this, [this] { DropDown(); });

  FPrivForm = new QFrame(this, Qt::Popup);
  FPrivForm->setAttribute(Qt::WA_NoMouseReplay, true);  // the closing click does not reopen it
  FPrivForm->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(FPrivForm);
  layout->setContentsMargins(0, 0, 0, 0);
  FListBox = new QListWidget(FPrivForm);
  FListBox->setFrameShape(QFrame::NoFrame);
  FListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(FListBox);
  connect(FListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { ListItemChanged(i); });
  FPopup = new QMenu(FListBox);
  FSelectAll = FPopup->addAction(QString());
  FDeSelectAll = FPopup->addAction(QString());
  connect(FSelectAll, &QAction::triggered, this, [this] { SetCheckedAll(); });
  connect(FDeSelectAll, &QAction::triggered, this, [this] { SetUnCheckedAll(); });
  connect(FListBox, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FPopup->popup(FListBox->viewport()->mapToGlobal(pos)); });

  resize(121, 24);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  Layout();
  ShowSelection();
}

TCheckedComboBox::~TCheckedComboBox() = default;

void TCheckedComboBox::Layout() {
  const int border = 1;
  const int h = QFontMetrics(font()).height() + (frameShadow() == QFrame::Plain ? 6 : 8) * border;
  if (height() != h) resize(width(), h);
  const QRect inner = contentsRect();
  const int bw = 16;
  FEdit->setGeometry(inner.left(), inner.top(), std::max(0, inner.width() - bw - 3), inner.height());
  FButton->setGeometry(inner.left() + FEdit->width() + 1, inner.top() + 2 - frameWidth(), bw,
                       std::max(0, h - 2 - 2 * frameWidth()));
}

void TCheckedComboBox::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  Layout();
}

void TCheckedComboBox::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    Layout();
    update();
  } else if (e->type() == QEvent::EnabledChange) {
    FButton->setEnabled(isEnabled());
    FEdit->setEnabled(isEnabled());
  }
  QFrame::changeEvent(e);
}

bool TCheckedComboBox::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FEdit) {
    if (e->type() == QEvent::FocusIn && crFocusMoves(static_cast<QFocusEvent*>(e))) {
      QPalette pal = FEdit->palette();
      pal.setColor(QPalette::Base, Qt::white);
      FEdit->setPalette(pal);
      if (OnEnter) OnEnter(this);
    } else if (e->type() == QEvent::FocusOut && crFocusMoves(static_cast<QFocusEvent*>(e))) {
      QPalette pal = FEdit->palette();
      pal.setColor(QPalette::Base, ColorToQColor(FNotFocusColor));
      FEdit->setPalette(pal);
      if (OnExit) OnExit(this);
    }
  }
  return QFrame::eventFilter(watched, e);
}

void TCheckedComboBox::SetNotFocusColor(TColor value) {
  FNotFocusColor = value;
  if (!FEdit->hasFocus()) {
    QPalette pal = FEdit->palette();
    pal.setColor(QPalette::Base, ColorToQColor(value));
    FEdit->setPalette(pal);
  }
}

void TCheckedComboBox::ShowSelection() { FEdit->setText(QString::fromStdString(FSelection)); }

void TCheckedComboBox::FillList() {
  FFilling = true;
  FListBox->clear();
  for (int i = 0; i < FItems.Count(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(FItems[i]), FListBox);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
  FFilling = false;
  FSelection.clear();
  FCheckedCount = 0;
  ShowSelection();
}

void TCheckedComboBox::SetItems(const TStringList& value) {
  FItems.Assign(value);
  if (FSorted) FItems.Sort();
  FillList();
}

void TCheckedComboBox::SetSorted(bool value) {
  FSorted = value;
  if (value) {
    FItems.Sort();
    FillList();
  }
}

void TCheckedComboBox::SetColumns(int value) {
  FColumns = value;
  if (value > 1) {
    FListBox->setFlow(QListView::TopToBottom);
    FListBox->setWrapping(true);
  } else {
    FListBox->setWrapping(false);
  }
}

void TCheckedComboBox::SetDropDownLines(int value) {
  if (value >= 6 && value <= 10) FDropDownLines = value;
}

TCheckedComboBox::TAddResult TCheckedComboBox::AddText(const std::string& text) {
  if (static_cast<int>(FSelection.size() + text.size()) + 1 >= MaxSelectionLength + 1) {
    MessageWarning("There is no room for Selected");
    return arRefused;
  }
  if (FSelection.empty()) {
    FSelection = text;
    return arAdded;
  }
  for (const std::string& s : SplitString(FSelection, ","))
    if (s == text) return arPresent;
  FSelection += "," + text;
  return arAdded;
}

bool TCheckedComboBox::RemoveText(const std::string& text) {
  if (FSelection.empty()) return false;
  std::vector<std::string> parts = SplitString(FSelection, ",");
  auto it = std::find(parts.begin(), parts.end(), text);
  if (it == parts.end()) return false;
  parts.erase(it);
  FSelection.clear();
  for (std::size_t i = 0; i < parts.size(); ++i) FSelection += (i ? "," : "") + parts[i];
  return true;
}

void TCheckedComboBox::ListItemChanged(QListWidgetItem* item) {
  if (FFilling) return;
  const std::string text = item->text().toStdString();
  if (item->checkState() == Qt::Checked) {
    const TAddResult r = AddText(text);
    if (r == arAdded) {
      ++FCheckedCount;
    } else if (r == arRefused) {
      // A refused addition leaves no check without its text in the selection.
      FFilling = true;
      item->setCheckState(Qt::Unchecked);
      FFilling = false;
    }
  } else if (RemoveText(text)) {
    --FCheckedCount;
  }
  ShowSelection();
  if (OnChange) OnChange(this);
}

bool TCheckedComboBox::IsChecked(int Index) const {
  if (Index < 0 || Index >= FListBox->count()) return false;
  return FListBox->item(Index)->checkState() == Qt::Checked;
}

void TCheckedComboBox::SetChecked(int Index, bool Checked) {
  if (Index < 0 || Index >= FListBox->count()) return;
  QListWidgetItem* item = FListBox->item(Index);
  const std::string text = item->text().toStdString();
  const bool was = item->checkState() == Qt::Checked;
  bool changed = false;
  if (Checked && !was) {
    changed = AddText(text) == arAdded;
    if (changed) ++FCheckedCount;
  } else if (!Checked && was) {
    changed = RemoveText(text);
    if (changed) --FCheckedCount;
  }
  if (!changed) return;
  FFilling = true;
  item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
  FFilling = false;
  ShowSelection();
  if (OnChange) OnChange(this);
}

void TCheckedComboBox::SetCheckedAll() {
  FFilling = true;
  FSelection.clear();
  for (int i = 0; i < FListBox->count(); ++i) {
    FListBox->item(i)->setCheckState(Qt::Checked);
    FSelection += (i ? "," : "") + FListBox->item(i)->text().toStdString();
  }
  FFilling = false;
  FCheckedCount = FListBox->count();
  ShowSelection();
  if (OnChange) OnChange(this);
}

void TCheckedComboBox::SetUnCheckedAll() {
  FFilling = true;
  for (int i = 0; i < FListBox->count(); ++i) FListBox->item(i)->setCheckState(Qt::Unchecked);
  FFilling = false;
  FSelection.clear();
  FCheckedCount = 0;
  ShowSelection();
  if (OnChange) OnChange(this);
}

void TCheckedComboBox::Clear() {
  FSelection.clear();
  ShowSelection();
  FItems.Clear();
  FFilling = true;
  FListBox->clear();
  FFilling = false;
  FCheckedCount = 0;
}

std::string TCheckedComboBox::GetText() const {
  if (FSelection.empty() || FQuoteStyle == qsNone) return FSelection;
  const std::string q = FQuoteStyle == qsSingle ? "'" : "\"";
  return q + StringReplaceAll(FSelection, ",", q + "," + q) + q;
}

void TCheckedComboBox::DropDown() {
  // The click that closes the list does not open it again.
  if (FPrivForm->isVisible()) {
    FPrivForm->hide();
    return;
  }
  if (OnClick) OnClick(this);
  if (FColumns > 1) FDropDownLines = std::clamp(FItems.Count() / FColumns + 1, 6, 10);
  FDropDownLines = std::clamp(FDropDownLines, 6, 10);
  FPrivForm->setFont(font());
  FSelectAll->setText(QString::fromStdString(FCapSelAll));
  FDeSelectAll->setText(QString::fromStdString(FCapDeselAll));
  const int itemHeight = std::max(FListBox->sizeHintForRow(0), QFontMetrics(font()).height());
  FPrivForm->setGeometry(QRect(mapToGlobal(QPoint(0, height())),
                               QSize(width(), itemHeight * FDropDownLines + 4)));
  FPrivForm->show();
  FListBox->setFocus(Qt::PopupFocusReason);
}

}  // namespace korvi
