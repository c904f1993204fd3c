#pragma once
// The file access settings file (".raf", "Soubor aplikačních práv"): the XML document of a file
// access object, its document element the object's own node with the child "file-access".
// Export writes what the object holds; import reads it back into the object, which then holds the
// imported rules (an element without "file-access" leaves the rules as they were). The form is
// described by file-access.rng beside this unit.

#include <string>

#include "objects/nonvisual/T_ObjFileAccess.h"

namespace korvi {

constexpr const char* FileAccessFileFilter = "Soubor aplikačních práv (*.raf)";
constexpr const char* FileAccessFileExt = "raf";

// The settings file's text of the object.
std::string FileAccessToText(const Ref<IObjFileAccess>& Obj);
// Reads the settings from the text into the object; false with a Czech reason when the text is no
// XML document or no description of a file access object (the object is then left as it was).
bool FileAccessFromText(const Ref<IObjFileAccess>& Obj, const std::string& Text, std::string& Error);

bool SaveFileAccessFile(const Ref<IObjFileAccess>& Obj, const std::string& FileName, std::string& Error);
bool LoadFileAccessFile(const Ref<IObjFileAccess>& Obj, const std::string& FileName, std::string& Error);

}  // namespace korvi
