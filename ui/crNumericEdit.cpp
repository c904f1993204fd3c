#include "ui/crNumericEdit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QFocusEvent>

#include "rtl/Exceptions.h"

namespace korvi {

double crTextToFloat(const std::string& text) {
  if (text.empty()) return 0;
  const TFormatSettings& fs = DefaultFormatSettings();
  std::string kept;
  for (char c : text) {
    if (c == ' ') continue;
    if (c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == 'e') {
      kept += c;
    } else if (c == ',' || c == '.') {
      kept += fs.DecimalSeparator;
    } else {
      throw EAbort();
    }
  }
  double v = 0;
  if (!TryStrToFloat(kept, v, fs)) return 0;
  return v;
}

double crRoundHalfEven(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  // printf rounds the exact binary value to nearest, a tie to even.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return std::strtod(buf, nullptr);
}

bool crVarIsNumber(const TVariant& value) {
  switch (value.VarType()) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDecimal:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
      return true;
    default:
      return false;
  }
}

TcrNumericEdit::TcrNumericEdit(QWidget* parent)
    : TcrCustomEdit(parent),
      FValue(TVariant::FromCurrency(0)),
      FMinValue(TVariant::Null()),
      FMaxValue(TVariant::Null()) {
  SetAlignment(taRightJustify);
  FSaveFontColor = QColorToColor(palette().color(QPalette::Text));
  ShowValue();
}

TColor TcrNumericEdit::FontColor() const { return FSaveFontColor; }

void TcrNumericEdit::SetFontColor(TColor value) {
  FSaveFontColor = value;
  crSetWidgetFontColor(this, value);
}

TVariant TcrNumericEdit::ParseText() const {
  const std::string t = Text();
  switch (FType) {
    case ntFloat:
      try {
        return TVariant(crRoundHalfEven(crTextToFloat(t), FDigits));
      } catch (const EAbort&) {
        return TVariant::Null();
      }
    case ntInteger: {
      int v = 0;
      if (!TryStrToInt(t, v)) v = 0;
      return TVariant(v);
    }
    case ntInt64: {
      std::int64_t v = 0;
      if (!TryStrToInt64(t, v)) v = 0;
      return TVariant(static_cast<long long>(v));
    }
  }
  return TVariant::Null();
}

TVariant TcrNumericEdit::LimitValue(const TVariant& value) const {
  if (value.IsNull()) return value;
  if (!FMinValue.IsNull() && VarCompareValue(value, FMinValue) == vrLessThan) return FMinValue;
  if (!FMaxValue.IsNull() && VarCompareValue(value, FMaxValue) == vrGreaterThan) return FMaxValue;
  return value;
}

void TcrNumericEdit::ShowValue() {
  if (FValue.IsNull()) {
    if (!hasFocus()) crSetWidgetFontColor(this, clRed);
    return;
  }
  std::string t;
  if (FType == ntFloat) {
    int precision = FDisplayFormat == TFloatFormat::ffExponent ? FDigits : 15;
    t = FloatToStrF(FValue.AsDouble(), FDisplayFormat, precision, FDigits,
                    DefaultFormatSettings());
  } else if (FValue.IsFloat() || FValue.VarType() == varDecimal) {
    t = IntToStr(static_cast<std::int64_t>(std::trunc(FValue.AsDouble())));
  } else {
    t = IntToStr(FValue.AsInt64());
  }
  FInSetText = true;
  setText(QString::fromStdString(t));
  FInSetText = false;
}

void TcrNumericEdit::ReadAndShow() {
  FValue = LimitValue(ParseText());
  ShowValue();
}

TVariant TcrNumericEdit::Value() {
  FValue = LimitValue(ParseText());
  return FValue;
}

