#include "ui/T_Progress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "ui/R_CommLib.h"
#include "ui/R_Graphics.h"
#include "ui/R_Msg.h"
#include "ui/R_ProgressTitle.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

constexpr double OneSecondProgress = 1.0 / SecsPerDay;

// Rounds halves to the even neighbour.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

bool ContainsText(const std::string& text, const char* what) {
  return LowerCase(text).find(what) != std::string::npos;
}

// The value of an attribute of a "<font ...>" tag: a double-quoted value may hold blanks.
std::string FontAttr(const std::string& tag, const std::string& name) {
  const std::string lower = LowerCase(tag);
  auto p = lower.find(name);
  if (p == std::string::npos) return {};
  std::size_t i = p + name.size();
  if (i < tag.size() && tag[i] == '"') {
    auto end = tag.find('"', i + 1);
    return tag.substr(i + 1, (end == std::string::npos ? tag.size() : end) - i - 1);
  }
  auto end = tag.find_first_of(" >", i);
  return tag.substr(i, (end == std::string::npos ? tag.size() : end) - i);
}

QFont LogDefaultFont() { return QFont(QString::fromUtf8(FontInstalled("Tahoma") ? "Tahoma" : "MS Sans Serif"), 8); }

}  // namespace

// --- TfrmProgress ------------------------------------------------------------------------------

TfrmProgress::TfrmProgress(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(QStringLiteral("Průběh akce"));
  setMinimumWidth(320);
  resize(314, 160);

  pnlSubMeter = new QWidget(this);
  gmtSubMeter = new QProgressBar(pnlSubMeter);
  auto* subLayout = new QVBoxLayout(pnlSubMeter);
  subLayout->setContentsMargins(0, 0, 0, 0);
  subLayout->addWidget(gmtSubMeter);
  pnlSubMeter->setVisible(false);
  pnlMeter = new QWidget(this);
  gmtMeter = new QProgressBar(pnlMeter);
  auto* meterLayout = new QVBoxLayout(pnlMeter);
  meterLayout->setContentsMargins(0, 0, 0, 0);
  meterLayout->addWidget(gmtMeter);
  for (QProgressBar* m : {gmtSubMeter, gmtMeter}) {
    m->setRange(0, 100);
    m->setValue(0);
    m->setAlignment(Qt::AlignCenter);
    m->setFormat(QStringLiteral("%p %"));
  }
  HintLbl = new QLabel(this);
  redLog = new QTextEdit(this);
  redLog->setReadOnly(true);
  redLog->setLineWrapMode(QTextEdit::NoWrap);
  redLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  redLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  redLog->setFont(LogDefaultFont());
  redLog->setVisible(false);
  sbtInterrupt = new QPushButton(QStringLiteral("Přerušit"), this);
  sbtClose = new QPushButton(QStringLiteral("Zavřít"), this);
  sbtClose->setVisible(false);
  sbtSaveLog = new QPushButton(QStringLiteral("Uložit"), this);
  sbtSaveLog->setVisible(false);
  for (QPushButton* b : {sbtInterrupt, sbtClose, sbtSaveLog}) b->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sbtSaveLog);
  buttons->addStretch(1);
  buttons->addWidget(sbtInterrupt);
  buttons->addWidget(sbtClose);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(6, 6, 6, 6);
  main->addWidget(pnlSubMeter);
  main->addWidget(pnlMeter);
  main->addWidget(HintLbl);
  main->addWidget(redLog, 1);
  main->addLayout(buttons);

  connect(sbtInterrupt, &QPushButton::clicked, this, [this] { InterruptClick(); });
  connect(sbtClose, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(sbtSaveLog, &QPushButton::clicked, this, [this] {
    const QString filter = QString::fromStdString(
        FilterToQt("Soubor protokolu (*.log)|*.log|Soubor formátu RTF (*.rft)|*.rtf"));
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Uložit"), QString(), filter);
    if (file.isEmpty()) return;
    if (QFileInfo(file).suffix().isEmpty()) file += ".log";
    SaveLog(file.toStdString());
  });
}

TfrmProgress::~TfrmProgress() { ProgressTitleEnd(this); }

