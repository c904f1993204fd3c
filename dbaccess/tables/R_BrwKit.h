#pragma once
// What the tables' browsers each need beside the browser itself: a record buffer of a list's
// data source, the options a browser opens its table for reading with, and a column of the
// browser's wizard fields by its name.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/T_JIV.h"

namespace korvi {

// A record buffer of a data source (a chosen or selected record, a key to reread); the texts the
// source put into it go back with it.
struct TBrwRecBuf {
  explicit TBrwRecBuf(const Ref<IjivDataSource>& S) : Source(S), Data(static_cast<std::size_t>(S->GetRecordSize()), 0) {}
  ~TBrwRecBuf() { Source->RecordNull(Data.data()); }
  TBrwRecBuf(const TBrwRecBuf&) = delete;
  TBrwRecBuf& operator=(const TBrwRecBuf&) = delete;
  Ref<IjivDataSource> Source;
  std::vector<std::uint8_t> Data;
};

// A browser reads a table only of the version and record size it knows.
inline TjivTableOpenOptions BrwReadOptions() { return TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}; }

// The column of the name; the first one where the fields have none of it, so that a field list
// that lost a column still opens.
inline TWizardField& BrwColumn(TWizardFields& W, const char* Name) {
  for (TWizardField& f : W)
    if (f.Name == Name) return f;
  return W.front();
}

// The wizard fields of a table's fields, of their names, hidden but for the columns named Shown.
template <class TFields>
TWizardFields BrwWizardFields(const TFields& Fields, std::initializer_list<const char*> Shown) {
  TWizardFields w(Fields.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    TWizardField& f = w[i];
    f.Name = Fields[i].Name;
    f.Visible = wvHide;
    for (const char* s : Shown)
      if (f.Name == s) f.Visible = wvShow;
  }
  return w;
}

}  // namespace korvi
