#pragma once
// Shared pieces of the tests of the non-visual objects: rows and streams made of payload bytes
// written out field by field, the stored forms of an object as bytes, and the three round trips
// (row, stream, XML text) that every kind has to survive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/R_GrfStream.h"
#include "objects/nonvisual/T_NVObject.h"
#include "objects/tests/TestBytes.h"
#include "objects/tests/TestLog.h"
#include "base/R_Common.h"
#include "rtl/StringList.h"

namespace korvi::nvtest {

using testbytes::TB;

inline TVersion Ver(int Major, int Minor) {
  TVersion v;
  v.Make(static_cast<std::uint8_t>(Major), static_cast<std::uint8_t>(Minor));
  return v;
}

// A row of the kind and version whose data stream holds Data as it stands.
inline TGrfFileRec Row(int Kind, TVersion Version, const std::vector<std::uint8_t>& Data, std::int32_t Number = 0) {
  TGrfFileRec r;
  r.Idt = TGrfIdt{static_cast<TGrfKind>(Kind), 0, 0, Number};
  r.Version = Version;
  r.Data = BytesToIStream(Data.data(), Data.size());
  return r;
}
// A row whose dynamic part is the payload under tag 246 and the end mark.
inline TGrfFileRec PayloadRow(int Kind, TVersion Version, const std::vector<std::uint8_t>& Payload) {
  TB b;
  b.u8(246);
  b.V.insert(b.V.end(), Payload.begin(), Payload.end());
  b.u8(254);
  return Row(Kind, Version, b.V);
}

// The data stream of a row from its start.
inline std::vector<std::uint8_t> DataBytes(const TGrfFileRec& Rec) {
  std::vector<std::uint8_t> buffer;
  TGrfReader r = RowStreamBytes(Rec.Data, buffer);
  return std::vector<std::uint8_t>(r.Data(), r.Data() + r.Size());
}
// The dynamic part the object writes into a row.
inline std::vector<std::uint8_t> SavedData(const Ref<IMapObject>& Obj) {
  TGrfFileRec rec;
  EXPECT_TRUE(Obj->SaveToData(rec));
  return rec.Data ? DataBytes(rec) : std::vector<std::uint8_t>{};
}
// The payload alone (the bytes between tag 246 and the end mark).
inline std::vector<std::uint8_t> SavedPayload(const Ref<IMapObject>& Obj) {
  std::vector<std::uint8_t> d = SavedData(Obj);
  if (d.size() < 2 || d.front() != 246 || d.back() != 254) {
    ADD_FAILURE() << "no payload";
    return {};
  }
  return std::vector<std::uint8_t>(d.begin() + 1, d.end() - 1);
}

// Loads a row into a new object of T; the reason of a failure goes to Log.
template <class T>
Ref<T> LoadRow(const TGrfFileRec& Rec, bool& Ok, std::string& Log) {
  Ref<T> obj(new T());
  Ok = obj->LoadFromData(Rec, Log);
  return obj;
}
template <class T>
Ref<T> LoadRowOk(const TGrfFileRec& Rec) {
  bool ok = false;
  std::string log;
  Ref<T> obj = LoadRow<T>(Rec, ok, log);
  EXPECT_TRUE(ok) << log;
  return obj;
}

// The object through its row, its stream form and its XML text, each into a new object of T.
template <class T>
Ref<T> ThroughRow(const Ref<T>& Obj) {
  TGrfFileRec rec;
  EXPECT_TRUE(Obj->SaveToData(rec));
  return LoadRowOk<T>(rec);
}
template <class T>
Ref<T> ThroughStream(const Ref<T>& Obj) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  EXPECT_TRUE(Obj->SaveToStream(Ref<IStream>(s)));
  s->SetPosition(0);
  Ref<T> back(new T());
  std::string log;
  EXPECT_TRUE(back->LoadFromStream(Ref<IStream>(s), log)) << log;
  EXPECT_EQ(s->GetPosition(), s->GetSize());
  return back;
}
template <class T>
Ref<T> ThroughXml(const Ref<T>& Obj) {
  Ref<IXmlDocument> doc = Obj->SaveToXMLDoc();
  EXPECT_TRUE(doc);
  std::string text;
  doc->SaveToXml(text);
  Ref<IXmlDocument> read = TXmlDocument::CreateFromXml(text);
  Ref<T> back(new T());
  EXPECT_TRUE(back->LoadFromXML(read->DocumentElement()));
  return back;
}
// The XML text of the object's document.
inline std::string XmlText(const Ref<IMapObject>& Obj) {
  Ref<IXmlDocument> doc = Obj->SaveToXMLDoc();
  std::string text;
  if (doc) doc->SaveToXml(text);
  return text;
}

// The information lines as one text.
inline std::string InfoText(const Ref<IMapObject>& Obj, bool Head = false) {
  TStringList l;
  Obj->Info(l, Head);
  return l.Text();
}

}  // namespace korvi::nvtest
