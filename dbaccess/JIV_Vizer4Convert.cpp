// The engine back end's record conversion: the caller's record buffers against the engine's
// records, field by field, and the batch read stream read into record buffers.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/R_Common.h"
#include "dbaccess/JIV_Vizer4Engine.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

// The steps of a table's fields, worked out once from the dictionary and the field list.
struct TVizerFieldPlan {
  // One field's conversion with what the dictionary says of it looked up once, for a record or
  // for a whole batch: a look-up per field and record was a visible part of a batch read.
  struct TStep {
    TjivFieldType Type;
    std::int32_t Phy;       // the engine's field number
    std::int32_t Offset;    // the value's place in the engine record
    std::int32_t Length;    // its room there
    std::int32_t NullByte;  // the null flag's byte in the engine record
    std::uint8_t NullMask;
    std::int32_t LogOffset;
    std::int32_t LogSize;
    std::uint16_t DataSize;  // the field's declared size (texts: characters)
    // 1, 2, 4 or 8: a number of that width in both records, copied as it stands; 0: the general way.
    std::uint8_t Copy;
    // A text the engine keeps ended by a zero byte (the SQL's VARCHAR) instead of after a length
    // byte (the layer's own text fields).
    bool ZeroTerminated;
    std::int32_t Field;  // the field's place in the field list
  };
  std::vector<TStep> Steps;
  // The fields a reader of only some of them leaves out: emptied in each record, not read.
  std::vector<TStep> Blank;
  // The steps arranged for a batch read, worked out at the plan's first batch: made for every
  // batch, they cost a read of a few records more than the records' own fields.
  struct TBatchSteps;
  const TBatchSteps& BatchSteps() const;

private:
  mutable std::once_flag FBatchOnce;
  mutable std::unique_ptr<const TBatchSteps> FBatch;
};

namespace {

constexpr double kDayOffset = 693594.0;  // engine day numbers count from 1.1.0001
constexpr double kMsPerDay = 86400000.0;

std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A memory stream holding the bytes, positioned at its start. Made without the reference table:
// its writer holds the table.
Ref<IStream> BytesStream(const void* Data, std::size_t Size) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (Size > 0) s->GetStream()->WriteBuffer(Data, static_cast<std::int64_t>(Size));
  s->SetPosition(0);
  return s;
}

// Every byte of a stream, whatever its position (the position is kept).
std::string StreamBytes(const Ref<IStream>& S) {
  std::string bytes;
  if (!S) return bytes;
  TIStreamAdapter in(S);
  const std::int64_t pos = in.Position();
  in.SetPosition(0);
  bytes.resize(static_cast<std::size_t>(in.Size()));
  if (!bytes.empty()) in.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  in.SetPosition(pos);
  return bytes;
}

// The first Count UTF-16 units of a text, never cutting a surrogate pair in two.
std::u16string FirstUnits(std::u16string Text, std::size_t Count) {
  if (Text.size() <= Count) return Text;
  if (Count > 0 && Text[Count - 1] >= 0xD800 && Text[Count - 1] <= 0xDBFF) --Count;
  Text.resize(Count);
  return Text;
}

// The Windows-1250 bytes of the first Limit characters of a UTF-8 text written to Out, ended
// before the first zero byte when StopAtZero; gives the number of bytes written.
std::size_t Cp1250Into(std::string_view Text, std::size_t Limit, std::uint8_t* Out, bool StopAtZero) {
  std::size_t n = Utf8ToCp1250Into(Text, Limit, Out);
  if (StopAtZero) {
    const void* zero = n > 0 ? std::memchr(Out, 0, n) : nullptr;
    if (zero) n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - Out);
  }
  return n;
}

using TFieldStep = TVizerFieldPlan::TStep;

// The number types whose bytes the layer's buffer and the engine record share.
bool CopiedAsItStands(TjivFieldType T) {
  switch (T) {
    case jivAutoInc: case jivBoolean: case jivByte: case jivWord16: case jivWord32: case jivInt8:
    case jivInt16: case jivInt32: case jivInt64: case jivSingle: case jivDouble: case jivExtended:
    case jivByteArray: case jivUniChar:
      return true;
    default:
      return false;
  }
}

// Raises std::out_of_range for a field the dictionary does not have (reported as a mapping error).
std::vector<TFieldStep> FieldSteps(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos) {
  std::vector<TFieldStep> steps;
  steps.reserve(Infos.size());
  for (std::size_t at = 0; at < Infos.size(); ++at) {
    const TjivFieldInfo& f = Infos[at];
    if (f.Ignore || f.PhyIndex < 0 || f.LogOffset < 0) continue;
    const TnxFieldDescriptor* fd = Fields->FieldDescriptor(f.PhyIndex);
    TFieldStep s;
    s.Type = f.Def.DataType;
    s.Phy = f.PhyIndex;
    s.Offset = fd->Offset();
    s.Length = fd->Length();
    s.NullByte = Fields->NullFlagByte(f.PhyIndex);
    s.NullMask = TnxFieldsDescriptor::NullFlagMask(f.PhyIndex);
    s.LogOffset = f.LogOffset;
    s.LogSize = f.LogSize;
    s.DataSize = f.Def.DataSize;
    s.ZeroTerminated = fd->FieldType() == nxtNullString;
    s.Field = static_cast<std::int32_t>(at);
    // A Boolean is made 0 or 1 on the way in: the general way.
    const bool plain = CopiedAsItStands(s.Type) && s.Type != jivBoolean;
    // Bytes and words too: a history of events has as many of them as of whole numbers, and the
    // general way's library calls for one byte cost more than the byte's copy.
    const bool width = s.Length == 1 || s.Length == 2 || s.Length == 4 || s.Length == 8;
    s.Copy = plain && s.LogSize == s.Length && width ? static_cast<std::uint8_t>(s.Length) : 0;
    steps.push_back(s);
  }
  return steps;
}

