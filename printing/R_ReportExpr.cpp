#include "printing/R_ReportExpr.h"

#include <cstdlib>

#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

bool IsSyntaxChar(char c) {
  return c == '[' || c == ']' || c == '(' || c == ')' || c == '\'' || c == '"' || c == ',' || c == '.';
}
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class TExprReader {
public:
  TExprReader(const std::string& Text, std::size_t Pos) : FText(Text), FPos(Pos) {}

  bool Expression(TReportExpr& Expr, int Depth) {
    if (Depth > ReportExprMaxDepth) return Fail("příliš hluboké vnoření funkcí");
    SkipBlanks();
    if (AtEnd()) return Fail("chybí výraz");
    const char c = FText[FPos];
    if (c == '\'') {
      Expr.Kind = TReportExpr::ekText;
      return Quoted('\'', Expr.Value);
    }
    if (IsDigit(c) || (c == '-' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
      Expr.Kind = TReportExpr::ekNumber;
      return Number(Expr.Value);
    }
    std::string name;
    if (!Name(name)) return false;
    SkipBlanks();
    if (!AtEnd() && FText[FPos] == '(') {
      ++FPos;
      Expr.Kind = TReportExpr::ekCall;
      Expr.Value = name;
      SkipBlanks();
      if (!AtEnd() && FText[FPos] == ')') {
        ++FPos;
        return true;
      }
      for (;;) {
        TReportExpr arg;
        if (!Expression(arg, Depth + 1)) return false;
        Expr.Args.push_back(std::move(arg));
        SkipBlanks();
        if (AtEnd()) return Fail("chybí \")\"");
        if (FText[FPos] == ',') {
          ++FPos;
          continue;
        }
        if (FText[FPos] == ')') {
          ++FPos;
          return true;
        }
        return Fail("očekává se \",\" nebo \")\"");
      }
    }
    Expr.Kind = TReportExpr::ekRef;
    if (!AtEnd() && FText[FPos] == '.') {
      ++FPos;
      SkipBlanks();
      Expr.Source = name;
      return Name(Expr.Value);
    }
    Expr.Value = name;
    return true;
  }

  void SkipBlanks() {
    while (!AtEnd() && IsBlank(FText[FPos])) ++FPos;
  }
  bool AtEnd() const { return FPos >= FText.size(); }
  std::size_t Pos() const { return FPos; }
  void Skip() { ++FPos; }
  bool Fail(const std::string& What) {
    if (FError.empty()) FError = Format("Chyba ve výrazu na pozici %d: %s", static_cast<int>(FPos + 1), What);
    return false;
  }
  const std::string& Error() const { return FError; }

private:
  bool Quoted(char Quote, std::string& Value) {
    ++FPos;
    for (;;) {
      if (AtEnd()) return Fail("neukončený text");
      const char c = FText[FPos++];
      if (c == Quote) {
        if (!AtEnd() && FText[FPos] == Quote) {
          Value += Quote;
          ++FPos;
          continue;
        }
        return true;
      }
      Value += c;
    }
  }
  bool Number(std::string& Value) {
    if (FText[FPos] == '-') Value += FText[FPos++];
    while (!AtEnd() && IsDigit(FText[FPos])) Value += FText[FPos++];
    if (!AtEnd() && FText[FPos] == '.' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1])) {
      Value += FText[FPos++];
      while (!AtEnd() && IsDigit(FText[FPos])) Value += FText[FPos++];
    }
    return true;
  }
  bool Name(std::string& Value) {
    if (AtEnd()) return Fail("chybí jméno");
    if (FText[FPos] == '"') {
      if (!Quoted('"', Value)) return false;
      if (Value.empty()) return Fail("prázdné jméno");
      return true;
    }
    const std::size_t start = FPos;
    while (!AtEnd() && !IsSyntaxChar(FText[FPos])) ++FPos;
    std::size_t end = FPos;
    while (end > start && IsBlank(FText[end - 1])) --end;
    if (end == start) return Fail("chybí jméno");
    Value = FText.substr(start, end - start);
    return true;
  }

  const std::string& FText;
  std::size_t FPos;
  std::string FError;
};

bool PlainName(const std::string& Name) {
  if (Name.empty() || IsBlank(Name.front()) || IsBlank(Name.back()) || IsDigit(Name.front()) || Name.front() == '-')
    return false;
  for (char c : Name)
    if (IsSyntaxChar(c)) return false;
  return true;
}

std::string QuoteText(const std::string& Text, char Quote) {
  std::string out(1, Quote);
  for (char c : Text) {
    out += c;
    if (c == Quote) out += Quote;
  }
  out += Quote;
  return out;
}

std::string NameText(const std::string& Name) { return PlainName(Name) ? Name : QuoteText(Name, '"'); }

// Code points of UTF-8 text; a stray continuation byte counts as one.
std::vector<std::string> Chars(const std::string& Text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < Text.size();) {
    std::size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(Text[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    if (i + n > Text.size()) n = Text.size() - i;
    out.push_back(Text.substr(i, n));
    i += n;
  }
  return out;
}

std::size_t CountArg(const std::string& Text) {
  char* end = nullptr;
  const long v = std::strtol(Text.c_str(), &end, 10);
  return v < 0 ? 0 : static_cast<std::size_t>(v);
}

bool UsesIn(const TReportExpr& Expr, const std::string& Name) {
  if ((Expr.Kind == TReportExpr::ekRef && Expr.Source.empty()) || Expr.Kind == TReportExpr::ekCall)
    if (AnsiSameText(Expr.Value, Name)) return true;
  for (const TReportExpr& a : Expr.Args)
    if (UsesIn(a, Name)) return true;
  return false;
}

}  // namespace

