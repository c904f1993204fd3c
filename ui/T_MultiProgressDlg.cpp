#include "ui/T_MultiProgressDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "base/R_Conv.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapInterface.h"
#include "ui/R_HtmlText.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/R_ProgressTitle.h"
#include "ui/T_AplikRes.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

constexpr double OneSecond = 1.0 / SecsPerDay;

QFont MessageFont(const QFont& base) {
  QFont f = base;
  f.setPointSize(10);
  return f;
}

std::string Duration(double days) { return Trim(DurationToStr(days, TDurationUnit::duSeconds)); }

}  // namespace

TMultiProgressDlg::TMultiProgressDlg(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(QStringLiteral("Průběh akce"));
  setMinimumSize(264, 117);
  resize(420, 300);
  FOldCursor = ScreenCursor();

  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  ProgressBar->setValue(0);
  PercentLbl = new QLabel(this);
  PercentLbl->setMinimumWidth(50);
  PercentLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  TimeLbl = new QLabel(this);
  Paint = new QWidget(this);
  Paint->setAutoFillBackground(false);
  Paint->installEventFilter(this);
  ScrollBar = new QScrollBar(Qt::Vertical, this);
  ScrollBar->setVisible(false);
  connect(ScrollBar, &QScrollBar::valueChanged, Paint, qOverload<>(&QWidget::update));

  InterruptBtn = new QPushButton(QStringLiteral("Přerušit"), this);
  sbtClose = new QPushButton(QStringLiteral("Zavřít"), this);
  ReportBtn = new QPushButton(QStringLiteral("Sestava"), this);
  ReportBtn->setVisible(false);
  sbtSave = new QToolButton(this);
  sbtSave->setToolTip(QStringLiteral("Uložit jako"));
  sbtSave->setText(QStringLiteral("Uložit jako"));
  sbtSave->setVisible(false);
  for (QPushButton* b : {InterruptBtn, sbtClose, ReportBtn}) b->setAutoDefault(false);

  auto* top = new QHBoxLayout;
  top->addWidget(ProgressBar, 1);
  top->addWidget(PercentLbl);
  auto* list = new QHBoxLayout;
  list->setSpacing(0);
  list->addWidget(Paint, 1);
  list->addWidget(ScrollBar);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(TimeLbl, 1);
  buttons->addWidget(sbtSave);
  buttons->addWidget(ReportBtn);
  buttons->addWidget(InterruptBtn);
  buttons->addWidget(sbtClose);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(6, 6, 6, 6);
  main->addLayout(top);
  main->addLayout(list, 1);
  main->addLayout(buttons);
  main->activate();
  FPaintWidth = Paint->width();

  connect(InterruptBtn, &QPushButton::clicked, this, [this] { InterruptClick(); });
  connect(sbtClose, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(ReportBtn, &QPushButton::clicked, this, [this] { ShowReport(); });
  connect(sbtSave, &QToolButton::clicked, this, [this] {
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Uložit"), QString(),
                                                QString::fromStdString(FilterToQt("Soubor Adobe PDF (*.pdf)|*.pdf")));
    if (file.isEmpty()) return;
    SetScreenCursor(crHourGlass);
    SaveToPdf(file.toStdString());
    SetScreenCursor(-1);
  });

  // A tip of the day as the first, provisional message.
  if (Ref<IToolHintsMgr> hints = ToolHintsMgr()) {
    std::string tip;
    hints->RandomHint(tip);
    if (!tip.empty()) {
      std::vector<std::string> items = SplitString(tip, "\\");
      std::string text;
      if (items.size() > 1) {
        std::string head;
        for (std::size_t i = 0; i + 1 < items.size(); ++i) head += (i ? " - " : "") + items[i];
        text = "<b>" + head + "</b><br>";
      }
      text += items.back();
      const int bottom = MeasureMessage(text);
      FMessages.emplace_back(bottom, text);
      FMessagesCount = 1;
      FMessageUpdate = true;
    }
  }
}

TMultiProgressDlg::~TMultiProgressDlg() { ProgressTitleEnd(this); }

std::string TMultiProgressDlg::Caption() const {
  std::string caption;
  for (const auto& l : FStack) {
    if (l.Caption.empty()) continue;
    if (!caption.empty()) caption += " - ";
    caption += l.Caption;
  }
  return caption;
}

double TMultiProgressDlg::Percent() const {
  double p = 0, w = 100;
  for (const auto& l : FStack) {
    if (l.Count < 1) break;
    p += l.Position / l.Count * w;
    w /= l.Count;
  }
  return p;
}

