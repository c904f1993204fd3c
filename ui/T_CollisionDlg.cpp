#include "ui/T_CollisionDlg.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/R_CommLib.h"

namespace korvi {

namespace {
constexpr int DialogWidth = 380;
constexpr int Margin = 5;
constexpr int TableNameHeight = 22;
constexpr int InfoHeight = 80;
constexpr int ButtonW = 115;
constexpr int ButtonH = 23;
constexpr int RowStep = 25;
constexpr int ColumnStep = 120;
}  // namespace

TCollisionDlg::TCollisionDlg(QWidget* Owner) : TxForm(Owner) {
  memTableName = new QLineEdit(this);
  memTableName->setReadOnly(true);
  memTableName->setAlignment(Qt::AlignCenter);
  QFont bold = font();
  bold.setBold(true);
  memTableName->setFont(bold);

  memInfo = new QPlainTextEdit(this);
  memInfo->setReadOnly(true);
  memInfo->setFont(QFont(FontInstalled("Verdana") ? "Verdana" : "MS Sans Serif", 8));
  QPalette pal = memInfo->palette();
  pal.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
  memInfo->setPalette(pal);

  pnlButtons = new QWidget(this);
  auto make = [this](const char* caption, TCollisionSolution s) {
    auto* b = new QPushButton(QString::fromUtf8(caption), pnlButtons);
    b->resize(ButtonW, ButtonH);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, s] { Choose(s); });
    return b;
  };
  OverwriteBtn = make("Přepsat", csOverwrite);
  SkipBtn = make("Přeskočit", csSkip);
  InsertBtn = make("Přečíslovat", csInsert);
  OverwriteAllBtn = make("Přepsat vše", csOverwriteAll);
  SkipAllBtn = make("Přeskočit vše", csSkipAll);
  InsertAllBtn = make("Přečíslovat vše", csInsertAll);
  AbortBtn = make("Přerušit", csAbort);
}

void TCollisionDlg::Choose(TCollisionSolution Value) {
  FResult = Value;
  done(mrOk);
}

void TCollisionDlg::LayoutButtons() {
  auto on = [this](TCollisionSolution s) { return (FEnabled & CollisionBit(s)) != 0; };
  AbortBtn->setEnabled(on(csAbort));
  struct TColumn {
    QPushButton* Single;
    QPushButton* All;
    TCollisionSolution S, A;
    const std::string& Name;
  } columns[] = {
      {InsertBtn, InsertAllBtn, csInsert, csInsertAll, FNames[2]},
      {SkipBtn, SkipAllBtn, csSkip, csSkipAll, FNames[1]},
      {OverwriteBtn, OverwriteAllBtn, csOverwrite, csOverwriteAll, FNames[0]},
  };
  const bool allRow = on(csOverwriteAll) || on(csSkipAll) || on(csInsertAll);
  const int panelW = DialogWidth - 2 * Margin;
  int x = panelW - ColumnStep;  // the next free column from the right
  for (auto& c : columns) {
    c.Single->setText(QString::fromStdString(c.Name));
    c.All->setText(QString::fromStdString(c.Name + " vše"));
    c.Single->setEnabled(on(c.S));
    c.All->setEnabled(on(c.A));
    const bool visible = c.Single->isEnabled() || (allRow && c.All->isEnabled());
    c.Single->setVisible(visible);
    c.All->setVisible(visible && allRow);
    if (visible) {
      c.Single->move(x, 0);
      c.All->move(x, RowStep);
      x -= ColumnStep;
    }
  }
  const int abortTop = allRow ? 2 * RowStep : RowStep;
  AbortBtn->move(panelW - ColumnStep, abortTop);
  const int panelH = abortTop + ButtonH;
  int y = Margin;
  memTableName->setVisible(FTableNameShown);
  if (FTableNameShown) {
    memTableName->setGeometry(Margin, y, panelW, TableNameHeight);
    y += TableNameHeight + Margin;
  }
  memInfo->setGeometry(Margin, y, panelW, InfoHeight);
  y += InfoHeight + Margin;
  pnlButtons->setGeometry(Margin, y, panelW, panelH);
  setFixedSize(DialogWidth, y + panelH + Margin);
}

void TCollisionDlg::BeforeShowModal() { LayoutButtons(); }

TCollisionSolution TCollisionDlg::Execute(const std::string& WndCaption, const std::string& TableName,
                                          TCollisionSolutions Enabled, const std::string& Text) {
  return Execute(WndCaption, TableName, {}, Enabled, Text);
}

TCollisionSolution TCollisionDlg::Execute(const std::string& WndCaption, const std::string& TableName,
                                          const std::vector<std::string>& Captions, TCollisionSolutions Enabled,
                                          const std::string& Text) {
  TCollisionDlg dlg(MainForm());
  dlg.setWindowTitle(QString::fromStdString(WndCaption));
  dlg.FTableNameShown = !TableName.empty();
  if (dlg.FTableNameShown) dlg.memTableName->setText(QString::fromStdString("Soubor: " + TableName));
  dlg.memInfo->setPlainText(QString::fromStdString(Text));
  dlg.FEnabled = Enabled;
  for (std::size_t i = 0; i < Captions.size() && i < 4; ++i) dlg.FNames[i] = Captions[i];
  dlg.ShowModalEx();
  return dlg.FResult;
}

}  // namespace korvi
