#include "printing/F_MaskWizard.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_Template.h"
#include "printing/C_MaskWizard.h"
#include "printing/M_Print.h"
#include "printing/R_MaskCodeList.h"
#include "printing/R_ReportOutput.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

const char* const KindCaptions[MaskControlKindCount] = {"Popisek", "Text", "Číslo", "Datum",
                                                        "Zaškrtávací pole", "Seznam", "Poznámka", "Firma"};

constexpr int MaskQueryTimeOutMs = 60000;

bool IsMaskSourceQuery(const std::string& Text) {
  const std::string u = UpperCase(Text);
  return u.find("SELECT") != std::string::npos && u.find("FROM") != std::string::npos;
}

// The object whose record a query reads is known only when the mask shows it; the designer needs
// the query's columns alone, which the placeholders' values do not change.
std::string WithoutObjectPlaceholders(std::string Sql) {
  for (const char* name : {"%KIND%", "%LEVEL%", "%SPECIF%", "%NUMBER%"}) Sql = StringReplaceAll(Sql, name, "0", true);
  return Sql;
}

}  // namespace

TMaskCanvas::TMaskCanvas(TfrmMaskWizard& Owner) : QWidget(nullptr), FOwner(Owner) {
  setFixedSize(Owner.FMask.Width, Owner.FMask.Height);
}

void TMaskCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xF4, 0xF4, 0xF4));
  const auto& controls = FOwner.FMask.Controls;
  for (int i = 0; i < static_cast<int>(controls.size()); ++i) {
    const TMaskControl& c = controls[static_cast<std::size_t>(i)];
    const QRect r(c.Left, c.Top, c.Width, c.Height);
    p.fillRect(r, c.Kind == mckLabel ? QColor(0xF4, 0xF4, 0xF4) : Qt::white);
    p.setPen(i == FOwner.FSelected ? QPen(Qt::blue, 2) : QPen(Qt::darkGray, 1, Qt::DotLine));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    const std::string text = c.Kind == mckLabel || c.Kind == mckCheck ? c.Caption : "[" + c.Field + "]";
    p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, QText(text));
  }
  if (FDragging && FOwner.FPlacing >= 0) {
    p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    p.drawRect(QRect(FStart, FNow).normalized());
  }
}

void TMaskCanvas::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  FStart = FNow = Event->position().toPoint();
  if (FOwner.FPlacing >= 0) {
    FDragging = true;
    return;
  }
  const auto& controls = FOwner.FMask.Controls;
  for (int i = static_cast<int>(controls.size()) - 1; i >= 0; --i) {
    const TMaskControl& c = controls[static_cast<std::size_t>(i)];
    if (QRect(c.Left, c.Top, c.Width, c.Height).contains(FStart)) {
      FOwner.Select(i);
      FDragging = true;
      FStartLeft = c.Left;
      FStartTop = c.Top;
      return;
    }
  }
  FOwner.Select(-1);
}

void TMaskCanvas::mouseMoveEvent(QMouseEvent* Event) {
  if (!FDragging) return;
  FNow = Event->position().toPoint();
  if (FOwner.FPlacing < 0 && FOwner.FSelected >= 0) {
    TMaskControl& c = FOwner.FMask.Controls[static_cast<std::size_t>(FOwner.FSelected)];
    c.Left = std::clamp(FStartLeft + FNow.x() - FStart.x(), 0, FOwner.FMask.Width - c.Width);
    c.Top = std::clamp(FStartTop + FNow.y() - FStart.y(), 0, FOwner.FMask.Height - c.Height);
    FOwner.LoadProperties();
  }
  update();
}

void TMaskCanvas::mouseReleaseEvent(QMouseEvent* Event) {
  if (!FDragging || Event->button() != Qt::LeftButton) return;
  FDragging = false;
  FNow = Event->position().toPoint();
  if (FOwner.FPlacing >= 0) {
    TMaskControl c;
    c.Kind = static_cast<TMaskControlKind>(FOwner.FPlacing);
    c.Left = std::min(FStart.x(), FNow.x());
    c.Top = std::min(FStart.y(), FNow.y());
    c.Width = std::abs(FNow.x() - FStart.x());
    c.Height = std::abs(FNow.y() - FStart.y());
    // A click makes a control of a usual size.
    if (c.Width < 4) c.Width = 120;
    if (c.Height < 4) c.Height = c.Kind == mckMemo ? 60 : 22;
    c.Width = std::min(c.Width, FOwner.FMask.Width);
    c.Height = std::min(c.Height, FOwner.FMask.Height);
    c.Left = std::clamp(c.Left, 0, FOwner.FMask.Width - c.Width);
    c.Top = std::clamp(c.Top, 0, FOwner.FMask.Height - c.Height);
    if (c.Kind == mckLabel) c.Caption = "Popisek";
    else if (FOwner.FDataSource && FOwner.FDataSource->GetFieldCount() > 0) c.Field = FOwner.FDataSource->GetField(0).Name;
    FOwner.FMask.Controls.push_back(c);
    FOwner.SetPlacing(-1);
    FOwner.Select(static_cast<int>(FOwner.FMask.Controls.size()) - 1);
  }
  update();
}

