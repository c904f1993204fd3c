#include "exchange/shapefile/Ed_ExportToShp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "ui/R_Msg.h"

namespace korvi {

namespace fs = std::filesystem;

namespace {

std::string WithoutStars(std::string S) {
  S.erase(std::remove(S.begin(), S.end(), '*'), S.end());
  return S;
}

// The kinds a shapefile takes: point, line, area, ellipse, dimension, group, arc.
constexpr TDroKinds ShpKinds = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) | (1u << 8) | (1u << 9);

}  // namespace

std::vector<std::string> ShpSampleFiles(const std::string& Base, bool ByLevels) {
  if (!ByLevels) return {Base + "_point.shp", Base + "_polygon.shp", Base + "_polyline.shp"};
  return {Base + "_point_1.shp",   Base + "_point_12.shp",   Base + "_point_5.shp",
          Base + "_polygon_1.shp", Base + "_polygon_2.shp",  Base + "_polyline_2.shp",
          Base + "_polyline_31.shp", Base + "_polyline_8.shp"};
}

std::string ShpDestPattern(const std::string& FileName, std::string& Base) {
  const std::string name = WithoutStars(FileName);
  const fs::path p(name);
  Base = p.stem().string();
  if (Base.empty()) return {};
  const std::string folder = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
  return folder + Base + "*.shp";
}

TfrmExportToShp::TfrmExportToShp(QWidget* Owner, const std::string& aDatabaseName, const std::string& aTableName,
                                 const std::string& aPassword, TExchangeLayer Layer)
    : TfrmExportToShp(Owner, MakeRef<TExportShpController>(aDatabaseName, aTableName, aPassword), std::move(Layer)) {}

TfrmExportToShp::TfrmExportToShp(QWidget* Owner, Ref<TExportShpController> Controller, TExchangeLayer Layer)
    : TfrmExport(Owner, Ref<IExportController>(Controller), Layer), FShp(std::move(Controller)), FLayer(Layer) {
  FShp->SetLayer(Layer);
  Build();
}

TfrmExportToShp::~TfrmExportToShp() = default;

void TfrmExportToShp::Build() {
  setObjectName("frmExportToShp");
  setWindowTitle(QString::fromUtf8("Export do souboru formátu shapefile"));
  SetDestFilter("Shapefile (*.shp);;Všechny soubory (*)");
  sttDestFile->setText(QString::fromUtf8("Volba prefixu cílového souboru"));
  auto* v = qobject_cast<QVBoxLayout*>(crPage2->layout());
  auto* grid = new QGridLayout;
  Label1 = new QLabel(QString::fromUtf8("Formát výstupních souřadnic : "), crPage2);
  Label1->setObjectName("Label1");
  cmbCoord = new QComboBox(crPage2);
  cmbCoord->setObjectName("cmbCoord");
  cmbCoord->addItems({"JTSK", "WGS84"});  // the index is the coordinate type
  lblCodePage = new QLabel(QString::fromUtf8("Kódování češtiny :"), crPage2);
  lblCodePage->setObjectName("lblCodePage");
  cmbCodePage = new QComboBox(crPage2);
  cmbCodePage->setObjectName("cmbCodePage");
  cmbCodePage->addItems({"LATIN2 ", "ASCII"});
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(cmbCoord, 0, 1);
  grid->addWidget(lblCodePage, 1, 0);
  grid->addWidget(cmbCodePage, 1, 1);
  chbExportByLevels = new QCheckBox(QString::fromUtf8("Exportovat po vrstvách"), crPage2);
  chbExportByLevels->setObjectName("chbExportByLevels");
  chbIgnoreCrossingArea = new QCheckBox(QString::fromUtf8("Ignorovat křížení ploch"), crPage2);
  chbIgnoreCrossingArea->setObjectName("chbIgnoreCrossingArea");
  chbIgnoreCrossingArea->setToolTip(
      QString::fromUtf8("Při zapnutí této volby jsou do exportu zahrnuty\ni plošné objekty obsahující křížení plochy"));
  memSampleFileName = new QPlainTextEdit(crPage2);
  memSampleFileName->setObjectName("memSampleFileName");
  memSampleFileName->setReadOnly(true);
  memSampleFileName->setFocusPolicy(Qt::NoFocus);
  // Before the page's closing stretch.
  int at = v->count() - 1;
  v->insertLayout(at++, grid);
  v->insertWidget(at++, chbExportByLevels);
  v->insertWidget(at++, chbIgnoreCrossingArea);
  v->insertWidget(at++, memSampleFileName, 1);
  connect(chbExportByLevels, &QCheckBox::clicked, this, [this] { chbExportByLevelsClick(); });
  connect(chbIgnoreCrossingArea, &QCheckBox::clicked, this, [this] { chbExportByLevelsClick(); });
  // The base's handler keeps its page in step; then the samples follow what is typed, and the
  // pattern replaces the text once typing ends (rewriting it at every key would mangle the name).
  connect(cbeDestFileName, &QLineEdit::textChanged, this, [this] {
    if (FUpdating) return;
    UpdateSampleFiles(cbeDestFileName->text().toStdString(), chbExportByLevels->isChecked());
  });
  connect(cbeDestFileName, &QLineEdit::editingFinished, this, [this] { ApplyPattern(); });
  connect(cbeDestFileNameButton, &QToolButton::clicked, this, [this] { ApplyPattern(); });
}

