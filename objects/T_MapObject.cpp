#include "objects/T_MapObject.h"

#include "base/R_HeapSort.h"
#include "base/R_Log.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_GrfObject.h"
#include "ui/R_Progress.h"

namespace korvi {

// ---------------------------------------------------------------------------------------------
// Row

void GrfFileRecToBytes(const TGrfFileRec& Rec, std::vector<std::uint8_t>& Bytes) {
  Bytes.clear();
  TGrfWriter w(Bytes);
  w.Idt(Rec.Idt);
  w.U32(Rec.Rect.P1.Y);
  w.U32(Rec.Rect.P1.X);
  w.U32(Rec.Rect.P2.Y);
  w.U32(Rec.Rect.P2.X);
  w.History(Rec.History);
  w.F64(Rec.ExpireTime);
  w.Version(Rec.Version);
  w.I32(Rec.Store1);
  w.I32(Rec.Store2);
  if (Rec.Data) {
    std::vector<std::uint8_t> buffer;
    TGrfReader r = RowStreamBytes(Rec.Data, buffer);
    w.Bytes(r.Data(), r.Size());
  }
}

bool GrfFileRecFromBytes(const void* Bytes, std::size_t Size, TGrfFileRec& Rec) {
  if (Size < GrfFileRecHeaderSize) return false;
  TGrfReader r(Bytes, Size);
  Rec.Idt = r.Idt();
  Rec.Rect.P1.Y = r.U32();
  Rec.Rect.P1.X = r.U32();
  Rec.Rect.P2.Y = r.U32();
  Rec.Rect.P2.X = r.U32();
  Rec.History = r.History();
  Rec.ExpireTime = r.F64();
  Rec.Version = r.Version();
  Rec.Store1 = r.I32();
  Rec.Store2 = r.I32();
  const auto* data = static_cast<const std::uint8_t*>(Bytes) + GrfFileRecHeaderSize;
  Rec.Data = BytesToIStream(std::vector<std::uint8_t>(data, data + (Size - GrfFileRecHeaderSize)));
  Rec.Data->SetPosition(0);
  return true;
}

// ---------------------------------------------------------------------------------------------
// TMapObject

std::string TMapObject::ObjectName() {
  std::string name = GrfIdtText(FIdt);
  if (FLayerType != ltNone && FIdt.Kind >= 1 && FIdt.Kind <= 9) {
    if (Ref<ILayerMgr> layers = ObjLayerMgr())
      if (Ref<ILayerComm> layer = layers->GetLayer(FLayerType))
        if (Ref<IGrfObject> self = QueryInterface<IGrfObject>(Ref<IMapObject>(this)))
          name = layer->ObjectName(self);
  }
  return name;
}

void TMapObject::Assign(const Ref<IMapObject>& Source) {
  if (!Source) return;
  FIdt = Source->Idt();
  FHistory = Source->History();
  FVersion = Source->Version();
  FLayerType = Source->LayerType();
  FSharingName = Source->SharingName();
  FTable = Source->Table();
}

Ref<IMapObject> TMapObject::Duplicate() {
  Ref<IMapObject> copy = NewInstance();
  copy->Assign(Ref<IMapObject>(this));
  return copy;
}

void TMapObject::Clear() {
  FIdt = TGrfIdt{};
  FHistory = THistoryRec{};
  FVersion = GrfCurrentVersion();
  FLayerType = ltNone;
  FSharingName.clear();
  FTable = TJivFullName{};
}

namespace {
bool SameBytes(const TGrfFileRec& A, const TGrfFileRec& B) {
  std::vector<std::uint8_t> ba, bb;
  std::int64_t sa = 0, sb = 0;
  TGrfReader ra = IStreamBytes(Ref<IStream>(A.Data), ba, true, sa);
  TGrfReader rb = IStreamBytes(Ref<IStream>(B.Data), bb, true, sb);
  return CompareBuffers(ra.Data(), ra.Size(), rb.Data(), rb.Size()) == 0;
}
}  // namespace

bool TMapObject::SameObject(const Ref<IMapObject>& Obj) {
  if (!Obj) return false;
  if (!SameGrfIdt(Obj->Idt(), FIdt)) return false;
  const THistoryRec h = Obj->History();
  if (!(h.CreationTime == FHistory.CreationTime) || !(h.UpdateTime == FHistory.UpdateTime) ||
      h.CreationUser != FHistory.CreationUser || h.UpdateUser != FHistory.UpdateUser)
    return false;
  // The rows are written from copies, so that comparing changes neither object.
  TGrfFileRec mine, other;
  if (!Duplicate()->SaveToData(mine) || !Obj->Duplicate()->SaveToData(other)) return false;
  return mine.ExpireTime == other.ExpireTime && mine.Version == other.Version &&
         mine.Store1 == other.Store1 && mine.Store2 == other.Store2 && SameBytes(mine, other);
}

Ref<IXmlDocument> TMapObject::SaveToXMLDoc() {
  Ref<IXmlDocument> doc(new TXmlDocument());
  Ref<IXmlNode> node = SaveToXML();
  if (!node) return nullptr;
  doc->SetDocumentElement(node);
  return doc;
}

// ---------------------------------------------------------------------------------------------
// TMapObjects

namespace {
void LogIndexError(const char* Prefix, int Index) {
  WriteLog(mtErr, std::string(Prefix) + Format("List index out of bounds (%d)", Index));
}
}  // namespace

TMapObjects::TMapObjects(const Ref<IXmlDocument>& Xml) {
  Ref<IXmlNode> root = Xml ? Xml->DocumentElement() : nullptr;
  if (!root || root->Name() != "map-objects") throw Exception("Invalid XML structure");
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> child = root->GetChildNodes(i);
    Ref<IMapObject> obj = CreateMapObjectByClassName(VarToStr(child->GetAttributes("implementing-class")));
    if (!obj) throw Exception("TMapObjects.Create: unknown object class");
    obj->LoadFromXML(child);
    Add(obj);
  }
}

