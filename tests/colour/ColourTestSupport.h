// Printing of the colour records and the comparisons shared by the colour tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "colour/ColorModels.h"
#include "colour/ColorObject.h"

namespace colour {

// Found by ADL, so GoogleTest and the helpers below print records readably.
inline std::ostream& operator<<(std::ostream& os, const TRGB& v) {
    return os << "TRGB{R=" << v.R << " G=" << v.G << " B=" << v.B << "}";
}
inline std::ostream& operator<<(std::ostream& os, const THSB& v) {
    return os << "THSB{H=" << v.H << " S=" << v.S << " B=" << v.B << "}";
}
inline std::ostream& operator<<(std::ostream& os, const TCMYK& v) {
    return os << "TCMYK{C=" << v.C << " M=" << v.M << " Y=" << v.Y << " K=" << v.K << "}";
}
inline std::ostream& operator<<(std::ostream& os, const TLab& v) {
    return os << "TLab{L=" << v.L << " a=" << v.a << " b=" << v.b << "}";
}
inline std::ostream& operator<<(std::ostream& os, const TXYZ& v) {
    return os << "TXYZ{X=" << v.X << " Y=" << v.Y << " Z=" << v.Z << "}";
}

}  // namespace colour

namespace colour_test {

// The comparison behind every table row: on a mismatch it names the case and
// shows the expected and the actual value.
template <class T>
::testing::AssertionResult Same(const std::string& caseName, const T& expected, const T& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "case " << caseName << ": expected "
                                         << ::testing::PrintToString(expected) << ", actual "
                                         << ::testing::PrintToString(actual);
}

// A real value compared with a reference printed to some number of decimals:
// it matches when it rounds to the printed text, i.e. lies within half a unit
// of the last printed digit ("54.2917" accepts 54.29165 .. 54.29175).
inline ::testing::AssertionResult MatchesPrinted(const std::string& caseName, const char* printed, double actual) {
    const double expected = std::strtod(printed, nullptr);
    const char* dot = std::strchr(printed, '.');
    const int decimals = dot == nullptr ? 0 : static_cast<int>(std::strlen(dot + 1));
    // A little slack for the binary representation of the decimal reference.
    const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1.0 + 1e-9);
    if (std::fabs(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "case " << caseName << ": expected " << printed << " (+-" << tolerance
                                         << "), actual " << ::testing::PrintToString(actual);
}

// Builds a table-row name for GoogleTest's parameterised tests.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

}  // namespace colour_test
