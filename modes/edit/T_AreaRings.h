#pragma once
// The ring operations of the area editing mode: pure index surgery on the elements (closed rings)
// of an area object. A drag of a vertex may end on a target that joins two rings along a shared
// edge, splits a ring that runs twice along one edge (a hole tied to its outer ring), or merges
// two neighbouring vertices; a cut between two boundary points splits one ring in two or joins
// another ring into it; and the elements to be split off into separate objects are chosen here.
//
// Everything works on a plain TAreaRings state (the rings, the selected vertices, the "Split"
// list and the current element), so the mode copies its object's elements in and out.
// Positions in a ring of n vertices are 0 .. n-1; the successor of n-1 is 0.

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "base/T_SweepLine.h"

namespace korvi {

// The pointer states of the area editing mode (the drag and cut targets are among them). Scoped:
// other modes name their own pointer states alike.
enum class TEAMovingMode : std::uint8_t {
  mmNone,
  mmInsert,
  mmCreate,
  mmMove,
  mmSelect,
  mmSelectLine,
  mmSnap,
  mmConnect,
  mmDisconnect,
  mmJoin,
  mmCutNone,
  mmCutPoint,
  mmCutLine,
  mmCutJoinPoint,
  mmCutJoinLine,
  mmCutSelect,
  mmEquidistant,
  mmEquidistantSelect,
  mmSplitNone,
  mmSplitClear,
  mmSplitSelect
};

// One selected vertex: element index and vertex index.
struct TEASelectItem {
  int Obj = -1;
  int Point = -1;
  friend bool operator==(const TEASelectItem&, const TEASelectItem&) = default;
};
// The selected vertices in selection order; the last entry is the drag anchor.
using FEASelect = std::vector<TEASelectItem>;

// What the ring operations change: the elements, the selection, the element indices marked for
// splitting off ("Split") and the current element.
struct TAreaRings {
  TLines Rings;
  FEASelect Select;
  std::vector<int> Split;
  int ElementIndex = 0;
};

// The result of a target test: the pointer state it gives, the target vertex (SEI:SPI, -1 when
// none), for a drag the remembered pair of shared neighbours (G on the dragged ring, F on the
// target ring), and for a cut the end point of the cut (the vertex, or the foot on the segment).
struct TEATarget {
  TEAMovingMode Mode = TEAMovingMode::mmNone;
  int SEI = -1;
  int SPI = -1;
  int G = -1;
  int F = -1;
  TMapCoordF Point;
};

// "Split" as stored with the object: element indices separated by ";". Unreadable parts are skipped.
std::vector<int> SplitFromText(const std::string& Text);
std::string SplitToText(const std::vector<int>& Split);

int RingNext(int I, int N);
int RingPrev(int I, int N);

// Is the vertex selected?
bool IsSelected(const FEASelect& Select, int E, int I);

// Where a drag of the vertex MEI:MPI ends with the pointer at P: mmSnap on a vertex near P that is
// not selected, mmConnect when that vertex and the dragged one share an edge of two rings,
// mmDisconnect when they share an edge of two passes of one ring, mmJoin on a neighbour of the
// dragged vertex; mmNone when no vertex is near. "Near" is closer than Tol.
TEATarget DragTargetTest(const TLines& Rings, const FEASelect& Select, int MEI, int MPI,
                         const TMapCoordF& P, double Tol);

// Joins the dragged ring MEI into the target ring SEI along the edge they share (the dragged
// vertex MPI already lies on SPI, G on F). The target becomes current; the selection is cleared.
void ConnectRings(TAreaRings& A, int MEI, int MPI, int SEI, int SPI, int G, int F);

// Is the ring twisted at its doubled edge MPI-G / SPI-F, so that it cannot be split there?
bool IsTwistedAt(const TLines& Rings, int E, int MPI, int SPI, int G, int F);
// Splits the ring E that runs twice along one edge into two rings; false (nothing changed) for
// a twisted ring.
bool DisconnectRing(TAreaRings& A, int E, int MPI, int SPI, int G, int F);

// Deletes the vertex E:I and keeps the selection naming the same vertices.
void DeleteVertex(TAreaRings& A, int E, int I);

// The target of a cut that starts at MEI:MPI with the pointer at P: mmCutPoint or mmCutLine on
// the start ring (not the start vertex, its neighbours or the segments that touch it),
// mmCutJoinPoint or mmCutJoinLine on another ring, mmCutNone without a valid target.
TEATarget CutTargetTest(const TLines& Rings, int MEI, int MPI, const TMapCoordF& P, double Tol);

// Cuts the ring MEI in two along the line from MPI to the target (SPI a vertex, or the first
// vertex of the segment the cut ends on, at Point). Answers the index of the new ring. With
// AllowSplit the "Split" list is worked out again for the two rings.
int CutRing(TAreaRings& A, int MEI, int MPI, int SPI, bool OnSegment, const TMapCoordF& Point,
            bool AllowSplit);

// Joins ring MEI into ring SEI through the cut from MEI:MPI to SEI:SPI (or to Point on the
// segment from SPI): the cut becomes an edge run through twice. The joined ring becomes current.
void JoinThroughCut(TAreaRings& A, int MEI, int MPI, int SEI, int SPI, bool OnSegment,
                    const TMapCoordF& Point);

// After a cut of ring A gave ring B: every ring joins the side of its enclosing or nearest ring,
// and the smaller side by area goes into "Split".
void SplitGroups(TAreaRings& Rings, int A, int B);

// Clears the selection and removes every ring of K or fewer vertices, keeping "Split" and the
// current element naming the same rings.
void RemoveShortElements(TAreaRings& A, int K);

// Where the rings cross or touch one another or themselves, as the sweep line's Crossing names
// them (ctTouch where two edges that do not follow each other share an end point, ctCross where
// edges cross or overlap), one entry per pair of edges and point. Edges are paired through a
// grid of cells about as many as the edges, so a ring of n vertices costs about n steps.
TCrosses RingCrossings(const TLines& Rings);
// The crossings of the sweep line (TSweepLine::Crossing of the closed rings), asked only when the
// grid finds a candidate: rings that neither cross nor touch, the usual case while editing, cost
// no sweep. The grid finds a pair wherever the sweep does (it may see more in folded spikes).
TCrosses AreaCrossings(const TLines& Rings);
// The same, with Apart telling whether the grid found no pair at all (then nothing is returned
// and no sweep ran): only from such rings can a change of a few vertices be checked on its own.
TCrosses AreaCrossings(const TLines& Rings, bool& Apart);

// An edge of the rings: from vertex Index of ring Ring to the next one.
struct TRingEdge {
  int Ring = 0;
  int Index = 0;
  friend auto operator<=>(const TRingEdge&, const TRingEdge&) = default;
};

// Whether the grid of RingCrossings pairs one of Edges with another edge of the rings and finds a
// crossing or touch: the same pairs, tested in the same order, as the whole grid tests, so for
// rings whose other edges the grid found apart RingCrossings(Rings) is empty exactly when this is
// false. One pass over the rings' vertices for all of Edges, in runs of 32 whose extent is tried
// first; only a run that reaches them is tried edge by edge.
bool EdgesMeetOthers(const TLines& Rings, std::vector<TRingEdge> Edges);

// The area of one ring (its crossings read by the even-odd rule); 0 for fewer than three vertices.
double RingSize(const TDynCoordFArray& Ring);

}  // namespace korvi
