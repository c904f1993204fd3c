#pragma once
// The editing side of the code-book administration ("Správce databázových číselníků"): the tree
// of registered code books grouped into folders, the lock identity of an item, and the actions
// that add, edit and delete items and record changed codes in a code-change table ("_CHG_" +
// name) for the attached files. Every read, check and write goes through the shared code-book
// manager; items being edited are guarded by temporary locks of the lock manager, whose identity
// other clients use as well. What the user is asked comes in through hooks, so that the browser
// window answers them with its dialogs and the tests with their own answers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"

namespace korvi {

class ILockMgr;

// A node of the code-book tree: a folder (empty Name) or a registered code book.
struct TCodeBookNode {
  std::string Name;
  std::string Caption;  // the whole registered caption
  std::string Text;     // the node's own segment of the caption
  std::int64_t MinValue = 0;
  std::int64_t MaxValue = 0;
  std::int32_t MaxLevel = 0;
  bool ReadOnly = false;
  std::vector<std::unique_ptr<TCodeBookNode>> Children;
  bool IsCodeBook() const { return !Name.empty(); }
};

// The tree of the registered code books: captions split at "\", folders shared by segments equal
// without regard to case (a folder keeps the letters of the caption that made it), siblings
// sorted by Text.
std::unique_ptr<TCodeBookNode> BuildCodeBookTree(const std::vector<TGrfAppCodeBookRec>& CodeBooks);

// The lock identity of an item: Kind 0, Level 0, Specif the ELF hash of the code-book name,
// Number the low 32 bits of the code.
TGrfIdt CodeBookLockIdt(const std::string& CodeBookName, std::int64_t Code);

// The list filter "CodeBook" of one level of a code book: the name compared with "=" (as the
// code-book manager compares it, so "Druhy" never lists the items of "DRUHY" and a name holding
// "%" or "_" matches only itself), apostrophes doubled, the parent code in decimal.
std::string CodeBookLevelFilter(const std::string& CodeBookName, std::int64_t ParentCode);

// The right to edit the items of a code book registered under Caption.
std::string CodeBookEditRight(const std::string& Caption);

enum TCodeChangesFileAnswer : std::uint8_t { ccfCancel, ccfOverwrite, ccfAdd };

struct TCodeBookEditorHooks {
  // The application's item dialog (insert or edit); false: cancelled.
  std::function<bool(TCodeBookAction Action, TCodeBookRec& Rec, const std::string& Caption)> Edit;
  // The substitute code for a deleted item (0: none); false: cancelled.
  std::function<bool(std::int64_t Code, std::int64_t& Substitute)> AskSubstitute;
  // The application may refuse a deletion (it tells the user why).
  std::function<bool(const TCodeBookRec& Rec)> CanDelete;
  // The name of the code-change file; false: the user declines recording.
  std::function<bool(std::string& Name)> AskChangesFile;
  // The change file already holds Count changes: overwrite, add, or cancel (asked again next time).
  std::function<TCodeChangesFileAnswer(const std::string& Name, int Count)> AskOverwrite;
};

// "Všechny číselníky": every item of every code book of the table (unfiltered) in the system's
// CSV form. Raises when the file cannot be written.
void ExportAllCodeBooksCsv(const std::string& FileName, const Ref<ICodeBookTableMgr>& CodeBook);

class TCodeBookEditor {
public:
  TCodeBookEditor(Ref<ICodeBookTableMgr> CodeBook, Ref<ILockMgr> Locks, TCodeBookEditorHooks Hooks);

  // The level listed: the parent code of the items (0: the top level).
  std::int64_t ParentCode = 0;

  // The code proposed for a new item: the greater of the node's MinValue and a free code.
  std::int64_t ProposedCode(const TCodeBookNode& Node);
  // The actions; false when refused, cancelled or nothing was written. Messages are shown as the
  // browser shows them.
  bool Insert(const TCodeBookNode& Node);
  bool EditItem(const TCodeBookNode& Node, const TCodeBookRec& Selected);
  bool DeleteItem(const TCodeBookNode& Node, const TCodeBookRec& Selected);
  // Records a changed code in the code-change table, asking for the table on the first change.
  void RecordCodeChange(const std::string& CodeBookName, const std::string& Text, std::int64_t OldCode,
                        std::int64_t NewCode);

  // The code-change table chosen while the editor lives (empty: none).
  const Ref<ICodeChanges>& Changes() const { return FChanges; }

private:
  bool CheckInterval(const TCodeBookNode& Node, std::int64_t Code);
  bool WriteItem(const TCodeBookRec& Rec);
  bool ReplaceCode(const std::string& Name, const TCodeBookRec& Old, const TCodeBookRec& New);
  void Stamp(TCodeBookRec& Rec, bool Creation);
  std::string LockMsg(const TCodeBookNode& Node, std::int64_t Code, const char* Sep);

  Ref<ICodeBookTableMgr> FCodeBook;
  Ref<ILockMgr> FLocks;
  TCodeBookEditorHooks FHooks;
  Ref<ICodeChanges> FChanges;
  bool FChangesInit = false;
};

}  // namespace korvi