void TMultiProgressDlg::PushLevel(TProgressMode Mode, int Count, const std::string& Caption,
                                  const std::string& TerminateMsg) {
  TLevel level;
  level.Mode = Mode;
  level.Count = Mode == pmNone || Mode == pmCursor ? 0 : Mode == pmLog ? 1 : Count;
  level.Caption = Caption;
  level.TerminateMsg = TerminateMsg;
  FStack.push_back(level);
  if (FStack.size() == 1) {
    FStartTime = Now();
    if (Mode == pmCursor) {
      SetScreenCursorValue(crHourGlass);
    } else if (Mode == pmProgress || Mode == pmLog) {
      // Shown without a modal loop, but the other windows wait as for a modal one.
      setWindowModality(Qt::ApplicationModal);
      show();
      raise();
      activateWindow();
      FShowed = true;
    }
  }
  Refresh(true);
}

bool TMultiProgressDlg::PopLevel() {
  if (FStack.empty()) return false;
  const bool last = FStack.size() == 1;
  if (last) {
    SetScreenCursorValue(FOldCursor);
    // Only what this progress showed is given back: a dialog that never showed leaves the titles
    // (and another progress's title in them) alone.
    ProgressTitleEnd(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(100);
    if (FStack.front().Count < 1)
      PercentLbl->setText(QString::number(static_cast<long long>(FTotalCount)));
    else
      PercentLbl->setText(QStringLiteral("100%"));
    TimeLbl->setText(QString::fromStdString(Duration(Now() - FStartTime + OneSecond)));
  }
  FStack.pop_back();
  return last;
}

void TMultiProgressDlg::Increment(double Step) {
  if (FStack.empty()) return;
  FStack.back().Position += Step;
  FTotalCount += Step;
  ++FTotalTick;
  Refresh();
}

void TMultiProgressDlg::SetTo(double Value) {
  if (FStack.empty()) return;
  FStack.back().Position = Value;
  FTotalCount = Value;
  ++FTotalTick;
  Refresh();
}

int TMultiProgressDlg::MeasureMessage(const std::string& Text) const {
  TRect r{5, 20, FPaintWidth - 15, 10};
  MeasureHTMLText(MessageFont(font()), Text, r, htMeasureOnly);
  return r.Bottom;
}

void TMultiProgressDlg::AddMessage(const std::string& Text) {
  if (!FMessageExist) {
    // The first real message replaces the tip.
    FMessages.clear();
    FMessagesCount = 0;
    FMessageExist = true;
  }
  if (FMessages.size() == FMessages.capacity()) FMessages.reserve(std::max<std::size_t>(10, FMessages.size() * 2));
  const int previous = FMessages.empty() ? 0 : FMessages.back().first;
  FMessages.emplace_back(previous + MeasureMessage(Text), Text);
  FMessagesCount = static_cast<int>(FMessages.size());
  FMessageUpdate = true;
}

void TMultiProgressDlg::Remeasure() {
  FPaintWidth = Paint->width();
  int bottom = 0;
  for (auto& m : FMessages) {
    bottom += MeasureMessage(m.second);
    m.first = bottom;
  }
  UpdateScrollRange();
}

void TMultiProgressDlg::UpdateScrollRange() {
  const int last = FMessages.empty() ? 0 : FMessages.back().first;
  const int range = std::max(0, last - Paint->height());
  ScrollBar->setRange(0, range);
  ScrollBar->setPageStep(std::max(1, Paint->height()));
  ScrollBar->setVisible(range > 0);
  ScrollBar->setEnabled(range > 0);
}

void TMultiProgressDlg::Refresh(bool Force) {
  if (!isVisible()) return;
  if (!IntervalElapsed(100) && !Force) return;
  const std::string caption = Caption();
  setWindowTitle(QString::fromStdString(caption));
  const double elapsed = Now() - FStartTime + OneSecond;
  std::string title;
  if (!FStack.empty() && FStack.front().Count < 1) {
    ProgressBar->setRange(0, 0);  // a marquee: the total is unknown
    ProgressBar->setValue(FTotalTick % 100);
    PercentLbl->setText(QString::fromStdString(FormatNumber(FTotalCount, 3, false)));
    title = caption;
    TimeLbl->setText(QString::fromStdString(Duration(elapsed)));
  } else {
    const double p = Percent();
    ProgressBar->setRange(0, 100);
    if (!FStack.empty() && FStack.back().Mode == pmProgress) ProgressBar->setValue(static_cast<int>(std::lround(p)));
    const std::string label = std::to_string(std::lround(p)) + " %";
    PercentLbl->setText(QString::fromStdString(label));
    title = label + " " + caption;
    if (p > 0)
      TimeLbl->setText(QString::fromStdString(Duration(elapsed) + " / " + Duration(elapsed * 100 / p)));
  }
  if (!FStack.empty()) ProgressTitleShow(this, title);
  if (FMessageUpdate) {
    FMessageUpdate = false;
    UpdateScrollRange();
    ScrollBar->setValue(ScrollBar->maximum());
    Paint->update();
  }
  InterruptBtn->setEnabled(!FStack.empty());
  QCoreApplication::processEvents();
}

void TMultiProgressDlg::WaitAtEnd() {
  InterruptBtn->setVisible(false);
  InterruptBtn->setEnabled(false);
  ReportBtn->setVisible(true);
  ReportBtn->setEnabled(true);
  sbtSave->setVisible(true);
  sbtSave->setEnabled(true);
  UpdateScrollRange();
  ScrollBar->setValue(ScrollBar->maximum());
  Paint->update();
  setResult(mrNone);
  if (QCoreApplication::closingDown()) {
    setResult(mrCancel);
    return;
  }
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, [this, &loop] {
    setResult(mrCancel);
    loop.quit();
  });
  loop.exec();
}

