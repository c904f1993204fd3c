#include "documents/dialogs/D_PictureDlgs.h"

#include <cmath>

#include <QCollator>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "documents/T_ImgData.h"
#include "documents/dialogs/R_DocDialogs.h"
#include "ui/R_Msg.h"

namespace korvi {

using namespace docdlg;

namespace {

// A product formed as an integer, then divided and rounded to the nearest, halves to even.
int RoundedRatio(std::int64_t Numerator, std::int64_t Denominator) {
  if (Denominator == 0) return 0;
  return static_cast<int>(std::nearbyint(static_cast<double>(Numerator) / static_cast<double>(Denominator)));
}

}  // namespace

// --- TfrmPictureResize ---

TfrmPictureResize::TfrmPictureResize(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmPictureResize");
  setWindowTitle(Q("Změna rozměru obrázku"));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  edtWidth = new QSpinBox(this);
  edtHeight = new QSpinBox(this);
  for (QSpinBox* e : {edtWidth, edtHeight}) {
    e->setRange(0, 10000);
    e->setSingleStep(1);
  }
  lblWidthUnit = new QLabel(this);
  lblHeightUnit = new QLabel(this);
  for (QLabel* l : {lblWidthUnit, lblHeightUnit}) {
    l->setAutoFillBackground(true);  // drawn opaque
    l->setMinimumWidth(20);
  }
  sbtLock = new QToolButton(this);
  sbtLock->setCheckable(true);
  sbtLock->setText(QString::fromUtf8("🔒"));
  sbtLock->setToolTip(Q("Zachovat poměr stran"));
  cmbUnit = new QComboBox(this);
  cmbUnit->addItem(Q("Pixely"));
  cmbUnit->addItem(Q("Procenta"));
  grid->addWidget(new QLabel(Q("Šířka"), this), 0, 0);
  grid->addWidget(edtWidth, 0, 1);
  grid->addWidget(lblWidthUnit, 0, 2);
  grid->addWidget(sbtLock, 0, 3, 2, 1);
  grid->addWidget(new QLabel(Q("Výška"), this), 1, 0);
  grid->addWidget(edtHeight, 1, 1);
  grid->addWidget(lblHeightUnit, 1, 2);
  grid->addWidget(new QLabel(Q("Jednotky"), this), 2, 0);
  grid->addWidget(cmbUnit, 2, 1, 1, 2);
  top->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(Q("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(Q("Návrat"), this);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  top->addLayout(buttons);

  // With the lock down the other side follows by the ratio of the last stored width and height.
  connect(edtWidth, &QSpinBox::valueChanged, this, [this](int V) {
    if (FUpdating) return;
    if (sbtLock->isChecked() && FWidth > 0) {
      FUpdating = true;
      edtHeight->setValue(RoundedRatio(static_cast<std::int64_t>(V) * FHeight, FWidth));
      FUpdating = false;
    }
  });
  connect(edtHeight, &QSpinBox::valueChanged, this, [this](int V) {
    if (FUpdating) return;
    if (sbtLock->isChecked() && FHeight > 0) {
      FUpdating = true;
      edtWidth->setValue(RoundedRatio(static_cast<std::int64_t>(V) * FWidth, FHeight));
      FUpdating = false;
    }
  });
  connect(edtWidth, &QSpinBox::editingFinished, this, [this] { Store(); });
  connect(edtHeight, &QSpinBox::editingFinished, this, [this] { Store(); });
  connect(sbtLock, &QToolButton::clicked, this, [this] { Store(); });
  connect(cmbUnit, &QComboBox::currentIndexChanged, this, [this](int I) {
    if (FUpdating || I < 0) return;
    Store();
    WriteUnitValues();
    FUnit = static_cast<TPictureResizeUnits>(I);
    ReadUnitValues();
    Fill();
  });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    Store();
    SetModalResult(mrOk);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  RestorePlacement();
}

TfrmPictureResize::~TfrmPictureResize() { SavePlacement(); }

void TfrmPictureResize::ReadUnitValues() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  const std::string s = FormStorage().Section();
  const std::string u = std::to_string(static_cast<int>(FUnit));
  const int dw = FUnit == pruPixel ? 1024 : 100, dh = FUnit == pruPixel ? 768 : 100;
  FWidth = cfg ? cfg->ReadInteger(s, "Width" + u, dw) : dw;
  FHeight = cfg ? cfg->ReadInteger(s, "Height" + u, dh) : dh;
}

void TfrmPictureResize::WriteUnitValues() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  const std::string s = FormStorage().Section();
  const std::string u = std::to_string(static_cast<int>(FUnit));
  cfg->WriteInteger(s, "Width" + u, FWidth);
  cfg->WriteInteger(s, "Height" + u, FHeight);
}

void TfrmPictureResize::RestorePlacement() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  const std::string s = FormStorage().Section();
  FUnit = static_cast<TPictureResizeUnits>(std::clamp(cfg ? cfg->ReadInteger(s, "Unit", 0) : 0, 0, 1));
  FLock = cfg ? cfg->ReadBool(s, "Lock", true) : true;
  ReadUnitValues();
  Fill();
  FRestored = true;
}

