/*
 * Gives the drawing options, depth layers and backgrounds their starting values as plain mutable
 * globals. The items that CGrid::Draw makes anew for each frame read them at that moment, so a
 * change shows at the next redraw. Every initialiser is a constant, so the values are in place
 * before any start-up code runs.
 */
#include "views/DrawingOptions.h"

#include <algorithm>

float g_fGridWidth2D = 1.0f;
float g_fGridWidth3D = 1.5f;
float g_fPosSize2D = 4.0f;
float g_fPosSize3D = 5.0f;
float g_fPosWidth2D = 3.5f, g_fPosWidthHighlighted2D = 4.5f;
float g_fPosWidth3D = 2.5f, g_fPosWidthHighlighted3D = 3.5f;
float g_fNormalRadius2D = 2.5f;
float g_fNormalRadius3D = 4.0f;
float g_fNormalThickness2D = 3.5f, g_fNormalThicknessSel2D = 2.5f;
float g_fNormalThickness3D = 5.0f, g_fNormalThicknessSel3D = 3.5f;
float g_fNormalLineWidth2D = 2.0f, g_fNormalLineWidthHighlighted2D = 3.5f;
float g_fNormalLineWidth3D = 1.5f, g_fNormalLineWidthHighlighted3D = 3.0f;
int g_iNormalSlices = 15;
float g_fMarkSize = 5.0f, g_fMarkSizeLarge = 8.0f;
float g_fFreezeSize = 6.0f;
double g_dNormalLength = 10.0;

double g_adColorPosUnselected[3] = {1, 1, 0};
double g_adColorPosSelected[3] = {0, 1, 0};
double g_adColorPosHighlighted[3] = {0, 0, 1};
double g_adColorNormalUnselected[3] = {1, 0, 0};
double g_adColorNormalSelected[3] = {0, 1, 0};
double g_adColorNormalHighlighted[3] = {0, 0, 1};
double g_adColorInvalid[3] = {0.4, 0.4, 0.4};
double g_adColorInvalidHighlighted[3] = {0.5, 0.5, 0.5};
double g_adColorInvalidSelected[3] = {0.7, 0.7, 0.7};
double g_adColorCurveP[3] = {1, 0, 0};
double g_adColorCurveN[3] = {0, 1, 0};
double g_adColorCurveF[3] = {0, 0, 1};
double g_adColorCurveHighlighted[3] = {0.2, 0.9, 1};
double g_adColorCurveSelected[3] = {0.8, 0.8, 0.8};
double g_adColorNodeHighlighted[3] = {1, 0.35, 0.9};
double g_adColorNodeSelected[3] = {1, 0.4, 0.4};
double g_adColorCurveSides[3] = {1, 1, 1};
double g_adColorGridMarks[3] = {1, 1, 1};
double g_adColorFreeze[3] = {1, 1, 1};
double g_adColorTexels[3] = {1, 1, 1};
double g_adColorPointNormals[3] = {1, 1, 1};
double g_adColorTexelNormals[3] = {1, 1, 1};

// Depths 0 and 9 hold the same red, so colour alone does not tell them apart.
double g_adGridLevelColors[kNbGridLevelColors][3] = {
    {1, 0, 0}, {1, 0.5, 0.5}, {0.5, 1, 0.5}, {0.5, 0.5, 1}, {0, 1, 1}, {1, 0, 1},
    {1, 1, 0}, {0, 0, 1},     {0, 1, 0},     {1, 0, 0},     {1, 1, 1}};
double g_adGridLevelColorsAlt[kNbGridLevelColors][3] = {
    {0.7, 0.7, 0.7}, {0.7, 0.7, 0.7}, {0.7, 0.7, 0.7}, {0.7, 0.7, 0.7},
    {0.7, 0.7, 0.7}, {0.7, 0.7, 0.7}, {0.7, 0.7, 0.7}, {0.7, 0.7, 0.7},
    {0.7, 0.7, 0.7}, {0.7, 0.7, 0.7}, {0.7, 0.7, 0.7}};

// Exchanges the values in place, so readers keep using g_adGridLevelColors; a second call restores
// the first state.
void SwapGridLevelColors() {
  for (int d = 0; d < kNbGridLevelColors; ++d)
    for (int c = 0; c < 3; ++c) std::swap(g_adGridLevelColors[d][c], g_adGridLevelColorsAlt[d][c]);
}

// The freeze map is drawn at this depth + 1, so 0 by default, and moves with it.
double g_dDepth2D = -1.0;
double g_dImageDepth2D = -2.0;
float g_afBackground2D[4] = {0, 0, 0, 0};
float g_afBackground3D[4] = {0, 0, 0, 0};

double g_dProbeX = -1.0, g_dProbeY = -1.0;
const unsigned* g_puModelTextures = nullptr;
const unsigned* g_puImageInterfaceFlags = nullptr;
