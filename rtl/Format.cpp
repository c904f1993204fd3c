#include "rtl/Format.h"

#include <limits>

#include "rtl/Exceptions.h"

namespace korvi {

namespace {

// Widths and precisions above this are refused: no sensible text needs them, and a width read
// from data must not make us build a giant string.
constexpr int kMaxFormatNumber = 100000;

// The format text goes into the message as it stands: it is data here, never formatted again.
[[noreturn]] void InvalidFormat(const std::string& format) {
  throw EConvertError("Formát '" + format + "' je neplatný nebo neodpovídá argumentu");
}

[[noreturn]] void MissingArgument(const std::string& format) {
  throw EConvertError("Pro formát '" + format + "' chybí argument");
}

std::size_t Utf8LengthFormat(const std::string& s) {
  std::size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The first `chars` characters of s.
std::string Utf8Prefix(const std::string& s, std::size_t chars) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == chars) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

// An Integer argument shown unsigned: the 32-bit two's complement when it fits 32 bits.
std::uint64_t AsUnsigned(const TVarRec& a) {
  if (a.VKind() == TVarRec::Kind::Unsigned) return a.AsUInt();
  const std::int64_t v = a.AsInt();
  if (v < 0 && v >= std::numeric_limits<std::int32_t>::min())
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
  return static_cast<std::uint64_t>(v);
}

bool IsWhole(const TVarRec& a) {
  return a.VKind() == TVarRec::Kind::Integer || a.VKind() == TVarRec::Kind::Unsigned;
}

std::string ZeroPad(std::string digits, int minDigits) {
  if (minDigits > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  return digits;
}

class TFormatter {
public:
  TFormatter(const std::string& format, const TVarRecs& args, const TFormatSettings& fs)
      : FFormat(format), FArgs(args), FFs(fs) {}

  std::string Run() {
    const std::string& f = FFormat;
    std::size_t i = 0;
    while (i < f.size()) {
      const std::size_t pct = f.find('%', i);
      if (pct == std::string::npos) {
        FOut.append(f, i, std::string::npos);
        break;
      }
      FOut.append(f, i, pct - i);
      i = pct + 1;
      if (i < f.size() && f[i] == '%') {
        FOut += '%';
        ++i;
        continue;
      }
      i = Spec(i);
    }
    return std::move(FOut);
  }

private:
  const TVarRec& NextArg() {
    if (FArgIndex >= FArgs.size()) MissingArgument(FFormat);
    return FArgs[FArgIndex++];
  }

  // A number of the directive: digits, or "*" for the next argument (an integer).
  bool ReadNumber(std::size_t& i, std::int64_t& value) {
    const std::string& f = FFormat;
    if (i >= f.size()) return false;
    if (f[i] == '*') {
      ++i;
      const TVarRec& a = NextArg();
      if (!IsWhole(a)) InvalidFormat(FFormat);
      if (a.VKind() == TVarRec::Kind::Unsigned) {
        if (a.AsUInt() > static_cast<std::uint64_t>(kMaxFormatNumber)) InvalidFormat(FFormat);
        value = static_cast<std::int64_t>(a.AsUInt());
      } else {
        value = a.AsInt();
        if (value > kMaxFormatNumber || value < -kMaxFormatNumber) InvalidFormat(FFormat);
      }
      return true;
    }
    if (f[i] < '0' || f[i] > '9') return false;
    value = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      value = value * 10 + (f[i++] - '0');
      if (value > kMaxFormatNumber) InvalidFormat(FFormat);
    }
    return true;
  }

  // Parses one "%..." from just after the percent sign and writes it; returns the next position.
  std::size_t Spec(std::size_t i) {
    const std::string& f = FFormat;
    bool left = false;
    std::int64_t width = -1, prec = -1, num = 0;
    bool has = ReadNumber(i, num);
    if (has && i < f.size() && f[i] == ':') {
      if (num < 0) InvalidFormat(FFormat);
      FArgIndex = static_cast<std::size_t>(num);
      ++i;
      has = false;
    }
    if (!has) {
      if (i < f.size() && f[i] == '-') {
        left = true;
        ++i;
      }
      has = ReadNumber(i, num);
    }
    if (has) {
      if (num < 0) {  // a negative width from "*" pads on the right
        left = true;
        num = -num;
      }
      width = num;
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (!ReadNumber(i, num)) InvalidFormat(FFormat);
      prec = num < 0 ? -1 : num;  // a negative precision from "*" counts as none
    }
    if (i >= f.size()) InvalidFormat(FFormat);
    char type = f[i++];
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
    std::string text = Convert(type, prec);
    const std::size_t len = Utf8LengthFormat(text);
    if (width > 0 && len < static_cast<std::size_t>(width)) {
      const std::string pad(static_cast<std::size_t>(width) - len, ' ');
      text = left ? text + pad : pad + text;
    }
    FOut += text;
    return i;
  }

  std::string Convert(char type, std::int64_t prec) {
    const int p = static_cast<int>(prec);
    switch (type) {
      case 'D': {
        const TVarRec& a = NextArg();
        if (!IsWhole(a)) InvalidFormat(FFormat);
        if (a.VKind() == TVarRec::Kind::Unsigned) return ZeroPad(UIntToStr(a.AsUInt()), p);
        const std::int64_t v = a.AsInt();
        const std::uint64_t mag =
            v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        std::string s = ZeroPad(UIntToStr(mag), p);
        if (v < 0) s.insert(s.begin(), '-');
        return s;
      }
      case 'U': {
        const TVarRec& a = NextArg();
        if (!IsWhole(a)) InvalidFormat(FFormat);
        return ZeroPad(UIntToStr(AsUnsigned(a)), p);
      }
      case 'X': {
        const TVarRec& a = NextArg();
        if (!IsWhole(a)) InvalidFormat(FFormat);
        return IntToHex(AsUnsigned(a), p);
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': {
        const TVarRec& a = NextArg();
        TFloatFormat ff;
        int precision, digits;
        switch (type) {
          case 'E': ff = TFloatFormat::ffExponent, precision = prec < 0 ? 15 : p, digits = 3; break;
          case 'F': ff = TFloatFormat::ffFixed, precision = 18, digits = prec < 0 ? 2 : p; break;
          case 'G': ff = TFloatFormat::ffGeneral, precision = prec < 0 ? 15 : p, digits = 0; break;
          case 'N': ff = TFloatFormat::ffNumber, precision = 18, digits = prec < 0 ? 2 : p; break;
          default:
            ff = TFloatFormat::ffCurrency, precision = 18, digits = prec < 0 ? FFs.CurrencyDecimals : p;
        }
        if (a.VKind() == TVarRec::Kind::Float) return FloatToStrF(a.AsFloat(), ff, precision, digits, FFs);
        if (a.VKind() == TVarRec::Kind::Currency) return CurrencyToStrF(a.AsInt(), ff, precision, digits, FFs);
        InvalidFormat(FFormat);
      }
      case 'P': {
        const TVarRec& a = NextArg();
        if (a.VKind() != TVarRec::Kind::Pointer) InvalidFormat(FFormat);
        return IntToHex(a.AsUInt(), 16);
      }
      case 'S': {
        const TVarRec& a = NextArg();
        if (a.VKind() != TVarRec::Kind::String && a.VKind() != TVarRec::Kind::Char) InvalidFormat(FFormat);
        return prec >= 0 ? Utf8Prefix(a.AsString(), static_cast<std::size_t>(prec)) : a.AsString();
      }
      default:
        InvalidFormat(FFormat);
    }
  }

  const std::string& FFormat;
  const TVarRecs& FArgs;
  const TFormatSettings& FFs;
  std::size_t FArgIndex = 0;
  std::string FOut;
};

}  // namespace

std::string FormatV(const std::string& format, const TVarRecs& args, const TFormatSettings& fs) {
  return TFormatter(format, args, fs).Run();
}

}  // namespace korvi
