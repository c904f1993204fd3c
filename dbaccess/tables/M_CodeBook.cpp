#include "dbaccess/tables/M_CodeBook.h"

#include <algorithm>
#include <limits>

#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr std::int64_t CodeBookLowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t CodeBookHighest = std::numeric_limits<std::int64_t>::max();
const char* const CodeBookClass = "TCodeBookMgr";
const char* const CodeBookCfgSection = "Browser\\CodeBook";

TjivTableInfo CodeBookTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftCodeBook;
  info.Version = CodeBookVersion;
  info.RecordSize = static_cast<std::int32_t>(sizeof(TCodeBookBuf));
  return info;
}

TjivTableOpenOptions CodeBookOptions(bool CanCreate) {
  TjivTableOpenOptions opt{ooCanRestructure, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) opt.Include(ooCanCreate);
  return opt;
}

Ref<IjivSession> CodeBookSession() {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
}

TBytes CodeBookStreamBytes(const Ref<IStream>& S) {
  TBytes r;
  if (!S) return r;
  const std::int64_t size = GetStreamSize(S);
  S->Seek(0, 0, nullptr);
  r.resize(static_cast<std::size_t>(size));
  std::uint32_t got = 0;
  if (size > 0) S->Read(r.data(), static_cast<std::uint32_t>(size), &got);
  r.resize(got);
  S->Seek(0, 0, nullptr);
  return r;
}

Ref<IStream> CodeBookBytesStream(const void* Data, std::size_t Size) {
  if (Size == 0) return nullptr;
  Ref<IStreamAdapter> s = NewMemoryIStream();
  std::uint32_t written = 0;
  s->Write(Data, static_cast<std::uint32_t>(Size), &written);
  s->SetPosition(0);
  return s;
}

// A buffer of the code-book table that gives its references back when it goes.
struct TCodeBookHold {
  TCodeBookBuf B{};
  ~TCodeBookHold() {
    for (TjivRefSlot* s : {&B.CodeBookName, &B.CodeBookCaption, &B.Text, &B.Picture, &B.Data}) s->Clear();
  }
};

std::string CodeBookTimeText(TDateTime Value) {
  return Value == 0 ? std::string() : DateTimeToStr(Value, DefaultFormatSettings());
}

}  // namespace

const TVersion CodeBookVersion = TVersion(0x0104);

const TjivFields CodeBookFields = MakeJivFields({
    TjivField::Make("CodeBookName", "", jivAnsiString, 32, fmData, "Jméno číselníku"),
    TjivField::Make("CodeBookCaption", "", jivAnsiString, 64, fmData, "Popis číselníku"),
    TjivField::Make("Order", "", jivInt32, 0, fmData, "Pořadí"),
    TjivField::Make("ParentCode", "", jivInt64, 0, fmData, "Předek"),
    TjivField::Make("Code", "", jivInt64, 0, fmData, "Kód"),
    TjivField::Make("Text", "", jivAnsiString, 64, fmData, "Text"),
    TjivField::Make("ChildrenCount", "", jivInt32, 0, fmCalculated, "Podpoložky"),
    TjivField::Make("Fixed", "", jivBoolean, 0, fmData, "Fixní"),
    TjivField::Make("Active", "", jivBoolean, 0, fmData, "Aktivní"),
    TjivField::Make("Picture", "", jivPicture, 0, fmData, "Obrázek"),
    TjivField::Make("Data", "", jivBlob, 0, fmData, "Další údaje"),
    TjivField::Make("DataAsText", "", jivAnsiText, 0, fmCalculated, "Další údaje"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum změny"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Změnil"),
});

const TjivIndices CodeBookIndices = MakeJivIndices({
    TjivIndex::Make("Code", "CodeBookName;Code", "Kód", true, true, false, false),
    TjivIndex::Make("Text", "CodeBookName;ParentCode;Text", "Text", false, true, false, false),
    TjivIndex::Make("Order", "CodeBookName;ParentCode;Order", "Pořadí", false, false, false, false),
});

// --- construction ---

Ref<ICodeBookTableMgr> TCodeBookMgr::Attach(const std::string& DatabaseName, const std::string& TableName,
                                            bool CanCreate) {
  return AttachAs<TCodeBookMgr>(CodeBookSession(), omAttach, CodeBookOptions(CanCreate), CodeBookTableInfo(),
                                CodeBookFields, CodeBookIndices, TJivFullName::Make(DatabaseName, TableName, ""));
}

