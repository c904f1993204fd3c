#pragma once
// What the code-book controls use of the code-book manager of the tables layer: hierarchical code
// books held in memory as items with 64-bit codes and parent codes, texts, an active flag and an
// optional picture. Every operation looks the code book up by name first and answers 0, false or
// an empty text (an empty array for the set operations) when the name is unknown.
//
// The controls reach the manager through the current code-book manager of the thread, which the
// database tools manager sets while it is active; an empty reference means that there is no
// connection to the code-book database.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "rtl/CodePage.h"
#include "rtl/Interfaces.h"

namespace korvi {

using TCodeArray = std::vector<std::int64_t>;

// One code-book item.
struct TCodeBookRec {
  std::string CodeBookName;
  std::string CodeBookCaption;
  std::int32_t Order = 0;
  std::int64_t ParentCode = 0;
  std::int64_t Code = 0;
  std::string Text;
  bool Fixed = false;
  bool Active = true;
  TBytes Picture;
  std::string Data;
  THistoryRec History;
};
using TCodeBookRecs = std::vector<TCodeBookRec>;

class ICodeBookMgr : public virtual IInterface {
public:
  // The number of items under ParentCode (0: the top level).
  virtual std::int32_t GetCount(const std::string& CodeBookName, std::int64_t ParentCode) = 0;
  // The number of items at every level.
  virtual std::int32_t GetTotalCount(const std::string& CodeBookName) = 0;
  // The Pos-th item (0-based, stored order) under ParentCode: empty text and 0 when none.
  virtual std::string GetTextAtPos(const std::string& CodeBookName, std::int32_t Pos,
                                   std::int64_t ParentCode) = 0;
  virtual std::int64_t GetCodeAtPos(const std::string& CodeBookName, std::int32_t Pos,
                                    std::int64_t ParentCode) = 0;
  // The item at Pos of the whole code book; the caller keeps Pos in range.
  virtual std::string GetTextAtTotalPos(const std::string& CodeBookName, std::int32_t Pos) = 0;
  virtual std::int64_t GetCodeAtTotalPos(const std::string& CodeBookName, std::int32_t Pos) = 0;
  // The number of items whose parent is Code; 0 for the code 0.
  virtual std::int32_t ChildrenCount(const std::string& CodeBookName, std::int64_t Code) = 0;
  // The codes (in item order) whose bit is set in the 64-bit set; codes outside 0..62 are
  // skipped and logged.
  virtual TCodeArray GetCodesOfSet(const std::string& CodeBookName, std::int64_t CodeSet) = 0;
  // The existing codes named by a text set ";1;5;" in the order of the text.
  virtual TCodeArray GetCodesOfTextSet(const std::string& CodeBookName,
                                       const std::string& TextSet) = 0;
  virtual std::string GetText(const std::string& CodeBookName, std::int64_t Code) = 0;
  virtual std::int32_t GetOrder(const std::string& CodeBookName, std::int64_t Code) = 0;
  // The texts of the item and its ancestors, the root's first, joined by Separator.
  virtual std::string GetCodePathText(const std::string& CodeBookName, const std::string& Separator,
                                      std::int64_t Code) = 0;
  // The code of the first item under ParentCode whose text equals Text without regard to case;
  // DefaultCode when there is none.
  virtual std::int64_t GetCode(const std::string& CodeBookName, const std::string& Text,
                               std::int64_t DefaultCode, std::int64_t ParentCode) = 0;
  virtual bool GetCodeExists(const std::string& CodeBookName, std::int64_t Code) = 0;
  virtual bool GetActive(const std::string& CodeBookName, std::int64_t Code) = 0;
  virtual bool GetIsPicture(const std::string& CodeBookName, std::int64_t Code) = 0;
  // The caption stored with the items; the name itself when unknown or without a caption.
  virtual std::string GetCodeBookCaption(const std::string& CodeBookName) = 0;
  // The caption's part after its last backslash.
  virtual std::string GetCodeBookShortCaption(const std::string& CodeBookName) = 0;
  // The caption under which the application registered the code book; empty when it is not.
  virtual std::string GetCodeBookRegisterCaption(const std::string& CodeBookName) = 0;
};

// The current code-book manager of the calling thread (empty outside the time the database
// tools manager is active).
Ref<ICodeBookMgr> CurrentCodeBookMgr();
void SetCurrentCodeBookMgr(const Ref<ICodeBookMgr>& Value);

}  // namespace korvi