std::string TfrmProgress::CaptionText() const { return windowTitle().toStdString(); }
void TfrmProgress::SetCaptionText(const std::string& Value) { setWindowTitle(QString::fromStdString(Value)); }

bool TfrmProgress::LogIsEmpty() const { return redLog->document()->isEmpty(); }

std::string TfrmProgress::MeterText() const { return gmtMeter->text().toStdString(); }

void TfrmProgress::SetMeter(int Position) { gmtMeter->setValue(std::clamp(Position, gmtMeter->minimum(), gmtMeter->maximum())); }

void TfrmProgress::SetValue(int Value) {
  FValue = Value;
  SetMeter(Value);
}

int TfrmProgress::MinimumHeightNow() const {
  int h = sizeHint().height();
  if (!redLog->isHidden()) h -= redLog->sizeHint().height();
  return h;
}

void TfrmProgress::ShowProgress(bool aCanBreak) {
  setWindowFlag(Qt::WindowCloseButtonHint, aCanBreak);
  setWindowFlag(Qt::WindowSystemMenuHint, aCanBreak);
  sbtInterrupt->setEnabled(aCanBreak);
  if (Has(psProcessed) || Has(psShowLog)) {
    if (!isVisible()) show();
    return;
  }
  FValue = 0;
  pnlSubMeter->setVisible(Has(psMultiple));
  if (Has(psUnknownMaxCount))
    gmtMeter->setFormat(QString::fromStdString(FProcessCaption.empty() ? "0" : FProcessCaption));
  else
    gmtMeter->setFormat(Has(psShowProcessCaption) ? QString::fromStdString(FProcessCaption) : QStringLiteral("%p %"));
  gmtMeter->setValue(0);
  redLog->clear();
  redLog->setVisible(false);
  sbtSaveLog->setVisible(false);
  sbtSaveLog->setEnabled(false);
  sbtInterrupt->setVisible(true);
  sbtClose->setVisible(false);
  layout()->activate();
  setMinimumHeight(MinimumHeightNow());
  resize(width(), minimumHeight());
  setWindowModality(Qt::ApplicationModal);
  FProgressState |= psProcessed;
  show();
  raise();
  activateWindow();
}

void TfrmProgress::HideProgress() {
  if (isVisible())
    hide();  // the title, the other windows and the placement come back as it hides
  else
    FProgressState &= static_cast<std::uint8_t>(~psProcessed);
}

void TfrmProgress::hideEvent(QHideEvent* Event) {
  ProgressTitleEnd(this);
  FProgressState &= static_cast<std::uint8_t>(~psProcessed);
  TxForm::hideEvent(Event);
}

void TfrmProgress::StartKnown(int aMaxCount, const std::string& aCaption, bool aCanBreak) {
  FStartTime = Now();
  HintLbl->clear();
  HintLbl->setVisible(true);
  gmtMeter->setRange(0, std::max(1, aMaxCount));
  FProcessCaption.clear();
  FProgressState &= static_cast<std::uint8_t>(~(psMultiple | psUnknownMaxCount | psInterrupted | psShowProcessCaption));
  SetCaptionText(aCaption);
  ShowProgress(aCanBreak);
}

void TfrmProgress::StartUnknown(const std::string& aCaption, const std::string& aProcessCaption, bool aCanBreak) {
  FStartTime = Now();
  HintLbl->setVisible(false);
  FStepIndex = 0;
  FReverse = false;
  gmtMeter->setRange(0, 100);
  FProcessCaption = aProcessCaption;
  FProgressState &= static_cast<std::uint8_t>(~(psMultiple | psInterrupted | psShowProcessCaption));
  FProgressState |= psUnknownMaxCount;
  if (!aProcessCaption.empty()) FProgressState |= psShowProcessCaption;
  SetCaptionText(aCaption);
  ShowProgress(aCanBreak);
}

void TfrmProgress::StartMultiple(int aStepCount, const std::string& aCaption, bool aCanBreak) {
  FStartTime = Now();
  HintLbl->setVisible(false);
  FStepIndex = 0;
  FSubValue = 0;
  gmtSubMeter->setValue(0);
  FStepCount = aStepCount;
  gmtMeter->setRange(0, 100);
  FProcessCaption.clear();
  FProgressState &= static_cast<std::uint8_t>(~(psUnknownMaxCount | psInterrupted | psShowProcessCaption));
  FProgressState |= psMultiple;
  SetCaptionText(aCaption);
  ShowProgress(aCanBreak);
}

