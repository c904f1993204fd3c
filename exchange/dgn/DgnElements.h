#pragma once
// The element layer of two-dimensional design files (version 7): the value encodings (16-bit
// words little-endian, 32-bit values with their halves swapped, ranges offset by 2^31, VAX
// D-floating doubles), the element and display headers, and the element base classes with the
// protocol every concrete element follows when it is read from a file or written to one.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_Coord.h"
#include "base/T_Dgn.h"
#include "exchange/dgn/DgnAttributes.h"
#include "exchange/dgn/DgnSettings.h"
#include "exchange/dgn/R_DgnTrans.h"

namespace korvi {

// --- encodings ---------------------------------------------------------------------------------

inline constexpr int DgnElementHdrSize = 28;
inline constexpr int DgnDisplayHdrSize = 8;

std::uint32_t SwapWords(std::uint32_t V);
// With Offset the value is a range value, stored as V + 2^31.
std::uint32_t EncodeDgnLong(std::int32_t V, bool Offset);
tDgnPoint2d EncodeDgnPoint(const tDgnPoint2d& P);
tDgnPoints EncodeDgnPoints(const tDgnPoints& P);
// Eight bytes of a VAX D-floating value as stored.
double VaxToIeeeDouble(const std::uint8_t* Bytes);
// A value below the VAX range is stored as 0; one beyond it (or not a number) is refused with
// EDgnError rather than written as a different number.
void IeeeToVaxDouble(double Value, std::uint8_t* Bytes);

tElementHdr DecodeElementHdr(const std::uint8_t* Bytes);
void EncodeElementHdr(const tElementHdr& Hdr, std::uint8_t* Bytes);
tDisplayHdr DecodeDisplayHdr(const std::uint8_t* Bytes);
void EncodeDisplayHdr(const tDisplayHdr& Hdr, std::uint8_t* Bytes);

// Reading at Pos: a value that does not fit before the data's end reads as 0 and Pos stays.
std::uint8_t ReadDgnByte(const tDgnData& Data, int& Pos);
std::uint16_t ReadDgnWord(const tDgnData& Data, int& Pos);
std::int32_t ReadDgnLong(const tDgnData& Data, int& Pos);
// A 32-bit value in plain little-endian order.
std::int32_t ReadDgnLongLE(const tDgnData& Data, int& Pos);
tDgnPoint2d ReadDgnPoint(const tDgnData& Data, int& Pos);
double ReadDgnDouble(const tDgnData& Data, int& Pos);
tDgnDoublePoint2d ReadDgnDoublePoint(const tDgnData& Data, int& Pos);
// Copies what is there of Count bytes and advances by that much.
tDgnData ReadDgnBytes(const tDgnData& Data, int& Pos, int Count);
// Keeps only the characters a unit or cell name may have.
std::string ReadDgnChars(const tDgnData& Data, int& Pos, int Count);
tDgnData BytesToDgnData(const std::uint8_t* Bytes, int Count);

void InitRangeFull(tDgnRange& R, bool TwoDimensional);
void InitRangeEmpty(tDgnRange& R, bool TwoDimensional);
tDgnRange RangeOfPoints(const tDgnPoints& Points);
void BitSetValue(std::uint8_t* Buffer, int LastByte, int Bit, bool Value);
bool BitIsSet(const std::uint8_t* Buffer, int LastByte, int Bit);

// Builds the bytes of an element body in the file's encodings.
class tDgnBytes {
public:
  tDgnData Data;

  tDgnBytes& Byte(std::uint8_t V);
  tDgnBytes& Word(std::uint16_t V);
  tDgnBytes& Long(std::int32_t V);    // halves swapped
  tDgnBytes& LongLE(std::int32_t V);  // plain little-endian
  tDgnBytes& Point(const tDgnPoint2d& P);
  tDgnBytes& Double(double V);
  tDgnBytes& Zeros(int Count);
  tDgnBytes& Raw(const std::uint8_t* Bytes, int Count);
};

// --- elements ----------------------------------------------------------------------------------

class tDgnElement {
public:
  tDgnElement() = default;
  virtual ~tDgnElement() = default;
  tDgnElement(const tDgnElement&) = delete;
  tDgnElement& operator=(const tDgnElement&) = delete;

  // The element read from a file: its header, the file's settings and its bytes from the
  // display header on.
  virtual void Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data);
  virtual bool MakeSaveData(const tDgnData& aDgnData, const tSaveDgnData& aSaveData);
  virtual std::string Name() const;
  virtual bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) = 0;

  tElementHdr ElementHdr() const { return CopyElementHeader(); }
  tElementHdr CopyElementHeader() const { return fElementHdr; }
  void SetElementHdr(const tElementHdr& Value) { fElementHdr = Value; }
  tDgnSettings* Settings() const { return fSettings; }
  void SetSettings(tDgnSettings* Value) { fSettings = Value; }
  std::uint32_t SavedBytes() const { return FSavedBytes; }
  void SetSavedBytes(std::uint32_t Value) { FSavedBytes = Value; }
  bool Complex() const { return fElementHdr.Complex; }
  void PutComplex(bool Value) { fElementHdr.Complex = Value; }
  std::uint8_t GetElementType() const { return fElementHdr.Kind; }
  void SetElementType(std::uint8_t Value) { fElementHdr.Kind = Value; }
  bool Deleted() const { return fElementHdr.Deleted; }
  void SetDeleted(bool Value) { fElementHdr.Deleted = Value; }
  const tDgnRange& Range() const { return fElementHdr.Range; }
  void SetRange(const tDgnRange& Value) { fElementHdr.Range = Value; }

