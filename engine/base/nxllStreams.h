#pragma once
// The typed value stream: every value is a one-byte tag followed by its payload (little-endian).
// Dictionaries, descriptors, settings, exception data and remote bodies are written in it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllTypes.h"
#include "rtl/DateTime.h"
#include "rtl/Stream.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"

namespace korvi {

// The tags of the typed value stream.
enum TnxValueType : std::uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

constexpr int nxStreamBufferSize = 4096;

class TnxWriter {
public:
  explicit TnxWriter(TStream& aStream);
  virtual ~TnxWriter();
  TnxWriter(const TnxWriter&) = delete;
  TnxWriter& operator=(const TnxWriter&) = delete;

  void Write(const void* aBuffer, std::int64_t aCount);
  void WriteValue(TnxValueType aValue);
  void FlushBuffer();
  // Flushed position in the underlying stream plus the bytes still buffered.
  std::int64_t Position();

  void WriteInteger(std::int32_t aValue);
  void WriteInteger(std::int64_t aValue);
  void WriteBoolean(bool aValue);
  // UTF-8 text: short 8-bit forms for ASCII, UTF-8 when it is shorter than UTF-16, else UTF-16.
  void WriteString(const std::string& aValue);
  void WriteChar(char32_t aValue);
  void WriteWideChar(char32_t aValue) { WriteChar(aValue); }
  void WriteFloat(double aValue);  // the 10-byte extended form
  void WriteFloat(const TExtended10& aValue);
  void WriteSingle(float aValue);
  void WriteDouble(double aValue);
  void WriteCurrency(Currency aValue);
  void WriteDate(TDateTime aValue);
  void WriteIdent(const std::string& aIdent);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WriteVariant(const TVariant& aValue);

  void WriteAnsiString(const AnsiString& aString);
  void WriteAnsiChar(char aChar);
  void WriteWideString(const std::string& aString);
  void WriteWideString(const WideString& aString);
  void WriteBinary(const void* aValue, std::int32_t aSize);
  void WriteBytes(const TnxBytes& aBytes);
  void WriteGuid(const TGUID& aValue);
  void WriteStrings(const std::vector<std::string>& aStrings);
  void WriteStrings(const TStringList& aStrings);
  void WriteAnsiStrings(const std::vector<std::string>& aStrings);
  void WriteWideStrings(const std::vector<std::string>& aStrings);
  TnxWriter& TheWriter() { return *this; }

protected:
  TStream* FStream;

private:
  std::uint8_t FBuffer[nxStreamBufferSize];
  int FBufPos = 0;
};

class TnxReader {
public:
  explicit TnxReader(TStream& aStream);
  virtual ~TnxReader();
  TnxReader(const TnxReader&) = delete;
  TnxReader& operator=(const TnxReader&) = delete;

  void Read(void* aBuffer, std::int64_t aCount);
  TnxValueType ReadValue();
  TnxValueType NextValue();
  bool EndOfList() { return NextValue() == vaNull; }
  void CheckValue(TnxValueType aValue);
  // Skips the value that starts at the current position (its tag included).
  void SkipValue();
  std::int64_t Position();
  void SetPosition(std::int64_t aValue);

  std::int32_t ReadInteger();
  std::int64_t ReadInt64();
  bool ReadBoolean();
  std::string ReadString();
  std::string ReadWideString() { return ReadString(); }
  WideString ReadWideStringUtf16();
  char32_t ReadChar();
  char32_t ReadWideChar() { return ReadChar(); }
  double ReadFloat();
  TExtended10 ReadFloatRaw();
  double ReadDouble();
  float ReadSingle();
  Currency ReadCurrency();
  TDateTime ReadDate();
  std::string ReadIdent();
  TVariant ReadVariant();
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }

  char ReadAnsiChar();
  AnsiString ReadAnsiString();
  void ReadBinary(void* aValue, std::int32_t aSize);
  TnxBytes ReadBytes();
  TGUID ReadGuid();
  std::vector<std::string> ReadStrings();
  void ReadStrings(TStringList& aStrings);
  TnxReader& TheReader() { return *this; }

  // Bytes the reader can still give: its buffer and the rest of the stream.
  std::int64_t Available();

protected:
  TStream* FStream;

private:
  [[noreturn]] static void InvalidValue();
  [[noreturn]] static void ReadError();
  bool FillBuffer();
  // A length read from the stream: refused when negative or beyond what the input can hold.
  std::int64_t CheckedLength(std::int64_t aLength, std::int64_t aUnit = 1);
  void Skip(std::int64_t aCount);
  std::int64_t ReadLength32();

  std::uint8_t FBuffer[nxStreamBufferSize];
  int FBufPos = 0;
  int FBufEnd = 0;
};

// Request and reply of the in-process and remote server objects.
using TnxProcessStreamedRequest =
    std::function<TnxErrorCode(std::uint32_t aMsgID, TStream& aRequestStream, std::unique_ptr<TStream>* aReplyStream)>;

class TnxReplyReader : public TnxReader {
public:
  explicit TnxReplyReader(std::unique_ptr<TStream> aStream);
  ~TnxReplyReader() override;

private:
  std::unique_ptr<TStream> FOwnedStream;
};

// Holds the request stream so that it exists before the writer over it.
struct TnxRequestStreamHolder {
  std::unique_ptr<TnxMemoryStream> FRequestStream;
  TnxRequestStreamHolder();
};

class TnxRequestWriter : private TnxRequestStreamHolder, public TnxWriter {
public:
  explicit TnxRequestWriter(TnxProcessStreamedRequest aCallback);
  ~TnxRequestWriter() override;

  TnxReplyReader& Request(std::uint32_t aMsgID, TnxErrorCode& aResult);
  TnxErrorCode RequestNoReply(std::uint32_t aMsgID);
  TnxErrorCode RequestIntoStream(std::uint32_t aMsgID, std::unique_ptr<TStream>& aStream);
  // Hands the last reply reader (and its stream) to the caller.
  std::unique_ptr<TnxReplyReader> ReleaseReply() { return std::move(FReply); }
  TnxMemoryStream& RequestStream() { return *FRequestStream; }

private:
  TnxProcessStreamedRequest FCallback;
  std::unique_ptr<TnxReplyReader> FReply;
};

}  // namespace korvi