Ref<ICodeBookTableMgr> TCodeBookMgr::Open(const std::string& DatabaseName, const std::string& TableName,
                                          const std::string& Password, bool CanCreate, TJivError& Error) {
  return OpenAs<TCodeBookMgr>(Error, CodeBookSession(), omOpen, CodeBookOptions(CanCreate), CodeBookTableInfo(),
                              CodeBookFields, CodeBookIndices, TJivFullName::Make(DatabaseName, TableName, Password));
}

TCodeBookMgr::~TCodeBookMgr() {
  if (FActive) Deactivate();
  FCodeBooks.clear();
}

// --- buffers and values ---

void TCodeBookMgr::BufToRec(const TCodeBookBuf& Buf, TCodeBookRec& Rec) {
  Rec.CodeBookName = Buf.CodeBookName.Text();
  Rec.CodeBookCaption = Buf.CodeBookCaption.Text();
  Rec.Order = Buf.Order;
  Rec.ParentCode = Buf.ParentCode;
  Rec.Code = Buf.Code;
  Rec.Text = Buf.Text.Text();
  Rec.Fixed = Buf.Fixed != 0;
  Rec.Active = Buf.Active != 0;
  Rec.Picture = CodeBookStreamBytes(Buf.Picture.Stream());
  const TBytes data = CodeBookStreamBytes(Buf.Data.Stream());
  Rec.Data.assign(data.begin(), data.end());
  Rec.History.CreationTime = Buf.CreationTime;
  Rec.History.CreationUser = Buf.CreationUser;
  Rec.History.UpdateTime = Buf.UpdateTime;
  Rec.History.UpdateUser = Buf.UpdateUser;
}

void TCodeBookMgr::RecToBuf(const TCodeBookRec& Rec, TCodeBookBuf& Buf) {
  Buf.CodeBookName.SetText(Rec.CodeBookName);
  Buf.CodeBookCaption.SetText(Rec.CodeBookCaption);
  Buf.Order = Rec.Order;
  Buf.ParentCode = Rec.ParentCode;
  Buf.Code = Rec.Code;
  Buf.Text.SetText(Rec.Text);
  Buf.Fixed = Rec.Fixed ? 1 : 0;
  Buf.Active = Rec.Active ? 1 : 0;
  Buf.Picture.SetStream(CodeBookBytesStream(Rec.Picture.data(), Rec.Picture.size()));
  Buf.Data.SetStream(CodeBookBytesStream(Rec.Data.data(), Rec.Data.size()));
  Buf.CreationTime = Rec.History.CreationTime;
  Buf.CreationUser = Rec.History.CreationUser;
  Buf.UpdateTime = Rec.History.UpdateTime;
  Buf.UpdateUser = Rec.History.UpdateUser;
}

// --- the cache ---

bool TCodeBookMgr::ReadRange(TCodeBookRecs& Recs) {
  const int count = Table()->GetRecordCount();
  if (count < 1) return true;
  std::vector<TCodeBookBuf> bufs(static_cast<std::size_t>(count));
  std::fill(reinterpret_cast<std::uint8_t*>(bufs.data()), reinterpret_cast<std::uint8_t*>(bufs.data() + count), 0);
  Table()->First();
  const bool ok = Table()->RecordsReadAll(bufs.data(), count, true, rdForward);
  if (ok) {
    Recs.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) BufToRec(bufs[i], Recs[i]);
  }
  for (TCodeBookBuf& b : bufs) Table()->RecordNull(&b);
  return ok;
}

const TCodeBookMgr::TCodeBook* TCodeBookMgr::Book(const std::string& CodeBookName) {
  for (const TCodeBook& b : FCodeBooks)
    if (SameText(b.Name, CodeBookName)) return &b;
  TWork w(*this);
  if (!Table()) return nullptr;
  TCodeBook book;
  book.Name = CodeBookName;
  book.Time = korvi::Now();
  bool ok = false;
  try {
    switch (FSortOrder) {
      case dsoOrder:
        Table()->SetActiveIndex("Order");
        ok = Table()->RangeApplyF({CodeBookName, CodeBookLowest, std::numeric_limits<std::int32_t>::min()},
                                  {CodeBookName, CodeBookHighest, std::numeric_limits<std::int32_t>::max()});
        break;
      case dsoCode:
        Table()->SetActiveIndex("Code");
        ok = Table()->RangeApplyF({CodeBookName, CodeBookLowest}, {CodeBookName, CodeBookHighest});
        break;
      case dsoText:
        Table()->SetActiveIndex("Text");
        ok = Table()->RangeApplyF({CodeBookName, CodeBookLowest, std::string()},
                                  {CodeBookName, CodeBookHighest, std::string("ŽŽŽ")});
        break;
    }
    ++FTableReads;
    if (ok) ok = ReadRange(book.Items);
    Table()->RangeClear();
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    // A failed read is not cached: the next question reads again.
    WriteLogFmt(mtErr, "%s: reading error (%s)", CodeBookClass, Table()->LastErrorStr());
    return nullptr;
  }
  if (book.Items.empty()) {
    // An empty code book that the application registers is a register nobody has filled yet (every
    // start of a fresh register asked for some thirty of them); only a name that no application
    // registers is worth the warning.
    const Ref<IGrfAppCodeBooks> app = TablesGrfApp();
    if (!app || app->GetCodeBookIndex(CodeBookName) < 0)
      WriteLogFmt(mtWrn, "%s: CodeBook not found (name: %s)", CodeBookClass, CodeBookName);
  }
  FCodeBooks.push_back(std::move(book));
  return &FCodeBooks.back();
}

