#include "config/M_Cfg.h"

#include <algorithm>

#include "base/R_Log.h"
#include "base/T_TypeTables.h"
#include "config/Ed_CfgDlg.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"

namespace korvi {

const TDocumentCfg FactoryDocumentCfg{};

// Loading order of the managers; saving and registering use their own orders below.
const std::array<TCfgParticipantSection, CfgParticipantCount> CfgParticipantSections = {{
    {cpGRFCache, "Environment\\GrfCache", "Prostředí\\Vyrovnávací paměť"},
    {cpLayers, "", ""},
    {cpViewControl, "Modes\\ViewControl", "Režimy\\Ovládání pohledu"},
    {cpPaint, "Paint", "Kreslení"},
    {cpIdent, "Modes\\Ident", "Režimy\\Identifikace"},
    {cpLocalization, "Modes\\Localization", "Režimy\\Vyhledání"},
    {cpDbTools, "Environment", "Prostředí"},
    {cpArchive, "Environment\\Archive", "Prostředí\\Krok zpět"},
    {cpMainForm, "Environment", "Prostředí"},
    {cpPrint, "Modes\\Print", "Režimy\\Tisk"},
    {cpSound, "Environment\\Sound", "Prostředí\\Zvuky"},
    {cpSnap, "Modes\\Snap", "Režimy\\Příchyt"},
    {cpOMD, "Modes", "Režimy"},
    {cpDocToolbar, "", ""},
}};

namespace {

const char* const EnvSection = "Environment";
const char* const DocSection = "Environment\\Documents";
const char* const CollSection = "Environment\\Documents\\Collisions";
const char* const PreviewSection = "Environment\\Documents\\AutoPreview";
const char* const AppSection = "App";

const TCfgParticipantSection& SectionOfParticipant(TCfgParticipantKind Kind) {
  for (const auto& s : CfgParticipantSections)
    if (s.Kind == Kind) return s;
  return CfgParticipantSections[0];
}

const TCfgParticipantKind SaveOrder[] = {cpLayers, cpPaint, cpGRFCache, cpLocalization, cpIdent, cpViewControl,
                                         cpDbTools, cpArchive, cpMainForm, cpPrint, cpSound, cpSnap, cpOMD};
const TCfgParticipantKind RegisterOrder[] = {cpLayers, cpPaint, cpLocalization, cpGRFCache, cpDbTools,
                                             cpArchive, cpViewControl, cpIdent, cpMainForm, cpPrint,
                                             cpSound, cpSnap, cpOMD};

struct TCfgCollisionKey {
  const char* Key;
  TTriStateCollision TDocumentCfg::*Field;
  const char* Caption;
  std::vector<std::string> Items;
  const char* Hint;
};

const std::vector<TCfgCollisionKey>& CollisionKeys() {
  static const std::vector<TCfgCollisionKey> keys = {
      {"LoadOverwrite", &TDocumentCfg::LoadOverwrite, "Přepsat načítaný dokument",
       {"Dotázat se", "Přepsat vždy", "Připojit původní vždy", "Přidat nový vždy"},
       "Použití: V obou seznamech dokumentace při přidávání nebo vkládání nového souboru.\r"
       "- Pokud existuje dokument se stejným jménem a cestou může být přepsán nebo ponechán v původní podobě"},
      {"LoadResize", &TDocumentCfg::LoadResize, "Zmenšit načítaný obrázek",
       {"Dotázat se", "Zmenšit vždy", "Nechat vždy"},
       "Použití: V obou seznamech dokumentace při přidávání nebo vkládání nového souboru.\r"
       "- Pokud je nový dokument obrázek větší než \"maximální velikost obrázku\" z konfigurace,\r"
       "  může být obrázek převzorkován na menší rozměr, a nebo zachován v původní velikosti."},
      {"LoadAllowDuplicity", &TDocumentCfg::LoadAllowDuplicity, "Načítaný dokument je duplicitní",
       {"Dotázat se", "Původní vždy", "Přeskočit vždy", "Zdvojit vždy"},
       "Použití: V obou seznamech dokumentace při přidávání nebo vkládání nového souboru.\r"
       "- Pokud existuje dokument se stejným obsahem, ale jiného jména než nový dokument\r"
       "  Může být ignorován a připojen znovu nebo může být použit již existující dokument."},
      {"LoadDeleteSource", &TDocumentCfg::LoadDeleteSource, "Smazat načítaný dokument",
       {"Dotázat se", "Smazat vždy", "Nechat vždy"},
       "Použití: V obou seznamech dokumentace při přidávání nebo vkládání nového souboru.\r"
       "- Pokud je nový soubor přidán do dokumentace, může být v původním umístění vymazán a nebo ponechán."},
      {"SaveOverwrite", &TDocumentCfg::SaveOverwrite, "Přepsat ukládaný dokument",
       {"Dotázat se", "Přepsat vždy", "Přeskočit vždy", "Přejmenovat vždy"},
       "Použití: V obou seznamech dokumentace při ukládání nebo exportu dokumentu do souboru.\r"
       "- Pokud ukládaný dokument existuje může být přepsán, přeskočen nebo uložen pod změněným jménem."},
      {"ModifyPictures", &TDocumentCfg::ModifyPictures, "Změny obrázků", {"Dotázat se", "Provést vždy"},
       "Použití: V obou seznamech dokumentace při úpravě obrázků.\r- Povolit změnu (převzorkování) obrázku."},
      {"PasteOverwrite", &TDocumentCfg::PasteOverwrite, "Přepsat vkládaný dokument",
       {"Dotázat se", "Přepsat vždy", "Přeskočit vždy"},
       "Použití: V obou seznamech dokumentace při vkládání dokumentů z jiného úložiště nebo ze souboru.\r"
       "- Pokud vkládaný dokument existuje, může jej nový dokument přepsat nebo operaci přeskočit\r"
       "  a nechat v úlořišti původní dokument."},
      {"PasteCopy", &TDocumentCfg::PasteCopy, "Zkopírovat dokument vkládaného odkazu",
       {"Dotázat se", "Zkopírovat vždy", "Přeskočit vždy"},
       "Použití: V seznamu vazeb dokumentace při vkládání vazeb, nebo při vkládání objektu ve funcki \"Vložit\".\r"
       "- Pokud vkládaný odkaz na dokument odkazuje na dokument, který ještě není v primárním\r"
       "  úložišti ani v připojených úložištích, musí se dokument zkopírovat do primárního úložiště,\r"
       "  nebo se odkaz nevloží"},
      {"PasteLink", &TDocumentCfg::PasteLink, "Připojit dokumenty vkládaného objektu",
       {"Dotázat se", "Připojit vždy", "Přeskočit vždy"},
       "Použití: Ve funci \"Vložit\" nebo \"Vložit do aktivní vrstvy\".\r"
       "- Pokud vkládaný objekt obsahuje odkazy na dokumenty, mohou se tyto\r"
       "  připojit k novému objektu nebo nechat objekt bez dokumentů."},
  };
  return keys;
}

// A stored enumeration byte outside its values reads as the factory value.
template <class E>
E CfgEnumByte(const Ref<IMapCfgStore>& Cfg, const char* Section, const char* Key, E Default, int Max) {
  const int v = Cfg->ReadByte(Section, Key, static_cast<std::uint8_t>(Default));
  return v <= Max ? static_cast<E>(v) : Default;
}

// A key's section path and the participants that write it; the longest known prefix decides.
struct TCfgSectionOwner {
  std::string Section;
  std::vector<int> Owners;  // participant kinds; -1 the manager itself, -2 the application
};

bool CfgSectionUnder(const std::string& Section, const std::string& Prefix) {
  if (Section.size() < Prefix.size()) return false;
  if (LowerCase(Section.substr(0, Prefix.size())) != LowerCase(Prefix)) return false;
  return Section.size() == Prefix.size() || Section[Prefix.size()] == '\\';
}

}  // namespace

TMapCfgMgr::TMapCfgMgr(Ref<ICfgRegistry> Registry, TCfgFileOpener Opener)
    : FRegistry(std::move(Registry)), FOpener(std::move(Opener)), FDyn(NewMapCfgStorage()) {
  FDialogRunner = [this](const std::vector<std::uint32_t>& Users, const std::string& StartFrame) {
    return TCfgDlg::Execute(Ref<IMapCfgMgr>(this), Users, StartFrame);
  };
}

TMapCfgMgr::~TMapCfgMgr() = default;

Ref<IMapCfgStorage> TMapCfgMgr::Dyn() {
  if (!FActive) return nullptr;
  return Ref<IMapCfgStorage>(FDyn.get());
}

std::uint32_t TMapCfgMgr::ActiveUserID() {
  Ref<ICfgSysAdmin> admin = FRegistry ? FRegistry->SysAdmin() : nullptr;
  return admin ? admin->ActiveUser() : 0;
}

void TMapCfgMgr::Activate() {
  FActive = true;
  if (Ref<ICfgAsc> asc = FRegistry ? FRegistry->Asc() : nullptr) {
    // Another client changed this user's stored settings: take them over before this client's
    // logout would write the old ones back.
    TMapCfgMgr* self = this;
    asc->SetReceiveMessage(CfgChangedMessageKind, [self](const std::string&) {
      self->LoadConfiguration(false);
      if (self->FRegistry) self->FRegistry->RefreshCfg();
    });
  }
}

void TMapCfgMgr::Deactivate() {
  if (Ref<ICfgAsc> asc = FRegistry ? FRegistry->Asc() : nullptr)
    asc->SetReceiveMessage(CfgChangedMessageKind, nullptr);
  FActive = false;
}

void TMapCfgMgr::RegisterRights(const Ref<ICfgRightsReg>& Rights) {
  if (!Rights) return;
  Rights->RegisterRight({"Settings", "Cfg", "SaveDefault"}, {"Nastavení", "Konfigurace", "Ulož standard"},
                        sgAdministrators);
  Rights->RegisterRight({"Settings", "Cfg", "Edit"}, {"Nastavení", "Konfigurace", "Editace"}, sgUsers);
}

void TMapCfgMgr::LoadConfiguration(bool Dyn) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Ref<IMapCfgFile> file = FOpener ? FOpener(false) : nullptr;
  if (!file) throw EMsg("Chyba při otevření souboru konfigurace");
  const std::uint32_t user = ActiveUserID();
  bool readable = true;
  try {
    file->Read(user, cfg, Dyn ? FDyn : nullptr);
  } catch (const Exception& e) {
    readable = false;
    cfg->Clear();
    WriteLogFmt(mtWrn, "TCfgMgr.LoadConfiguration: %s", std::string(e.what()));
  }
  if (!readable) {
    // Factory values for this session; the stored row stays as it is for a later repair.
    FRowUnreadable = true;
    if (!FRowWarned) {
      FRowWarned = true;
      MessageWarning("Uloženou konfiguraci uživatele nelze přečíst.<br>Program použije výrobní nastavení "
                     "a uloženou konfiguraci při odhlášení nepřepíše.");
    }
  } else {
    FRowUnreadable = false;
  }