bool ParseReportText(const std::string& Text, TReportTextParts& Parts, std::string& Error) {
  Parts.clear();
  Error.clear();
  std::string literal;
  std::size_t i = 0;
  while (i < Text.size()) {
    const char c = Text[i];
    if (c != '[') {
      literal += c;
      ++i;
      continue;
    }
    if (i + 1 < Text.size() && Text[i + 1] == '[') {
      literal += '[';
      i += 2;
      continue;
    }
    if (!literal.empty()) {
      Parts.push_back(TReportTextPart{false, literal, {}});
      literal.clear();
    }
    TExprReader reader(Text, i + 1);
    TReportTextPart part;
    part.IsExpr = true;
    if (!reader.Expression(part.Expr, 0)) {
      Error = reader.Error();
      Parts.clear();
      return false;
    }
    reader.SkipBlanks();
    if (reader.AtEnd() || Text[reader.Pos()] != ']') {
      reader.Fail("očekává se \"]\"");
      Error = reader.Error();
      Parts.clear();
      return false;
    }
    Parts.push_back(std::move(part));
    i = reader.Pos() + 1;
  }
  if (!literal.empty()) Parts.push_back(TReportTextPart{false, literal, {}});
  return true;
}

std::string ReportExprToString(const TReportExpr& Expr) {
  switch (Expr.Kind) {
    case TReportExpr::ekText:
      return QuoteText(Expr.Value, '\'');
    case TReportExpr::ekNumber:
      return Expr.Value;
    case TReportExpr::ekRef:
      return Expr.Source.empty() ? NameText(Expr.Value) : NameText(Expr.Source) + "." + NameText(Expr.Value);
    case TReportExpr::ekCall: {
      std::string out = NameText(Expr.Value) + "(";
      for (std::size_t i = 0; i < Expr.Args.size(); ++i) {
        if (i) out += ", ";
        out += ReportExprToString(Expr.Args[i]);
      }
      return out + ")";
    }
  }
  return {};
}

std::string ReportTextToString(const TReportTextParts& Parts) {
  std::string out;
  for (const TReportTextPart& p : Parts) {
    if (p.IsExpr) {
      out += "[" + ReportExprToString(p.Expr) + "]";
      continue;
    }
    for (char c : p.Literal) {
      out += c;
      if (c == '[') out += '[';
    }
  }
  return out;
}

bool ReportBuiltInFunction(const std::string& Name, const std::vector<std::string>& Args, std::string& Value) {
  const std::string arg0 = Args.empty() ? std::string() : Args[0];
  if (AnsiSameText(Name, "UPPER")) {
    Value = AnsiUpperCase(arg0);
  } else if (AnsiSameText(Name, "LOWER")) {
    Value = AnsiLowerCase(arg0);
  } else if (AnsiSameText(Name, "TRIM")) {
    Value = Trim(arg0);
  } else if (AnsiSameText(Name, "LENGTH")) {
    Value = std::to_string(Chars(arg0).size());
  } else if (AnsiSameText(Name, "LEFT") || AnsiSameText(Name, "RIGHT")) {
    const std::vector<std::string> chars = Chars(arg0);
    const std::size_t n = std::min(chars.size(), Args.size() > 1 ? CountArg(Args[1]) : chars.size());
    Value.clear();
    const std::size_t from = AnsiSameText(Name, "LEFT") ? 0 : chars.size() - n;
    for (std::size_t i = from; i < from + n; ++i) Value += chars[i];
  } else if (AnsiSameText(Name, "IF_EMPTY")) {
    Value = !arg0.empty() || Args.size() < 2 ? arg0 : Args[1];
  } else {
    return false;
  }
  return true;
}

std::string EvaluateReportExpr(const TReportExpr& Expr, const TReportEvalContext& Context) {
  std::string value;
  switch (Expr.Kind) {
    case TReportExpr::ekText:
    case TReportExpr::ekNumber:
      return Expr.Value;
    case TReportExpr::ekRef:
      if (!Expr.Source.empty()) {
        if (Context.Field && Context.Field(Expr.Source, Expr.Value, value)) return value;
        return {};
      }
      if (Context.Variable && Context.Variable(Expr.Value, value)) return value;
      return {};
    case TReportExpr::ekCall: {
      std::vector<std::string> args;
      args.reserve(Expr.Args.size());
      for (const TReportExpr& a : Expr.Args) args.push_back(EvaluateReportExpr(a, Context));
      if (ReportBuiltInFunction(Expr.Value, args, value)) return value;
      if (Context.Function && Context.Function(Expr.Value, args, value)) return value;
      return {};
    }
  }
  return {};
}

std::string EvaluateReportText(const TReportTextParts& Parts, const TReportEvalContext& Context) {
  std::string out;
  for (const TReportTextPart& p : Parts) out += p.IsExpr ? EvaluateReportExpr(p.Expr, Context) : p.Literal;
  return out;
}

bool ReportTextUses(const TReportTextParts& Parts, const std::string& Name) {
  for (const TReportTextPart& p : Parts)
    if (p.IsExpr && UsesIn(p.Expr, Name)) return true;
  return false;
}

}  // namespace korvi