const TCodeBookRec* TCodeBookMgr::Find(const std::string& CodeBookName, std::int64_t Code) {
  const TCodeBook* b = Book(CodeBookName);
  if (!b) return nullptr;
  for (const TCodeBookRec& r : b->Items)
    if (r.Code == Code) return &r;
  return nullptr;
}

std::vector<const TCodeBookRec*> TCodeBookMgr::Children(const std::string& CodeBookName, std::int64_t ParentCode) {
  std::vector<const TCodeBookRec*> r;
  if (const TCodeBook* b = Book(CodeBookName))
    for (const TCodeBookRec& i : b->Items)
      if (i.ParentCode == ParentCode) r.push_back(&i);
  return r;
}

void TCodeBookMgr::SetSortOrder(TCodeBookSortOrder Value) {
  if (Value == FSortOrder) return;
  FSortOrder = Value;
  // The cached items stand in the old order.
  UpdateAll();
}

// --- reading ---

std::int32_t TCodeBookMgr::GetCount(const std::string& CodeBookName, std::int64_t ParentCode) {
  return static_cast<std::int32_t>(Children(CodeBookName, ParentCode).size());
}

std::int32_t TCodeBookMgr::GetTotalCount(const std::string& CodeBookName) {
  const TCodeBook* b = Book(CodeBookName);
  return b ? static_cast<std::int32_t>(b->Items.size()) : 0;
}

std::string TCodeBookMgr::GetTextAtPos(const std::string& CodeBookName, std::int32_t Pos, std::int64_t ParentCode) {
  const auto c = Children(CodeBookName, ParentCode);
  return Pos >= 0 && Pos < static_cast<std::int32_t>(c.size()) ? c[Pos]->Text : std::string();
}

std::int64_t TCodeBookMgr::GetCodeAtPos(const std::string& CodeBookName, std::int32_t Pos, std::int64_t ParentCode) {
  const auto c = Children(CodeBookName, ParentCode);
  return Pos >= 0 && Pos < static_cast<std::int32_t>(c.size()) ? c[Pos]->Code : 0;
}

std::string TCodeBookMgr::GetTextAtTotalPos(const std::string& CodeBookName, std::int32_t Pos) {
  const TCodeBook* b = Book(CodeBookName);
  return b && Pos >= 0 && Pos < static_cast<std::int32_t>(b->Items.size()) ? b->Items[Pos].Text : std::string();
}

std::int64_t TCodeBookMgr::GetCodeAtTotalPos(const std::string& CodeBookName, std::int32_t Pos) {
  const TCodeBook* b = Book(CodeBookName);
  return b && Pos >= 0 && Pos < static_cast<std::int32_t>(b->Items.size()) ? b->Items[Pos].Code : 0;
}

std::int32_t TCodeBookMgr::GetTotalPosAtPos(const std::string& CodeBookName, std::int64_t ParentCode,
                                            std::int32_t Index) {
  const TCodeBook* b = Book(CodeBookName);
  if (!b) return 0;
  std::int32_t n = 0;
  for (std::size_t i = 0; i < b->Items.size(); ++i)
    if (b->Items[i].ParentCode == ParentCode && n++ == Index) return static_cast<std::int32_t>(i);
  return 0;
}

std::int32_t TCodeBookMgr::ChildrenCount(const std::string& CodeBookName, std::int64_t Code) {
  return Code == 0 ? 0 : GetCount(CodeBookName, Code);
}

std::string TCodeBookMgr::GetText(const std::string& CodeBookName, std::int64_t Code) {
  return GetTextDef(CodeBookName, Code, "");
}

std::string TCodeBookMgr::GetTextDef(const std::string& CodeBookName, std::int64_t Code, const std::string& Default) {
  const TCodeBookRec* r = Find(CodeBookName, Code);
  return r ? r->Text : Default;
}

std::int32_t TCodeBookMgr::GetOrder(const std::string& CodeBookName, std::int64_t Code) {
  const TCodeBookRec* r = Find(CodeBookName, Code);
  return r ? r->Order : 0;
}

