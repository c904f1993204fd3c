#include "layers/grf/codes/S_CodeBookEditor.h"

#include <algorithm>

#include "base/R_Conv.h"
#include "base/R_Hash.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/R_JivCsv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

std::vector<std::string> SplitCaption(const std::string& Caption) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type p = Caption.find('\\', start);
    parts.push_back(Caption.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

void SortTree(TCodeBookNode& Node) {
  std::stable_sort(Node.Children.begin(), Node.Children.end(),
                   [](const auto& A, const auto& B) { return AnsiCompareStr(A->Text, B->Text) < 0; });
  for (auto& c : Node.Children) SortTree(*c);
}

// One step of the change archive on the code-book table's database, closed however it ends.
class TArchiveBlock {
public:
  TArchiveBlock(const std::string& Caption, const std::string& Database) : FArchive(TablesArchive()) {
    if (FArchive) FArchive->MemoryBegin(Caption, {Database}, 0, 0);
  }
  ~TArchiveBlock() {
    if (FArchive) FArchive->MemoryEnd();
  }
  TArchiveBlock(const TArchiveBlock&) = delete;
  TArchiveBlock& operator=(const TArchiveBlock&) = delete;

private:
  Ref<IArchiveMgr> FArchive;
};

}  // namespace

std::unique_ptr<TCodeBookNode> BuildCodeBookTree(const std::vector<TGrfAppCodeBookRec>& CodeBooks) {
  auto root = std::make_unique<TCodeBookNode>();
  for (const TGrfAppCodeBookRec& cb : CodeBooks) {
    const std::vector<std::string> parts = SplitCaption(cb.Caption);
    TCodeBookNode* cur = root.get();
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      TCodeBookNode* next = nullptr;
      for (auto& c : cur->Children)
        if (!c->IsCodeBook() && AnsiSameText(c->Text, parts[i])) {
          next = c.get();
          break;
        }
      if (!next) {
        cur->Children.push_back(std::make_unique<TCodeBookNode>());
        next = cur->Children.back().get();
        next->Text = parts[i];
      }
      cur = next;
    }
    auto node = std::make_unique<TCodeBookNode>();
    node->Name = cb.Name;
    node->Caption = cb.Caption;
    node->Text = parts.back();
    node->MinValue = cb.MinValue;
    node->MaxValue = cb.MaxValue;
    node->MaxLevel = cb.MaxLevel;
    node->ReadOnly = cb.ReadOnly;
    cur->Children.push_back(std::move(node));
  }
  SortTree(*root);
  return root;
}

TGrfIdt CodeBookLockIdt(const std::string& CodeBookName, std::int64_t Code) {
  return TGrfIdt::Make(0, 0, static_cast<std::int32_t>(StrElfHash(CodeBookName)),
                       static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(Code))));
}

std::string CodeBookLevelFilter(const std::string& CodeBookName, std::int64_t ParentCode) {
  std::string q;
  for (char c : CodeBookName) {
    if (c == '\'') q += '\'';
    q += c;
  }
  return "(CodeBookName = '" + q + "') and (ParentCode = " + std::to_string(ParentCode) + ")";
}

std::string CodeBookEditRight(const std::string& Caption) {
  return JoinPathParts({"Tools", "Grf", "CodeBook", "Edit", Caption});
}

void ExportAllCodeBooksCsv(const std::string& FileName, const Ref<ICodeBookTableMgr>& CodeBook) {
  const Ref<IjivDataSource> src = CodeBook ? CodeBook->FetchDataSource() : nullptr;
  if (!src) throw Exception("Číselníky nejsou k dispozici");
  // A cursor of its own: the list's filter and position stay as they are.
  ExportDataSourceToCsv(FileName, src->Duplicate());
}

TCodeBookEditor::TCodeBookEditor(Ref<ICodeBookTableMgr> CodeBook, Ref<ILockMgr> Locks, TCodeBookEditorHooks Hooks)
    : FCodeBook(std::move(CodeBook)), FLocks(std::move(Locks)), FHooks(std::move(Hooks)) {}

std::int64_t TCodeBookEditor::ProposedCode(const TCodeBookNode& Node) {
  return std::max(Node.MinValue, FCodeBook->FreeCode(Node.Name));
}

bool TCodeBookEditor::CheckInterval(const TCodeBookNode& Node, std::int64_t Code) {
  if ((Node.MinValue != 0 || Node.MaxValue != 0) && (Code < Node.MinValue || Code > Node.MaxValue)) {
    MessageWarning("Kód " + std::to_string(Code) + " je mimo povolený interval (" + std::to_string(Node.MinValue) +
                   "-" + std::to_string(Node.MaxValue) + ")!");
    return false;
  }
  return true;
}