TMapObjects::TMapObjects(const std::string& XmlText)
    : TMapObjects(TXmlDocument::CreateFromXml(XmlText)) {}

Ref<IMapObject> TMapObjects::GetObject(int Index) {
  if (Index < 0 || Index >= FCount) {
    LogIndexError("TMapObjects.GetObject: ", Index);
    return nullptr;
  }
  return FObjectArray[static_cast<std::size_t>(Index)];
}

void TMapObjects::SetObject(int Index, const Ref<IMapObject>& Value) {
  if (Index < 0 || Index >= FCount) {
    LogIndexError("TMapObjects.SetObject: ", Index);
    return;
  }
  FObjectArray[static_cast<std::size_t>(Index)] = Value;
}

void TMapObjects::Assign(const Ref<IMapObjects>& Source) {
  Clear();
  if (!Source) return;
  const int n = Source->Count();
  std::vector<Ref<IMapObject>> items;
  items.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Ref<IMapObject> src = Source->GetObject(i);
    Ref<IMapObject> obj = src ? CreateMapObjectByKind(src->Kind()) : nullptr;
    // A source place that cannot be copied is left out rather than kept empty.
    if (!obj) continue;
    obj->Assign(src);
    items.push_back(obj);
  }
  FObjectArray = std::move(items);
  FCount = static_cast<int>(FObjectArray.size());
}

void TMapObjects::Clear() {
  FObjectArray.clear();
  FObjectArray.shrink_to_fit();
  FCount = 0;
}

void TMapObjects::Grow() {
  if (FCount < static_cast<int>(FObjectArray.size())) return;
  const std::size_t len = FObjectArray.size();
  FObjectArray.resize(len * 2 < 16 ? 16 : len * 2);
}

int TMapObjects::Add(const Ref<IMapObject>& Obj) {
  if (!Obj) return -1;
  Grow();
  FObjectArray[static_cast<std::size_t>(FCount)] = Obj;
  return FCount++;
}

