#pragma once
// The editing of the sharing table as its dialog does it, apart from the widgets: the table is
// opened without being restructured and locked for as long as the editing lasts, its rows are
// edited in memory, and only a confirmation writes them, the whole table at once in one
// transaction; every client of the application server is then told to read it again (message
// kind 7), this one at once.

#include <functional>
#include <string>
#include <vector>

#include "config/T_MapCfgStorage.h"
#include "layers/external/sharing/R_SgfDefinition.h"
#include "layers/external/sharing/S_SfgInfo.h"

namespace korvi {

struct TSgfTableRow {
  std::string Name;
  bool Use = true;
  Ref<TMapCfgStorage> Cfg;
};

// Who is told of a written table; unset, the application server's client posts kind 7 to all.
std::function<void(std::uint8_t Kind)>& SgfMessagePoster();
// What this client does after its own write; unset, nothing (the layer registers its reload).
std::function<void()>& SgfTableWrittenHook();

// Whether an imported sharing's name may be taken: not empty and at most what the table stores.
bool SgfNameAcceptable(const std::string& Name);

class TSgfTableEdit {
public:
  enum TOpenResult { orOk, orOpenError, orLocked };

  TSgfTableEdit() = default;
  ~TSgfTableEdit();
  TSgfTableEdit(const TSgfTableEdit&) = delete;
  TSgfTableEdit& operator=(const TSgfTableEdit&) = delete;

  // Opens and locks the table of the database and reads its rows. Error: the database layer's
  // text for orOpenError; for orLocked the warning "Tabulku sdílených souborů právě edituje jiný
  // uživatel!".
  TOpenResult Open(const std::string& DatabaseName, std::string& Error);
  // Releases the lock; the rows are forgotten.
  void Close();

  const std::vector<TSgfTableRow>& Rows() const { return FRows; }
  std::vector<TSgfTableRow>& Rows() { return FRows; }
  // The row of that name regardless of letter case; -1 for none.
  int Find(const std::string& Name) const;
  // Sorts the rows by name regardless of letter case.
  void Sort();

  // Takes an imported definition under Name: a new checked row, or, when a row of that name
  // exists and ConfirmReplace agrees, that row's name and definition (its check stays). Gives
  // the row's index, -1 when nothing was taken (an unacceptable name or a declined replace).
  int TakeImport(const std::string& Name, const TSgfImport& Import, const std::function<bool()>& ConfirmReplace);

  // Writes the rows (in their order) over the table's range of names and tells the clients.
  // False when the write failed: the table keeps its rows, nobody is told.
  bool Confirm();

private:
  Ref<TSfgInfoFile> FTable;
  bool FLocked = false;
  std::vector<TSgfTableRow> FRows;
};

}  // namespace korvi
