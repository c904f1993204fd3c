#include "objects/nonvisual/T_NVObject.h"

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "objects/I_ObjServices.h"
#include "objects/T_GrfObject.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

constexpr std::uint8_t TagNvData = gtNvData;  // 246
constexpr std::uint8_t TagEnd = gtEnd;        // 254

std::string LocalDateTime(TDateTime T) { return T == 0 ? std::string() : DateTimeToStr(T); }

Ref<ISysAdminMgr> SysAdmin() {
  Ref<IMapObjServices> s = ObjServices();
  return s ? s->SysAdmin() : nullptr;
}

std::string UserName(std::uint32_t User) {
  Ref<ISysAdminMgr> admin = SysAdmin();
  return admin ? admin->GetUserName(User) : std::string();
}

std::string UserText(std::uint32_t User) {
  Ref<ISysAdminMgr> admin = SysAdmin();
  return admin ? admin->GetUserName(User) : std::to_string(User);
}

std::string VersionText(TVersion V) {
  return Format("%d.%d", static_cast<int>(V.Major), static_cast<int>(V.Minor));
}

}  // namespace

std::string NVKindName(TGrfKind Kind) { return GrfKindName(Kind); }

std::uint8_t TNVObject::ReadDataVersion(TGrfReader& Data) {
  if (FVersion.Major == 0 && FVersion.Minor == 0) return 0;
  return Data.U8();
}

void TNVObject::UnknownDataVersion(int Version) {
  throw EGrfDataError(Format("neznámá verze dat (%d)", Version));
}

void TNVObject::AssignCastError() { throw Exception(ClassName() + ".Assign: Interface not supported"); }

void TNVObject::CheckCount16(std::size_t Count, const char* What) {
  if (Count > 0xFFFF)
    throw EGrfDataError(Format("%s %s: počet %d nelze uložit (nejvýše 65535)", ClassName(), What,
                               static_cast<std::int64_t>(Count)));
}

void TNVObject::SaveToDataDyn(TGrfWriter& Data) {
  // Of the tags 239 to 254 a non-visual object has only its payload and the end mark.
  if (ExistNVData()) {
    Data.U8(TagNvData);
    SaveNVData(Data);
  }
  Data.U8(TagEnd);
}

void TNVObject::LoadFromDataDyn(TGrfReader& Data) {
  bool payload = false;
  for (;;) {
    std::uint8_t tag = 0;
    if (!Data.NextByte(tag)) throw EGrfDataError("koncová značka nenalezena");
    if (tag == TagEnd) break;
    if (tag != TagNvData) throw EGrfDataError("neznámý druh ToC");
    LoadNVData(Data);
    payload = true;
  }
  if (!payload) ClearNVData();
}

bool TNVObject::SaveToData(TGrfFileRec& Rec) {
  Rec = TGrfFileRec{};
  Rec.Idt = FIdt;
  Rec.History = FHistory;
  Rec.Version = GrfCurrentVersion();
  try {
    std::vector<std::uint8_t> bytes;
    TGrfWriter w(bytes);
    SaveToDataDyn(w);
    Rec.Data = BytesToIStream(std::move(bytes));
    return true;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: SaveToData failed (Kind: %s; Msg: %s)", ClassName(), NVKindName(Kind()), e.what());
    Rec.Data = nullptr;
    return false;
  }
}

bool TNVObject::LoadFromData(const TGrfFileRec& Rec, std::string& LogText) {
  LogText.clear();
  if (Rec.Idt.Kind != Kind()) {
    LogText = "druh záznamu neodpová načítanému objektu";
    return false;
  }
  FIdt = Rec.Idt;
  FHistory = Rec.History;
  FVersion = Rec.Version;
  if (FVersion.Major >= 2) {
    LogText = "neznámá verze objektu (" + VersionText(FVersion) + ")";
    return false;
  }
  if (!Rec.Data) {
    LogText = "dynamická část záznamu nenalezena";
    return false;
  }
  try {
    std::vector<std::uint8_t> buffer;
    TGrfReader r = RowStreamBytes(Rec.Data, buffer);
    LoadFromDataDyn(r);
  } catch (const std::exception& e) {
    LogText = std::string("chyba čtení: ") + e.what();
    return false;
  }
  return true;
}

