// Style and label themes, the registered styles with their generators over code books and company
// code books, the style queries that merge registered, common and private styles, and the
// synchronisation of the registered themes into the stored themes objects.
#include <algorithm>
#include <cstring>
#include <map>

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const std::string StylesTable = "Styles";
const std::string PrivateStylesTable = "PrivateStyles";
constexpr std::uint8_t KindStyles = 132;
constexpr std::uint8_t KindStyleThemes = 140;
constexpr std::uint8_t KindLabelThemes = 141;

// Registered styles sort by name without regard to ASCII case, then by kind.
int CompareRegStyle(const TGrfAppStyleRec& A, const std::string& Name, TGrfKind Kind) {
  const int C = CompareText(A.Name, Name);
  if (C != 0) return C;
  return static_cast<int>(A.Kind) - static_cast<int>(Kind);
}

inline char FoldUpper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; }

std::string JoinPath(const std::string& A, const std::string& B) {
  if (A.empty()) return B;
  if (B.empty()) return A;
  return A + "\\" + B;
}

}  // namespace

// --- theme registries ---------------------------------------------------------------------------

void TGrfAppInterface::RegisterStyleTheme(std::int32_t Number, const std::string& Name) {
  for (const auto& T : FStyleThemes)
    if (T.Number == Number) {
      ErrorBox("Pokus o duplikátní registraci tématu stylu č. " + std::to_string(Number));
      return;
    }
  for (const auto& T : FStyleThemes)
    if (SameText(T.Name, Name)) {
      ErrorBox("Pokus o duplikátní registraci tématu stylu se jménem " + Name);
      return;
    }
  TStyleThemeEntry E;
  E.Number = Number;
  E.Name = Name;
  FStyleThemes.push_back(std::move(E));
}

void TGrfAppInterface::RegisterStyleThemes(const TGrfThemeRecs& Themes) {
  for (const auto& T : Themes) RegisterStyleTheme(T.Number, T.Name);
}

TGrfThemeRec TGrfAppInterface::GetStyleThemeRec(int Index) {
  if (Index < 0 || Index >= StyleThemeCount()) return TGrfThemeRec{};
  const auto& E = FStyleThemes[static_cast<std::size_t>(Index)];
  return TGrfThemeRec{E.Number, E.Name};
}

int TGrfAppInterface::GetStyleThemeIndex(std::int32_t Theme) {
  for (std::size_t I = 0; I < FStyleThemes.size(); ++I)
    if (FStyleThemes[I].Number == Theme) return static_cast<int>(I);
  return -1;
}

std::string TGrfAppInterface::GetStyleThemeName(std::int32_t Theme) {
  const int I = GetStyleThemeIndex(Theme);
  return I >= 0 ? FStyleThemes[static_cast<std::size_t>(I)].Name : std::string();
}

void TGrfAppInterface::RegisterLabelTheme(std::int32_t Number, const std::string& Name) {
  for (const auto& T : FLabelThemes)
    if (T.Number == Number) {
      ErrorBox("Pokus o duplikátní registraci tématu popisky č. " + std::to_string(Number));
      return;
    }
  for (const auto& T : FLabelThemes)
    if (SameText(T.Name, Name)) {
      ErrorBox("Pokus o duplikátní registraci tématu popisky se jménem " + Name);
      return;
    }
  FLabelThemes.push_back(TGrfThemeRec{Number, Name});
}

void TGrfAppInterface::RegisterLabelThemes(const TGrfThemeRecs& Themes) {
  for (const auto& T : Themes) RegisterLabelTheme(T.Number, T.Name);
}

TGrfThemeRec TGrfAppInterface::GetLabelThemeRec(int Index) {
  if (Index < 0 || Index >= LabelThemeCount()) return TGrfThemeRec{};
  return FLabelThemes[static_cast<std::size_t>(Index)];
}

int TGrfAppInterface::GetLabelThemeIndex(std::int32_t Theme) {
  for (std::size_t I = 0; I < FLabelThemes.size(); ++I)
    if (FLabelThemes[I].Number == Theme) return static_cast<int>(I);
  return -1;
}

std::string TGrfAppInterface::GetLabelThemeName(std::int32_t Theme) {
  const int I = GetLabelThemeIndex(Theme);
  return I >= 0 ? FLabelThemes[static_cast<std::size_t>(I)].Name : std::string();
}

// --- registered styles ----------------------------------------------------------------------

