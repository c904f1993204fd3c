#pragma once
// Literal nodes: the constants written in a statement (texts, national and Unicode texts,
// integers, decimal and floating numbers, dates, times, time stamps, intervals, GUIDs, BLOBs in
// hexadecimal, truth values and NULL). Each keeps the text as written, so that the statement prints,
// compares and stores as written, and converts it to its typed value once, on first need.

#include <cstdint>
#include <string>

#include "engine/sqleval/nxsqlCondExpNode.h"
#include "engine/sqlrun/nxsqlNodeCache.h"

namespace korvi {

class TnxSqlFacParm;

// Doubles every single quote and encloses the text in single quotes.
std::string nxSqlQuoteString(const std::string& S);
// The session's effective value of an option, through the statement's database ("" without one).
std::string nxSqlSessionOption(TnxSqlNode* aNode, const std::string& aName);

class TnxSqlFacParm;

class TnxSqlLiteral : public TnxSqlNode {
  KORVI_NX_CLASS(TnxSqlLiteral, TnxSqlNode)
public:
  using TnxSqlNode::TnxSqlNode;
  virtual void Clear() {}
  virtual TDateTime AddIntervalTo(TnxSqlContext* Context, TDateTime Target);
  virtual TVariant GetValue(TnxSqlContext* Context) = 0;
  virtual TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) { return nullptr; }
  virtual void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) = 0;
  virtual TDateTime SubtractIntervalFrom(TnxSqlContext* Context, TDateTime Target);
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override {
    Callback(this, UserData);
  }
  // The literal's place in the statement, set by the builder (its text: FPlace.Text()).
  TnxSqlPlace FPlace;

protected:
  [[noreturn]] void RaiseTypeMismatchFor(TnxFieldType aType);
};

class TnxSqlNullLiteral : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSqlNullLiteral, TnxSqlLiteral)
public:
  using TnxSqlLiteral::TnxSqlLiteral;
  TnxFieldType GetType(TnxSqlContext* Context) override;
  TVariant GetValue(TnxSqlContext*) override { return TVariant::Null(); }
  void MatchType(TnxSqlContext*, TnxFieldType) override {}
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override { return dynamic_cast<TnxSqlNullLiteral*>(ANode) != nullptr; }
  std::string ToString() override { return " NULL"; }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter&) override {}
  void LoadFromStream(TnxSqlPSMReader&) override {}
};

// TRUE, FALSE or UNKNOWN (a Null value).
class TnxSqlBooleanLiteral : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSqlBooleanLiteral, TnxSqlLiteral)
public:
  using TnxSqlLiteral::TnxSqlLiteral;
  // The stored form of version 2 keeps UNKNOWN apart from FALSE.
  std::int32_t StreamVersion() override { return 2; }
  TnxFieldType GetType(TnxSqlContext*) override { return nxtBoolean; }
  TVariant GetValue(TnxSqlContext*) override { return FValue; }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TVariant FValue = TVariant(false);
};

class TnxSqlIntegerLiteral : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSqlIntegerLiteral, TnxSqlLiteral)
public:
  // The rows of a script of inserts hold them by the hundred thousand.
  KORVI_NX_SQL_CACHED_NODE(TnxSqlIntegerLiteral)
  using TnxSqlLiteral::TnxSqlLiteral;
  TnxFieldType GetType(TnxSqlContext*) override;
  TVariant GetValue(TnxSqlContext*) override { return TVariant(static_cast<long long>(FValue)); }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return " " + std::to_string(FValue); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteInt64(FValue); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { FValue = Stream.ReadInt64(); }
  std::int64_t FValue = 0;
};

// A decimal or floating number as written ("12.5", "1.5E3").
class TnxSqlFloatLiteral : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSqlFloatLiteral, TnxSqlLiteral)
public:
  using TnxSqlLiteral::TnxSqlLiteral;
  TnxFieldType GetType(TnxSqlContext*) override;
  std::int32_t GetSize(TnxSqlContext*) override;
  std::int32_t GetDecimals(TnxSqlContext*) override;
  TVariant GetValue(TnxSqlContext*) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return " " + FValueStr; }
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteLString(FValueStr); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  const std::string& ValueStr() const { return FValueStr; }
  void SetValueStr(const std::string& v);

private:
  void Convert();
  std::string FValueStr;
  bool Converted = false;
  TnxFieldType FType = nxtDouble;
  double DoubleValue = 0;
  std::int32_t FPrecision = 0, FScale = 0;
};