bool TCodeBookMgr::GetCodeExists(const std::string& CodeBookName, std::int64_t Code) {
  return Find(CodeBookName, Code) != nullptr;
}

bool TCodeBookMgr::GetActive(const std::string& CodeBookName, std::int64_t Code) {
  const TCodeBookRec* r = Find(CodeBookName, Code);
  return r && r->Active;
}

bool TCodeBookMgr::GetFixed(const std::string& CodeBookName, std::int64_t Code) {
  const TCodeBookRec* r = Find(CodeBookName, Code);
  return r && r->Fixed;
}

bool TCodeBookMgr::GetIsPicture(const std::string& CodeBookName, std::int64_t Code) {
  const TCodeBookRec* r = Find(CodeBookName, Code);
  return r && !r->Picture.empty();
}

std::int64_t TCodeBookMgr::GetDataLength(const std::string& CodeBookName, std::int64_t Code) {
  const TCodeBookRec* r = Find(CodeBookName, Code);
  return r ? static_cast<std::int64_t>(r->Data.size()) : 0;
}

Ref<IStream> TCodeBookMgr::GetData(const std::string& CodeBookName, std::int64_t Code) {
  const TCodeBookRec* r = Find(CodeBookName, Code);
  return r ? CodeBookBytesStream(r->Data.data(), r->Data.size()) : nullptr;
}

TBytes TCodeBookMgr::GetPicture(const std::string& CodeBookName, std::int64_t Code) {
  const TCodeBookRec* r = Find(CodeBookName, Code);
  return r ? r->Picture : TBytes();
}

std::int64_t TCodeBookMgr::GetParentCode(const std::string& CodeBookName, std::int64_t Code) {
  const TCodeBookRec* r = Find(CodeBookName, Code);
  if (!r) return 0;
  if (r->ParentCode == Code && Code != 0) {
    MessageError(Format("Chyba dat v číselníku %s - položka %d odkazuje sama na sebe!", CodeBookName, Code));
    return 0;
  }
  return r->ParentCode;
}

