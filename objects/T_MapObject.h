#pragma once
// TMapObject: the root of every object the map framework stores in a graphic file, drawable
// (kinds 1 to 9) or not (kinds from 128: levels, palette, styles, definitions, themes). It holds
// what every stored object has: its identity, its history stamps, the version of the stored form
// it was read from, the layer kind and the table it belongs to; the stored forms themselves (the
// row with its tagged dynamic part, the XML element, the stream form) are given by the classes
// below it.
//
// TMapObjects: the list in which objects travel between components: as an XML document
// "map-objects", as a binary stream (a count and the objects' stream forms back to back) and on
// the clipboard under the private format "Qeld graphic object 1.3".
//
// A concrete class runs its own Clear at the end of its constructor, so that a new object is
// cleared by its most derived Clear and already carries its kind code.

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/R_Common.h"
#include "base/T_Xml.h"
#include "objects/R_GrfStream.h"
#include "objects/T_GrfTypes.h"
#include "rtl/StringList.h"

namespace korvi {

// The row of a graphic file: a fixed header and a stream holding the dynamic part.
struct TGrfFileRec {
  TGrfIdt Idt;
  TMapRectI Rect;
  THistoryRec History;
  TDateTime ExpireTime = 0;
  TVersion Version;
  std::int32_t Store1 = 0;
  std::int32_t Store2 = 0;
  Ref<IStreamAdapter> Data;
};

// The bytes of the header before the data stream.
inline constexpr std::size_t GrfFileRecHeaderSize = 69;
// The row as bytes: the 69-byte header, then the data stream's bytes.
void GrfFileRecToBytes(const TGrfFileRec& Rec, std::vector<std::uint8_t>& Bytes);
// False when the bytes are shorter than the header; the data stream gets the rest.
bool GrfFileRecFromBytes(const void* Bytes, std::size_t Size, TGrfFileRec& Rec);

class IMapObject : public virtual IInterface {
public:
  virtual TGrfIdt Idt() = 0;
  virtual void SetIdt(const TGrfIdt& Value) = 0;
  virtual TGrfKind Kind() = 0;
  virtual std::uint16_t Level() = 0;
  virtual void SetLevel(std::uint16_t Value) = 0;
  virtual std::int32_t Specif() = 0;
  virtual void SetSpecif(std::int32_t Value) = 0;
  virtual std::int32_t Number() = 0;
  virtual void SetNumber(std::int32_t Value) = 0;
  virtual TDateTime CreationTime() = 0;
  virtual void SetCreationTime(TDateTime Value) = 0;
  virtual std::uint32_t CreationUser() = 0;
  virtual void SetCreationUser(std::uint32_t Value) = 0;
  virtual TDateTime UpdateTime() = 0;
  virtual void SetUpdateTime(TDateTime Value) = 0;
  virtual std::uint32_t UpdateUser() = 0;
  virtual void SetUpdateUser(std::uint32_t Value) = 0;
  virtual TLayerType LayerType() = 0;
  virtual void SetLayerType(TLayerType Value) = 0;
  virtual THistoryRec History() = 0;
  virtual void SetHistory(const THistoryRec& Value) = 0;
  virtual TVersion Version() = 0;
  virtual void SetVersion(TVersion Value) = 0;
  virtual std::string ObjectName() = 0;
  virtual std::string SharingName() = 0;
  virtual void SetSharingName(const std::string& Value) = 0;
  virtual TJivFullName Table() = 0;
  virtual void SetTable(const TJivFullName& Value) = 0;
  // The class name that the XML form and the factory know the object by.
  virtual std::string ClassName() = 0;

  virtual void Assign(const Ref<IMapObject>& Source) = 0;
  virtual Ref<IMapObject> Duplicate() = 0;
  virtual void Clear() = 0;
  virtual bool SameObject(const Ref<IMapObject>& Obj) = 0;