bool TNVObject::SaveToStreamData(TGrfWriter& Data) {
  const std::size_t start = Data.Size();
  struct TStreamMark {
    bool& Flag;
    ~TStreamMark() { Flag = false; }
  } mark{FWritingStream};
  FWritingStream = true;
  try {
    Data.Idt(FIdt);
    Data.History(FHistory);
    Data.Version(GrfCurrentVersion());
    SaveToDataDyn(Data);
    return true;
  } catch (const std::exception& e) {
    Data.Out().resize(start);
    WriteLogFmt(mtErr, "%s: SaveToStream failed (Kind: %s; Msg: %s)", ClassName(), NVKindName(Kind()), e.what());
    return false;
  }
}

bool TNVObject::SaveToStream(const Ref<IStream>& Data) {
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  if (!SaveToStreamData(w)) return false;
  try {
    IStreamWriteBytes(Data, bytes);
  } catch (const std::exception& e) {
    WriteLog(mtErr, ClassName() + ": " + e.what());
    return false;
  }
  return true;
}

bool TNVObject::LoadFromStreamData(TGrfReader& Data, std::string& LogText) {
  LogText.clear();
  const TGrfKind kind = Kind();
  FIdt = Data.Idt();
  if (FIdt.Kind != kind) {
    LogText = "druh záznamu neodpová načítanému objektu";
    FIdt.Kind = kind;
    return false;
  }
  FHistory = Data.History();
  FVersion = Data.Version();
  const TVersion cur = GrfCurrentVersion();
  if (FVersion.Major > cur.Major || (FVersion.Major == cur.Major && FVersion.Minor > cur.Minor)) {
    LogText = "neznámá verze objektu (" + VersionText(FVersion) + ")";
    return false;
  }
  if (FVersion.Major < cur.Major) {
    LogText = "příliš stará verze objektu (" + VersionText(FVersion) + ")";
    return false;
  }
  try {
    LoadFromDataDyn(Data);
  } catch (const std::exception& e) {
    LogText = std::string("Chyba čtení objektu: ") + e.what();
    return false;
  }
  return true;
}

bool TNVObject::LoadFromStream(const Ref<IStream>& Data, std::string& LogText) {
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  TGrfReader r = IStreamBytes(Data, buffer, false, start);
  const bool ok = LoadFromStreamData(r, LogText);
  if (Data) Data->Seek(start + static_cast<std::int64_t>(r.Pos()), STREAM_SEEK_SET, nullptr);
  return ok;
}

Ref<IXmlNode> TNVObject::SaveToXML() {
  Ref<IXmlNode> node(new TXmlNode("nv-object"));
  try {
    const std::string version = VersionText(GrfCurrentVersion());
    node->SetAttributes("implementing-class", TVariant(ClassName()));
    node->SetAttributes("layer-type",
                        TVariant(std::string(LayerTypeSigns[FLayerType < LayerTypeCount ? FLayerType : 0])));
    node->SetAttributes("sharing-name", TVariant(FSharingName));
    node->SetAttributes("database-name", TVariant(FTable.DatabaseName));
    node->SetAttributes("table-name", TVariant(FTable.TableName));
    node->SetAttributes("caption", TVariant(NVKindName(Kind())));
    node->SetAttributes("xml-version", TVariant(version));
    node->Write("version", TVariant(version), "verze");
    node->WriteInteger("kind", FIdt.Kind, "druh", NVKindName(Kind()));
    node->WriteInteger("number", FIdt.Number, "číslo");
    Ref<IXmlNode> hist = node->Write("history", TVariant::Null(), "historie");
    hist->Write("created", TVariant(DateTimeToIso(FHistory.CreationTime)), "založeno",
                LocalDateTime(FHistory.CreationTime));
    hist->WriteInteger("create-user", FHistory.CreationUser, "založil", UserName(FHistory.CreationUser));
    hist->Write("updated", TVariant(DateTimeToIso(FHistory.UpdateTime)), "aktualizováno",
                LocalDateTime(FHistory.UpdateTime));
    hist->WriteInteger("update-user", FHistory.UpdateUser, "aktualizoval", UserName(FHistory.UpdateUser));
    SaveToXMLDyn(node);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in SaveToXML (druh: %s; text: %s)", ClassName(), NVKindName(Kind()), e.what());
    return nullptr;
  }
  return node;
}

