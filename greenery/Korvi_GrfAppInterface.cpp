#include "greenery/Korvi_GrfAppInterface.h"

#include "dbaccess/tables/M_CodeBook.h"
#include "greenery/Korvi_MaskRuns.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/S_DbFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The code books whose first items the application prescribes. An "open" book keeps items after
// the prescribed ones and counts as equal when it holds more than those and they lead it; a
// closed one must hold exactly the prescribed items.
struct TFixedBook {
  const char* Name;
  std::vector<std::pair<std::int64_t, const char*>> Items;
  bool Open;
};

const std::vector<TFixedBook>& FixedBooks() {
  static const std::vector<TFixedBook> r{
      {"SVAZITOST", {{1, SvazitostTexts[0]}, {2, SvazitostTexts[1]}}, false},
      {"EXISTUJE", {{0, AnoNeTexts[0]}, {1, AnoNeTexts[1]}}, false},
      {"TRIDA", {{0, TridaTexts[0]}, {1, TridaTexts[1]}, {2, TridaTexts[2]}, {3, TridaTexts[3]}, {4, TridaTexts[4]}},
       true},
      {"PRISLUSNOSTSTROMU", {{0, PrislusnostTexts[0]}, {1, PrislusnostTexts[1]}, {2, PrislusnostTexts[2]}}, true},
  };
  return r;
}

bool Leads(const TCodeBookRecs& Stored, const TFixedBook& Book) {
  // An open book may hold the user's items after the prescribed ones; one that holds exactly the
  // prescribed items leads with them too (it is not written again at every log-in).
  if (Book.Open ? Stored.size() < Book.Items.size() : Stored.size() != Book.Items.size()) return false;
  for (std::size_t i = 0; i < Book.Items.size(); ++i)
    if (Stored[i].Code != Book.Items[i].first || Stored[i].Text != Book.Items[i].second) return false;
  return true;
}

// The level of each styled kind and the code books its style names take, from the first to the
// third; a style name is the level followed by the codes from the third book to the first.
struct TStyledLevel {
  std::uint16_t Level;
  TGrfKind Kind;
  const char* Book1;
  const char* Book2;
  const char* Book3;
};

const TStyledLevel StyledLevels[] = {
    {10, 3, "", "", "UDRZOVATEL"},
    {20, 3, "", "", "SVAZITOST"},
    {30, 1, "TYPSTROMU", "TVAROVANI", "UDRZOVATEL"},
    {126, 1, "", "", "UDRZOVATEL"},
    {50, 1, "FYZIO", "TYPKERE", "UDRZOVATEL"},
    {40, 3, "ZAPOJSKPSTROMU", "FYZIO", "UDRZOVATEL"},
    {60, 3, "FYZIO", "SPECSKPKERU", "UDRZOVATEL"},
    {80, 3, "TYPTRAVNIKU", "UDRZOVATEL", "SPRAVCE"},
    {61, 3, "", "TYPZIVEPLOTY", "UDRZOVATEL"},
    {70, 3, "", "TYPINTPLOCHY", "UDRZOVATEL"},
    {62, 3, "", "TYPMLAZINA", "UDRZOVATEL"},
    {73, 3, "", "TYPPRODUKCNIPLOCHA", "UDRZOVATEL"},
    {90, 3, "", "TYPOSTATNIPLOCHY", "UDRZOVATEL"},
    {100, 1, "", "TYPMOBILNIZELEN", "UDRZOVATEL"},
    {140, 2, "", "TYPALEJE", "UDRZOVATEL"},
    {142, 3, "", "TYPSTROMORADI", "UDRZOVATEL"},
    {141, 3, "", "TYPPODROSTU", "UDRZOVATEL"},
    {111, 3, "POVRCHCESTA", "KATEGORIECESTA", "UDRZOVATEL"},
    {112, 3, "", "", "UDRZOVATEL"},
    {113, 3, "", "TYPHRISTE", "UDRZOVATEL"},
    {114, 3, "", "TYPVODNIPLOCHY", "UDRZOVATEL"},
    {115, 2, "", "TYPOPERNEZIDKY", "UDRZOVATEL"},
    {116, 2, "", "TYPOPLOCENI", "UDRZOVATEL"},
    {117, 3, "", "TYPDROBNESTAVBY", "UDRZOVATEL"},
    {118, 3, "", "", "UDRZOVATEL"},
    {122, 1, "", "TYPLAVICKA", "UDRZOVATEL"},
    {123, 1, "", "TYPJINEDOPLNKY", "UDRZOVATEL"},
    {124, 1, "", "TYPZAHRADNIHYDRANT", "UDRZOVATEL"},
    {130, 3, "", "", "UDRZOVATEL"},
    {150, 2, "", "TYPPOSYP", "UDRZOVATEL"},
    {161, 3, "", "", "ZPUSOBSBERU"},
};

}  // namespace