TGrfAppInterface::TStyleThemeEntry* TGrfAppInterface::FindStyleTheme(std::int32_t Theme) {
  const int I = GetStyleThemeIndex(Theme);
  return I >= 0 ? &FStyleThemes[static_cast<std::size_t>(I)] : nullptr;
}

void TGrfAppInterface::AppendStyle(TStyleThemeEntry& E, const TGrfAppStyleRec& Style) {
  // The buffer doubles once it is past 8 elements; a small one starts at 10.
  if (static_cast<std::size_t>(E.Count) >= E.Styles.size()) {
    const std::size_t Len = E.Styles.size();
    E.Styles.resize(Len > 8 ? Len * 2 : 10);
  }
  E.Styles[static_cast<std::size_t>(E.Count)] = Style;
  ++E.Count;
  E.Sorted = false;
}

void TGrfAppInterface::SortStyles(TStyleThemeEntry& E) {
  std::sort(E.Styles.begin(), E.Styles.begin() + E.Count, [](const TGrfAppStyleRec& A, const TGrfAppStyleRec& B) {
    return CompareRegStyle(A, B.Name, B.Kind) < 0;
  });
  E.Keys.clear();
  E.KeyOffsets.assign(1, 0);
  for (int I = 0; I < E.Count; ++I) {
    for (char C : E.Styles[static_cast<std::size_t>(I)].Name) E.Keys.push_back(FoldUpper(C));
    E.KeyOffsets.push_back(static_cast<std::uint32_t>(E.Keys.size()));
  }
  E.Sorted = true;
}

void TGrfAppInterface::RegisterStyle(std::int32_t Theme, const TGrfAppStyleRec& Style) {
  TStyleThemeEntry* E = FindStyleTheme(Theme);
  if (!E) {
    ErrorBox("TGrfAppInterface.RegisterStyle: Téma " + std::to_string(Theme) + " není registrováno");
    return;
  }
  AppendStyle(*E, Style);
}

void TGrfAppInterface::RegisterStyle(std::int32_t Theme, const std::string& Name, const std::string& Description,
                                     TGrfKind Kind) {
  RegisterStyle(Theme, TGrfAppStyleRec{Name, Description, Kind});
}

void TGrfAppInterface::RegisterStyles(std::int32_t Theme, const TGrfAppStyleRecs& Styles) {
  for (const auto& S : Styles) RegisterStyle(Theme, S);
}

void TGrfAppInterface::RegStylesClear(std::int32_t Theme) {
  if (TStyleThemeEntry* E = FindStyleTheme(Theme)) {
    E->Styles.clear();
    E->Count = 0;
    E->Sorted = false;
  }
}

int TGrfAppInterface::GetRegStyleCount(std::int32_t Theme) {
  const TStyleThemeEntry* E = FindStyleTheme(Theme);
  return E ? E->Count : 0;
}

int TGrfAppInterface::RegStyleCapacity(std::int32_t Theme) {
  const TStyleThemeEntry* E = FindStyleTheme(Theme);
  return E ? static_cast<int>(E->Styles.size()) : 0;
}

TGrfAppStyleRec TGrfAppInterface::GetRegStyleRec(std::int32_t Theme, int Index) {
  const TStyleThemeEntry* E = FindStyleTheme(Theme);
  if (!E || Index < 0 || Index >= E->Count) return TGrfAppStyleRec{};
  return E->Styles[static_cast<std::size_t>(Index)];
}

int TGrfAppInterface::GetRegStyleIndex(std::int32_t Theme, const std::string& Name, TGrfKind Kind) {
  TStyleThemeEntry* E = FindStyleTheme(Theme);
  if (!E) return -1;
  if (!E->Sorted) SortStyles(*E);
  // The folded name compares byte for byte with the folded keys: the order of CompareText.
  char Small[128];
  std::string Large;
  const char* Key = Small;
  if (Name.size() <= sizeof(Small)) {
    for (std::size_t I = 0; I < Name.size(); ++I) Small[I] = FoldUpper(Name[I]);
  } else {
    Large.resize(Name.size());
    for (std::size_t I = 0; I < Name.size(); ++I) Large[I] = FoldUpper(Name[I]);
    Key = Large.data();
  }
  const std::size_t KeyLen = Name.size();
  const char* Keys = E->Keys.data();
  const std::uint32_t* Offs = E->KeyOffsets.data();
  int Lo = 0, Hi = E->Count - 1;
  while (Lo <= Hi) {
    const int Mid = Lo + (Hi - Lo) / 2;
    const std::size_t Begin = Offs[Mid], Len = Offs[Mid + 1] - Begin;
    int C = std::memcmp(Keys + Begin, Key, std::min(Len, KeyLen));
    if (C == 0) C = Len < KeyLen ? -1 : Len > KeyLen ? 1 : 0;
    if (C == 0) C = static_cast<int>(E->Styles[static_cast<std::size_t>(Mid)].Kind) - static_cast<int>(Kind);
    if (C == 0) return Mid;
    if (C < 0)
      Lo = Mid + 1;
    else
      Hi = Mid - 1;
  }
  return -1;
}

