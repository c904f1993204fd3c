#pragma once
// The code-book manager of the tests: code books held in memory with the answers the tables
// layer's manager gives, and a scope that makes it the thread's current manager.

#include <map>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"

namespace korvi::test {

class TTestCodeBookMgr : public virtual ICodeBookMgr, public virtual TInterfacedObject {
public:
  struct TBook {
    std::string Caption;
    std::string RegisterCaption;
    TCodeBookRecs Items;
  };
  std::map<std::string, TBook> Books;

  // Adds an item; the book is created on first use.
  TTestCodeBookMgr& Item(const std::string& book, std::int64_t code, const std::string& text,
                         std::int64_t parent = 0, bool active = true, bool picture = false) {
    TCodeBookRec r;
    r.CodeBookName = book;
    r.Code = code;
    r.Text = text;
    r.ParentCode = parent;
    r.Active = active;
    if (picture) r.Picture = {1, 2, 3};
    Books[book].Items.push_back(r);
    return *this;
  }

  std::int32_t GetCount(const std::string& n, std::int64_t parent) override {
    int c = 0;
    for (const auto& r : Items(n))
      if (r.ParentCode == parent) ++c;
    return c;
  }
  std::int32_t GetTotalCount(const std::string& n) override {
    return static_cast<std::int32_t>(Items(n).size());
  }
  std::string GetTextAtPos(const std::string& n, std::int32_t pos, std::int64_t parent) override {
    const TCodeBookRec* r = AtPos(n, pos, parent);
    return r ? r->Text : std::string();
  }
  std::int64_t GetCodeAtPos(const std::string& n, std::int32_t pos, std::int64_t parent) override {
    const TCodeBookRec* r = AtPos(n, pos, parent);
    return r ? r->Code : 0;
  }
  std::string GetTextAtTotalPos(const std::string& n, std::int32_t pos) override {
    return Items(n).at(static_cast<std::size_t>(pos)).Text;
  }
  std::int64_t GetCodeAtTotalPos(const std::string& n, std::int32_t pos) override {
    return Items(n).at(static_cast<std::size_t>(pos)).Code;
  }
  std::int32_t ChildrenCount(const std::string& n, std::int64_t code) override {
    return code == 0 ? 0 : GetCount(n, code);
  }
  TCodeArray GetCodesOfSet(const std::string& n, std::int64_t set) override {
    TCodeArray r;
    for (const auto& i : Items(n))
      if (i.Code >= 0 && i.Code <= 62 && (set & (std::int64_t(1) << i.Code))) r.push_back(i.Code);
    return r;
  }
  TCodeArray GetCodesOfTextSet(const std::string& n, const std::string& textSet) override {
    TCodeArray r;
    for (const std::string& piece : SplitString(textSet, ";")) {
      std::int64_t c;
      if (!piece.empty() && TryStrToInt64(piece, c) && GetCodeExists(n, c)) r.push_back(c);
    }
    return r;
  }
  std::string GetText(const std::string& n, std::int64_t code) override {
    const TCodeBookRec* r = Find(n, code);
    return r ? r->Text : std::string();
  }
  std::int32_t GetOrder(const std::string& n, std::int64_t code) override {
    const TCodeBookRec* r = Find(n, code);
    return r ? r->Order : 0;
  }
  std::string GetCodePathText(const std::string& n, const std::string& sep,
                              std::int64_t code) override {
    std::string path;
    const TCodeBookRec* r = Find(n, code);
    while (r) {
      path = path.empty() ? r->Text : r->Text.empty() ? path : r->Text + sep + path;
      if (r->ParentCode == 0 || r->ParentCode == r->Code) break;
      r = Find(n, r->ParentCode);
    }
    return path;
  }
  std::int64_t GetCode(const std::string& n, const std::string& text, std::int64_t def,
                       std::int64_t parent) override {
    for (const auto& r : Items(n))
      if (r.ParentCode == parent && AnsiSameText(r.Text, text)) return r.Code;
    return def;
  }
  bool GetCodeExists(const std::string& n, std::int64_t code) override { return Find(n, code); }
  bool GetActive(const std::string& n, std::int64_t code) override {
    const TCodeBookRec* r = Find(n, code);
    return r && r->Active;
  }
  bool GetIsPicture(const std::string& n, std::int64_t code) override {
    const TCodeBookRec* r = Find(n, code);
    return r && !r->Picture.empty();
  }
  std::string GetCodeBookCaption(const std::string& n) override {
    auto it = Books.find(n);
    return it == Books.end() || it->second.Caption.empty() ? n : it->second.Caption;
  }
  std::string GetCodeBookShortCaption(const std::string& n) override {
    std::string c = GetCodeBookCaption(n);
    auto p = c.rfind('\\');
    return p == std::string::npos ? c : c.substr(p + 1);
  }
  std::string GetCodeBookRegisterCaption(const std::string& n) override {
    auto it = Books.find(n);
    return it == Books.end() ? std::string() : it->second.RegisterCaption;
  }

private:
  const TCodeBookRecs& Items(const std::string& n) const {
    static const TCodeBookRecs none;
    auto it = Books.find(n);
    return it == Books.end() ? none : it->second.Items;
  }
  const TCodeBookRec* Find(const std::string& n, std::int64_t code) const {
    for (const auto& r : Items(n))
      if (r.Code == code) return &r;
    return nullptr;
  }
  const TCodeBookRec* AtPos(const std::string& n, std::int32_t pos, std::int64_t parent) const {
    int i = 0;
    for (const auto& r : Items(n))
      if (r.ParentCode == parent && i++ == pos) return &r;
    return nullptr;
  }
};

// Makes a manager the thread's current one for the scope.
class TCurrentCodeBookScope {
public:
  explicit TCurrentCodeBookScope(const Ref<ICodeBookMgr>& mgr) { SetCurrentCodeBookMgr(mgr); }
  ~TCurrentCodeBookScope() { SetCurrentCodeBookMgr(nullptr); }
};

}  // namespace korvi::test
