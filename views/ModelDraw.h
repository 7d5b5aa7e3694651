// The drawing primitives of the model's overlays, shared by both views: one
// point constraint or curve in 2D or 3D, and the two GLU shapes used for
// normal rings and light tubes. CGrid::Draw (views/GridDraw.cpp) calls them.
#pragma once

class CPointCstr;
class CCntrCtrl;

// A position cross and/or a normal needle with its ring, in the record's
// colours by kind, highlight and selection. 2D crosses and rings scale with
// g_dZoom2D; 3D ones do not.
void DrawPointCstr2D(const CPointCstr& record);
void DrawPointCstr3D(const CPointCstr& record);
// A curve in the 2D view: polyline, node vectors and node rings.
void DrawCurve2D(const CCntrCtrl& curve);
// The offset polylines of the sides whose auto-bump bit is set.
void DrawCurveSides(const CCntrCtrl& curve);
// A flat ring (an annulus of width w) centred at (cx, cy, cz) facing along
// (dx, dy, dz): state 1 uses width1, state 0 width2, any other state draws
// nothing.
void DrawRing(double cx, double cy, double cz, double dx, double dy, double dz, int slices,
              double radius, int state, double width1, double width2);
// The number of pieces CGrid::DrawSegment3D cuts a segment of this length
// into: ceil(length / step), 0 for a point. A step that is not positive
// gives one piece, and the count is capped (kMaxSegmentPieces) so that a
// far-away node read from a file cannot stall every frame (a segment across
// a grid rectangle of up to 1:5 proportions stays below it at level 10).
const int kMaxSegmentPieces = 8192;
int SegmentPieces(double length, double step);
// An outlined cylinder from (bx, by, bz) along (dx, dy, dz). Leaves GL_BLEND
// disabled. A quadric that cannot be made, or that reports an error while it
// is set up, writes its console line and draws nothing.
void draw_cylinder(double bx, double by, double bz, double dx, double dy, double dz, double length,
                   int slices, double radius);