TfrmMaskWizard::TfrmMaskWizard(const TDbMask& Mask, const Ref<IjivDataSource>& DataSource, QWidget* Parent)
    : QDialog(Parent), FMask(Mask), FDataSource(DataSource) {
  setWindowTitle(QText("Návrh masky" + (Mask.Title.empty() ? std::string() : " - " + Mask.Title)));
  auto* top = new QHBoxLayout;
  for (int k = 0; k < MaskControlKindCount; ++k) {
    auto* b = new QPushButton(QText(KindCaptions[k]), this);
    b->setObjectName(QStringLiteral("Place_%1").arg(MaskControlKey(static_cast<TMaskControlKind>(k))));
    b->setToolTip(QStringLiteral("Nový prvek: táhněte myší v masce"));
    connect(b, &QPushButton::clicked, this, [this, k] { SetPlacing(k); });
    top->addWidget(b);
  }
  top->addStretch();
  FCanvas = new TMaskCanvas(*this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(FCanvas);

  auto* props = new QFormLayout;
  FKind = new QComboBox(this);
  for (const char* k : KindCaptions) FKind->addItem(QText(k));
  FName = new QLineEdit(this);
  FName->setObjectName(QStringLiteral("edtMaskName"));
  props->addRow(QStringLiteral("Název masky:"), FName);
  FProps = props;
  // Only a mask kept as a template has a name of its own.
  props->setRowVisible(FName, false);
  props->addRow(QStringLiteral("Druh:"), FKind);
  FField = new QComboBox(this);
  if (DataSource)
    for (int i = 0; i < DataSource->GetFieldCount(); ++i) FField->addItem(QText(DataSource->GetField(i).Name));
  props->addRow(QStringLiteral("Pole:"), FField);
  FText = new QLineEdit(this);
  props->addRow(QStringLiteral("Text:"), FText);
  auto spin = [this](int Max) {
    auto* s = new QSpinBox(this);
    s->setRange(0, Max);
    return s;
  };
  FLeft = spin(DbMaskMaxSize);
  FTop = spin(DbMaskMaxSize);
  FWidth = spin(DbMaskMaxSize);
  FHeight = spin(DbMaskMaxSize);
  props->addRow(QStringLiteral("Vlevo:"), FLeft);
  props->addRow(QStringLiteral("Nahoře:"), FTop);
  props->addRow(QStringLiteral("Šířka:"), FWidth);
  props->addRow(QStringLiteral("Výška:"), FHeight);
  FReadOnly = new QCheckBox(QStringLiteral("Jen pro čtení"), this);
  props->addRow(QString(), FReadOnly);
  FItems = new QLineEdit(this);
  FItems->setToolTip(QStringLiteral("Položky seznamu: hodnota=text;hodnota=text"));
  props->addRow(QStringLiteral("Položky:"), FItems);
  FSql = new QLineEdit(this);
  FSql->setToolTip(QStringLiteral("Nebo jeden příkaz SELECT, jehož první dva sloupce jsou hodnota a text"));
  props->addRow(QStringLiteral("Příkaz SQL:"), FSql);
  FCodeBook = new QLineEdit(this);
  FCodeBook->setObjectName(QStringLiteral("edtCodeBook"));
  FCodeBook->setToolTip(QStringLiteral("Číselník firem, z něhož prvek Firma bere jméno firmy"));
  props->addRow(QStringLiteral("Číselník firem:"), FCodeBook);
  connect(FKind, &QComboBox::currentIndexChanged, this, [this] { StoreProperties(); });
  connect(FField, &QComboBox::currentIndexChanged, this, [this] { StoreProperties(); });
  for (QLineEdit* e : {FText, FItems, FSql, FCodeBook}) connect(e, &QLineEdit::textChanged, this, [this] { StoreProperties(); });
  for (QSpinBox* s : {FLeft, FTop, FWidth, FHeight}) connect(s, &QSpinBox::valueChanged, this, [this] { StoreProperties(); });
  connect(FReadOnly, &QCheckBox::toggled, this, [this] { StoreProperties(); });
  auto* propBox = new QWidget(this);
  propBox->setLayout(props);
  propBox->setFixedWidth(320);
  auto* middle = new QHBoxLayout;
  middle->addWidget(scroll, 1);
  middle->addWidget(propBox);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  FOk = new QPushButton(QStringLiteral("OK"), this);
  connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
  auto* cancel = new QPushButton(QStringLiteral("Zrušit"), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(FOk);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  resize(std::min(1200, Mask.Width + 380), std::min(900, Mask.Height + 140));
  Select(-1);
}

bool TfrmMaskWizard::Execute(TDbMask& Mask, const Ref<IjivDataSource>& DataSource, QWidget* Parent) {
  TfrmMaskWizard dlg(Mask, DataSource, Parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  Mask = dlg.Mask();
  return true;
}

bool TfrmMaskWizard::Execute(const std::string& Group, std::string& MaskName, const std::string& Password,
                             const std::string& TableNameOrSql, const std::string& DatabaseName,
                             const std::string& SessionName, QWidget* Parent) {
  Ref<ITableMgrs> mgrs = TableMgrs();
  Ref<ITemplateMgr> store = mgrs ? mgrs->Template() : nullptr;
  if (!store) {
    MessageError("Databázové masky nelze otevřít ani uložit: úložiště šablon není k dispozici.");
    return false;
  }
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  const std::string source = Trim(TableNameOrSql);
  Ref<IjivDataSource> data;
  if (IsMaskSourceQuery(source)) {
    const std::string query = WithoutObjectPlaceholders(source);
    std::string error;
    // The text may come from another application's definition: it runs only as one SELECT.
    if (!IsMaskCodeListSql(query, error)) {
      MessageError("<B>Nepovolený příkaz v SQL dotazu!</B><BR>Dotaz: <I>%s</I><BR>%s", {query, error});
      return false;
    }
    data = jiv->ExecQuery(SessionName, DatabaseName, Password, query, MaskQueryTimeOutMs);
  } else {
    data = jiv->TableOpen(SessionName, DatabaseName, source, Password);
  }
  if (!data) {
    MessageError("<B>Nepodařilo se otevřít data masky ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>Popis "
                 "chyby: <I>%s</I>",
                 {DatabaseName, source, jiv->LastErrorStr()});
    return false;
  }
  TDbMask mask;
  mask.Title = MaskName;
  std::string xml, error;
  if (!MaskName.empty() && store->Exists(tmDbMask, Group, tacCommon, MaskName) &&
      store->Read(tmDbMask, Group, tacCommon, MaskName, xml) && !DbMaskFromXml(xml, mask, error)) {
    // A damaged template is designed anew; it is replaced only when the new mask is saved.
    MessageWarning("Masku %s nelze přečíst: %s", {MaskName, error});
    mask = TDbMask{};
    mask.Title = MaskName;
  }
  bool saved = false;
  {
    TfrmMaskWizard dlg(mask, data, Parent);
    dlg.SaveInto(store, Group, MaskName);
    if (dlg.exec() == QDialog::Accepted) {
      MaskName = dlg.SavedName();
      saved = true;
    }
  }
  CloseAndNil(data);
  return saved;
}

void TfrmMaskWizard::SaveInto(const Ref<ITemplateMgr>& Store, const std::string& Group, const std::string& MaskName) {
  FStore = Store;
  FGroup = Group;
  FStartName = MaskName;
  FName->setText(QText(MaskName));
  FProps->setRowVisible(FName, true);
}

void TfrmMaskWizard::OkClick() {
  if (!FStore) {
    if (Accept()) accept();
    return;
  }
  const std::string name = Trim(FName->text().toStdString());
  if (name.empty()) {
    MessageWarning("Maska musí být pojmenována!");
    FName->setFocus();
    return;
  }
  if (name != FStartName && FStore->Exists(tmDbMask, FGroup, tacCommon, name) &&
      !MessageQuestion("Maska %s již existuje. Nahradit?", {name})) {
    FName->setFocus();
    return;
  }
  if (!Accept()) return;
  TDbMask kept = FMask;
  kept.Title = name;
  if (!FStore->Write(tmDbMask, FGroup, tacCommon, name, DbMaskToXml(kept), false)) {
    MessageError("Chyba při zápisu šablony %s", {name});
    return;
  }
  FMask = kept;
  FSavedName = name;
  accept();
}

void TfrmMaskWizard::SetPlacing(int Kind) {
  FPlacing = Kind;
  FCanvas->setCursor(Kind >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TfrmMaskWizard::Select(int Index) {
  FSelected = Index;
  LoadProperties();
  FCanvas->update();
}

void TfrmMaskWizard::LoadProperties() {
  FLoading = true;
  const bool any = FSelected >= 0 && FSelected < static_cast<int>(FMask.Controls.size());
  for (QWidget* w : std::initializer_list<QWidget*>{FKind, FField, FText, FLeft, FTop, FWidth, FHeight, FReadOnly,
                                                    FItems, FSql, FCodeBook})
    w->setEnabled(any);
  if (any) {
    const TMaskControl& c = FMask.Controls[static_cast<std::size_t>(FSelected)];
    FKind->setCurrentIndex(c.Kind);
    FField->setCurrentIndex(FField->findText(QText(c.Field)));
    FText->setText(QText(c.Caption));
    FLeft->setValue(c.Left);
    FTop->setValue(c.Top);
    FWidth->setValue(c.Width);
    FHeight->setValue(c.Height);
    FReadOnly->setChecked(c.ReadOnly);
    FItems->setText(QText(DbMaskItemsText(c.Items)));
    FSql->setText(QText(c.Sql));
    FCodeBook->setText(QText(c.CodeBook));
  }
  FLoading = false;
}

void TfrmMaskWizard::StoreProperties() {
  if (FLoading || FSelected < 0 || FSelected >= static_cast<int>(FMask.Controls.size())) return;
  TMaskControl& c = FMask.Controls[static_cast<std::size_t>(FSelected)];
  c.Kind = static_cast<TMaskControlKind>(std::max(0, FKind->currentIndex()));
  c.Field = c.Kind == mckLabel ? std::string() : FField->currentText().toStdString();
  c.Caption = FText->text().toStdString();
  c.Left = FLeft->value();
  c.Top = FTop->value();
  c.Width = FWidth->value();
  c.Height = FHeight->value();
  c.ReadOnly = FReadOnly->isChecked();
  std::vector<std::pair<std::string, std::string>> items;
  std::string error;
  // A line being typed may not read yet: the items stay until it does.
  if (ParseDbMaskItems(FItems->text().toStdString(), items, error)) c.Items = items;
  c.Sql = FSql->text().toStdString();
  c.CodeBook = FCodeBook->text().toStdString();
  FCanvas->update();
}

void TfrmMaskWizard::DeleteSelected() {
  if (FSelected < 0) return;
  FMask.Controls.erase(FMask.Controls.begin() + FSelected);
  Select(-1);
}

void TfrmMaskWizard::CopySelected() {
  if (FSelected < 0) return;
  // The control travels as a mask of its own size that holds it.
  TMaskControl c = FMask.Controls[static_cast<std::size_t>(FSelected)];
  TDbMask part;
  part.Width = std::max(10, c.Left + c.Width);
  part.Height = std::max(10, c.Top + c.Height);
  part.Controls = {c};
  const std::string xml = DbMaskToXml(part);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(MaskComponentsFormat), QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
  QGuiApplication::clipboard()->setMimeData(mime);
}

bool TfrmMaskWizard::Paste() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  const QString format = QString::fromLatin1(MaskComponentsFormat);
  if (!mime || !mime->hasFormat(format)) return false;
  const QByteArray bytes = mime->data(format);
  TDbMask part;
  std::string error;
  if (!DbMaskFromXml(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), part, error)) return false;
  for (TMaskControl c : part.Controls) {
    c.Width = std::min(c.Width, FMask.Width);
    c.Height = std::min(c.Height, FMask.Height);
    c.Left = std::min(c.Left + 8, FMask.Width - c.Width);
    c.Top = std::min(c.Top + 8, FMask.Height - c.Height);
    FMask.Controls.push_back(c);
  }
  Select(static_cast<int>(FMask.Controls.size()) - 1);
  return true;
}

bool TfrmMaskWizard::Accept() {
  std::string error;
  TcrMaskWizard probe;
  if (!CheckDbMask(FMask, error) || (FDataSource && !probe.LoadMask(FMask, FDataSource, error))) {
    MessageError("Masku nelze použít: " + error);
    return false;
  }
  return true;
}

void TfrmMaskWizard::keyPressEvent(QKeyEvent* Event) {
  if (Event->matches(QKeySequence::Copy)) {
    CopySelected();
    return;
  }
  if (Event->matches(QKeySequence::Paste)) {
    Paste();
    return;
  }
  if (Event->key() == Qt::Key_Delete && !FText->hasFocus() && !FItems->hasFocus() && !FSql->hasFocus() &&
      !FCodeBook->hasFocus()) {
    DeleteSelected();
    return;
  }
  QDialog::keyPressEvent(Event);
}

}  // namespace korvi