// --- generators -------------------------------------------------------------------------------

std::vector<TGrfAppInterface::TCodeItem> TGrfAppInterface::FullCodeItems(const std::string& CodeBook) {
  std::vector<TCodeItem> R;
  Ref<ICodeBookMgr> Cb = FEnv ? FEnv->CodeBooks() : nullptr;
  if (!Cb) return R;
  if (auto* Full = dynamic_cast<IReadCodeBookMgr*>(Cb.get())) {
    const std::int32_t Total = Cb->GetTotalCount(CodeBook);
    for (std::int32_t I = 0; I < Total; ++I) {
      const std::int64_t C = Cb->GetCodeAtTotalPos(CodeBook, I);
      R.push_back(TCodeItem{Full->GetFullCode(CodeBook, C), Full->GetFullText(CodeBook, "\\", C)});
    }
    return R;
  }
  // A manager that names no parent of a code: the tree is walked from the top once to find them.
  std::map<std::int64_t, std::int64_t> Parent;
  std::vector<std::int64_t> Stack{0};
  while (!Stack.empty()) {
    const std::int64_t P = Stack.back();
    Stack.pop_back();
    const std::int32_t N = Cb->GetCount(CodeBook, P);
    for (std::int32_t I = 0; I < N; ++I) {
      const std::int64_t C = Cb->GetCodeAtPos(CodeBook, I, P);
      if (C == 0 || Parent.count(C)) continue;  // a damaged tree must not loop
      Parent[C] = P;
      Stack.push_back(C);
    }
  }
  const std::int32_t Total = Cb->GetTotalCount(CodeBook);
  for (std::int32_t I = 0; I < Total; ++I) {
    const std::int64_t C = Cb->GetCodeAtTotalPos(CodeBook, I);
    std::string Full = std::to_string(C);
    std::int64_t P = Parent.count(C) ? Parent[C] : 0;
    for (int Depth = 0; P != 0 && Depth < 64; ++Depth) {
      Full = std::to_string(P) + "\\" + Full;
      P = Parent.count(P) ? Parent[P] : 0;
    }
    R.push_back(TCodeItem{Full, Cb->GetCodePathText(CodeBook, "\\", C)});
  }
  return R;
}

std::vector<TGrfAppInterface::TCodeItem> TGrfAppInterface::PlainCodeItems(const std::string& CodeBook) {
  std::vector<TCodeItem> R;
  Ref<ICodeBookMgr> Cb = FEnv ? FEnv->CodeBooks() : nullptr;
  if (!Cb) return R;
  const std::int32_t N = Cb->GetCount(CodeBook, 0);
  for (std::int32_t I = 0; I < N; ++I)
    R.push_back(TCodeItem{std::to_string(Cb->GetCodeAtPos(CodeBook, I, 0)), Cb->GetTextAtPos(CodeBook, I, 0)});
  return R;
}

std::string TGrfAppInterface::ShortCaption(const std::string& CodeBook) {
  Ref<ICodeBookMgr> Cb = FEnv ? FEnv->CodeBooks() : nullptr;
  return Cb ? Cb->GetCodeBookShortCaption(CodeBook) : CodeBook;
}