TKorviGrfAppInterface::TKorviGrfAppInterface(Ref<IGrfAppEnv> Env)
    : TGrfAppInterface(std::move(Env)), FCfg(KorviDefaultCfg()) {}

void TKorviGrfAppInterface::RegisterDatabases() {
  for (const TKorviDatabaseDef& d : KorviDatabases()) {
    const TGrfAppDatabaseRec& t = d.Rec;
    RegisterDatabase(t.LevelNumber, t.SuffixName, t.Version, t.RecordSize, t.FieldDef, t.IndexDef, t.WizardDef, "");
  }
}

void TKorviGrfAppInterface::Activate() {
  TGrfAppInterface::Activate();
  RegisterLevelSections(KorviSections());
  RegisterLevels(KorviLevels());
  RegisterDatabases();
  SetGrfSpecifMode(gsmNumber);
  CDbFile = &TKorviGrfDbFile::Open;
  RegisterCodeBooks(KorviCodeBooks());
  if (Env() && Env()->CodeBookTable()) {
    WriteFixedCodeBooks();
    RegisterCodeFixItems(KorviFixedItems());
  }
  // The firms' code book only while the company module is on: a record without it logs in as
  // before, without the code book's command.
  if (Ref<IAsc> a = Env() ? Env()->Asc() : nullptr; a && a->GetEnabledModule(amCompany))
    RegisterCompanies(KorviCompanies());
  RegisterFileAccess(1, "Databáze údržby");
  std::vector<TDbActionRec> actions;
  for (const TKorviActionRec& a : KorviActions()) actions.push_back(a.Def);
  RegisterActions(actions);
  // The asset economics and the maintenance learn the register's levels only with module 7.
  Ref<IAsc> asc = Env() ? Env()->Asc() : nullptr;
  if (asc && asc->GetEnabledModule(amWCE)) SetUpWCE();
}

void TKorviGrfAppInterface::Deactivate() {
  // The code-book manager of this log-in is not handed to the next one.
  SetCurrentCodeBookMgr(nullptr);
  if (FDbOblast) FDbOblast->Close();
  FDbOblast = nullptr;
  TGrfAppInterface::Deactivate();
}

void TKorviGrfAppInterface::WriteFixedCodeBooks() {
  Ref<ICodeBookTableMgr> cb = Env() ? Env()->CodeBookTable() : nullptr;
  if (!cb) return;
  const std::uint32_t user = Env()->ActiveUser();
  // The items written are one step of the change archive, as every change of a code book is;
  // it begins with the first book that needs writing.
  struct TStep {
    Ref<IArchiveMgr> Archive;
    bool Open = false;
    ~TStep() {
      if (Open) Archive->MemoryEnd();
    }
  } step{Env()->Archive()};
  for (const TFixedBook& book : FixedBooks()) {
    TCodeBookRecs stored;
    cb->Read(book.Name, stored);
    if (Leads(stored, book)) continue;
    if (step.Archive && !step.Open) {
      step.Archive->MemoryBegin("Výchozí položky číselníků", cb->FetchDatabaseName());
      step.Open = true;
    }
    TCodeBookRecs items = book.Open ? stored : TCodeBookRecs{};
    if (items.size() < book.Items.size()) items.resize(book.Items.size());
    const int registered = GetCodeBookIndex(book.Name);
    const std::string caption = registered >= 0 ? GetCodeBook(registered).Caption : std::string();
    for (std::size_t i = 0; i < items.size(); ++i) {
      TCodeBookRec& r = items[i];
      if (i < book.Items.size()) {
        r.CodeBookName = book.Name;
        r.CodeBookCaption = caption;
        r.ParentCode = 0;
        r.Active = true;
        r.Code = book.Items[i].first;
        r.Text = book.Items[i].second;
        r.Order = static_cast<std::int32_t>(i);
        if (r.History.UpdateTime == 0) {
          r.History.UpdateTime = Now();
          r.History.UpdateUser = user;
        }
        if (r.History.CreationTime == 0) {
          r.History.CreationTime = r.History.UpdateTime;
          r.History.CreationUser = r.History.UpdateUser;
        }
      }
      cb->Write(r);
    }
  }
}

