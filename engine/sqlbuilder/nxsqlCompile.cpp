#include "engine/sqlbuilder/nxsqlCompile.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/sqlbuilder/nxsqlBuildConditions.h"

#include "engine/sqlbuilder/nxsqlBuilder.h"
#include "engine/sqlrun/nxsqlFunctions.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {

// The generated builders are protected: this class starts them.
class TnxSqlCompileRun : public TnxSqlBuilder {
public:
  using TnxSqlBuilder::TnxSqlBuilder;

  std::unique_ptr<TnxSqlBlock> Run(TnxSqlErrorForm aForm) {
    Recognise(aForm);
    return Build();
  }

  void Recognise(TnxSqlErrorForm aForm) {
    if (!Parse()) throw EnxInternalSQLException(nxSqlSyntaxErrorText(*this, aForm));
  }

  // Builds the tree of the decisions that Parse left or that AdoptCodes took over.
  std::unique_ptr<TnxSqlBlock> Build() {
    auto block = std::make_unique<TnxSqlBlock>(nullptr);
    FBlock = block.get();
    // Until a table function is built as a FROM item (the grammar's action says so).
    block->NoTableFunctionItems = true;
    // Until a DECLARE is built (its action says so).
    block->NoLocalDeclarations = true;
    BeginReplay();
    if (StartRule() == TnxSqlStartRule::Script)
      B_SqlScript();
    else
      B_WrappedCondition();
    if (CodePtr != FCodeEnd || TokenPtr != FTokens->TokenCount()) RaiseCodeMismatch();
    FBlock = nullptr;
    return block;
  }
};

// A text recognised on this thread: its own copy, its tokens (which point into that copy) and the
// recogniser's decisions.
struct TRecognisedText {
  TnxSqlStartRule Start = TnxSqlStartRule::Script;
  std::uint64_t Hash = 0;
  std::u16string Text;
  std::unique_ptr<TTokenList> Tokens;
  std::vector<std::uint8_t> Codes;
  std::uint64_t LastUse = 0;
};

// The texts a thread recognised last. A program that runs the same small statement again and
// again (the first rows of an order, a look-up it repeats) spends as much on scanning and
// recognising the text as on running it. What a text is recognised as depends on the text
// alone, never on the database, so an entry cannot go stale: the tree is still built anew from
// the decisions each time and bound to the database afterwards, as any new text is. Each entry
// holds a page of tokens (64 KiB): a thread keeps a few short texts, and long ones, whose
// running outweighs their recognition, not at all. An entry in use by a build stays alive while
// a build nested in it (a stored routine's text) makes room for others.
class TRecognisedTexts {
public:
  static constexpr std::size_t kEntries = 8;
  static constexpr std::size_t kLongest = 2048;  // UTF-16 units

  // A program's texts often differ only at their end (the value looked up): the texts are told
  // apart by a hash of the whole first and compared only when it matches.
  static std::uint64_t HashOf(const std::u16string& aText) {
    std::uint64_t h = 14695981039346656037ull;
    for (char16_t c : aText) h = (h ^ c) * 1099511628211ull;
    return h;
  }

  std::shared_ptr<const TRecognisedText> Find(TnxSqlStartRule aStart, const std::u16string& aText, std::uint64_t aHash) {
    for (const std::shared_ptr<TRecognisedText>& e : FEntries)
      if (e->Hash == aHash && e->Start == aStart && e->Text.size() == aText.size() &&
          std::memcmp(e->Text.data(), aText.data(), aText.size() * sizeof(char16_t)) == 0) {
        e->LastUse = ++FClock;
        return e;
      }
    return nullptr;
  }

  void Keep(std::shared_ptr<TRecognisedText> aText) {
    aText->LastUse = ++FClock;
    if (FEntries.size() < kEntries) {
      FEntries.push_back(std::move(aText));
      return;
    }
    auto oldest = FEntries.begin();
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
      if ((*it)->LastUse < (*oldest)->LastUse) oldest = it;
    *oldest = std::move(aText);
  }

  // Whether a text of this hash was asked for lately: only a text that comes again is kept, so
  // that a program whose texts all differ (a value written into each) copies none of them.
  bool SeenBefore(std::uint64_t aHash) {
    for (std::uint64_t h : FSeen)
      if (h == aHash) return true;
    FSeen[FSeenNext] = aHash;
    FSeenNext = (FSeenNext + 1) % kSeen;
    return false;
  }

private:
  static constexpr std::size_t kSeen = 32;
  std::vector<std::shared_ptr<TRecognisedText>> FEntries;
  std::uint64_t FClock = 0;
  std::uint64_t FSeen[kSeen] = {};
  std::size_t FSeenNext = 0;
};

