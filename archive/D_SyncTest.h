#pragma once
// The synchronisation test of the active file. Our application server keeps no synchronisation
// projects, so no table is shared and there is nothing to compare: the test says so and ends.

namespace korvi {

// What the test tells the user.
inline constexpr const char* SyncTestNoProjects =
    "Server aplikace nemá žádné projekty synchronizace: žádná tabulka není předmětem sdílení, test synchronizace nemá co porovnat.";

class TSyncTestDlg {
public:
  // Edit would allow repairs. Tells the user that there is nothing to test; false: nothing was
  // tested or repaired.
  static bool Execute(bool Edit);
};

}  // namespace korvi
