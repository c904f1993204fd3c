#pragma once
// The addresses of the outside street-level imagery services. The imagery opens in the desktop's
// browser: the street view at an address made from a template of the installation, the panorama
// as a page of ours that loads the service's script. Both addresses are installation settings
// kept as key values of the application server ("<installation>\StreetViewUrl" and
// "<installation>\PanoramaScript"); they have no default, so a service nobody chose is never
// called. Only addresses of the web (http, https) are taken: the browser is started by the desktop
// with whatever it gets.

#include <string>

namespace korvi {

// The stored template of the street view; empty without a client, when none is set, or when the
// stored text is no web address.
std::string GetStreetViewUrlTemplate();
// Stores it (empty text clears it). False, and logged, when it is not stored: no client, the
// client failed, or the text is neither empty nor a web address.
bool SetStreetViewUrlTemplate(const std::string& Template);
// The same for the address of the panorama service's script.
std::string GetPanoramaScriptUrl();
bool SetPanoramaScriptUrl(const std::string& Url);

// An address of the web: "http://" or "https://" (any letter case) and a host, without blanks or
// control characters.
bool IsWebAddress(const std::string& Text);

// The street view's address: the template with "%latitude%" and "%longitude%" (degrees, eight
// decimals, "."), "%heading%" (whole degrees) and "%key%" (the key, percent-encoded) replaced,
// whatever their letter case, every occurrence.
std::string StreetViewUrl(const std::string& Template, double Latitude, double Longitude, int Heading,
                          const std::string& Key);

// Text replaced without regard to letter case (ASCII), every occurrence, left to right; the
// replacement is never searched again.
std::string ReplaceTextNoCase(const std::string& Text, const std::string& From, const std::string& To);

}  // namespace korvi
