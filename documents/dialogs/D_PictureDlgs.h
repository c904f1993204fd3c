#pragma once
// The two small dialogs of stored pictures: "Změna rozměru obrázku" asks for a new size in
// pixels or percent, with or without keeping the aspect ratio, and applies it to a picture;
// "Podrobnosti" lists the decoded EXIF entries of a photo, sorted by caption.

#include <string>

#include "documents/T_DocPicture.h"
#include "documents/T_ImgMetaData.h"
#include "ui/T_xForm.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;

namespace korvi {

enum TPictureResizeUnits : std::uint8_t { pruPixel, pruPercent };

class TfrmPictureResize : public TxForm {
  Q_OBJECT
public:
  explicit TfrmPictureResize(QWidget* Owner);
  ~TfrmPictureResize() override;

  // On OK the dialog's width, height, lock and unit; otherwise false and nothing changes.
  static bool Execute(int& aWidth, int& aHeight, bool& aLockAspect, TPictureResizeUnits& aUnits);
  // Resizes one picture in its own format with values Execute gave.
  static void Resize(IDocPicture& aPicture, int aWidth, int aHeight, bool aLockAspect, TPictureResizeUnits aUnits,
                     TJpegQuality aJpegQuality);
  // The size Resize gives a picture of PictureWidth x PictureHeight.
  static void TargetSize(int PictureWidth, int PictureHeight, int aWidth, int aHeight, bool aLockAspect,
                         TPictureResizeUnits aUnits, int& Width, int& Height);

  void RestorePlacement();
  void SavePlacement();

  QSpinBox* WidthEdit() const { return edtWidth; }
  QSpinBox* HeightEdit() const { return edtHeight; }
  QToolButton* LockButton() const { return sbtLock; }
  QComboBox* UnitList() const { return cmbUnit; }
  QLabel* WidthUnit() const { return lblWidthUnit; }
  QLabel* HeightUnit() const { return lblHeightUnit; }
  QPushButton* OkButton() const { return btnOK; }
  QPushButton* CancelButton() const { return btnCancel; }
  int StoredWidth() const { return FWidth; }
  int StoredHeight() const { return FHeight; }
  TPictureResizeUnits Unit() const { return FUnit; }
  bool Lock() const { return FLock; }

private:
  void Fill();
  void Store();
  void ReadUnitValues();
  void WriteUnitValues();

  int FWidth = 1024, FHeight = 768;
  TPictureResizeUnits FUnit = pruPixel;
  bool FLock = true;
  bool FUpdating = false;
  bool FRestored = false;

  QSpinBox* edtWidth;
  QSpinBox* edtHeight;
  QLabel* lblWidthUnit;
  QLabel* lblHeightUnit;
  QToolButton* sbtLock;
  QComboBox* cmbUnit;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

class TfrmExif : public TxForm {
  Q_OBJECT
public:
  TfrmExif(QWidget* Owner, tImgMetaData* aImgMetaData);
  static void Execute(tImgMetaData* aImgMetaData);

  void Fill();
  QTreeWidget* List() const { return trvExif; }
  QPushButton* CloseButton() const { return btnClose; }

private:
  tImgMetaData* FImgMetaData;
  QTreeWidget* trvExif;
  QPushButton* btnClose;
};

}  // namespace korvi