  if (FOnLoad) FOnLoad(cfg, AppSection);

  FDesktopSave = cfg->ReadBoolean(EnvSection, "Save", true);
  FDesktopDeleteOnce = cfg->ReadBoolean(EnvSection, "DeleteOnce", false);
  FAngleFormat = cfg->ReadMapAngleFormat(EnvSection, "AngleFormat", afDeg);
  FCoordFormat = CfgEnumByte<TCoordFormat>(cfg, EnvSection, "CoordFormat", cfJTSKmm, cfWGSsec);
  FJpegQuality = std::min<std::uint8_t>(cfg->ReadByte(EnvSection, "JpegQuality", 85), 100);
  FControlSize = cfg->ReadInteger(EnvSection, "ControlSize", 100);

  if (FDesktopDeleteOnce && Dyn) {
    FDyn->Clear();
    if (!FRowUnreadable) file->Write(user, nullptr, FDyn);
    FDesktopDeleteOnce = false;
    if (Ref<ICfgGui> gui = FRegistry ? FRegistry->Gui() : nullptr) gui->MaximizeMainWindow();
  }
  file->Close();

  const TDocumentCfg& f = FactoryDocumentCfg;
  FDoc.MaxDocumentSize = cfg->ReadCardinal(DocSection, "MaxDocumentSize", f.MaxDocumentSize);
  FDoc.MaxPictureSize = cfg->ReadCardinal(DocSection, "MaxPictureSize", f.MaxPictureSize);
  FDoc.VideoPlugin = CfgEnumByte<TVideoPlugin>(cfg, DocSection, "VideoPlugin", f.VideoPlugin, vpQuickTimePlayer);
  // Only the player of this platform exists: every stored choice reads as it.
  FDoc.VideoPlugin = vpWindowsMediaPlayer;
  FDoc.VideoAutoStart = cfg->ReadBoolean(DocSection, "VideoAutoStart", f.VideoAutoStart);
  FDoc.UseInternalFLVPlayer = cfg->ReadBoolean(DocSection, "UseInternalFLVPlayer", f.UseInternalFLVPlayer);
  FDoc.NewDocumentDlg = cfg->ReadBoolean(CollSection, "NewDocumentDlg", f.NewDocumentDlg);
  for (const TCfgCollisionKey& k : CollisionKeys())
    FDoc.*k.Field = CfgEnumByte<TTriStateCollision>(cfg, CollSection, k.Key, f.*k.Field,
                                                    static_cast<int>(k.Items.size()) - 1);
  for (int i = 0; i < DocumentTypeCount; ++i)
    FDoc.AutoPreview[static_cast<std::size_t>(i)] =
        cfg->ReadBoolean(PreviewSection, std::string(DocumentTypeNames[static_cast<std::size_t>(i)]),
                         f.AutoPreview[static_cast<std::size_t>(i)]);

