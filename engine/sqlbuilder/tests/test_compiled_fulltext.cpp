// CONTAINS searches a table through the words its full-text index makes of each row: whole words
// with their diacritics, prefixes, AND, OR and NOT give the rows that the same words written as
// LIKE patterns give; an index the table does not have, a query of several tables and CONTAINS
// outside a WHERE are refused; the predicate prints, copies and stores with its prefix flag.

#include <gtest/gtest.h>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdFullTextTokenIndices.h"
#include "engine/base/nxsdFullTextTokenSources.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlrun/nxsqlPSMStream.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using TRows = std::vector<std::string>;

class CompiledFullText : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    // Notes (Loc, Id, Note): the index FT_Note cuts Note at separators and lower-cases it; it
    // locates records by the unique Word32 Loc.
    TnxDataDictionary d;
    d.AddLocaleDescriptor(nullptr)->SetLocale(1029);
    TnxFieldsDescriptor& f = *d.FieldsDescriptor();
    f.AddField("Loc", "", nxtWord32, 0, 0, true);
    f.AddField("Id", "", nxtInt32, 0, 0, true);
    f.AddField("Note", "", nxtNullString, 60, 0, false);
    auto* byLoc = d.IndicesDescriptor()->AddIndex("ByLoc", 0, idNone, "");
    dynamic_cast<TnxCompKeyDescriptor*>(byLoc->KeyDescriptor())->Add("Loc");
    TnxFulltextIndexDescriptor* fi =
        nxEnsureFulltextDescriptor(&d)->AddFulltextIndex("FT_Note", nullptr, d.IndicesDescriptor()->IndexCount() - 1);
    fi->AddFieldTokenExtractor(2);
    fi->AddTokenFilter("Split", &TnxCategorySeparatorTokenFilterDescriptor::ItemClass());
    fi->AddTokenFilter("Lower", &TnxLowercaseLocaleMappingTokenFilterDescriptor::ItemClass());
    dynamic_cast<TnxBitArrayTokenIndexDescriptor*>(fi->AddTokenIndex("Tokens"))->AddIndex(0);
    d.CheckValid(false);
    ASSERT_EQ(Db->TableBuild(false, "Notes", "", &d, tsPersistent, false), 0u) << LastMessage();
    Fill("Notes", {{1, 1, "Lípa srdčitá u kostela"},
                   {2, 2, "Stará LÍPA a dub"},
                   {3, 3, "Dub letní"},
                   {4, 4, TVariant::Null()},
                   {5, 5, "Jírovec maďal, lípa"},
                   {6, 6, "Javor mléč"}});
    MakeTable("Kinds", {{"Kind", nxtInt32}, {"Title", nxtNullString, 20}}, {{0}});
    Fill("Kinds", {{10, "listnatý"}});
  }
  TRows Run(const std::string& aText) {
    FBlock = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(FBlock->StatementList().front());
    if (!q) throw EnxInternalSQLException("not a query");
    FBlock->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    return TableRows(q->GetResultTable(Context.get(), true));
  }
  std::string Error(const std::string& aText) {
    try {
      Run(aText);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  std::unique_ptr<TnxSqlBlock> FBlock;
};

// A search factor, and the same as a LIKE condition over the note padded with blanks (a word ends
// at a blank or a comma; a null note holds no word).
struct TFactor {
  std::string Word;
  bool Negated = false;
  bool Prefix = false;
};
using TTerm = std::vector<TFactor>;

std::string ContainsText(const std::vector<TTerm>& aTerms) {
  std::string s;
  for (std::size_t t = 0; t < aTerms.size(); ++t) {
    s += t ? " OR " : "";
    for (std::size_t i = 0; i < aTerms[t].size(); ++i) {
      const TFactor& f = aTerms[t][i];
      s += std::string(i ? " AND " : "") + (f.Negated ? "NOT " : "") + (f.Prefix ? "STARTS WITH " : "") + "'" + f.Word + "'";
    }
  }
  return "CONTAINS(FT_Note, " + s + ")";
}

std::string LikeText(const std::vector<TTerm>& aTerms) {
  const std::string padded = "(' ' || COALESCE(Note, '') || ' ')";
  std::string s;
  for (std::size_t t = 0; t < aTerms.size(); ++t) {
    s += t ? " OR (" : "(";
    for (std::size_t i = 0; i < aTerms[t].size(); ++i) {
      const TFactor& f = aTerms[t][i];
      const std::string like = f.Prefix ? padded + " LIKE '% " + f.Word + "%' IGNORE CASE"
                                        : "(" + padded + " LIKE '% " + f.Word + " %' IGNORE CASE OR " + padded +
                                              " LIKE '% " + f.Word + ",%' IGNORE CASE)";
      s += std::string(i ? " AND " : "") + (f.Negated ? "NOT " : "") + like;
    }
    s += ")";
  }
  return s;
}

}  // namespace