std::vector<const TCodeBookRec*> TCodeBookMgr::Path(const std::string& CodeBookName, std::int64_t Code) {
  std::vector<const TCodeBookRec*> path;
  const TCodeBook* b = Book(CodeBookName);
  const TCodeBookRec* r = Find(CodeBookName, Code);
  if (!b || !r) return path;
  path.push_back(r);
  // Every item can stand in the path once: a longer walk has come back to an earlier item.
  std::size_t bound = b->Items.size();
  while (r->ParentCode != 0) {
    if (r->ParentCode == r->Code) {
      MessageError(Format("Chyba dat v číselníku %s - položka %d odkazuje sama na sebe!", CodeBookName, r->Code));
      break;
    }
    const TCodeBookRec* parent = Find(CodeBookName, r->ParentCode);
    if (!parent) break;
    if (--bound == 0 || std::find(path.begin(), path.end(), parent) != path.end()) {
      MessageError(Format("Chyba dat v číselníku %s - předkové položky %d tvoří cyklus!", CodeBookName, Code));
      break;
    }
    path.push_back(parent);
    r = parent;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::string TCodeBookMgr::GetFullText(const std::string& CodeBookName, const std::string& Separator,
                                      std::int64_t Code) {
  std::string r;
  for (const TCodeBookRec* i : Path(CodeBookName, Code)) {
    if (!r.empty() && !i->Text.empty()) r += Separator;
    r += i->Text;
  }
  return r;
}

std::string TCodeBookMgr::GetCodePathText(const std::string& CodeBookName, const std::string& Separator,
                                          std::int64_t Code) {
  return GetFullText(CodeBookName, Separator, Code);
}

std::string TCodeBookMgr::GetFullCode(const std::string& CodeBookName, std::int64_t Code) {
  std::string r;
  for (const TCodeBookRec* i : Path(CodeBookName, Code)) {
    if (!r.empty()) r += "\\";
    r += Format("%d", i->Code);
  }
  return r;
}

TCodeArray TCodeBookMgr::GetCodesOfSet(const std::string& CodeBookName, std::int64_t CodeSet) {
  TCodeArray r;
  if (const TCodeBook* b = Book(CodeBookName))
    for (const TCodeBookRec& i : b->Items) {
      if (i.Code < 0 || i.Code > 62) {
        WriteLog(mtErr, "TCodeBookMgr.GetTextOfSet: Code mimo rozsah CodeSet");
        continue;
      }
      if ((static_cast<std::uint64_t>(CodeSet) >> i.Code) & 1u) r.push_back(i.Code);
    }
  return r;
}

std::string TCodeBookMgr::GetTextOfSet(const std::string& CodeBookName, std::int64_t CodeSet) {
  std::string r;
  for (std::int64_t code : GetCodesOfSet(CodeBookName, CodeSet)) {
    if (!r.empty()) r += ", ";
    r += GetText(CodeBookName, code);
  }
  return r;
}

namespace {
// The codes of a text set ";3;;7;": empty elements skipped, an element that is no number taken
// as the lowest 64-bit value (which names no item).
std::vector<std::int64_t> CodeBookTextSetCodes(const std::string& TextSet) {
  std::vector<std::int64_t> r;
  std::size_t start = 0;
  while (start <= TextSet.size()) {
    std::size_t end = TextSet.find(';', start);
    if (end == std::string::npos) end = TextSet.size();
    const std::string part = Trim(TextSet.substr(start, end - start));
    if (!part.empty()) {
      std::int64_t v = 0;
      r.push_back(TryStrToInt64(part, v) ? v : CodeBookLowest);
    }
    start = end + 1;
  }
  return r;
}
}  // namespace

std::string TCodeBookMgr::GetTextOfTextSet(const std::string& CodeBookName, const std::string& TextSet) {
  std::string r;
  for (std::int64_t code : CodeBookTextSetCodes(TextSet)) {
    const std::string t = GetText(CodeBookName, code);
    if (t.empty()) continue;
    if (!r.empty()) r += ", ";
    r += t;
  }
  return r;
}

TCodeArray TCodeBookMgr::GetCodesOfTextSet(const std::string& CodeBookName, const std::string& TextSet) {
  TCodeArray r;
  for (std::int64_t code : CodeBookTextSetCodes(TextSet))
    if (GetCodeExists(CodeBookName, code)) r.push_back(code);
  return r;
}

std::int64_t TCodeBookMgr::GetCode(const std::string& CodeBookName, const std::string& Text, std::int64_t DefaultCode,
                                   std::int64_t ParentCode) {
  for (const TCodeBookRec* r : Children(CodeBookName, ParentCode))
    if (AnsiSameText(r->Text, Text)) return r->Code;
  return DefaultCode;
}

std::int32_t TCodeBookMgr::GetCodeIndex(const std::string& CodeBookName, std::int64_t ParentCode, std::int64_t Code) {
  const auto c = Children(CodeBookName, ParentCode);
  for (std::size_t i = 0; i < c.size(); ++i)
    if (c[i]->Code == Code) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t TCodeBookMgr::GetTextIndex(const std::string& CodeBookName, std::int64_t ParentCode,
                                        const std::string& Text) {
  const auto c = Children(CodeBookName, ParentCode);
  for (std::size_t i = 0; i < c.size(); ++i)
    if (SameText(c[i]->Text, Text)) return static_cast<std::int32_t>(i);
  return -1;
}

bool TCodeBookMgr::GetTextExists(const std::string& CodeBookName, std::int64_t ParentCode, const std::string& Text) {
  return GetTextIndex(CodeBookName, ParentCode, Text) >= 0;
}

std::string TCodeBookMgr::GetCodeBookCaption(const std::string& CodeBookName) {
  const TCodeBook* b = Book(CodeBookName);
  if (b && !b->Items.empty() && !b->Items.front().CodeBookCaption.empty()) return b->Items.front().CodeBookCaption;
  return CodeBookName;
}

std::string TCodeBookMgr::GetCodeBookShortCaption(const std::string& CodeBookName) {
  const std::string c = GetCodeBookCaption(CodeBookName);
  const std::size_t p = c.rfind('\\');
  return p == std::string::npos ? c : c.substr(p + 1);
}

std::string TCodeBookMgr::GetCodeBookRegisterCaption(const std::string& CodeBookName) {
  const Ref<IGrfAppCodeBooks> app = TablesGrfApp();
  if (!app) return {};
  const int i = app->GetCodeBookIndex(CodeBookName);
  return i < 0 ? std::string() : app->GetCodeBook(i).Caption;
}

// --- the manager ---

void TCodeBookMgr::Activate() {
  FActive = true;
  if (Ref<IAsc> asc = TablesASC()) {
    const std::weak_ptr<int> alive = FAlive;
    asc->SetReceiveMessage(AscMsgCodeBooksChanged, [this, alive] {
      if (!alive.expired()) UpdateAll();
    });
  }
}

void TCodeBookMgr::Deactivate() {
  FActive = false;
  Close();
  if (Ref<IAsc> asc = TablesASC()) asc->SetReceiveMessage(AscMsgCodeBooksChanged, nullptr);
}

void TCodeBookMgr::RegisterRights(const Ref<IRightsReg>& Rights) {
  const Ref<IGrfAppCodeBooks> app = TablesGrfApp();
  if (!app || !Rights) return;
  for (int i = 0; i < app->CodeBookCount(); ++i) {
    const TGrfAppCodeBookRec r = app->GetCodeBook(i);
    if (r.ReadOnly) continue;
    Rights->RegisterRight("Tools\\Grf\\CodeBook\\Edit\\" + r.Caption,
                          "Nástroje\\Aplikační soubory\\Databázový číselník\\Editovat\\" + r.Caption, sgAdministrators);
  }
}

void TCodeBookMgr::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg) {
  if (!Cfg) return;
  const int v = Cfg->ReadInteger(CodeBookCfgSection, "SortOrder", dsoOrder);
  // A stored value outside the known orders is not taken.
  SetSortOrder(v >= dsoOrder && v <= dsoText ? static_cast<TCodeBookSortOrder>(v) : dsoOrder);
}

void TCodeBookMgr::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg) {
  if (Cfg) Cfg->WriteInteger(CodeBookCfgSection, "SortOrder", FSortOrder);
}

bool TCodeBookMgr::Read(const std::string& CodeBookName, TCodeBookRecs& Recs) {
  Recs.clear();
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Code");
  bool ok = Table()->RangeApplyF({CodeBookName, CodeBookLowest}, {CodeBookName, CodeBookHighest});
  if (ok) ok = ReadRange(Recs);
  Table()->RangeClear();
  return ok;
}

bool TCodeBookMgr::Read(const std::string& CodeBookName, std::int64_t Code, TCodeBookRec& Rec) {
  Rec = TCodeBookRec();
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Code");
  TCodeBookHold h;
  h.B.CodeBookName.SetText(CodeBookName);
  h.B.Code = Code;
  if (!Table()->RecordFind(&h.B, true, 2)) return false;
  BufToRec(h.B, Rec);
  return true;
}

void TCodeBookMgr::RecordChange(const TCodeBookBuf* NewRec, const TCodeBookBuf* OldRec) {
  if (Ref<IArchiveMgr> archive = TablesArchive()) archive->MemoryDb(Table(), TGrfIdt{}, OldRec, NewRec);
}

bool TCodeBookMgr::Write(const TCodeBookRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Code");
  TCodeBookHold rec, old;
  RecToBuf(Rec, rec.B);
  old.B.CodeBookName.SetText(Rec.CodeBookName);
  old.B.Code = Rec.Code;
  const bool exists = Table()->RecordFind(&old.B, true, 2);
  const bool ok = exists ? Table()->RecordModify(&rec.B, true) : Table()->RecordAdd(&rec.B);
  if (ok) RecordChange(&rec.B, exists ? &old.B : nullptr);
  UpdateAll();
  return ok;
}

bool TCodeBookMgr::Delete(const std::string& CodeBookName, std::int64_t Code) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Code");
  TCodeBookHold old;
  old.B.CodeBookName.SetText(CodeBookName);
  old.B.Code = Code;
  bool ok = Table()->RecordFind(&old.B, true, 2) && Table()->RecordDelete();
  if (ok) RecordChange(nullptr, &old.B);
  UpdateAll();
  return ok;
}

