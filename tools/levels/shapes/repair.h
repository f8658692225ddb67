#pragma once

#include "levels/shapes/figure.h"
#include "levels/shapes/random.h"

namespace strokewise::levels {

// Which way a figure is best mended when it has too many odd dots: lattices look better with a
// gap or two, outlines with an extra brace.
enum class Mend {
    Either,
    PreferRemoving,
    PreferAdding,
    // Pictures of things: a stray new bar spoils them, a missing one reads as a gap.
    RemovingOnly,
    // Pictures drawn to be one stroke as they are: any change would spoil them.
    Never,
};

// Brings the figure to at most two odd-degree dots by removing bars between odd dots or adding
// short clean bars between them. Changes that keep the figure's mirror symmetry come first. False
// when no such change is left (at once under Mend::Never).
bool mendParity(Figure& figure, Random& random, Mend mend);

// Makes a closed figure open (exactly two odd dots, so the stroke must start at one of them) or an
// open one closed, by one change of a bar (removing one only, under Mend::RemovingOnly), keeping
// symmetry where it can. False when it cannot.
bool setOpen(Figure& figure, Random& random, bool open, Mend mend = Mend::Either);

// Removes about count bars (whole symmetric sets where possible), never splitting the figure.
void dropLinks(Figure& figure, Random& random, int count);

// Adds about count short bars where a bar fits cleanly.
void addBraces(Figure& figure, Random& random, int count);

// True when two bars leave a dot so close in direction (under 20 degrees) that they blur together.
bool hasNarrowAngle(const Figure& figure);

}  // namespace strokewise::levels
