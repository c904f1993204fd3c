#include "shell/gui/Tb_Find.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include "rtl/SysUtils.h"
#include "shell/gui/MapGUI.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

bool FindTextSame(const QString& A, const QString& B) {
  // Letters a to z without regard to case, the rest as it stands.
  if (A.size() != B.size()) return false;
  for (qsizetype i = 0; i < A.size(); ++i) {
    QChar a = A[i], b = B[i];
    if (a.unicode() < 128 && b.unicode() < 128) {
      if (std::tolower(a.unicode()) != std::tolower(b.unicode())) return false;
    } else if (a != b) {
      return false;
    }
  }
  return true;
}

}  // namespace

TTbFind::TTbFind(QWidget* Owner, TMapGUI* GUI) : TMapGUIToolBar(Owner), FGUI(GUI) {}

void TTbFind::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  FLabel = new QLabel(QStringLiteral(" Vyhledat "), FToolBar);
  FToolBar->addWidget(FLabel);
  FTextEdi = new QComboBox(FToolBar);
  FTextEdi->setObjectName(QStringLiteral("TextEdi"));
  FTextEdi->setEditable(true);
  FTextEdi->setInsertPolicy(QComboBox::NoInsert);  // the history is ours
  FTextEdi->setMaxVisibleItems(MaxHistory);
  FTextEdi->setMinimumWidth(100);
  FTextEdi->setToolTip(
      QStringLiteral("Vyhledat text nebo číslo ve všech mapových vrstvách.\n"
                     "Pro omezení výběru oddělte jednotlivé parametry čárkou."));
  FToolBar->addWidget(FTextEdi);
  // Enter is ours: the box's own acceptance would add and pick history entries of its own. The
  // keyboard's keys reach the box first (its line is a focus proxy of it), a typed line's too.
  FTextEdi->installEventFilter(this);
  FTextEdi->lineEdit()->installEventFilter(this);
  QObject::connect(FTextEdi, &QComboBox::activated, this,
                   [this](int Index) { TextEdiAcceptText(FTextEdi->itemText(Index).toStdString()); });
  FA_Find = new QAction(QStringLiteral("Vyhledat"), this);
  FA_Find->setObjectName(QStringLiteral("A_Find"));
  FA_Find->setToolTip(QStringLiteral("Vyhledat text v mapě"));
  FA_Find->setProperty("Category", QStringLiteral("Režimy\\Vyhledat text, číslo"));
  if (TAplikRes* res = AplikRes()) FA_Find->setIcon(res->Images.Icon(150));
  QObject::connect(FA_Find, &QAction::triggered, this, [this] { A_FindExecute(); });
  FToolBar->addAction(FA_Find);
}

bool TTbFind::eventFilter(QObject* Watched, QEvent* Event) {
  // The event's kind first: the box's own destruction sends events through here while the box is
  // no longer a combo box, and asking it for its line edit then is undefined.
  // Enter in the box searches, even where a command of the window has Enter as its key (ending
  // the operating mode): the box claims the key before the window's shortcuts see it.
  const QEvent::Type type = Event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return TMapGUIToolBar::eventFilter(Watched, Event);
  const bool box = FTextEdi && (Watched == FTextEdi || Watched == FTextEdi->lineEdit());
  if (type == QEvent::ShortcutOverride && box) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Event->accept();
      return true;
    }
  }
  if (type == QEvent::KeyPress && box) {
    int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      TextEdiAcceptText(FTextEdi->currentText().toStdString());
      return true;
    }
  }
  return TMapGUIToolBar::eventFilter(Watched, Event);
}

void TTbFind::SetProperties() {
  TMapGUIToolBar::SetProperties();
  FToolBar->setObjectName(QStringLiteral("TTbFind"));
  FToolBar->setWindowTitle(QStringLiteral("Vyhledat text, číslo"));
  SetDockableTo(0x3);  // top and bottom only
  SetDockPlace(2, 1);
  SetImageIndex(150);
  SetDefaultVisible(true);
  PutCfgFrame("Modes\\Localization");
}

void TTbFind::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  bool enabled = FGUI && FGUI->Active();
  if (enabled && SearchBlocked) enabled = !SearchBlocked();
  FTextEdi->setEnabled(enabled);
  FA_Find->setEnabled(enabled);
  FA_Find->setVisible(true);
}

void TTbFind::TextEdiAcceptText(const std::string& Text) {
  FTextEdi->setEditText(QString::fromStdString(Text));
  A_FindExecute();
}

void TTbFind::A_FindExecute() {
  QString text = FTextEdi->currentText().trimmed();
  if (text.isEmpty()) {
    MessageWarning("Není zadán text pro vyhledávání!");
    return;
  }
  for (int i = 0; i < FTextEdi->count(); ++i)
    if (FindTextSame(FTextEdi->itemText(i), text)) {
      FTextEdi->removeItem(i);
      break;
    }
  FTextEdi->insertItem(0, text);
  while (FTextEdi->count() > MaxHistory) FTextEdi->removeItem(MaxHistory);
  FTextEdi->setEditText(text);
  if (DeactivateModes && !DeactivateModes()) return;
  const bool found = FindText && FindText(text.toStdString());
  if (!found && FGUI) FGUI->StatusMessage("Text \"" + text.toStdString() + "\" nebyl nalezen.");
}

std::vector<std::string> TTbFind::History() const {
  std::vector<std::string> out;
  for (int i = 0; i < FTextEdi->count(); ++i) out.push_back(FTextEdi->itemText(i).toStdString());
  return out;
}

void TTbFind::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  FToolBar->setObjectName(QStringLiteral("TTbFind"));
  if (!Cfg) return;
  FTextEdi->clear();
  int count = std::min(Cfg->ReadInteger(Section, "Count", 0), MaxHistory);
  for (int i = 0; i < count; ++i)
    FTextEdi->addItem(QString::fromStdString(Cfg->ReadString(Section, "Text" + std::to_string(i), "")));
  FTextEdi->setEditText(QString::fromStdString(Cfg->ReadString(Section, "Text", "")));
}

void TTbFind::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "Count", FTextEdi->count());
  for (int i = 0; i < FTextEdi->count(); ++i)
    Cfg->WriteString(Section, "Text" + std::to_string(i), FTextEdi->itemText(i).toStdString());
  Cfg->WriteString(Section, "Text", FTextEdi->currentText().toStdString());
}

}  // namespace korvi