std::int64_t TCodeBookMgr::Import(const std::string& CodeBookName, const std::string& Text) {
  TWork w(*this);
  if (Text.empty() || !Table()) return 0;
  for (const TCodeBookRec* r : Children(CodeBookName, 0))
    if (AnsiSameText(r->Text, Text)) return r->Code;
  TCodeBookRec item;
  item.CodeBookName = CodeBookName;
  item.CodeBookCaption = GetCodeBookCaption(CodeBookName);
  item.Text = Text;
  item.Code = FreeCode(CodeBookName);
  item.Active = true;
  TCodeBookHold rec;
  RecToBuf(item, rec.B);
  const bool ok = Table()->RecordAdd(&rec.B);
  if (ok) RecordChange(&rec.B, nullptr);
  UpdateAll();
  return ok ? item.Code : 0;
}

void TCodeBookMgr::CodeBookList(TStringList& List) {
  TWork w(*this);
  if (!Table()) return;
  Table()->SetActiveIndex("Code");
  Table()->RangeClear();
  Table()->First();
  constexpr int batch = 1000;
  std::vector<TCodeBookBuf> bufs(batch);
  std::fill(reinterpret_cast<std::uint8_t*>(bufs.data()), reinterpret_cast<std::uint8_t*>(bufs.data() + batch), 0);
  int count = 0;
  while (Table()->RecordsRead(bufs.data(), batch, count, false, rdForward)) {
    for (int i = 0; i < count; ++i) {
      const std::string name = bufs[i].CodeBookName.Text();
      if (List.IndexOfName(name) < 0) {
        const std::string caption = bufs[i].CodeBookCaption.Text();
        List.Add(name + "=" + (caption.empty() ? name : caption));
      }
      Table()->RecordNull(&bufs[i]);
    }
    if (count < batch) break;
  }
}

