/*
 * Keeps the fuse choices in one function-local static table and maps an ampere value back to its
 * button label by a linear search.
 */
#include "panels/FuseRatings.h"

const FuseRating (&FuseRatings())[kFuseChoices]
{
    static const FuseRating ratings[kFuseChoices] = {
        {"1 Amp", "Fuse: 1 Amp", 1},       {"2 Amps", "Fuse: 2 Amps", 2},    {"3 Amps", "Fuse: 3 Amps", 3},
        {"4 Amps", "Fuse: 4 Amps", 4},     {"5 Amps", "Fuse: 5 Amps", 5},    {"7.5 Amps", "Fuse: 7.5 Amps", 8},
        {"10 Amps", "Fuse: 10 Amps", 10},  {"15 Amps", "Fuse: 15 Amps", 15}, {"20 Amps", "Fuse: 20 Amps", 20},
        {"25 Amps", "Fuse: 25 Amps", 25},
    };
    return ratings;
}

wxString FuseLabel(unsigned int amps)
{
    // Matches on amps, so 8 returns "Fuse: 7.5 Amps"; any value no choice carries falls back to
    // the 2 A label.
    for (const FuseRating& rating : FuseRatings())
        if (rating.amps == amps)
            return wxString::FromUTF8(rating.label);
    return wxT("Fuse: 2 Amps");
}
