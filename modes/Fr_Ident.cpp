#include "modes/Fr_Ident.h"

#include <QPalette>
#include <QVBoxLayout>

namespace korvi {

TIdentFrame::TIdentFrame(QWidget* Parent) : TxFrame(Parent) {
  resize(189, 49);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  HeadPnl = new QLabel(QString::fromUtf8("Název elementu mapové vrstvy"), this);
  HeadPnl->setObjectName("HeadPnl");
  // Names of kinds come from the layers' data: never read as mark-up.
  HeadPnl->setTextFormat(Qt::PlainText);
  HeadPnl->setFixedHeight(16);
  HeadPnl->setAutoFillBackground(true);
  QPalette p = HeadPnl->palette();
  p.setColor(QPalette::Window, p.color(QPalette::Dark));
  p.setColor(QPalette::WindowText, Qt::white);
  HeadPnl->setPalette(p);
  QFont f("Tahoma");
  f.setPointSize(8);
  f.setBold(true);
  HeadPnl->setFont(f);
  layout->addWidget(HeadPnl);
  layout->addStretch(1);
}

void TIdentFrame::AddPage(QWidget* Page) {
  if (auto* box = qobject_cast<QVBoxLayout*>(layout())) box->insertWidget(box->indexOf(HeadPnl) + 1, Page);
}

}  // namespace korvi
