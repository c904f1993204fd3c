#include "printing/F_ReportDesigner.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "dbaccess/tables/S_Template.h"
#include "printing/M_Print.h"
#include "printing/R_ReportExpr.h"
#include "printing/R_ReportOutput.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// Places snap to half millimetres.
double Snap(double Mm) { return std::round(Mm * 2) / 2; }
int BandPixels(const TReportBand& B) { return std::max(8, static_cast<int>(std::lround(B.Height * TReportCanvas::Scale))); }

}  // namespace

TReportCanvas::TReportCanvas(TReportDesigner& Owner) : QWidget(nullptr), FOwner(Owner) {
  setMouseTracking(false);
  Relayout();
}

void TReportCanvas::Relayout() {
  int h = 0;
  for (const TReportBand& b : FOwner.FReport.Bands) h += CaptionHeight + BandPixels(b);
  setFixedSize(static_cast<int>(std::ceil(FOwner.FReport.ContentWidth() * Scale)) + 1, std::max(h, 40) + 1);
  update();
}

QRect TReportCanvas::BandArea(int Band) const {
  int y = 0;
  const auto& bands = FOwner.FReport.Bands;
  for (int i = 0; i < Band; ++i) y += CaptionHeight + BandPixels(bands[i]);
  return QRect(0, y + CaptionHeight, static_cast<int>(std::ceil(FOwner.FReport.ContentWidth() * Scale)),
               BandPixels(bands[Band]));
}

QRect TReportCanvas::ObjectRect(int Band, int Object) const {
  const QRect area = BandArea(Band);
  const TReportText& o = FOwner.FReport.Bands[Band].Objects[Object];
  return QRect(area.left() + static_cast<int>(std::lround(o.Left * Scale)),
               area.top() + static_cast<int>(std::lround(o.Top * Scale)),
               static_cast<int>(std::lround(o.Width * Scale)), static_cast<int>(std::lround(o.Height * Scale)));
}

int TReportCanvas::BandAt(QPoint P) const {
  for (int i = 0; i < static_cast<int>(FOwner.FReport.Bands.size()); ++i) {
    const QRect a = BandArea(i);
    if (P.y() >= a.top() - CaptionHeight && P.y() <= a.bottom()) return i;
  }
  return -1;
}

void TReportCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const auto& bands = FOwner.FReport.Bands;
  for (int i = 0; i < static_cast<int>(bands.size()); ++i) {
    const QRect a = BandArea(i);
    const QRect cap(a.left(), a.top() - CaptionHeight, a.width(), CaptionHeight);
    p.fillRect(cap, i == FOwner.FBand ? QColor(0xC8, 0xD8, 0xF0) : QColor(0xE4, 0xE4, 0xE4));
    p.setPen(Qt::black);
    p.drawText(cap.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QText(std::string(ReportBandCaption(bands[i].Kind)) + (bands[i].AutoColumns ? " (sloupce seznamu)" : "")));
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    p.drawRect(a.adjusted(0, 0, -1, -1));
    for (int j = 0; j < static_cast<int>(bands[i].Objects.size()); ++j) {
      const QRect r = ObjectRect(i, j);
      const bool sel = i == FOwner.FBand && j == FOwner.FObject;
      p.setPen(sel ? QPen(Qt::blue, 2) : QPen(Qt::darkGray, 1, Qt::DotLine));
      p.drawRect(r);
      p.setPen(Qt::black);
      p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, QText(bands[i].Objects[j].Text));
    }
  }
  if (FDragging && FOwner.FTool == TReportDesigner::dtText) {
    p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
    p.drawRect(QRect(FStart, FNow).normalized());
  }
}