// Text is the caller's scratch text, kept over a whole batch.
void ReadOne(const TFieldStep& F, const std::uint8_t* PhyRec, std::uint8_t* Out, const TVizerBlobStreams* Blobs,
             TjivRefHold& Hold, std::string& Text) {
  const TjivFieldType t = F.Type;
  const bool isNull = (PhyRec[F.NullByte] & F.NullMask) != 0;
  const std::uint8_t* v = PhyRec + F.Offset;
  switch (t) {
    case jivAutoInc: case jivBoolean: case jivByte: case jivWord16: case jivWord32: case jivInt8:
    case jivInt16: case jivInt32: case jivInt64: case jivSingle: case jivDouble: case jivExtended:
    case jivByteArray: case jivUniChar: {
      const std::size_t n = static_cast<std::size_t>(std::min(F.LogSize, F.Length));
      // The usual widths as fixed copies: a library call per field was a visible part of a
      // batch read.
      if (F.LogSize == 1 && n == 1) {
        Out[0] = isNull ? 0 : v[0];
      } else if (F.LogSize == 4 && n == 4) {
        std::uint32_t w = 0;
        if (!isNull) std::memcpy(&w, v, 4);
        std::memcpy(Out, &w, 4);
      } else if (F.LogSize == 8 && n == 8) {
        std::uint64_t w = 0;
        if (!isNull) std::memcpy(&w, v, 8);
        std::memcpy(Out, &w, 8);
      } else {
        std::memset(Out, 0, static_cast<std::size_t>(F.LogSize));
        if (!isNull) std::memcpy(Out, v, n);
      }
      break;
    }
    case jivAnsiChar: {
      std::uint16_t unit = 0;
      if (!isNull && v[0] != 0) unit = static_cast<std::uint16_t>(Cp1250ToCodePoint(v[0]));
      Out[0] = static_cast<std::uint8_t>(unit);
      Out[1] = static_cast<std::uint8_t>(unit >> 8);
      break;
    }
    case jivDate: {
      double d = 0;
      if (!isNull) d = static_cast<double>(static_cast<std::int32_t>(GetU32(v))) - kDayOffset;
      std::memcpy(Out, &d, 8);
      break;
    }
    case jivTime: {
      double d = 0;
      if (!isNull) d = static_cast<double>(GetU32(v)) / kMsPerDay;
      std::memcpy(Out, &d, 8);
      break;
    }
    case jivDateTime: {
      double d = 0;
      if (!isNull) {
        double ms = 0;
        std::memcpy(&ms, v, 8);
        d = ms / kMsPerDay - kDayOffset;
      }
      std::memcpy(Out, &d, 8);
      break;
    }
    case jivUniString: {
      // Read for every record of a batch: the text is made in the batch's one buffer, the
      // leading ASCII (most texts, whole) without the general conversion.
      std::string& text = Text;
      text.clear();
      if (!isNull) {
        const std::size_t units = static_cast<std::size_t>(F.Length / 2);
        // The ASCII run is gathered in a local buffer and appended in pieces: a push_back per
        // character was the largest single cost of reading a batch.
        std::size_t i = 0;
        char ascii[128];
        std::size_t n = 0;
        // Four units at a time while all four are ASCII and none ends the text.
        for (; i + 4 <= units; i += 4) {
          std::uint64_t w;
          std::memcpy(&w, v + 2 * i, 8);
          if ((w & 0xFF80FF80FF80FF80ull) != 0) break;
          if (((w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull) != 0) break;  // a zero unit
          ascii[n] = static_cast<char>(w);
          ascii[n + 1] = static_cast<char>(w >> 16);
          ascii[n + 2] = static_cast<char>(w >> 32);
          ascii[n + 3] = static_cast<char>(w >> 48);
          n += 4;
          // Emptied as soon as it is full (its size is a multiple of four), so that the unit by
          // unit loop below always finds room.
          if (n == sizeof ascii) {
            text.append(ascii, n);
            n = 0;
          }
        }
        for (; i < units; ++i) {
          const char16_t c = static_cast<char16_t>(v[2 * i] | v[2 * i + 1] << 8);
          if (c == 0 || c >= 0x80) break;
          ascii[n++] = static_cast<char>(c);
          if (n == sizeof ascii) {
            text.append(ascii, n);
            n = 0;
          }
        }
        if (text.empty() && (i == units || (v[2 * i] | v[2 * i + 1]) == 0)) {
          // All ASCII and within the local buffer (most texts): straight into the slot.
          Hold.SetText(Out, std::string_view(ascii, n));
          break;
        }
        text.append(ascii, n);
        if (i < units && (v[2 * i] | v[2 * i + 1]) != 0) {
          // From the first other unit on (an ASCII unit is never half of a pair).
          std::u16string rest;
          for (; i < units; ++i) {
            const char16_t c = static_cast<char16_t>(v[2 * i] | v[2 * i + 1] << 8);
            if (c == 0) break;
            rest.push_back(c);
          }
          text += Utf16ToUtf8(rest);
        }
      }
      Hold.SetText(Out, text);
      break;
    }
    case jivAnsiString: {
      std::string_view stored;
      if (!isNull && F.ZeroTerminated) {
        const char* c = reinterpret_cast<const char*>(v);
        std::size_t len = ::strnlen(c, static_cast<std::size_t>(std::max(0, F.Length)));
        if (F.DataSize > 0) len = std::min<std::size_t>(len, F.DataSize);
        stored = std::string_view(c, len);
      } else if (!isNull) {
        std::size_t len = std::min<std::size_t>(v[0], static_cast<std::size_t>(std::max(0, F.Length - 1)));
        if (F.DataSize > 0) len = std::min<std::size_t>(len, F.DataSize);
        stored = std::string_view(reinterpret_cast<const char*>(v + 1), len);
      }
      // ASCII is the same in both code pages: such a text (most, and every empty one) goes into
      // the slot as it stands, without a converted copy made for every record.
      const bool ascii = std::all_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      if (ascii) {
        Hold.SetText(Out, stored);
      } else {
        Text = Cp1250ToUtf8(stored);
        Hold.SetText(Out, Text);
      }
      break;
    }
    case jivBlob: case jivPicture: {
      Ref<IStream> s;
      if (Blobs && static_cast<std::size_t>(F.Phy) < Blobs->size()) s = (*Blobs)[F.Phy];
      Hold.SetStream(Out, s);
      break;
    }
    case jivUniText: case jivAnsiText: {
      std::string text;
      if (Blobs && static_cast<std::size_t>(F.Phy) < Blobs->size() && (*Blobs)[F.Phy]) {
        const std::string bytes = StreamBytes((*Blobs)[F.Phy]);
        if (t == jivUniText) text = Utf16LEToUtf8(std::string_view(bytes.data(), bytes.size() & ~std::size_t(1)));
        else text = Cp1250ToUtf8(bytes);
      }
      Hold.SetText(Out, text);
      break;
    }
    default:
      break;
  }
}

void WriteOne(const TFieldStep& F, const std::uint8_t* In, std::uint8_t* PhyRec, TVizerBlobStreams* Blobs,
              TjivRefHold& Hold) {
  const TjivFieldType t = F.Type;
  const std::size_t len = static_cast<std::size_t>(F.Length);
  // The value is written straight into its room in the engine record and the rest of the room is
  // zeroed: a zeroed scratch value per field, copied in afterwards, was a second pass over every
  // field of every record of a batch.
  std::uint8_t* const dst = PhyRec + F.Offset;
  // As the dictionary's own field setters: a value clears the null flag, a null sets it and
  // zeroes the room. `used` bytes of the room hold the value.
  auto present = [&](std::size_t used) {
    PhyRec[F.NullByte] = static_cast<std::uint8_t>(PhyRec[F.NullByte] & ~F.NullMask);
    if (used < len) std::memset(dst + used, 0, len - used);
  };
  auto putNull = [&] {
    PhyRec[F.NullByte] = static_cast<std::uint8_t>(PhyRec[F.NullByte] | F.NullMask);
    std::memset(dst, 0, len);
  };
  switch (t) {
    case jivAutoInc: case jivBoolean: case jivByte: case jivWord16: case jivWord32: case jivInt8:
    case jivInt16: case jivInt32: case jivInt64: case jivSingle: case jivDouble: case jivExtended:
    case jivByteArray: case jivUniChar: {
      const std::size_t n = std::min(len, static_cast<std::size_t>(F.LogSize));
      // The usual widths as fixed copies, as the reader has them.
      if (n == 4) std::memcpy(dst, In, 4);
      else if (n == 8) std::memcpy(dst, In, 8);
      else std::memcpy(dst, In, n);
      if (t == jivBoolean && n > 0) dst[0] = dst[0] ? 1 : 0;
      present(n);
      break;
    }
    case jivAnsiChar: {
      const char32_t cp = static_cast<char32_t>(In[0] | In[1] << 8);
      const int b = cp == 0 ? 0 : CodePointToCp1250(cp);
      if (len > 0) dst[0] = static_cast<std::uint8_t>(b < 0 ? '?' : b);
      present(1);
      break;
    }
    case jivDate: {
      double d = 0;
      std::memcpy(&d, In, 8);
      if (d == 0.0) {
        putNull();
      } else {
        const auto day = static_cast<std::int32_t>(std::trunc(d + kDayOffset));
        std::memcpy(dst, &day, std::min<std::size_t>(len, 4));
        present(4);
      }
      break;
    }
    case jivTime: {
      double d = 0;
      std::memcpy(&d, In, 8);
      // Rounded to the millisecond: a time made of hours, minutes and seconds is seldom exact in
      // binary and must not lose a millisecond on the way in.
      const double ms = std::round(std::fmod(std::fabs(d), 1.0) * kMsPerDay);
      const auto v = static_cast<std::uint32_t>(std::min(ms, kMsPerDay - 1));
      std::memcpy(dst, &v, std::min<std::size_t>(len, 4));
      present(4);
      break;
    }
    case jivDateTime: {
      double d = 0;
      std::memcpy(&d, In, 8);
      if (d == 0.0) {
        putNull();
      } else {
        const double ms = (d + kDayOffset) * kMsPerDay;
        std::memcpy(dst, &ms, std::min<std::size_t>(len, 8));
        present(8);
      }
      break;
    }
    case jivUniString: {
      const std::size_t room = len / 2 > 0 ? len / 2 - 1 : 0;
      const std::size_t limit = F.DataSize > 0 ? std::min<std::size_t>(F.DataSize, room) : room;
      const std::string_view utf8 = Hold.Text(In);
      // Written for every record of a batch: ASCII (most texts) goes unit by unit without the
      // general conversion and its two copies.
      std::size_t i = 0;
      const std::size_t n = std::min(utf8.size(), limit);
      for (; i < n && static_cast<unsigned char>(utf8[i]) < 0x80; ++i) {
        dst[2 * i] = static_cast<std::uint8_t>(utf8[i]);
        dst[2 * i + 1] = 0;
      }
      if (i < n) {
        const std::u16string text = FirstUnits(Utf8ToUtf16(utf8), limit);
        for (i = 0; i < text.size(); ++i) {
          dst[2 * i] = static_cast<std::uint8_t>(text[i]);
          dst[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
        }
      }
      present(2 * i);
      break;
    }
    case jivAnsiString: {
      if (len == 0) {
        present(0);
        break;
      }
      const std::size_t room = F.ZeroTerminated ? len - 1 : std::min<std::size_t>(255, len - 1);
      const std::size_t limit = F.DataSize > 0 ? std::min<std::size_t>(F.DataSize, room) : room;
      const std::string_view text = Hold.Text(In);
      // Written for every field of every record, of a batch and of each key searched for: the
      // text's first characters up to the limit go straight into the room as their
      // Windows-1250 bytes, one a character, without the converted copy of the text (a Czech
      // letter in a name was a copy made and freed for each record).
      if (F.ZeroTerminated) {
        // A zero byte ends the text: one inside it would cut it short.
        const std::size_t n = Cp1250Into(text, limit, dst, true);
        present(n);
        break;
      }
      const std::size_t n = Cp1250Into(text, limit, dst + 1, false);
      dst[0] = static_cast<std::uint8_t>(n);
      present(1 + n);
      break;
    }
    case jivBlob: case jivPicture:
      if (Blobs) (*Blobs)[F.Phy] = Hold.Stream(In);
      break;
    case jivUniText: case jivAnsiText:
      if (Blobs) {
        const std::string_view text = Hold.Text(In);
        if (text.empty()) {
          (*Blobs)[F.Phy] = nullptr;
        } else {
          const std::string bytes = t == jivUniText ? Utf8ToUtf16LE(text) : Utf8ToCp1250(text);
          (*Blobs)[F.Phy] = BytesStream(bytes.data(), bytes.size());
        }
      }
      break;
    default:
      break;
  }
}

// A field of a batch: the plain numbers are copied here, in the loop over the records, and only
// the rest takes the call and the switch (four million calls for a million records of four
// fields were a tenth of reading them).
inline void ReadField(const TFieldStep& F, const std::uint8_t* PhyRec, std::uint8_t* Out,
                      const TVizerBlobStreams* Blobs, TjivRefHold& Hold, std::string& Text) {
  if (F.Copy == 0) {
    ReadOne(F, PhyRec, Out, Blobs, Hold, Text);
    return;
  }
  const bool isNull = (PhyRec[F.NullByte] & F.NullMask) != 0;
  switch (F.Copy) {
    case 1:
      Out[0] = isNull ? 0 : PhyRec[F.Offset];
      break;
    case 2: {
      std::uint16_t w = 0;
      if (!isNull) std::memcpy(&w, PhyRec + F.Offset, 2);
      std::memcpy(Out, &w, 2);
      break;
    }
    case 4: {
      std::uint32_t w = 0;
      if (!isNull) std::memcpy(&w, PhyRec + F.Offset, 4);
      std::memcpy(Out, &w, 4);
      break;
    }
    default: {
      std::uint64_t w = 0;
      if (!isNull) std::memcpy(&w, PhyRec + F.Offset, 8);
      std::memcpy(Out, &w, 8);
      break;
    }
  }
}

inline void WriteField(const TFieldStep& F, const std::uint8_t* In, std::uint8_t* PhyRec, TVizerBlobStreams* Blobs,
                       TjivRefHold& Hold) {
  if (F.Copy == 0) {
    WriteOne(F, In, PhyRec, Blobs, Hold);
    return;
  }
  PhyRec[F.NullByte] = static_cast<std::uint8_t>(PhyRec[F.NullByte] & ~F.NullMask);
  switch (F.Copy) {
    case 1: PhyRec[F.Offset] = In[0]; break;
    case 2: std::memcpy(PhyRec + F.Offset, In, 2); break;
    case 4: std::memcpy(PhyRec + F.Offset, In, 4); break;
    default: std::memcpy(PhyRec + F.Offset, In, 8); break;
  }
}

}  // namespace

bool VizerFieldTypeOf(TnxFieldType EngineType, TjivFieldType& Type) {
  switch (EngineType) {
    case nxtBoolean: Type = jivBoolean; return true;
    case nxtChar: Type = jivAnsiChar; return true;
    case nxtWideChar: Type = jivUniChar; return true;
    case nxtByte: Type = jivByte; return true;
    case nxtWord16: Type = jivWord16; return true;
    case nxtWord32: Type = jivWord32; return true;
    case nxtInt8: Type = jivInt8; return true;
    case nxtInt16: Type = jivInt16; return true;
    case nxtInt32: Type = jivInt32; return true;
    case nxtInt64: Type = jivInt64; return true;
    case nxtAutoInc: Type = jivAutoInc; return true;
    case nxtSingle: Type = jivSingle; return true;
    case nxtDouble: Type = jivDouble; return true;
    case nxtExtended: Type = jivExtended; return true;
    case nxtCurrency: Type = jivDouble; return true;
    case nxtDate: Type = jivDate; return true;
    case nxtTime: Type = jivTime; return true;
    case nxtDateTime: Type = jivDateTime; return true;
    case nxtBlob: Type = jivBlob; return true;
    case nxtBlobMemo: Type = jivAnsiText; return true;
    case nxtBlobGraphic: Type = jivPicture; return true;
    case nxtByteArray: Type = jivByteArray; return true;
    case nxtShortString: case nxtNullString: Type = jivAnsiString; return true;
    case nxtWideString: Type = jivUniString; return true;
    case nxtBlobWideMemo: Type = jivUniText; return true;
    default: return false;
  }
}

bool VizerEngineTypeOf(const TjivField& Field, TnxFieldType& Type, std::int32_t& Units) {
  Units = 0;
  switch (Field.DataType) {
    case jivAutoInc: Type = nxtAutoInc; return true;
    case jivBoolean: Type = nxtBoolean; return true;
    case jivByte: Type = nxtByte; return true;
    case jivWord16: Type = nxtWord16; return true;
    case jivWord32: Type = nxtWord32; return true;
    case jivInt8: Type = nxtInt8; return true;
    case jivInt16: Type = nxtInt16; return true;
    case jivInt32: Type = nxtInt32; return true;
    case jivInt64: Type = nxtInt64; return true;
    case jivSingle: Type = nxtSingle; return true;
    case jivDouble: Type = nxtDouble; return true;
    case jivExtended: Type = nxtExtended; return true;
    case jivDate: Type = nxtDate; return true;
    case jivTime: Type = nxtTime; return true;
    case jivDateTime: Type = nxtDateTime; return true;
    case jivUnused1: Type = nxtChar; return true;
    case jivByteArray: Type = nxtByteArray; Units = Field.DataSize; return true;
    case jivUnused2: Type = nxtShortString; return true;
    case jivBlob: Type = nxtBlob; return true;
    case jivUnused3: Type = nxtBlobMemo; return true;
    case jivPicture: Type = nxtBlobGraphic; return true;
    case jivUniChar: Type = nxtWideChar; return true;
    case jivUniString: Type = nxtWideString; Units = Field.DataSize; return true;
    case jivUniText: Type = nxtBlobWideMemo; return true;
    case jivAnsiChar: Type = nxtChar; return true;
    case jivAnsiString: Type = nxtShortString; Units = Field.DataSize; return true;
    case jivAnsiText: Type = nxtBlobMemo; return true;
    default: return false;
  }
}

TjivFieldsInfo VizerFieldInfos(TnxDataDictionary* Dict) {
  TjivFieldsInfo infos;
  if (!Dict) return infos;
  TnxFieldsDescriptor* fields = Dict->FieldsDescriptor();
  int logOffset = 0;
  for (std::int32_t i = 0; i < fields->FieldCount(); ++i) {
    const TnxFieldDescriptor* fd = fields->FieldDescriptor(i);
    TjivFieldType t;
    if (!VizerFieldTypeOf(fd->FieldType(), t) || fd->NoClientAccess()) continue;
    TjivFieldInfo f;
    f.Def = TjivField::Make(fd->Name(), "", t, static_cast<std::uint16_t>(fd->Units()), fmData, fd->Desc());
    f.XmlName = JivXmlName(fd->Name());
    f.PhyIndex = i;
    f.PhyOffset = fd->Offset();
    f.PhySize = fd->Length();
    f.LogSize = t == jivByteArray ? fd->Length() : JivTypeDataSize(t);
    f.Index = static_cast<int>(infos.size());
    f.LogIndex = f.Index;
    f.LogOffset = logOffset;
    logOffset += f.LogSize;
    infos.push_back(std::move(f));
  }
  return infos;
}

namespace {
// A field left out of a read: as a null field reads, with a text's or a stream's reference given
// back (the slot may hold one from the caller's earlier use of the buffer).
void BlankField(const TFieldStep& F, std::uint8_t* Out, TjivRefHold& Hold) {
  // A field left out of a reading stays empty from one batch to the next: the slot is looked at
  // here, without a call for each of the many empty ones.
  if (JivIsRefType(F.Type)) {
    std::uint32_t slot;
    std::memcpy(&slot, Out, sizeof slot);
    if (slot != 0) Hold.Clear(Out);
  }
  else std::memset(Out, 0, static_cast<std::size_t>(F.LogSize));
}
}  // namespace

namespace {
// The fields of a batch read as runs: consecutive plain numbers that lie side by side in both
// records, in the same order, are copied as one block when none of them is null in the record
// (every record of a drawing's reads), field by field when one is. A copy per field was most of
// what reading a batch cost the access layer beyond its streams and texts.
class TBatchFieldReader {
public:
  explicit TBatchFieldReader(const std::vector<TFieldStep>& Steps) : FSteps(Steps) {
    for (std::size_t i = 0; i < Steps.size();) {
      std::size_t j = i + 1;
      if (Steps[i].Copy != 0)
        while (j < Steps.size() && Steps[j].Copy != 0 && Steps[j].Offset == Steps[j - 1].Offset + Steps[j - 1].Length &&
               Steps[j].LogOffset == Steps[j - 1].LogOffset + Steps[j - 1].LogSize)
          ++j;
      TRun r{i, j, Steps[i].Offset, Steps[i].LogOffset, 0, FNulls.size(), FNulls.size()};
      if (j - i > 1) {
        r.Size = Steps[j - 1].Offset + Steps[j - 1].Length - Steps[i].Offset;
        // The run's null flags, one test per flag byte.
        for (std::size_t k = i; k < j; ++k) {
          auto at = std::find_if(FNulls.begin() + static_cast<std::ptrdiff_t>(r.NullFrom), FNulls.end(),
                                 [&](const TNullByte& n) { return n.Byte == Steps[k].NullByte; });
          if (at == FNulls.end()) FNulls.push_back({Steps[k].NullByte, Steps[k].NullMask});
          else at->Mask = static_cast<std::uint8_t>(at->Mask | Steps[k].NullMask);
        }
        r.NullTo = FNulls.size();
      }
      FRuns.push_back(r);
      i = j;
    }
  }

  void Read(const std::uint8_t* PhyRec, std::uint8_t* Out, const TVizerBlobStreams* Blobs, TjivRefHold& Hold,
            std::string& Text) const {
    for (const TRun& r : FRuns) {
      if (r.Size > 0 && !AnyNull(r, PhyRec)) {
        std::memcpy(Out + r.LogOffset, PhyRec + r.Offset, static_cast<std::size_t>(r.Size));
        continue;
      }
      for (std::size_t k = r.From; k < r.To; ++k) ReadField(FSteps[k], PhyRec, Out + FSteps[k].LogOffset, Blobs, Hold, Text);
    }
  }

private:
  struct TNullByte {
    std::int32_t Byte;
    std::uint8_t Mask;
  };
  // Steps From..To; Size > 0 for a run of two or more copied as one block.
  struct TRun {
    std::size_t From, To;
    std::int32_t Offset, LogOffset, Size;
    std::size_t NullFrom, NullTo;
  };
  bool AnyNull(const TRun& R, const std::uint8_t* PhyRec) const {
    for (std::size_t k = R.NullFrom; k < R.NullTo; ++k)
      if ((PhyRec[FNulls[k].Byte] & FNulls[k].Mask) != 0) return true;
    return false;
  }
  const std::vector<TFieldStep>& FSteps;
  std::vector<TRun> FRuns;
  std::vector<TNullByte> FNulls;
};
}  // namespace

// A batch read's steps: the fields that are read by runs (TBatchFieldReader) and the BLOB and
// memo fields that go from the batch's bytes into their slots, for records read with their BLOBs,
// and the reader of every field for records read without.
struct TVizerFieldPlan::TBatchSteps {
  explicit TBatchSteps(const std::vector<TFieldStep>& Steps) : All(Steps), Plain(PlainOf(Steps)), PlainReader(Plain) {
    for (const TFieldStep& f : Steps)
      if (IsBlobStep(f)) Blobs.push_back(f);
  }
  static bool IsBlobStep(const TFieldStep& f) {
    return f.Type == jivBlob || f.Type == jivPicture || f.Type == jivUniText || f.Type == jivAnsiText;
  }
  static std::vector<TFieldStep> PlainOf(const std::vector<TFieldStep>& Steps) {
    std::vector<TFieldStep> plain;
    for (const TFieldStep& f : Steps)
      if (!IsBlobStep(f)) plain.push_back(f);
    return plain;
  }
  TBatchFieldReader All;
  std::vector<TFieldStep> Plain;
  TBatchFieldReader PlainReader;
  std::vector<TFieldStep> Blobs;
};

const TVizerFieldPlan::TBatchSteps& TVizerFieldPlan::BatchSteps() const {
  std::call_once(FBatchOnce, [this] { FBatch = std::make_unique<const TBatchSteps>(Steps); });
  return *FBatch;
}

std::shared_ptr<const TVizerFieldPlan> VizerFieldPlanOf(const TVizerFieldPlan& Whole, const std::vector<int>& Fields) {
  auto plan = std::make_shared<TVizerFieldPlan>();
  for (const TFieldStep& s : Whole.Steps) {
    const bool wanted = std::find(Fields.begin(), Fields.end(), s.Field) != Fields.end();
    (wanted ? plan->Steps : plan->Blank).push_back(s);
  }
  return plan;
}

std::shared_ptr<const TVizerFieldPlan> VizerFieldPlan(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos) {
  auto plan = std::make_shared<TVizerFieldPlan>();
  try {
    plan->Steps = FieldSteps(Fields, Infos);
  } catch (const std::exception& e) {
    const std::string detail = e.what();
    VizerRaiseError(jivTblMapping, 0, &detail);
  }
  return plan;
}

void VizerPhysicalToLogical(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos,
                            const std::uint8_t* PhyRec, void* Rec, const TVizerBlobStreams* Blobs,
                            const TVizerFieldPlan* Plan) {
  try {
    std::vector<TFieldStep> own;
    const std::vector<TFieldStep>& steps = Plan ? Plan->Steps : (own = FieldSteps(Fields, Infos));
    auto* out = static_cast<std::uint8_t*>(Rec);
    TjivRefHold hold;
    std::string text;
    for (const TFieldStep& f : steps) ReadField(f, PhyRec, out + f.LogOffset, Blobs, hold, text);
    if (Plan)
      for (const TFieldStep& f : Plan->Blank) BlankField(f, out + f.LogOffset, hold);
  } catch (const EjivException&) {
    throw;
  } catch (const std::exception& e) {
    const std::string detail = e.what();
    VizerRaiseError(jivTblMapping, 0, &detail);
  }
}

void VizerLogicalToPhysical(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos,
                            const void* Rec, std::uint8_t* PhyRec, TVizerBlobStreams* Blobs,
                            const TVizerFieldPlan* Plan) {
  VizerLogicalToPhysicalBatch(Fields, Infos, Rec, 1, 0, PhyRec, 0, Blobs ? &Blobs : nullptr, Plan);
}

void VizerLogicalToPhysicalBatch(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos, const void* Recs,
                                 int Count, int RecordSize, std::uint8_t* PhyRecs, std::int64_t PhyStride,
                                 TVizerBlobStreams* const* Blobs, const TVizerFieldPlan* Plan) {
  try {
    std::vector<TFieldStep> own;
    const std::vector<TFieldStep>& steps = Plan ? Plan->Steps : (own = FieldSteps(Fields, Infos));
    const auto* in = static_cast<const std::uint8_t*>(Recs);
    TjivRefHold hold;
    for (int i = 0; i < Count; ++i, in += RecordSize, PhyRecs += PhyStride) {
      TVizerBlobStreams* blobs = Blobs ? Blobs[i] : nullptr;
      if (blobs) blobs->assign(static_cast<std::size_t>(Fields->FieldCount()), nullptr);
      for (const TFieldStep& f : steps) WriteField(f, in + f.LogOffset, PhyRecs, blobs, hold);
    }
  } catch (const EjivException&) {
    throw;
  } catch (const std::exception& e) {
    const std::string detail = e.what();
    VizerRaiseError(jivTblMapping, 0, &detail);
  }
}

void VizerLogicalToPhysicalEach(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos, const void* const* Recs,
                                std::size_t Count, std::uint8_t* PhyRecs, std::int64_t PhyStride,
                                const TVizerFieldPlan* Plan) {
  try {
    std::vector<TFieldStep> own;
    const std::vector<TFieldStep>& steps = Plan ? Plan->Steps : (own = FieldSteps(Fields, Infos));
    TjivRefHold hold;
    for (std::size_t i = 0; i < Count; ++i, PhyRecs += PhyStride) {
      const auto* in = static_cast<const std::uint8_t*>(Recs[i]);
      for (const TFieldStep& f : steps) WriteField(f, in + f.LogOffset, PhyRecs, nullptr, hold);
    }
  } catch (const EjivException&) {
    throw;
  } catch (const std::exception& e) {
    const std::string detail = e.what();
    VizerRaiseError(jivTblMapping, 0, &detail);
  }
}

TVizerBatch VizerReadBatch(TnxFieldsDescriptor* Fields, const TjivFieldsInfo& Infos,
                           const std::uint8_t* Data, std::int64_t Size, bool WithBlobs,
                           void* Recs, int RecordSize, int MaxRecords, const TVizerFieldPlan* Plan) {
  auto damaged = [](const std::string& why) {
    const std::string detail = "Poškozený proud záznamů: " + why;
    VizerRaiseError(jivError, 0, &detail);
  };
  if (!Data || Size < 8) damaged("chybí hlavička");
  TVizerBatch batch;
  batch.Status = GetU32(Data);
  const std::int64_t count = static_cast<std::int32_t>(GetU32(Data + 4));
  if (count < 0 || (MaxRecords > 0 && count > MaxRecords)) damaged(Format("počet záznamů %d", static_cast<int>(count)));
  const std::int64_t recLen = Fields->RecordLength();
  // Each BLOB field's null flag and place, looked up once for the batch: the dictionary's checked
  // look-ups for each record were twice a row's BLOB in a drawing's reads.
  struct TBlobAt {
    std::int32_t Field;
    std::int32_t NullByte;
    std::uint8_t NullMask;
    std::int32_t Offset;
    bool IsNull(const std::uint8_t* Rec) const { return (Rec[NullByte] & NullMask) != 0; }
  };
  std::vector<TBlobAt> blobFields;
  for (std::int32_t f = 0; f < Fields->FieldCount(); ++f)
    if (nxIsBlobFieldType(Fields->FieldDescriptor(f)->FieldType()))
      blobFields.push_back({f, Fields->NullFlagByte(f), TnxFieldsDescriptor::NullFlagMask(f), Fields->FieldDescriptor(f)->Offset()});

  // The whole stream is checked before a single buffer is written.
  std::vector<std::int64_t> starts;
  starts.reserve(static_cast<std::size_t>(count));
  std::int64_t pos = 8;
  for (std::int64_t i = 0; i < count; ++i) {
    if (pos + 4 > Size) damaged("délka bloku za koncem");
    const std::int64_t len = static_cast<std::int32_t>(GetU32(Data + pos));
    const std::int64_t start = pos + 4;
    if (len < recLen || start + len > Size) damaged(Format("délka bloku %d", static_cast<int>(len)));
    if (WithBlobs) {
      for (const TBlobAt& b : blobFields) {
        if (b.IsNull(Data + start)) continue;
        std::int64_t offset = 0;
        std::memcpy(&offset, Data + start + b.Offset, 8);
        // Compared without adding to the stored offset, which may be any 64-bit number.
        if (offset < start + recLen || offset > start + len - 4) damaged("poloha obsahu BLOB");
        const std::int64_t blen = GetU32(Data + offset);
        if (offset + 4 + blen > start + len) damaged("délka obsahu BLOB");
      }
    }
    starts.push_back(start);
    pos = start + len;
  }

  auto* out = static_cast<std::uint8_t*>(Recs);
  try {
    // The fields are resolved and the reference table taken once for the batch, not per record.
    std::vector<TFieldStep> own;
    std::unique_ptr<const TVizerFieldPlan::TBatchSteps> ownBatch;
    if (!Plan) {
      own = FieldSteps(Fields, Infos);
      ownBatch = std::make_unique<const TVizerFieldPlan::TBatchSteps>(own);
    }
    const TVizerFieldPlan::TBatchSteps& arranged = Plan ? Plan->BatchSteps() : *ownBatch;
    if (WithBlobs) {
      // The BLOB and memo fields are read from the batch's bytes straight into their slots (a
      // BLOB's stream made in place of the one the slot held), the other fields by runs.
      struct TBlobStep {
        const TFieldStep* Step;
        const TBlobAt* At;  // nullptr: the engine field is no BLOB field, read as null
      };
      std::vector<TBlobStep> blobSteps;
      blobSteps.reserve(arranged.Blobs.size());
      for (const TFieldStep& f : arranged.Blobs) {
        const auto at = std::find_if(blobFields.begin(), blobFields.end(), [&](const TBlobAt& b) { return b.Field == f.Phy; });
        blobSteps.push_back({&f, at == blobFields.end() ? nullptr : &*at});
      }
      const TBatchFieldReader& reader = arranged.PlainReader;
      TjivRefHold hold;
      std::string text;
      for (std::size_t k = 0; k < starts.size(); ++k, out += RecordSize, ++batch.Count) {
        const std::uint8_t* rec = Data + starts[k];
        reader.Read(rec, out, nullptr, hold, text);
        for (const TBlobStep& b : blobSteps) {
          std::uint8_t* slot = out + b.Step->LogOffset;
          const std::uint8_t* bytes = nullptr;
          std::size_t size = 0;
          if (b.At && !b.At->IsNull(rec)) {
            std::int64_t offset = 0;
            std::memcpy(&offset, rec + b.At->Offset, 8);
            bytes = Data + offset + 4;
            size = GetU32(Data + offset);
          }
          if (b.Step->Type == jivBlob || b.Step->Type == jivPicture) {
            if (bytes) hold.SetBytes(slot, bytes, size);
            else hold.SetStream(slot, nullptr);
            continue;
          }
          const std::string_view stored(reinterpret_cast<const char*>(bytes), bytes ? size : 0);
          if (b.Step->Type == jivUniText) hold.SetText(slot, Utf16LEToUtf8(stored.substr(0, stored.size() & ~std::size_t(1))));
          else hold.SetText(slot, Cp1250ToUtf8(stored));
        }
        if (Plan)
          for (const TFieldStep& f : Plan->Blank) BlankField(f, out + f.LogOffset, hold);
      }
    } else {
      const TBatchFieldReader& reader = arranged.All;
      TjivRefHold hold;
      std::string text;
      for (std::int64_t start : starts) {
        reader.Read(Data + start, out, nullptr, hold, text);
        if (Plan)
          for (const TFieldStep& f : Plan->Blank) BlankField(f, out + f.LogOffset, hold);
        out += RecordSize;
        ++batch.Count;
      }
    }
  } catch (const EjivException&) {
    throw;
  } catch (const std::exception& e) {
    const std::string detail = e.what();
    VizerRaiseError(jivTblMapping, 0, &detail);
  }
  return batch;
}

}  // namespace korvi