protected:
  tElementHdr fElementHdr;
  tDgnSettings* fSettings = nullptr;
  std::uint32_t FSavedBytes = 0;
};

// The name of an element type, empty for a type without one.
std::string DgnElementTypeName(std::uint8_t Kind);

class tDgnDisplayElement : public tDgnElement {
public:
  tDgnDisplayElement();
  ~tDgnDisplayElement() override;

  void Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data) override;

  const tDisplayHdr& DisplayHdr() const { return fDisplayHdr; }
  tDisplayHdr& DisplayHdrRef() { return fDisplayHdr; }
  std::uint8_t Level() const { return fElementHdr.Level; }
  void PutLevel(std::uint8_t Value) { fElementHdr.Level = Value; }
  bool Hole() const { return fDisplayHdr.Properties.Info; }
  void PutHole(bool Value) { fDisplayHdr.Properties.Info = Value; }
  tAttributeLinkage& Attributes() { return *fAttributes; }
  const tAttributeLinkage& Attributes() const { return *fAttributes; }
  PDataBase LinkDataBase() { return fAttributes->DBase(); }
  const tDbLinkParam& DbLinkParam() const { return FDbLinkParam; }
  // Adds a feature and a database linkage with these parameters to what the element writes.
  void PutDbLinkParam(const tDbLinkParam& Value);
  tLinkAttrs LinkAttrs() const { return FLinkAttrs; }
  void SetLinkAttrs(tLinkAttrs Value) { FLinkAttrs = Value; }
  // A fill linkage of that colour.
  void AddFill(std::uint8_t Color);
  const tGetDgnPosition& GetDgnPosition() const { return FGetDgnPos; }
  void SetGetDgnPosition(tGetDgnPosition Value) { FGetDgnPos = std::move(Value); }
  const tSetDgnPosition& SetDgnPosition() const { return FSetDgnPos; }
  void SetSetDgnPosition(tSetDgnPosition Value) { FSetDgnPos = std::move(Value); }

  virtual void ReadDisplayHdr(const tDgnData& Data, int& Pos);
  virtual void ReadBody(const tDgnData& Data, int& Pos) {}
  virtual void ReadLinkages(const tDgnData& Data, int& Pos);
  virtual TMapRectF ElmRect() const;
  // Moves the element's geometry by a cell placement.
  virtual void MakeTransformace(const tDgnTrans& aTrans);

  int LinkageWords() const;
  bool SaveLinkages(const tSaveDgnData& aSaveData);
  void SetRangeFromRect(const TMapRectF& Rect);
  void SetRangeFromPoints(const tDgnPoints& Points);
  void SetRangeFromChains(const tElmLines& Chains);
  void ResetDisplayHdr();

protected:
  // Protocol steps 1 to 3 of a write: the error text, the callback, the element's words (fixed
  // words plus linkage words; a length that 16 bits cannot hold is refused, never cut), the
  // attribute index and both headers written. NoCallbackText is the message without callback.
  bool BeginSave(std::string& Error, const tSaveDgnData& aSaveData, int FixedWords, int AttributeIndex,
                 std::string_view NoCallbackText = "Nenalezena metoda SaveData");
  // The header and display header encoded as they stand.
  tDgnData EncodedHeaders() const;

  tDisplayHdr fDisplayHdr;
  std::unique_ptr<tAttributeLinkage> fAttributes;
  tDbLinkParam FDbLinkParam;
  tLinkAttrs FLinkAttrs = 0;
  TLink8 FLinkFill = DgnFillLinkageTemplate;
  tGetDgnPosition FGetDgnPos;
  tSetDgnPosition FSetDgnPos;
};

class tDgnComplexElement : public tDgnDisplayElement {
public:
  ~tDgnComplexElement() override = default;

  int ComponentCount() const { return static_cast<int>(fComponents.size()); }
  void AddComponent(std::unique_ptr<tDgnDisplayElement> Element);
  std::unique_ptr<tDgnDisplayElement> ExtractComponent(int Index);
  tDgnDisplayElement* GetComponent(int Index) const;
  // Bytes the element spans with its components, from its start; read by the reader.
  virtual int Size() const = 0;

protected:
  std::vector<std::unique_ptr<tDgnDisplayElement>> fComponents;
};

// --- class factory -----------------------------------------------------------------------------

using tDgnElementClass = std::unique_ptr<tDgnElement> (*)();
// The class of an element read from a file; none for every three-dimensional file and for the
// types this layer does not read.
tDgnElementClass DgnElementClassOf(std::uint8_t Kind, std::uint8_t Level, bool ThreeDimensional);

}  // namespace korvi