bool TCodeBookMgr::SearchNumber(const std::string& CodeBookName, const std::string& Name, std::int64_t& Code) {
  Code = 0;
  const TCodeBook* b = Book(CodeBookName);
  if (!b) return false;
  const std::string prefix = AnsiLowerCase(Name);
  const TCodeBookRec* best = nullptr;
  for (const TCodeBookRec& r : b->Items) {
    if (AnsiLowerCase(r.Text).compare(0, prefix.size(), prefix) != 0) continue;
    if (!best || AnsiCompareText(r.Text, best->Text) < 0) best = &r;
  }
  if (best) Code = best->Code;
  return best != nullptr;
}

std::int64_t TCodeBookMgr::FreeCode(const std::string& CodeBookName) {
  std::int64_t r = 0;
  if (const TCodeBook* b = Book(CodeBookName))
    for (const TCodeBookRec& i : b->Items) r = std::max(r, i.Code + 1);
  return r;
}

std::int64_t TCodeBookMgr::FreeCodeForParentCode(const std::string& CodeBookName, std::int64_t ParentCode,
                                                 std::int64_t MinCode) {
  std::int64_t r = MinCode;
  for (const TCodeBookRec* i : Children(CodeBookName, ParentCode)) r = std::max(r, i->Code + 1);
  return r;
}

std::int32_t TCodeBookMgr::FreeOrder(const std::string& CodeBookName, std::int64_t ParentCode, bool Forward) {
  std::int32_t r = 0;
  for (const TCodeBookRec* i : Children(CodeBookName, ParentCode))
    r = Forward ? std::max(r, i->Order + 1) : std::min(r, i->Order - 1);
  return r;
}

bool TCodeBookMgr::Clear() {
  const bool ok = TJivFile::Clear();
  UpdateAll();
  return ok;
}

// --- hooks ---

void TCodeBookMgr::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  const auto* r = static_cast<const TCodeBookBuf*>(Rec);
  const std::string name = UpperCase(FieldName);
  if (name == "DATAASTEXT") {
    const Ref<IGrfAppCodeBooks> app = TablesGrfApp();
    Value = TjivValue(app ? app->CodeBookDataText(r->CodeBookName.Text(), r->Data.Stream()) : std::string());
  } else if (name == "CHILDRENCOUNT") {
    Value = TjivValue(ChildrenCount(r->CodeBookName.Text(), r->Code));
  } else if (name == "CREATIONTIME") {
    Value = TjivValue(CodeBookTimeText(r->CreationTime));
  } else if (name == "UPDATETIME") {
    Value = TjivValue(CodeBookTimeText(r->UpdateTime));
  } else if (name == "CREATIONUSER" || name == "UPDATEUSER") {
    if (Ref<ISysAdminMgr> sys = TablesSysAdmin())
      Value = TjivValue(sys->GetUserName(name == "CREATIONUSER" ? r->CreationUser : r->UpdateUser));
  }
}

void TCodeBookMgr::AfterRestructure(Ref<IjivTable>& Table) {
  if (Table->GetAuthenticVersion().Major > 1 || Table->GetAuthenticVersion().Minor >= 3) return;
  const Ref<IGrfAppCodeBooks> app = TablesGrfApp();
  if (!app) {
    MessageError("Není k dispozici mapová vrstva GRF - číselník nebude zaktualizován korektně!");
    return;
  }
  // The conversion runs to its end: a half-converted table would keep codes of both forms
  // under the new version, and nothing would convert it again.
  ProgressStart(pmProgress, Table->GetRecordCount(), "Aktualizuji číselník na verzi 1.3");
  Ref<IjivTable> writer;
  if (Ref<IjivDataSource> dup = Table->Duplicate()) Supports(dup, writer);
  Table->ActivatePrimaryIndex();
  if (writer) writer->ActivatePrimaryIndex();
  Table->First();
  std::string lastName;
  std::int32_t order = 0;
  TCodeBookHold rec;
  while (Table->RecordRead(&rec.B, true)) {
    const std::string name = rec.B.CodeBookName.Text();
    if (!SameText(name, lastName)) {
      lastName = name;
      order = 0;
    }
    const int reg = app->GetCodeBookIndex(name);
    if (reg >= 0) rec.B.CodeBookCaption.SetText(app->GetCodeBook(reg).Caption);
    rec.B.ParentCode = 0;
    rec.B.Active = 1;
    rec.B.Order = order++;
    TCodeBookHold key;
    key.B.CodeBookName.SetText(name);
    key.B.Code = rec.B.Code;
    if (!writer || !writer->RecordFind(&key.B, false, 2) || !writer->RecordModify(&rec.B, true))
      ProgressError(Format("Chyba při zápisu položky č. %d číselníku %s", rec.B.Code, name));
    ProgressIncrement(1);
    if (!Table->Next()) break;
  }
  if (writer) writer->Close();
  ProgressDone();
}

