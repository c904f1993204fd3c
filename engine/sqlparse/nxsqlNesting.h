#pragma once
// How deep a statement may nest. One bound serves the recogniser, whose mark stack it sizes (a
// text nested deeper fails with "nesting too deep"), the stored-routine writer (a definition whose
// tree nests deeper is refused when it is created: stored, it could not be read back) and the
// stored-routine reader (a stream nested deeper is refused as damaged). A tree gains more levels
// than the recogniser holds marks, so a text the recogniser takes may still be too deep to store;
// what is stored always reads back, and no recursion over a tree runs past the machine's stack.

namespace korvi {

inline constexpr int nxSqlMaxNesting = 350;

}  // namespace korvi
