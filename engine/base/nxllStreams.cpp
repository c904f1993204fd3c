#include "engine/base/nxllStreams.h"

#include <algorithm>
#include <cstring>

#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {
const char* const SInvalidPropertyValue = "Invalid property value";
const char* const SReadError = "Stream read error";
const char* const SWriteError = "Stream write error";

template <class T>
void PutLE(std::uint8_t* p, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
}
template <class T>
T GetLE(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return static_cast<T>(v);
}
}  // namespace

// ---- TnxWriter ----------------------------------------------------------------------------------

TnxWriter::TnxWriter(TStream& aStream) : FStream(&aStream) {}

TnxWriter::~TnxWriter() {
  try {
    FlushBuffer();
  } catch (...) {
    // A destructor cannot report; whoever needs the bytes flushes first and sees the failure.
  }
}

void TnxWriter::FlushBuffer() {
  if (FBufPos > 0) {
    int n = FBufPos;
    FBufPos = 0;
    if (FStream->Write(FBuffer, n) != n) throw EWriteError(SWriteError);
  }
}

std::int64_t TnxWriter::Position() { return FStream->Position() + FBufPos; }

void TnxWriter::Write(const void* aBuffer, std::int64_t aCount) {
  auto* p = static_cast<const std::uint8_t*>(aBuffer);
  while (aCount > 0) {
    if (FBufPos == nxStreamBufferSize) FlushBuffer();
    if (FBufPos == 0 && aCount >= nxStreamBufferSize) {
      // Large blocks go straight to the stream.
      if (FStream->Write(p, aCount) != aCount) throw EWriteError(SWriteError);
      return;
    }
    int n = static_cast<int>(std::min<std::int64_t>(aCount, nxStreamBufferSize - FBufPos));
    std::memcpy(FBuffer + FBufPos, p, static_cast<std::size_t>(n));
    FBufPos += n;
    p += n;
    aCount -= n;
  }
}

void TnxWriter::WriteValue(TnxValueType aValue) {
  if (FBufPos == nxStreamBufferSize) FlushBuffer();
  FBuffer[FBufPos++] = aValue;
}

void TnxWriter::WriteInteger(std::int32_t aValue) {
  std::uint8_t b[5];
  if (aValue >= -128 && aValue <= 127) {
    b[0] = vaInt8;
    b[1] = static_cast<std::uint8_t>(aValue);
    Write(b, 2);
  } else if (aValue >= -32768 && aValue <= 32767) {
    b[0] = vaInt16;
    PutLE<std::int16_t>(b + 1, static_cast<std::int16_t>(aValue));
    Write(b, 3);
  } else {
    b[0] = vaInt32;
    PutLE<std::int32_t>(b + 1, aValue);
    Write(b, 5);
  }
}

void TnxWriter::WriteInteger(std::int64_t aValue) {
  if (aValue >= INT32_MIN && aValue <= INT32_MAX) {
    WriteInteger(static_cast<std::int32_t>(aValue));
    return;
  }
  std::uint8_t b[9];
  b[0] = vaInt64;
  PutLE<std::int64_t>(b + 1, aValue);
  Write(b, 9);
}

void TnxWriter::WriteBoolean(bool aValue) { WriteValue(aValue ? vaTrue : vaFalse); }

void TnxWriter::WriteString(const std::string& aValue) {
  // Plain ASCII (the common case) is the short 8-bit form without any conversion.
  if (!aValue.empty() &&
      std::all_of(aValue.begin(), aValue.end(), [](char c) { return static_cast<std::uint8_t>(c) < 128; })) {
    WriteAnsiString(aValue);
    return;
  }
  std::u16string wide = Utf8ToUtf16(aValue);
  // A malformed input is written as the text it reads as, never as broken UTF-8.
  std::string utf8 = IsValidUtf8(aValue) ? aValue : Utf16ToUtf8(wide);
  std::uint8_t b[5];
  if (utf8.size() < 2 * wide.size()) {
    bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<std::uint8_t>(c) < 128; });
    if (ascii) {
      WriteAnsiString(utf8);
      return;
    }
    b[0] = vaUTF8String;
    PutLE<std::int32_t>(b + 1, static_cast<std::int32_t>(utf8.size()));
    Write(b, 5);
    Write(utf8.data(), static_cast<std::int64_t>(utf8.size()));
    return;
  }
  WriteWideString(wide);
}