// The decisions a text was recognised with, kept by the token numbers they were taken on. The
// recogniser looks at nothing but the numbers of the tokens (never at their characters), so a
// text whose tokens have the numbers of an earlier one, token for token, takes the same decisions:
// the same statement with another value looked up, another name or other blanks. Such a text is
// still scanned (its tree is built from its own tokens) but not recognised again. An entry holds
// two bytes a token and a byte a decision, so it is kept for any text short enough to be kept
// whole; as with whole texts, only a shape that comes again is copied.
struct TRecognisedShape {
  TnxSqlStartRule Start = TnxSqlStartRule::Script;
  std::uint64_t Hash = 0;
  std::vector<std::uint16_t> Types;
  std::vector<std::uint8_t> Codes;
  std::uint64_t LastUse = 0;
};

class TRecognisedShapes {
public:
  static constexpr std::size_t kEntries = 16;

  static std::uint64_t HashOf(const TTokenList& aTokens) {
    std::uint64_t h = 14695981039346656037ull;
    const std::uint16_t* t = aTokens.Types();
    for (int i = 0; i < aTokens.TokenCount(); ++i) h = (h ^ t[i]) * 1099511628211ull;
    return h ^ static_cast<std::uint64_t>(aTokens.TokenCount());
  }

  const TRecognisedShape* Find(TnxSqlStartRule aStart, const TTokenList& aTokens, std::uint64_t aHash) {
    const std::size_t n = static_cast<std::size_t>(aTokens.TokenCount());
    for (TRecognisedShape& e : FEntries)
      if (e.Hash == aHash && e.Start == aStart && e.Types.size() == n &&
          (n == 0 || std::memcmp(e.Types.data(), aTokens.Types(), n * sizeof(std::uint16_t)) == 0)) {
        e.LastUse = ++FClock;
        return &e;
      }
    return nullptr;
  }

  void Keep(TnxSqlStartRule aStart, const TTokenList& aTokens, std::uint64_t aHash, std::vector<std::uint8_t> aCodes) {
    TRecognisedShape* slot = nullptr;
    if (FEntries.size() < kEntries) {
      slot = &FEntries.emplace_back();
    } else {
      slot = &FEntries.front();
      for (TRecognisedShape& e : FEntries)
        if (e.LastUse < slot->LastUse) slot = &e;
    }
    slot->Start = aStart;
    slot->Hash = aHash;
    slot->Types.assign(aTokens.Types(), aTokens.Types() + aTokens.TokenCount());
    slot->Codes = std::move(aCodes);
    slot->LastUse = ++FClock;
  }

  bool SeenBefore(std::uint64_t aHash) {
    for (std::uint64_t h : FSeen)
      if (h == aHash) return true;
    FSeen[FSeenNext] = aHash;
    FSeenNext = (FSeenNext + 1) % kSeen;
    return false;
  }

private:
  static constexpr std::size_t kSeen = 32;
  std::vector<TRecognisedShape> FEntries;
  std::uint64_t FClock = 0;
  std::uint64_t FSeen[kSeen] = {};
  std::size_t FSeenNext = 0;
};

thread_local TRecognisedTexts tlRecognised;
thread_local std::uint64_t tlRecognisedHits = 0;
thread_local TRecognisedShapes tlShapes;
thread_local std::uint64_t tlShapeHits = 0;

// Recognises a text of a few tokens or takes the decisions of an earlier text of the same token
// numbers; builds its tree.
std::unique_ptr<TnxSqlBlock> RecogniseAndBuild(TTokenList* aTokens, TnxSqlStartRule aStart, TnxSqlErrorForm aForm,
                                               std::vector<std::uint8_t>* aKeptCodes = nullptr) {
  TnxSqlCompileRun run(aTokens, aStart);
  const std::uint64_t shape = TRecognisedShapes::HashOf(*aTokens);
  if (const TRecognisedShape* known = tlShapes.Find(aStart, *aTokens, shape)) {
    ++tlShapeHits;
    run.AdoptCodes(known->Codes);
  } else {
    run.Recognise(aForm);
    if (tlShapes.SeenBefore(shape)) tlShapes.Keep(aStart, *aTokens, shape, run.KeptCodes());
  }
  if (aKeptCodes) *aKeptCodes = run.KeptCodes();
  return run.Build();
}

