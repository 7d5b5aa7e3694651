// The drawing options of the model (line widths, sizes, colours), the depth
// layers and background colours of the views, and what the model drawing
// reads from the 2D view. Process-wide, edited live by the drawing-options
// dialog; the views redraw after a change. Defined in DrawingOptions.cpp.
#pragma once

// --- line widths (pixels) and sizes (world units) -------------------------------
extern float g_fGridWidth2D;                           // 1.0, 2D grid lines
extern float g_fGridWidth3D;                           // 1.5, 3D grid lines
extern float g_fPosSize2D;                             // 4.0, half arm of a 2D cross (x g_dZoom2D)
extern float g_fPosSize3D;                             // 5.0, half arm of a 3D cross
extern float g_fPosWidth2D, g_fPosWidthHighlighted2D;  // 3.5, 4.5
extern float g_fPosWidth3D, g_fPosWidthHighlighted3D;  // 2.5, 3.5
extern float g_fNormalRadius2D;  // 2.5, needle length and ring radius (x g_dZoom2D)
extern float g_fNormalRadius3D;  // 4.0
// Ring width = radius / thickness.
extern float g_fNormalThickness2D, g_fNormalThicknessSel2D;          // 3.5, 2.5
extern float g_fNormalThickness3D, g_fNormalThicknessSel3D;          // 5.0, 3.5
extern float g_fNormalLineWidth2D, g_fNormalLineWidthHighlighted2D;  // 2.0, 3.5
extern float g_fNormalLineWidth3D, g_fNormalLineWidthHighlighted3D;  // 1.5, 3.0
extern int g_iNormalSlices;                                          // 15, slices of a normal ring
extern float g_fMarkSize, g_fMarkSizeLarge;                          // 5.0, 8.0, grid point marks
extern float g_fFreezeSize;                                          // 6.0, frozen points
extern double g_dNormalLength;  // 10.0, point, texel and probe normals

// --- colours (r, g, b in 0..1) --------------------------------------------------------
extern double g_adColorPosUnselected[3], g_adColorPosSelected[3], g_adColorPosHighlighted[3];
extern double g_adColorNormalUnselected[3], g_adColorNormalSelected[3],
    g_adColorNormalHighlighted[3];
extern double g_adColorInvalid[3], g_adColorInvalidHighlighted[3], g_adColorInvalidSelected[3];
extern double g_adColorCurveP[3], g_adColorCurveN[3], g_adColorCurveF[3];
extern double g_adColorCurveHighlighted[3], g_adColorCurveSelected[3];
extern double g_adColorNodeHighlighted[3], g_adColorNodeSelected[3];
extern double g_adColorCurveSides[3], g_adColorGridMarks[3], g_adColorFreeze[3], g_adColorTexels[3],
    g_adColorPointNormals[3], g_adColorTexelNormals[3];

// --- the quad tree's grid colours by depth (root = 0) -----------------------------------
// The active table and its alternate: 11 distinct colours against 11 times
// grey (0.7, 0.7, 0.7). "Specific colors for subdivision" exchanges them
// (SwapGridLevelColors).
const int kNbGridLevelColors = 11;
extern double g_adGridLevelColors[kNbGridLevelColors][3];
extern double g_adGridLevelColorsAlt[kNbGridLevelColors][3];
void SwapGridLevelColors();

// --- the views' depth layers and backgrounds ----------------------------------------------
extern double g_dDepth2D;          // -1.0, depth of 2D lines
extern double g_dImageDepth2D;     // -2.0, depth of the photograph in the 2D view
extern float g_afBackground2D[4];  // (0, 0, 0, 0)
extern float g_afBackground3D[4];  // (0, 0, 0, 0)

// --- read from the 2D view ---------------------------------------------------------------
// The normal probe in continuous grid coordinates; -1 (off) until the 2D
// view's normal test sets them.
extern double g_dProbeX, g_dProbeY;
// The 2D view's texture names (its m_auTexture, indexed TEX_*) and its
// interface flags (IF_NORMAL_TEST turns the probe on in the 3D view). The 2D
// view points these at its own fields when it is made; while they are null
// the textured model is skipped and the probe is off.
extern const unsigned* g_puModelTextures;
extern const unsigned* g_puImageInterfaceFlags;
