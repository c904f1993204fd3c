#include "base/T_TypeTables.h"

#include <map>
#include <mutex>

#include "rtl/Exceptions.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

// "A;B;C" as a list.
std::vector<std::string_view> Names(std::string_view text) {
  std::vector<std::string_view> names;
  while (!text.empty()) {
    const std::size_t semi = text.find(';');
    names.push_back(text.substr(0, semi));
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return names;
}

// "Name=Key1;Key2|Name|..." as index outlines.
std::vector<TIndexOutline> Indices(std::string_view text) {
  std::vector<TIndexOutline> indices;
  while (!text.empty()) {
    const std::size_t bar = text.find('|');
    const std::string_view item = text.substr(0, bar);
    const std::size_t eq = item.find('=');
    indices.push_back(eq == std::string_view::npos ? TIndexOutline{item, {}}
                                                   : TIndexOutline{item.substr(0, eq), item.substr(eq + 1)});
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return indices;
}

TTableSchemaOutline T(std::string_view key, std::string_view owner, int fieldCount, std::string_view fields,
                      int indexCount, std::string_view indices, int columnCount) {
  return TTableSchemaOutline{key, owner, fieldCount, Names(fields), indexCount, Indices(indices), columnCount};
}

const char* const GrfLayer = "vrstva aplikačních souborů";
const char* const CodeBooks = "tabulky a číselníky";
const char* const Archive = "archiv změn";
const char* const Selection = "výběry";
const char* const Documents = "dokumenty";
const char* const Network = "uliční a silniční síť";
const char* const Thematic = "tematické a podkladové vrstvy";
const char* const Cadastre = "parcely a katastr";
const char* const Economics = "ekonomika majetku";
const char* const Video = "videopasport";
const char* const AppServer = "klient aplikačního serveru";

std::vector<TTableSchemaOutline> MakeOutlines() {
  return {
      T("GrfObject", GrfLayer, 28,
        "Kind;Level;Specif;Number;RectY1;RectX1;RectY2;RectX2;CreationTime;CreationUser;UpdateTime;"
        "UpdateUser;ExpireTime;Version;Store1;Store2;Data;Select;Lock;Documents;DocumentsName;ObjectName;"
        "Gid;Text;Position;LineLength;AreaSize;Clip",
        3, "Idt=Kind;Level;Specif;Number|Rect=Kind;Level;RectY1|Specif=Specif;Level", 28),
      T("Lock", CodeBooks, 11,
        "TableName;Kind;Level;Specif;Number;LockUser;LockTime;ExpireTime;Description;Select;ObjName", 2,
        "Idt=TableName;Kind;Level;Specif;Number|ExpireTime=ExpireTime", 11),
      T("CodeFile", CodeBooks, 5, "CodeName;CodeCaption;Number;Name;Select", 2,
        "Number=CodeName;Number|Name=CodeName;Name", 5),
      T("CodeBook", CodeBooks, 16,
        "CodeBookName;CodeBookCaption;Order;ParentCode;Code;Text;ChildrenCount;Fixed;Active;Picture;Data;"
        "DataAsText;CreationTime;CreationUser;UpdateTime;UpdateUser",
        3, "Code=CodeBookName;Code|Text=CodeBookName;ParentCode;Text|Order=CodeBookName;ParentCode;Order", 16),
      T("ArchiveAct", Archive, 17,
        "GroupId;OriginalServerId;OriginalId;DeviceId;User;Lock;GrfTableName;GroupName;ObjectName;Street;"
        "UpdateTime;RectY1;RectX1;RectY2;RectX2;GrfCount;DbCount",
        4, "Id=GroupId|Original=OriginalServerId;OriginalId;GroupId|GroupName=GroupName;GroupId|RectY1=RectY1",
        17),
      T("ArchiveData", Archive, 15,
        "GroupId;Act_User;Act_GroupName;Act_UpdateTime;Id;TableName;Kind;Level;Specif;Number;ObjectName;"
        "GrfObject;State;OldRec;NewRec",
        2, "Id=GroupId;Id|Idt=Kind;Level;Specif;Number", 15),
      T("Selection", Selection, 27,
        "Id;Kind;Level;Specif;Number;Clip;RectY1;RectX1;RectY2;RectX2;CreationTime;CreationUser;UpdateTime;"
        "UpdateUser;ExpireTime;Version;Store1;Store2;Select;Lock;ObjectName",
        2, "Idt=Kind;Level;Specif;Number|Id", 27),
      T("DocumentObjectList", Documents, 21,
        "Kind;Level;Specif;Number;DocId;DocType;Name;AcquisitionDate;DocSite;Link;Size;SecondaryData;Comment;"
        "CreationTime;CreationUser;UpdateTime;UpdateUser;IsSecondary;Select;ObjectName;Picture",
        8, "", -1),
      T("DocumentParts", Documents, 9, "Kind;Level;Specif;Number;DocId;Part;Compress;Crc;Data", 1, "", -1),
      T("DocumentStore", Documents, 17,
        "DocId;Topic;SourceName;DocType;Caption;AcquisitionDate;Size;Crc;Comment;CreationTime;CreationUser;"
        "UpdateTime;UpdateUser",
        9, "", 17),
      T("DocumentStoreParts", Documents, 5, "DocId;Part;Compress;Crc;Data", 1, "", -1),
      T("DocumentTopics", Documents, 2, "Code;Text", 2, "", -1),
      T("DocumentLinks", Documents, 10,
        "Kind;Level;Specif;Number;DocSite;DocId;CreationTime;CreationUser;UpdateTime;UpdateUser", 2, "Idt|Doc",
        -1),
      T("DocumentLinkBrowser", Documents, 19, "", 6, "", 19),
      T("LinkedTables", Documents, 4, "Name;DatabaseName;TableName;Password", 1, "Name", -1),
      T("Road", Network, 12,
        "RoadNumber;RoadClass;Comment;CreationTime;CreationUser;UpdateTime;UpdateUser;Documents;LengthInv;"
        "LengthTotal;LengthMap;Select",
        1, "RoadNumber", 12),
      T("RoadSegment", Network, 33,
        "Kind;Level;Specif;Number;Junction1;Junction2;RoadNumber;RoadChar;RoadDirection;RoadClass;Tail1;Tail2;"
        "Inter1;Inter2;Inter3;Inter4;RoadOrder;StatInclude;StatSwap;Stat1;Stat2;MapLength;Length;StnLengthInv;"
        "StnLengthStan;StnLengthTotal;StnLengthMap;Comment;CreationTime;CreationUser;UpdateTime;UpdateUser;"
        "Documents",
        4, "Idt|Junction1|Junction2|Road=RoadNumber;RoadOrder;Junction1;Junction2", 33),
      T("Junction", Network, 15,
        "Kind;Level;Specif;Number;JunctionNumber;JunctionCharacter;JunctionNumRD;MainRoadNumber;SecondRoadNumber",
        2, "Idt|JunctionNumber", 15),
      T("District", Thematic, 5, "Object;Name;Ward;Area;Select", 2, "", 5),
      T("Township", Thematic, 5, "RegionNumber;Number;Name;Area;Select", 2, "", 5),
      T("Village", Thematic, 8, "TownshipNumber;Number;Name;Town;EC;EMO;Area;Select", 3, "Number|Name|EC=EC;Name",
        8),
      T("CadastralArea", Thematic, 6, "VillageNumber;Number;Name;OldNumber;Area;Select", 3, "", 6),
      T("AddressPoint", Thematic, 15,
        "ID;Y;X;Latitude;Longitude;Rotation;CadNumber;CadName;StreetNumber;StreetName;DescriptiveNumber;DNSpecs;"
        "DNKind;OrientationNumber;ONSequence",
        5, "", 15),
      T("PublicLighting", Thematic, 14,
        "ID;CadNumber;CadName;StreetNumber;StreetName;InventoryNumber;DeviceType;PoleType;AcquisitionType;Y;X;"
        "Rotation;Latitude;Longitude",
        6, "", 14),
      T("DrawingInfo", Thematic, 10, "TableName;Id;Use;RectY1;RectX1;RectY2;RectX2;Kinds;Levels;Count", 1,
        "TableName", -1),
      T("Water", Thematic, 3, "Number;Name;LevelType", 2, "", 3),
      T("RasterTile", Thematic, 8, "Level;Y;X;ParentY;ParentX;Tile;Clip;Clipes", 2,
        "Rect=Level;Y;X|Parent=Level;ParentY;ParentX", -1),
      T("ParcelLabel", Cadastre, 12,
        "CadNumber;Tribe;Sap;Part;ISKN_ID;Y;X;CharAscent;Rotation;FontStyle;FontType;Justify", 3,
        "ID=CADNUMBER;TRIBE;SAP;PART|ISKNID=ISKN_ID|Y", 12),
      T("ParcelLabelWithName", Cadastre, 13,
        "CadName;CadNumber;Tribe;Sap;Part;ISKN_ID;Y;X;CharAscent;Rotation;FontStyle;FontType;Justify", 3, "", 13),
      T("SelectedParcels", Cadastre, 12, "Id;Number;IsknID;CadNumber;Tribe;Sap;Part;KindNum;RectY1;RectX1;RectY2;RectX2",
        5, "", -1),
      T("Price", Economics, 20,
        "Id;Type;Firm;NameFirm;Level;NameLevel;Operation;Linkage;NameCodebook;Value;PriceBySlope;PriceUM1;"
        "PriceUM2;PriceUM3;Comment",
        3, "IdPrice|Firm|FirmLv", 20),
      T("PriceHistory", Economics, 36, "FinishDate;Type;Kind;Level;Specif;Number;ObjectName;Order;Exist;Firm", 6, "",
        36),
      T("Video", Video, 28,
        "ID;Kind;Level;Specif;Number;Lap1;Lap2;StreetLapName;StreetNumber;StreetName;Junction1;Junction2;"
        "RoadLapName;RoadNumber;LayerType",
        8, "", 28),
      T("VideoManager", Video, 6, "ActMgr;VidMgrName;CreationDate;Description;RecordCount;Status", 1, "VidMgrName",
        6),
      T("SyncRequest", AppServer, 8, "Id;ServerId;User;RequestTime;Name;Segment;Data;PartCount", 1, "", -1),
      T("SyncTablePermissions", AppServer, 12,
        "Name;Password;AllowKind;AllowServers;AccessKind;AccessServers;ControllKind;ControllServers;"
        "CompleteDocKind;CompleteDocServers;CompleteArchiveKind;CompleteArchiveServers",
        1, "Name", -1),
      T("SyncServerState", AppServer, 22, "Mode;ServerId;ServerName;ServerVersion;Establish;EstablishTime;LastAction", 1,
        "ServerId", -1),
      T("ValuesExpiring", AppServer, 3, "Name;Value;Expired", 1, "Name", -1),
      T("Values", AppServer, 2, "Name;Value", 1, "Name", -1),
  };
}

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, TTableSchema, std::less<>>& Registry() {
  static std::map<std::string, TTableSchema, std::less<>> registry;
  return registry;
}

[[noreturn]] void Refuse(std::string_view key, const std::string& what) {
  throw Exception(Format("Schéma tabulky %s nesouhlasí s jejím popisem: %s", std::string(key), what));
}

}  // namespace

const std::vector<TTableSchemaOutline>& TableSchemaOutlines() {
  static const std::vector<TTableSchemaOutline> outlines = MakeOutlines();
  return outlines;
}

const TTableSchemaOutline* FindTableSchemaOutline(std::string_view Key) {
  for (const TTableSchemaOutline& outline : TableSchemaOutlines())
    if (outline.Key == Key) return &outline;
  return nullptr;
}

void RegisterTableSchema(std::string_view Key, const TTableSchema& Schema) {
  const TTableSchemaOutline* outline = FindTableSchemaOutline(Key);
  if (!outline) throw Exception(Format("Tabulka %s nemá popis schématu", std::string(Key)));
  if (static_cast<int>(Schema.Fields.size()) != outline->FieldCount)
    Refuse(Key, Format("%d polí místo %d", static_cast<int>(Schema.Fields.size()), outline->FieldCount));
  for (std::size_t i = 0; i < outline->FieldNames.size(); ++i)
    if (Schema.Fields[i].Name != outline->FieldNames[i])
      Refuse(Key, Format("pole %d je %s místo %s", static_cast<int>(i + 1), Schema.Fields[i].Name,
                         std::string(outline->FieldNames[i])));
  if (static_cast<int>(Schema.Indices.size()) != outline->IndexCount)
    Refuse(Key, Format("%d indexů místo %d", static_cast<int>(Schema.Indices.size()), outline->IndexCount));
  for (const TIndexOutline& index : outline->Indices) {
    const TjivIndex* found = nullptr;
    for (const TjivIndex& candidate : Schema.Indices)
      if (candidate.Name == index.Name) found = &candidate;
    if (!found) Refuse(Key, Format("chybí index %s", std::string(index.Name)));
    if (!index.Definition.empty() && found->Definition != index.Definition)
      Refuse(Key, Format("index %s má klíč %s místo %s", found->Name, found->Definition,
                         std::string(index.Definition)));
  }
  if (outline->ColumnCount < 0) {
    if (!Schema.Columns.empty()) Refuse(Key, "tabulka nemá sloupce prohlížeče");
  } else {
    if (static_cast<int>(Schema.Columns.size()) != outline->ColumnCount)
      Refuse(Key, Format("%d sloupců místo %d", static_cast<int>(Schema.Columns.size()), outline->ColumnCount));
    for (std::size_t i = 0; i < Schema.Columns.size(); ++i)
      if (Schema.Columns[i].Name != Schema.Fields[i].Name)
        Refuse(Key, Format("sloupec %d je %s, pole je %s", static_cast<int>(i + 1), Schema.Columns[i].Name,
                           Schema.Fields[i].Name));
  }
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry()[std::string(Key)] = Schema;
}

const TTableSchema* FindTableSchema(std::string_view Key) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto it = Registry().find(Key);
  return it == Registry().end() ? nullptr : &it->second;
}

}  // namespace korvi
