#pragma once

namespace korvi {

// What the program's start registers of the document dialogs: the folder question of the
// conversion of stores of version 2.7 ("Cesta pro dokumenty z úložiště"), asked on the
// user-interface thread when an old store that kept files in a storage folder is opened.
void InstallDocumentDialogs();

}  // namespace korvi
