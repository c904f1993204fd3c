#pragma once
// The release notes ("Novinky"): dated notes "d.m.yyyy=text" of the program, the date of the
// newest note the user has seen (kept in the user's settings), and the report of the notes that
// are new since then, or of all of them, newest date first.

#include <string>
#include <vector>

#include "rtl/DateTime.h"
#include "ui/I_MapCfg.h"

namespace korvi {

// The program's own notes, in ascending date order.
const std::vector<std::string>& BuiltInNews();

struct TNewsItem {
  std::string Text;  // trimmed
  bool New = false;  // dated after the last note the user saw
};
// The notes of one date: the first is the group's own row, the others follow it.
struct TNewsGroup {
  TDateTime Date = 0;
  std::vector<TNewsItem> Items;
};

// "d.m.yyyy=text" read; false for a line without "=" or with a date that is no date.
bool ParseNewsLine(const std::string& Line, TDateTime& Date, std::string& Text);

// The groups of Lines, newest date first, notes of a date in their order in Lines (dates within
// a second of each other count as equal). Unless ShowAll, only notes dated after LastShow, and a
// note whose date cannot be read is dropped. LastShow becomes the newest date seen (it never goes
// back). False when no note remains.
bool BuildNews(const std::vector<std::string>& Lines, bool ShowAll, TDateTime& LastShow,
               std::vector<TNewsGroup>& Groups);

// The report's lines: the heading, then one row group per date (its date cell spanning the
// group's rows), new notes in bold.
std::vector<std::string> NewsReportLines(const std::vector<TNewsGroup>& Groups);

// The key of the newest note shown, in the section "TNewsDlg" of the user's running store.
TDateTime ReadNewsLastShow(IMapCfgStorage& Cfg);
void WriteNewsLastShow(IMapCfgStorage& Cfg, TDateTime Value);

class TNewsDlg {
public:
  // The notes new to the user (all of them with ShowAll) as the report "Novinky"; the date of the
  // newest one goes to Cfg (when given). False when there was nothing to show.
  static bool Execute(bool ShowAll, IMapCfgStorage* Cfg, const std::vector<std::string>& Lines = BuiltInNews());
};

}  // namespace korvi