  if (FRegistry) {
    for (const TCfgParticipantSection& s : CfgParticipantSections) {
      if (s.Kind == cpDocToolbar) continue;
      if (Ref<ICfgParticipant> p = FRegistry->Participant(s.Kind)) p->LoadConfiguration(cfg, s.Section);
    }
    if (Ref<ICfgParticipant> doc = FRegistry->Participant(cpDocToolbar)) doc->LoadConfiguration(cfg, "");
    if (Dyn) {
      if (Ref<ICfgGui> gui = FRegistry->Gui()) gui->LoadDesktop(FDyn);
      if (Ref<ICfgCodeBooks> books = FRegistry->CodeBooks()) books->LoadDesktop(FDyn);
    }
  }
}

void TMapCfgMgr::SaveConfiguration(bool Dyn) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  cfg->BeginWrite();
  if (FOnSave) FOnSave(cfg, AppSection);

  cfg->WriteBoolean(EnvSection, "Save", FDesktopSave);
  cfg->WriteBoolean(EnvSection, "DeleteOnce", FDesktopDeleteOnce);
  cfg->WriteMapAngleFormat(EnvSection, "AngleFormat", FAngleFormat);
  cfg->WriteByte(EnvSection, "CoordFormat", FCoordFormat);
  cfg->WriteByte(EnvSection, "JpegQuality", FJpegQuality);
  cfg->WriteByte(EnvSection, "ControlSize", static_cast<std::uint8_t>(FControlSize));
  cfg->WriteCardinal(DocSection, "MaxDocumentSize", FDoc.MaxDocumentSize);
  cfg->WriteCardinal(DocSection, "MaxPictureSize", FDoc.MaxPictureSize);
  cfg->WriteByte(DocSection, "VideoPlugin", FDoc.VideoPlugin);
  cfg->WriteBoolean(DocSection, "VideoAutoStart", FDoc.VideoAutoStart);
  cfg->WriteBoolean(DocSection, "UseInternalFLVPlayer", FDoc.UseInternalFLVPlayer);
  cfg->WriteBoolean(CollSection, "NewDocumentDlg", FDoc.NewDocumentDlg);
  for (const TCfgCollisionKey& k : CollisionKeys()) cfg->WriteByte(CollSection, k.Key, FDoc.*k.Field);
  for (int i = 0; i < DocumentTypeCount; ++i)
    cfg->WriteBoolean(PreviewSection, std::string(DocumentTypeNames[static_cast<std::size_t>(i)]),
                      FDoc.AutoPreview[static_cast<std::size_t>(i)]);

  bool present[CfgParticipantCount] = {};
  if (FRegistry) {
    for (TCfgParticipantKind kind : SaveOrder) {
      if (Ref<ICfgParticipant> p = FRegistry->Participant(kind)) {
        present[kind] = true;
        p->SaveConfiguration(cfg, SectionOfParticipant(kind).Section);
      }
    }
    if (Ref<ICfgParticipant> doc = FRegistry->Participant(cpDocToolbar)) {
      present[cpDocToolbar] = true;
      doc->SaveConfiguration(cfg, "");
    }
  }
  cfg->EndWrite(false);

  if (Dyn && FRegistry) {
    if (Ref<ICfgGui> gui = FRegistry->Gui()) gui->SaveDesktop(FDyn);
    if (Ref<ICfgCodeBooks> books = FRegistry->CodeBooks()) books->SaveDesktop(FDyn);
  }

  Ref<IMapCfgFile> file = FOpener ? FOpener(true) : nullptr;
  if (!file) return;
  const std::uint32_t user = ActiveUserID();
  if (FRowUnreadable) {
    WriteLog(mtWrn, "TCfgMgr.SaveConfiguration: uložená konfigurace uživatele nebyla přečtena, nepřepisuje se");
    file->Close();
    return;
  }

  // Keys of the stored row whose writers did not run this time stay; the sections of the
  // writers that ran hold exactly what they wrote.
  Ref<IMapCfgStore> stored = NewMapCfgStorage();
  bool haveStored = false;
  try {
    haveStored = file->Read(user, stored, nullptr);
  } catch (const Exception& e) {
    WriteLogFmt(mtWrn, "TCfgMgr.SaveConfiguration: %s", std::string(e.what()));
    file->Close();
    return;
  }
  if (haveStored) {
    std::vector<TCfgSectionOwner> owners = {
        {EnvSection, {-1, cpDbTools, cpMainForm}}, {DocSection, {-1}}, {AppSection, {-2}}};
    for (const TCfgParticipantSection& s : CfgParticipantSections) {
      if (!*s.Section || std::string(s.Section) == EnvSection) continue;
      owners.push_back({s.Section, {s.Kind}});
    }
    auto ran = [&](int who) {
      if (who == -1) return true;
      if (who == -2) return static_cast<bool>(FOnSave);
      return present[who];
    };
    Ref<IMapCfgStore> keep = NewMapCfgStorage();
    keep->BeginWrite();
    for (int i = 0; i < stored->Count(); ++i) {
      const std::string name = stored->GetNames(i);
      const std::size_t bar = name.find('|');
      if (bar == std::string::npos) continue;
      const std::string section = name.substr(0, bar), ident = name.substr(bar + 1);
      const TCfgSectionOwner* best = nullptr;
      for (const TCfgSectionOwner& o : owners)
        if (CfgSectionUnder(section, o.Section) && (!best || o.Section.size() > best->Section.size())) best = &o;
      bool allRan = best != nullptr;
      if (best)
        for (int who : best->Owners) allRan = allRan && ran(who);
      if (allRan || cfg->KeyExists(section, ident)) continue;
      keep->WriteString(section, ident, stored->ReadString(section, ident, ""));
    }
    keep->EndWrite(false);
    if (keep->Count() > 0) {
      keep->Merge(Ref<ICfgStorage>(cfg.get()));
      cfg = keep;
    }
  }

  if (!file->Write(user, cfg, Dyn && FDesktopSave ? FDyn : nullptr))
    MessageError("Chyba při zápisu záznamu konfigurace " + file->LastErrorText());
  file->Close();
}

void TMapCfgMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg) {
  if (!Cfg) return;
  if (FOnRegister) FOnRegister(Cfg, AppSection, "Aplikace");

  Cfg->RegisterFrame(EnvSection, "Prostředí", "Prostředí", [](ICfgUniFrame* F) {
    F->Check(0, 0, "Save", "Ukládat nastavení pracovní plochy", "", true);
    F->Check(1, 0, "DeleteOnce", "Při příštím spuštění vymazat nastavení pracovní plochy", "", false);
    F->Combo(2, 0, "AngleFormat", "Formát úhlů", "", {"ve stupních", "v radiánech", "v gradech"}, 100, 0);
    F->Combo(3, 0, "CoordFormat", "Formát souřadnic", "",
             {"JTSK na milimetry", "JTSK na centimetry", "JTSK na decimetry", "JTSK na metry",
              "WGS84 ve stupních", "WGS84 v minutách", "WGS84 ve vteřinách"},
             160, 0);
    F->Numeric(4, 0, "JpegQuality", "Komprese formátu JPG", "    0 .. úsporný\r100 .. kvalitní", 0, 100, 10, 100,
               "%", 85);
    F->Numeric(5, 0, "ControlSize", "Velikost ovládacích prvků", "", 50, 200, 10, 80, "%", 100);
  });
  Cfg->RegisterFrame(DocSection, "Prostředí\\Dokumentace", "Dokumentace", [](ICfgUniFrame* F) {
    const TDocumentCfg& f = FactoryDocumentCfg;
    F->Numeric(0, 0, "MaxDocumentSize", "Maximální velikost připojovaného dokumentu", "0 - velikost bez omezení", 0,
               1000000, 10, 80, "kB", static_cast<int>(f.MaxDocumentSize));
    F->Numeric(1, 0, "MaxPictureSize", "Maximální velikost obrázku pro automatickou úpravu",
               "0 - velikost bez omezení", 0, 100000, 10, 80, "px", static_cast<int>(f.MaxPictureSize));
    // Only the player of this platform is offered.
    F->Combo(2, 0, "VideoPlugin", "Přehrávač videa", "", {"Přehrávač systému"}, 180, 0);
    F->Check(3, 0, "VideoAutoStart", "Automatické přehrávání video souborů", "", f.VideoAutoStart);
    F->Check(4, 0, "UseInternalFLVPlayer", "Použít interní přehrávač videosouborů FLV", "", f.UseInternalFLVPlayer);
  });
  Cfg->RegisterFrame(CollSection, "Prostředí\\Dokumentace\\Dotazy", "Dotazy", [](ICfgUniFrame* F) {
    F->Check(0, 0, "NewDocumentDlg", "Hlavičkový dialog pro nový dokument",
             "Použití: V obou seznamech dokumentace při přidávání nebo vkládání nového souboru.\r"
             "- Před tvorbou nového dokumentu se vyvolá hlavičkový dialog, který umožní změnit téma,\r"
             "  popis, datum zpracování a poznámku nových dokumentů.",
             FactoryDocumentCfg.NewDocumentDlg);
    int row = 1;
    for (const TCfgCollisionKey& k : CollisionKeys())
      F->Combo(row++, 0, k.Key, k.Caption, k.Hint, k.Items, 150, FactoryDocumentCfg.*k.Field);
  });
  Cfg->RegisterFrame(PreviewSection, "Prostředí\\Dokumentace\\Automatický náhled", "Automatický náhled",
                     [](ICfgUniFrame* F) {
                       for (int i = 0; i < DocumentTypeCount; ++i) {
                         const auto k = static_cast<std::size_t>(i);
                         F->Check(i, 0, std::string(DocumentTypeNames[k]), std::string(DocumentTypeCaptions[k]), "",
                                  FactoryDocumentCfg.AutoPreview[k]);
                       }
                     });

  if (!FRegistry) return;
  for (TCfgParticipantKind kind : RegisterOrder)
    if (Ref<ICfgParticipant> p = FRegistry->Participant(kind)) {
      const TCfgParticipantSection& s = SectionOfParticipant(kind);
      p->RegisterConfiguration(Cfg, s.Section, s.Description);
    }
  if (Ref<ICfgParticipant> doc = FRegistry->Participant(cpDocToolbar)) doc->RegisterConfiguration(Cfg, "", "");
}

bool TMapCfgMgr::EditCfg(const std::vector<std::uint32_t>& Users, const std::string& StartFrame) {
  Ref<ICfgSysAdmin> admin = FRegistry ? FRegistry->SysAdmin() : nullptr;
  if (!admin || !admin->HasRight("Settings\\Cfg\\Edit")) {
    MessageWarning("Nemáte oprávnění k editaci konfigurace");
    return false;
  }
  if (!FDialogRunner) {
    WriteLog(mtErr, "TCfgMgr.EditCfg: dialog konfigurace není k dispozici");
    return false;
  }
  const bool ok = FDialogRunner(Users, StartFrame);
  if (ok) {
    // Every running client of an edited user takes the change over, so that none of them
    // writes the old settings back at its logout.
    const std::uint32_t active = admin->ActiveUser();
    if (Ref<ICfgAsc> asc = FRegistry->Asc())
      for (std::uint32_t user : Users) {
        if (user == active) continue;
        for (std::uint32_t cid : asc->ConnectedClients(user))
          if (cid != 0) asc->PostMessage(cid, CfgChangedMessageKind, "");
      }
  }
  return ok;
}

}  // namespace korvi
