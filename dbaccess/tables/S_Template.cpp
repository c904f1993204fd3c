#include "dbaccess/tables/S_Template.h"

#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "ui/R_Res.h"

namespace korvi {

const TTemplateModeRec TemplateModes[TemplateModeCount] = {
    {"Filter", "Filtry v seznamech", "filtru v seznamech", ".flt"},
    {"BrowserSetup", "Nastavení seznamů", "nastavení seznamu", ".brw"},
    {"report_file", "Tiskové šablony", "tisku", ".crf"},
    {"Analyse", "Analýzy v seznamech", "analýzy v seznamech", ".anl"},
    {"AutoCreate", "Nastavení automatické tvorby", "nastavení automatické tvorby", ".acr"},
    {"BrowserReport", "Tisk v seznamech", "tisku v seznamech", ".rep"},
    {"ViewManager", "Manažer pohledů", "manažeru pohledů", ".viw"},
    {"preset-create", "Přednastavená tvorba", "přednastavené tvorby", ".psc"},
    {"db-mask", "Databázové masky", "databázové masky", ".mask"},
    {"zurn-report", "Šablony korespondence", "korespondence", ".prf"},
    {"app-template", "Aplikační šablony", "aplikace", ".appt"},
    {"sql-query", "SQL dotaz", "SQL dotazu", ".sql"},
    {"CustomToolbars", "Uživatelské panely nástrojů", "uživatelských panelů nástrojů", ".cpn"},
    {"TfrxReport", "Šablony tiskových sestav", "tiskové sestavy", ".fr3"},
    {"ShortCuts", "Horké klávesy", "horkých kláves", ".shc"},
};

const TTemplateAccessRec TemplateAccesses[3] = {
    {"Edit", "Soukromá", "soukromé", "soukromou", 126},
    {"EditCommon", "Společná", "společné", "společnou", 127},
    {"Factory", "Tovární", "tovární", "tovární", -1},
};

const TjivFields TemplateFields = MakeJivFields({
    TjivField::Make("Mode", "", jivByte, 0, fmData, "Typ šablony"),
    TjivField::Make("GroupName", "", jivAnsiString, 255, fmData, "Jméno skupiny"),
    TjivField::Make("User", "", jivWord32, 0, fmData, "Uživatel"),
    TjivField::Make("TemplateName", "Name", jivAnsiString, 64, fmData, "Název šablony"),
    TjivField::Make("Default", "", jivBoolean, 0, fmData, "Výchozí"),
    TjivField::Make("Data", "", jivAnsiText, 0, fmData, "Šablona"),
});

const TjivIndices TemplateIndices = MakeJivIndices({
    TjivIndex::Make("Template", "Mode;GroupName;User;TemplateName", "Šablona", true, true, false, false),
    TjivIndex::Make("Default", "Mode;GroupName;User;Default", "Výchozí", false, false, false, false),
});

namespace {

#pragma pack(push, 1)
struct TTemplateBuf {
  std::uint8_t Mode;
  TjivRefSlot GroupName;
  std::uint32_t User;
  TjivRefSlot TemplateName;
  std::uint8_t Default;
  TjivRefSlot Data;
};
#pragma pack(pop)
static_assert(sizeof(TTemplateBuf) == 18);

struct TTemplateHold {
  TTemplateBuf B{};
  TTemplateHold(TTemplateMode Mode, const std::string& Group, std::uint32_t User, const std::string& Name) {
    B.Mode = Mode;
    B.GroupName.SetText(Group);
    B.User = User;
    B.TemplateName.SetText(Name);
  }
  ~TTemplateHold() {
    B.GroupName.Clear();
    B.TemplateName.Clear();
    B.Data.Clear();
  }
};

const TFactoryTemplate TemplateFactoryRows[] = {
    {tmFastReport, "DocumentLink", "standardní výpis A4", "DOC_LIST", false},
    {tmFastReport, "DocumentLink", "obrázek A4 na výšku", "DOC_PORTRAIT", false},
    {tmFastReport, "DocumentLink", "obrázek A4 na šířku", "DOC_LANDSCAPE", false},
    {tmFastReport, "DocumentSite", "standardní výpis A4", "DOC_LIST", false},
    {tmFastReport, "DocumentSite", "obrázek A4 na výšku", "DOC_PORTRAIT", false},
    {tmFastReport, "DocumentSite", "obrázek A4 na šířku", "DOC_LANDSCAPE", false},
    {tmFastReport, "Street", "starndardní výpis A4", "STREET_LIST", false},
    {tmFastReport, "StreetLap", "starndardní výpis A4", "STREETLAP_LIST", false},
    {tmFastReport, "StreetLap", "dlaždicový výpis A4", "STREETLAP_TILE", false},
    {tmFastReport, "Crossing", "starndardní výpis A4", "CROSSING_LIST", false},
    {tmFastReport, "Sec", "starndardní výpis A4", "SEC_LIST", false},
    {tmFastReport, "Grf", "standardní výpis", "GRF_LIST", false},
    {tmFastReport, "CodeBook", "standardní výpis A4", "CODEBOOK_LIST", false},
    {tmFastReport, "CodeBook", "výpis s obrázky A4", "CODEBOOK_PICT", false},
    {tmFastReport, "ArchiveAct", "standardní výpis A4", "ARCHIVEACT_LIST", false},
    {tmFastReport, "ArchiveDb", "výpis akce A4 na výšku", "ARCHIVEDB_GROUP", false},
    {tmFastReport, "ArchiveDb", "standardní výpis A4 na šířku", "ARCHIVEDB_LIST", false},
    {tmPrintReport, "", "měřítko, růžice", "PRINT_SCALEROSE", true},
};

}  // namespace

std::string TemplateRightKey(TTemplateMode Mode, TTemplateAccess Access) {
  return std::string("Settings\\Templates\\") + TemplateAccesses[Access].Key + "\\" + TemplateModes[Mode].Key;
}

// --- the table ---

Ref<ITemplateFile> TTemplateFile::Attach(const std::string& DatabaseName, const std::string& TableName) {
  if (!CheckTableInterfaces("TTemplateFile.Attach", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftTemplate;
  info.Version = TVersion(0x0105);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TTemplateBuf));
  return AttachAs<TTemplateFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach,
                                 TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion,
                                                      ooTestRecordSize, ooTestFields, ooTestIndices},
                                 info, TemplateFields, TemplateIndices, TJivFullName::Make(DatabaseName, TableName, ""));
}

