#include "ui/R_Msg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <mutex>

#include "base/R_Log.h"
#include "rtl/SysUtils.h"
#include "ui/R_CommLib.h"
#include "ui/R_Czech.h"
#include "ui/R_Cursor.h"
#include "ui/R_HtmlText.h"
#include "ui/R_Res.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

TMessageSoundHook& MessageSoundHookSlot() {
  static TMessageSoundHook hook;
  return hook;
}

thread_local bool SilentModeFlag = false;

std::mutex TitleLock;
std::string& TitleSlot() {
  static std::string title;
  return title;
}

struct TKindInfo {
  const char* Caption;
  const char* Animation;
  int Interval;
};

const TKindInfo KindInfo[] = {
    {"Chyba", "ANIDLG_ERR", 100},      {"Varování", "ANIDLG_WRN", 80},
    {"Informace", "ANIDLG_INF", 100},  {"Upozornění", "ANIDLG_ATT", 120},
    {"Potvrzení", "ANIDLG_QST", 100},  {"Potvrzení", "ANIDLG_QST", 100},
};

std::string FormatMessage(const std::string& Format, const TVarRecs& Args) {
  return Args.empty() ? Format : FormatV(Format, Args);
}

const char* SilentQuestionText = "Použití dotazu v tichém režimu. Dotaz:";

void ShowAndLog(TAniDialogType Typ, TMsgType Level, const char* CaptionSuffix, const char* TraceName,
                const std::string& Format, const TVarRecs& Args, int CountDown) {
  TraceEnter(TraceName);
  const std::string text = FormatMessage(Format, Args);
  if (!SilentMode()) {
    bool chk = false;
    // The user reads the engine's errors in Czech; the log keeps the engine's text and code.
    ShowAniDialog(Typ, maLeft, ApplicationTitle() + CaptionSuffix, EngineErrorsInCzech(text), CountDown, false,
                  false, chk);
  }
  WriteLog(Level, text);
  IncLogCounter(Level);
  TraceLeave(TraceName);
}

// The font of the message text and of the dialog, with the fallback of the original platform.
std::string FontOrFallback(const char* Name) {
  return FontInstalled(Name) ? Name : "MS Sans Serif";
}

constexpr int ButtonHeight = 25;
constexpr int ButtonWidth = 75;
constexpr int PaintLeft = 48;
constexpr int PaintTop = 8;

}  // namespace

bool SilentMode() { return SilentModeFlag; }
void SetSilentMode(bool Value) { SilentModeFlag = Value; }

EMsg::EMsg(const std::string& Msg, const TVarRecs& Data) : Exception(FormatMessage(Msg, Data)) {}

void EMsg::Show() const { MessageError(Msg()); }

void RaiseMsg(const std::string& Text) { throw EMsg(Text); }
void RaiseMsg(const std::string& Format, const TVarRecs& Args) { throw EMsg(Format, Args); }

std::string ApplicationTitle() {
  {
    std::lock_guard<std::mutex> g(TitleLock);
    if (!TitleSlot().empty()) return TitleSlot();
  }
  if (QCoreApplication::instance()) {
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    return name.toStdString();
  }
  return {};
}

void SetApplicationTitle(const std::string& Title) {
  std::lock_guard<std::mutex> g(TitleLock);
  TitleSlot() = Title;
}

void MessageError(const std::string& Text) { MessageError(Text, {}, 0); }
void MessageError(const std::string& Format, const TVarRecs& Args, int CountDown) {
  ShowAndLog(dtERR, mtErr, " - Chyba", "MessageError", Format, Args, CountDown);
}
void MessageWarning(const std::string& Text) { MessageWarning(Text, {}, 0); }
void MessageWarning(const std::string& Format, const TVarRecs& Args, int CountDown) {
  ShowAndLog(dtWRN, mtWrn, " - Varování", "MessageWarning", Format, Args, CountDown);
}
void MessageInfo(const std::string& Text) { MessageInfo(Text, {}, 0); }
void MessageInfo(const std::string& Format, const TVarRecs& Args, int CountDown) {
  ShowAndLog(dtINF, mtInf, " - Informace", "MessageInfo", Format, Args, CountDown);
}

bool MessageQuestion(const std::string& Text) { return MessageQuestion(Text, TVarRecs{}); }