TEST_F(CompiledFullText, SearchGivesTheRowsOfTheSameWordsAsLikePatterns) {
  struct TCase {
    std::vector<TTerm> Terms;
    TRows Ids;
  } cases[] = {
      {{{{"lípa"}}}, {"1", "2", "5"}},                                 // diacritics, any case in the row
      {{{{"lipa"}}}, {}},                                              // without them it is another word
      {{{{"maďal"}}}, {"5"}},                                          // cut at the comma
      {{{{"dub"}, {"lípa"}}}, {"2"}},                                  // AND
      {{{{"dub"}}, {{"javor"}}}, {"2", "3", "6"}},                     // OR
      {{{{"lípa"}}, {{"stará"}}}, {"1", "2", "5"}},                    // OR, a row once
      {{{{"lípa"}, {"dub", true}}}, {"1", "5"}},                       // AND NOT
      {{{{"lípa", true}}}, {"3", "4", "6"}},                           // NOT alone: the null note too
      {{{{"jír", false, true}}}, {"5"}},                               // prefix
      {{{{"l", false, true}, {"srdč", true, true}}}, {"2", "3", "5"}}, // prefixes, one negated
      {{{{"neexistuje"}}}, {}},
  };
  for (const TCase& c : cases) {
    const std::string contains = "SELECT Id FROM Notes WHERE " + ContainsText(c.Terms) + " ORDER BY Id";
    const std::string like = "SELECT Id FROM Notes WHERE " + LikeText(c.Terms) + " ORDER BY Id";
    EXPECT_EQ(Run(like), c.Ids) << like;
    EXPECT_EQ(Run(contains), c.Ids) << contains;
  }
  // The word may come from any expression; a null word is held by no row.
  EXPECT_EQ(Run("SELECT Id FROM Notes WHERE CONTAINS(FT_Note, 'du' || 'b') ORDER BY Id"), (TRows{"2", "3"}));
  EXPECT_EQ(Run("SELECT Id FROM Notes WHERE CONTAINS(FT_Note, CAST(NULL AS VARCHAR(5))) ORDER BY Id"), TRows{});
  // With other conditions and under an alias.
  EXPECT_EQ(Run("SELECT n.Id FROM Notes n WHERE n.Id > 1 AND CONTAINS(ft_note, 'lípa') ORDER BY 1"), (TRows{"2", "5"}));
}

TEST_F(CompiledFullText, WrongIndexesAndPlacesAreRefused) {
  struct TCase {
    const char* Text;
    const char* Error;
  } cases[] = {
      {"SELECT Id FROM Notes WHERE CONTAINS(FT_Nic, 'dub')", "Full-text index \"FT_Nic\" does not exist on table \"Notes\""},
      {"SELECT Kind FROM Kinds WHERE CONTAINS(FT_Note, 'dub')", "Full-text index \"FT_Note\" does not exist on table \"Kinds\""},
      {"SELECT Id FROM Notes, Kinds WHERE CONTAINS(FT_Note, 'dub')", "CONTAINS needs a query of a single table"},
      {"SELECT Id, CASE WHEN CONTAINS(FT_Note, 'dub') THEN 1 ELSE 0 END FROM Notes",
       "CONTAINS cannot be called in this context"},
      {"SELECT Id FROM (SELECT Id, Note FROM Notes) d WHERE CONTAINS(FT_Note, 'dub')",
       "CONTAINS needs a query of a single table"},
  };
  for (const TCase& c : cases) {
    const std::string e = Error(c.Text);
    EXPECT_NE(e.find(c.Error), std::string::npos) << c.Text << "\n  gave: " << e;
  }
}

TEST_F(CompiledFullText, PredicatePrintsCopiesAndStoresWithItsPrefixes) {
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompile("SELECT Id FROM Notes WHERE CONTAINS(FT_Note, 'a' AND NOT STARTS WITH 'b' OR 'c')");
  auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
  ASSERT_NE(q, nullptr);
  const std::string text = b->ToString();
  EXPECT_NE(text.find("CONTAINS(FT_Note, 'a' AND NOT STARTS WITH 'b' OR 'c')"), std::string::npos) << text;
  // Index names compare without regard to case; the prefix flag and the negation count.
  auto same = nxSqlCompile("SELECT Id FROM Notes WHERE CONTAINS(ft_note, 'a' AND NOT STARTS WITH 'b' OR 'c')");
  auto noPrefix = nxSqlCompile("SELECT Id FROM Notes WHERE CONTAINS(FT_Note, 'a' AND NOT 'b' OR 'c')");
  auto notNegated = nxSqlCompile("SELECT Id FROM Notes WHERE CONTAINS(FT_Note, 'a' AND STARTS WITH 'b' OR 'c')");
  EXPECT_TRUE(b->Equals(same.get()));
  EXPECT_FALSE(b->Equals(noPrefix.get()));
  EXPECT_FALSE(b->Equals(notNegated.get()));

  std::unique_ptr<TnxSqlNode> copy(q->Clone(nullptr));
  EXPECT_TRUE(copy->Equals(q));
  TnxMemoryStream out;
  TnxSqlPSMWriter w(out);
  w.WriteNode(q);
  out.SetPosition(0);
  TnxSqlPSMReader r(out);
  std::unique_ptr<TnxSqlNode> read(r.ReadNode(nullptr));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->Equals(q)) << read->ToString();

  // A factor stored before it carried its prefix flag reads back as a whole-word search.
  TnxMemoryStream old;
  TnxSqlPSMWriter ow(old);
  ow.WriteByte(255);
  ow.WriteInt(1);
  ow.WritePString("TnxSqlFullTextSearchFactor");
  auto word = nxSqlCompile("SELECT 'dub' FROM Notes");
  ow.WriteNode(dynamic_cast<TnxSqlSELECT*>(dynamic_cast<TnxSqlTableExp*>(word->StatementList().front())->Operand())
                   ->SelectionList()->Selection(0)->SimpleExpression());
  ow.WriteBool(true);
  old.SetPosition(0);
  TnxSqlPSMReader orr(old);
  std::unique_ptr<TnxSqlNode> factor(orr.ReadNode(nullptr));
  auto* f = dynamic_cast<TnxSqlFullTextSearchFactor*>(factor.get());
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->FNegated);
  EXPECT_FALSE(f->FStartsWith);
  EXPECT_EQ(f->ToString(), " NOT 'dub'");
}