// A character string, national when any piece carried the N prefix. The raw text (inner quotes
// doubled, as written) and the converted value are kept apart.
class TnxSQLStringLiteral : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSQLStringLiteral, TnxSqlLiteral)
public:
  // As the number literals.
  KORVI_NX_SQL_CACHED_NODE(TnxSQLStringLiteral)
  using TnxSqlLiteral::TnxSqlLiteral;
  TnxFieldType GetType(TnxSqlContext*) override { return FIsUnicode ? nxtWideString : nxtNullString; }
  std::int32_t GetSize(TnxSqlContext*) override;
  std::int32_t GetDecimals(TnxSqlContext* Context) override { return 0; }
  TVariant GetValue(TnxSqlContext*) override { return TVariant(Value()); }
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  // A national text keeps its N, so that the text reads back as the same literal.
  std::string ToString() override { return std::string(FIsUnicode ? " N" : " ") + nxSqlQuoteString(Value()); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // One quoted piece as written ('It''s'); pieces follow each other as 'a' 'b'.
  void AddValue(const std::string& aQuotedPiece);
  const std::string& RawStr() const { return FRawStr; }
  void SetRawStr(const std::string& v) { FRawStr = v; }
  // Sets the value itself (inner quotes are doubled into the raw text).
  void SetValue(const std::string& v);
  const std::string& Value();
  bool FIsUnicode = false;

private:
  std::string FRawStr;
  std::string FValue;
  bool Converted = false;
};

// U&'...' with its escape character.
class TnxSqlUnicodeLiteral : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSqlUnicodeLiteral, TnxSqlLiteral)
public:
  using TnxSqlLiteral::TnxSqlLiteral;
  TnxFieldType GetType(TnxSqlContext*) override { return nxtWideString; }
  std::int32_t GetSize(TnxSqlContext*) override;
  std::int32_t GetDecimals(TnxSqlContext*) override { return 0; }
  TVariant GetValue(TnxSqlContext*) override { return TVariant(Value()); }
  TnxLocaleDescriptor* GetLocaleDesc(TnxSqlContext* Context) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  // As written, escapes and escape character included, so that the text reads back the same.
  std::string ToString() override {
    return " U&'" + FRawStr + "'" + (FEscapeStr.empty() ? std::string() : " UESCAPE " + nxSqlQuoteString(FEscapeStr));
  }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  void AddValue(const std::string& aQuotedPiece);
  const std::string& Value();
  std::string FRawStr;     // inner quotes doubled, escapes as written
  std::string FEscapeStr;  // empty: the backslash

private:
  std::string FValue;
  bool Converted = false;
};

// DATE 'yyyy-mm-dd', TIME 'hh:mm:ss[.zzz]', TIMESTAMP '...', GUID '{...}'.
class TnxSqlDateTimeLiteralBase : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSqlDateTimeLiteralBase, TnxSqlLiteral)
public:
  using TnxSqlLiteral::TnxSqlLiteral;
  TVariant GetValue(TnxSqlContext*) override;
  void Assign(TnxSqlNode* Source) override;
  bool Equals(TnxSqlNode* ANode) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteLString(FValueStr); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { SetValueStr(Stream.ReadLString()); }
  const std::string& ValueStr() const { return FValueStr; }
  void SetValueStr(const std::string& v) { FValueStr = v; }

protected:
  virtual double ConvertText() = 0;
  void Convert();
  std::string FValueStr;  // quotes included as written
  bool Converted = false;
  double FDateValue = 0;
};

class TnxSqlDateLiteral : public TnxSqlDateTimeLiteralBase {
  KORVI_NX_CLASS(TnxSqlDateLiteral, TnxSqlDateTimeLiteralBase)
public:
  using TnxSqlDateTimeLiteralBase::TnxSqlDateTimeLiteralBase;
  TnxFieldType GetType(TnxSqlContext*) override { return nxtDate; }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  std::string ToString() override { return " DATE " + FValueStr; }

protected:
  double ConvertText() override;
};

class TnxSqlTimeLiteral : public TnxSqlDateTimeLiteralBase {
  KORVI_NX_CLASS(TnxSqlTimeLiteral, TnxSqlDateTimeLiteralBase)
public:
  using TnxSqlDateTimeLiteralBase::TnxSqlDateTimeLiteralBase;
  TnxFieldType GetType(TnxSqlContext*) override { return nxtTime; }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  std::string ToString() override { return " TIME " + FValueStr; }

protected:
  double ConvertText() override;
};