void TfrmExportToShp::InitControls() {
  TfrmExport::InitControls();
  // The code page is the settings' ("CodePage"), never chosen here.
  cmbCodePage->setCurrentIndex(-1);
  cmbCodePage->setEnabled(false);
}

void TfrmExportToShp::ApplyPattern() {
  const std::string pattern = UpdateSampleFiles(cbeDestFileName->text().toStdString(), chbExportByLevels->isChecked());
  if (pattern == cbeDestFileName->text().toStdString()) return;
  FUpdating = true;
  cbeDestFileName->setText(QString::fromStdString(pattern));
  FUpdating = false;
  UpdateSampleFiles(pattern, chbExportByLevels->isChecked());
}

void TfrmExportToShp::chbExportByLevelsClick() { ApplyPattern(); }

std::string TfrmExportToShp::UpdateSampleFiles(const std::string& FileName, bool ByLevels) {
  chbClearDestFile->setEnabled(false);
  memSampleFileName->clear();
  memSampleFileName->appendPlainText(QString::fromUtf8("Ukázka cílových souborů"));
  std::string base;
  const std::string pattern = ShpDestPattern(FileName, base);
  if (pattern.empty()) return {};
  // Files of an earlier export of the prefix can be emptied.
  const fs::path folder = fs::path(WithoutStars(FileName)).parent_path();
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : folder;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path f = it->path();
    std::string ext = f.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".shp" && f.stem().string().rfind(base + "_", 0) == 0) {
      chbClearDestFile->setEnabled(true);
      break;
    }
  }
  ShowSampleFiles(base, ByLevels);
  return pattern;
}

void TfrmExportToShp::ShowSampleFiles(const std::string& Base, bool ByLevels) {
  for (const std::string& s : ShpSampleFiles(Base, ByLevels)) memSampleFileName->appendPlainText(QString::fromStdString(s));
  memSampleFileName->moveCursor(QTextCursor::Start);  // the list from its heading
}

TDroKinds TfrmExportToShp::SourceKinds() {
  if (FShp->SelectFileUse()) {
    const Ref<ISelectFile> sel = FLayer.SelectFile ? FLayer.SelectFile() : nullptr;
    return sel ? sel->GetIncludedKinds() : TDroKinds(0);
  }
  const Ref<IGrfFile> src = FShp->SourceFile();
  const Ref<IGrfSystemInfo> info = src ? src->SystemInfo() : nullptr;
  return info ? info->IncludedKinds() : TDroKinds(0);
}

bool TfrmExportToShp::LoadOptions(int PageIndex, bool& SkipPage) {
  if (!TfrmExport::LoadOptions(PageIndex, SkipPage)) return false;
  if (Page(PageIndex) != crPage2) return true;
  if ((SourceKinds() & ShpKinds) == 0) {
    MessageWarning("Zvolené objekty nelze exportovat do souboru shapefile!");
    return false;
  }
  chbExportByLevels->setChecked(FShp->ExportByLevels());
  cmbCoord->setCurrentIndex(FShp->CoordType() == ctWGS ? 1 : 0);
  chbIgnoreCrossingArea->setChecked(FShp->IgnoreCrossingArea());
  ApplyPattern();
  return true;
}

bool TfrmExportToShp::SaveOptions(int PageIndex, bool GoForward) {
  if (Page(PageIndex) != crPage2) return TfrmExport::SaveOptions(PageIndex, GoForward);
  // The base takes the name itself: the prefix without the pattern's "*".
  const QString shown = cbeDestFileName->text();
  // The base's own handler judges the bare name; whether earlier files can be emptied is ours.
  const bool clearEnabled = chbClearDestFile->isEnabled();
  FUpdating = true;
  cbeDestFileName->setText(QString::fromStdString(WithoutStars(shown.toStdString())));
  FUpdating = false;
  chbClearDestFile->setEnabled(clearEnabled);
  const bool ok = TfrmExport::SaveOptions(PageIndex, GoForward);
  FUpdating = true;
  cbeDestFileName->setText(shown);
  FUpdating = false;
  UpdateSampleFiles(shown.toStdString(), chbExportByLevels->isChecked());
  if (!ok) return false;
  FShp->SetDestFileName(WithoutStars(shown.toStdString()));
  FShp->SetExportByLevels(chbExportByLevels->isChecked());
  FShp->SetCoordType(cmbCoord->currentIndex() == 1 ? ctWGS : ctJTSK);
  FShp->SetIgnoreCrossingArea(chbIgnoreCrossingArea->isChecked());
  return true;
}

}  // namespace korvi