void TMapObjects::Insert(int Index, const Ref<IMapObject>& Obj) {
  if (Index < 0) return;
  if (Index > FCount) Index = FCount;
  Grow();
  for (int i = FCount; i > Index; --i)
    FObjectArray[static_cast<std::size_t>(i)] = std::move(FObjectArray[static_cast<std::size_t>(i - 1)]);
  FObjectArray[static_cast<std::size_t>(Index)] = Obj;
  ++FCount;
}

Ref<IMapObject> TMapObjects::Delete(int Index) {
  if (Index < 0 || Index >= FCount) {
    LogIndexError("TMapObjects.Delete: ", Index);
    return nullptr;
  }
  Ref<IMapObject> obj = std::move(FObjectArray[static_cast<std::size_t>(Index)]);
  for (int i = Index; i + 1 < FCount; ++i)
    FObjectArray[static_cast<std::size_t>(i)] = std::move(FObjectArray[static_cast<std::size_t>(i + 1)]);
  FObjectArray[static_cast<std::size_t>(FCount - 1)] = nullptr;
  --FCount;
  return obj;
}

int TMapObjects::Remove(const Ref<IMapObject>& Obj) {
  const int i = IndexOf(Obj);
  if (i >= 0) Delete(i);
  return i;
}

int TMapObjects::IndexOf(const Ref<IMapObject>& Obj) {
  for (int i = 0; i < FCount; ++i)
    if (FObjectArray[static_cast<std::size_t>(i)].get() == Obj.get()) return i;
  return -1;
}

int TMapObjects::IndexOf(const TGrfIdt& Idt) {
  for (int i = 0; i < FCount; ++i) {
    const auto& o = FObjectArray[static_cast<std::size_t>(i)];
    if (o && SameGrfIdt(o->Idt(), Idt)) return i;
  }
  return -1;
}

void TMapObjects::Exchange(int Index1, int Index2) {
  for (int i : {Index1, Index2})
    if (i < 0 || i >= FCount) {
      LogIndexError("TMapObjects.GetObject: ", i);
      return;
    }
  std::swap(FObjectArray[static_cast<std::size_t>(Index1)], FObjectArray[static_cast<std::size_t>(Index2)]);
}

bool TMapObjects::LoadFromXML(const Ref<IXmlDocument>& Xml) {
  Ref<IXmlNode> root = Xml ? Xml->DocumentElement() : nullptr;
  if (!root || root->Name() != "map-objects") {
    WriteLog(mtErr, "TMapObjects.LoadFromXML: Invalid XML structure");
    return false;
  }
  bool ok = true;
  for (int i = 0; i < root->ChildCount(); ++i) {
    Ref<IXmlNode> child = root->GetChildNodes(i);
    const std::string cls = VarToStr(child->GetAttributes("implementing-class"));
    Ref<IMapObject> obj = CreateMapObjectByClassName(cls);
    if (!obj) {
      WriteLog(mtErr, "TMapObjects.LoadFromXML: neznámá třída objektu '" + cls + "'");
      ok = false;
      continue;
    }
    if (obj->LoadFromXML(child))
      Add(obj);
    else
      ok = false;
  }
  return ok;
}

Ref<IXmlDocument> TMapObjects::SaveToXML() {
  Ref<IXmlDocument> doc(new TXmlDocument("map-objects"));
  Ref<IXmlNode> root = doc->DocumentElement();
  for (int i = 0; i < FCount; ++i) {
    const auto& obj = FObjectArray[static_cast<std::size_t>(i)];
    if (!obj) continue;
    Ref<IXmlNode> node = obj->SaveToXML();
    if (!node) {
      WriteLog(mtErr, Format("TMapObjects.SaveToXML: objekt %s nelze zapsat", GrfIdtText(obj->Idt())));
      return nullptr;
    }
    root->Add(node);
  }
  return doc;
}