class TnxSqlTimestampLiteral : public TnxSqlDateTimeLiteralBase {
  KORVI_NX_CLASS(TnxSqlTimestampLiteral, TnxSqlDateTimeLiteralBase)
public:
  using TnxSqlDateTimeLiteralBase::TnxSqlDateTimeLiteralBase;
  TnxFieldType GetType(TnxSqlContext*) override { return nxtDateTime; }
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  std::string ToString() override { return " TIMESTAMP " + FValueStr; }

protected:
  double ConvertText() override;
};

class TnxSqlGuidLiteral : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSqlGuidLiteral, TnxSqlLiteral)
public:
  using TnxSqlLiteral::TnxSqlLiteral;
  TnxFieldType GetType(TnxSqlContext*) override { return nxtGuid; }
  TVariant GetValue(TnxSqlContext*) override;
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override { return " GUID " + nxSqlQuoteString(FValueStr); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteLString(FValueStr); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { SetValueStr(Stream.ReadLString()); }
  // Quotes are dropped and the text upper-cased.
  void SetValueStr(const std::string& v);
  const std::string& ValueStr() const { return FValueStr; }

private:
  void Convert();
  std::string FValueStr;
};

// X'0A1B' (new format, pieces joined) or the old bracketed form.
class TnxSqlBlobLiteral : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSqlBlobLiteral, TnxSqlLiteral)
public:
  using TnxSqlLiteral::TnxSqlLiteral;
  TnxFieldType GetType(TnxSqlContext*) override { return nxtBlob; }
  std::int32_t GetSize(TnxSqlContext*) override;
  TVariant GetValue(TnxSqlContext*) override;
  void MatchType(TnxSqlContext*, TnxFieldType) override {}
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // A quoted piece of hexadecimal digits as written ('0A1B').
  void AddValueNewFormat(const std::string& aQuotedPiece) { FValueNewFormatStr += aQuotedPiece; Converted = false; }
  std::string FValueNewFormatStr;
  std::string FValueOldFormatStr;

private:
  void Convert();
  bool Converted = false;
  TBytes RawValue;
};

enum TnxSqlIntervalDef : std::uint8_t { iUnspec, iYear, iMonth, iDay, iHour, iMinute, iSecond };

// An interval: a quoted text ("INTERVAL '1 12' DAY TO HOUR") or a parameter that gives the text or
// a whole number of the field ("INTERVAL ? DAY"), read at every use.
class TnxSqlIntervalLiteral : public TnxSqlLiteral {
  KORVI_NX_CLASS(TnxSqlIntervalLiteral, TnxSqlLiteral)
public:
  using TnxSqlLiteral::TnxSqlLiteral;
  ~TnxSqlIntervalLiteral() override;
  // 2: the parameter follows the other fields.
  std::int32_t StreamVersion() override { return 2; }
  TnxFieldType GetType(TnxSqlContext*) override { return nxtInterval; }
  // Not a value of its own: Null when its parameter is Null (the date arithmetic gives Null then).
  TVariant GetValue(TnxSqlContext* Context) override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override;
  TnxSqlFacParm* Factor() const { return FFactor; }
  // Takes ownership.
  void SetFactor(TnxSqlFacParm* v);
  void MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) override;
  TDateTime AddIntervalTo(TnxSqlContext* Context, TDateTime Target) override;
  TDateTime SubtractIntervalFrom(TnxSqlContext* Context, TDateTime Target) override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  void SetValueStr(const std::string& v) { FValueStr = v; Converted = false; }
  const std::string& ValueStr() const { return FValueStr; }

  TnxSqlIntervalDef FStartDef = iUnspec;
  TnxSqlIntervalDef FEndDef = iUnspec;
  bool FNegated = false;

private:
  void Convert();
  // The text a parameter gives now, quoted; false for Null. A negative number gives its magnitude
  // and sets aNegative.
  bool ParameterText(TnxSqlContext* Context, std::string& aText, bool& aNegative);
  TDateTime Apply(TnxSqlContext* Context, TDateTime Target, int aSign);
  TnxSqlFacParm* FFactor = nullptr;
  bool FParmNegative = false;  // the parameter's value is below zero
  std::string FValueStr;  // quotes included
  bool Converted = false;
  std::int32_t Y1 = 0, M1 = 0, D1 = 0, H1 = 0, S1 = 0, MS1 = 0;
};

}  // namespace korvi
