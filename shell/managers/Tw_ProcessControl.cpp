#include "shell/managers/Tw_ProcessControl.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

#include "base/R_Conv.h"
#include "base/R_GlobalFlags.h"

namespace korvi {

TTwProcessControl::TTwProcessControl(QMainWindow* Owner, Ref<TProcessControlMgr> Manager)
    : TMapToolWindow(Owner), FManager(std::move(Manager)) {}

void TTwProcessControl::DoOnCreate() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  auto* panel = new QWidget(this);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  FText = new QLabel(panel);
  FProgress = new QProgressBar(panel);
  FProgress->setRange(0, 0);  // a running bar without a known end
  FProgress->setTextVisible(false);
  FProgress->hide();
  column->addWidget(FText);
  column->addWidget(FProgress);
  row->addWidget(panel, 1);
  FTools = new QToolBar(this);
  FInfo = FTools->addAction(QString::fromUtf8("Informace"));
  FInfo->setToolTip(QString::fromUtf8("Informace o průběhu kreslení / identifikace"));
  FTools->addSeparator();
  FAbort = FTools->addAction(QString::fromUtf8("Přerušit"));
  FAbort->setToolTip(QString::fromUtf8("Přerušit kreslení / identifikaci"));
  FAbort->setShortcut(QKeySequence(Qt::Key_Escape));
  FAbort->setShortcutContext(Qt::ApplicationShortcut);
  row->addWidget(FTools);
  TWActions = {FInfo, FAbort};
  // Esc aborts from anywhere in the main window, also while this window is hidden: a shortcut
  // works only through a visible widget that carries its action.
  if (QWidget* main = ToolWin() ? ToolWin()->parentWidget() : nullptr) main->addAction(FAbort);
  QObject::connect(FInfo, &QAction::triggered, this, [this] {
    if (FManager) FManager->Info();
  });
  QObject::connect(FAbort, &QAction::triggered, this, [this] {
    if (FManager) FManager->SetAbort(true);
  });
  UpdateControls();
}

void TTwProcessControl::SetProperties() {
  if (ToolWin()) ToolWin()->setWindowTitle(QString::fromUtf8("Průběh kreslení"));
  SetDockableTo(0xF);
  SetCurrentDock(3);
  SetResizable(true);
  SetImageIndex(533);
  SetHidden(true);
}

void TTwProcessControl::UpdateControls() {
  if (!FText) return;
  setEnabled(true);
  const bool busy = TestGlobalFlag(gfProcessRunning);
  FInfo->setEnabled(!busy);
  FAbort->setEnabled(busy);
  if (FManager && FManager->Running()) {
    FProgress->show();
    FText->setText(QString::fromStdString(FManager->ActiveLayerName() + " " +
                                          FormatNumber(FManager->LayerCount(), 3, false)));
  } else {
    FText->setText(QString::fromStdString((FManager ? FManager->Title() : std::string()) + " - " +
                                          ProcessTimeText(FManager ? FManager->TotalTime() : 0) + " s"));
    FProgress->hide();
    // The running bar starts again from its beginning next time.
    FProgress->setRange(0, 1);
    FProgress->setValue(0);
    FProgress->setRange(0, 0);
  }
}

void TTwProcessControl::RefreshCfg() {
  TMapToolWindow::RefreshCfg();
  const int size = ConfiguredControlSize();
  const int h = static_cast<int>(std::lround(size * 19 / 100.0)) + 6;
  setMinimumHeight(h);
  resize(width(), h);
  setMinimumWidth(100);
  if (FText) {
    QFont f = FText->font();
    f.setPointSize(std::max(1, size * 8 / 100));
    FText->setFont(f);
  }
}

void ConnectProcessControlWindow(TProcessControlMgr& Manager, TTwProcessControl* Window) {
  QPointer<TTwProcessControl> w(Window);
  Manager.OnRefreshDisplay = [w] {
    if (w) w->UpdateControls();
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  };
}

}  // namespace korvi