bool TTemplateFile::ArchiveStep() {
  const Ref<IAsc> asc = TablesASC();
  return TablesArchive() && !(asc && SameText(asc->CfgDbName(), FDatabaseName));
}

bool TTemplateFile::Read(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name,
                         std::string& Template) {
  Template.clear();
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TTemplateHold key(Mode, GroupName, User, Name);
  if (!Table()->RecordFind(&key.B, true, 4)) return false;
  Template = key.B.Data.Text();
  return true;
}

bool TTemplateFile::Exists(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name) {
  std::string data;
  return Read(Mode, GroupName, User, Name, data);
}

bool TTemplateFile::Write(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name,
                          const std::string& Template, bool Default) {
  TWork w(*this);
  if (!Table()) return false;
  const bool step = ArchiveStep();
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (step) archive->MemoryBegin("Uložit šablonu", FDatabaseName);
  struct TEnd {
    bool Step;
    Ref<IArchiveMgr> A;
    ~TEnd() {
      if (Step) A->MemoryEnd();
    }
  } end{step, archive};
  if (Default) {
    const std::string current = this->Default(Mode, GroupName, User);
    if (!current.empty() && !SameText(current, Name)) {
      Table()->ActivatePrimaryIndex();
      TTemplateHold old(Mode, GroupName, User, current), rec(Mode, GroupName, User, current);
      if (!Table()->RecordFind(&old.B, true, 4)) return false;
      Table()->RecordCopy(&old.B, &rec.B, true);
      rec.B.Default = 0;
      if (!Table()->RecordModify(&rec.B, true)) return false;
      if (archive) archive->MemoryDb(Table(), TGrfIdt{}, &old.B, &rec.B);
    }
  }
  Table()->ActivatePrimaryIndex();
  TTemplateHold rec(Mode, GroupName, User, Name), old(Mode, GroupName, User, Name);
  rec.B.Default = Default ? 1 : 0;
  rec.B.Data.SetText(Template);
  const bool exists = Table()->RecordFind(&old.B, true, 4);
  const bool ok = exists ? Table()->RecordModify(&rec.B, true) : Table()->RecordAdd(&rec.B);
  if (ok && archive) archive->MemoryDb(Table(), TGrfIdt{}, exists ? &old.B : nullptr, &rec.B);
  return ok;
}

