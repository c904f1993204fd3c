#pragma once
// The run-time input dialog: the caller adds one row per value (caption, control, sometimes a
// units label or a colour button), shows the dialog with a title and, after OK, finds every
// value written back into its own variables. Variables are written only when every row passed
// its checks: a required row left empty keeps the dialog open with the focus on it and writes
// nothing, so a refused OK never leaves half of the values changed. Návrat and Esc write nothing.
// The caller's variables must live until the dialog has closed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mapview/MapCanvasVcl.h"
#include "rtl/DateTime.h"
#include "ui/T_xForm.h"

class QLabel;
class QPushButton;
class QWidget;

namespace korvi {

enum TInputParam : std::uint8_t {
  ipReadOnly = 1, ipUpperCase = 2, ipBold = 4, ipRequired = 8, ipFocused = 16, ipNumeric = 32
};
using TInputParams = std::uint8_t;
using TOnComboEdit = std::function<bool(std::string& Text)>;

class TInputEditDlg : public TxForm {
public:
  explicit TInputEditDlg(QWidget* Owner = nullptr);

  void AddString(const std::string& Title, int Width, std::string& Value, int MaxLength, char PasswordChar,
                 const std::string& Hint, TInputParams Params);
  void AddInteger(const std::string& Title, int Width, std::int32_t& Value, std::int32_t MinValue,
                  std::int32_t MaxValue, std::int32_t Increment, const std::string& Units, TInputParams Params);
  void AddLongint(const std::string& Title, int Width, std::int32_t& Value, std::int32_t MinValue,
                  std::int32_t MaxValue, std::int32_t Increment, const std::string& Units, TInputParams Params) {
    AddInteger(Title, Width, Value, MinValue, MaxValue, Increment, Units, Params);
  }
  void AddWord(const std::string& Title, int Width, std::uint16_t& Value, std::uint16_t MinValue,
               std::uint16_t MaxValue, std::int32_t Increment, const std::string& Units, TInputParams Params);
  void AddByte(const std::string& Title, int Width, std::uint8_t& Value, std::uint8_t MinValue, std::uint8_t MaxValue,
               std::int32_t Increment, const std::string& Units, TInputParams Params);
  void AddInt64(const std::string& Title, int Width, std::int64_t& Value, std::int64_t MinValue,
                std::int64_t MaxValue, std::int32_t Increment, const std::string& Units, TInputParams Params);
  void AddCardinal(const std::string& Title, int Width, std::uint32_t& Value, std::uint32_t MinValue,
                   std::uint32_t MaxValue, std::int32_t Increment, const std::string& Units, TInputParams Params);
  void AddFloat(const std::string& Title, int Width, double& Value, int DecimalPlaces, double MinValue,
                double MaxValue, double Increment, const std::string& Units, TInputParams Params);
  void AddDate(const std::string& Title, TDateTime& Value, TInputParams Params);
  void AddTime(const std::string& Title, TDateTime& Value, TInputParams Params);
  void AddCombo(const std::string& Title, int Width, std::int32_t& Value, const std::vector<std::string>& Items,
                TInputParams Params);
  void AddCombo(const std::string& Title, int Width, std::uint8_t& Value, const std::vector<std::string>& Items,
                TInputParams Params);
  void AddStyle(const std::string& Title, int Width, std::int32_t& Value, int Count, TInputParams Params);
  void AddMemo(const std::string& Title, int Width, int Height, std::string& Value, TInputParams Params);
  void AddCheck(const std::string& Title, bool& Value, TInputParams Params);
  void AddRadio(const std::string& Title, int Width, bool& Value, const std::string& Caption, TInputParams Params);
  void AddPaletteColor(const std::string& Title, std::int32_t& Value, const TPalette& Palette, TInputParams Params);
  void AddComboEdit(const std::string& Title, int Width, std::string& Value, TOnComboEdit OnEdit,
                    bool AllowUserInput, int MaxLength, TInputParams Params);
  void AddCheckListBox(const std::vector<std::string>& Titles, int Width, int Height, std::vector<bool>& Values,
                       TInputParams Params);

  // Shows the dialog titled DlgTitle; true after OK (every variable then written).
  bool Execute(const std::string& DlgTitle);
  // Lays the rows out as the dialog does when it is shown (width, height, control positions).
  void LayoutRows();
  // OK: writes every variable when no required row is empty, else focuses that row.
  void OkBtnClick();

  int RowCount() const { return static_cast<int>(FFields.size()); }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QWidget* RowControl(int Index) const;

  // One value, in a dialog of its own.
  static bool Execute(const std::string& DlgTitle, const std::string& Title, int FieldWidth, std::string& Value,
                      int MaxLength, TInputParams Params, char PasswordChar = 0);
  static bool Execute(const std::string& DlgTitle, const std::string& Title, int FieldWidth, std::int32_t& Value,
                      std::int32_t MinValue, std::int32_t MaxValue, std::int32_t Increment, const std::string& Units,
                      TInputParams Params);
  static bool Execute(const std::string& DlgTitle, const std::string& Title, int FieldWidth, std::int64_t& Value,
                      std::int64_t MinValue, std::int64_t MaxValue, std::int32_t Increment, const std::string& Units,
                      TInputParams Params);
  static bool Execute(const std::string& DlgTitle, const std::string& Title, int FieldWidth, double& Value,
                      int DecimalPlaces, double MinValue, double MaxValue, double Increment, const std::string& Units,
                      TInputParams Params);
  static bool ExecuteDate(const std::string& DlgTitle, const std::string& Title, TDateTime& Value,
                          TInputParams Params);
  static bool ExecuteTime(const std::string& DlgTitle, const std::string& Title, TDateTime& Value,
                          TInputParams Params);
  static bool ExecuteMemo(const std::string& DlgTitle, const std::string& Title, int FieldWidth, int FieldHeight,
                          std::string& Value, TInputParams Params);
  static bool ExecutePaletteColor(const std::string& DlgTitle, const std::string& Title, std::int32_t& Value,
                                  const TPalette& Palette, TInputParams Params);

protected:
  // Lays the rows out once the dialog is on screen, when its frame is known.
  void showEvent(QShowEvent* Event) override;

private:
  struct TField {
    TInputParams Params = 0;
    bool Required = false;                // counts as required on OK
    std::function<bool()> IsEmpty;        // the control's value counts as empty
    std::function<void()> ReturnValue;    // writes the control's value into the variable
  };
  int NextTop() const;
  QLabel* AddCaption(const std::string& Title, int Top);
  void AddRow(QWidget* Control, TField Field, const std::string& Title, bool WithCaption = true);
  void AddUnits(const std::string& Units);
  template <class Int>
  void AddIntRow(const std::string& Title, int Width, Int& Value, long long MinValue, long long MaxValue,
                 long long Lowest, long long Highest, std::int32_t Increment, const std::string& Units,
                 TInputParams Params);

  QWidget* FPanel = nullptr;
  QWidget* FButtons = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  std::vector<TField> FFields;
  bool FResizeable = false;
  bool FOkOnlyWritable = false;
};

}  // namespace korvi