void TfrmPictureResize::SavePlacement() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg || !FRestored) return;
  const std::string s = FormStorage().Section();
  cfg->WriteInteger(s, "Unit", static_cast<int>(FUnit));
  cfg->WriteBool(s, "Lock", FLock);
  WriteUnitValues();
}

void TfrmPictureResize::Fill() {
  FUpdating = true;
  cmbUnit->setCurrentIndex(static_cast<int>(FUnit));
  sbtLock->setChecked(FLock);
  edtWidth->setValue(FWidth);
  edtHeight->setValue(FHeight);
  const QString unit = FUnit == pruPixel ? Q("px") : Q("%");
  lblWidthUnit->setText(unit);
  lblHeightUnit->setText(unit);
  FUpdating = false;
}

void TfrmPictureResize::Store() {
  FWidth = edtWidth->value();
  FHeight = edtHeight->value();
  FLock = sbtLock->isChecked();
}

bool TfrmPictureResize::Execute(int& aWidth, int& aHeight, bool& aLockAspect, TPictureResizeUnits& aUnits) {
  int w = 0, h = 0;
  bool lock = true;
  TPictureResizeUnits unit = pruPixel;
  const bool ok = ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmPictureResize(MainForm());
        QObject::connect(f, &QDialog::finished, f, [&, f](int R) {
          if (R != mrOk) return;
          w = f->StoredWidth();
          h = f->StoredHeight();
          lock = f->Lock();
          unit = f->Unit();
        });
        return f;
      },
      "TfrmPictureResize");
  if (!ok) return false;
  aWidth = w;
  aHeight = h;
  aLockAspect = lock;
  aUnits = unit;
  return true;
}

void TfrmPictureResize::TargetSize(int PictureWidth, int PictureHeight, int aWidth, int aHeight, bool aLockAspect,
                                   TPictureResizeUnits aUnits, int& Width, int& Height) {
  if (aUnits == pruPercent) {
    Width = RoundedRatio(static_cast<std::int64_t>(aWidth) * PictureWidth, 100);
    Height = RoundedRatio(static_cast<std::int64_t>(aHeight) * PictureHeight, 100);
  } else if (aLockAspect) {
    const int longer = std::max(PictureWidth, PictureHeight);
    const double zoom = longer > 0 ? static_cast<double>(std::max(aWidth, aHeight)) / longer : 0;
    Width = static_cast<int>(std::nearbyint(PictureWidth * zoom));
    Height = static_cast<int>(std::nearbyint(PictureHeight * zoom));
  } else {
    Width = aWidth;
    Height = aHeight;
  }
}

void TfrmPictureResize::Resize(IDocPicture& aPicture, int aWidth, int aHeight, bool aLockAspect,
                               TPictureResizeUnits aUnits, TJpegQuality aJpegQuality) {
  const TImgPictureType type = aPicture.GetImageType();
  if (aUnits == pruPixel && aLockAspect) {
    const int longer = std::max(aPicture.GetWidth(), aPicture.GetHeight());
    if (longer <= 0) return;
    aPicture.Resize(static_cast<double>(std::max(aWidth, aHeight)) / longer, type, aJpegQuality);
    return;
  }
  int w = 0, h = 0;
  TargetSize(aPicture.GetWidth(), aPicture.GetHeight(), aWidth, aHeight, aLockAspect, aUnits, w, h);
  aPicture.Resize(w, h, type, aJpegQuality);
}

// --- TfrmExif ---

TfrmExif::TfrmExif(QWidget* Owner, tImgMetaData* aImgMetaData) : TxForm(Owner), FImgMetaData(aImgMetaData) {
  setObjectName("frmExif");
  setWindowTitle(Q("Podrobnosti"));
  auto* top = new QVBoxLayout(this);
  trvExif = new QTreeWidget(this);
  trvExif->setColumnCount(2);
  trvExif->setHeaderLabels({Q("Vlastnost"), Q("Hodnota")});
  trvExif->setRootIsDecorated(false);
  trvExif->header()->resizeSection(0, 200);
  top->addWidget(trvExif);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnClose = new QPushButton(Q("Zavřít"), this);
  buttons->addWidget(btnClose);
  top->addLayout(buttons);
  connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(480, 420);
  Fill();
}

void TfrmExif::Fill() {
  trvExif->clear();
  if (!FImgMetaData || !FImgMetaData->ExifObj) return;
  struct TRow {
    QString Caption, Value;
  };
  std::vector<TRow> rows;
  for (const TTagEntry& e : FImgMetaData->ExifObj->FITagArray) rows.push_back({Q(e.Desc), Q(e.Data)});
  // By caption, without regard to case, in the user's language.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const TRow& a, const TRow& b) { return collator.compare(a.Caption, b.Caption) < 0; });
  for (const TRow& r : rows) new QTreeWidgetItem(trvExif, QStringList{r.Caption, r.Value});
}

void TfrmExif::Execute(tImgMetaData* aImgMetaData) {
  ExecuteInstance([&]() -> TxForm* { return new TfrmExif(MainForm(), aImgMetaData); }, "TfrmExif");
}

}  // namespace korvi
