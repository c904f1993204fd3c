#pragma once
// TGrfAttrEditLink: the in-place editor of one attribute of the graphic attributes frame. It
// builds one or two controls for the attribute's type inside the value cell (number edits with the
// ranges of the attribute, its unit or the angle format, lists, check boxes, colour buttons from
// the file's palette, button rows of font styles and justifications), shows the value in them,
// turns every change back into the node's value at once and tells the frame. Up and Down give the
// focus back to the tree, which moves to the neighbouring row and opens its editor.

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "objects/attributes/T_GrfAttributesFrame.h"
#include "rtl/Variant.h"
#include "ui/crTreeView.h"

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QCheckBox;
class QToolBar;
class QLineEdit;

namespace korvi {

class TColorPaletteButton;

class IGrfAttrEditLink : public virtual IVTEditLink {
public:
  virtual bool Stopping() = 0;
  virtual void SetStopping(bool Value) = 0;
  virtual QWidget* GetEditControl(int Index) = 0;
  // Repaints every control.
  virtual void Update() = 0;
};

class TGrfAttrEditLink : public virtual IGrfAttrEditLink, public virtual TInterfacedObject {
public:
  explicit TGrfAttrEditLink(TGrfAttributesFrame* Frame);
  ~TGrfAttrEditLink() override;

  // IVTEditLink.
  bool BeginEdit() override;
  bool CancelEdit() override;
  bool EndEdit() override;
  bool PrepareEdit(TcrCustomTreeView* Tree, PVirtualNode Node, int Column) override;
  QRect GetBounds() override;
  void ProcessMessage(QEvent* Message) override;
  void SetBounds(const QRect& R) override;

  // IGrfAttrEditLink.
  bool Stopping() override { return FStopping; }
  void SetStopping(bool Value) override { FStopping = Value; }
  QWidget* GetEditControl(int Index) override;
  void Update() override;
  bool CanStop() const { return !FStopping; }

  // Stores the controls' value into the node (only while updating) and tells the frame.
  void CommitValue();
  // Sets the number edit again for the unit of the node's new value (map and own pen sizes).
  void Reconfigure();
  // The definition search button: asks the frame's picker, selects the chosen number, commits.
  void EditorButtonClick();

  PVirtualNode Node() const { return FNode; }
  TGrfAttrType AttrType() const;
  // The link of the tree's open edit, or nil.
  static TGrfAttrEditLink* Current(TcrCustomTreeView* Tree);

  // The parameters the frame passed for the type (palette, object kind, definition file, limits).
  struct TParams {
    Ref<INVPalette> Palette;
    TGrfKind ObjKind = 0;
    TGrfAttrFile DefFile;
    bool HasDefFile = false;
    int MaxDecimals = 6;
  };
  const TParams& Params() const { return FParams; }

private:
  void BuildControls();
  void LoadControls();
  TVariant ControlsValue();
  void ApplyMapSizeRange(bool Own);
  template <class W>
  W* Add(W* Control);
  // The links that exist (the user-interface thread's only).
  static std::vector<TGrfAttrEditLink*>& LiveLinks();

  TGrfAttributesFrame* FFrame;
  TParams FParams;
  std::vector<QPointer<QWidget>> FEditControls;
  TcrCustomTreeView* FTree = nullptr;
  PVirtualNode FNode = nullptr;
  int FColumn = NoColumn;
  bool FUpdating = false;
  bool FStopping = false;
  int FRadioValue = -1;  // the justification button that is down
  QPointer<QObject> FKeyFilter;  // owned by the tree, which may go first

  // The controls by role (some of them nil).
  QDoubleSpinBox* FFloat = nullptr;
  QSpinBox* FInteger = nullptr;
  QComboBox* FCombo = nullptr;
  QComboBox* FCombo2 = nullptr;
  QCheckBox* FCheck = nullptr;
  TColorPaletteButton* FColorButton = nullptr;
  QToolBar* FToolBar = nullptr;
  QLineEdit* FText = nullptr;
};

}  // namespace korvi