void TGrfAppInterface::RegisterStyles(std::int32_t Theme, const std::string& NamePrefix,
                                      const std::string& DescriptionPrefix, std::uint16_t Level,
                                      const std::string& CodeBook1, const std::string& CodeBook2,
                                      const std::string& CodeBook3, TGrfKind Kind) {
  TStyleThemeEntry* E = FindStyleTheme(Theme);
  if (!E) return;
  const std::string BaseName = JoinPath(NamePrefix, std::to_string(Level));
  const std::string BaseDesc = JoinPath(DescriptionPrefix, GetLevelShortName(Level));
  if (CodeBook1.empty()) {
    AppendStyle(*E, TGrfAppStyleRec{BaseName, BaseDesc, Kind});
    return;
  }
  const auto Items1 = FullCodeItems(CodeBook1);
  const auto Items2 = CodeBook2.empty() ? std::vector<TCodeItem>{} : FullCodeItems(CodeBook2);
  const auto Items3 = CodeBook3.empty() ? std::vector<TCodeItem>{} : FullCodeItems(CodeBook3);
  const std::string Cap1 = " (" + ShortCaption(CodeBook1) + ")";
  const std::string Cap2 = CodeBook2.empty() ? "" : " (" + ShortCaption(CodeBook2) + ")";
  const std::string Cap3 = CodeBook3.empty() ? "" : " (" + ShortCaption(CodeBook3) + ")";
  const std::string Name0 = Level != 0 ? BaseName + "\\" : "";
  const std::string Desc0 = Level != 0 ? BaseDesc + "\\" : "";
  for (const auto& C1 : Items1) {
    const std::string N1 = Name0 + C1.Code;
    const std::string D1 = Desc0 + C1.Text + Cap1;
    if (CodeBook2.empty()) {
      AppendStyle(*E, TGrfAppStyleRec{N1, D1, Kind});
      continue;
    }
    for (const auto& C2 : Items2) {
      const std::string N2 = N1 + "\\" + C2.Code;
      const std::string D2 = D1 + "\\" + C2.Text + Cap2;
      if (CodeBook3.empty()) {
        AppendStyle(*E, TGrfAppStyleRec{N2, D2, Kind});
        continue;
      }
      for (const auto& C3 : Items3)
        AppendStyle(*E, TGrfAppStyleRec{N2 + "\\" + C3.Code, D2 + "\\" + C3.Text + Cap3, Kind});
    }
  }
}

void TGrfAppInterface::RegisterStyles(std::int32_t Theme, std::uint16_t Level, const std::string& CodeBook1,
                                      const std::string& CodeBook2, const std::string& CodeBook3, TGrfKind Kind) {
  RegisterStyles(Theme, "", "", Level, CodeBook1, CodeBook2, CodeBook3, Kind);
}

void TGrfAppInterface::CompanySteps(std::int32_t Theme, const std::string& N1, const std::string& D1,
                                    const std::string& CompanyCodeBook, const std::string& CodeBook, TGrfKind Kind) {
  TStyleThemeEntry* E = FindStyleTheme(Theme);
  if (!E) return;
  std::vector<std::pair<std::string, std::string>> Companies;
  Companies.emplace_back(N1 + "\\0",
                         D1 + "\\Nezadáno (" + GetCompany(GetCompanyIndex(CompanyCodeBook)).Caption + ")");
  for (const auto& R : FEnv ? FEnv->ReadCompanies(CompanyCodeBook) : TAppCompanyItems{})
    Companies.emplace_back(N1 + "\\" + std::to_string(R.Id), D1 + "\\" + R.Name + " (" + R.CodeBookCaption + ")");
  const auto Items = CodeBook.empty() ? std::vector<TCodeItem>{} : PlainCodeItems(CodeBook);
  const std::string Cap = CodeBook.empty() ? "" : " (" + ShortCaption(CodeBook) + ")";
  for (const auto& [N2, D2] : Companies) {
    if (CodeBook.empty()) {
      AppendStyle(*E, TGrfAppStyleRec{N2, D2, Kind});
      continue;
    }
    for (const auto& I : Items) AppendStyle(*E, TGrfAppStyleRec{N2 + "\\" + I.Code, D2 + "\\" + I.Text + Cap, Kind});
  }
}

void TGrfAppInterface::RegisterStylesCmCb(std::int32_t Theme, std::uint16_t Level, const std::string& CompanyCodeBook,
                                          const std::string& CodeBook, TGrfKind Kind) {
  if (!FindStyleTheme(Theme)) return;
  CompanySteps(Theme, std::to_string(Level), GetLevelShortName(Level), CompanyCodeBook, CodeBook, Kind);
}

void TGrfAppInterface::RegisterStylesCbCmCb(std::int32_t Theme, std::uint16_t Level, const std::string& CodeBook1,
                                            const std::string& CompanyCodeBook, const std::string& CodeBook2,
                                            TGrfKind Kind) {
  TStyleThemeEntry* E = FindStyleTheme(Theme);
  if (!E) return;
  if (CodeBook1.empty()) {
    AppendStyle(*E, TGrfAppStyleRec{std::to_string(Level), GetLevelShortName(Level), Kind});
    return;
  }
  const std::string Name0 = Level != 0 ? std::to_string(Level) + "\\" : "";
  const std::string Desc0 = Level != 0 ? GetLevelShortName(Level) + "\\" : "";
  const std::string Cap1 = " (" + ShortCaption(CodeBook1) + ")";
  for (const auto& C1 : FullCodeItems(CodeBook1))
    CompanySteps(Theme, Name0 + C1.Code, Desc0 + C1.Text + Cap1, CompanyCodeBook, CodeBook2, Kind);
}