bool TTemplateFile::Delete(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, const std::string& Name) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TTemplateHold old(Mode, GroupName, User, Name);
  if (!Table()->RecordFind(&old.B, true, 4) || !Table()->RecordDelete()) return false;
  if (ArchiveStep()) {
    const Ref<IArchiveMgr> archive = TablesArchive();
    archive->MemoryBegin("Odebrat šablonu", FDatabaseName);
    archive->MemoryDb(Table(), TGrfIdt{}, &old.B, nullptr);
    archive->MemoryEnd();
  }
  return true;
}

void TTemplateFile::ListNames(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User, TStringList& Names) {
  Names.Clear();
  TWork w(*this);
  if (!Table()) return;
  Table()->ActivatePrimaryIndex();
  if (!Table()->RangeApplyF({static_cast<std::int32_t>(Mode), GroupName, User, std::string()},
                            {static_cast<std::int32_t>(Mode), GroupName, User, std::string("ŽŽŽ")}))
    return;
  Table()->First();
  std::vector<TTemplateBuf> bufs(100);
  std::fill(reinterpret_cast<std::uint8_t*>(bufs.data()), reinterpret_cast<std::uint8_t*>(bufs.data() + 100), 0);
  int count = 0;
  while (Table()->RecordsRead(bufs.data(), 100, count, false, rdForward) && count > 0) {
    for (int i = 0; i < count; ++i) {
      Names.Add(bufs[i].TemplateName.Text());
      Table()->RecordNull(&bufs[i]);
    }
    if (count < 100) break;
  }
  Table()->RangeClear();
}

int TTemplateFile::Count(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User) {
  TWork w(*this);
  if (!Table()) return 0;
  Table()->ActivatePrimaryIndex();
  if (!Table()->RangeApplyF({static_cast<std::int32_t>(Mode), GroupName, User, std::string()},
                            {static_cast<std::int32_t>(Mode), GroupName, User, std::string("ŽŽŽ")}))
    return -1;
  const int n = Table()->GetRecordCount();
  Table()->RangeClear();
  return n;
}

std::string TTemplateFile::Default(TTemplateMode Mode, const std::string& GroupName, std::uint32_t User) {
  TWork w(*this);
  if (!Table()) return {};
  Table()->SetActiveIndex("Default");
  TTemplateHold key(Mode, GroupName, User, "");
  key.B.Default = 1;
  std::string name;
  // The key of this index: mode, group, user and the default flag.
  if (Table()->RecordFind(&key.B, false, 4)) name = key.B.TemplateName.Text();
  Table()->ActivatePrimaryIndex();
  return name;
}

// --- the store ---

TTemplate::TTemplate() {}

void TTemplate::Activate() {
  const Ref<IAsc> asc = TablesASC();
  if (!asc) return;
  FPublic = TTemplateFile::Attach(asc->GetAppModuleProxy(AppModuleTemplate), "Template");
  FPrivate = TTemplateFile::Attach(asc->CfgDbName(), "PrivateTemplate");
  FFactoryTemplate.assign(std::begin(TemplateFactoryRows), std::end(TemplateFactoryRows));
}

void TTemplate::Deactivate() {
  if (FPublic) FPublic->Close();
  if (FPrivate) FPrivate->Close();
  FPublic = FPrivate = nullptr;
}

void TTemplate::RegisterRights(const Ref<IRightsReg>& Rights) {
  if (!Rights) return;
  for (int m = 0; m < TemplateModeCount; ++m)
    for (TTemplateAccess a : {tacPrivate, tacCommon})
      Rights->RegisterRight(TemplateRightKey(static_cast<TTemplateMode>(m), a),
                            std::string("Nastavení\\Šablony\\") + TemplateAccesses[a].Nominative + "\\" +
                                TemplateModes[m].Title,
                            sgUsers);
}

bool TTemplate::HasRight(TTemplateMode Mode, TTemplateAccess Access) {
  if (Access == tacFactory) return true;
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(TemplateRightKey(Mode, Access));
}

bool TTemplate::HasRight(TTemplateMode Mode) { return HasRight(Mode, tacPrivate) || HasRight(Mode, tacCommon); }

Ref<ITemplateFile> TTemplate::Storage(TTemplateAccess Access) {
  return Access == tacPrivate ? FPrivate : Access == tacCommon ? FPublic : nullptr;
}