void TMultiProgressDlg::PressDefault() {
  if (InterruptBtn->isVisible() && InterruptBtn->isEnabled())
    InterruptClick();
  else
    done(mrOk);
}

void TMultiProgressDlg::InterruptClick() {
  const std::string msg = FStack.empty() ? std::string() : FStack.front().TerminateMsg;
  if (msg.empty() || MessageQuestion(msg)) ProgressInterrupt();
}

void TMultiProgressDlg::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      PressDefault();
      return;
    default:
      TxForm::keyPressEvent(Event);
  }
}

void TMultiProgressDlg::closeEvent(QCloseEvent* Event) {
  Event->ignore();
  PressDefault();
}

void TMultiProgressDlg::reject() { PressDefault(); }

bool TMultiProgressDlg::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Paint) {
    if (Event->type() == QEvent::Paint) {
      PaintMessages();
      return true;
    }
    if (Event->type() == QEvent::Resize && Paint->width() != FPaintWidth) Remeasure();
  }
  return TxForm::eventFilter(Watched, Event);
}

void TMultiProgressDlg::PaintMessages() {
  QPainter p(Paint);
  p.fillRect(Paint->rect(), FMessageExist ? QColor(Qt::white) : palette().color(QPalette::Button));
  p.setFont(MessageFont(font()));
  p.setPen(palette().color(QPalette::WindowText));
  const int offset = ScrollBar->isVisible() ? ScrollBar->value() : 0;
  int top = 0;
  for (const auto& m : FMessages) {
    const int bottom = m.first;
    if (bottom - offset > 0 && top - offset < Paint->height()) {
      TRect r{5, top - offset + 15, Paint->width() - 15, Paint->height()};
      DrawHTMLText(p, m.second, r, 0);
    }
    top = bottom;
  }
}

std::vector<std::string> TMultiProgressDlg::ReportLines(std::vector<std::pair<std::string, int>>* Icons) const {
  std::vector<std::string> lines;
  lines.push_back("<h1>" + HtmlEncode(Caption()) + "</h1>");
  for (const auto& m : FMessages) {
    if (m.second == " ") {
      lines.push_back("<p>&nbsp;</p>");
      continue;
    }
    std::vector<int> icons;
    lines.push_back("<p>" + MarkupToHtml(m.second, &icons) + "</p>");
    if (Icons)
      for (int i : icons) Icons->emplace_back("Icon" + std::to_string(i) + ".png", i);
  }
  return lines;
}

void TMultiProgressDlg::ShowReport() {
  auto report = MakeRef<THtmlReport>(Caption());
  std::vector<std::pair<std::string, int>> icons;
  for (const auto& line : ReportLines(&icons)) report->Add(line);
  for (const auto& [name, index] : icons) report->AddIcon(name, index);
  report->Show();
}

bool TMultiProgressDlg::SaveToPdf(const std::string& FileName) {
  QPdfWriter pdf(QString::fromStdString(FileName));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setResolution(96);
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  pdf.setCreator(QStringLiteral("Korvi"));
  pdf.setTitle(QString::fromStdString(Caption()));
  QPainter p;
  if (!p.begin(&pdf)) return false;
  const QFont font = MessageFont(this->font());
  p.setFont(font);
  p.setPen(Qt::black);
  const QRect page = p.viewport();
  const int right = page.width() - 20;
  QFontMetrics fm(font, &pdf);
  int y = 20;
  for (const auto& m : FMessages) {
    TRect measure{20, y + fm.ascent(), right, 0};
    DrawHTMLText(p, m.second, measure, htMeasureOnly);
    const int height = measure.Bottom + fm.descent() - y;
    if (y + height > page.height() - 20 && y > 20) {
      pdf.newPage();
      y = 20;
    }
    TRect r{20, y + fm.ascent(), right, page.height()};
    DrawHTMLText(p, m.second, r, 0);
    y = r.Bottom + fm.descent() + 20;
  }
  return p.end();
}

}  // namespace korvi