bool TCodeBookEditor::WriteItem(const TCodeBookRec& Rec) {
  if (FCodeBook->Write(Rec)) return true;
  MessageError("Chyba při zápisu položky číselníku");
  return false;
}

void TCodeBookEditor::Stamp(TCodeBookRec& Rec, bool Creation) {
  const Ref<IAsc> asc = TablesASC();
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const TDateTime now = asc ? asc->ServerTime() : 0;
  const std::uint32_t user = sys ? sys->ActiveUser() : 0;
  if (Creation) {
    Rec.History.CreationTime = now;
    Rec.History.CreationUser = user;
  }
  Rec.History.UpdateTime = now;
  Rec.History.UpdateUser = user;
}

std::string TCodeBookEditor::LockMsg(const TCodeBookNode& Node, std::int64_t Code, const char* Sep) {
  return "Číselník " + Node.Text + " kód " + std::to_string(Code) + Sep + (FLocks ? FLocks->LastMsg() : std::string());
}

bool TCodeBookEditor::Insert(const TCodeBookNode& Node) {
  if (!Node.IsCodeBook() || Node.ReadOnly) return false;
  TCodeBookRec rec;
  rec.CodeBookName = Node.Name;
  rec.CodeBookCaption = Node.Caption;
  rec.ParentCode = ParentCode;
  rec.Code = ProposedCode(Node);
  rec.Order = FCodeBook->FreeOrder(Node.Name, ParentCode, true);
  rec.Active = true;
  if (!FHooks.Edit || !FHooks.Edit(cbaInsert, rec, "Přidat položku číselníku: " + Node.Caption)) return false;
  // The dialog edits the item's own fields; the place in the code book stays the editor's.
  rec.CodeBookName = Node.Name;
  rec.ParentCode = ParentCode;
  Stamp(rec, true);
  if (!CheckInterval(Node, rec.Code)) return false;
  if (FCodeBook->GetCodeExists(Node.Name, rec.Code)) {
    MessageWarning("Kód " + std::to_string(rec.Code) + " již existuje!");
    return false;
  }
  if (FCodeBook->GetTextExists(Node.Name, rec.ParentCode, rec.Text)) {
    MessageWarning("Název \"" + rec.Text + "\" již existuje!");
    return false;
  }
  bool ok;
  {
    TArchiveBlock block("přidat položku číselníku", FCodeBook->FetchDatabaseName());
    ok = WriteItem(rec);
  }
  FCodeBook->UpdateAll();
  return ok;
}

bool TCodeBookEditor::EditItem(const TCodeBookNode& Node, const TCodeBookRec& Selected) {
  if (!Node.IsCodeBook() || Node.ReadOnly || Selected.Fixed) return false;
  const std::string db = FCodeBook->FetchDatabaseName();
  const std::string table = FCodeBook->FetchTableName();
  const TGrfIdt idt = CodeBookLockIdt(Node.Name, Selected.Code);
  if (!FLocks || !FLocks->Acquire(db, table, idt, "editace položky číselníku", false)) {
    MessageWarning(LockMsg(Node, Selected.Code, "  "));
    return false;
  }
  bool written = false;
  [&] {
    const TCodeBookRec old = Selected;
    TCodeBookRec rec = Selected;
    rec.CodeBookName = Node.Name;
    rec.CodeBookCaption = Node.Caption;
    rec.ParentCode = ParentCode;
    if (!FHooks.Edit || !FHooks.Edit(cbaEdit, rec, "Upravit položku číselníku: " + Node.Caption)) return;
    rec.CodeBookName = Node.Name;
    rec.ParentCode = ParentCode;
    Stamp(rec, false);
    if (!CheckInterval(Node, rec.Code)) return;
    const bool codeChanged = rec.Code != old.Code;
    if (codeChanged) {
      if (FCodeBook->GetCodeExists(Node.Name, rec.Code)) {
        MessageWarning("Kód " + std::to_string(rec.Code) + " již existuje!");
        return;
      }
      if (FCodeBook->ChildrenCount(Node.Name, old.Code) > 0) {
        MessageWarning("Nelze měnit kód u položky, která vlastní jiné položky!");
        return;
      }
    }
    if (!AnsiSameText(rec.Text, old.Text) && FCodeBook->GetTextExists(Node.Name, rec.ParentCode, rec.Text)) {
      MessageWarning("Název \"" + rec.Text + "\" již existuje s jiným kódem!");
      return;
    }
    {
      TArchiveBlock block("editace položky číselníku", db);
      if (!codeChanged) {
        written = WriteItem(rec);
      } else {
        written = ReplaceCode(Node.Name, old, rec);
        if (written) RecordCodeChange(Node.Name, old.Text, old.Code, rec.Code);
      }
    }
    FCodeBook->UpdateAll();
  }();
  if (!FLocks->Release(db, table, idt)) MessageError(LockMsg(Node, Selected.Code, " "));
  return written;
}