void TfrmProgress::StartSubProcess(int aMaxCount, const std::string& aProcessCaption) {
  FSubValue = 0;
  gmtSubMeter->setRange(0, std::max(1, aMaxCount));
  gmtSubMeter->setValue(0);
  FProcessCaption = aProcessCaption;
  if (!aProcessCaption.empty()) {
    FProgressState |= psShowProcessCaption;
    gmtMeter->setFormat(QString::fromStdString(aProcessCaption));
  } else {
    FProgressState &= static_cast<std::uint8_t>(~psShowProcessCaption);
    gmtMeter->setFormat(QStringLiteral("%p %"));
  }
}

void TfrmProgress::Increment(int aStep) {
  if (!isVisible() || !Has(psProcessed)) return;
  FValue += aStep;
  const std::string caption = CaptionText();
  if (Has(psMultiple)) {
    FSubValue += aStep;
    const int steps = std::max(1, FStepCount);
    if (IntervalElapsed(100)) {
      gmtSubMeter->setValue(std::min(FSubValue, gmtSubMeter->maximum()));
      const double subPercent = 100.0 * FSubValue / std::max(1, gmtSubMeter->maximum());
      const int main = aStep == 0 ? RoundEven(100.0 / steps * FStepIndex)
                                  : RoundEven(subPercent / steps + 100.0 / steps * FStepIndex);
      SetMeter(main);
      ProgressTitleShow(this, std::to_string(gmtMeter->value()) + " % " + caption);
      QCoreApplication::processEvents();
    }
    if (FSubValue >= gmtSubMeter->maximum() && FStepIndex >= FStepCount) {
      gmtSubMeter->setValue(gmtSubMeter->maximum());
      SetMeter(100);
      Finish();
    }
  } else if (Has(psUnknownMaxCount)) {
    FStepIndex += aStep;
    if (FStepIndex >= 100) {
      // The bar swings back and forth.
      FReverse = !FReverse;
      FStepIndex = 0;
    }
    if (IntervalElapsed(100)) {
      if (!Has(psShowProcessCaption)) gmtMeter->setFormat(QString::number(FValue));
      SetMeter(FReverse ? 100 - FStepIndex : FStepIndex);
      ProgressTitleShow(this, caption);
      QCoreApplication::processEvents();
    }
  } else {
    const int max = gmtMeter->maximum();
    if (IntervalElapsed(100)) {
      if (FValue > max)
        WriteLogFmt(mtWrn, "Metod: %s.Increment, Msg: Value out of range Caption: %s MaxValue: %d, Value: %d",
                    ClassName(), caption, max, FValue);
      SetMeter(FValue);
      const double elapsed = Now() - FStartTime;
      std::string hint = std::to_string(FValue) + "/" + std::to_string(max) + "  " + TimeToStr(elapsed);
      if (FValue >= 2) {
        double remaining = elapsed / FValue * (max - FValue);
        if (FValue < max) remaining += OneSecondProgress;
        hint += "  " + TimeToStr(std::max(0.0, remaining));
      }
      HintLbl->setText(QString::fromStdString(hint));
      ProgressTitleShow(this, std::to_string(std::lround(FValue * 100.0 / max)) + " % " + caption);
      QCoreApplication::processEvents();
    }
    if (FValue >= max) {
      SetMeter(max);
      Finish();
    }
  }
}

void TfrmProgress::IncrementMultiple(int aStep) {
  if (!Has(psMultiple)) return;
  FStepIndex += aStep;
  Increment(0);
}

void TfrmProgress::Finish() {
  if (LogIsEmpty() || redLog->isHidden()) {
    HideProgress();
    return;
  }
  // The log stays to be read; its height is kept for the next time.
  const int logHeight = height() - minimumHeight() == 0 ? 0 : redLog->height();
  FormStorage().SetStoredValue("LogHeight", logHeight);
  FProgressState &= static_cast<std::uint8_t>(~psProcessed);
  sbtInterrupt->setVisible(false);
  sbtClose->setVisible(true);
  sbtSaveLog->setVisible(true);
  sbtSaveLog->setEnabled(true);
}

