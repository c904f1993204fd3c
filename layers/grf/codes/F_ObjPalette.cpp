#include "layers/grf/codes/F_ObjPalette.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "config/Ed_InputEdit.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/codes/S_ObjPaletteEdit.h"
#include "mapview/MapCanvasVcl.h"
#include "objects/I_ObjServices.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

constexpr int MaxPaletteColors = 65535;

std::string RgbHex(TARGB Color) { return IntToHex(Color & 0xFFFFFFu, 6); }

std::string HtmlText(const std::string& S) {
  std::string out;
  for (char c : S) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

TPaletteFileEntries ToEntries(const TPalette& P) {
  TPaletteFileEntries e;
  e.reserve(P.size());
  for (const TPaletteRec& r : P) e.push_back({r.Color, r.Name});
  return e;
}

TPalette FromEntries(const TPaletteFileEntries& E) {
  TPalette p;
  p.reserve(E.size());
  for (const TPaletteFileEntry& e : E) p.push_back({e.Color, e.Name});
  return p;
}

// The hourglass while a file action runs.
struct TPaletteWaitCursor {
  TPaletteWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TPaletteWaitCursor() { QApplication::restoreOverrideCursor(); }
  TPaletteWaitCursor(const TPaletteWaitCursor&) = delete;
  TPaletteWaitCursor& operator=(const TPaletteWaitCursor&) = delete;
};

// Qt's filter form of the palette file's filter: its caption part.
QString QtFilter() {
  const std::string f = PaletteFileFilter;
  return QString::fromStdString(f.substr(0, f.find('|')));
}

}  // namespace

// --- the matrix ------------------------------------------------------------------------------------

TPaletteMatrix::TPaletteMatrix(QWidget* Parent) : QWidget(Parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

QSize TPaletteMatrix::MatrixSize() const {
  const int count = FPalette ? FPalette->ColorCount() : 0;
  const int columns = FPalette ? std::max(1, FPalette->ColumnCount()) : 1;
  const int rows = (count + columns - 1) / columns;
  return QSize(columns * CellSize + 2 * Margin, rows * CellSize + 2 * Margin);
}

QRect TPaletteMatrix::CellRect(int Index) const {
  const int columns = FPalette ? std::max(1, FPalette->ColumnCount()) : 1;
  return QRect(Margin + (Index % columns) * CellSize, Margin + (Index / columns) * CellSize, CellSize, CellSize);
}

int TPaletteMatrix::IndexAt(const QPoint& P) const {
  if (!FPalette) return -1;
  const int columns = std::max(1, FPalette->ColumnCount());
  const int x = P.x() - Margin, y = P.y() - Margin;
  if (x < 0 || y < 0) return -1;
  const int column = x / CellSize, row = y / CellSize;
  if (column >= columns) return -1;
  const int index = row * columns + column;
  return index < FPalette->ColorCount() ? index : -1;
}

void TPaletteMatrix::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  if (!FPalette) return;
  for (int i = 0, n = FPalette->ColorCount(); i < n; ++i) {
    const QRect r = CellRect(i);
    if (i == HoverIndex) qDrawShadePanel(&p, r, palette(), false, 1);
    if (i == SelectIndex) qDrawShadePanel(&p, r, palette(), true, 1);
    const TARGB c = FPalette->GetColor(i);
    const QRect inner = r.adjusted(3, 3, -3, -3);
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)));
    p.drawRect(inner.adjusted(0, 0, -1, -1));
  }
}

void TPaletteMatrix::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
  const int i = IndexAt(Event->position().toPoint());
  FDragging = false;
  // A press on the selected cell may start dragging it; elsewhere it selects.
  FDragFrom = i >= 0 && i == SelectIndex ? i : -1;
  if (i >= 0 && i != SelectIndex && OnSelect) OnSelect(i);
}

