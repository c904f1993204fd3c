#pragma once
// A combo for picking several items of a list: a read-only edit shows the checked items as one
// comma-separated text, and a button beside it drops down a check list with a context menu to
// check or uncheck all items.

#include <string>

#include <QFrame>

#include "rtl/StringList.h"
#include "ui/crEdit.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QToolButton;

namespace korvi {

enum TCHBQuoteStyle { qsNone, qsSingle, qsDouble };

QPixmap crCheckPopupGlyph();

class TCheckedComboBox : public QFrame {
public:
  explicit TCheckedComboBox(QWidget* parent = nullptr);
  ~TCheckedComboBox() override;

  static constexpr int MaxSelectionLength = 255;

  const TStringList& Items() const { return FItems; }
  // Copies the list: every item unchecked, the selection empty.
  void SetItems(const TStringList& value);
  const std::string& CapSelectAll() const { return FCapSelAll; }
  void SetCapSelectAll(const std::string& value) { FCapSelAll = value; }
  const std::string& CapDeSelectAll() const { return FCapDeselAll; }
  void SetCapDeSelectAll(const std::string& value) { FCapDeselAll = value; }
  TColor NotFocusColor() const { return FNotFocusColor; }
  void SetNotFocusColor(TColor value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TCHBQuoteStyle QuoteStyle() const { return FQuoteStyle; }
  void SetQuoteStyle(TCHBQuoteStyle value) { FQuoteStyle = value; }
  int Columns() const { return FColumns; }
  void SetColumns(int value);
  int DropDownLines() const { return FDropDownLines; }
  // Takes only 6 to 10.
  void SetDropDownLines(int value);

  int CheckedCount() const { return FCheckedCount; }
  // The selection text, quoted as QuoteStyle says.
  std::string GetText() const;
  // The selection text as the edit shows it.
  const std::string& SelectionText() const { return FSelection; }
  bool IsChecked(int Index) const;
  void SetChecked(int Index, bool Checked);
  void SetCheckedAll();
  void SetUnCheckedAll();
  void Clear();

  QLineEdit* Edit() const { return FEdit; }
  QToolButton* Button() const { return FButton; }
  QWidget* PopupWindow() const { return FPrivForm; }
  QListWidget* ListBox() const { return FListBox; }
  QMenu* PopupMenu() const { return FPopup; }
  // The button's click: opens the check list (the click that closed it does not reopen it).
  void DropDown();
  QSize sizeHint() const override { return QSize(121, height()); }

  TNotifyEvent OnChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TNotifyEvent OnClick;

protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  enum TAddResult { arAdded, arPresent, arRefused };
  // Refused (with a message) when the text would reach 256 characters.
  TAddResult AddText(const std::string& text);
  bool RemoveText(const std::string& text);
  void ListItemChanged(QListWidgetItem* item);
  void FillList();
  void Layout();
  void ShowSelection();

  std::string FCapSelAll = "&Select All";
  std::string FCapDeselAll = "&DeSelect All";
  QLineEdit* FEdit;
  QToolButton* FButton;
  TStringList FItems;
  QFrame* FPrivForm;
  QListWidget* FListBox;
  QMenu* FPopup;
  QAction* FSelectAll;
  QAction* FDeSelectAll;
  TColor FNotFocusColor = clWhite;
  bool FSorted = false;
  TCHBQuoteStyle FQuoteStyle = qsNone;
  int FCheckedCount = 0;
  int FColumns = 0;
  int FDropDownLines = 6;
  std::string FSelection;
  bool FFilling = false;
};

}  // namespace korvi
