#pragma once
// The definitions a graphic file carries beside its objects (its levels, its palette and its
// table of named links to database tables), carried into another graphic file by the runs that
// move objects from one file to another. Each routine is true when there was nothing to carry or
// the destination's definition was written.

namespace korvi {

class IGrfFile;

// The levels of From merged into To's: a level To has takes From's name, the others are added
// (with Sections, also the sections To lacks); a To without levels gets From's whole.
bool GrfMergeLevels(IGrfFile& From, IGrfFile& To, bool Sections);

// From's palette written over To's.
bool GrfCopyPalette(IGrfFile& From, IGrfFile& To);

// How the links' passwords go.
enum class TGrfLinkPasswords {
  Carried,          // with each link, over the destination's own
  DestinationsOwn,  // none travels: a link the destination has keeps its own, a new one gets none
};

// From's links merged into To's table (made when To has none): a link To has (by its name, without
// letter case) is updated, the others are added.
bool GrfMergeLinkTable(IGrfFile& From, IGrfFile& To, TGrfLinkPasswords Passwords);

}  // namespace korvi
