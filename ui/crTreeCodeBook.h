#pragma once
// The tree code-book combo: an edit with a drop-down button for choosing one item of a
// hierarchical code book. The edit shows the item's text with the texts of its ancestors; the
// drop-down is a tree of the code book below a parent code, in which only active items without
// children can be chosen.

#include <cstdint>
#include <string>

#include <QFrame>

#include "ui/I_CodeBookMgr.h"
#include "ui/crMaskEdit.h"
#include "ui/crTreeView.h"

namespace korvi {

class TcrCustomTreeCodeBook;

// The record of a node of the drop-down's tree.
struct TcrCodeBookNodeData {
  std::int64_t Code = 0;
  std::int64_t ParentCode = 0;
  std::string Text;
};

class TcrTreeViewCodeBook : public TcrCustomTreeView {
public:
  explicit TcrTreeViewCodeBook(QWidget* parent = nullptr);
  std::string DoGetText(PVirtualNode Node, int Column, TVSTTextType TextType) const override;
};

class TcrPopupCodeBook : public QFrame {
public:
  explicit TcrPopupCodeBook(TcrCustomTreeCodeBook* combo);
  TcrTreeViewCodeBook* Tree() const { return FTree; }
  // Empties the tree and fills it from the combo's parent code.
  void Fill();
  // The combo's link; cut before the combo goes away.
  void Unlink() { FParent = nullptr; }

protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void FillLevel(ICodeBookMgr& mgr, std::int64_t parent, PVirtualNode under);
  bool Choosable(PVirtualNode Node) const;

  TcrCustomTreeCodeBook* FParent;
  TcrTreeViewCodeBook* FTree;
};

class TcrCustomTreeCodeBook : public TcrCustomComboMaskEdit {
public:
  explicit TcrCustomTreeCodeBook(QWidget* parent = nullptr);
  ~TcrCustomTreeCodeBook() override;

  const std::string& CodeBookName() const { return FCodeBookName; }
  void SetCodeBookName(const std::string& value);
  std::int64_t Code() const { return FCode; }
  void SetCode(std::int64_t value);
  std::int64_t ParentCode() const { return FParentCode; }
  void SetParentCode(std::int64_t value);
  bool Required() const { return FRequired; }
  void SetRequired(bool value);
  bool PictureHint() const { return FPictureHint; }
  void SetPictureHint(bool value) { FPictureHint = value; }
  int HeightPopup() const { return FPopupHeight; }
  void SetHeightPopup(int value);
  bool Valid() const { return FValid; }
  bool Active() const { return FActive; }
  std::string Hint() const { return toolTip().toStdString(); }
  TcrPopupCodeBook* PopupCodeBook() const { return FPopupCodeBook; }

  bool CodeExists(std::int64_t Code) const;
  // Recomputes the text, hint, validity and activity.
  void RefreshDisplay();
  TcrControlState ControlState() const override;
  // The drop-down's double click on an active leaf.
  void ChooseFromPopup(std::int64_t Code);

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

private:
  bool FRequired = false;
  std::string FCodeBookName;
  std::int64_t FCode = 0;
  std::int64_t FParentCode = 0;
  bool FPictureHint = true;
  bool FValid = false;
  bool FActive = false;
  int FPopupHeight = 200;
  TcrPopupCodeBook* FPopupCodeBook;
};

class TcrTreeCodeBook : public TcrCustomTreeCodeBook {
public:
  using TcrCustomTreeCodeBook::TcrCustomTreeCodeBook;
};

}  // namespace korvi