void TKorviGrfAppInterface::DoRegisterStyles() {
  StyleThemesClear();
  TGrfAppInterface::DoRegisterStyles();
  RegisterStyleTheme(0, "Výchozí");
  // The base enumerates the first book outermost; the names run from the third book to the
  // first, so the books are handed in that order.
  for (const TStyledLevel& s : StyledLevels) {
    std::vector<std::string> books;
    for (const char* b : {s.Book3, s.Book2, s.Book1})
      if (*b) books.emplace_back(b);
    books.resize(3);
    RegisterStyles(0, s.Level, books[0], books[1], books[2], s.Kind);
    // The style of a record whose codes are all 0 ("not given"), which every new object of the
    // level has, is generated only when every book holds a code 0: an empty book (a new
    // register) or one without that code leaves it undescribed. It gets the generator's
    // description, with a book's own text of 0 or "Nezadáno", as the generators name a company
    // not given.
    Ref<ICodeBookMgr> cb = Env() ? Env()->CodeBooks() : nullptr;
    std::string name = std::to_string(s.Level), description = GetLevelShortName(s.Level);
    for (const std::string& b : books) {
      if (b.empty()) continue;
      const std::string text = cb && cb->GetCodeExists(b, 0) ? cb->GetText(b, 0) : std::string();
      name += "\\0";
      description += "\\" + (text.empty() ? std::string("Nezadáno") : text) + " (" + CodeBookShortCaption(b) + ")";
    }
    if (name != std::to_string(s.Level) && GetRegStyleIndex(0, name, s.Kind) < 0)
      RegisterStyle(0, name, description, s.Kind);
  }
}

std::string TKorviGrfAppInterface::CodeBookShortCaption(const std::string& CodeBook) {
  // The registered caption first: an empty book has no item that would carry it.
  std::string caption;
  const int registered = GetCodeBookIndex(CodeBook);
  if (registered >= 0) caption = GetCodeBook(registered).Caption;
  if (caption.empty()) {
    Ref<ICodeBookMgr> books = Env() ? Env()->CodeBooks() : nullptr;
    caption = books ? books->GetCodeBookShortCaption(CodeBook) : CodeBook;
  }
  const std::size_t p = caption.rfind('\\');
  return p == std::string::npos ? caption : caption.substr(p + 1);
}

void TKorviGrfAppInterface::DoRegisterLabels() {
  LabelThemesClear();
  TGrfAppInterface::DoRegisterLabels();
  RegisterLabelTheme(0, "Výchozí");
  RegisterLabelTheme(1, "Inventární");
}

std::string TKorviGrfAppInterface::ObjectName(const Ref<IMapObject>& Obj) {
  std::string name = TGrfAppInterface::ObjectName(Obj);
  if (!Obj) return name;
  const TGrfIdt idt = Obj->Idt();
  if (idt.Kind < 1 || idt.Kind > 9) return name;
  const std::string text = GrfIdtText(idt);
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  Ref<INVLevels> levels = layer ? layer->WorkLevelObj() : nullptr;
  const std::string level = levels ? levels->GetLevelShortName(idt.Level, text, false) : text;
  return level + " .. " + text;
}

std::string TKorviGrfAppInterface::AreaName(std::int32_t Number) {
  if (!FDbOblast) FDbOblast = PrimaryWorkDatabase(10, false, true);
  auto* areas = dynamic_cast<IKorviGrfDbFile*>(FDbOblast.get());
  if (!areas) return "";
  std::string name;
  areas->DodejNazevOblasti(Number, name);
  // An area without a record is named "???"; its field then shows the number.
  return name == "???" ? std::string() : name;
}

