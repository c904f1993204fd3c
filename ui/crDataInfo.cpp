#include "ui/crDataInfo.h"

#include <QLabel>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

#include "ui/T_AplikRes.h"
#include "ui/T_xForm.h"

namespace korvi {

std::string DataInfoNotice() {
  return "Podkladová data (ZABAGED® a Ortofoto ČR) ČÚZK (dále data) smí být používána pouze v "
         "kontextu dalších vrstev mapového portálu. Data smí být používána pouze pro navigační a "
         "přehledové účely. Data nesmí být dále publikována nebo využívána v GIS aplikacích nebo "
         "systémech. Veškerá práva vyhrazena. K případnému jinému využití dat je nutný souhlas "
         "ČÚZK. Kontakt: Český úřad zeměměřický a katastrální, Pod Sídlištěm 1800/9, 182 11 "
         "Praha 8, https://www.cuzk.cz";
}

TtbDataInfo::TtbDataInfo(QWidget* Owner) : TMapToolBar(Owner) {
  FLabel = new QLabel(QString::fromUtf8("  Podkladová data © ČÚZK  "), FToolBar);
  FToolBar->addWidget(FLabel);
  FInfo = new QToolButton(FToolBar);
  FInfo->setObjectName("tbxInfo");
  FInfo->setText(QString::fromUtf8("Podkladová data © ČÚZK"));
  if (AplikRes() && AplikRes()->Images.ImageCount() > 40) FInfo->setIcon(AplikRes()->Images.Icon(40));
  FToolBar->addWidget(FInfo);
  QObject::connect(FInfo, &QToolButton::clicked, this, [this] { tbxInfoClick(); });
}

void TtbDataInfo::SetProperties() {
  TMapToolBar::SetProperties();
  FToolBar->setWindowTitle(QString::fromUtf8("Poskytovatel vektorových dat"));
  SetChevronMoves(false);
  FToolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea | Qt::LeftToolBarArea |
                            Qt::RightToolBarArea);
  SetDockPlace(4, 2);
  if (QMainWindow* dock = MapMainDock()) dock->addToolBar(Qt::TopToolBarArea, FToolBar);
  SetCloseButton(false);
  SetImageIndex(40);
  SetDefaultVisible(true);
  SetDependentModes(0);
  SetShrinkable(true);
}

void TtbDataInfo::tbxInfoClick() {
  std::unique_ptr<IInputEditDlg> dlg = CreateInputEditDlg(MainForm());
  std::string text = DataInfoNotice();
  dlg->AddMemo("", 450, 1, text, 100);
  dlg->Execute("Poskytovatel podkladových dat");
}

}  // namespace korvi