bool TCodeBookEditor::ReplaceCode(const std::string& Name, const TCodeBookRec& Old, const TCodeBookRec& New) {
  // The item under its new code and the old item cannot both stand while they share their text
  // (the text is unique among siblings), so the swap is one transaction: a failed write brings the
  // old item back instead of losing it. Where the database has no transaction the old item is
  // written back by hand.
  const Ref<IjivDataSource> src = FCodeBook->FetchDataSource();
  const Ref<IjivDatabase> db = src ? src->GetDatabase() : nullptr;
  const bool own = db && !db->TransactionInProgress() && db->TransactionStart(false);
  const bool deleted = FCodeBook->Delete(Name, Old.Code);
  const bool written = deleted && FCodeBook->Write(New);
  if (written) {
    if (own && !db->TransactionCommit()) {
      MessageError("Chyba při zápisu položky číselníku");
      FCodeBook->UpdateAll();
      return false;
    }
    return true;
  }
  if (own)
    db->TransactionRollback();
  else if (deleted && !FCodeBook->Write(Old))
    MessageError("Chyba při zápisu položky číselníku");
  FCodeBook->UpdateAll();
  MessageError(deleted ? "Chyba při zápisu položky číselníku" : "Chyba při mazání položky číselníku");
  return false;
}

bool TCodeBookEditor::DeleteItem(const TCodeBookNode& Node, const TCodeBookRec& Selected) {
  if (!Node.IsCodeBook() || Node.ReadOnly || Selected.Fixed) return false;
  const std::int32_t children = FCodeBook->ChildrenCount(Node.Name, Selected.Code);
  if (children > 0) {
    MessageWarning("Položka <b>" + Selected.Text + "</b> nelze smazat protože obsahuje <b>" + std::to_string(children) +
                   "</b> potomků?");
    return false;
  }
  if (FHooks.CanDelete && !FHooks.CanDelete(Selected)) return false;
  std::int64_t substitute = 0;
  if (!FHooks.AskSubstitute || !FHooks.AskSubstitute(Selected.Code, substitute)) return false;
  const std::string db = FCodeBook->FetchDatabaseName();
  const std::string table = FCodeBook->FetchTableName();
  if (!FLocks || !FLocks->Unlocked(db, table, CodeBookLockIdt(Node.Name, Selected.Code), false)) {
    MessageWarning(LockMsg(Node, Selected.Code, "  "));
    return false;
  }
  if (substitute != 0 && !FCodeBook->GetCodeExists(Node.Name, substitute)) {
    MessageWarning("Položka s kódem " + std::to_string(substitute) + " neexistuje!");
    return false;
  }
  bool ok;
  {
    TArchiveBlock block("mazání položky číselníku", db);
    ok = FCodeBook->Delete(Node.Name, Selected.Code);
    if (!ok) MessageError("Chyba při mazání položky číselníku");
    RecordCodeChange(Node.Name, Selected.Text, Selected.Code, substitute);
  }
  FCodeBook->UpdateAll();
  return ok;
}

void TCodeBookEditor::RecordCodeChange(const std::string& CodeBookName, const std::string& Text, std::int64_t OldCode,
                                       std::int64_t NewCode) {
  while (!FChangesInit) {
    FChangesInit = true;
    std::string name;
    if (!FHooks.AskChangesFile || !FHooks.AskChangesFile(name) || name.empty()) return;
    const std::string db = FCodeBook->FetchDatabaseName();
    TJivError err;
    Ref<ICodeChanges> changes = TCodeChanges::Open(db, "_CHG_" + name, true, err);
    if (!changes) {
      MessageJivTableError(db, "_CHG_" + name, JivErrorText(err));
      return;
    }
    const int count = static_cast<int>(changes->RecordCount());
    if (count > 0) {
      const TCodeChangesFileAnswer a =
          FHooks.AskOverwrite ? FHooks.AskOverwrite(name, count) : ccfCancel;
      if (a == ccfCancel) {
        // Left unsettled: the next change asks again.
        FChangesInit = false;
        return;
      }
      if (a == ccfOverwrite) changes->Clear();
    }
    FChanges = changes;
  }
  if (FChanges && !FChanges->Write(CodeBookName, OldCode, NewCode, Text))
    MessageError("Chyba při zápisu změny kódu " + std::to_string(OldCode) + " -> " + std::to_string(NewCode));
}

}  // namespace korvi
