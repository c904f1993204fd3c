#include "engine/storage/nxsrFileHandling.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace korvi {

void nxDeleteFile(const std::string& aFileName) {
  if (::unlink(aFileName.c_str()) != 0)
    throw nxCreateOSError<EnxFileManagementException>(DBIERR_NX_DELETEFAILED, "DeleteFile (\"" + aFileName + "\")",
                                                      errno);
}

void nxRenameFile(const std::string& aOldName, const std::string& aNewName) {
  // Moving onto an existing file is refused, as the engine's file layer always did.
  if (::access(aNewName.c_str(), F_OK) == 0)
    throw nxCreateOSError<EnxFileManagementException>(
        DBIERR_NX_RENAMEFAILED, "RenameFile (from \"" + aOldName + "\" to \"" + aNewName + "\")", EEXIST);
  if (std::rename(aOldName.c_str(), aNewName.c_str()) != 0)
    throw nxCreateOSError<EnxFileManagementException>(
        DBIERR_NX_RENAMEFAILED, "RenameFile (from \"" + aOldName + "\" to \"" + aNewName + "\")", errno);
}

std::string nxJoinPath(const std::string& aFolder, const std::string& aName) {
  if (aFolder.empty() || aFolder.back() == nxPathDelimiter) return aFolder + aName;
  return aFolder + nxPathDelimiter + aName;
}

std::string nxJoinExtension(const std::string& aBaseName, const std::string& aExtension) {
  return aBaseName + "." + aExtension;
}

}  // namespace korvi