void TReportCanvas::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  const QPoint pos = Event->position().toPoint();
  const int band = BandAt(pos);
  FStart = FNow = pos;
  if (band < 0) {
    FOwner.Select(-1, -1);
    return;
  }
  if (FOwner.FTool == TReportDesigner::dtText) {
    FOwner.Select(band, -1);
    FDragging = true;
    return;
  }
  const auto& objects = FOwner.FReport.Bands[band].Objects;
  for (int j = static_cast<int>(objects.size()) - 1; j >= 0; --j)
    if (ObjectRect(band, j).contains(pos)) {
      FOwner.Select(band, j);
      FDragging = true;
      FStartLeft = objects[j].Left;
      FStartTop = objects[j].Top;
      return;
    }
  FOwner.Select(band, -1);
}

void TReportCanvas::mouseMoveEvent(QMouseEvent* Event) {
  if (!FDragging) return;
  FNow = Event->position().toPoint();
  if (FOwner.FTool == TReportDesigner::dtSelect) {
    if (TReportText* o = FOwner.SelectedText()) {
      const TReportBand& b = FOwner.FReport.Bands[FOwner.FBand];
      o->Left = std::clamp(Snap(FStartLeft + (FNow.x() - FStart.x()) / Scale), 0.0,
                           std::max(0.0, FOwner.FReport.ContentWidth() - o->Width));
      o->Top = std::clamp(Snap(FStartTop + (FNow.y() - FStart.y()) / Scale), 0.0, std::max(0.0, b.Height - o->Height));
      FOwner.LoadProperties();
      FOwner.Changed();
    }
  }
  update();
}

void TReportCanvas::mouseReleaseEvent(QMouseEvent* Event) {
  if (!FDragging || Event->button() != Qt::LeftButton) return;
  FDragging = false;
  FNow = Event->position().toPoint();
  if (FOwner.FTool == TReportDesigner::dtText && FOwner.FBand >= 0) {
    TReportBand& b = FOwner.FReport.Bands[FOwner.FBand];
    const QRect area = BandArea(FOwner.FBand);
    const int x0 = std::min(FStart.x(), FNow.x()), y0 = std::min(FStart.y(), FNow.y());
    TReportText o;
    o.Name = Format("Text%d", ++FOwner.FCounter);
    o.Left = Snap(std::max(0, x0 - area.left()) / Scale);
    o.Top = Snap(std::max(0, y0 - area.top()) / Scale);
    o.Width = Snap(std::abs(FNow.x() - FStart.x()) / Scale);
    o.Height = Snap(std::abs(FNow.y() - FStart.y()) / Scale);
    // A click without a drag makes an object of a usual size.
    if (o.Width < 2) o.Width = 30;
    if (o.Height < 2) o.Height = 5;
    if (b.Height < o.Height) b.Height = Snap(o.Height);
    o.Width = std::min(o.Width, FOwner.FReport.ContentWidth());
    o.Left = std::min(o.Left, FOwner.FReport.ContentWidth() - o.Width);
    o.Top = std::min(o.Top, b.Height - o.Height);
    b.Objects.push_back(o);
    FOwner.SetTool(TReportDesigner::dtSelect);
    FOwner.Select(FOwner.FBand, static_cast<int>(b.Objects.size()) - 1);
    FOwner.Changed();
    Relayout();
  }
  update();
}

