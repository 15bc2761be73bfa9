#include "ColorConst.h"

namespace colour {

const double WorkingSpaceGamma[10] = {
    2.2,  // 0
    1.8,  // 1 Apple RGB
    2.2,  // 2
    1.8,  // 3
    2.2,  // 4
    2.2,  // 5
    1.8,  // 6
    2.2,  // 7
    2.2,  // 8 sRGB: not applied, the sRGB transfer function is used
    2.2,  // 9
};

const double WhiteD50[3] = {0.96422, 1.0, 0.82521};

const double MatrixSRGB[9] = {
    0.4360747, 0.2225045, 0.0139322,  // red:   X, Y, Z
    0.3850649, 0.7168786, 0.0971045,  // green: X, Y, Z
    0.1430804, 0.0606169, 0.7141733,  // blue:  X, Y, Z
};

const double MatrixAppleRGB[9] = {
    0.4755678, 0.2551812, 0.0184697,  // red:   X, Y, Z
    0.3396722, 0.6725693, 0.1133771,  // green: X, Y, Z
    0.14898,   0.0722496, 0.6933632,  // blue:  X, Y, Z
};

}  // namespace colour
