// The 2D view's camera and brush settings that model operations read (pick
// tolerance and freeze brush scale with the zoom). The view changes them.
#pragma once

extern double g_dZoom2D;  // world units per screen pixel of the 2D view (1.0)
extern double g_dPanX2D;  // 2D pan, world units
extern double g_dPanY2D;
extern double g_dPickRadius;  // freeze brush radius in screen pixels (4.0)