void TGrfAppInterface::RegisterStylesCmCm(std::int32_t Theme, std::uint16_t Level, const std::string& CompanyCodeBook1,
                                          const std::string& CompanyCodeBook2, TGrfKind Kind) {
  TStyleThemeEntry* E = FindStyleTheme(Theme);
  if (!E) return;
  const std::string N1 = std::to_string(Level);
  const std::string D1 = GetLevelShortName(Level);
  std::vector<std::pair<std::string, std::string>> First;
  First.emplace_back(N1 + "\\0", D1 + "\\Nezadáno (" + GetCompany(GetCompanyIndex(CompanyCodeBook1)).Caption + ")");
  for (const auto& R : FEnv ? FEnv->ReadCompanies(CompanyCodeBook1) : TAppCompanyItems{})
    First.emplace_back(N1 + "\\" + std::to_string(R.Id), D1 + "\\" + R.Name + " (" + R.CodeBookCaption + ")");
  const TAppCompanyItems Second =
      CompanyCodeBook2.empty() || !FEnv ? TAppCompanyItems{} : FEnv->ReadCompanies(CompanyCodeBook2);
  const std::string Unspecified2 =
      "Nezadáno (" + GetCompany(GetCompanyIndex(CompanyCodeBook2)).Caption + ")";
  for (const auto& [N2, D2] : First) {
    if (CompanyCodeBook2.empty()) {
      AppendStyle(*E, TGrfAppStyleRec{N2, D2, Kind});
      continue;
    }
    AppendStyle(*E, TGrfAppStyleRec{N2 + "\\0", D2 + "\\" + Unspecified2, Kind});
    for (const auto& R2 : Second)
      AppendStyle(*E, TGrfAppStyleRec{N2 + "\\" + std::to_string(R2.Id),
                                      D2 + "\\" + R2.Name + " (" + R2.CodeBookCaption + ")", Kind});
  }
}

// --- style queries ------------------------------------------------------------------------------

Ref<INVStyles> TGrfAppInterface::CommonStyles(std::int32_t Theme) {
  Ref<IAsc> Asc = FEnv ? FEnv->Asc() : nullptr;
  if (!Asc) return nullptr;
  const TJivFullName Table = TJivFullName::Make(Asc->GetDbProxy(altGrf), StylesTable, "");
  return Ref<INVStyles>(dynamic_cast<INVStyles*>(FEnv->Definition(ltGrf, Table, KindStyles, Theme, 0).get()));
}

Ref<INVStyles> TGrfAppInterface::PrivateStyles(std::int32_t Theme) {
  Ref<IAsc> Asc = FEnv ? FEnv->Asc() : nullptr;
  if (!Asc) return nullptr;
  const TJivFullName Table = TJivFullName::Make(Asc->CfgDbName(), PrivateStylesTable, "");
  return Ref<INVStyles>(dynamic_cast<INVStyles*>(
      FEnv->Definition(ltGrf, Table, KindStyles, Theme, static_cast<std::int32_t>(FEnv->ActiveUser())).get()));
}

void TGrfAppInterface::StyleList(std::int32_t Theme, TStringList& List, TGrfKind Kind) {
  List.Clear();
  if (TStyleThemeEntry* E = FindStyleTheme(Theme))
    for (int I = 0; I < E->Count; ++I) {
      const auto& S = E->Styles[static_cast<std::size_t>(I)];
      if (S.Kind == Kind) List.Add(S.Name + "=" + S.Description);
    }
  Ref<INVStyles> Common = CommonStyles(Theme);
  if (Common)
    for (int I = 0; I < Common->StyleCount(); ++I) {
      const TStyleRec S = Common->GetStyleRec(I);
      if (S.StyleObj && S.StyleObj->Kind() == Kind && !RegStyleExists(Theme, S.Name, Kind))
        List.Add(S.Name + "=" + S.Description);
    }
  if (Ref<INVStyles> Private = PrivateStyles(Theme))
    for (int I = 0; I < Private->StyleCount(); ++I) {
      const TStyleRec S = Private->GetStyleRec(I);
      if (S.StyleObj && S.StyleObj->Kind() == Kind && !RegStyleExists(Theme, S.Name, Kind) &&
          !(Common && Common->StyleExists(S.Name, Kind)))
        List.Add(S.Name + "=" + S.Description);
    }
}