void TPaletteMatrix::mouseMoveEvent(QMouseEvent* Event) {
  const int i = IndexAt(Event->position().toPoint());
  if (OnHover) OnHover(i);
  if (FDragFrom >= 0 && (Event->buttons() & Qt::LeftButton) && i != FDragFrom) {
    FDragging = true;
    setCursor(Qt::DragMoveCursor);
  }
}

void TPaletteMatrix::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && FDragging) {
    const int i = IndexAt(Event->position().toPoint());
    if (i >= 0 && i != FDragFrom && OnSwap) OnSwap(FDragFrom, i);
  }
  if (FDragging) unsetCursor();
  FDragging = false;
  FDragFrom = -1;
}

void TPaletteMatrix::mouseDoubleClickEvent(QMouseEvent* Event) {
  const int i = IndexAt(Event->position().toPoint());
  if (Event->button() == Qt::LeftButton && i >= 0 && OnDoubleClick) OnDoubleClick(i);
}

void TPaletteMatrix::keyPressEvent(QKeyEvent* Event) {
  if (OnKey && OnKey(Event->key())) return Event->accept();
  QWidget::keyPressEvent(Event);
}

void TPaletteMatrix::leaveEvent(QEvent*) {
  if (OnHover) OnHover(-1);
}

void TPaletteMatrix::contextMenuEvent(QContextMenuEvent* Event) {
  const int i = IndexAt(Event->pos());
  if (i >= 0 && OnSelect) OnSelect(i);
  if (OnPopup) OnPopup(Event->globalPos());
}

// --- the form --------------------------------------------------------------------------------------

