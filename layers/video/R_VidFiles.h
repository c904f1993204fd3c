#pragma once
// Where a film is read from or copied to. A film copied out of its row's BLOB gets a name made of
// the row's number and an extension of the listed video types, never the stored name (which may
// hold anything, separators included); only films of those types are handed to other programs.
// A file-link BLOB names its file by an absolute path, which is read only below the folders the
// settings list.

#include <cstdint>
#include <string>
#include <vector>

namespace korvi {

// The video types a film may be copied as or opened outside the program, lower case, without
// the point.
const std::vector<std::string>& VideoFileTypes();
// The listed type of a stored name ("" when its extension is not listed or it has none).
std::string VideoFileType(const std::string& StoredName);
// The name of the temporary copy of the film of row Id: "video_<Id>.<type>", the type from the
// stored name; "" when the stored name's type is not listed.
std::string VideoTempFileName(std::uint32_t Id, const std::string& StoredName);
// Whether a file-link BLOB's path may be read: absolute, with no "." or ".." part, no empty part,
// and below (not equal to) one of Folders, compared part by part.
bool FileLinkPathAllowed(const std::string& Path, const std::vector<std::string>& Folders);

}  // namespace korvi