void TnxWriter::WriteChar(char32_t aValue) {
  std::string s;
  Utf8Append(s, aValue);
  WriteString(s);
}

void TnxWriter::WriteFloat(double aValue) { WriteFloat(DoubleToExtended(aValue)); }

void TnxWriter::WriteFloat(const TExtended10& aValue) {
  WriteValue(vaExtended);
  Write(aValue.data(), 10);
}

void TnxWriter::WriteSingle(float aValue) {
  std::uint32_t bits;
  std::memcpy(&bits, &aValue, 4);
  std::uint8_t b[5] = {vaSingle};
  PutLE<std::uint32_t>(b + 1, bits);
  Write(b, 5);
}

void TnxWriter::WriteDouble(double aValue) {
  std::uint64_t bits;
  std::memcpy(&bits, &aValue, 8);
  std::uint8_t b[9] = {vaDouble};
  PutLE<std::uint64_t>(b + 1, bits);
  Write(b, 9);
}

void TnxWriter::WriteCurrency(Currency aValue) {
  std::uint8_t b[9] = {vaCurrency};
  PutLE<std::int64_t>(b + 1, aValue);
  Write(b, 9);
}

void TnxWriter::WriteDate(TDateTime aValue) {
  std::uint64_t bits;
  std::memcpy(&bits, &aValue, 8);
  std::uint8_t b[9] = {vaDate};
  PutLE<std::uint64_t>(b + 1, bits);
  Write(b, 9);
}

void TnxWriter::WriteIdent(const std::string& aIdent) {
  if (CompareText(aIdent, "False") == 0)
    WriteValue(vaFalse);
  else if (CompareText(aIdent, "True") == 0)
    WriteValue(vaTrue);
  else if (CompareText(aIdent, "Null") == 0)
    WriteValue(vaNull);
  else if (CompareText(aIdent, "nil") == 0)
    WriteValue(vaNil);
  else {
    std::size_t n = std::min<std::size_t>(aIdent.size(), 255);
    std::uint8_t b[2] = {vaIdent, static_cast<std::uint8_t>(n)};
    Write(b, 2);
    Write(aIdent.data(), static_cast<std::int64_t>(n));
  }
}

void TnxWriter::WriteAnsiString(const AnsiString& aString) {
  std::uint8_t b[5];
  if (aString.size() <= 255) {
    b[0] = vaString;
    b[1] = static_cast<std::uint8_t>(aString.size());
    Write(b, 2);
  } else {
    b[0] = vaLString;
    PutLE<std::int32_t>(b + 1, static_cast<std::int32_t>(aString.size()));
    Write(b, 5);
  }
  Write(aString.data(), static_cast<std::int64_t>(aString.size()));
}

void TnxWriter::WriteAnsiChar(char aChar) { WriteAnsiString(std::string(1, aChar)); }

void TnxWriter::WriteWideString(const std::string& aString) { WriteWideString(Utf8ToUtf16(aString)); }