  // The tagged dynamic part; reading raises on broken data.
  virtual void LoadFromDataDyn(TGrfReader& Data) = 0;
  virtual void SaveToDataDyn(TGrfWriter& Data) = 0;
  virtual void LoadFromXMLDyn(const Ref<IXmlNode>& Node) = 0;
  virtual void SaveToXMLDyn(const Ref<IXmlNode>& Node) = 0;
  // The row. LoadFromData gives false with the reason in LogText. SaveToData gives false (and
  // leaves Rec without data) when the object cannot be stored; the reason is logged.
  virtual bool LoadFromData(const TGrfFileRec& Rec, std::string& LogText) = 0;
  virtual bool SaveToData(TGrfFileRec& Rec) = 0;
  // The XML element. LoadFromXML gives false when the element was refused (logged); SaveToXML
  // gives no node when the object cannot be written (logged).
  virtual bool LoadFromXML(const Ref<IXmlNode>& Node) = 0;
  virtual Ref<IXmlNode> SaveToXML() = 0;
  virtual Ref<IXmlDocument> SaveToXMLDoc() = 0;
  // The stream form, read from and written at the stream's position.
  virtual bool LoadFromStream(const Ref<IStream>& Data, std::string& LogText) = 0;
  virtual bool SaveToStream(const Ref<IStream>& Data) = 0;
  // The same over bytes: the reader stops after the object's end tag.
  virtual bool LoadFromStreamData(TGrfReader& Data, std::string& LogText) = 0;
  virtual bool SaveToStreamData(TGrfWriter& Data) = 0;
  // The information lines of the object.
  virtual void Info(TStringList& Lines, bool HeadInfo) = 0;
};

// The source of an Assign seen through the interface I of the assigning class Self. When both
// objects are of one most-derived class (a duplicate's source always is), the source's Self part
// lies at the same offset in its object as the caller's does in its own, so it is found by address
// arithmetic; the interface cast through the objects' many virtual bases costs thousands of
// instructions. Other sources go through the cast.
template <class I, class Self>
Ref<I> AssignSource(Self* This, const Ref<IMapObject>& Source) {
  IMapObject* s = Source.get();
  if (s && typeid(*s) == typeid(*This)) {
    const char* whole = static_cast<const char*>(dynamic_cast<const void*>(This));
    char* sourceWhole = static_cast<char*>(dynamic_cast<void*>(s));
    Self* same = reinterpret_cast<Self*>(sourceWhole + (reinterpret_cast<const char*>(This) - whole));
    return Ref<I>(static_cast<I*>(same));
  }
  return QueryInterface<I>(Source);
}

class TMapObject : public virtual IMapObject, public virtual TInterfacedObject {
public:
  TGrfIdt Idt() override { return FIdt; }
  void SetIdt(const TGrfIdt& Value) override { PutIdt(Value); }
  TGrfKind Kind() override { return FIdt.Kind; }
  std::uint16_t Level() override { return FIdt.Level; }
  void SetLevel(std::uint16_t Value) override { PutLevel(Value); }
  std::int32_t Specif() override { return FIdt.Specif; }
  void SetSpecif(std::int32_t Value) override { PutSpecif(Value); }
  std::int32_t Number() override { return FIdt.Number; }
  void SetNumber(std::int32_t Value) override { PutNumber(Value); }
  TDateTime CreationTime() override { return FHistory.CreationTime; }
  void SetCreationTime(TDateTime Value) override { FHistory.CreationTime = Value; }
  std::uint32_t CreationUser() override { return FHistory.CreationUser; }
  void SetCreationUser(std::uint32_t Value) override { FHistory.CreationUser = Value; }
  TDateTime UpdateTime() override { return FHistory.UpdateTime; }
  void SetUpdateTime(TDateTime Value) override { FHistory.UpdateTime = Value; }
  std::uint32_t UpdateUser() override { return FHistory.UpdateUser; }
  void SetUpdateUser(std::uint32_t Value) override { FHistory.UpdateUser = Value; }
  TLayerType LayerType() override { return FLayerType; }
  void SetLayerType(TLayerType Value) override { PutLayerType(Value); }
  THistoryRec History() override { return FHistory; }
  void SetHistory(const THistoryRec& Value) override { FHistory = Value; }
  TVersion Version() override { return FVersion; }
  void SetVersion(TVersion Value) override { FVersion = Value; }
  std::string ObjectName() override;
  std::string SharingName() override { return FSharingName; }
  void SetSharingName(const std::string& Value) override { FSharingName = Value; }
  TJivFullName Table() override { return FTable; }
  void SetTable(const TJivFullName& Value) override { PutTable(Value); }

  void Assign(const Ref<IMapObject>& Source) override;
  Ref<IMapObject> Duplicate() override;
  void Clear() override;
  bool SameObject(const Ref<IMapObject>& Obj) override;
  Ref<IXmlDocument> SaveToXMLDoc() override;

protected:
  TMapObject() = default;
  // A new, cleared object of the same class (the virtual constructor).
  virtual Ref<IMapObject> NewInstance() = 0;
  virtual void PutIdt(const TGrfIdt& Value) { FIdt = Value; }
  virtual void PutLevel(std::uint16_t Value) { FIdt.Level = Value; }
  virtual void PutSpecif(std::int32_t Value) { FIdt.Specif = Value; }
  virtual void PutNumber(std::int32_t Value) { FIdt.Number = Value; }
  virtual void PutLayerType(TLayerType Value) { FLayerType = Value; }
  virtual void PutTable(const TJivFullName& Value) { FTable = Value; }