std::string TKorviGrfAppInterface::SpecialDescription(const std::string& FieldName, const std::string&,
                                                      const std::string& Value, const std::string&) {
  std::int32_t number = 0;
  try {
    number = static_cast<std::int32_t>(std::stol(Value));
  } catch (const std::exception&) {
    return Value;
  }
  std::string name;
  if (SameText(FieldName, "Oblast") || SameText(FieldName, "A_Oblast")) name = AreaName(number);
  else if ((SameText(FieldName, "Firm") || SameText(FieldName, "IdUdrzba")) && SpecialName)
    name = SpecialName(FieldName, number);
  // Taxa names come with the taxa catalogue; until then a taxon shows its number.
  return name.empty() ? std::to_string(number) : name;
}

bool TKorviGrfAppInterface::SelectSpecial(const std::string& FieldName, const std::string&, std::string& Value,
                                          const std::string&) {
  // Firms and maintenance areas are picked in their browsers; the pickers of areas and taxa come
  // with theirs, and no such field is picked until then.
  if (!SpecialPick || !(SameText(FieldName, "Firm") || SameText(FieldName, "IdUdrzba"))) return false;
  std::int32_t number = 0;
  try {
    number = static_cast<std::int32_t>(std::stol(Value));
  } catch (const std::exception&) {
    number = 0;
  }
  if (!SpecialPick(FieldName, number)) return false;
  Value = std::to_string(number);
  return true;
}

void TKorviGrfAppInterface::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  FCfg.UseUdrzba = Cfg->ReadBool(Section, "UseUdrzba", KorviDefaultCfg().UseUdrzba);
  FCfg.UdrzbaName = Cfg->ReadString(Section, "UdrzbaName", KorviDefaultCfg().UdrzbaName);
}

void TKorviGrfAppInterface::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  Cfg->WriteBool(Section, "UseUdrzba", FCfg.UseUdrzba);
  Cfg->WriteString(Section, "UdrzbaName", FCfg.UdrzbaName);
}

void TKorviGrfAppInterface::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                                  const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, "Nastavení aplikace Korvi", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       F->Check(0, 0, "UseUdrzba", "Používat soubor údržby", "Používat soubor údržby", true);
                       F->Text(1, 0, "UdrzbaName", "Jméno souboru údržby", "Jméno souboru údržby", 100, 330, false,
                               "Udrzba");
                     }));
}

void TKorviGrfAppInterface::RegisterNews(TStringList& List) {
  TGrfAppInterface::RegisterNews(List);
  List.Add("24.9.2015=Přidána vrstva č.161 pro sběr listí");
  List.Add("3.11.2017=Rozšířena databáze stromů a živých plotů");
  List.Add("13.8.2019=Rozšířena databáze intenzivních ploch o taxony");
  List.Add("13.8.2019=Rozšířena databáze živých plotů o plochu ořezu");
  List.Add("8.10.2019=Rozšířeny databáze biologických prvků o položky \"Kontakt s okolím, Defekty a Růsty\"");
}

bool TKorviGrfAppInterface::IsUdrzbaFileActive() {
  if (!FCfg.UseUdrzba) return false;
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  return layer && AnsiSameText(layer->WorkTableName(), FCfg.UdrzbaName);
}

void TKorviGrfAppInterface::RegisterRights(const Ref<IRightsReg>& Rights) {
  TGrfAppInterface::RegisterRights(Rights);
  if (!Rights) return;
  for (const TGrfAppLevelRec& l : KorviLevels())
    if (std::unique_ptr<TMaskRun> run = MaskRunForLevel(l.Number)) {
      run->Rights = Rights;
      run->App = this;
      run->RegisterRights();
    }
}

std::string TKorviGrfAppInterface::StyleFromDb(const TGrfIdt& Idt, std::int32_t Theme, const void* DbRec) {
  std::string text;
  if (std::unique_ptr<TMaskRun> run = MaskRunForLevel(Idt.Level)) run->StyleFromDb(Theme, DbRec, text);
  return text;
}

