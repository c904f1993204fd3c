#pragma once
// The family's edit for a time of day: a masked edit "hh:nn:ss" with a drop-down button that opens
// a clock popup, where the hour is picked from a grid of 24 hours and the minute from a grid of
// 5-minute or 1-minute steps.

#include <cstdint>
#include <functional>
#include <string>

#include <QFrame>

#include "rtl/DateTime.h"
#include "ui/crMaskEdit.h"

class QToolButton;

namespace korvi {

// A grid of cells drawn by the clock popup's grids; the current cell is drawn as selected.
class TcrClockGrid : public QWidget {
public:
  explicit TcrClockGrid(QWidget* parent = nullptr);
  int ColCount() const { return FCols; }
  int RowCount() const { return FRows; }
  int Col() const { return FCol; }
  int Row() const { return FRow; }
  int ColWidth() const;
  int RowHeight() const;
  // The cell's rectangle and the cell under a point (false outside every cell).
  QRect CellRect(int col, int row) const;
  bool CellAt(const QPoint& pos, int& col, int& row) const;
  virtual QString CellText(int col, int row) const = 0;

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  // A left-button release with no modifier key held.
  std::function<void()> OnPlainLeftRelease;

protected:
  void SetSize(int cols, int rows);
  void MoveTo(int col, int row);
  virtual void CellClicked(int col, int row) = 0;
  virtual QColor BorderColor() const = 0;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

  int FCols = 1;
  int FRows = 1;
  int FCol = 0;
  int FRow = 0;
  static constexpr int GridLineWidth = 1;
};

class TcrHourGrid : public TcrClockGrid {
public:
  explicit TcrHourGrid(QWidget* parent = nullptr);
  std::uint16_t Hour() const { return FHour; }
  void SetHour(std::uint16_t value);
  QString CellText(int col, int row) const override;

protected:
  void CellClicked(int col, int row) override;
  QColor BorderColor() const override { return QColor(0, 0, 128); }

private:
  std::uint16_t FHour = 0;
};

enum TMinuteGridFormat { gfUp1Minutes, gfUp5Minutes };

class TcrMinuteGrid : public TcrClockGrid {
public:
  explicit TcrMinuteGrid(QWidget* parent = nullptr);
  std::uint16_t Minute() const { return FMinute; }
  void SetMinute(std::uint16_t value);
  TMinuteGridFormat GridFormat() const { return FGridFormat; }
  void SetGridFormat(TMinuteGridFormat value);
  QString CellText(int col, int row) const override;

protected:
  void CellClicked(int col, int row) override;
  QColor BorderColor() const override { return QColor(192, 192, 192); }

private:
  std::uint16_t FMinute = 0;
  TMinuteGridFormat FGridFormat = gfUp5Minutes;
};

class TcrPopupClock : public QFrame {
public:
  explicit TcrPopupClock(QWidget* parent = nullptr);

  // The popup's value: the grids' hour and minute, seconds 0.
  TDateTime Value() const;
  void SetValue(TDateTime value);
  TcrHourGrid* HourGrid() const { return FHourGrid; }
  TcrMinuteGrid* MinuteGrid() const { return FMinuteGrid; }
  QToolButton* MoreLessBtn() const { return FMoreLessBtn; }
  QWidget* GridsPanel() const { return FGridsPanel; }
  // Switches between the 5-minute and the 1-minute grid.
  void SwitchGridFormat();

  // The popup closes: with acceptance or without.
  std::function<void(bool accept)> OnCloseUp;

protected:
  void ApplyGridFormat(TMinuteGridFormat format);
  void hideEvent(QHideEvent* e) override;

private:
  TDateTime FTime = 0;
  QWidget* FGridsPanel;
  TcrHourGrid* FHourGrid;
  TcrMinuteGrid* FMinuteGrid;
  QToolButton* FMoreLessBtn;
  bool FClosing = false;
};

class TcrCustomTimeEdit : public TcrCustomComboMaskEdit {
public:
  explicit TcrCustomTimeEdit(QWidget* parent = nullptr);
  ~TcrCustomTimeEdit() override;

  TDateTime Time() const { return FTime; }
  void SetTime(TDateTime value);
  bool Required() const { return IndicateAsRequired(); }
  void SetRequired(bool value) { SetIndicateAsRequired(value); }
  // Reads the text: when the hours, minutes and seconds convert and form a time, Time becomes it
  // (the text is left as it is) and the result is true; otherwise Time stays.
  bool ValidTime();
  TcrPopupClock* Clock() const { return FClock; }

protected:
  void UpdatePopupValue() override;
  void AcceptPopupValue() override;
  void focusOutEvent(QFocusEvent* e) override;

private:
  TDateTime FTime = 0;
  std::string FTimeFormat = "hh:nn:ss";
  TcrPopupClock* FClock;
};

class TcrTimeEdit : public TcrCustomTimeEdit {
public:
  using TcrCustomTimeEdit::TcrCustomTimeEdit;
};

// The pictures of the time edit: the button's clock and the popup's switch glyphs.
QPixmap crTimeEditGlyph();
QPixmap crMoreGlyph();
QPixmap crLessGlyph();

}  // namespace korvi
