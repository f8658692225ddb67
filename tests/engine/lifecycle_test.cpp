// Objects, components, the frame order and scene loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/ui.h"

namespace {

using Journal = std::vector<std::string>;

// Writes every lifecycle moment, and what it does each frame, into a shared journal.
class Recorder : public sw::ComponentOf<Recorder> {
  public:
    // The tag goes in front of each entry, so several recorders can share one journal and still be
    // told apart.
    explicit Recorder(Journal* journal = nullptr, std::string tag = "r")
        : journal_(journal), tag_(std::move(tag)) {}
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    // Starts a routine and a tween so that later frames show where those phases fall. The tween
    // lasts 10 seconds, far longer than the few frames of 1/60 that the tests run, so it is still
    // writing a step in the last of them.
    void start() override {
        note("start");
        runtime().startRoutine(*this, everyPhase());
        sw::TweenOptions options;
        options.time = 10;
        runtime().tweener().valueTo(gameObject(), 0.0f, 1.0f, options,
                                    sw::weakCall(*this, &Recorder::step));
    }
    void update() override { note("update"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void step(float /*value*/) { note("tween"); }

  private:
    // Never ends by itself; it goes when its object is destroyed. The first wait comes before the
    // first note, so the frame that starts it writes nothing from here, and each later frame
    // writes one "routine" and one "endOfFrame".
    sw::Routine everyPhase() {
        while (true) {
            co_await sw::nextFrame();
            note("routine");
            co_await sw::endOfFrame();
            note("endOfFrame");
        }
    }
    // Without a journal nothing is written, so a recorder made with the defaults is silent.
    void note(const std::string& what) {
        if (journal_ != nullptr)
            journal_->push_back(tag_ + ":" + what);
    }
    Journal* journal_;
    std::string tag_;
};

TEST(Lifecycle, RunsInTheDocumentedOrderWithinAFrame) {
    sw::Runtime runtime;
    Journal journal;
    sw::GameObject& object = runtime.createObject("thing");
    // On an active object, awake and enable run inside addComponent; start is left for the next
    // frame.
    object.addComponent<Recorder>(&journal);
    EXPECT_EQ(journal, (Journal{"r:awake", "r:enable"}));

    journal.clear();
    runtime.runFrame(1.0 / 60);
    // Start runs before the first update; the tween shows its start value in the frame it was made.
    EXPECT_EQ(journal, (Journal{"r:start", "r:update", "r:tween"}));

    journal.clear();
    // The first frame without a start, so this is the steady order: update, then routines, then
    // tweens, then the end-of-frame waits.
    runtime.runFrame(1.0 / 60);
    EXPECT_EQ(journal, (Journal{"r:update", "r:routine", "r:tween", "r:endOfFrame"}));

    journal.clear();
    runtime.destroy(object);
    EXPECT_EQ(journal, Journal{}) << "destroy waits for the end of the frame";
    // The doomed object still gets a complete last frame; disable and destroy come only after its
    // end-of-frame routine has run.
    runtime.runFrame(1.0 / 60);
    EXPECT_EQ(journal, (Journal{"r:update", "r:routine", "r:tween", "r:endOfFrame", "r:disable",
                                "r:destroy"}));
    EXPECT_EQ(runtime.find("thing"), nullptr);
    // The routine loops forever, so a count of zero shows that it was removed together with its
    // object.
    EXPECT_EQ(runtime.routineCount(), 0);
}

TEST(Lifecycle, DeactivationDisablesAndReactivationEnablesWithoutAwakeningAgain) {
    sw::Runtime runtime;
    Journal journal;
    sw::GameObject& parent = runtime.createObject("parent");
    sw::GameObject& child = runtime.createObject("child", &parent);
    child.addComponent<Recorder>(&journal);
    journal.clear();
    // Only the parent is switched. The child keeps its own active flag, which is why switching the
    // parent back on is enough to enable it again.
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    parent.setActive(true);
    EXPECT_EQ(journal, (Journal{"r:disable", "r:enable"}));
}

TEST(Lifecycle, AnInactiveObjectIsNotAwakenedUntilItIsActivated) {
    sw::Runtime runtime;
    Journal journal;
    sw::GameObject& object = runtime.createObject("later");
    // Has to come before addComponent, which would otherwise awaken the recorder at once.
    object.setActive(false);
    object.addComponent<Recorder>(&journal);
    runtime.runFrame(1.0 / 60);
    EXPECT_TRUE(journal.empty());
    object.setActive(true);
    runtime.runFrame(1.0 / 60);
    // Guards the indexes below. Entry 1, the enable between awake and start, is not checked.
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0], "r:awake");
    EXPECT_EQ(journal[2], "r:start");
}

TEST(Lifecycle, QuitDisablesEveryComponentSoSavesOnDisableHappen) {
    sw::Runtime runtime;
    Journal journal;
    runtime.createObject("a").addComponent<Recorder>(&journal, "a");
    runtime.createObject("b").addComponent<Recorder>(&journal, "b");
    journal.clear();
    // Works at once, with no frame run, and in the order the objects were created. The exact match
    // also shows that quit itself writes no destroy entry.
    runtime.quit();
    EXPECT_EQ(journal, (Journal{"a:disable", "b:disable"}));
}

TEST(Objects, LookupFindsActiveObjectsOnlyByExactName) {
    sw::Runtime runtime;
    sw::GameObject& root = runtime.createObject("root");
    sw::GameObject& hidden = runtime.createObject("node_1", &root);
    hidden.setActive(false);
    // A longer name with the same beginning: a lookup that matched prefixes would return this one
    // for "node_1" while the real one is hidden.
    runtime.createObject("node_10", &root);
    EXPECT_EQ(runtime.find("node_1"), nullptr) << "an inactive object is not found";
    // Two siblings now share the name. The hidden one comes first, and the lookup must pass over
    // it to reach the active one.
    sw::GameObject& shown = runtime.createObject("node_1", &root);
    EXPECT_EQ(runtime.find("node_1"), &shown);
    // This object's own flag is on; only its parent keeps it from being found.
    sw::GameObject& underHidden = runtime.createObject("deep", &hidden);
    (void)underHidden;
    EXPECT_EQ(runtime.find("deep"), nullptr) << "children of an inactive object are not found";
    EXPECT_EQ(runtime.find("node_"), nullptr);
}

TEST(Objects, CloneIsADeepCopyNamedWithCloneAndItsComponentsAreItsOwn) {
    sw::Runtime runtime;
    sw::GameObject& holder = runtime.createObject("holder");
    sw::GameObject& original = runtime.createObject("nodeOri", &holder);
    original.setLocalPosition({5, 6, 0});
    original.addComponent<sw::Image>().color = {1, 0, 0, 1};
    sw::GameObject& label = runtime.createObject("lb_tip", &original);
    label.addComponent<sw::Text>().text = "1";
    int pressedOn = 0;
    std::string pressedName;
    // The listener learns which object was pressed from its parameter, not from a capture. Both
    // buttons therefore add to the same counter, yet the copy can report its own name.
    original.addComponent<sw::Button>().addListener([&](sw::GameObject& self) {
        ++pressedOn;
        pressedName = self.name();
    });

    sw::GameObject& copy = runtime.instantiate(original, nullptr);
    EXPECT_EQ(copy.name(), "nodeOri(Clone)");
    EXPECT_EQ(copy.parent(), &holder) << "without a parent the copy goes beside the original";
    EXPECT_FLOAT_EQ(copy.localPosition().x, 5);
    ASSERT_NE(copy.child("lb_tip"), nullptr);
    EXPECT_EQ(copy.child("lb_tip")->getComponent<sw::Text>()->text, "1");

    // Recolouring the copy must leave the original red, which shows that the two do not share an
    // Image.
    copy.getComponent<sw::Image>()->color = {0, 1, 0, 1};
    EXPECT_EQ(original.getComponent<sw::Image>()->color, (sw::Color{1, 0, 0, 1}));
    copy.getComponent<sw::Button>()->press();
    EXPECT_EQ(pressedOn, 1);
    EXPECT_EQ(pressedName, "nodeOri(Clone)") << "a copied button reports its own object";

    sw::GameObject& other = runtime.createObject("other");
    sw::GameObject& underOther = runtime.instantiate(original, &other);
    EXPECT_EQ(underOther.parent(), &other);
}

TEST(Objects, WeakReferenceReadsNoneOnceItsObjectIsGone) {
    sw::Runtime runtime;
    sw::GameObject& object = runtime.createObject("gone");
    sw::Image& image = object.addComponent<sw::Image>();
    sw::Weak<sw::GameObject> toObject(&object);
    sw::Weak<sw::Image> toImage(&image);
    EXPECT_TRUE(toObject);
    // Takes effect without a frame, unlike destroy. From here on the plain references object and
    // image must not be used; only the weak ones may still be asked.
    runtime.destroyNow(object);
    EXPECT_FALSE(toObject);
    EXPECT_EQ(toImage.get(), nullptr);
}

TEST(Objects, SiblingOrderAndMoveToFirst) {
    sw::Runtime runtime;
    sw::GameObject& parent = runtime.createObject("panel");
    runtime.createObject("a", &parent);
    runtime.createObject("b", &parent);
    sw::GameObject& c = runtime.createObject("c", &parent);
    // The others keep their order behind it: a, b, c becomes c, a, b.
    c.setAsFirstSibling();
    std::vector<std::string> order;
    for (const auto& child : parent.children())
        order.push_back(child->name());
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(c.siblingIndex(), 0);
}

TEST(Objects, WorldPositionFollowsParentsMoveScaleAndTurn) {
    sw::Runtime runtime;
    sw::GameObject& parent = runtime.createObject("parent");
    parent.setLocalPosition({100, 200, 0});
    parent.setLocalScale({2, 2});
    parent.setLocalRotation(90);
    sw::GameObject& child = runtime.createObject("child", &parent);
    child.setLocalPosition({10, 0, 0});
    // Scale comes first, then turn, then move: (10, 0) doubled is (20, 0), turned by 90 degrees is
    // (0, 20), and from (100, 200) that gives (100, 220).
    const sw::Vec3 world = child.position();
    EXPECT_NEAR(world.x, 100, 1e-3);
    EXPECT_NEAR(world.y, 220, 1e-3);
    // Takes a world position, so the parent's transform has to be undone: (-100, -200) from the
    // parent, turned back to (-200, 100) and halved, is a local position of (-100, 50).
    child.setPosition({0, 0, 0});
    EXPECT_NEAR(child.position().x, 0, 1e-3);
    EXPECT_NEAR(child.position().y, 0, 1e-3);
    // Re-parenting keeps the world position.
    sw::GameObject& other = runtime.createObject("other");
    other.setLocalPosition({-50, 30, 0});
    // The new parent is neither turned nor scaled, so staying at the world origin means a local
    // position of (50, -30).
    child.setParent(&other);
    EXPECT_NEAR(child.position().x, 0, 1e-3);
    EXPECT_NEAR(child.position().y, 0, 1e-3);
}

TEST(Scenes, LoadKeepsPersistentObjectsAndDropsTheRest) {
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    runtime.registerScene("One", [](sw::Runtime& r) {
        r.createObject("scenery");
        r.markPersistent(r.createObject("keeper"));
    });
    runtime.registerScene("Two", [](sw::Runtime& r) { r.createObject("other"); });
    runtime.loadSceneNow("One");
    // Taken before the load, so it stays set only if this very object survives; a new keeper made
    // under the same name would leave it empty.
    sw::Weak<sw::GameObject> keeper(runtime.find("keeper"));
    runtime.loadScene("Two");
    EXPECT_NE(runtime.find("scenery"), nullptr)
        << "a requested load waits for the end of the frame";
    runtime.runFrame(1.0 / 60);
    EXPECT_EQ(runtime.sceneName(), "Two");
    EXPECT_EQ(runtime.find("scenery"), nullptr);
    EXPECT_NE(runtime.find("other"), nullptr);
    EXPECT_TRUE(keeper) << "the persistent object is the same object, not a copy";
}

TEST(Scenes, AnUnknownSceneIsAnErrorAndLoadsNothing) {
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    // Lets the test read the error back from the log below.
    runtime.log().setCapture(true);
    runtime.registerScene("Home", [](sw::Runtime& r) { r.createObject("home"); });
    runtime.loadSceneNow("Home");
    runtime.loadScene("Nowhere");
    // The requested load is tried at the end of this frame. The unknown name must be noticed
    // before the current scene is dropped, or "home" would be gone.
    runtime.runFrame(1.0 / 60);
    EXPECT_EQ(runtime.sceneName(), "Home");
    EXPECT_NE(runtime.find("home"), nullptr);
    // Guards back(), which needs at least one entry.
    ASSERT_FALSE(runtime.log().captured().empty());
    EXPECT_EQ(runtime.log().captured().back().level, sw::LogLevel::Error);
}

TEST(Scenes, ObjectsOfASceneAwakeOnlyOnceAllOfThemExist) {
    sw::Runtime runtime;
    std::string seen;
    // Looks in awake for an object that the scene creates after this one. If awake ran inside
    // addComponent, as it does outside a load, the answer would be "missing".
    struct Finder : sw::ComponentOf<Finder> {
        std::string* seen = nullptr;
        void awake() override {
            sw::GameObject* later = runtime().find("later");
            *seen = later ? "found" : "missing";
        }
    };
    runtime.registerScene("S", [&](sw::Runtime& r) {
        // The pointer is set after addComponent returns. That works only because awakening waits
        // until the scene's setup function is done; an earlier awake would write through null.
        r.createObject("first").addComponent<Finder>().seen = &seen;
        r.createObject("later");
    });
    runtime.loadSceneNow("S");
    EXPECT_EQ(seen, "found");
}

TEST(Singletons, EachRuntimeStartsFromNothing) {
    struct Counter {
        int value = 0;
    };
    {
        // The block ends this runtime, and its Counter with it, before the next one is made.
        sw::Runtime runtime;
        runtime.singleton<Counter>().value = 5;
        // While this runtime lives it is the current one, so both ways lead to the same Counter.
        EXPECT_EQ(sw::Runtime::current().singleton<Counter>().value, 5);
    }
    sw::Runtime fresh;
    // The same type asked of a new runtime gives a newly made Counter at 0, not the 5 left before,
    // so tests cannot affect each other through singletons.
    EXPECT_EQ(fresh.singleton<Counter>().value, 0);
}

}  // namespace
