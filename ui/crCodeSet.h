#pragma once
// The code-set tree: the family tree view with tri-state check boxes, one node per code-book item
// nested by parent code, optionally grouped under a node per code book. For each code book it
// keeps the ticked codes and a parent code that limits the tree; the set reads and writes as an
// array of codes, a 64-bit bit set (the stored form) or a text set ";2;7;".

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/StringList.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/crTreeView.h"

namespace korvi {

class TcrCodeSet;

// The list of code-book names: every change resizes the arrays and rebuilds the tree.
class TCodeSetStringList : public TStringList {
public:
  explicit TCodeSetStringList(TcrCodeSet* codeSet) : FCodeSet(codeSet) {}

protected:
  void Changed() override;

private:
  TcrCodeSet* FCodeSet;
};

// The record of one node.
struct TCodeSetNodeData {
  std::string Name;  // the code book
  std::int64_t Code = 0;
  std::string Text;
  std::string Hint;
  bool Valid = false;
};

class TcrCodeSet : public TcrCustomTreeView {
public:
  explicit TcrCodeSet(QWidget* parent = nullptr);

  std::string CodeBookName() const;
  void SetCodeBookName(const std::string& value);
  TStringList& CodeBookNames() { return FCodeBookNames; }
  void SetCodeBookNames(const TStringList& value) { FCodeBookNames.Assign(value); }
  bool ShowCodeBookCaption() const { return FShowCodeBookCaption; }
  void SetShowCodeBookCaption(bool value);

  // The first code book's parent code and set.
  std::int64_t ParentCode() const;
  void SetParentCode(std::int64_t value);
  std::int64_t CodeSet() const;
  void SetCodeSet(std::int64_t value);
  std::string CodeTextSet() const;
  void SetCodeTextSet(const std::string& value);

  // A name that is not in the list gives 0 or an empty text and is ignored by the setters.
  std::int64_t GetParentCodes(const std::string& Name) const;
  void SetParentCodes(const std::string& Name, std::int64_t Value);
  std::int64_t GetCodeSets(const std::string& Name) const;
  void SetCodeSets(const std::string& Name, std::int64_t Value);
  std::string GetCodeTextSets(const std::string& Name) const;
  void SetCodeTextSets(const std::string& Name, const std::string& Value);
  // The ticked codes of a code book.
  std::vector<std::int64_t> GetCodes(const std::string& Name) const;

  void Rebuild();
  // Called by the name list on every change.
  void NamesChanged();

  std::string DoGetText(PVirtualNode Node, int Column, TVSTTextType TextType) const override;
  void DoPaintText(PVirtualNode Node, int Column, TVSTTextType TextType,
                   TVTPaintTextInfo& Info) const override;
  std::string DoGetHint(PVirtualNode Node, int Column) const override;
  void DoChecked(PVirtualNode Node) override;

private:
  int BookIndex(const std::string& Name) const;
  int AddItems(ICodeBookMgr& mgr, int book, std::int64_t parent, PVirtualNode under);
  void TickedLeaves(PVirtualNode Node, const std::string& prefix, std::vector<std::string>& out) const;

  TCodeSetStringList FCodeBookNames;
  bool FShowCodeBookCaption = false;
  std::vector<std::int64_t> FParentCodeArray;
  std::vector<std::vector<std::int64_t>> FCodeSetArray;
  bool FBuilding = false;
};

}  // namespace korvi