bool MessageQuestion(const std::string& Format, const TVarRecs& Args) {
  TraceEnter("MessageQuestion");
  const std::string text = FormatMessage(Format, Args);
  bool result = false;
  if (SilentMode()) {
    WriteLog(mtErr, std::string(SilentQuestionText) + "\"" + text + "\"");
  } else {
    bool chk = false;
    result = ShowAniDialog(dtQST, maLeft, ApplicationTitle() + " - Potvrzení", text, 0, false, false, chk);
  }
  TraceLeave("MessageQuestion");
  return result;
}

bool MessageQuestion(const std::string& Text, bool& Yes) {
  TraceEnter("MessageQuestion");
  bool result = false;
  if (SilentMode()) {
    WriteLog(mtErr, std::string(SilentQuestionText) + "\"" + Text + "\"");
  } else {
    bool yes = Yes;
    result = ShowAniDialog(dtTSQ, maLeft, ApplicationTitle() + " - Potvrzení", Text, 0, false, false, yes);
    if (result) Yes = yes;
  }
  TraceLeave("MessageQuestion");
  return result;
}

void MessageJivOpenError(const std::string& What, const std::string& Database, const std::string& FileName,
                         const std::string& ErrorText) {
  MessageError(
      "<B>Nepodařilo se otevřít %s ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>Popis chyby: <I>%s</I>",
      {What, Database, "<PlainText>" + FileName + "</PlainText>", ErrorText});
}

void MessageJivTableError(const std::string& Database, const std::string& Table, const std::string& ErrorText) {
  MessageError(
      "<B>Nepodařilo se otevřít soubor</B><BR>Databáze: <I>%s</I><BR>Tabulka: <I>%s</I><BR>Popis chyby: <I>%s</I>",
      {Database, Table, ErrorText});
}

std::string HtmlToLogText(const std::string& Text) {
  std::string s = StringReplaceAll(Text, "\r", "; ");
  s = StringReplaceAll(s, "<br>", "; ", true);
  s = StringReplaceAll(s, "<br/>", "; ", true);
  for (;;) {
    auto lt = s.find('<');
    if (lt == std::string::npos) break;
    auto gt = s.find('>');
    if (gt == std::string::npos || gt < lt) break;
    s.erase(lt, gt - lt + 1);
  }
  return s;
}

bool ShowAniDialog(TAniDialogType Typ, TMsgAlign Align, const std::string& Nadpis, const std::string& Zprava,
                   int CountDown, bool ChkVisible, bool DisableNoWhenChecked, bool& ChkChecked) {
  // The dialog belongs to the user-interface thread: elsewhere (or without an application)
  // nothing is shown and the answer is that of a cancel; the callers' log lines still go out.
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app) || QThread::currentThread() != app->thread()) return false;
  const TCursor oldCursor = ScreenCursor();
  SetScreenCursorValue(crDefault);
  struct TRestore {
    TCursor Cursor;
    ~TRestore() { SetScreenCursorValue(Cursor); }
  } restore{oldCursor};
  TAniDialog dlg(nullptr);
  const std::string text = StringReplaceAll(Zprava, "\r", "<br>", true);
  return dlg.Execute(Typ, Nadpis, text, Align, CountDown, ChkVisible, DisableNoWhenChecked, ChkChecked);
}

void TraceEnter(const std::string&) {}
std::string TraceLeave(const std::string& Name) { return Name; }

void TrapNotCompiledWarning() { MessageWarning("Není zkompilováno s direktivou TRAP"); }

void ShowUnexpectedException(const std::string& ClassName, const std::exception& E) {
  MessageError("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", {ClassName, std::string(E.what())});
}

void ShowDialogException(const std::string& ClassName, const std::exception& E) {
  if (auto* msg = dynamic_cast<const EMsg*>(&E)) {
    msg->Show();
    return;
  }
  ShowUnexpectedException(ClassName, E);
}

// --- TAniDialog --------------------------------------------------------------------------------

int TAniDialog::CountDownInterval = 1000;

