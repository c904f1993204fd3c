#pragma once
// Czech for what does not come from our own texts: Qt's own dialogs (file, print, input boxes)
// speak through Qt's translation catalogue, and the database engine's English error texts that
// reach a message box are replaced by Czech ones where we have them. The engine's own text and
// code stay in the log.

#include <string>

#include <QString>

namespace korvi {

// Loads Qt's Czech catalogue ("qt_cs", else "qtbase_cs") from Folder, by default Qt's own
// translations folder (QLibraryInfo::TranslationsPath), and installs it into the application.
// Also, whether or not the catalogue is found: makes Czech the default locale (Qt's dialogs write
// numbers and the names of file types in it), adds the few words of Qt's dialogs the catalogue
// lacks, and has the file dialogs write sizes and dates in Czech.
// Needs the application object; a second call does nothing more. False (and a log line) when
// no catalogue was found.
bool InstallQtTranslation(const QString& Folder = QString());
// Takes all of it out again (tests).
void RemoveQtTranslation();

// The Czech text of an engine error code, empty when the table has none.
std::string EngineErrorCzechText(int Code);

// The text with every engine error of the table in Czech: "(code: English text)" as the access
// layer writes it becomes "(Czech text)", a bare English text its Czech one. Other texts stay.
std::string EngineErrorsInCzech(const std::string& Text);

}  // namespace korvi
