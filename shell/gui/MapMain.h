#pragma once
// The program's main window: a multiple-document frame whose children are the map windows, with
// four docks for toolbars and tool windows and a status bar; the main menu is a toolbar. It
// starts the log-in the first time it is shown, asks before the program closes and logs out
// when it closes.

#include <functional>
#include <string>

#include <QMainWindow>

class QMdiArea;
class QLabel;

namespace korvi {

enum TDockPosition : std::uint8_t { dkpTop, dkpBottom, dkpLeft, dkpRight };

class TMapMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMapMainForm(QWidget* Parent = nullptr);
  ~TMapMainForm() override;

  QMdiArea* MdiArea() const { return FMdi; }
  Qt::ToolBarArea GetDock(int Pos) const;
  int ClientHeight() const;
  int ClientWidth() const;
  void StatusMessage(const std::string& Text);
  // Who shows the status messages instead of the window's plain label (the status bar manager);
  // the label goes away once it is set.
  void SetStatusMessageHandler(std::function<void(const std::string&)> Handler);

  // Run at the first show: the log-in (false or an exception refuses it); and at close: the
  // log-out. Start-up sets them.
  std::function<bool()> OnLogin;
  std::function<void()> OnLogout;
  // Whether the program may close (the question "Ukončit program?" unless replaced).
  std::function<bool()> OnCloseQuery;
  // A failed first log-in: the exception text (empty for a cancelled one); the window closes.
  std::function<void(const std::string&)> OnLoginFailed;
  // The document area changed its size (the window maximized after the log-in, restored, resized).
  std::function<void()> OnClientResize;
  // The window changed its size: the GUI manager wraps toolbars that no longer fit their row.
  std::function<void()> OnResized;
  bool LoggedIn() const { return FLoggedIn; }
  // The log-in done: title and caption from the application record.
  void AfterLogin(const std::string& Title);

protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QMdiArea* FMdi;
  QLabel* FStatus;
  std::function<void(const std::string&)> FStatusHandler;
  bool FLoginStarted = false;
  bool FLoggedIn = false;
  bool FClosing = false;
};

}  // namespace korvi
