#pragma once
// A small button that shows one colour of a palette and opens a drop-down grid of that palette
// when its arrow zone is pressed. The caller fills the palette; the choice is an index into it, or
// the default entry. The drop-down has the grid, an optional default entry above it and an
// optional custom-colour entry below it that opens a colour comb, a grey comb and an intensity
// slider.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QPixmap>
#include <QWidget>

#include "ui/crEdit.h"

namespace korvi {

struct TColorButtonRec {
  std::uint32_t Color = 0;  // 0xAARRGGBB; the alpha byte is not drawn
  std::string Name;
};
using TButtonPalette = std::vector<TColorButtonRec>;
using PButtonPalette = TButtonPalette*;

enum TIndicatorBorder { ibNone, ibFlat, ibSunken, ibRaised };
enum TButtonState { bsUp, bsDisabledState, bsDown, bsExclusive };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TSelectionMode { smNone, smColor, smBW, smRamp };

using THintEvent = std::function<void(QObject* Sender, int Cell, std::string& Hint)>;
using TDropChangingEvent = std::function<void(QObject* Sender, bool& Allowed)>;

// Cell numbers of the drop-down.
constexpr int NoCell = -1;
constexpr int CustomCell = -2;
constexpr int DefaultCell = -3;

struct TCombEntry {
  QPoint Position;  // relative to its comb's rectangle
  TColor Color = 0;
};
using TCombArray = std::vector<TCombEntry>;

class TColorPaletteButton;

class TColorPopup : public QWidget {
public:
  explicit TColorPopup(TColorPaletteButton* owner);

  const std::string& DefaultText() const { return FDefaultText; }
  void SetDefaultText(const std::string& value);
  const std::string& CustomText() const { return FCustomText; }
  void SetCustomText(const std::string& value);
  int ColumnCount() const { return FColumnCount; }
  void SetColumnCount(int value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  int Margin() const { return FMargin; }
  int RowCount() const { return FRowCount; }
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int value);
  int HoverIndex() const { return FHoverIndex; }
  void SetHoverIndex(int value);
  QRect WindowRect() const { return FWindowRect; }
  QRect DefaultTextRect() const { return FDefaultTextRect; }
  QRect CustomTextRect() const { return FCustomTextRect; }
  QRect ColorCombRect() const { return FColorCombRect; }
  QRect BWCombRect() const { return FBWCombRect; }
  QRect SliderRect() const { return FSliderRect; }
  const TCombArray& ColorCombs() const { return FColorCombs; }
  const TCombArray& BWCombs() const { return FBWCombs; }
  int CustomIndex() const { return FCustomIndex; }
  int CombSize() const { return FCombSize; }
  double CenterIntensity() const { return FCenterIntensity; }
  void SetCenterIntensity(double value);

  // Lays the drop-down out again (after the column count or a text changed).
  void AdjustWindow();
  QRect CellRect(int cell) const;
  int HitTest(const QPoint& p) const;
  // Moves the hover by an arrow key (Qt::Key_Left ...).
  void Navigate(int key);
  // Ends the selection: chooses (unless cancelled) and closes.
  void EndSelection(bool cancelled);
  // The height the window takes (taller while the custom area is open).
  int WindowHeight() const;
  // The comb cell under a point (FCustomIndex form), 0 for none.
  int CombAt(const QPoint& p) const;
  TColor CustomColor() const;
  void BuildCombs();
  std::string HintAt(const QPoint& p, int& cell) const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool event(QEvent* e) override;

private:
  int PaletteCount() const;
  void InvalidateCell(int cell);
  void PaintCustomArea(QPainter& p);

  TColorPaletteButton* FOwner;
  std::string FDefaultText;
  std::string FCustomText;
  int FMargin = 2;
  int FSpacing = 0;
  int FColumnCount = 8;
  int FRowCount = 0;
  int FBoxSize = 18;
  int FSelectedIndex = NoCell;
  int FHoverIndex = NoCell;
  QRect FWindowRect, FCustomTextRect, FDefaultTextRect, FColorCombRect, FBWCombRect, FSliderRect,
      FCustomColorRect;
  int FCombSize = 0;
  int FLevels = 7;
  TCombArray FBWCombs;
  TCombArray FColorCombs;
  double FCenterIntensity = 1.0;
  int FCustomIndex = 0;
  int FRadius = 0;
  TSelectionMode FSelectionMode = smNone;
  bool FLeftDown = false;
  bool FEnding = false;
};

class TColorPaletteButton : public QWidget {
public:
  explicit TColorPaletteButton(QWidget* parent = nullptr);
  ~TColorPaletteButton() override;

