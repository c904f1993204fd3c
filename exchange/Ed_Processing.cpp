#include "exchange/Ed_Processing.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "ui/R_Msg.h"

namespace korvi {

QLabel* ProcessingPageHeading(const char* Text, QWidget* Parent) {
  auto* l = new QLabel(QString::fromUtf8(Text), Parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

static_assert(TProcessingPages::prNone == mrNone && TProcessingPages::prCancel == mrCancel &&
              TProcessingPages::prYes == mrYes);

TfrmProcessing::TfrmProcessing(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmProcessing");
  // Only the minimise button and the system menu: the wizard is closed by "Návrat".
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  pgcProcessingOptions = new QStackedWidget(this);
  pgcProcessingOptions->setObjectName("pgcProcessingOptions");
  layout->addWidget(pgcProcessingOptions, 1);
  crPage1 = new QWidget(pgcProcessingOptions);
  crPage1->setObjectName("crPage1");
  pgcProcessingOptions->addWidget(crPage1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  sbtPrev = new QPushButton(QString::fromUtf8("Zpět"), this);
  sbtPrev->setObjectName("sbtPrev");
  sbtPrev->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  sbtNext = new QPushButton(QString::fromUtf8("Další"), this);
  sbtNext->setObjectName("sbtNext");
  sbtNext->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  sbtNext->setLayoutDirection(Qt::RightToLeft);  // the glyph on the right
  sbtNext->setDefault(true);
  sbtCancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  sbtCancel->setObjectName("sbtCancel");
  // "Dokončit" is the longest caption the next button takes: room for it from the start.
  const int width = std::max(sbtNext->sizeHint().width(),
                             sbtNext->fontMetrics().horizontalAdvance(QString::fromUtf8("Dokončit")) +
                                 sbtNext->iconSize().width() + 24);
  for (QPushButton* b : {sbtPrev, sbtNext, sbtCancel}) {
    b->setMinimumWidth(width);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(sbtPrev, &QPushButton::clicked, this, [this] { sbtPrevClick(); });
  connect(sbtNext, &QPushButton::clicked, this, [this] { sbtNextClick(); });
  connect(sbtCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  resize(480, 340);
}

TfrmProcessing::~TfrmProcessing() = default;

bool TfrmProcessing::ExecuteWizard(const std::function<TfrmProcessing*()>& Create, const std::string& ClassName) {
  std::unique_ptr<TfrmProcessing> form;
  try {
    form.reset(Create());
    return form->ShowModalEx();
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& e) {
    ShowDialogException(form ? form->ClassName() : ClassName, e);
    return false;
  }
}

std::string TfrmProcessing::SettingsSection() {
  if (!FSectionFixed) {
    FSectionFixed = true;
    const std::string s = FormStorage().Section();
    if (s.rfind("Forms\\", 0) != 0) FormStorage().SetSection("Forms\\" + s);
  }
  return FormStorage().Section();
}

bool TfrmProcessing::ShowModalEx() {
  BeforeShowModal();
  // The placement and, with it, the controller's settings; then the storage rests, so that
  // showing the form does not restore them a second time over what the pages took.
  const std::string section = SettingsSection();
  FormStorage().RestoreFormPlacement();
  RestorePlacement(section);
  FormStorage().SetActive(false);
  Start();
  if (Decided()) return ModalResultOk(RunResult());
  return ModalResultOk(exec());
}

int TfrmProcessing::PageCount() const { return pgcProcessingOptions->count(); }

QWidget* TfrmProcessing::InsertPage(int Index) {
  auto* page = new QWidget(pgcProcessingOptions);
  if (Index < 0 || Index >= pgcProcessingOptions->count())
    pgcProcessingOptions->addWidget(page);
  else
    pgcProcessingOptions->insertWidget(Index, page);
  return page;
}

QWidget* TfrmProcessing::Page(int Index) const { return pgcProcessingOptions->widget(Index); }

void TfrmProcessing::sbtPrevClick() {
  Prev();
  CloseWhenDecided();
}

void TfrmProcessing::sbtNextClick() {
  Next();
  CloseWhenDecided();
}

void TfrmProcessing::CloseWhenDecided() {
  if (Decided() && isVisible()) done(RunResult());
}

void TfrmProcessing::ShowPage(int PageIndex) {
  if (PageIndex >= 0 && PageIndex < pgcProcessingOptions->count()) pgcProcessingOptions->setCurrentIndex(PageIndex);
}

void TfrmProcessing::ButtonsChanged() {
  sbtPrev->setEnabled(PrevEnabled());
  sbtNext->setEnabled(NextEnabled());
  sbtNext->setText(QString::fromStdString(NextCaption()));
}

void TfrmProcessing::ProcessMessages() {
  if (isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmProcessing::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (!Event->spontaneous()) {
    // Closing the wizard stores the placement and the controller's settings from now on.
    FormStorage().SetActive(true);
    UpdateButtons();
  }
}

void TfrmProcessing::hideEvent(QHideEvent* Event) {
  const bool store = !Event->spontaneous() && FormStorage().Active() && !FSettingsSaved;
  TxForm::hideEvent(Event);
  if (store) {
    FSettingsSaved = true;
    SavePlacement(SettingsSection());
  }
}

}  // namespace korvi