bool TNVObject::LoadFromXML(const Ref<IXmlNode>& Node) {
  Clear();
  try {
    if (!Node || Node->Name() != "nv-object") throw Exception("uncorrect node name");
    FLayerType = LayerTypeOfSign(VarToStr(Node->GetAttributes("layer-type")));
    FSharingName = VarToStr(Node->GetAttributes("sharing-name"));
    FTable.DatabaseName = VarToStr(Node->GetAttributes("database-name"));
    FTable.TableName = VarToStr(Node->GetAttributes("table-name"));
    FTable.Password.clear();
    const std::string versionText = Node->ReadStr("version", 0, "0.0");
    TVersion v;
    TextToVersion(versionText, v);
    FVersion = v;
    // A description of another form is refused: loaded as far as its attributes, the object
    // would stand empty as if it had been read.
    if (v.Major != 1) throw Exception("neznámá verze XML popisu (" + versionText + ")");
    const std::int64_t kind = Node->ReadInteger("kind", 0, Kind());
    if (kind != Kind())
      throw Exception(Format("druh %d neodpovídá načítanému objektu (%d)", kind, static_cast<int>(Kind())));
    FIdt.Number = static_cast<std::int32_t>(Node->ReadInteger("number", 0, 0));
    if (Ref<IXmlNode> hist = Node->Find("history", 0)) {
      Ref<ISysAdminMgr> admin = SysAdmin();
      const std::uint32_t active = admin ? admin->ActiveUser() : 0;
      const TDateTime now = Now();
      auto time = [&](const char* Name) {
        return hist->Find(Name, 0) ? IsoToDateTime(hist->ReadStr(Name, 0, "")) : now;
      };
      FHistory.CreationTime = time("created");
      FHistory.CreationUser = static_cast<std::uint32_t>(hist->ReadInteger("create-user", 0, active));
      FHistory.UpdateTime = time("updated");
      FHistory.UpdateUser = static_cast<std::uint32_t>(hist->ReadInteger("update-user", 0, active));
    }
    LoadFromXMLDyn(Node);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in LoadFromXML (druh: %s; text: %s)", ClassName(), NVKindName(Kind()), e.what());
    return false;
  }
  return true;
}

void TNVObject::Info(TStringList& Lines, bool HeadInfo) {
  Lines.BeginUpdate();
  try {
    if (HeadInfo) {
      Lines.Add("Druh: " + NVKindName(Kind()));
      Lines.Add("Číslo: " + std::to_string(FIdt.Number));
      Lines.Add("");
      Lines.Add("Čas vytvoření: " + LocalDateTime(FHistory.CreationTime));
      Lines.Add("Vytvořeno uživatelem č.: " + UserText(FHistory.CreationUser));
      Lines.Add("Čas aktualizace: " + LocalDateTime(FHistory.UpdateTime));
      Lines.Add("Aktualizováno uživatelem č.: " + UserText(FHistory.UpdateUser));
      std::vector<std::uint8_t> bytes;
      TGrfWriter w(bytes);
      SaveToDataDyn(w);
      Lines.Add("Velikost proměnné části: " + std::to_string(bytes.size()) + " B");
      Lines.Add("");
    }
    if (ExistNVData()) InfoNVData(Lines);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: Error in Info (text: %s)", ClassName(), e.what());
  }
  Lines.EndUpdate();
}

}  // namespace korvi