TfrmObjPalette::TfrmObjPalette(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(QString::fromUtf8("Editor palety"));
  FormStorage().SetSection("TfrmObjPalette");
  auto* layout = new QVBoxLayout(this);
  auto* menuBar = new QMenuBar(this);
  layout->setMenuBar(menuBar);

  auto* body = new QHBoxLayout();
  FMatrix = new TPaletteMatrix();
  FScroller = new QScrollArea(this);
  FScroller->setWidget(FMatrix);
  FScroller->setWidgetResizable(false);
  FScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  body->addWidget(FScroller, 0);

  auto* panel = new QGridLayout();
  FIndexLabel = new QLabel(QString::fromUtf8("Index : "), this);
  panel->addWidget(FIndexLabel, 0, 0, 1, 2);
  FPreview = new QFrame(this);
  FPreview->setFrameShape(QFrame::Box);
  FPreview->setFixedSize(64, 40);
  FPreview->setAutoFillBackground(true);
  panel->addWidget(FPreview, 1, 0, 1, 2);
  const char* captions[] = {"Červená :", "Zelená :", "Modrá :", "Odstín :", "Sytost :", "Světlost :"};
  for (int i = 0; i < 6; ++i) {
    panel->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), 2 + i, 0);
    auto* value = new QLabel(this);
    value->setMinimumWidth(QFontMetrics(value->font()).horizontalAdvance("0000"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FValueLabels.push_back(value);
    panel->addWidget(value, 2 + i, 1);
  }
  panel->setRowStretch(8, 1);
  body->addLayout(panel, 0);
  layout->addLayout(body, 1);

  auto* status = new QHBoxLayout();
  FCountLabel = new QLabel(this);
  FCountLabel->setFrameShape(QFrame::StyledPanel);
  status->addWidget(FCountLabel, 1);
  FColumnsLabel = new QLabel(this);
  FColumnsLabel->setFrameShape(QFrame::StyledPanel);
  status->addWidget(FColumnsLabel, 1);
  FColumnsLessBtn = new QToolButton(this);
  FColumnsLessBtn->setText(QString::fromUtf8("−"));
  FColumnsLessBtn->setToolTip(QString::fromUtf8("Zmenšit počet sloupců"));
  FColumnLabel = new QLabel(this);
  FColumnLabel->setAlignment(Qt::AlignCenter);
  FColumnLabel->setMinimumWidth(QFontMetrics(FColumnLabel->font()).horizontalAdvance("0000"));
  FColumnsMoreBtn = new QToolButton(this);
  FColumnsMoreBtn->setText("+");
  FColumnsMoreBtn->setToolTip(QString::fromUtf8("Zvětšit počet sloupců"));
  status->addWidget(FColumnsLessBtn);
  status->addWidget(FColumnLabel);
  status->addWidget(FColumnsMoreBtn);
  layout->addLayout(status);
  connect(FColumnsLessBtn, &QToolButton::clicked, this, [this] { ColumnsLess(); });
  connect(FColumnsMoreBtn, &QToolButton::clicked, this, [this] { ColumnsMore(); });

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  FOkBtn = new QPushButton("OK", this);
  FCancelBtn = new QPushButton(QString::fromUtf8("Storno"), this);
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
  FOkBtn->setDefault(true);

  NewAction("actEditColor", "Změnit ...", [this] { EditColor(); });
  NewAction("actInsertColor", "Vložit ...", [this] { InsertColor(); });
  NewAction("actRemoveColor", "Odebrat", [this] { RemoveColor(); });
  NewAction("actRenameColor", "Přejmenovat ...", [this] { RenameColor(); });
  NewAction("actLoadDefaultPalette", "Nahrát standardní paletu", [this] { LoadDefaultPalette(); });
  NewAction("actLoadDefaultPalette16", "Nahrát paletu 16-ti barev", [this] { LoadDefaultPalette16(); });
  NewAction("actSavePaletteToFile", "Uložit paletu do souboru ...", [this] { SavePaletteToFile(); });
  NewAction("actLoadPaletteFromFile", "Načíst paletu ze souboru ...", [this] { LoadPaletteFromFile(); });
  NewAction("actReportPalette", "Seznam barev", [this] { ReportPalette(); });
  auto fill = [this](QMenu* M) {
    for (const char* n : {"actEditColor", "actInsertColor", "actRemoveColor", "actRenameColor"}) M->addAction(Action(n));
    M->addSeparator();
    QMenu* pal = M->addMenu(QString::fromUtf8("Paleta"));
    pal->addAction(Action("actLoadDefaultPalette"));
    pal->addAction(Action("actLoadDefaultPalette16"));
    pal->addSeparator();
    pal->addAction(Action("actSavePaletteToFile"));
    pal->addAction(Action("actLoadPaletteFromFile"));
    M->addSeparator();
    M->addAction(Action("actReportPalette"));
  };
  QMenu* tools = menuBar->addMenu(QString::fromUtf8("Nástroje"));
  fill(tools);
  connect(tools, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
  FPopup = new QMenu(this);
  fill(FPopup);

  FMatrix->OnSelect = [this](int I) { SetSelectIndex(I); };
  FMatrix->OnHover = [this](int I) { SetHoverIndex(I); };
  FMatrix->OnSwap = [this](int From, int To) { SwapColors(From, To); };
  FMatrix->OnDoubleClick = [this](int I) {
    SetSelectIndex(I);
    if (Action("actEditColor")->isEnabled()) EditColor();
  };
  FMatrix->OnKey = [this](int K) { return MoveSelection(K); };
  FMatrix->OnPopup = [this](const QPoint& G) {
    UpdateActions();
    FPopup->popup(G);
  };

  AskColor = [](TARGB& Color) {
    QColorDialog dlg(QColor(ColorRed(Color), ColorGreen(Color), ColorBlue(Color)), QApplication::activeWindow());
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dlg.exec() != QDialog::Accepted) return false;
    const QColor c = dlg.selectedColor();
    Color = 0xFF000000u | (static_cast<TARGB>(c.red()) << 16) | (static_cast<TARGB>(c.green()) << 8) |
            static_cast<TARGB>(c.blue());
    return true;
  };
  AskName = [](std::string& Name) {
    return TInputEditDlg::Execute("Přejmenování barvy palety", "Název", 200, Name, 0, ipRequired);
  };
  AskSaveFile = [this](std::string& FileName) {
    const QString f = QFileDialog::getSaveFileName(this, QString::fromUtf8("Uložení palety barev"),
                                                   QString::fromStdString(FileName), QtFilter());
    if (f.isEmpty()) return false;
    FileName = f.toStdString();
    if (FileName.size() < 4 || FileName.substr(FileName.size() - 4) != ".pal") FileName += ".pal";
    return true;
  };
  AskOpenFile = [this](std::string& FileName) {
    const QString f = QFileDialog::getOpenFileName(this, QString::fromUtf8("Načtení palety barev"),
                                                   QString::fromStdString(FileName), QtFilter());
    if (f.isEmpty()) return false;
    FileName = f.toStdString();
    return true;
  };
}

