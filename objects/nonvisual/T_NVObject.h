#pragma once
// TNVObject: the base of the non-visual objects of a graphic file (levels, identity lock, palette,
// style files, link tables, point, line and hatch definitions, file access rules, style and label
// themes; kinds 128 to 142). It turns the map object's stored forms (the row with its tagged
// dynamic part, the stream form, the XML element "nv-object" and the information text) into one
// envelope that is the same for every kind; each concrete class gives only its payload through
// SaveNVData, LoadNVData, InfoNVData and ExistNVData, and its XML children through
// SaveToXMLDyn and LoadFromXMLDyn.
//
// Every payload begins with a one-byte data version, except in an object stored with the format
// version 0.0, whose payload begins with its data. Readers accept every older data version and
// refuse an unknown one with "neznámá verze dat (<n>)". A payload that cannot be read ends the
// load with its reader's error and leaves the object's payload as it was before the load: no list
// is half filled. No table password leaves the row: the stream form, the XML form, the information
// text and the log lines carry none.

#include <cstdint>
#include <string>

#include "objects/T_MapObject.h"

namespace korvi {

class INVObject : public virtual IMapObject {};

class TNVObject : public TMapObject, public virtual INVObject {
public:
  void LoadFromDataDyn(TGrfReader& Data) override;
  void SaveToDataDyn(TGrfWriter& Data) override;
  bool LoadFromData(const TGrfFileRec& Rec, std::string& LogText) override;
  bool SaveToData(TGrfFileRec& Rec) override;
  bool LoadFromXML(const Ref<IXmlNode>& Node) override;
  Ref<IXmlNode> SaveToXML() override;
  bool LoadFromStream(const Ref<IStream>& Data, std::string& LogText) override;
  bool SaveToStream(const Ref<IStream>& Data) override;
  bool LoadFromStreamData(TGrfReader& Data, std::string& LogText) override;
  bool SaveToStreamData(TGrfWriter& Data) override;
  void Info(TStringList& Lines, bool HeadInfo) override;

  // The payload (tag 246 of the dynamic part).
  virtual void SaveNVData(TGrfWriter&) {}
  virtual void LoadNVData(TGrfReader&) {}
  virtual void InfoNVData(TStringList&) {}
  virtual bool ExistNVData() { return false; }
  // What a stored form without a payload stands for: the state in which ExistNVData is false
  // (the writer leaves such a payload out, so a reader must not keep another in its place).
  virtual void ClearNVData() {}

protected:
  TNVObject() = default;

  // The data version of a payload: its first byte, or 0 without reading when the object was
  // stored with the format version 0.0.
  std::uint8_t ReadDataVersion(TGrfReader& Data);
  [[noreturn]] static void UnknownDataVersion(int Version);
  // Assign from an object without the class's interface: the interface-cast error.
  [[noreturn]] void AssignCastError();
  // The three text encodings of the payloads.
  static std::string ReadWide(TGrfReader& Data) { return Data.Utf16(Data.I32()); }
  static std::string ReadShortAnsi(TGrfReader& Data) { return Data.Ansi(Data.U8()); }
  static std::string ReadLongAnsi(TGrfReader& Data) { return Data.Ansi(Data.I32()); }
  // A stored 16-bit count: a larger one is refused, never wrapped.
  void CheckCount16(std::size_t Count, const char* What);

  // Set while the stream form is written: objects pass through streams (lists, the clipboard)
  // into other hands, so a payload leaves out what only its own file may keep (passwords).
  bool FWritingStream = false;
};

// The kind names of the XML form and the information texts.
std::string NVKindName(TGrfKind Kind);

}  // namespace korvi
