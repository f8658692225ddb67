// Where a note goes: the band nearest an edge that covers no control and nothing kept clear, and,
// where none is free, the one that covers the least (a dot of the board before anything else).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/ui.h"

namespace {

enum class Kind { Button, Dot, Title };

struct Item {
    float y, height;  // centre, canvas units from the foot
    Kind kind;
};

struct BandCase {
    const char* name;
    std::vector<Item> items;
    bool preferFoot;
    float noteHeight;
    // The band's centre must lie in [low, high]; what it may cover.
    float low, high;
    bool mayCoverDots;
};

class ClearBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(ClearBand, TheNoteGoesWhereItCoversTheLeast) {
    const BandCase& c = GetParam();
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    sw::GameObject& canvas = runtime.createObject("Canvas");
    canvas.addComponent<sw::Canvas>();
    canvas.setLocalPosition({sw::Canvas::referenceWidth / 2, sw::Canvas::referenceHeight / 2, 0});
    canvas.setSize({sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
    sw::GameObject& note = runtime.createObject("note");
    for (const Item& item : c.items) {
        sw::GameObject& object = runtime.createObject("item", &canvas);
        object.setPosition({360, item.y, 0});
        object.setSize({200, item.height});
        if (item.kind == Kind::Title) {
            object.addComponent<sw::KeepClear>();
        } else {
            object.addComponent<sw::Button>().pressOnSlide = item.kind == Kind::Dot;
        }
    }
    const float centre = sw::clearBandCentre(runtime, note, 640, c.noteHeight, c.preferFoot);
    EXPECT_GE(centre, c.low);
    EXPECT_LE(centre, c.high);
    const float low = centre - c.noteHeight / 2, high = centre + c.noteHeight / 2;
    for (const Item& item : c.items) {
        const bool covered = item.y + item.height / 2 > low && item.y - item.height / 2 < high;
        if (covered) {
            EXPECT_TRUE(item.kind == Kind::Dot && c.mayCoverDots)
                << "the note at " << centre << " covers the item at " << item.y;
        }
    }
}

std::vector<Item> dotsEvery(float step) {
    std::vector<Item> dots;
    for (float y = 100; y < 1200; y += step) {
        dots.push_back({y, 60, Kind::Dot});
    }
    return dots;
}

std::vector<Item> with(std::vector<Item> items, const std::vector<Item>& more) {
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ClearBand,
    ::testing::Values(
        BandCase{"EmptyScreenFoot", {}, true, 56, 8 + 28, 8 + 28 + 0.5f, false},
        BandCase{"EmptyScreenTop", {}, false, 56, 1280 - 8 - 28 - 0.5f, 1280 - 8 - 28, false},
        BandCase{
            "ButtonsAtTheFootGoToTheTop", {{76, 76, Kind::Button}}, true, 56, 1200, 1272, false},
        BandCase{"TitleAndButtonsBetween",
                 {{76, 76, Kind::Button}, {1215, 64, Kind::Title}},
                 true,
                 56,
                 118 + 28,
                 1179 - 28,
                 false},
        // Dots down the whole screen leave no band free: a dot is covered, never a button or
        // the title.
        BandCase{"NoFreeBandCoversADotOnly",
                 with(dotsEvery(90), {{40, 60, Kind::Button}, {1240, 60, Kind::Title}}), true, 84,
                 70, 1210, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
