#pragma once
// Deleting and renaming files with the engine's errors, and the joiners that build journal and
// table file names.

#include <string>

#include "engine/storage/nxsrTypes.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxFileManagementException, EnxServerOSException)

// The folder separator of file names on this platform.
constexpr char nxPathDelimiter = '/';

// Raises EnxFileManagementException 15393 when the file cannot be deleted.
void nxDeleteFile(const std::string& aFileName);
// Raises EnxFileManagementException 15394 when the file cannot be moved to the new name.
void nxRenameFile(const std::string& aOldName, const std::string& aNewName);
// A private temporary file in aFolder, open for reading and writing, that has no name left when
// this returns: made unnamed (O_TMPFILE) where the file system can, otherwise under a random name
// (aPrefix and 16 hexadecimal digits) made exclusively and never through a link, and unlinked at
// once. aUnnamed false goes straight to the named way. Answers the descriptor; raises the
// operating system's error (as aWhat) when no file can be made.
int nxCreateTemporaryFile(const std::string& aFolder, const std::string& aPrefix, const std::string& aWhat,
                          bool aUnnamed = true);
// aFolder + separator + aName; no separator after an empty folder or one that ends in it.
std::string nxJoinPath(const std::string& aFolder, const std::string& aName);
// aBaseName + "." + aExtension.
std::string nxJoinExtension(const std::string& aBaseName, const std::string& aExtension);

}  // namespace korvi
