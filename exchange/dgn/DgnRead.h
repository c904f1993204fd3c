#pragma once
// The reader of two-dimensional design files: walks a file element by element and hands every
// element, built as its element class, to a callback with the progress and the file's settings;
// complex chains and shapes come with their components joined, cells with their components. A
// three-dimensional file, a file that does not begin with a control block and one whose control
// block gives no usable units are refused.

#include <cstdint>
#include <memory>
#include <string>

#include "base/T_Common.h"
#include "exchange/dgn/DgnElements.h"
#include "exchange/dgn/S_DGNFile.h"

namespace korvi {

// Cells hold cells at most this deep; deeper ones stop their parent's collection.
inline constexpr int DgnMaxCellNesting = 64;

class tDgnReader : public tDGNFile {
public:
  // Opens the file in that mode and positions at its first element; raises EMsg on failure.
  tDgnReader(const std::string& FileName, tDgnOpenMode aMode);
  ~tDgnReader() override;

  // A whole walk; the only entry the program uses.
  static TReadResult Execute(const std::string& FileName, tDgnOpenMode Mode, bool MakeComplex, std::string& Error,
                             const tDgnCallBack& CallBack);

  void SeekTopElement();
  // Builds the current element (none for deleted, unsupported or unreadable ones) and moves on.
  std::unique_ptr<tDgnElement> ReadElement(bool MakeComplex);
  void NextElement();
  void PreviousElement() {}

  const tDgnSettings& Properties() const { return *fSettings; }
  float Progress() const;
  const tElementHdr& CurrentHeader() const { return fHdr; }

private:
  std::unique_ptr<tDgnElement> ReadElementAt(bool MakeComplex, int Depth);
  // False when the current element's head lies beyond the file.
  bool ReadHeader();
  bool ReadData(tDgnData& Data, int& ComponentCount, bool MakeComplex);
  bool NextLocation();
  bool Test3D();

  tElementHdr fHdr;
  bool fHdrValid = false;
  // A cell at the nesting limit still had components: every cell around it stops collecting.
  bool fNestingStop = false;
  std::unique_ptr<tDgnSettings> fSettings;
};

}  // namespace korvi
