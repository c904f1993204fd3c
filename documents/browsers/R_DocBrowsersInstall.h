#pragma once

namespace korvi {

// What the log-in puts into the running program of the document browsers: the vector layer's
// three browser hooks (the documents of the selected objects, of one object, of the active file's
// store), the openers "Seznamy\Dokumentace ...", "Vyhledat\Aktivní soubor\Dokumenty ..." and
// "Archiv dokumentace" with its menu of the archive's stores, the editor of the link sites in the
// table of attached files, and what the browsers read of the program (the document settings, the
// coordinate format, the layer's files and objects). The log-out takes it back.
void InstallDocumentBrowsers();
void UninstallDocumentBrowsers();

}  // namespace korvi
