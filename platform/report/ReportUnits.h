#pragma once
// Report measures: report pixels (96 per inch, as on a 96-dpi screen) or millimetres.
namespace orvex::report {

enum class Unit { Pixel, Millimetre };

// How many report units make one inch.
constexpr double unitsPerInch(Unit u) {
    return u == Unit::Pixel ? 96.0 : 25.4;
}
constexpr double mmToUnits(double mm, Unit u) {
    return mm / 25.4 * unitsPerInch(u);
}
constexpr double pointsToUnits(double pt, Unit u) {
    return pt / 72.0 * unitsPerInch(u);
}

}  // namespace orvex::report