void TnxWriter::WriteWideString(const WideString& aString) {
  std::uint8_t b[5] = {vaWString};
  PutLE<std::int32_t>(b + 1, static_cast<std::int32_t>(aString.size()));
  Write(b, 5);
  std::string bytes(aString.size() * 2, '\0');
  for (std::size_t i = 0; i < aString.size(); ++i) {
    bytes[2 * i] = static_cast<char>(aString[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(aString[i] >> 8);
  }
  Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TnxWriter::WriteBinary(const void* aValue, std::int32_t aSize) {
  std::uint8_t b[5] = {vaBinary};
  PutLE<std::int32_t>(b + 1, aSize);
  Write(b, 5);
  if (aSize > 0) Write(aValue, aSize);
}

void TnxWriter::WriteBytes(const TnxBytes& aBytes) {
  WriteBinary(aBytes.data(), static_cast<std::int32_t>(aBytes.size()));
}

void TnxWriter::WriteGuid(const TGUID& aValue) {
  std::uint8_t g[16];
  PutLE<std::uint32_t>(g, aValue.D1);
  PutLE<std::uint16_t>(g + 4, aValue.D2);
  PutLE<std::uint16_t>(g + 6, aValue.D3);
  std::memcpy(g + 8, aValue.D4.data(), 8);
  WriteBinary(g, 16);
}

void TnxWriter::WriteStrings(const std::vector<std::string>& aStrings) {
  WriteListBegin();
  for (auto& s : aStrings) WriteString(s);
  WriteListEnd();
}

void TnxWriter::WriteStrings(const TStringList& aStrings) {
  WriteListBegin();
  for (int i = 0; i < aStrings.Count(); ++i) WriteString(aStrings[i]);
  WriteListEnd();
}

void TnxWriter::WriteAnsiStrings(const std::vector<std::string>& aStrings) {
  WriteListBegin();
  for (auto& s : aStrings) WriteAnsiString(Utf8ToCp1250(s));
  WriteListEnd();
}

void TnxWriter::WriteWideStrings(const std::vector<std::string>& aStrings) {
  WriteListBegin();
  for (auto& s : aStrings) WriteWideString(s);
  WriteListEnd();
}

void TnxWriter::WriteVariant(const TVariant& aValue) {
  switch (aValue.VarType()) {
    case varEmpty: WriteValue(vaNil); break;
    case varNull: WriteValue(vaNull); break;
    case varShortInt: case varSmallint: case varInteger: case varByte: case varWord: case varLongWord:
    case varInt64:
      WriteInteger(aValue.AsInt64());
      break;
    case varUInt64:
      WriteInteger(static_cast<std::int64_t>(aValue.AsUInt64()));
      break;
    case varSingle: WriteSingle(static_cast<float>(aValue.AsDouble())); break;
    case varDouble: WriteFloat(aValue.AsDouble()); break;
    case varCurrency: WriteCurrency(aValue.AsCurrency()); break;
    case varDate: WriteDate(aValue.AsDateTime()); break;
    case varString: WriteString(aValue.AsString()); break;
    case varBoolean: WriteBoolean(aValue.AsBoolean()); break;
    case varDecimal:
      // No custom variant type streams itself here: the exact decimal goes as its
      // locale-independent text.
      WriteString(aValue.AsDecimal().Text());
      break;
    case varBytes:
      throw EWriteError(SWriteError);  // a variant array
    default:
      WriteString(VarToStr(aValue));
  }
}

// ---- TnxReader ----------------------------------------------------------------------------------

TnxReader::TnxReader(TStream& aStream) : FStream(&aStream) {}

TnxReader::~TnxReader() {
  // The stream then stands right behind the last value read.
  if (FBufEnd > FBufPos) {
    try {
      FStream->Seek(FBufPos - FBufEnd, soCurrent);
    } catch (...) {
    }
  }
}

void TnxReader::InvalidValue() { throw EReadError(SInvalidPropertyValue); }
void TnxReader::ReadError() { throw EReadError(SReadError); }

bool TnxReader::FillBuffer() {
  FBufPos = 0;
  FBufEnd = static_cast<int>(std::max<std::int64_t>(0, FStream->Read(FBuffer, nxStreamBufferSize)));
  return FBufEnd > 0;
}

std::int64_t TnxReader::Available() {
  std::int64_t rest = FStream->Size() - FStream->Position();
  return (FBufEnd - FBufPos) + std::max<std::int64_t>(0, rest);
}

std::int64_t TnxReader::CheckedLength(std::int64_t aLength, std::int64_t aUnit) {
  if (aLength < 0) InvalidValue();
  if (aLength > Available() / aUnit) ReadError();
  return aLength;
}

void TnxReader::Read(void* aBuffer, std::int64_t aCount) {
  auto* p = static_cast<std::uint8_t*>(aBuffer);
  while (aCount > 0) {
    if (FBufPos == FBufEnd && !FillBuffer()) ReadError();
    int n = static_cast<int>(std::min<std::int64_t>(aCount, FBufEnd - FBufPos));
    std::memcpy(p, FBuffer + FBufPos, static_cast<std::size_t>(n));
    FBufPos += n;
    p += n;
    aCount -= n;
  }
}

void TnxReader::Skip(std::int64_t aCount) {
  while (aCount > 0) {
    if (FBufPos == FBufEnd) {
      std::int64_t rest = FStream->Size() - FStream->Position();
      if (aCount > nxStreamBufferSize && rest >= aCount) {
        FStream->Seek(aCount, soCurrent);
        return;
      }
      if (!FillBuffer()) ReadError();
    }
    int n = static_cast<int>(std::min<std::int64_t>(aCount, FBufEnd - FBufPos));
    FBufPos += n;
    aCount -= n;
  }
}

TnxValueType TnxReader::ReadValue() {
  if (FBufPos == FBufEnd && !FillBuffer()) ReadError();
  return static_cast<TnxValueType>(FBuffer[FBufPos++]);
}

TnxValueType TnxReader::NextValue() {
  TnxValueType v = ReadValue();
  --FBufPos;
  return v;
}

std::int64_t TnxReader::Position() { return FStream->Position() - (FBufEnd - FBufPos); }

void TnxReader::SetPosition(std::int64_t aValue) {
  FStream->SetPosition(aValue);
  FBufPos = FBufEnd = 0;
}

void TnxReader::CheckValue(TnxValueType aValue) {
  TnxValueType v = ReadValue();
  if (v != aValue) {
    --FBufPos;
    SkipValue();
    InvalidValue();
  }
}

std::int64_t TnxReader::ReadLength32() {
  std::uint8_t b[4];
  Read(b, 4);
  return GetLE<std::int32_t>(b);
}

void TnxReader::SkipValue() {
  // Lists are skipped item by item with a depth count instead of recursion, so that a deeply
  // nested input cannot exhaust the stack.
  std::int64_t depth = 0;
  do {
    TnxValueType v = ReadValue();
    switch (v & 0x7F) {
      case vaNull:
        if (depth > 0) --depth;
        break;
      case vaList:
        ++depth;
        break;
      case vaInt8: Skip(1); break;
      case vaInt16: Skip(2); break;
      case vaInt32: case vaSingle: Skip(4); break;
      case vaExtended: Skip(10); break;
      case vaCurrency: case vaDate: case vaInt64: case vaDouble: Skip(8); break;
      case vaString: case vaIdent: {
        std::uint8_t n;
        Read(&n, 1);
        Skip(n);
        break;
      }
      case vaBinary: case vaLString: case vaUTF8String:
        Skip(CheckedLength(ReadLength32()));
        break;
      case vaWString:
        Skip(CheckedLength(ReadLength32(), 2) * 2);
        break;
      case vaFalse: case vaTrue: case vaNil:
        break;
      case vaSet: {
        // Names until an empty one.
        for (;;) {
          std::uint8_t n;
          Read(&n, 1);
          if (n == 0) break;
          Skip(n);
        }
        break;
      }
      case vaCollection:
        // Items of property lists; the engine never writes them.
        ++depth;
        break;
      default:
        InvalidValue();
    }
  } while (depth > 0);
}

std::int32_t TnxReader::ReadInteger() {
  std::uint8_t b[4];
  switch (ReadValue()) {
    case vaInt8: Read(b, 1); return static_cast<std::int8_t>(b[0]);
    case vaInt16: Read(b, 2); return GetLE<std::int16_t>(b);
    case vaInt32: Read(b, 4); return GetLE<std::int32_t>(b);
    default:
      --FBufPos;
      SkipValue();
      InvalidValue();
  }
}

std::int64_t TnxReader::ReadInt64() {
  if (NextValue() == vaInt64) {
    ReadValue();
    std::uint8_t b[8];
    Read(b, 8);
    return GetLE<std::int64_t>(b);
  }
  return ReadInteger();
}

bool TnxReader::ReadBoolean() {
  TnxValueType v = ReadValue();
  if (v == vaTrue) return true;
  if (v == vaFalse) return false;
  --FBufPos;
  SkipValue();
  InvalidValue();
}

std::string TnxReader::ReadString() {
  TnxValueType v = ReadValue();
  switch (v) {
    case vaString: case vaLString: {
      std::int64_t n;
      if (v == vaString) {
        std::uint8_t b;
        Read(&b, 1);
        n = b;
      } else {
        n = CheckedLength(ReadLength32());
      }
      std::string bytes(static_cast<std::size_t>(n), '\0');
      Read(bytes.data(), n);
      return Cp1250ToUtf8(bytes);
    }
    case vaWString: {
      std::int64_t n = CheckedLength(ReadLength32(), 2);
      std::string bytes(static_cast<std::size_t>(n * 2), '\0');
      Read(bytes.data(), n * 2);
      return Utf16LEToUtf8(bytes);
    }
    case vaUTF8String: {
      std::int64_t n = CheckedLength(ReadLength32());
      std::string bytes(static_cast<std::size_t>(n), '\0');
      Read(bytes.data(), n);
      // Stored text is decoded, never passed on malformed.
      return IsValidUtf8(bytes) ? bytes : Utf16ToUtf8(Utf8ToUtf16(bytes));
    }
    default:
      --FBufPos;
      SkipValue();
      InvalidValue();
  }
}

WideString TnxReader::ReadWideStringUtf16() { return Utf8ToUtf16(ReadString()); }

char32_t TnxReader::ReadChar() {
  std::string s = ReadString();
  if (s.empty() || Utf8Length(s) != 1) InvalidValue();
  std::size_t pos = 0;
  return Utf8Next(s, pos);
}

TExtended10 TnxReader::ReadFloatRaw() {
  if (NextValue() == vaExtended) {
    ReadValue();
    TExtended10 e;
    Read(e.data(), 10);
    return e;
  }
  return DoubleToExtended(ReadDouble());
}

double TnxReader::ReadFloat() {
  if (NextValue() == vaExtended) return ExtendedToDouble(ReadFloatRaw());
  return ReadDouble();
}

double TnxReader::ReadDouble() {
  if (NextValue() == vaDouble) {
    ReadValue();
    std::uint8_t b[8];
    Read(b, 8);
    std::uint64_t bits = GetLE<std::uint64_t>(b);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  return static_cast<double>(ReadInt64());
}

static float ReadSingleBits(const std::uint8_t* b) {
  std::uint32_t bits = GetLE<std::uint32_t>(b);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

float TnxReader::ReadSingle() {
  if (NextValue() == vaSingle) {
    ReadValue();
    std::uint8_t b[4];
    Read(b, 4);
    return ReadSingleBits(b);
  }
  return static_cast<float>(ReadInt64());
}

Currency TnxReader::ReadCurrency() {
  if (NextValue() == vaCurrency) {
    ReadValue();
    std::uint8_t b[8];
    Read(b, 8);
    return GetLE<std::int64_t>(b);
  }
  std::int64_t v = ReadInt64();
  if (v > INT64_MAX / 10000 || v < INT64_MIN / 10000) InvalidValue();
  return v * 10000;
}

TDateTime TnxReader::ReadDate() {
  if (NextValue() == vaDate) {
    ReadValue();
    std::uint8_t b[8];
    Read(b, 8);
    std::uint64_t bits = GetLE<std::uint64_t>(b);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  return static_cast<double>(ReadInt64());
}

std::string TnxReader::ReadIdent() {
  TnxValueType v = ReadValue();
  switch (v & 0x7F) {
    case vaIdent: {
      std::uint8_t n;
      Read(&n, 1);
      std::string s(n, '\0');
      Read(s.data(), n);
      return IsValidUtf8(s) ? s : Utf16ToUtf8(Utf8ToUtf16(s));
    }
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default:
      --FBufPos;
      SkipValue();
      InvalidValue();
  }
}

TVariant TnxReader::ReadVariant() {
  TnxValueType v = static_cast<TnxValueType>(NextValue() & 0x7F);
  switch (v) {
    case vaNull: ReadValue(); return TVariant::Null();
    case vaNil: ReadValue(); return TVariant();
    case vaInt8: return TVariant(static_cast<signed char>(ReadInteger()));
    case vaInt16: return TVariant(static_cast<short>(ReadInteger()));
    case vaInt32: return TVariant(static_cast<int>(ReadInteger()));
    case vaInt64: return TVariant(static_cast<long long>(ReadInt64()));
    case vaExtended: {
      ReadValue();
      TExtended10 e;
      Read(e.data(), 10);
      return TVariant(ExtendedToDouble(e));
    }
    case vaSingle: return TVariant(static_cast<double>(ReadSingle()));
    case vaDouble: return TVariant(ReadDouble());
    case vaCurrency: return TVariant::FromCurrency(ReadCurrency());
    case vaDate: return TVariant::FromDate(ReadDate());
    case vaString: case vaLString: case vaWString: case vaUTF8String: {
      ReadValue();
      --FBufPos;
      return TVariant(ReadString());
    }
    case vaFalse: case vaTrue: ReadValue(); return TVariant(v == vaTrue);
    default:
      // Custom variant types (tag 10) have no registered reader in the engine.
      SkipValue();
      ReadError();
  }
}

char TnxReader::ReadAnsiChar() {
  AnsiString s = ReadAnsiString();
  if (s.size() != 1) InvalidValue();
  return s[0];
}

AnsiString TnxReader::ReadAnsiString() {
  TnxValueType v = ReadValue();
  std::int64_t n;
  if (v == vaString) {
    std::uint8_t b;
    Read(&b, 1);
    n = b;
  } else if (v == vaLString) {
    n = CheckedLength(ReadLength32());
  } else {
    --FBufPos;
    return Utf8ToCp1250(ReadString());
  }
  std::string bytes(static_cast<std::size_t>(n), '\0');
  Read(bytes.data(), n);
  return bytes;
}

void TnxReader::ReadBinary(void* aValue, std::int32_t aSize) {
  CheckValue(vaBinary);
  std::int64_t n = ReadLength32();
  if (n != aSize) {
    // The data stays unread behind the length.
    InvalidValue();
  }
  Read(aValue, aSize);
}

TnxBytes TnxReader::ReadBytes() {
  CheckValue(vaBinary);
  std::int64_t n = ReadLength32();
  if (n <= 0) return {};
  CheckedLength(n);
  TnxBytes r(static_cast<std::size_t>(n));
  Read(r.data(), n);
  return r;
}

TGUID TnxReader::ReadGuid() {
  std::uint8_t g[16];
  ReadBinary(g, 16);
  TGUID r;
  r.D1 = GetLE<std::uint32_t>(g);
  r.D2 = GetLE<std::uint16_t>(g + 4);
  r.D3 = GetLE<std::uint16_t>(g + 6);
  std::memcpy(r.D4.data(), g + 8, 8);
  return r;
}

std::vector<std::string> TnxReader::ReadStrings() {
  std::vector<std::string> r;
  ReadListBegin();
  while (!EndOfList()) r.push_back(ReadString());
  ReadListEnd();
  return r;
}

void TnxReader::ReadStrings(TStringList& aStrings) {
  aStrings.BeginUpdate();
  struct End {
    TStringList& L;
    ~End() { L.EndUpdate(); }
  } end{aStrings};
  aStrings.Clear();
  ReadListBegin();
  while (!EndOfList()) aStrings.Add(ReadString());
  ReadListEnd();
}

// ---- Request and reply --------------------------------------------------------------------------

TnxReplyReader::TnxReplyReader(std::unique_ptr<TStream> aStream)
    : TnxReader(*aStream), FOwnedStream(std::move(aStream)) {}

TnxReplyReader::~TnxReplyReader() = default;

TnxRequestStreamHolder::TnxRequestStreamHolder() : FRequestStream(std::make_unique<TnxMemoryStream>(-1)) {}

TnxRequestWriter::TnxRequestWriter(TnxProcessStreamedRequest aCallback)
    : TnxWriter(*FRequestStream), FCallback(std::move(aCallback)) {}

TnxRequestWriter::~TnxRequestWriter() = default;

TnxReplyReader& TnxRequestWriter::Request(std::uint32_t aMsgID, TnxErrorCode& aResult) {
  FlushBuffer();
  FReply.reset();
  std::unique_ptr<TStream> reply = std::make_unique<TnxMemoryStream>(-1);
  FRequestStream->SetPosition(0);
  aResult = FCallback(aMsgID, *FRequestStream, &reply);
  if (!reply) reply = std::make_unique<TnxMemoryStream>(-1);
  reply->SetPosition(0);
  FReply = std::make_unique<TnxReplyReader>(std::move(reply));
  return *FReply;
}

TnxErrorCode TnxRequestWriter::RequestNoReply(std::uint32_t aMsgID) {
  FlushBuffer();
  FRequestStream->SetPosition(0);
  return FCallback(aMsgID, *FRequestStream, nullptr);
}

TnxErrorCode TnxRequestWriter::RequestIntoStream(std::uint32_t aMsgID, std::unique_ptr<TStream>& aStream) {
  FlushBuffer();
  FRequestStream->SetPosition(0);
  return FCallback(aMsgID, *FRequestStream, &aStream);
}

}  // namespace korvi