bool TGrfAppInterface::StyleApply(std::int32_t Theme, const std::string& StyleName, const Ref<IGrfObject>& Obj) {
  if (Ref<INVStyles> Private = PrivateStyles(Theme); Private && Private->StyleApply(StyleName, Obj)) return true;
  Ref<INVStyles> Common = CommonStyles(Theme);
  return Common && Common->StyleApply(StyleName, Obj);
}

TStyleRec TGrfAppInterface::StyleFind(std::int32_t Theme, const std::string& StyleName, TGrfKind Kind) {
  Ref<INVStyles> Private = PrivateStyles(Theme);
  if (Private && Private->StyleExists(StyleName, Kind)) return Private->StyleFind(StyleName, Kind);
  Ref<INVStyles> Common = CommonStyles(Theme);
  if (Common && (Common->StyleExists(StyleName, Kind) || RegStyleExists(Theme, StyleName, Kind)))
    return Common->StyleFind(StyleName, Kind);
  return TStyleRec{};
}

bool TGrfAppInterface::StyleDefined(std::int32_t Theme, const std::string& StyleName, TGrfKind Kind) {
  Ref<INVStyles> Private = PrivateStyles(Theme);
  if (Private && Private->StyleExists(StyleName, Kind)) return true;
  Ref<INVStyles> Common = CommonStyles(Theme);
  return Common && Common->StyleExists(StyleName, Kind);
}

bool TGrfAppInterface::StyleExists(std::int32_t Theme, const std::string& StyleName, TGrfKind Kind) {
  return RegStyleExists(Theme, StyleName, Kind) || StyleDefined(Theme, StyleName, Kind);
}

// --- theme synchronisation --------------------------------------------------------------------

void TGrfAppInterface::UpdateStyleThemes() { UpdateThemes(false); }
void TGrfAppInterface::UpdateLabelThemes() { UpdateThemes(true); }

void TGrfAppInterface::UpdateThemes(bool Labels) {
  Ref<IAsc> Asc = FEnv ? FEnv->Asc() : nullptr;
  if (!Asc) return;
  const std::string Db = Asc->GetDbProxy(altGrf);
  std::string LogText;
  if (!FEnv->SyncTableAccess(Db, StylesTable, true, LogText)) return;
  const std::uint8_t Kind = Labels ? KindLabelThemes : KindStyleThemes;
  Ref<IMapObject> Obj = FEnv->Definition(ltGrf, TJivFullName::Make(Db, StylesTable, ""), Kind, 0, 0);
  auto* Themes = dynamic_cast<IObjStyleThemes*>(Obj.get());
  if (!Themes) return;
  TGrfThemeRecs Registered;
  if (Labels)
    Registered = FLabelThemes;
  else
    for (const auto& E : FStyleThemes) Registered.push_back(TGrfThemeRec{E.Number, E.Name});
  bool Changed = false;
  for (const auto& T : Registered) {
    if (Themes->ThemeExists(T.Number)) {
      if (Themes->ThemeName(T.Number) != T.Name) {
        Themes->SetThemeName(T.Number, T.Name);
        Changed = true;
      }
    } else if (Themes->ThemeAdd(T.Number, T.Name)) {
      Changed = true;
    }
  }
  if (!Changed) return;
  Ref<ILayerGrfApp> Layer = FEnv->LayerGrf();
  Ref<IGrfFile> File;
  if (!Layer || !Layer->StylesFile(true, File) || !File) return;
  Ref<IArchiveMgr> Archive = FEnv->Archive();
  if (Archive)
    Archive->MemoryBegin(Labels ? "Automatiká aktualizace témat popisek" : "Automatiká aktualizace témat stylů", Db);
  try {
    if (File->ObjectExists(Obj->Idt()))
      File->ObjectReplace(Obj, true);
    else
      File->ObjectInsert(Obj, true);
  } catch (...) {
    if (Archive) Archive->MemoryEnd();
    throw;
  }
  if (Archive) Archive->MemoryEnd();
  FEnv->UpdateDefinition(Db, StylesTable, Kind, 0, 0);
  FEnv->ThemesChanged(Labels);
}

}  // namespace korvi
