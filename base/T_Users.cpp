#include "base/T_Users.h"

#include <vector>

#include "base/R_DynArrays.h"
#include "rtl/SysUtils.h"

namespace korvi {

const std::array<const char*, 2> UserLockKindNames = {"Dočasná blokace", "Stálá blokace"};
const std::array<const char*, 5> UserInfoKindNames = {"Uživatel", "Skupina", "Server", "Firma",
                                                      "Operátor"};
const std::array<const char*, 5> UserInfoKindGenitiveNames = {"uživatele", "skupiny", "serveru",
                                                              "firmy", "operátora"};

std::string TUserName::FullName() const {
  std::string result = Prefix;
  for (const std::string* part : {&First, &Last}) {
    if (part->empty()) continue;
    if (!result.empty()) result += ' ';
    result += *part;
  }
  if (!Suffix.empty()) {
    if (!result.empty()) result += ", ";
    result += Suffix;
  }
  return result;
}

void TUserName::Clear() {
  Prefix.clear();
  First.clear();
  Last.clear();
  Suffix.clear();
}

namespace {

void AppendWord(std::string& part, const std::string& word) {
  if (!part.empty()) part += ' ';
  part += word;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void TUserName::Decompose(const std::string& aFullName) {
  // A note in parentheses ("Jan Novák (Honza)") is no part of the name. A "(" without a later
  // ")" is kept as it stands.
  std::string text = aFullName;
  const std::size_t open = text.find('(');
  if (open != std::string::npos) {
    const std::size_t close = text.find(')', open + 1);
    if (close != std::string::npos) text.erase(open, close - open + 1);
  }
  text = Trim(text);

  TStringDynArray pieces;
  TextToArray(text, pieces, " ");
  Clear();
  // Two blanks in a row give an empty piece; it names nothing and does not count as a word, so
  // "the last word" stays the last real one.
  std::vector<std::string> words;
  for (auto& p : pieces)
    if (!p.empty()) words.push_back(std::move(p));
  const std::size_t n = words.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& word = words[i];
    if (word.back() == '.') {
      AppendWord((!First.empty() || !Last.empty()) ? Suffix : Prefix, word);
    } else if (word.back() == ',') {
      if (!Last.empty())
        AppendWord(Suffix, word);
      else
        Last = word.substr(0, word.find(','));
    } else {
      const bool titleFollows =
          i + 2 == n && (EndsWith(words[n - 1], ".") || EndsWith(words[n - 1], ".,"));
      if (i + 1 == n || titleFollows) {
        if (Last.empty())
          Last = word;
        else
          Suffix = word;
      } else {
        AppendWord(First, word);
      }
    }
  }
}

}  // namespace korvi