TAniDialog::TAniDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  FVerdanaFont = FontOrFallback("Verdana");
  FTahomaFont = FontOrFallback("Tahoma");
  QFont formFont(QString::fromStdString(FTahomaFont), 8);
  setFont(formFont);
  resize(339, 71);
  setMinimumHeight(90 - 19);  // the design minimum counts the caption bar

  Animation = new QLabel(this);
  Animation->setGeometry(8, 8, 32, 32);
  PaintBox = new QWidget(this);
  PaintBox->setGeometry(PaintLeft, PaintTop, 287, 30);
  PaintBox->installEventFilter(this);

  chbShowNext = new QCheckBox(QStringLiteral("Příště nezobrazovat"), this);
  chbShowNext->setVisible(false);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  NoBtn = new QPushButton(QStringLiteral("Ne"), this);
  CancelBtn = new QPushButton(QStringLiteral("Zrušit"), this);
  for (QPushButton* b : {OKBtn, NoBtn, CancelBtn}) b->resize(ButtonWidth, ButtonHeight);
  QFont bold = formFont;
  bold.setBold(true);
  OKBtn->setFont(bold);
  NoBtn->setFont(bold);

  connect(OKBtn, &QPushButton::clicked, this, [this] { done(NoBtn->isVisibleTo(this) ? mrOk : mrYes); });
  connect(NoBtn, &QPushButton::clicked, this, [this] { done(mrNo); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(chbShowNext, &QCheckBox::toggled, this, [this](bool on) {
    // A remembered answer can only be yes.
    CancelBtn->setEnabled(!(FDisableNoWhenChecked && on));
  });

  CountDownTimer = new QTimer(this);
  CountDownTimer->setInterval(CountDownInterval);
  connect(CountDownTimer, &QTimer::timeout, this, [this] { CountDownTick(); });
  FAnimTimer = new QTimer(this);
  connect(FAnimTimer, &QTimer::timeout, this, [this] { NextFrame(); });
}

TAniDialog::~TAniDialog() { delete FFrames; }

void TAniDialog::reject() { done(mrCancel); }

void TAniDialog::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    done(mrCancel);
    return;
  }
  if (FTyp == dtQST && Event->modifiers() == Qt::NoModifier) {
    if (Event->key() == Qt::Key_A) {
      done(mrOk);
      return;
    }
    if (Event->key() == Qt::Key_N) {
      done(mrCancel);
      return;
    }
  }
  QDialog::keyPressEvent(Event);
}