TfrmObjPalette::~TfrmObjPalette() = default;

std::function<void(TfrmObjPalette& Dlg)>& TfrmObjPalette::RunHook() {
  static std::function<void(TfrmObjPalette&)> hook;
  return hook;
}

QAction* TfrmObjPalette::NewAction(const char* Name, const char* Caption, std::function<void()> Run) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  connect(a, &QAction::triggered, this, [Run = std::move(Run)] { Run(); });
  FActions.push_back(a);
  return a;
}

QAction* TfrmObjPalette::Action(const std::string& Name) const {
  for (QAction* a : FActions)
    if (a->objectName().toStdString() == Name) return a;
  return nullptr;
}

void TfrmObjPalette::SetWork(const Ref<INVPalette>& Work, const std::string& TableName) {
  FObjPalette = Work;
  FTableName = TableName;
  FMatrix->SetPalette(Work);
  FSelectIndex = -1;
  FHoverIndex = -1;
  UpdateView(true);
}

void TfrmObjPalette::showEvent(QShowEvent* Event) {
  if (!FTableName.empty() && !windowTitle().contains(QString::fromUtf8(" – ")))
    setWindowTitle(windowTitle() + QString::fromStdString(" – " + FTableName));
  UpdateView(true);
  SetSelectIndex(FormStorage().StoredValue("SelectIndex", -1));
  FScroller->verticalScrollBar()->setValue(FormStorage().StoredValue("pgsColorMatrixPosition", 0));
  TxForm::showEvent(Event);
  FMatrix->setFocus();
}

void TfrmObjPalette::hideEvent(QHideEvent* Event) {
  FormStorage().SetStoredValue("SelectIndex", FSelectIndex);
  FormStorage().SetStoredValue("pgsColorMatrixPosition", FScroller->verticalScrollBar()->value());
  TxForm::hideEvent(Event);
}

void TfrmObjPalette::keyPressEvent(QKeyEvent* Event) {
  if (MoveSelection(Event->key())) return Event->accept();
  TxForm::keyPressEvent(Event);
}

bool TfrmObjPalette::MoveSelection(int Key) {
  const int count = FObjPalette ? FObjPalette->ColorCount() : 0;
  const int columns = FObjPalette ? std::max(1, FObjPalette->ColumnCount()) : 1;
  int step = 0;
  switch (Key) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -columns; break;
    case Qt::Key_Down: step = columns; break;
    default: return false;
  }
  if (count == 0) return true;
  // The selection moves inside the palette; without one it starts at the first colour.
  const int next = FSelectIndex < 0 ? 0 : std::clamp(FSelectIndex + step, 0, count - 1);
  SetSelectIndex(next);
  const QPoint c = FMatrix->CellRect(next).center();
  FScroller->ensureVisible(c.x(), c.y(), 0, TPaletteMatrix::CellSize);
  return true;
}

void TfrmObjPalette::SetSelectIndex(int Index) {
  const int count = FObjPalette ? FObjPalette->ColorCount() : 0;
  FSelectIndex = Index >= 0 && Index < count ? Index : -1;
  FMatrix->SelectIndex = FSelectIndex;
  FMatrix->update();
  ShowSelection();
  UpdateActions();
}