bool TKorviGrfAppInterface::PointParameterInfo(const TGrfIdt&, const std::string& Name, const std::string& Value,
                                               std::string& Text) {
  if (!SameText(Name, "Polomer")) return false;
  double metres = 0;
  // The masks write "."; an older file may hold the user's decimal comma. A text that is no
  // number (written by hand or by another program) is shown as it stands.
  if (TryStrToFloat(Value, metres, InvariantFormatSettings()) || TryStrToFloat(Value, metres))
    Text = "Poloměr koruny: " + FloatToStr(metres) + " m";
  else
    Text = "Poloměr koruny: " + Value;
  return true;
}

std::string TKorviGrfAppInterface::LabelFromDb(const TGrfIdt& Idt, std::int32_t Theme, const void* DbRec) {
  std::string text;
  if (std::unique_ptr<TMaskRun> run = MaskRunForLevel(Idt.Level)) run->LabelFromDb(Theme, DbRec, text);
  return text;
}

bool TKorviGrfAppInterface::AcceptAction(TDBAction Action, std::string& LogText) {
  if (!TGrfAppInterface::AcceptAction(Action, LogText)) return false;
  LogText.clear();
  // The refusals say why, for the action's hint and for the warning when it is run anyway.
  const auto refuse = [&LogText](const char* Text) {
    LogText = Text;
    return false;
  };
  switch (Action) {
    case dbaApp3:
    case dbaApp4:
    case dbaApp5:
      if (!IsUdrzbaFileActive()) return refuse("Pracovní soubor není souborem oblastí údržby!");
      return true;
    case dbaApp6:
      if (!IsUdrzbaFileActive()) return refuse("Pracovní soubor není souborem oblastí údržby!");
      if (!IsActiveUdrzbaSet()) return refuse("Není zadána aktivní oblast údržby !");
      return true;
    default: return true;
  }
}

void TKorviGrfAppInterface::ActionExecute(TDBAction Action) {
  if (Action < dbaApp1 || Action > dbaApp7) {
    TGrfAppInterface::ActionExecute(Action);
    return;
  }
  // An action that is not offered does nothing, whoever calls it.
  if (!ActionExists(Action)) return;
  Ref<ILayerGrfApp> layer = Env() ? Env()->LayerGrf() : nullptr;
  const std::string table = layer ? layer->WorkTableName() : std::string();
  if (Action == dbaApp3 || Action == dbaApp4) {
    if (!Env() || !Env()->HasRight("Brw\\Udrzba\\Edit")) {
      InfoBox("Nemáte právo editovat databázi oblastí údržby");
      return;
    }
  }
  if (Action == dbaApp3 || Action == dbaApp4 || Action == dbaApp6) {
    std::string log;
    if (!FileAccessApp(table, 1, log)) {
      WarnBox("Nemáte právo aktivního přístupu k databázím údržby " + table);
      return;
    }
  }
  if ((Action == dbaApp1 || Action == dbaApp7) && !FSplitJoin) {
    // Split and join edit in the map's modes, which a program without them does not have.
    InfoBox("Příkaz „" + DbActionDef(Action).Caption + "“ tato verze programu ještě neumí.");
    return;
  }
  switch (Action) {
    case dbaApp1: Split(); break;
    case dbaApp2: InfoUdrzba(); break;
    case dbaApp3: EditUdrzba(); break;
    case dbaApp4: EditUdrzbaOperace(); break;
    case dbaApp5: NastavUdrzbuAktivni(); break;
    case dbaApp6: ZaraditObjektDoAktivniUdrzby(); break;
    case dbaApp7: Join(); break;
    default: break;
  }
}

void TKorviGrfAppInterface::SetEditHost(std::unique_ptr<IKorviEditHost> Host) {
  // Given once, at log-in, before any command runs: the editing mode's callback of a running
  // split or join points into the instance replaced here.
  FSplitJoin.reset();
  FEditHost = std::move(Host);
  if (FEditHost) FSplitJoin = std::make_unique<TKorviSplitJoin>(this, FEditHost.get());
}

void TKorviGrfAppInterface::Split() {
  if (FSplitJoin) FSplitJoin->Split();
}

void TKorviGrfAppInterface::Join() {
  if (FSplitJoin) FSplitJoin->Join();
}

void TKorviGrfAppInterface::InfoBox(const std::string& Text) { MessageInfo(Text); }
void TKorviGrfAppInterface::WarnBox(const std::string& Text) { MessageWarning(Text); }

}  // namespace korvi