bool TMapObjects::LoadFromStreamData(TGrfReader& Data, std::string& LogText) {
  LogText.clear();
  std::vector<Ref<IMapObject>> items;
  try {
    const std::size_t count = Data.Count(Data.I32(), MapObjectStreamMinSize, "počet objektů");
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t kind = 0;
      if (!Data.NextByte(kind)) throw EGrfDataError("neočekávaný konec dat");
      Ref<IMapObject> obj = CreateMapObjectByKind(kind);
      if (!obj) throw EGrfDataError(Format("neznámý druh objektu (%d)", static_cast<int>(kind)));
      // The element reads its identification whole, the kind byte included.
      TGrfReader element(Data.Data() + Data.Pos() - 1, Data.Left() + 1);
      if (!obj->LoadFromStreamData(element, LogText)) {
        Clear();
        return false;
      }
      Data.Skip(element.Pos() - 1);
      items.push_back(obj);
    }
  } catch (const std::exception& e) {
    LogText = std::string("Chyba čtení objektů: ") + e.what();
    Clear();
    return false;
  }
  FObjectArray = std::move(items);
  FCount = static_cast<int>(FObjectArray.size());
  return true;
}

bool TMapObjects::LoadFromStream(const Ref<IStream>& Data, std::string& LogText) {
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  TGrfReader r = IStreamBytes(Data, buffer, false, start);
  if (!LoadFromStreamData(r, LogText)) return false;
  Data->Seek(start + static_cast<std::int64_t>(r.Pos()), STREAM_SEEK_SET, nullptr);
  return true;
}

bool TMapObjects::SaveToStreamData(TGrfWriter& Data) {
  const std::size_t start = Data.Size();
  Data.I32(FCount);
  for (int i = 0; i < FCount; ++i) {
    const auto& obj = FObjectArray[static_cast<std::size_t>(i)];
    if (!obj || !obj->SaveToStreamData(Data)) {
      Data.Out().resize(start);
      WriteLog(mtErr, Format("TMapObjects.SaveToStream: objekt č. %d nelze zapsat", i));
      return false;
    }
  }
  return true;
}

bool TMapObjects::SaveToStream(const Ref<IStream>& Data) {
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  if (!SaveToStreamData(w)) return false;
  try {
    IStreamWriteBytes(Data, bytes);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TMapObjects.SaveToStream: ") + e.what());
    return false;
  }
  return true;
}

bool TMapObjects::CopyToClipBoard() {
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  if (!SaveToStreamData(w)) return false;
  Ref<IStreamAdapter> data = BytesToIStream(std::move(bytes));
  data->SetPosition(0);
  ClipboardWriteStream(ClipFormat(), Ref<IStream>(data));
  return true;
}

bool TMapObjects::PasteFromClipBoard(std::string& LogText) {
  LogText.clear();
  Ref<IStreamAdapter> data = ClipboardReadStream(ClipFormat());
  if (!data) return true;
  return LoadFromStream(Ref<IStream>(data), LogText);
}

void TMapObjects::Sort() {
  HeapSort(
      FCount,
      [this](int i, int j) {
        const auto& a = FObjectArray[static_cast<std::size_t>(i)];
        const auto& b = FObjectArray[static_cast<std::size_t>(j)];
        return CompareGrfIdt(a ? a->Idt() : TGrfIdt{}, b ? b->Idt() : TGrfIdt{});
      },
      [this](int i, int j) { Exchange(i, j); });
}

TReadResult TMapObjects::ForObjects(TProgressMode Progress, const std::string& ProgressCaption,
                                    const TMapReadProc& ReadProc) {
  ProgressStart(Progress, FCount, ProgressCaption, "Chcete skutečně přerušit průběh?");
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  for (int i = 0; i < FCount; ++i) {
    ReadProc(FObjectArray[static_cast<std::size_t>(i)]);
    ProgressIncrement();
    if (ProgressInterrupted()) return lrAbort;
  }
  return lrOK;
}

}  // namespace korvi