std::unique_ptr<TnxSqlBlock> CompileText(const std::u16string& aText, TnxSqlStartRule aStart, TnxSqlErrorForm aForm) {
  if (aText.size() > TRecognisedTexts::kLongest) {
    std::unique_ptr<TTokenList> tokens = nxSqlTokenize(aText);
    // The tokens point into aText, which outlives the run: the parser needs no copy of it.
    TnxSqlCompileRun run(tokens.get(), aStart);
    return run.Run(aForm);
  }
  const std::uint64_t hash = TRecognisedTexts::HashOf(aText);
  if (std::shared_ptr<const TRecognisedText> known = tlRecognised.Find(aStart, aText, hash)) {
    ++tlRecognisedHits;
    TnxSqlCompileRun run(known->Tokens.get(), aStart);
    run.AdoptCodes(known->Codes);
    return run.Build();
  }
  if (!tlRecognised.SeenBefore(hash)) {
    std::unique_ptr<TTokenList> tokens = nxSqlTokenize(aText);
    return RecogniseAndBuild(tokens.get(), aStart, aForm);
  }
  auto fresh = std::make_shared<TRecognisedText>();
  fresh->Start = aStart;
  fresh->Hash = hash;
  fresh->Text = aText;
  fresh->Tokens = nxSqlTokenize(fresh->Text);
  std::unique_ptr<TnxSqlBlock> block = RecogniseAndBuild(fresh->Tokens.get(), aStart, aForm, &fresh->Codes);
  tlRecognised.Keep(fresh);
  return block;
}

class TnxSqlBuilderCompiler : public InxSqlCompiler {
public:
  std::unique_ptr<TnxSqlBlock> CompileScript(const std::u16string& aText) override {
    return CompileText(aText, TnxSqlStartRule::Script, TnxSqlErrorForm::Full);
  }
  std::unique_ptr<TnxSqlBlock> CompileCondition(const std::u16string& aCondition, TnxSqlErrorForm aForm) override {
    return CompileText(nxSqlWrapCondition(aCondition), TnxSqlStartRule::WrappedCondition, aForm);
  }
};

}  // namespace

std::unique_ptr<TnxSqlBlock> nxSqlCompile(const std::u16string& aText) {
  return CompileText(aText, TnxSqlStartRule::Script, TnxSqlErrorForm::Full);
}

namespace {

// The text as UTF-16. A program's statements are mostly plain ASCII, whose characters each become
// one unit as they stand: they are widened at once, without decoding character by character.
std::u16string StatementUtf16(std::string_view aUtf8) {
  std::uint8_t high = 0;
  for (char c : aUtf8) high |= static_cast<std::uint8_t>(c);
  if (high & 0x80) return Utf8ToUtf16(aUtf8);
  std::u16string out(aUtf8.size(), u'\0');
  for (std::size_t i = 0; i < aUtf8.size(); ++i) out[i] = static_cast<char16_t>(static_cast<std::uint8_t>(aUtf8[i]));
  return out;
}

}  // namespace

std::unique_ptr<TnxSqlBlock> nxSqlCompile(std::string_view aUtf8Text) { return nxSqlCompile(StatementUtf16(aUtf8Text)); }

std::unique_ptr<TnxSqlBlock> nxSqlCompileCondition(std::string_view aUtf8Condition, TnxSqlErrorForm aForm) {
  return CompileText(nxSqlWrapCondition(StatementUtf16(aUtf8Condition)), TnxSqlStartRule::WrappedCondition, aForm);
}

TnxSqlCondExp* nxSqlConditionOf(TnxSqlBlock* aBlock) {
  if (!aBlock || aBlock->StatementList().size() != 1) return nullptr;
  auto* q = dynamic_cast<TnxSqlTableExp*>(aBlock->StatementList()[0]);
  auto* s = q ? dynamic_cast<TnxSqlSELECT*>(q->Operand()) : nullptr;
  return s ? s->CondExpWhere() : nullptr;
}

std::uint64_t nxSqlRecognisedTextsReused() { return tlRecognisedHits; }
std::uint64_t nxSqlRecognisedShapesReused() { return tlShapeHits; }

void nxSqlInstallBuilder() {
  static TnxSqlBuilderCompiler compiler;
  nxSqlRegisterTableExpNodes();
  // Stored routines are read back as statement nodes, and expressions call stored functions.
  nxSqlRegisterStatementNodes();
  if (!nxSqlCompiler()) nxSqlSetCompiler(&compiler);
  nxSqlInstallConditionStatements();
  // The table of the built-in functions is made at its first look-up: the installation makes it,
  // as SQLite's start registers its functions, so that the first statement of a process does not.
  (void)nxSqlFindBuiltinFunction("ABS");
}

}  // namespace korvi