TReportDesigner::TReportDesigner(const TReportTemplate& Report, const TReportArgs& Args, TTemplateCfg& Template,
                                 QWidget* Parent)
    : QDialog(Parent), FReport(Report), FArgs(Args), FTemplate(Template) {
  setWindowTitle(QText("Editor tiskových sestav" + (Template.Name.empty() ? std::string() : " - " + Template.Name)));
  for (const TReportBand& b : FReport.Bands) FCounter += static_cast<int>(b.Objects.size());
  auto* top = new QHBoxLayout;
  FTextTool = new QPushButton(QStringLiteral("Text"), this);
  FTextTool->setCheckable(true);
  FTextTool->setToolTip(QStringLiteral("Nový textový objekt: táhněte myší v pásu"));
  connect(FTextTool, &QPushButton::toggled, this, [this](bool On) { SetTool(On ? dtText : dtSelect); });
  top->addWidget(FTextTool);
  FBandKind = new QComboBox(this);
  for (int k = 0; k < ReportBandKindCount; ++k) FBandKind->addItem(QText(ReportBandCaption(static_cast<TReportBandKind>(k))), k);
  top->addWidget(FBandKind);
  auto* addBand = new QPushButton(QStringLiteral("Přidat pás"), this);
  connect(addBand, &QPushButton::clicked, this,
          [this] { AddBand(static_cast<TReportBandKind>(FBandKind->currentData().toInt())); });
  top->addWidget(addBand);
  auto* del = new QPushButton(QStringLiteral("Odstranit"), this);
  del->setToolTip(QStringLiteral("Odstraní vybraný objekt, bez objektu vybraný pás"));
  connect(del, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  top->addWidget(del);
  top->addStretch();

  FCanvas = new TReportCanvas(*this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(FCanvas);

  auto* props = new QFormLayout;
  FText = new QLineEdit(this);
  FText->setToolTip(QStringLiteral("Text s výrazy v hranatých závorkách, např. [Data.Pole] nebo [Page]"));
  props->addRow(QStringLiteral("Text:"), FText);
  auto spin = [this](double Max) {
    auto* s = new QDoubleSpinBox(this);
    s->setRange(0, Max);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
  };
  FLeft = spin(2000);
  FTop = spin(2000);
  FWidth = spin(2000);
  FHeight = spin(2000);
  props->addRow(QStringLiteral("Vlevo:"), FLeft);
  props->addRow(QStringLiteral("Nahoře:"), FTop);
  props->addRow(QStringLiteral("Šířka:"), FWidth);
  props->addRow(QStringLiteral("Výška:"), FHeight);
  FFontSize = new QDoubleSpinBox(this);
  FFontSize->setRange(1, 200);
  FFontSize->setDecimals(1);
  FFontSize->setSuffix(QStringLiteral(" b."));
  props->addRow(QStringLiteral("Písmo:"), FFontSize);
  FBold = new QCheckBox(QStringLiteral("Tučné"), this);
  FItalic = new QCheckBox(QStringLiteral("Kurzíva"), this);
  props->addRow(QString(), FBold);
  props->addRow(QString(), FItalic);
  FAlign = new QComboBox(this);
  FAlign->addItems({QStringLiteral("Vlevo"), QStringLiteral("Na střed"), QStringLiteral("Vpravo")});
  props->addRow(QStringLiteral("Zarovnání:"), FAlign);
  FFrame = new QCheckBox(QStringLiteral("Rámeček"), this);
  props->addRow(QString(), FFrame);
  FInsert = new QComboBox(this);
  FInsert->setToolTip(QStringLiteral("Vloží do textu pole, proměnnou nebo funkci"));
  FInsert->addItem(QStringLiteral("(vložit do textu)"), QString());
  auto add = [this](const std::string& Caption, const std::string& Text, const std::string& Hint) {
    FInsert->addItem(QText(Caption), QText(Text));
    if (!Hint.empty()) FInsert->setItemData(FInsert->count() - 1, QText(Hint), Qt::ToolTipRole);
  };
  auto field = [](const std::string& Source, const std::string& Field) {
    TReportTextParts p(1);
    p[0].IsExpr = true;
    p[0].Expr.Kind = TReportExpr::ekRef;
    p[0].Expr.Source = Source;
    p[0].Expr.Value = Field;
    return ReportTextToString(p);
  };
  auto name = [](const std::string& Name, bool Call) {
    TReportTextParts p(1);
    p[0].IsExpr = true;
    p[0].Expr.Kind = Call ? TReportExpr::ekCall : TReportExpr::ekRef;
    p[0].Expr.Value = Name;
    return ReportTextToString(p);
  };
  auto sourceFields = [&](const std::string& Source, const Ref<IjivDataSource>& Ds) {
    if (!Ds) return;
    for (int i = 0; i < Ds->GetFieldCount(); ++i) {
      const std::string f = Ds->GetField(i).Name, caption = Ds->GetFieldCaption(i);
      add("Pole: " + Source + "." + f + (caption.empty() ? std::string() : " (" + caption + ")"), field(Source, f), {});
    }
  };
  sourceFields(ReportMainDataSource, FArgs.DataSource);
  for (const TReportDataSource& d : FArgs.DataSources) sourceFields(d.Name, d.DataSource);
  for (const TReportVariable& v : FArgs.Variables) add("Proměnná: " + v.Category + " \\ " + v.Name, name(v.Name, false), v.Value);
  // The report's own variables keep their names in the stored texts; the list says in Czech what
  // each one gives.
  const std::pair<const char*, const char*> own[] = {{"Page", "číslo strany"},  {"TotalPages", "počet stran"},
                                                     {"Line", "číslo řádku"},   {"Date", "datum"},
                                                     {"Time", "čas"},           {"Title", "název sestavy"}};
  for (const auto& [v, meaning] : own)
    add(std::string("Proměnná: Sestava \\ ") + meaning + " [" + v + "]", name(v, false), meaning);
  for (const TReportFunction& f : FArgs.Functions)
    add("Funkce: " + f.Category + " \\ " + f.Name, name(f.Name, true), f.Description);
  for (const char* f : {"UPPER", "LOWER", "TRIM", "LENGTH", "LEFT", "RIGHT", "IF_EMPTY"})
    add(std::string("Funkce: Text \\ ") + f, name(f, true), {});
  connect(FInsert, &QComboBox::activated, this, [this](int i) { InsertChosen(i); });
  props->addRow(QStringLiteral("Vložit:"), FInsert);
  FBandHeight = spin(2000);
  props->addRow(QStringLiteral("Výška pásu:"), FBandHeight);
  for (QDoubleSpinBox* s : {FLeft, FTop, FWidth, FHeight, FFontSize})
    connect(s, &QDoubleSpinBox::valueChanged, this, [this] { StoreProperties(); });
  connect(FBandHeight, &QDoubleSpinBox::valueChanged, this, [this] { StoreProperties(); });
  connect(FText, &QLineEdit::textChanged, this, [this] { StoreProperties(); });
  for (QCheckBox* c : {FBold, FItalic, FFrame}) connect(c, &QCheckBox::toggled, this, [this] { StoreProperties(); });
  connect(FAlign, &QComboBox::currentIndexChanged, this, [this] { StoreProperties(); });

  auto* middle = new QHBoxLayout;
  middle->addWidget(scroll, 1);
  auto* propBox = new QWidget(this);
  propBox->setLayout(props);
  propBox->setFixedWidth(300);
  middle->addWidget(propBox);

  auto* buttons = new QHBoxLayout;
  FOpen = new QPushButton(QStringLiteral("Otevřít ..."), this);
  FOpen->setToolTip(QStringLiteral("Otevře uloženou šablonu seznamu"));
  connect(FOpen, &QPushButton::clicked, this, [this] { OpenChosen(); });
  buttons->addWidget(FOpen);
  buttons->addStretch();
  FSave = new QPushButton(QStringLiteral("Uložit"), this);
  connect(FSave, &QPushButton::clicked, this, [this] { Save(); });
  FSaveAs = new QPushButton(QStringLiteral("Uložit jako ..."), this);
  connect(FSaveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
  FReportBtn = new QPushButton(QStringLiteral("Zobrazit sestavu"), this);
  connect(FReportBtn, &QPushButton::clicked, this, [this] { ShowReport(); });
  auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(FSave);
  buttons->addWidget(FSaveAs);
  buttons->addWidget(FReportBtn);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  resize(1000, 700);
  Select(-1, -1);
}

TReportTemplate TReportDesigner::NewTemplate() {
  TReportTemplate t;
  t.Title = "Nová sestava";
  TReportBand title{rbTitle, 12, {}, false, {}};
  TReportText caption;
  caption.Name = "Nadpis";
  caption.Text = "[Title]";
  caption.Width = 120;
  caption.Height = 8;
  caption.Font.Size = 14;
  caption.Font.Bold = true;
  title.Objects.push_back(caption);
  TReportBand footer{rbPageFooter, 6, {}, false, {}};
  TReportText page;
  page.Name = "Strana";
  page.Text = "Strana [Page] z [TotalPages]";
  page.Left = t.ContentWidth() - 60;
  page.Top = 1;
  page.Width = 60;
  page.Align = raRight;
  page.Font.Size = 8;
  footer.Objects.push_back(page);
  t.Bands = {title, TReportBand{rbPageHeader, 8, {}, false, {}}, TReportBand{rbMasterData, 6, ReportMainDataSource, false, {}},
             footer};
  return t;
}

void TReportDesigner::InsertChosen(int Index) {
  const QString text = FInsert->itemData(Index).toString();
  FInsert->setCurrentIndex(0);
  if (text.isEmpty() || !SelectedText()) return;
  FText->insert(text);
}

void TReportDesigner::SetTool(TTool Tool) {
  FTool = Tool;
  const bool old = FTextTool->blockSignals(true);
  FTextTool->setChecked(Tool == dtText);
  FTextTool->blockSignals(old);
  FCanvas->setCursor(Tool == dtText ? Qt::CrossCursor : Qt::ArrowCursor);
}

TReportText* TReportDesigner::SelectedText() {
  if (FBand < 0 || FBand >= static_cast<int>(FReport.Bands.size())) return nullptr;
  auto& objects = FReport.Bands[FBand].Objects;
  return FObject >= 0 && FObject < static_cast<int>(objects.size()) ? &objects[FObject] : nullptr;
}

void TReportDesigner::Select(int Band, int Object) {
  FBand = Band;
  FObject = Object;
  LoadProperties();
  FCanvas->update();
}

void TReportDesigner::LoadProperties() {
  FLoading = true;
  const TReportText* o = SelectedText();
  for (QWidget* w : std::initializer_list<QWidget*>{FText, FLeft, FTop, FWidth, FHeight, FFontSize, FBold, FItalic,
                                                    FAlign, FFrame, FInsert})
    w->setEnabled(o != nullptr);
  FBandHeight->setEnabled(FBand >= 0);
  if (o) {
    FText->setText(QText(o->Text));
    FLeft->setValue(o->Left);
    FTop->setValue(o->Top);
    FWidth->setValue(o->Width);
    FHeight->setValue(o->Height);
    FFontSize->setValue(o->Font.Size);
    FBold->setChecked(o->Font.Bold);
    FItalic->setChecked(o->Font.Italic);
    FAlign->setCurrentIndex(o->Align);
    FFrame->setChecked(o->Frame == rfAll);
  }
  if (FBand >= 0) FBandHeight->setValue(FReport.Bands[FBand].Height);
  FLoading = false;
}

void TReportDesigner::StoreProperties() {
  if (FLoading) return;
  if (TReportText* o = SelectedText()) {
    o->Text = FText->text().toStdString();
    o->Left = FLeft->value();
    o->Top = FTop->value();
    o->Width = FWidth->value();
    o->Height = FHeight->value();
    o->Font.Size = FFontSize->value();
    o->Font.Bold = FBold->isChecked();
    o->Font.Italic = FItalic->isChecked();
    o->Align = static_cast<TReportAlign>(FAlign->currentIndex());
    // The frame box switches all four lines; a template's other frames stay until it is touched.
    if (FFrame->isChecked()) o->Frame = rfAll;
    else if (o->Frame == rfAll) o->Frame = 0;
  }
  if (FBand >= 0) FReport.Bands[FBand].Height = FBandHeight->value();
  Changed();
  FCanvas->Relayout();
}

void TReportDesigner::Changed() { FCanvas->update(); }

void TReportDesigner::AddBand(TReportBandKind Kind) {
  TReportBand b;
  b.Kind = Kind;
  b.Height = Kind == rbTitle ? 12 : 6;
  if (Kind == rbMasterData) b.DataSource = ReportMainDataSource;
  // Bands stand in the order they come down a page: the summary above the page footer.
  auto rank = [](TReportBandKind K) { return K == rbSummary ? 3 : K == rbPageFooter ? 4 : static_cast<int>(K); };
  auto at = std::find_if(FReport.Bands.begin(), FReport.Bands.end(),
                         [&](const TReportBand& x) { return rank(x.Kind) > rank(Kind); });
  const int index = static_cast<int>(at - FReport.Bands.begin());
  FReport.Bands.insert(at, b);
  FCanvas->Relayout();
  Select(index, -1);
}

void TReportDesigner::DeleteSelected() {
  if (FBand < 0) return;
  if (FObject >= 0) {
    auto& objects = FReport.Bands[FBand].Objects;
    objects.erase(objects.begin() + FObject);
  } else {
    FReport.Bands.erase(FReport.Bands.begin() + FBand);
    FBand = -1;
  }
  FCanvas->Relayout();
  Select(FBand, -1);
}

void TReportDesigner::CopySelected() {
  const TReportText* o = SelectedText();
  if (!o) return;
  // The object travels as a template of one band that holds it.
  TReportTemplate part;
  part.Bands.push_back(TReportBand{FReport.Bands[FBand].Kind, o->Top + o->Height, {}, false, {*o}});
  part.Bands[0].Objects[0].Left = std::min(o->Left, part.ContentWidth() - std::min(o->Width, part.ContentWidth()));
  part.Bands[0].Objects[0].Width = std::min(o->Width, part.ContentWidth());
  const std::string xml = ReportTemplateToXml(part);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(ReportComponentsFormat), QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
  QGuiApplication::clipboard()->setMimeData(mime);
}

bool TReportDesigner::Paste() {
  if (FBand < 0) return false;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  const QString format = QString::fromLatin1(ReportComponentsFormat);
  if (!mime || !mime->hasFormat(format)) return false;
  const QByteArray bytes = mime->data(format);
  TReportTemplate part;
  std::string error;
  if (!ReportTemplateFromXml(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), part, error))
    return false;
  TReportBand& b = FReport.Bands[FBand];
  for (const TReportBand& pb : part.Bands)
    for (TReportText o : pb.Objects) {
      o.Name = Format("Text%d", ++FCounter);
      o.Width = std::min(o.Width, FReport.ContentWidth());
      o.Left = std::min(o.Left + 2, FReport.ContentWidth() - o.Width);
      if (b.Height < o.Height) b.Height = o.Height;
      o.Top = std::min(o.Top, b.Height - o.Height);
      b.Objects.push_back(o);
    }
  FCanvas->Relayout();
  Select(FBand, static_cast<int>(b.Objects.size()) - 1);
  return true;
}

void TReportDesigner::keyPressEvent(QKeyEvent* Event) {
  if (Event->matches(QKeySequence::Copy)) {
    CopySelected();
    return;
  }
  if (Event->matches(QKeySequence::Paste)) {
    Paste();
    return;
  }
  if (Event->key() == Qt::Key_Delete && !FText->hasFocus()) {
    DeleteSelected();
    return;
  }
  QDialog::keyPressEvent(Event);
}

namespace {

Ref<ITemplateMgr> DesignerStore() {
  Ref<ITableMgrs> mgrs = TableMgrs();
  return mgrs ? mgrs->Template() : nullptr;
}

const char* AccessCaption(TTemplateAccess Access) {
  switch (Access) {
    case tacFactory: return "výrobní";
    case tacCommon: return "společná";
    default: return "vlastní";
  }
}

}  // namespace

bool TReportDesigner::Save() {
  TTemplateCfg target = FTemplate;
  return Write(target, target.Name.empty() || target.Access == tacFactory);
}

bool TReportDesigner::SaveAs() { return Write(FTemplate, true); }

bool TReportDesigner::Write(TTemplateCfg Target, bool AskName) {
  std::string error;
  if (!CheckReportTemplate(FReport, error)) {
    MessageError("Šablonu nelze uložit: " + error);
    return false;
  }
  // Without a store nothing would be written: the designer says so instead of reporting success.
  Ref<ITemplateMgr> store = DesignerStore();
  if (!store) {
    MessageError(NoStore);
    return false;
  }
  if (AskName) {
    std::string name = Target.Name;
    bool ok;
    if (OnAskName) {
      ok = OnAskName(name);
    } else {
      const QString text = QInputDialog::getText(this, QStringLiteral("Uložit šablonu"), QStringLiteral("Název šablony:"),
                                                 QLineEdit::Normal, QText(name), &ok);
      name = text.trimmed().toStdString();
    }
    if (!ok || name.empty()) return false;
    Target.Access = tacPrivate;
    Target.Name = name;
  }
  Target.Data = ReportTemplateToXml(FReport);
  if (!store->Write(tmFastReport, FArgs.GroupName, Target.Access, Target.Name, Target.Data, false)) {
    MessageError(Format("Šablonu \"%s\" se nepodařilo uložit.", Target.Name));
    return false;
  }
  FTemplate = Target;
  setWindowTitle(QText("Editor tiskových sestav - " + FTemplate.Name));
  return true;
}

std::vector<TReportDesigner::TStoredTemplate> TReportDesigner::StoredTemplates() const {
  std::vector<TStoredTemplate> list;
  Ref<ITemplateMgr> store = DesignerStore();
  if (!store) return list;
  for (TTemplateAccess a : {tacFactory, tacCommon, tacPrivate}) {
    TStringList names;
    store->ListNames(tmFastReport, FArgs.GroupName, a, names);
    for (int i = 0; i < names.Count(); ++i) list.push_back({a, names[i]});
  }
  return list;
}

bool TReportDesigner::OpenChosen() {
  if (!DesignerStore()) {
    MessageError(NoStore);
    return false;
  }
  const std::vector<TStoredTemplate> list = StoredTemplates();
  if (list.empty()) {
    MessageInfo("Seznam nemá uložené šablony tiskových sestav.");
    return false;
  }
  int index = 0;
  if (OnChooseTemplate) {
    if (!OnChooseTemplate(list, index)) return false;
  } else {
    QStringList items;
    for (const TStoredTemplate& t : list) items << QText(t.Name + " (" + AccessCaption(t.Access) + ")");
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, QStringLiteral("Otevřít šablonu"), QStringLiteral("Šablona:"), items, 0, false, &ok);
    if (!ok) return false;
    index = static_cast<int>(items.indexOf(chosen));
  }
  if (index < 0 || index >= static_cast<int>(list.size())) return false;
  return Open(list[index].Access, list[index].Name);
}

bool TReportDesigner::Open(TTemplateAccess Access, const std::string& Name) {
  Ref<ITemplateMgr> store = DesignerStore();
  if (!store) {
    MessageError(NoStore);
    return false;
  }
  std::string data, error;
  if (!store->Read(tmFastReport, FArgs.GroupName, Access, Name, data) || data.empty()) {
    MessageError(Format("Šablonu \"%s\" se nepodařilo přečíst.", Name));
    return false;
  }
  TReportTemplate report;
  if (!ReportTemplateFromXml(data, report, error)) {
    MessageError(Format("Šablonu \"%s\" nelze otevřít: %s", Name, error));
    return false;
  }
  FReport = std::move(report);
  FTemplate.Make(Access, Name, data);
  FCounter = 0;
  for (const TReportBand& b : FReport.Bands) FCounter += static_cast<int>(b.Objects.size());
  setWindowTitle(QText("Editor tiskových sestav - " + Name));
  FCanvas->Relayout();
  Select(-1, -1);
  return true;
}

void TReportDesigner::ShowReport() {
  std::string error;
  if (!CheckReportTemplate(FReport, error)) {
    MessageError("Sestavu nelze zobrazit: " + error);
    return;
  }
  // The report shows what is designed, saved or not.
  if (OnShowReport) {
    TTemplateCfg designed = FTemplate;
    designed.Data = ReportTemplateToXml(FReport);
    OnShowReport(designed);
    return;
  }
  FTemplate.Data = ReportTemplateToXml(FReport);
  done(ResultReport);
}

}  // namespace korvi
