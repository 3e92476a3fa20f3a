// The drawing calls on a device context, in its logical coordinates: lines and curves with the
// selected pen, closed shapes filled with the selected brush and framed with the pen, pixels,
// flood fills, and region and rectangle fills. Every call goes through the context's transform
// and clip and combines with the binary raster operation (SetROP2), except where the call
// itself fixes the operation (FillRect and FillRgn copy their brush, InvertRect and InvertRgn
// invert, SetPixel and FloodFill copy).
//
// Shapes: a box's right and bottom edges are exclusive, the pen is centred on the outline (or
// lies inside the box for PS_INSIDEFRAME), and the brush fills what lies inside the pen. Arcs,
// pies and chords run counterclockwise, as the screen shows them, from the ray through the start
// point to the ray through the end point.
#pragma once

#include <cstdint>
#include <span>

#include "gdi/geometry.h"
#include "gdi/raster_shapes.h"
#include "gdi/region.h"

namespace w16::gdi {

class BrushObject;
class DeviceContext;

// Returns the previous current position.
Point move_to(DeviceContext& dc, Point logical);
bool line_to(DeviceContext& dc, Point logical);
bool polyline(DeviceContext& dc, std::span<const Point> logical);
// Polygons with `counts` points each, filled together by the context's fill mode.
bool poly_polygon(DeviceContext& dc, std::span<const Point> logical, std::span<const int> counts);

bool rectangle(DeviceContext& dc, const Rect& logical);
bool round_rect(DeviceContext& dc, const Rect& logical, int corner_w, int corner_h);
bool ellipse(DeviceContext& dc, const Rect& logical);
enum class ArcKind { Arc, Pie, Chord };
bool arc_shape(DeviceContext& dc, ArcKind kind, const Rect& logical, Point start, Point end);

// The colour actually set, or 0xFFFFFFFF when the point is outside the clip.
uint32_t set_pixel(DeviceContext& dc, Point logical, uint32_t color);
uint32_t get_pixel(const DeviceContext& dc, Point logical);

// FLOODFILLBORDER fills up to a border of `color`; FLOODFILLSURFACE fills the area of `color`.
enum class FloodKind { Border = 0, Surface = 1 };
bool flood_fill(DeviceContext& dc, Point logical, uint32_t color, FloodKind kind);

// A region in logical coordinates, as the region calls take it, turned into surface pixels
// (those near the clip).
SpanSet region_to_surface(const DeviceContext& dc, const BandedRegion& logical);

enum class FillOp { Copy, ContextRop };
bool fill_region(DeviceContext& dc, const BandedRegion& logical, const BrushObject* brush,
                 FillOp op);
// A frame of `w` x `h` pixels along the inside of the region's edges.
bool frame_region(DeviceContext& dc, const BandedRegion& logical, const BrushObject* brush, int w,
                  int h);
bool invert_region(DeviceContext& dc, const BandedRegion& logical);

bool fill_rect(DeviceContext& dc, const Rect& logical, const BrushObject* brush);
bool frame_rect(DeviceContext& dc, const Rect& logical, const BrushObject* brush);
bool invert_rect(DeviceContext& dc, const Rect& logical);

} // namespace w16::gdi