void TfrmObjPalette::SetHoverIndex(int Index) {
  if (Index == FHoverIndex) return;
  FHoverIndex = Index;
  FMatrix->HoverIndex = Index;
  FMatrix->setToolTip(Index >= 0 ? QString::fromStdString(CellHint(Index)) : QString());
  FMatrix->update();
}

std::string TfrmObjPalette::CellHint(int Index) const {
  if (!FObjPalette) return {};
  return std::to_string(Index) + " - " + FObjPalette->GetColorName(Index) + " $" +
         RgbHex(FObjPalette->GetColor(Index));
}

void TfrmObjPalette::UpdateView(bool Resize) {
  if (!FObjPalette) return;
  if (Resize) {
    const QSize s = FMatrix->MatrixSize();
    FMatrix->setFixedSize(s);
    const int right = geometry().right();
    FScroller->setFixedWidth(s.width() + FScroller->verticalScrollBar()->sizeHint().width() +
                             2 * FScroller->frameWidth());
    // The standard palette shows whole; a longer one scrolls.
    FScroller->setMinimumHeight(std::min(s.height(), 15 * TPaletteMatrix::CellSize + 2 * TPaletteMatrix::Margin) +
                                2 * FScroller->frameWidth());
    const int width = std::max(minimumSizeHint().width(), layout() ? layout()->minimumSize().width() : 0);
    setFixedWidth(width);
    // The right edge stays where it was once the form is on screen.
    if (isVisible()) move(right - width + 1, y());
  }
  if (FSelectIndex >= FObjPalette->ColorCount()) FSelectIndex = -1;
  FMatrix->SelectIndex = FSelectIndex;
  if (FHoverIndex >= FObjPalette->ColorCount()) SetHoverIndex(-1);
  FMatrix->update();
  ShowSelection();
  UpdateStatus();
}

std::string TfrmObjPalette::IndexText() const {
  return "Index : " + (FSelectIndex >= 0 ? std::to_string(FSelectIndex) : std::string());
}

std::vector<std::string> TfrmObjPalette::SelectionValues() const {
  if (!FObjPalette || FSelectIndex < 0) return std::vector<std::string>(6);
  const TARGB c = FObjPalette->GetColor(FSelectIndex);
  const THsl240 hsl = RgbToHsl240(ColorRed(c), ColorGreen(c), ColorBlue(c));
  return {std::to_string(ColorRed(c)), std::to_string(ColorGreen(c)), std::to_string(ColorBlue(c)),
          std::to_string(hsl.H),       std::to_string(hsl.S),         std::to_string(hsl.L)};
}

void TfrmObjPalette::ShowSelection() {
  FIndexLabel->setText(QString::fromStdString(IndexText()));
  const std::vector<std::string> values = SelectionValues();
  for (std::size_t i = 0; i < FValueLabels.size(); ++i) FValueLabels[i]->setText(QString::fromStdString(values[i]));
  QPalette pal = FPreview->palette();
  if (FObjPalette && FSelectIndex >= 0) {
    const TARGB c = FObjPalette->GetColor(FSelectIndex);
    pal.setColor(QPalette::Window, QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)));
    FPreview->setToolTip(QString::fromStdString(FObjPalette->GetColorName(FSelectIndex)));
  } else {
    pal.setColor(QPalette::Window, palette().color(QPalette::Button));
    FPreview->setToolTip(QString());
  }
  FPreview->setPalette(pal);
}

std::string TfrmObjPalette::CountText() const {
  return " Počet barev palety : " + std::to_string(FObjPalette ? FObjPalette->ColorCount() : 0);
}

std::string TfrmObjPalette::ColumnText() const {
  return " Počet sloupců : " + std::to_string(FObjPalette ? FObjPalette->ColumnCount() : 0);
}

