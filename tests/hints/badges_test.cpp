// The step badges on every shipped board. After the first hint each sits beside its dot, inside
// the board's part of the screen, off every dot, off its own dot's bars and off the other badges;
// with the whole answer revealed (a dot may then carry up to seven numbers) they still stay
// inside the board's part of the screen and near their dots.
#include <cmath>
#include <string>
#include <vector>

#include "tests/hints/hints_fixture.h"

namespace {

struct Box {
    float left, bottom, right, top;
};

float distanceToBox(float x, float y, const Box& box) {
    const float dx = std::max({box.left - x, 0.0f, x - box.right});
    const float dy = std::max({box.bottom - y, 0.0f, y - box.top});
    return std::hypot(dx, dy);
}

// Whether the segment, widened by `radius`, reaches into the box (checked at small steps).
bool segmentTouches(float ax, float ay, float bx, float by, float radius, const Box& box) {
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        if (distanceToBox(ax + (bx - ax) * t, ay + (by - ay) * t, box) < radius) {
            return true;
        }
    }
    return false;
}

using Game = hints_testing::HintsFixture;

int barsAt(const MainScript& main, int node) {
    int count = 0;
    for (std::size_t p = 0; p + 1 < main.lvLinkData.size(); ++p) {
        count += main.lvLinkData[p] == std::to_string(node) ? 1 : 0;
    }
    return count;
}

void checkBadges(Game& game, const MainScript& main, bool strict) {
    constexpr float kDot = 30, kBar = 6;
    std::vector<sw::Vec3> dots;
    for (int i = 1; game.node(i) != nullptr; ++i) {
        dots.push_back(game.node(i)->position());
    }
    std::vector<Box> badges;
    std::vector<int> owners;
    for (int i = 1; i <= static_cast<int>(dots.size()); ++i) {
        const sw::GameObject* badge = game.node(i)->child("lb_tip");
        if (!badge->activeSelf()) {
            continue;
        }
        const sw::Vec3 at = badge->position();
        const sw::Vec2 size = badge->size();
        badges.push_back(
            {at.x - size.x / 2, at.y - size.y / 2, at.x + size.x / 2, at.y + size.y / 2});
        owners.push_back(i);
    }
    for (std::size_t b = 0; b < badges.size(); ++b) {
        const Box& box = badges[b];
        const int own = owners[b];
        SCOPED_TRACE("badge of node " + std::to_string(own) + " \"" +
                     game.node(own)->child("lb_tip")->getComponent<sw::Text>()->text + "\"");
        EXPECT_TRUE(box.left >= 0 && box.right <= 720 && box.bottom >= 110 && box.top <= 1180);
        const sw::Vec3 home = dots[own - 1];
        EXPECT_LE(distanceToBox(home.x, home.y, box), kDot + 33) << "too far from its dot";
        if (!strict) {
            continue;
        }
        for (std::size_t d = 0; d < dots.size(); ++d) {
            EXPECT_GE(distanceToBox(dots[d].x, dots[d].y, box), kDot) << "covers node " << d + 1;
        }
        for (std::size_t p = 0; p + 1 < main.lvLinkData.size(); p += 2) {
            const int a = std::stoi(main.lvLinkData[p]);
            const int c = std::stoi(main.lvLinkData[p + 1]);
            // Around a hub of more than eight bars no wedge is wide enough for a badge.
            if ((a != own && c != own) || barsAt(main, own) > 8) {
                continue;
            }
            EXPECT_FALSE(segmentTouches(dots[a - 1].x, dots[a - 1].y, dots[c - 1].x, dots[c - 1].y,
                                        kBar, box))
                << "covers its own bar " << a << "-" << c;
        }
        for (std::size_t other = 0; other < b; ++other) {
            const Box& o = badges[other];
            EXPECT_FALSE(o.left < box.right && box.left < o.right && o.bottom < box.top &&
                         box.bottom < o.top)
                << "overlaps the badge of node " << owners[other];
        }
    }
}

TEST_F(Game, StepBadgesSitBesideTheirDotsOnEveryShippedBoard) {
    Game& game = *this;
    game.runtime().files().setAssetsPath(testing_support::PlayFixture::assetsDir());
    game.saveHints(1000);
    game.open(0);
    for (int level = 0; level < GameData::totalLevel; ++level) {
        SCOPED_TRACE("level index " + std::to_string(level));
        GameData::getInstance().cLevel = level;
        game.runtime().loadSceneNow("Game");
        game.frames(1);
        const MainScript& main = game.main();
        game.tipPanel().showTip();
        game.frames(1);
        checkBadges(game, main, true);
        while (!game.tipPanel().wholeAnswerShown()) {
            game.tipPanel().showTip();
            game.frames(1);
        }
        checkBadges(game, main, false);
    }
}

}  // namespace