  TGrfIdt FIdt;
  THistoryRec FHistory;
  TVersion FVersion;
  TLayerType FLayerType = ltNone;
  std::string FSharingName;
  TJivFullName FTable;
};

using TMapReadProc = std::function<void(const Ref<IMapObject>& Obj)>;

class IMapObjects : public virtual IInterface {
public:
  virtual int Count() = 0;
  virtual Ref<IMapObject> GetObject(int Index) = 0;
  virtual void SetObject(int Index, const Ref<IMapObject>& Value) = 0;
  virtual void Assign(const Ref<IMapObjects>& Source) = 0;
  virtual void Clear() = 0;
  virtual int Add(const Ref<IMapObject>& Obj) = 0;
  virtual void Insert(int Index, const Ref<IMapObject>& Obj) = 0;
  virtual Ref<IMapObject> Delete(int Index) = 0;
  virtual int Remove(const Ref<IMapObject>& Obj) = 0;
  virtual int IndexOf(const Ref<IMapObject>& Obj) = 0;
  virtual int IndexOf(const TGrfIdt& Idt) = 0;
  virtual void Exchange(int Index1, int Index2) = 0;
  // Appends the objects of a "map-objects" document; false (logged) for another document or an
  // object that cannot be created or read.
  virtual bool LoadFromXML(const Ref<IXmlDocument>& Xml) = 0;
  // No document (logged) when an object cannot be written.
  virtual Ref<IXmlDocument> SaveToXML() = 0;
  // Replaces the list by the objects of the stream; a stream that fails leaves the list empty.
  virtual bool LoadFromStream(const Ref<IStream>& Data, std::string& LogText) = 0;
  // False (logged) when an object cannot be written; nothing is written then.
  virtual bool SaveToStream(const Ref<IStream>& Data) = 0;
  virtual bool CopyToClipBoard() = 0;
  virtual bool PasteFromClipBoard(std::string& LogText) = 0;
  virtual void Sort() = 0;
  virtual TReadResult ForObjects(TProgressMode Progress, const std::string& ProgressCaption,
                                 const TMapReadProc& ReadProc) = 0;
};

class TMapObjects : public virtual IMapObjects, public virtual TInterfacedObject {
public:
  TMapObjects() = default;
  // From a "map-objects" document or its text; raises for another document or an unknown class.
  explicit TMapObjects(const Ref<IXmlDocument>& Xml);
  explicit TMapObjects(const std::string& XmlText);

  // The private clipboard format of object lists.
  static std::string ClipFormat() { return "Qeld graphic object 1.3"; }

  int Count() override { return FCount; }
  Ref<IMapObject> GetObject(int Index) override;
  void SetObject(int Index, const Ref<IMapObject>& Value) override;
  void Assign(const Ref<IMapObjects>& Source) override;
  void Clear() override;
  int Add(const Ref<IMapObject>& Obj) override;
  void Insert(int Index, const Ref<IMapObject>& Obj) override;
  Ref<IMapObject> Delete(int Index) override;
  int Remove(const Ref<IMapObject>& Obj) override;
  int IndexOf(const Ref<IMapObject>& Obj) override;
  int IndexOf(const TGrfIdt& Idt) override;
  void Exchange(int Index1, int Index2) override;
  bool LoadFromXML(const Ref<IXmlDocument>& Xml) override;
  Ref<IXmlDocument> SaveToXML() override;
  bool LoadFromStream(const Ref<IStream>& Data, std::string& LogText) override;
  bool SaveToStream(const Ref<IStream>& Data) override;
  bool CopyToClipBoard() override;
  bool PasteFromClipBoard(std::string& LogText) override;
  void Sort() override;
  TReadResult ForObjects(TProgressMode Progress, const std::string& ProgressCaption,
                         const TMapReadProc& ReadProc) override;

  // The list's stream form over bytes.
  bool LoadFromStreamData(TGrfReader& Data, std::string& LogText);
  bool SaveToStreamData(TGrfWriter& Data);
  // The length of the buffer (the capacity).
  int Capacity() const { return static_cast<int>(FObjectArray.size()); }

private:
  void Grow();

  std::vector<Ref<IMapObject>> FObjectArray;
  int FCount = 0;
};

// The fewest bytes of one object's stream form: identity, history, version and end tag, as a
// non-visual object writes it (a graphic object adds its expiry and two stores). A bound taken
// from the graphic objects' header refused a list that held a short non-visual object.
inline constexpr std::size_t MapObjectStreamMinSize = 11 + 24 + 2 + 1;

}  // namespace korvi