void TfrmObjPalette::UpdateStatus() {
  FCountLabel->setText(QString::fromStdString(CountText()));
  FColumnsLabel->setText(QString::fromStdString(ColumnText()));
  const int columns = FObjPalette ? FObjPalette->ColumnCount() : 0;
  FColumnLabel->setText(QString::number(columns));
  FColumnsLessBtn->setEnabled(columns > 1);
  FColumnsMoreBtn->setEnabled(FObjPalette && columns < FObjPalette->ColorCount());
  UpdateActions();
}

void TfrmObjPalette::UpdateActions() {
  const int count = FObjPalette ? FObjPalette->ColorCount() : 0;
  const bool selected = FSelectIndex >= 0 && FSelectIndex < count;
  Action("actEditColor")->setEnabled(selected);
  // A colour goes in before the selected one: without a selection there is no place for it.
  Action("actInsertColor")->setEnabled(selected && count < MaxPaletteColors);
  Action("actRemoveColor")->setEnabled(selected);
  Action("actRenameColor")->setEnabled(selected);
  Action("actSavePaletteToFile")->setEnabled(count > 0);
}

void TfrmObjPalette::Changed() { UpdateView(true); }

void TfrmObjPalette::EditColor() {
  if (!FObjPalette || FSelectIndex < 0 || !AskColor) return;
  TARGB c = FObjPalette->GetColor(FSelectIndex);
  if (!AskColor(c)) return;
  FObjPalette->SetColor(FSelectIndex, ColorSetAlpha(c, 255));
  UpdateView(false);
}

void TfrmObjPalette::InsertColor() {
  UpdateActions();
  if (!FObjPalette || !Action("actInsertColor")->isEnabled() || !AskColor) return;
  TARGB c = 0xFF000000u;
  if (!AskColor(c)) return;
  c = ColorSetAlpha(c, 255);
  FObjPalette->ColorInsert(c, ColorToName(c), FSelectIndex);
  Changed();
}

void TfrmObjPalette::RemoveColor() {
  if (!FObjPalette || FSelectIndex < 0) return;
  FObjPalette->ColorRemove(FSelectIndex);
  const int count = FObjPalette->ColorCount();
  if (FSelectIndex >= count) FSelectIndex = count - 1;
  Changed();
  SetSelectIndex(FSelectIndex);
}

void TfrmObjPalette::RenameColor() {
  if (!FObjPalette || FSelectIndex < 0 || !AskName) return;
  std::string name = FObjPalette->GetColorName(FSelectIndex);
  if (!AskName(name)) return;
  FObjPalette->SetColorName(FSelectIndex, name);
  UpdateView(false);
}

void TfrmObjPalette::LoadDefaultPalette() {
  if (!FObjPalette) return;
  const int columns = FObjPalette->ColumnCount();
  FObjPalette->LoadDefault();
  FObjPalette->SetColumnCount(columns);
  Changed();
}

void TfrmObjPalette::LoadDefaultPalette16() {
  if (!FObjPalette) return;
  const int columns = FObjPalette->ColumnCount();
  FObjPalette->LoadDefault16();
  FObjPalette->SetColumnCount(columns);
  Changed();
}

void TfrmObjPalette::SavePaletteToFile() {
  if (!FObjPalette || FObjPalette->ColorCount() == 0 || !AskSaveFile) return;
  std::string name;
  if (!AskSaveFile(name)) return;
  TPaletteWaitCursor wait;
  std::string error;
  if (!SavePaletteFile(name, ToEntries(FObjPalette->Palette()), error)) {
    std::remove(name.c_str());
    MessageError(Format("Paletu barev se do souboru nepodařilo uložit!<BR>Soubor: %s", name));
  }
}

