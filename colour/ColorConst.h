// Read-only constant tables of the CIE XYZ and L*a*b* conversions.
#pragma once

namespace colour {

// Transfer exponent of each RGB working space 0..9. Only spaces 1 (Apple RGB,
// gamma 1.8) and 8 (sRGB) have an RGB-to-XYZ matrix; space 8 uses the
// IEC 61966-2-1 sRGB transfer function instead of its table entry.
extern const double WorkingSpaceGamma[10];

// The D50 reference white, X, Y, Z on the scale where Y = 1.
extern const double WhiteD50[3];

// RGB-to-XYZ matrices adapted to D50 by the Bradford transform, stored
// column by column: X, Y, Z of the red primary, then green, then blue.
// The rows of MatrixSRGB add up exactly to WhiteD50, so every grey is
// neutral (a* = b* = 0).
extern const double MatrixSRGB[9];      // working space 8
extern const double MatrixAppleRGB[9];  // working space 1

}  // namespace colour
