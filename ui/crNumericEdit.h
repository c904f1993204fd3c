#pragma once
// The family edit for numbers: a value that is a number or Null, optional limits, a number type,
// a number of decimals and a display format. Typed characters are checked by parsing the text
// they would produce; leaving the control parses, limits and shows the value again.

#include <cstdint>
#include <string>

#include "rtl/SysUtils.h"
#include "rtl/Variant.h"
#include "ui/crEdit.h"

namespace korvi {

enum TNumberType { ntFloat, ntInteger, ntInt64 };

// Lenient float parsing of the numeric edit: blanks skipped, "," and "." both read as the decimal
// separator, signs, digits and exponent letters kept; any other character stops with EAbort.
// A text that does not form a number gives 0.
double crTextToFloat(const std::string& text);
// Rounds to `decimals` decimals, a half going to the even neighbour.
double crRoundHalfEven(double value, int decimals);
// A variant that holds a number (integers, floating values, currency, decimal).
bool crVarIsNumber(const TVariant& value);

class TcrNumericEdit : public TcrCustomEdit {
public:
  explicit TcrNumericEdit(QWidget* parent = nullptr);

  // Reading parses the text again (and limits it) without changing the text.
  TVariant Value();
  void SetValue(const TVariant& value);
  const TVariant& MinValue() const { return FMinValue; }
  void SetMinValue(const TVariant& value);
  const TVariant& MaxValue() const { return FMaxValue; }
  void SetMaxValue(const TVariant& value);
  int Decimal() const { return FDigits; }
  void SetDecimal(int value);
  TFloatFormat DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(TFloatFormat value);
  TNumberType NumberType() const { return FType; }
  void SetNumberType(TNumberType value);

  std::int32_t AsInteger();
  std::int64_t AsInt64();
  double AsDouble();
  bool IsValid();

  // The font colour restored when the control is entered (a Null value turns the font red).
  TColor FontColor() const;
  void SetFontColor(TColor value);

  void SetText(const std::string& value) override;
  bool KeyAllowed(char16_t Key) override;

protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

  TVariant ParseText() const;
  TVariant LimitValue(const TVariant& value) const;
  void ShowValue();
  // Parses, limits, stores and shows.
  void ReadAndShow();

  TVariant FValue;
  TVariant FMinValue;
  TVariant FMaxValue;
  int FDigits = 0;
  TNumberType FType = ntFloat;
  TFloatFormat FDisplayFormat = TFloatFormat::ffGeneral;
  TColor FSaveFontColor = clWindowText;
};

}  // namespace korvi
