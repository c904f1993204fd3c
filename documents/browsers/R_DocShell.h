#pragma once
// Handing a document's file or a web address to the desktop. The desktop opens a file with the
// program of its type, so a document that is a program would run: executables, scripts and
// desktop entries are refused by their MIME type (found from the content and the name), a file of
// an unknown type is opened only when the user agrees, and addresses leave only for http and
// https.

#include <functional>
#include <string>

namespace korvi {

enum class TDocOpenVerdict { Open, Ask, Refuse };

// What may be done with the file: refused when its MIME type (by content and name) is or derives
// from a program, a script or a desktop entry; Ask for a type the MIME database does not know.
TDocOpenVerdict DocumentOpenVerdict(const std::string& FileName);
// The MIME type the verdict was made on.
std::string DocumentMimeType(const std::string& FileName);

// Whether an address may be given to the desktop: http or https, with a host.
bool WebAddressAllowed(const std::string& Address);

// The desktop's opening of a local file and of an address (QDesktopServices unless a test
// replaces them); true when the desktop took it.
std::function<bool(const std::string& FileName)>& DesktopOpenFileHook();
std::function<bool(const std::string& Address)>& DesktopOpenUrlHook();

// Opens the file with the desktop after the verdict: a refused file says so in Why and gives
// false, an unknown type asks the user (Ask, the question box unless given) and gives false on no.
bool OpenDocumentFile(const std::string& FileName, std::string& Why,
                      const std::function<bool(const std::string& Question)>& Ask = {});
// Opens an allowed address; false with Why for any other.
bool OpenWebAddress(const std::string& Address, std::string& Why);

}  // namespace korvi