void TcrNumericEdit::SetValue(const TVariant& value) {
  TVariant v = value;
  if (v.IsString()) {
    const std::string s = v.AsString();
    if (FType == ntFloat) {
      double d = 0;
      if (!TryStrToFloat(s, d, DefaultFormatSettings())) d = 0;
      v = TVariant(d);
    } else if (FType == ntInteger) {
      int i = 0;
      if (!TryStrToInt(s, i)) i = 0;
      v = TVariant(i);
    } else {
      std::int64_t i = 0;
      if (!TryStrToInt64(s, i)) i = 0;
      v = TVariant(static_cast<long long>(i));
    }
  }
  if (!v.IsNull() && !crVarIsNumber(v)) throw Exception("Value must be a number or Null");
  FValue = LimitValue(v);
  ShowValue();
}

void TcrNumericEdit::SetMinValue(const TVariant& value) {
  if (VarSameValue(value, FMinValue)) return;
  if (!value.IsNull() && !crVarIsNumber(value))
    throw Exception("MinValue must be a number or Null");
  if (!value.IsNull() && !FMaxValue.IsNull() &&
      VarCompareValue(value, FMaxValue) == vrGreaterThan)
    throw Exception("MinValue must be <= MaxValue");
  FMinValue = value;
  FValue = LimitValue(FValue);
  ShowValue();
}

void TcrNumericEdit::SetMaxValue(const TVariant& value) {
  if (VarSameValue(value, FMaxValue)) return;
  if (!value.IsNull() && !crVarIsNumber(value))
    throw Exception("MaxValue must be a number or Null");
  if (!value.IsNull() && !FMinValue.IsNull() && VarCompareValue(value, FMinValue) == vrLessThan)
    throw Exception("MaxValue must be >= MinValue");
  FMaxValue = value;
  FValue = LimitValue(FValue);
  ShowValue();
}

void TcrNumericEdit::SetDecimal(int value) {
  if (value < 0) value = 0;
  if (value > 18) value = 18;
  FDigits = value;
  ShowValue();
}

void TcrNumericEdit::SetDisplayFormat(TFloatFormat value) {
  if (value == TFloatFormat::ffCurrency) throw Exception("Not yet supported.");
  FDisplayFormat = value;
  ShowValue();
}

void TcrNumericEdit::SetNumberType(TNumberType value) {
  FType = value;
  ShowValue();
}

std::int32_t TcrNumericEdit::AsInteger() {
  TVariant v = Value();
  if (v.IsNull()) return 0;
  return static_cast<std::int32_t>(std::nearbyint(v.AsDouble()));
}

std::int64_t TcrNumericEdit::AsInt64() {
  TVariant v = Value();
  if (v.IsNull()) return 0;
  if (v.IsOrdinal()) return v.AsInt64();
  return static_cast<std::int64_t>(std::nearbyint(v.AsDouble()));
}

double TcrNumericEdit::AsDouble() {
  TVariant v = Value();
  return v.IsNull() ? 0 : v.AsDouble();
}

bool TcrNumericEdit::IsValid() { return !Value().IsNull(); }

void TcrNumericEdit::SetText(const std::string& value) {
  TcrCustomEdit::SetText(value);
  ReadAndShow();
}

bool TcrNumericEdit::KeyAllowed(char16_t Key) {
  if (Key < 32) return true;
  const std::string candidate = CandidateText(Key);
  switch (FType) {
    case ntFloat:
      try {
        crTextToFloat(candidate);
        return true;
      } catch (const EAbort&) {
        return false;
      }
    case ntInteger: {
      int v;
      return TryStrToInt(candidate, v);
    }
    case ntInt64: {
      std::int64_t v;
      return TryStrToInt64(candidate, v);
    }
  }
  return false;
}

void TcrNumericEdit::focusInEvent(QFocusEvent* e) {
  crSetWidgetFontColor(this, FSaveFontColor);
  TcrCustomEdit::focusInEvent(e);
}

void TcrNumericEdit::focusOutEvent(QFocusEvent* e) {
  TcrCustomEdit::focusOutEvent(e);
  if (crFocusMoves(e)) ReadAndShow();
}

}  // namespace korvi
