#include "appserver/admin/F_SysAdmin.h"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "rtl/Exceptions.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

std::vector<TAdminFrameMaker>& SysAdminMakers() {
  static std::vector<TAdminFrameMaker> makers;
  return makers;
}

}  // namespace

void RegisterAdminFrame(TAdminFrameMaker aMaker) { SysAdminMakers().push_back(std::move(aMaker)); }
int GetAdminFrameCount() { return static_cast<int>(SysAdminMakers().size()); }
void ClearAdminFrames() { SysAdminMakers().clear(); }

TfrmSysAdmin::TfrmSysAdmin(QWidget* aOwner) : TxForm(aOwner) {
  setObjectName("frmSysAdmin");
  // Its own placement: a class without its own meta-object would share the base class's.
  FormStorage().SetSection("TfrmSysAdmin");
  setWindowTitle(QString::fromUtf8("Administrace systému"));
  auto* main = new QVBoxLayout(this);
  tbcAdminFrames = new QTabWidget(this);
  tbcAdminFrames->setObjectName("tbcAdminFrames");
  main->addWidget(tbcAdminFrames);
  auto* bottom = new QHBoxLayout;
  stbSysAdmin = new QStatusBar(this);
  stbSysAdmin->setSizeGripEnabled(false);
  stbPanel = new QLabel(stbSysAdmin);
  stbSysAdmin->addWidget(stbPanel, 1);
  sbtClose = new QPushButton(QString::fromUtf8("Zavřít"), this);
  sbtClose->setObjectName("sbtClose");
  bottom->addWidget(stbSysAdmin, 1);
  bottom->addWidget(sbtClose);
  main->addLayout(bottom);
  connect(sbtClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(tbcAdminFrames, &QTabWidget::currentChanged, this, [this](int aIndex) { PageChanging(aIndex); });
  tmrUpdateStausBar = new QTimer(this);
  tmrUpdateStausBar->setInterval(1000);
  connect(tmrUpdateStausBar, &QTimer::timeout, this, [this] { UpdateStatusBar(); });
  tmrUpdateStausBar->start();
}

TfrmSysAdmin::~TfrmSysAdmin() {
  // The frames' widgets belong to their pages; the frames go first.
  AdminFrames.clear();
}

void TfrmSysAdmin::BuildPages() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FBuilding = true;
  for (const TAdminFrameMaker& make : SysAdminMakers()) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    std::unique_ptr<IAdminFrame> frame;
    try {
      frame = make(page);
      layout->addWidget(frame->Widget());
      frame->Widget()->hide();
      if (!frame->Activate()) {
        frame.reset();
        delete page;
        continue;
      }
    } catch (const EAbort&) {
      frame.reset();
      delete page;
      continue;
    } catch (const std::exception& e) {
      frame.reset();
      delete page;
      MessageError("Chyba inicializace administračního rámce! <br>Zpráva: %s", {std::string(e.what())});
      continue;
    }
    tbcAdminFrames->addTab(page, QString::fromUtf8(frame->Caption().c_str()));
    AdminFrames.push_back(std::move(frame));
  }
  FBuilding = false;
  QApplication::restoreOverrideCursor();
  FitPages();
  if (!AdminFrames.empty()) {
    tbcAdminFrames->setCurrentIndex(0);
    FCurrent = -1;
    PageChanging(0);
  }
}

void TfrmSysAdmin::FitPages() {
  // Every page's frame fits without scrolling its toolbar or list away, within the screen.
  QSize pages(0, 0);
  for (const auto& f : AdminFrames) pages = pages.expandedTo(f->Widget()->sizeHint());
  const QSize chrome = sizeHint() - tbcAdminFrames->sizeHint() + QSize(24, 48);
  QSize want = (pages + chrome).expandedTo(QSize(860, 580));
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
    want = want.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(want);
}

void TfrmSysAdmin::PageChanging(int aNewIndex) {
  if (FBuilding || aNewIndex == FCurrent || aNewIndex < 0 || aNewIndex >= FrameCount()) return;
  if (FCurrent >= 0 && FCurrent < FrameCount()) {
    IAdminFrame* left = Frame(FCurrent);
    if (left->Changed()) {
      FChanged = true;
      left->SetChanged(false);
      for (int i = 0; i < FrameCount(); ++i)
        if (i != FCurrent) Frame(i)->SetUpdating(true);
    }
    left->Widget()->hide();
  }
  FCurrent = aNewIndex;
  IAdminFrame* shown = Frame(aNewIndex);
  if (shown->Updating()) {
    shown->SetUpdating(false);
    shown->Update();
  }
  shown->Widget()->show();
  UpdateStatusBar();
}

bool TfrmSysAdmin::AnyChanged() const {
  if (FChanged) return true;
  for (const auto& f : AdminFrames)
    if (f->Changed()) return true;
  return false;
}

void TfrmSysAdmin::UpdateStatusBar() {
  if (FCurrent >= 0 && FCurrent < FrameCount()) stbPanel->setText(QString::fromUtf8(Frame(FCurrent)->StatusText().c_str()));
}

void TfrmSysAdmin::RestorePlacement(IMapCfgStorage* aCfg) {
  if (!aCfg || AdminFrames.empty()) return;
  const int index = aCfg->ReadInteger("TfrmSysAdmin", "ActivePageIndex", 0);
  if (index >= 0 && index < FrameCount()) tbcAdminFrames->setCurrentIndex(index);
}

void TfrmSysAdmin::SavePlacement(IMapCfgStorage* aCfg) {
  if (aCfg) aCfg->WriteInteger("TfrmSysAdmin", "ActivePageIndex", tbcAdminFrames->currentIndex());
}

bool TfrmSysAdmin::Execute() {
  QApplication::processEvents();
  bool changed = false;
  try {
    TfrmSysAdmin dlg(MainForm());
    dlg.BuildPages();
    Ref<IMapCfgStorage> cfg = MapCfgDyn();
    dlg.RestorePlacement(cfg.get());
    dlg.exec();
    dlg.SavePlacement(cfg.get());
    changed = dlg.AnyChanged();
  } catch (const EMsg& e) {
    e.Show();
  } catch (const std::exception& e) {
    MessageError("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", {std::string("TfrmSysAdmin"), std::string(e.what())});
  }
  return changed;
}

}  // namespace korvi
