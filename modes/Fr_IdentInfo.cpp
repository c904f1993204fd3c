#include "modes/Fr_IdentInfo.h"

#include <QVBoxLayout>

#include "modes/Tw_Ident.h"
#include "objects/T_MapObject.h"
#include "rtl/StringList.h"

namespace korvi {

TFrIdentInfo::TFrIdentInfo(QWidget* Parent) : TIdentFrame(Parent) {
  InfoMemo = new QPlainTextEdit(this);
  InfoMemo->setObjectName("InfoMemo");
  InfoMemo->setReadOnly(true);
  InfoMemo->setFrameStyle(QFrame::NoFrame);
  // Plain text: the lines come from the object's data.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, InfoMemo, 1);
}

void TFrIdentInfo::Update(const Ref<IMapObject>& MapObject) {
  InfoMemo->clear();
  if (!MapObject) {
    HeadPnl->clear();
    return;
  }
  HeadPnl->setText(QString::fromUtf8(IdentObjectKindName(MapObject->LayerType())));
  TStringList lines;
  MapObject->Info(lines, true);
  QStringList text;
  for (int i = 0; i < lines.Count(); ++i) text << QString::fromStdString(lines[i]);
  InfoMemo->setPlainText(text.join('\n'));
}

}  // namespace korvi
