#pragma once
// TfrmObjPalette "Editor palety": the colour palette of one drawing store shown as a matrix of
// colour cells. A cell is selected by a click (or the arrow keys), shown in the selection panel
// with its red, green and blue and its hue, saturation and lightness, changed, inserted before,
// removed and renamed; dragging the selected cell onto another swaps the two entries. The palette
// can be replaced by the standard one or the 16 colours, saved to a palette file and loaded from
// one, and listed as a report. Objects refer to colours by index: the editor only edits the
// entries, the run of S_ObjPaletteEdit writes them on OK and offers the recolouring.
//
// The questions (colour, name, file names, the report) come in through hooks whose defaults are
// the program's dialogs; the tests answer them with their own values.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "layers/grf/codes/R_PaletteFile.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "ui/T_xForm.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace korvi {

// The matrix of colour cells: square cells of 18 pixels, a margin of 2 pixels, the palette's
// column count of cells per row.
class TPaletteMatrix : public QWidget {
public:
  static constexpr int CellSize = 18;
  static constexpr int Margin = 2;

  explicit TPaletteMatrix(QWidget* Parent = nullptr);
  void SetPalette(const Ref<INVPalette>& Palette) { FPalette = Palette; }
  // The image's size for the palette: columns × 18 + 4 by rows × 18 + 4.
  QSize MatrixSize() const;
  // The index of the cell at a point of the widget, -1 outside every cell.
  int IndexAt(const QPoint& P) const;
  QRect CellRect(int Index) const;
  int SelectIndex = -1;
  int HoverIndex = -1;

  std::function<void(int Index)> OnSelect;
  std::function<void(int Index)> OnHover;
  std::function<void(int From, int To)> OnSwap;
  std::function<void(int Index)> OnDoubleClick;
  std::function<void(const QPoint& Global)> OnPopup;
  // A key pressed over the matrix; true when it was used (the scroller then does not get it).
  std::function<bool(int Key)> OnKey;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

private:
  Ref<INVPalette> FPalette;
  int FDragFrom = -1;
  bool FDragging = false;
};

class TfrmObjPalette : public TxForm {
public:
  explicit TfrmObjPalette(QWidget* Owner = nullptr);
  ~TfrmObjPalette() override;

  // Locks, loads and edits the palette of the store (a pile table for ltDig and ltDsp, a graphic
  // file otherwise) and writes it on OK: true when the editor was closed with OK.
  static bool Execute(TLayerType LayerType, const std::string& DatabaseName, const std::string& Password,
                      const std::string& TableName);
  // Runs with every editor the class opens instead of its modal run (the tests drive it from here
  // and close it with done()); the program leaves it empty.
  static std::function<void(TfrmObjPalette& Dlg)>& RunHook();

  // The palette edited and the table named in the caption.
  void SetWork(const Ref<INVPalette>& Work, const std::string& TableName);
  const Ref<INVPalette>& Work() const { return FObjPalette; }

  int SelectIndex() const { return FSelectIndex; }
  // Selects a cell; an index outside the palette drops the selection.
  void SetSelectIndex(int Index);
  int HoverIndex() const { return FHoverIndex; }
  void SetHoverIndex(int Index);

  // --- the commands
  void EditColor();
  void InsertColor();
  void RemoveColor();
  void RenameColor();
  void LoadDefaultPalette();
  void LoadDefaultPalette16();
  void SavePaletteToFile();
  void LoadPaletteFromFile();
  void ReportPalette();
  void ColumnsLess();
  void ColumnsMore();
  // The entries at two indices swapped (a drop of the selected cell on another), the target selected.
  void SwapColors(int From, int To);
  void UpdateActions();
  // The arrow keys move the selection inside the palette (from none to the first colour); true
  // when the key was one of them.
  bool MoveSelection(int Key);
  // "actEditColor", "actInsertColor", ... by name.
  QAction* Action(const std::string& Name) const;

  // --- what the form shows
  TPaletteMatrix* Matrix() const { return FMatrix; }
  std::string IndexText() const;
  // Red, green, blue, hue, saturation, lightness as shown (empty without a selection).
  std::vector<std::string> SelectionValues() const;
  std::string CountText() const;
  std::string ColumnText() const;
  // The hint of a cell: index, " - ", name, " " and "$rrggbb".
  std::string CellHint(int Index) const;
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QToolButton* ColumnsLessBtn() const { return FColumnsLessBtn; }
  QToolButton* ColumnsMoreBtn() const { return FColumnsMoreBtn; }

  // --- questions
  // A colour from the colour dialog (preset with the colour given).
  std::function<bool(TARGB& Color)> AskColor;
  // The one-line name input ("Přejmenování barvy palety", "Název").
  std::function<bool(std::string& Name)> AskName;
  // The save and open dialogs of palette files ("Uložení palety barev", "Načtení palety barev").
  std::function<bool(std::string& FileName)> AskSaveFile;
  std::function<bool(std::string& FileName)> AskOpenFile;
  // The report page (title and body lines); unset: the report window.
  std::function<void(const std::string& Title, const std::vector<std::string>& Body)> ShowReport;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  QAction* NewAction(const char* Name, const char* Caption, std::function<void()> Run);
  // Sizes the matrix and the form to the palette; drops a selection beyond the colours.
  void UpdateView(bool Resize);
  void ShowSelection();
  void UpdateStatus();
  void Changed();

  std::string FTableName;
  int FSelectIndex = -1;
  int FHoverIndex = -1;
  Ref<INVPalette> FObjPalette;
  TPaletteMatrix* FMatrix = nullptr;
  QScrollArea* FScroller = nullptr;
  QLabel* FIndexLabel = nullptr;
  QFrame* FPreview = nullptr;
  std::vector<QLabel*> FValueLabels;
  QLabel* FCountLabel = nullptr;
  QLabel* FColumnsLabel = nullptr;
  QLabel* FColumnLabel = nullptr;
  QToolButton* FColumnsLessBtn = nullptr;
  QToolButton* FColumnsMoreBtn = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QMenu* FPopup = nullptr;
  std::vector<QAction*> FActions;
};

}  // namespace korvi
