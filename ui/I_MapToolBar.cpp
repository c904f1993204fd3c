#include "ui/I_MapToolBar.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace korvi {

namespace {

QPointer<QMainWindow> gMainDock;
TInputEditDlgFactory gInputEditDlgFactory;

// The plain input dialog: the fields one below the other, OK and Storno.
class TPlainInputEditDlg : public IInputEditDlg {
public:
  explicit TPlainInputEditDlg(QWidget* owner) : FDialog(owner) {
    auto* layout = new QVBoxLayout(&FDialog);
    FForm = new QFormLayout;
    layout->addLayout(FForm);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &FDialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Storno"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &FDialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &FDialog, &QDialog::reject);
    layout->addWidget(buttons);
  }
  void AddMemo(const std::string& Title, int Width, int Flags, std::string& Text, int Height) override {
    auto* memo = new QPlainTextEdit(QString::fromStdString(Text), &FDialog);
    memo->setFixedSize(Width, Height);
    memo->setReadOnly(Flags & 1);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* label = new QLabel(QString::fromStdString(Title), &FDialog);
    if (Flags & 4) {
      QFont f = label->font();
      f.setBold(true);
      label->setFont(f);
    }
    FForm->addRow(label, memo);
    FMemos.push_back({memo, &Text});
  }
  bool Execute(const std::string& Title) override {
    FDialog.setWindowTitle(QString::fromStdString(Title));
    const bool ok = FDialog.exec() == QDialog::Accepted;
    if (ok)
      for (auto& [memo, text] : FMemos) *text = memo->toPlainText().toStdString();
    return ok;
  }

private:
  QDialog FDialog;
  QFormLayout* FForm;
  std::vector<std::pair<QPlainTextEdit*, std::string*>> FMemos;
};

}  // namespace

QMainWindow* MapMainDock() { return gMainDock; }
void SetMapMainDock(QMainWindow* Dock) { gMainDock = Dock; }

TMapToolBar::TMapToolBar(QWidget* Owner) : QObject(Owner) {
  FToolBar = new QToolBar(Owner);
  FShrinkAction = new QAction(QString::fromUtf8("Víceřádkový panel"), this);
  FShrinkAction->setCheckable(true);
  FShrinkAction->setVisible(false);
}

TMapToolBar::~TMapToolBar() = default;

void TMapToolBar::SetCloseButton(bool Value) {
  FCloseButton = Value;
  FToolBar->toggleViewAction()->setEnabled(Value);
}

bool TMapToolBar::Close() {
  if (!CloseQuery()) return false;
  FToolBar->hide();
  return true;
}

void TMapToolBar::SetShrinkable(bool Value) { FShrinkAction->setVisible(Value); }
bool TMapToolBar::Shrinkable() const { return FShrinkAction->isVisible(); }

void TMapToolBar::SetProperties() { FChevronMoves = false; }

std::unique_ptr<IInputEditDlg> CreateInputEditDlg(QWidget* Owner) {
  if (gInputEditDlgFactory) return gInputEditDlgFactory(Owner);
  return std::make_unique<TPlainInputEditDlg>(Owner);
}

void SetInputEditDlgFactory(TInputEditDlgFactory Factory) { gInputEditDlgFactory = std::move(Factory); }

}  // namespace korvi
