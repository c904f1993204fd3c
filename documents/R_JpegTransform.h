#pragma once
// Lossless rotations and flips of JPEG pictures: the coded blocks are rearranged (and their
// coefficients transposed or negated) without decoding, so the picture loses nothing. Only
// transformations that keep every block whole are made: a picture whose affected side is not a
// multiple of its coding unit (8 or 16 pixels) is refused, as the system's encoder refuses it.
// The markers of the source (EXIF, IPTC, comments, colour profile) are copied.

#include <string>

namespace korvi {

enum class TJpegTransform { Rotate90, Rotate180, Rotate270, FlipHorizontal, FlipVertical, Transpose };

// The transformed picture; empty when the data is no baseline or progressive JPEG, or when the
// transformation would cut partial blocks at an edge.
std::string TransformJpegLossless(const std::string& Jpeg, TJpegTransform Transform);

}  // namespace korvi
