#include "shell/gui/MapMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"
#include "ui/R_ThemeIcons.h"

namespace korvi {

TMapMainForm::TMapMainForm(QWidget* Parent) : QMainWindow(Parent) {
  setObjectName(QStringLiteral("MapMainForm"));
  setWindowTitle(QString());
  // The program's icon, which its other windows take too; without one the window manager shows
  // a blank one.
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(CommandIcon("TMapMainForm"));
  FMdi = new QMdiArea(this);
  FMdi->setObjectName(QStringLiteral("MDIClient"));
  FMdi->setBackground(QColor(0xA0, 0xA0, 0xA0));
  setCentralWidget(FMdi);
  FMdi->viewport()->installEventFilter(this);
  FStatus = new QLabel(this);
  statusBar()->addWidget(FStatus, 1);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
  resize(1200, 800);
}

TMapMainForm::~TMapMainForm() = default;

bool TMapMainForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FMdi->viewport() && Event->type() == QEvent::Resize && OnClientResize) OnClientResize();
  return QMainWindow::eventFilter(Watched, Event);
}

Qt::ToolBarArea TMapMainForm::GetDock(int Pos) const {
  switch (Pos) {
    case dkpBottom: return Qt::BottomToolBarArea;
    case dkpLeft: return Qt::LeftToolBarArea;
    case dkpRight: return Qt::RightToolBarArea;
    default: return Qt::TopToolBarArea;
  }
}

int TMapMainForm::ClientHeight() const { return FMdi->viewport()->height(); }
int TMapMainForm::ClientWidth() const { return FMdi->viewport()->width(); }
void TMapMainForm::StatusMessage(const std::string& Text) {
  if (FStatusHandler)
    FStatusHandler(Text);
  else
    FStatus->setText(QString::fromStdString(Text));
}

void TMapMainForm::SetStatusMessageHandler(std::function<void(const std::string&)> Handler) {
  FStatusHandler = std::move(Handler);
  FStatus->setVisible(!FStatusHandler);
}

void TMapMainForm::AfterLogin(const std::string& Title) {
  FLoggedIn = true;
  setWindowTitle(QString::fromStdString(Title));
}

void TMapMainForm::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  if (OnResized) OnResized();
}

void TMapMainForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (FLoginStarted) return;
  FLoginStarted = true;
  // The log-in runs once the window is on the screen, from the event loop, so that its dialogs
  // have their owner shown.
  QTimer::singleShot(0, this, [this] {
    std::string error;
    bool ok = false;
    try {
      ok = OnLogin ? OnLogin() : true;
    } catch (const EAbort&) {
      ok = false;
    } catch (const std::exception& e) {
      error = e.what();
      if (error.empty()) error = "Neznámá chyba.";
      ok = false;
    } catch (...) {
      // Nothing may leave through the event loop: the failure is reported like any other.
      error = "Neznámá výjimka při přihlášení.";
      ok = false;
    }
    if (!ok) {
      if (OnLoginFailed) OnLoginFailed(error);
      FClosing = true;
      close();
    }
  });
}

void TMapMainForm::closeEvent(QCloseEvent* Event) {
  if (!FClosing && FLoggedIn) {
    if (TestGlobalFlag(gfProcessRunning)) {
      if (auto m = ViewMgrs())
        if (m->Sound()) m->Sound()->Beep(btError);
      Event->ignore();
      return;
    }
    bool may = OnCloseQuery ? OnCloseQuery() : MessageQuestion("Ukončit program?");
    if (!may) {
      Event->ignore();
      return;
    }
  }
  SetGlobalFlag(gfClosing);
  hide();
  if (FLoggedIn) {
    FLoggedIn = false;
    if (OnLogout) OnLogout();
  }
  Event->accept();
}

void TMapMainForm::keyReleaseEvent(QKeyEvent* Event) {
  QMainWindow::keyReleaseEvent(Event);
  if (hasFocus())
    if (IMapWindows* w = ViewMapWindows())
      if (IMapWindow* a = w->Active()) a->FocusWindow();
}

}  // namespace korvi