std::uint32_t TTemplate::UserOfAccess(TTemplateAccess Access) {
  if (Access != tacPrivate) return 0;
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  return sys ? sys->ActiveUser() : 0;
}

int TTemplate::FindFactory(TTemplateMode Mode, const std::string& GroupName, const std::string& Name) {
  for (std::size_t i = 0; i < FFactoryTemplate.size(); ++i)
    if (FFactoryTemplate[i].Mode == Mode && AnsiSameText(FFactoryTemplate[i].GroupName, GroupName) &&
        AnsiSameText(FFactoryTemplate[i].Name, Name))
      return static_cast<int>(i);
  return -1;
}

bool TTemplate::Exists(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name) {
  if (Access == tacFactory) return FindFactory(Mode, GroupName, Name) >= 0;
  const Ref<ITemplateFile> s = Storage(Access);
  return s && s->Exists(Mode, GroupName, UserOfAccess(Access), Name);
}

bool TTemplate::Read(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name,
                     std::string& TemplateData) {
  TemplateData.clear();
  if (Access == tacFactory) {
    const int i = FindFactory(Mode, GroupName, Name);
    std::string bytes;
    if (i < 0 || !LoadResourceBytes(FFactoryTemplate[i].ResName, "RCDATA", bytes)) return false;
    // An inner zero byte is a line end; the last one ends the text.
    if (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    for (char& c : bytes)
      if (c == '\0') c = '\r';
    TemplateData = Cp1250ToUtf8(bytes);
    return true;
  }
  const Ref<ITemplateFile> s = Storage(Access);
  return s && s->Read(Mode, GroupName, UserOfAccess(Access), Name, TemplateData);
}

bool TTemplate::Read(TTemplateMode Mode, const std::string& GroupName, TTemplateCfg& Template) {
  return Read(Mode, GroupName, Template.Access, Template.Name, Template.Data);
}

bool TTemplate::Write(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name,
                      const std::string& TemplateData, bool Default) {
  // Factory templates are read-only; the other levels need the user's right.
  if (Access == tacFactory || !HasRight(Mode, Access)) return false;
  const Ref<ITemplateFile> s = Storage(Access);
  return s && s->Write(Mode, GroupName, UserOfAccess(Access), Name, TemplateData, Default);
}

bool TTemplate::Delete(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, const std::string& Name) {
  if (Access == tacFactory || !HasRight(Mode, Access)) return false;
  const Ref<ITemplateFile> s = Storage(Access);
  return s && s->Delete(Mode, GroupName, UserOfAccess(Access), Name);
}

void TTemplate::ListNames(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access, TStringList& Names) {
  if (Access == tacFactory) {
    for (const TFactoryTemplate& f : FFactoryTemplate)
      if (f.Mode == Mode && AnsiSameText(f.GroupName, GroupName)) Names.Add(f.Name);
    return;
  }
  if (const Ref<ITemplateFile> s = Storage(Access))
    s->ListNames(Mode, GroupName, UserOfAccess(Access), Names);
  else
    Names.Clear();
}

int TTemplate::Count(TTemplateMode Mode, const std::string& GroupName, TTemplateAccess Access) {
  if (Access == tacFactory) {
    int n = 0;
    for (const TFactoryTemplate& f : FFactoryTemplate)
      if (f.Mode == Mode && AnsiSameText(f.GroupName, GroupName)) ++n;
    return n;
  }
  const Ref<ITemplateFile> s = Storage(Access);
  return s ? s->Count(Mode, GroupName, UserOfAccess(Access)) : 0;
}

std::string TTemplate::Default(TTemplateMode Mode, const std::string& GroupName) {
  return FPublic ? FPublic->Default(Mode, GroupName, 0) : std::string();
}

std::string TTemplate::DefaultFactory(TTemplateMode Mode, const std::string& GroupName) {
  for (const TFactoryTemplate& f : FFactoryTemplate)
    if (f.Mode == Mode && AnsiSameText(f.GroupName, GroupName) && f.Default) return f.Name;
  return {};
}

void TTemplate::RegisterTemplate(TTemplateMode Mode, const std::string& GroupName, const std::string& Name,
                                 const std::string& ResName, bool Default) {
  if (FindFactory(Mode, GroupName, Name) >= 0) return;
  FFactoryTemplate.push_back({Mode, GroupName, Name, ResName, Default});
}

}  // namespace korvi
