/*
 * Sets the starting zoom, pan and brush radius of the 2D view.
 */
#include "grid/ViewSettings.h"

double g_dZoom2D = 1.0;
double g_dPanX2D = 0.0;
double g_dPanY2D = 0.0;
double g_dPickRadius = 4.0;
