#include "shell/managers/Ed_ToolHints.h"

#include <QApplication>
#include <QHideEvent>

#include <functional>
#include <QBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>

#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {
constexpr int ToolHintsTextRole = Qt::UserRole + 1;

QString HintsQ(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<int>(S.size())); }

void AddToolHintItems(const TToolHintNode& Node, QTreeWidget* Tree, QTreeWidgetItem* Parent) {
  for (const TToolHintNode& c : Node.Children) {
    auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
    item->setText(0, HintsQ(c.Caption));
    item->setData(0, ToolHintsTextRole, HintsQ(c.Text));
    // Categories (nodes without a text of their own) stand out.
    if (c.Text.empty()) {
      QFont f = item->font(0);
      f.setBold(true);
      item->setFont(0, f);
    }
    AddToolHintItems(c, Tree, item);
  }
}
}  // namespace

TToolHintsDlg::TToolHintsDlg(const TToolHintsMgr& Hints, QWidget* Owner) : TxForm(Owner) {
  setObjectName(QStringLiteral("ToolHintsDlg"));
  // Placement and the tree's state live in the session's configuration store.
  FormStorage().SetSection("TToolHintsDlg");
  FormStorage().SetUseCfg(true);
  setWindowTitle(QStringLiteral("Rady a tipy"));
  auto* root = new QVBoxLayout(this);
  auto* split = new QSplitter(this);
  FTree = new QTreeWidget(split);
  FTree->setObjectName(QStringLiteral("Tree"));
  FTree->setHeaderHidden(true);
  FText = new QTextBrowser(split);
  FText->setObjectName(QStringLiteral("Picture"));
  QFont font(HintsQ(Hints.FontName()));
  font.setPointSize(Hints.FontSize());
  FText->setFont(font);
  FText->setStyleSheet(QStringLiteral("QTextBrowser { background: palette(button); }"));
  split->setStretchFactor(1, 1);
  root->addWidget(split);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  FReport = new QPushButton(QStringLiteral("Sestava"), this);
  auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
  buttons->addWidget(FReport);
  buttons->addWidget(close);
  root->addLayout(buttons);
  resize(640, 420);

  std::vector<std::string> hints;
  for (int i = 0; i < Hints.HintCount(); ++i) hints.push_back(Hints.Hint(i));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FRoot = ToolHintsTree(hints);
  AddToolHintItems(FRoot, FTree, nullptr);
  QApplication::restoreOverrideCursor();

  connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) { FocusChanged(Item); });
  connect(FReport, &QPushButton::clicked, this, [this] { ReportClick(); });
  connect(close, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  if (FTree->topLevelItemCount() > 0) FTree->setCurrentItem(FTree->topLevelItem(0));
  RestoreTreeState();
  FTree->setFocus();
}

namespace {
// A node's captions from the top, joined by "\" (the tips' own path form).
QString ToolHintsPath(QTreeWidgetItem* Item) {
  QStringList parts;
  for (; Item; Item = Item->parent()) parts.prepend(Item->text(0));
  return parts.join(QLatin1Char('\\'));
}

void ToolHintsEach(QTreeWidgetItem* Item, const std::function<void(QTreeWidgetItem*)>& Do) {
  Do(Item);
  for (int i = 0; i < Item->childCount(); ++i) ToolHintsEach(Item->child(i), Do);
}
}  // namespace

void TToolHintsDlg::SaveTreeState() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  QStringList expanded;
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    ToolHintsEach(FTree->topLevelItem(i), [&](QTreeWidgetItem* Item) {
      if (Item->isExpanded()) expanded << ToolHintsPath(Item);
    });
  const std::string section = FormStorage().Section();
  cfg->WriteString(section, "Expanded", expanded.join(QLatin1Char('|')).toStdString());
  cfg->WriteString(section, "Focused", ToolHintsPath(FTree->currentItem()).toStdString());
}

void TToolHintsDlg::RestoreTreeState() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  const std::string section = FormStorage().Section();
  const QStringList expanded = HintsQ(cfg->ReadString(section, "Expanded", "")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  const QString focused = HintsQ(cfg->ReadString(section, "Focused", ""));
  for (int i = 0; i < FTree->topLevelItemCount(); ++i)
    ToolHintsEach(FTree->topLevelItem(i), [&](QTreeWidgetItem* Item) {
      const QString path = ToolHintsPath(Item);
      if (expanded.contains(path)) Item->setExpanded(true);
      if (!focused.isEmpty() && path == focused) FTree->setCurrentItem(Item);
    });
}

void TToolHintsDlg::hideEvent(QHideEvent* Event) {
  if (!FStateSaved) {
    FStateSaved = true;
    SaveTreeState();
  }
  TxForm::hideEvent(Event);
}

void TToolHintsDlg::FocusChanged(QTreeWidgetItem* Item) {
  const QString text = Item ? Item->data(0, ToolHintsTextRole).toString() : QString();
  // The tips are written in the program's mark-up; shown through its safe HTML form.
  FText->setHtml(text.isEmpty() ? QString() : HintsQ(MarkupToHtml(text.toUtf8().toStdString())));
}

void TToolHintsDlg::ReportClick() {
  std::vector<int> icons;
  const std::vector<std::string> rows = ToolHintsReportRows(FRoot, icons);
  auto report = MakeRef<THtmlReport>("Rady a tipy");
  report->Add("<h1>Rady a tipy</h1>");
  report->Add("<table>");
  for (const std::string& r : rows) report->Add(r);
  report->Add("</table>");
  for (int i : icons) report->AddIcon("Icon" + std::to_string(i) + ".png", i);
  report->Show();
}

void TToolHintsDlg::Execute(const TToolHintsMgr& Hints) {
  TToolHintsDlg dlg(Hints, MainForm());
  dlg.ShowModalEx();
}

}  // namespace korvi
