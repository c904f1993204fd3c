#include "layers/external/reference/Fr_RefIdent.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/I_SysAdmin.h"
#include "layers/grf/S_GRFCache.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"

namespace korvi {

namespace {

QLineEdit* ReadOnlyRefEdit(QWidget* Parent, const char* Name, const char* Hint) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  e->setToolTip(QString::fromUtf8(Hint));
  return e;
}

std::string RefUserName(std::uint32_t User) {
  Ref<IMapObjServices> s = ObjServices();
  Ref<ISysAdminMgr> admin = s ? s->SysAdmin() : nullptr;
  return admin ? admin->GetUserName(User) : std::string();
}

void ShowRefTime(QDateEdit* Date, QTimeEdit* Time, TDateTime Value) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  DecodeDate(Value, y, m, d);
  DecodeTime(Value, h, n, s, ms);
  Date->setDate(QDate(y, m, d));
  Time->setTime(QTime(h, n, s));
}

}  // namespace

TRefIdentFrame::TRefIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  auto* main = new QWidget(PageControl);
  main->setObjectName("MainSht");
  auto* form = new QFormLayout(main);
  TableNameEdi = ReadOnlyRefEdit(main, "TableNameEdi", "Název referenčního souboru");
  KindEdi = ReadOnlyRefEdit(main, "KindEdi", "Druh objektu");
  LevelEdi = ReadOnlyRefEdit(main, "LevelEdi", "Vrstva objektu");
  SpecifEdi = ReadOnlyRefEdit(main, "SpecifEdi", "Číslo specifikace objektu");
  NumberEdi = ReadOnlyRefEdit(main, "NumberEdi", "Identifikační číslo objektu");
  LabelEdi = ReadOnlyRefEdit(main, "LabelEdi", "Textová popiska objektu");
  form->addRow(QString::fromUtf8("Soubor"), TableNameEdi);
  form->addRow(QString::fromUtf8("Druh"), KindEdi);
  form->addRow(QString::fromUtf8("Vrstva"), LevelEdi);
  form->addRow(QString::fromUtf8("Specif."), SpecifEdi);
  form->addRow(QString::fromUtf8("Číslo"), NumberEdi);
  form->addRow(QString::fromUtf8("Popiska"), LabelEdi);
  PageControl->addTab(main, QString::fromUtf8("Obecné"));

  auto* historySht = new QWidget(PageControl);
  historySht->setObjectName("HistorySht");
  auto* history = new QFormLayout(historySht);
  const auto dateTime = [historySht](QDateEdit*& Date, QTimeEdit*& Time) {
    Date = new QDateEdit(historySht);
    Date->setReadOnly(true);
    Date->setDisplayFormat("dd.MM.yyyy");
    Time = new QTimeEdit(historySht);
    Time->setReadOnly(true);
    Time->setDisplayFormat("HH:mm:ss");
    auto* row = new QHBoxLayout;
    row->addWidget(Date);
    row->addWidget(Time);
    return row;
  };
  CreationUserEdi = ReadOnlyRefEdit(historySht, "CreationUserEdi", "Jméno uživatele, který objekt založil");
  UpdateUserEdi = ReadOnlyRefEdit(historySht, "UpdateUserEdi", "Jméno uživatele, který objekt aktualizoval");
  history->addRow(QString::fromUtf8("Založil"), CreationUserEdi);
  history->addRow(QString::fromUtf8("Datum založení"), dateTime(dedCreationTime, tedCreationTime));
  history->addRow(QString::fromUtf8("Aktualizoval"), UpdateUserEdi);
  history->addRow(QString::fromUtf8("Datum aktualizace"), dateTime(dedUpdateTime, tedUpdateTime));
  PageControl->addTab(historySht, QString::fromUtf8("Historie"));
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) layout->insertWidget(1, PageControl, 1);
}

void TRefIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8(IdentObjectKindName(ltRef)));
  FGrfObj = QueryInterface<IGrfObject>(MapObject);
  if (!FGrfObj) {
    for (QLineEdit* e : {TableNameEdi, KindEdi, LevelEdi, SpecifEdi, NumberEdi, LabelEdi, CreationUserEdi, UpdateUserEdi})
      e->clear();
    return;
  }
  const TJivFullName table = FGrfObj->Table();
  TableNameEdi->setText(QString::fromStdString(table.TableName));
  KindEdi->setText(QString::fromStdString(GrfKindName(FGrfObj->Kind())));
  const std::uint16_t level = FGrfObj->Level();
  Ref<IMapObjServices> s = ObjServices();
  Ref<IGrfObjectCache> cache = s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
  Ref<INVLevels> levels =
      cache ? QueryInterface<INVLevels>(cache->CreateDefinition(ltRef, table, 128, 0, 0, false)) : nullptr;
  const std::string name =
      levels ? levels->GetLevelLongName(level, "neznámé jméno vrstvy", "\\", false) : "neznámé jméno vrstvy";
  LevelEdi->setText(QString::fromStdString(std::to_string(level) + " " + name));
  SpecifEdi->setText(QString::number(FGrfObj->Specif()));
  NumberEdi->setText(QString::number(FGrfObj->Number()));
  LabelEdi->setText(QString::fromStdString(FGrfObj->GetLabelText(0)));
  CreationUserEdi->setText(QString::fromStdString(RefUserName(FGrfObj->CreationUser())));
  ShowRefTime(dedCreationTime, tedCreationTime, FGrfObj->CreationTime());
  UpdateUserEdi->setText(QString::fromStdString(RefUserName(FGrfObj->UpdateUser())));
  ShowRefTime(dedUpdateTime, tedUpdateTime, FGrfObj->UpdateTime());
}

void RegisterRefIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltRef, Register ? &IdentFrameClass<TRefIdentFrame> : nullptr);
}

}  // namespace korvi