void TfrmObjPalette::LoadPaletteFromFile() {
  if (!FObjPalette || !AskOpenFile) return;
  std::string name;
  if (!AskOpenFile(name)) return;
  TPaletteFileEntries entries;
  std::string error;
  bool ok;
  {
    TPaletteWaitCursor wait;
    ok = LoadPaletteFile(name, entries, error);
  }
  if (!ok) {
    MessageError(Format("Paletu barev se ze souboru nepodařilo načíst!<BR>Soubor: %s<BR>Popis chyby: %s", name, error));
    return;
  }
  // The column count is the editor's: the file does not keep one.
  FObjPalette->SetPalette(FromEntries(entries));
  Changed();
}

void TfrmObjPalette::ReportPalette() {
  if (!FObjPalette) return;
  std::vector<std::string> body;
  body.push_back("<h1>Seznam barev</h1>");
  body.push_back("<table align=\"center\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">");
  body.push_back("<tr><th>Index</th><th>Název</th><th>Kód</th><th>Barva</th></tr>");
  for (int i = 0, n = FObjPalette->ColorCount(); i < n; ++i) {
    const TARGB c = FObjPalette->GetColor(i);
    body.push_back("<tr><td>" + std::to_string(i) + "</td><td>" + HtmlText(FObjPalette->GetColorName(i)) +
                   "</td><td>$" + RgbHex(c) + "</td><td style=\"background-color:#" + RgbHex(c) +
                   "\">&nbsp;</td></tr>");
  }
  body.push_back("</table>");
  if (ShowReport) return ShowReport("Seznam barev", body);
  Ref<THtmlReport> report = MakeRef<THtmlReport>("Seznam barev");
  for (const std::string& line : body) report->Add(line);
  report->Show();
}

void TfrmObjPalette::ColumnsLess() {
  if (!FObjPalette || FObjPalette->ColumnCount() <= 1) return;
  FObjPalette->SetColumnCount(FObjPalette->ColumnCount() - 1);
  Changed();
}

void TfrmObjPalette::ColumnsMore() {
  if (!FObjPalette || FObjPalette->ColumnCount() >= FObjPalette->ColorCount()) return;
  FObjPalette->SetColumnCount(FObjPalette->ColumnCount() + 1);
  Changed();
}

void TfrmObjPalette::SwapColors(int From, int To) {
  const int count = FObjPalette ? FObjPalette->ColorCount() : 0;
  if (From < 0 || To < 0 || From >= count || To >= count || From == To) return;
  FObjPalette->ColorChange(From, To);
  SetSelectIndex(To);
  UpdateView(false);
}

// --- the entry point ------------------------------------------------------------------------------

bool TfrmObjPalette::Execute(TLayerType LayerType, const std::string& DatabaseName, const std::string& Password,
                             const std::string& TableName) {
  TPaletteRun run;
  run.LayerType = LayerType;
  run.Database = DatabaseName;
  run.Password = Password;
  run.Table = TableName;
  run.Locks = GrfLockMgr();
  run.AskCreate = [](const std::string& Q) { return MessageQuestion(Q); };
  run.AskRecolour = [](const std::string& Q) { return MessageQuestion(Q); };
  run.Edit = [&](const Ref<INVPalette>& Work) {
    TfrmObjPalette dlg(MainForm());
    dlg.SetWork(Work, TableName);
    if (std::function<void(TfrmObjPalette&)> hook = RunHook()) {
      hook(dlg);
      return dlg.result() == mrOk;
    }
    return dlg.ShowModalEx();
  };
  auto cache = [] {
    Ref<IMapObjServices> services = ObjServices();
    return services ? QueryInterface<IGrfObjectCache>(services->GRFCache()) : nullptr;
  };
  run.UpdateDefinition = [cache](const std::string& Database, const std::string& Table) {
    if (Ref<IGrfObjectCache> c = cache()) c->UpdateDefinition(Database, Table, 130, 0, 0);
  };
  run.EmptyCache = [cache] {
    if (Ref<IGrfObjectCache> c = cache()) c->EmptyCache();
  };
  return ExecutePalette(run);
}

}  // namespace korvi
