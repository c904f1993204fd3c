#include "layers/network/Br_CrossingStreet.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "layers/network/R_StreetChains.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {
QString ListQ(const std::string& S) { return QString::fromStdString(S); }
}  // namespace

std::string CrossingStreetLine(std::int32_t Number, const std::string& Street, const std::string& Name) {
  std::string number = std::to_string(Number);
  if (number.size() < 10) number.insert(0, 10 - number.size(), ' ');
  return number + "   " + Street + "   (" + Name + ")";
}

int CrossingStreetSeek(const std::vector<std::string>& Lines, int From, const std::string& Seek) {
  if (Seek.empty()) return -1;
  const QString seek = ListQ(Seek);
  for (int i = std::max(From, 0); i < int(Lines.size()); ++i) {
    const QString line = ListQ(Lines[std::size_t(i)]);
    const QString street = line.mid(13).trimmed();
    if (street.left(seek.size()).compare(seek, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

TCrossingStreetDlg::TCrossingStreetDlg(std::int32_t StreetNumber, bool SelectMode, QWidget* Parent)
    : QDialog(Parent), FStreetNumber(StreetNumber) {
  setObjectName("CrossingStreetDlg");
  auto* layout = new QVBoxLayout(this);
  FList = new QListWidget(this);
  FList->setObjectName("KrizList");
  FList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FList->installEventFilter(this);
  layout->addWidget(FList);
  auto* buttons = new QHBoxLayout;
  FShowBtn = new QPushButton(ListQ("Záznam"));
  FShowBtn->setObjectName("ShowBtn");
  FShowBtn->setToolTip(ListQ("Zobrazit záznam křižovatky"));
  connect(FShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
  FOkBtn = new QPushButton(ListQ("Vyhledat"));
  FOkBtn->setObjectName("OkBtn");
  FOkBtn->setVisible(SelectMode);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  FBackBtn = new QPushButton(ListQ("Návrat"));
  FBackBtn->setObjectName("NavratBtn");
  connect(FBackBtn, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(FShowBtn);
  buttons->addStretch();
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FBackBtn);
  layout->addLayout(buttons);
  connect(FList, &QListWidget::itemClicked, this, [this] { FSeek.clear(); });

  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  FStreetName = texts ? Trim(texts->StreetName(StreetNumber, "")) : std::string();
  setWindowTitle(ListQ("Křižovatky ulice : " + FStreetName));
  FillCrossingList();
  if (!FLines.empty()) {
    FOkBtn->setEnabled(true);
    FList->setCurrentRow(0);
  } else {
    FOkBtn->setEnabled(false);
    FBackBtn->setFocus();
  }
  resize(520, 360);
}

void TCrossingStreetDlg::FillCrossingList() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  const Ref<IStreetLapFile> laps = stn ? stn->StreetLapFile(true) : nullptr;
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  if (!laps) return;
  std::vector<TStreetLap> pairs;
  for (const TStreetLapInfo& l : laps->Streetlaps(FStreetNumber)) pairs.push_back(l.StreetLap);
  FNumbers = StreetCrossingNumbers(pairs);
  auto name = [&](std::int32_t Street) { return texts ? texts->StreetName(Street, "") : std::string(); };
  for (std::int32_t number : FNumbers) {
    // Every crossing gets its line, also one whose shoulders cannot be read.
    const TStreetLapsInfo shoulders = laps->CrossingShoulder(number);
    std::string street = FStreetName;
    if (shoulders.size() == 1) {
      street = name(shoulders.front().StreetNumber);
    } else {
      for (const TStreetLapInfo& s : shoulders)
        if (s.StreetNumber != FStreetNumber) {
          street = name(s.StreetNumber);
          break;
        }
    }
    FLines.push_back(
        CrossingStreetLine(number, street, texts ? texts->CrossingName(number, cncBoth) : std::string()));
    FList->addItem(ListQ(FLines.back()));
  }
}

bool TCrossingStreetDlg::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FList && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    switch (key->key()) {
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_End:
      case Qt::Key_Home:
      case Qt::Key_Up:
      case Qt::Key_Down:
        FSeek.clear();
        return false;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (FOkBtn->isVisible()) OkBtnClick();
        return true;
      default:
        break;
    }
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
      KeyPress(text);
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

void TCrossingStreetDlg::KeyPress(const QString& Text) {
  const std::string before = FSeek;
  FSeek += Text.toStdString();
  const int found = CrossingStreetSeek(FLines, std::max(FList->currentRow(), 0), FSeek);
  if (found < 0) {
    FSeek = before;
    return;
  }
  FList->setCurrentRow(found);
}

void TCrossingStreetDlg::OkBtnClick() {
  int row = FList->currentRow();
  if (row < 0 && FLines.size() == 1) row = 0;
  if (row < 0 || row >= int(FNumbers.size())) {
    MessageWarning("Křižovatka nebyla vybrána !");
    return;
  }
  FChosen = FNumbers[std::size_t(row)];
  accept();
}

void TCrossingStreetDlg::ShowBtnClick() {
  const int row = FList->currentRow();
  const Ref<ILayerStnRegister> stn = StnRegister();
  if (stn && row >= 0 && row < int(FNumbers.size())) stn->EditCrossing(FNumbers[std::size_t(row)], false);
}

void TCrossingStreetDlg::Execute(std::int32_t StreetNumber) {
  if (!StnRegister()) return;
  TCrossingStreetDlg dlg(StreetNumber, false, MainForm());
  dlg.exec();
}

bool TCrossingStreetDlg::Select(std::int32_t StreetNumber, std::int32_t& CrossingNumber) {
  if (!StnRegister()) return false;
  TCrossingStreetDlg dlg(StreetNumber, true, MainForm());
  if (dlg.exec() != QDialog::Accepted) return false;
  CrossingNumber = dlg.Chosen();
  return true;
}

}  // namespace korvi
