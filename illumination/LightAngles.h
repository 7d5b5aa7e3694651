// Conversions between a light's direction and the two angles the light
// panel and the 3D view edit: Theta from the +z axis, Phi in the image plane
// from +x towards +y, both in degrees.
#pragma once

// dir[4] = (cos Phi sin Theta, sin Phi sin Theta, cos Theta, 0).
void LightDirectionFromAngles(double theta, double phi, double* dir);
// Theta in [0, 180]; Phi in [0, 360), 0 on the z axis.
void LightAnglesFromDirection(const double* dir, double* theta, double* phi);
