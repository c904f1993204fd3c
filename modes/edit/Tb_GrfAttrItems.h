#pragma once
// The colour and display-mode items of the graphic-attribute toolbar. A colour is an index into
// the palette of the edited object's graphic table, chosen from a grid of colour cells that drops
// down below the item's button; the own-colour item adds the cell "neměnit" (index -1: the
// definition's own colour applies). The display mode of lines and fillings is a drop-down of three
// pictures. The items know nothing of graphic objects: the toolbar supplies colours, names and
// pictures through their events. They are widget actions of the toolbar and carry its item tag in
// their data; sizes follow the user's control size in per cent.

#include <QFrame>
#include <QWidgetAction>

#include <functional>
#include <string>
#include <vector>

class QToolButton;

namespace korvi {

class TGrfAttrComboColorPalette;

// A palette colour as the screen shows it (0xRRGGBB) and its name, for an index.
using TGetColorInfoEvent = std::function<void(TGrfAttrComboColorPalette* Sender, int Index, unsigned& Color,
                                              std::string& Name)>;
using TGetImageIndexEvent = std::function<void(QObject* Sender, int Index, int& ImageIndex)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

// The grid of colour cells: columns and rows of one colour set, one selected cell or none.
class TGrfAttrColorPalette : public QWidget {
public:
  explicit TGrfAttrColorPalette(TGrfAttrComboColorPalette* Owner);
  int ColCount() const { return FColCount; }
  int RowCount() const { return FRowCount; }
  void SetGrid(int Cols, int Rows);
  // The selected cell, (-1, -1) for none.
  int SelectedCol() const { return FCol; }
  int SelectedRow() const { return FRow; }
  void SelectCell(int Col, int Row);
  int CellSize() const;
  QRect CellRect(int Col, int Row) const;
  QSize sizeHint() const override;
  std::function<void()> OnChange;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* E) override;
  bool event(QEvent* E) override;

private:
  TGrfAttrComboColorPalette* FOwner;
  int FColCount = 0;
  int FRowCount = 0;
  int FCol = -1;
  int FRow = -1;
};

// The one cell "neměnit" of the own-colour item.
class TGrfAttrOwnColorPalette : public QWidget {
public:
  explicit TGrfAttrOwnColorPalette(TGrfAttrComboColorPalette* Owner);
  int CellWidth() const { return FWidth; }
  void SetCellWidth(int Value);
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value);
  QSize sizeHint() const override;
  std::function<void()> OnChange;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* E) override;
  bool event(QEvent* E) override;

private:
  TGrfAttrComboColorPalette* FOwner;
  int FWidth = 0;
  bool FSelected = false;
};

class TGrfAttrComboColorPalette : public QWidgetAction {
public:
  explicit TGrfAttrComboColorPalette(QObject* Owner, int ControlSize = 100);
  ~TGrfAttrComboColorPalette() override;

  std::uint32_t Tag() const { return data().toUInt(); }
  void SetTag(std::uint32_t Value) { setData(Value); }
  int ControlSize() const { return FControlSize; }

  int ColCount() const;
  void SetColCountValue(int Value) { SetColCount(Value); }
  int ColorCount() const { return FColorCount; }
  void SetColorCount(int Value);
  int ColorIndex() { return GetColorIndex(); }
  void PutColorIndex(int Value) { SetColorIndex(Value); }
  // The colour (0xRRGGBB) and name of the selected cell; black and empty without one.
  unsigned Color();
  std::string ColorName();
  bool IsDropDown() const { return FIsDropDown; }
  TGetColorInfoEvent OnGetColorInfo;
  TNotifyEvent OnChange;

  // The colour and name of an index through the event; false outside the colours.
  bool ColorInfo(int Index, unsigned& Color, std::string& Name);
  // "Barva (3 - zelená $00ff00)": the hint of a colour cell.
  std::string CellHint(int Index);
  // Opens the drop-down below the item's button (also the button's click).
  void Popup();
  void ClosePopup();
  QToolButton* Button() const { return FButton; }
  QFrame* DropDown() const { return FDropDown; }
  TGrfAttrColorPalette* Palette() const { return FColorPalette; }
  // The item's picture: a square of the colour, a grey cross for -1, an etched frame when disabled.
  QImage ItemImage();
  void RefreshImage();

protected:
  virtual void SetColCount(int Value);
  virtual int GetColorIndex();
  virtual void SetColorIndex(int Value);
  virtual void DoChange();
  int CellIndex(int Col, int Row) const;
  std::string CellName(int Index);
  // Adds the drop-down's widgets; the own-colour item puts its cell first.
  virtual void Loaded();

  bool FChanging = false;
  int FColorCount = 0;
  bool FIsDropDown = false;
  int FControlSize = 100;
  QToolButton* FButton = nullptr;
  QFrame* FDropDown = nullptr;
  TGrfAttrColorPalette* FColorPalette = nullptr;
};

class TGrfAttrComboOwnColorPalette : public TGrfAttrComboColorPalette {
public:
  explicit TGrfAttrComboOwnColorPalette(QObject* Owner, int ControlSize = 100);
  TGrfAttrOwnColorPalette* OwnPalette() const { return FOwnColorPalette; }

protected:
  void SetColCount(int Value) override;
  int GetColorIndex() override;
  void SetColorIndex(int Value) override;
  void DoChange() override;
  void Loaded() override;

private:
  TGrfAttrOwnColorPalette* FOwnColorPalette = nullptr;
};

// A drop-down of Count pictures, one of them selected; entries may be hidden.
class TGrfAttrDropDownItem : public QWidgetAction {
public:
  explicit TGrfAttrDropDownItem(QObject* Owner);
  ~TGrfAttrDropDownItem() override;

  std::uint32_t Tag() const { return data().toUInt(); }
  void SetTag(std::uint32_t Value) { setData(Value); }
  int Count() const { return static_cast<int>(FEntries.size()); }
  void SetCount(int Value);
  int ItemIndex() const { return FItemIndex; }
  // Selects the entry (checked, the item's picture becomes the entry's) and raises OnChange.
  void SetItemIndex(int Value);
  // The item's own picture index.
  int ImageIndex() const { return FImageIndex; }
  TGetImageIndexEvent OnGetImageIndex;
  TNotifyEvent OnChange;

  void SetEntryHint(int Index, const std::string& Hint);
  void SetEntryVisible(int Index, bool Visible);
  QToolButton* Entry(int Index) const;
  // The picture index an entry shows (through OnGetImageIndex, else 0).
  int EntryImageIndex(int Index);
  void Popup();
  void ClosePopup();
  QToolButton* Button() const { return FButton; }
  QFrame* DropDown() const { return FDropDown; }

private:
  void Loaded();

  int FItemIndex = -1;
  int FImageIndex = 0;
  QToolButton* FButton = nullptr;
  QFrame* FDropDown = nullptr;
  std::vector<QToolButton*> FEntries;
};

}  // namespace korvi