// --- code changes ---

Ref<ICodeChanges> TCodeChanges::Open(const std::string& DatabaseName, const std::string& TableName, bool CanCreate,
                                     TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TCodeChanges.Open", cmiJiv)) return nullptr;
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftCodeChanges;
  info.Version = TVersion(0x0200);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TCodeChangesBuf));
  static const TjivFields fields = MakeJivFields({
      TjivField::Make("CodeName", "", jivAnsiString, 32, fmData, "Jméno číselníku"),
      TjivField::Make("Id", "", jivInt32, 0, fmData, "Identifikátor"),
      TjivField::Make("OldCode", "", jivInt64, 0, fmData, "Starý kód"),
      TjivField::Make("NewCode", "", jivInt64, 0, fmData, "Nový kód"),
      TjivField::Make("Text", "", jivAnsiString, 64, fmData, "Text položky"),
      TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum změny"),
      TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Změnil"),
  });
  static const TjivIndices indices =
      MakeJivIndices({TjivIndex::Make("Id", "CodeName;Id", "Identifikátor", true, true, false, false)});
  return OpenAs<TCodeChanges>(Error, CodeBookSession(), omOpen, CodeBookOptions(CanCreate), info, fields, indices,
                              TJivFullName::Make(DatabaseName, TableName, ""));
}

bool TCodeChanges::ApplyNameRange(const std::string& CodeName) {
  Table()->ActivatePrimaryIndex();
  return Table()->RangeApplyF({CodeName, 0}, {CodeName, std::numeric_limits<std::int32_t>::max()});
}

bool TCodeChanges::Write(const std::string& CodeName, std::int64_t OldCode, std::int64_t NewCode,
                         const std::string& Text) {
  TWork w(*this);
  if (!Table()) return false;
  TCodeChangesBuf rec{};
  rec.CodeName.SetText(CodeName);
  rec.OldCode = OldCode;
  rec.NewCode = NewCode;
  rec.Text.SetText(Text);
  if (Ref<IAsc> asc = TablesASC()) rec.UpdateTime = asc->ServerTime();
  if (Ref<ISysAdminMgr> sys = TablesSysAdmin()) rec.UpdateUser = sys->ActiveUser();
  rec.Id = 1;
  if (ApplyNameRange(CodeName)) {
    TCodeChangesBuf last{};
    Table()->Last();
    if (Table()->RecordRead(&last, false)) rec.Id = last.Id + 1;
    Table()->RecordNull(&last);
    Table()->RangeClear();
  }
  const bool ok = Table()->RecordAdd(&rec);
  Table()->RecordNull(&rec);
  return ok;
}

std::vector<TCodeChangesRec> TCodeChanges::Read(const std::string& CodeName) {
  std::vector<TCodeChangesRec> r;
  TWork w(*this);
  if (!Table() || !ApplyNameRange(CodeName)) return r;
  const int count = Table()->GetRecordCount();
  if (count > 0) {
    std::vector<TCodeChangesBuf> bufs(static_cast<std::size_t>(count));
    std::fill(reinterpret_cast<std::uint8_t*>(bufs.data()), reinterpret_cast<std::uint8_t*>(bufs.data() + count), 0);
    Table()->First();
    if (Table()->RecordsReadAll(bufs.data(), count, true, rdForward))
      for (const TCodeChangesBuf& b : bufs)
        r.push_back({b.CodeName.Text(), b.Id, b.OldCode, b.NewCode, b.Text.Text(), b.UpdateTime, b.UpdateUser});
    for (TCodeChangesBuf& b : bufs) Table()->RecordNull(&b);
  }
  Table()->RangeClear();
  return r;
}

bool TCodeChanges::Exists(const std::string& CodeName) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->ActivatePrimaryIndex();
  TCodeChangesBuf key{};
  key.CodeName.SetText(CodeName);
  bool found = Table()->Seek(&key, false, 2, rdForward) && Table()->RecordRead(&key, false) &&
               SameText(key.CodeName.Text(), CodeName);
  Table()->RecordNull(&key);
  return found;
}

}  // namespace korvi