  int ColorIndex() const { return FColorIndex; }
  void SetColorIndex(int value);
  int PaletteCount() const { return static_cast<int>(FPalette.size()); }
  // 1 or more resizes the palette (new entries $FF000000 and no name); less is ignored.
  void SetPaletteCount(int value);
  std::uint32_t GetPaletteColor(int Index) const { return FPalette[static_cast<std::size_t>(Index)].Color; }
  void SetPaletteColor(int Index, std::uint32_t Value);
  const std::string& GetPaletteName(int Index) const { return FPalette[static_cast<std::size_t>(Index)].Name; }
  void SetPaletteName(int Index, const std::string& Value);
  PButtonPalette Palette() { return &FPalette; }
  int ColumnCount() const { return FColorPopup->ColumnCount(); }
  void SetColumnCount(int value) { FColorPopup->SetColumnCount(value); }
  const std::string& DefaultText() const { return FColorPopup->DefaultText(); }
  void SetDefaultText(const std::string& value) { FColorPopup->SetDefaultText(value); }
  const std::string& CustomText() const { return FColorPopup->CustomText(); }
  void SetCustomText(const std::string& value) { FColorPopup->SetCustomText(value); }
  int PopupSpacing() const { return FColorPopup->Spacing(); }
  void SetPopupSpacing(int value) { FColorPopup->SetSpacing(value < 0 ? 0 : value); }
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool value);
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int value);
  TColor DropDownArrowColor() const { return FDropDownArrowColor; }
  void SetDropDownArrowColor(TColor value);
  int ColorWidth() const { return FColorWidth; }
  void SetColorWidth(int value);
  int ColorHeight() const { return FColorHeight; }
  void SetColorHeight(int value);
  TIndicatorBorder IndicatorBorder() const { return FIndicatorBorder; }
  void SetIndicatorBorder(TIndicatorBorder value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  int Margin() const { return FMargin; }
  // -1 centres; values below -1 are refused.
  void SetMargin(int value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout value);
  const QPixmap& Glyph() const { return FGlyph; }
  void SetGlyph(const QPixmap& value);
  int NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int value) { FGroupIndex = value; }
  bool Down() const { return FDown; }
  void SetDown(bool value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value) { FAllowAllUp = value; }
  TButtonState State() const { return FState; }
  // The colour the custom area chose (no OnChange).
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; update(); }
  TColorPopup* ColorPopup() const { return FColorPopup; }
  // The arrow zone: the rightmost DropDownWidth pixels.
  QRect ArrowZone() const;
  // The colour indicator's rectangle on the face.
  QRect IndicatorRect() const;
  bool DropDownZone() const { return FDropDownZone; }
  QSize sizeHint() const override { return QSize(45, 19); }

  TNotifyEvent OnChange;
  TNotifyEvent OnDefaultSelect;
  TNotifyEvent OnDropChanged;
  TDropChangingEvent OnDropChanging;
  THintEvent OnHint;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

  // The default-entry notification: fires OnDefaultSelect.
  virtual void DoDefaultEvent();
  // Places the drop-down below the button (above it when it would not fit).
  void PlacePopup();

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  void DrawIndicator(QPainter& p, const QRect& r);
  void UpdateExclusive();

  int FGroupIndex = 0;
  QPixmap FGlyph;
  bool FDown = false;
  bool FDragging = false;
  bool FAllowAllUp = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FSpacing = 4;
  int FMargin = -1;
  bool FFlat = false;
  bool FMouseInControl = false;
  bool FTransparent = false;
  TIndicatorBorder FIndicatorBorder = ibFlat;
  int FColorWidth = 12;
  int FColorHeight = 12;
  TColor FDropDownArrowColor = clBlack;
  int FDropDownWidth = 13;
  bool FDropDownZone = false;
  bool FDroppedDown = false;
  TButtonState FState = bsUp;
  TColorPopup* FColorPopup;
  TButtonPalette FPalette;
  int FColorIndex = 0;
  int FNumGlyphs = 1;
  std::string FCaption;
  TColor FColor = clNone;
};

}  // namespace korvi