void TfrmProgress::InterruptClick() {
  if (!FTerminateMsg.empty() && !MessageQuestion(FTerminateMsg)) return;
  FProgressState |= psInterrupted;
  Finish();
}

void TfrmProgress::Terminate() {
  redLog->setVisible(false);
  Finish();
}

void TfrmProgress::ShowLog() {
  if (LogIsEmpty()) return;
  FProgressState |= psShowLog;
  if (!isVisible()) {
    setWindowModality(Qt::ApplicationModal);
    redLog->setVisible(true);
    show();
  }
  sbtInterrupt->setVisible(false);
  sbtClose->setVisible(true);
  sbtSaveLog->setVisible(true);
  sbtSaveLog->setEnabled(true);
  setResult(mrNone);
  if (!QCoreApplication::closingDown()) {
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    loop.exec();
  }
  FProgressState &= static_cast<std::uint8_t>(~psShowLog);
}

void TfrmProgress::AddMsgToLog(const std::string& aText) {
  if (aText.empty()) return;
  QTextCursor cursor(redLog->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat base;
  base.setFont(LogDefaultFont());
  base.setForeground(QColor(Qt::black));
  const bool wasEmpty = LogIsEmpty();
  if (wasEmpty) {
    int stored = FormStorage().StoredValue("LogHeight", 0);
    if (stored <= 0) stored = 200;
    redLog->setVisible(true);
    layout()->activate();
    resize(width(), MinimumHeightNow() + stored);
    sbtSaveLog->setVisible(true);
    sbtClose->setVisible(true);
  }
  const bool formatted = ContainsText(aText, "<b>") || ContainsText(aText, "<i>") || ContainsText(aText, "<u>") ||
                         ContainsText(aText, "<s>") || ContainsText(aText, "<font");
  if (!formatted) {
    const std::string text = StringReplaceAll(aText, "<br>", "\n", true);
    if (!wasEmpty) cursor.insertBlock(QTextBlockFormat(), base);
    cursor.insertText(QString::fromStdString(StringReplaceAll(text, "\r", "")), base);
    return;
  }
  if (!wasEmpty) {
    cursor.insertBlock(QTextBlockFormat(), base);
    cursor.insertText(QStringLiteral(" "), base);
    cursor.insertBlock(QTextBlockFormat(), base);
  }
  std::string text = StringReplaceAll(StringReplaceAll(aText, "\r\n", "<br>"), "\n", "<br>");
  QTextCharFormat fmt = base;
  std::size_t pos = 0;
  QString run;
  auto flush = [&] {
    if (!run.isEmpty()) cursor.insertText(run, fmt);
    run.clear();
  };
  while (pos < text.size()) {
    if (text[pos] == '<') {
      auto gt = text.find('>', pos);
      if (gt != std::string::npos) {
        const std::string tag = text.substr(pos, gt - pos + 1);
        const std::string lower = LowerCase(tag);
        pos = gt + 1;
        flush();
        if (lower == "<br>") cursor.insertBlock(QTextBlockFormat(), fmt);
        else if (lower == "<b>") fmt.setFontWeight(QFont::Bold);
        else if (lower == "</b>") fmt.setFontWeight(QFont::Normal);
        else if (lower == "<i>") fmt.setFontItalic(true);
        else if (lower == "</i>") fmt.setFontItalic(false);
        else if (lower == "<u>") fmt.setFontUnderline(true);
        else if (lower == "</u>") fmt.setFontUnderline(false);
        else if (lower == "<s>") fmt.setFontStrikeOut(true);
        else if (lower == "</s>") fmt.setFontStrikeOut(false);
        else if (lower.rfind("<font ", 0) == 0) {
          int size = 0;
          const std::string sizeText = FontAttr(tag, "size=");
          if (!sizeText.empty() && TryStrToInt(sizeText, size) && size > 0) fmt.setFontPointSize(size);
          const std::string face = FontAttr(tag, "face=");
          if (!face.empty()) fmt.setFontFamilies({QString::fromStdString(face)});
          const std::string color = FontAttr(tag, "color=");
          if (!color.empty()) {
            TColor c = clBlack;
            std::uint64_t v = 0;
            // "#" and hexadecimal digits are the platform's colour value: blue, green, red.
            if (color[0] == '#' && TryStrToUInt64("$" + color.substr(1), v))
              c = static_cast<TColor>(v);
            else if (!IdentToColor(color, c))
              IdentToColor("cl" + color, c);
            fmt.setForeground(ColorToQColor(c));
          }
        } else if (lower == "</font>") {
          fmt.setFontPointSize(base.font().pointSizeF());
          fmt.setFontFamilies(base.fontFamilies().toStringList());
          fmt.setForeground(base.foreground());
        }
        continue;
      }
    }
    // Characters are taken whole: a UTF-8 sequence is one character.
    std::size_t next = pos;
    Utf8Next(text, next);
    run += QString::fromStdString(text.substr(pos, next - pos));
    pos = next;
  }
  flush();
}

std::string TfrmProgress::LogRtf() const {
  std::map<QString, int> fonts;
  std::vector<QColor> colors = {QColor(Qt::black)};
  std::string body;
  auto colorIndex = [&](const QColor& c) {
    for (std::size_t i = 0; i < colors.size(); ++i)
      if (colors[i] == c) return static_cast<int>(i) + 1;
    colors.push_back(c);
    return static_cast<int>(colors.size());
  };
  auto fontIndex = [&](const QString& f) {
    auto it = fonts.find(f);
    if (it != fonts.end()) return it->second;
    const int n = static_cast<int>(fonts.size());
    fonts[f] = n;
    return n;
  };
  for (QTextBlock block = redLog->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      const QTextCharFormat f = frag.charFormat();
      const QFont font = f.font();
      body += "{\\f" + std::to_string(fontIndex(font.family())) + "\\fs" +
              std::to_string(std::lround(font.pointSizeF() * 2)) + "\\cf" +
              std::to_string(colorIndex(f.foreground().color()));
      if (font.bold()) body += "\\b";
      if (font.italic()) body += "\\i";
      if (font.underline()) body += "\\ul";
      if (font.strikeOut()) body += "\\strike";
      body += " ";
      for (QChar ch : frag.text()) {
        const ushort u = ch.unicode();
        if (ch == '\\' || ch == '{' || ch == '}') body += std::string("\\") + static_cast<char>(u);
        else if (u < 0x80) body += static_cast<char>(u);
        else body += "\\u" + std::to_string(static_cast<short>(u)) + "?";
      }
      body += "}";
    }
    if (block.next().isValid()) body += "\\par\r\n";
  }
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl";
  std::vector<QString> byIndex(fonts.size());
  for (const auto& [name, index] : fonts) byIndex[index] = name;
  for (std::size_t i = 0; i < byIndex.size(); ++i)
    rtf += "{\\f" + std::to_string(i) + "\\fcharset238 " + byIndex[i].toStdString() + ";}";
  rtf += "}{\\colortbl;";
  for (const QColor& c : colors)
    rtf += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" + std::to_string(c.blue()) + ";";
  rtf += "}\r\n" + body + "\r\n}";
  return rtf;
}

bool TfrmProgress::SaveLog(const std::string& FileName) {
  QFile f(QString::fromStdString(FileName));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    MessageError("Chyba při ukládání souboru %s", {FileName});
    return false;
  }
  std::string bytes;
  if (QFileInfo(f).fileName().endsWith(".rtf"))
    bytes = LogRtf();
  else
    bytes = Utf8ToCp1250(StringReplaceAll(redLog->toPlainText().toStdString(), "\n", "\r\n"));
  return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

void TfrmProgress::PressDefault() {
  if (!Has(psProcessed) || Has(psShowLog))
    done(mrOk);
  else if (sbtInterrupt->isEnabled())
    InterruptClick();
}

void TfrmProgress::keyPressEvent(QKeyEvent* Event) {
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

void TfrmProgress::closeEvent(QCloseEvent* Event) {
  Event->ignore();
  PressDefault();
}

void TfrmProgress::reject() { PressDefault(); }

// --- TProgress ---------------------------------------------------------------------------------

TProgress::TProgress() : FDialog(new TfrmProgress(nullptr)) {}

TProgress::~TProgress() {
  FDialog->hide();
  delete FDialog;
}

}  // namespace korvi