bool TAniDialog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PaintBox && Event->type() == QEvent::Paint) {
    PaintText();
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

void TAniDialog::SetOkCountDownCaption() {
  OKBtn->setText(QStringLiteral("OK - %1 s").arg(FCountDown));
}

void TAniDialog::CountDownTick() {
  --FCountDown;
  SetOkCountDownCaption();
  if (FCountDown < 1) {
    CountDownTimer->stop();
    done(mrCancel);
  }
}

void TAniDialog::NextFrame() {
  if (!FFrames || FFrameCount <= 0) return;
  FFrame = (FFrame + 1) % FFrameCount;
  Animation->setPixmap(QPixmap::fromImage(FFrames->copy(FFrame * 32, 0, 32, FFrames->height())));
}

QFont TAniDialog::TextFont() const {
  QFont f(QString::fromStdString(FVerdanaFont), 8);
  return f;
}

void TAniDialog::PaintText() {
  QPainter p(PaintBox);
  p.fillRect(PaintBox->rect(), palette().color(QPalette::Button));
  QFont f = TextFont();
  p.setFont(f);
  p.setPen(ColorToQColor(clWindowText));
  const int ascent = QFontMetrics(f, PaintBox).ascent();
  TRect r{0, FYOffset + ascent, PaintBox->width(), PaintBox->height()};
  const int alignFlag = FAlign == maCenter ? htAlignCenter : FAlign == maRight ? htAlignRight : 0;
  DrawHTMLText(p, FText, r, alignFlag, 1.0, 0, 0);
}

void TAniDialog::LayoutDialog() {
  QFont f = TextFont();
  QFontMetrics fm(f, PaintBox);
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int monitorWidth = screen ? screen->geometry().width() : 1024;
  const int outside = PaintLeft + 4;  // the dialog's width outside the paint box
  const int limit = std::min(static_cast<int>(std::lround(monitorWidth * 0.75)), 600) - outside;
  TRect r{0, fm.ascent(), limit, 0};
  const int alignFlag = FAlign == maCenter ? htAlignCenter : FAlign == maRight ? htAlignRight : 0;
  {
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    scratch.setDotsPerMeterX(static_cast<int>(std::lround(PaintBox->logicalDpiX() / 0.0254)));
    scratch.setDotsPerMeterY(static_cast<int>(std::lround(PaintBox->logicalDpiY() / 0.0254)));
    QPainter p(&scratch);
    p.setFont(f);
    DrawHTMLText(p, FText, r, alignFlag | htMeasureOnly, 1.0, 0, 0);
  }
  const int bottom = r.Bottom + fm.descent();
  const int w = std::max(r.Right, 270);
  const int h = std::max(bottom, 30);
  FYOffset = (h - bottom) / 2;
  PaintBox->setGeometry(PaintLeft, PaintTop, w, h);
  const int clientW = PaintLeft + w + 4;
  const int clientH = PaintTop + h + OKBtn->height() + 9;
  setFixedSize(clientW, std::max(clientH, minimumHeight()));

  const int top = PaintTop + h + 5;
  const int right = PaintLeft + w;
  int x = right;
  const bool cancelShown = !CancelBtn->isHidden();
  const bool noShown = !NoBtn->isHidden();
  if (cancelShown) {
    CancelBtn->move(right - CancelBtn->width(), top);
    x = CancelBtn->x() - 2;
  }
  if (noShown) {
    NoBtn->move(x - NoBtn->width(), top);
    x = NoBtn->x() - 2;
  }
  OKBtn->move(x - OKBtn->width(), top);
  chbShowNext->adjustSize();
  chbShowNext->move(8, OKBtn->y() + 5);
}

bool TAniDialog::Execute(TAniDialogType Typ, const std::string& Nadpis, const std::string& Zprava, TMsgAlign Align,
                         int CountDown, bool ChkVisible, bool DisableNoWhenChecked, bool& ChkChecked) {
  if (Zprava.empty()) return false;
  FTyp = Typ;
  FAlign = Align;
  FText = Zprava;
  FCountDown = CountDown;
  FDisableNoWhenChecked = DisableNoWhenChecked;
  chbShowNext->setVisible(ChkVisible);
  setWindowTitle(QString::fromStdString("  " + (Nadpis.empty() ? std::string(KindInfo[Typ].Caption) : Nadpis)));

  NoBtn->setVisible(Typ == dtTSQ);
  CancelBtn->setVisible(Typ == dtQST || Typ == dtTSQ);
  if (TAplikRes* res = AplikRes()) {
    OKBtn->setIcon(res->Images.Icon(Typ <= dtATT ? 3 : 1));
    CancelBtn->setIcon(res->Images.Icon(2));
    NoBtn->setIcon(res->Images.Icon(638));
  }
  if (Typ == dtQST || Typ == dtTSQ) OKBtn->setText(QStringLiteral("Ano"));
  if (Typ == dtQST) CancelBtn->setText(QStringLiteral("Ne"));

  QImage strip;
  if (LoadResourceBitmap(KindInfo[Typ].Animation, strip) && !strip.isNull()) {
    FFrames = new QImage(strip);
    FFrameCount = strip.width() / 32;
    FFrame = 0;
    FAnimTimer->setInterval(KindInfo[Typ].Interval);
    if (FFrameCount > 0) Animation->setPixmap(QPixmap::fromImage(strip.copy(0, 0, 32, strip.height())));
  }

  if (FCountDown > 0) {
    SetOkCountDownCaption();
    OKBtn->resize(OKBtn->width() + 20, OKBtn->height());
    CountDownTimer->setInterval(CountDownInterval);
    CountDownTimer->start();
  }
  LayoutDialog();
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QRect g = s->availableGeometry();
    move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
  }
  OKBtn->setDefault(true);
  OKBtn->setFocus();
  if (FFrameCount > 0) FAnimTimer->start();

  if (const TMessageSoundHook& sound = MessageSoundHookSlot()) sound(Typ);
  const int modal = exec();

  CountDownTimer->stop();
  FAnimTimer->stop();
  delete FFrames;
  FFrames = nullptr;
  FFrameCount = 0;
  const bool result = modal != mrCancel;
  if (Typ == dtTSQ)
    ChkChecked = modal == mrOk;
  else
    ChkChecked = result && chbShowNext->isChecked();
  return result;
}

void SetMessageSoundHook(TMessageSoundHook Hook) { MessageSoundHookSlot() = std::move(Hook); }

}  // namespace korvi
