#pragma once
// Small value types that travel through the whole system: versions, graphic-object identities,
// text <-> byte conversions, file versions and the common enumerations with their display texts.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/CodePage.h"
#include "rtl/Variant.h"

namespace korvi {

// A two-byte version: Minor, then Major. As a number (its Word form) Major * 256 + Minor; versions
// compare as that number and are written "%d.%d".
struct TVersion {
  std::uint8_t Minor = 0;
  std::uint8_t Major = 0;

  TVersion() = default;
  // Implicit from the Word form (high byte Major).
  TVersion(std::uint16_t word)
      : Minor(static_cast<std::uint8_t>(word & 0xFF)), Major(static_cast<std::uint8_t>(word >> 8)) {}
  // Implicit from text: trimmed parts before and after the first ".", 0 for a part that is not a
  // whole number; without a "." the whole text is the minor part.
  static TVersion FromText(const std::string& text);

  void Make(std::uint8_t aMajor, std::uint8_t aMinor) { Major = aMajor; Minor = aMinor; }
  // Sets the fields from a text by TextToVersion (keeps Minor when the text has no ".").
  void Make(const std::string& text);
  void Null() { Major = Minor = 0; }
  bool IsNull() const { return Major == 0 && Minor == 0; }
  bool NotNull() const { return !IsNull(); }
  std::uint16_t AsWord() const { return static_cast<std::uint16_t>(Major * 256 + Minor); }
  explicit operator std::uint16_t() const { return AsWord(); }
  std::string ToString() const;

  friend bool operator==(TVersion a, TVersion b) { return a.AsWord() == b.AsWord(); }
  friend auto operator<=>(TVersion a, TVersion b) { return a.AsWord() <=> b.AsWord(); }
};

// Major takes the part before the first "." (or the whole text), Minor the part up to the next
// "." (kept when the text has no "."); parts are not trimmed, a non-number gives 0, modulo 256.
void TextToVersion(const std::string& text, TVersion& version);

// The four numbers of an executable's version: major, minor, release, build.
using TFileVersion = std::array<std::uint16_t, 4>;
std::uint16_t PackedMajorMinor(const TFileVersion& fileVersion);
std::string FileVersionText(const TFileVersion& fileVersion);

using TGrfKind = std::uint8_t;
using TKinds = std::bitset<256>;
using TDroKinds = std::uint16_t;  // bit k for the kinds 0..15
using TGrfKinds = std::vector<TGrfKind>;

// The display name of a kind; empty for kinds without one.
const std::string& GrfKindName(TGrfKind kind);

// The identity of a graphic object: 11 bytes packed in this order when stored.
struct TGrfIdt {
  TGrfKind Kind = 0;
  std::uint16_t Level = 0;
  std::int32_t Specif = 0;
  std::int32_t Number = 0;

  static constexpr std::size_t StoredSize = 11;

  static TGrfIdt Make(TGrfKind kind, std::uint16_t level, std::int32_t specif, std::int32_t number) {
    return TGrfIdt{kind, level, specif, number};
  }
  void Null() { *this = TGrfIdt{}; }
  bool IsNull() const { return Kind == 0 && Level == 0 && Specif == 0 && Number == 0; }
  bool NotNull() const { return !IsNull(); }
  std::string ToString() const;
  // Stored form, little-endian, field by field.
  void WriteTo(std::uint8_t* out) const;
  static TGrfIdt ReadFrom(const std::uint8_t* in);

  friend bool operator==(const TGrfIdt&, const TGrfIdt&) = default;
};

// Texts and byte arrays.
TBytes StrToAnsiBytes(const std::string& text);
// Zero bytes other than the last become CR (13) in the caller's array itself, as callers that
// read fixed text fields rely on; then the bytes are read as Windows-1250.
std::string AnsiBytesToStr(TBytes& bytes);
TBytes StrToUtf8Bytes(const std::string& text);
std::string Utf8BytesToStr(const TBytes& bytes);

// Other shared types.
using String12 = std::string;  // at most 12 characters where stored
using TByteSet = std::bitset<256>;
using TVariantDynArray = std::vector<TVariant>;
using TAnsiStringDynArray = std::vector<std::string>;
using TRecReadProc = std::function<void(void* buffer)>;
using TRecsReadProc = std::function<void(const std::vector<void*>& buffers)>;

enum TReadResult { lrOK, lrAbort, lrError };
enum TPlacement { plCenter, plLeft, plRight, plBoth };
enum TTrafficDirection { tdTwoWay, tdForward, tdBackward };
enum TSort { sUnsorted, sForward, sBackward };
enum TProgressMode { pmNone, pmCursor, pmProgress, pmLog };
enum class TTreeLevel { Group, Level };
enum TMatchMode { mmStartsWith, mmContains };
enum TModifyMode { dmNEW, dmEDIT, dmDELETE };
enum TMaskActionType {
  matShow, matEdit, matCreate, matDuplicate, matCarry, matReparation, matAutoCreate
};
enum TTextType { ttUnknown, ttHtml, ttPlain, ttXml };

extern const std::array<const char*, 4> PlacementNames;
extern const std::array<const char*, 3> TrafficDirectionNames;
extern const std::array<const char*, 3> SortNames;
extern const std::array<const char*, 3> ModifyModeNames;
extern const std::array<const char*, 7> MaskActionTypeNames;
extern const std::array<const char*, 4> TextTypeExtensions;
extern const std::array<const char*, 4> TextTypeNames;
extern const std::array<const char*, 4> TextTypeCzechNames;
extern const std::array<const char*, 4> TextTypeMimeTypes;

// Texts for a Boolean, indexed false then true.
extern const std::array<const char*, 2> BoolYesNoNames;   // "Ne", "Ano"
extern const std::array<const char*, 2> BoolXmlNames;     // "false", "true"
extern const std::array<const char*, 2> BoolNumberNames;  // "0", "-1"
// Days of the week from Monday.
extern const std::array<const char*, 7> ShortDayNamesCz;  // "po" ... "ne"
extern const std::array<const char*, 7> LongDayNamesCz;   // "pondělí" ... "neděle"

}  // namespace korvi
