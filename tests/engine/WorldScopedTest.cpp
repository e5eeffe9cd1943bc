// A manager's one Instance belongs to its world: a world made inside another
// starts without it and, when it ends, the outer world has its own back.
#include <gtest/gtest.h>

#include <functional>

#include "engine/World.h"

namespace {

// Takes the slot in Awake only when it is empty, so the first one in a world keeps it. The
// destructor clears the slot only if it holds this very object, so the end of a second manager
// leaves the first in place.
struct Manager : engine::ComponentT<Manager> {
    static Manager* Instance;
    void Awake() override {
        if (!Instance) Instance = this;
    }
    ~Manager() override {
        if (Instance == this) Instance = nullptr;
    }
};
Manager* Manager::Instance = nullptr;

std::function<int()> hook;  // a table of hooks, as the layers keep them
// Registers the hook so that each world has its own value of it. The variable is there to make the
// call run during static initialisation, before the tests; it must stay below the hook, as globals
// in one file are initialised in order.
const bool hookScoped = engine::ScopeToWorld(hook);

TEST(WorldScoped, AWorldInsideAnotherHasItsOwnManagersAndGivesTheOuterOnesBack) {
    engine::World outer;
    Manager& mine = outer.Root().AddChild("Manager").AddComponent<Manager>();
    hook = [] { return 1; };
    ASSERT_EQ(Manager::Instance, &mine);
    {
        engine::World inner;
        EXPECT_EQ(Manager::Instance, nullptr);
        // The outer world's hook is set aside, not shared: the inner world starts with an empty
        // one.
        EXPECT_FALSE(hook);
        Manager& theirs = inner.Root().AddChild("Manager").AddComponent<Manager>();
        hook = [] { return 2; };
        EXPECT_EQ(Manager::Instance, &theirs);
        EXPECT_EQ(engine::World::Current(), &inner);
    }
    EXPECT_EQ(Manager::Instance, &mine);
    ASSERT_TRUE(hook);
    // The end of the inner world's scope brings back the outer values, so the hook gives 1 again
    // and not 2.
    EXPECT_EQ(hook(), 1);
    EXPECT_EQ(engine::World::Current(), &outer);
}

TEST(WorldScoped, AWorldEndedBeforeTheOneMadeInsideItLeavesThatOneCurrent) {
    // Held by pointers so that the outer world can end first, an order that nested scopes would
    // not allow.
    auto outer = std::make_unique<engine::World>();
    outer->Root().AddChild("Manager").AddComponent<Manager>();
    auto inner = std::make_unique<engine::World>();
    Manager& theirs = inner->Root().AddChild("Manager").AddComponent<Manager>();
    outer.reset();
    EXPECT_EQ(engine::World::Current(), inner.get());
    EXPECT_EQ(Manager::Instance, &theirs);
    inner.reset();
    // With the outer world already gone there is nothing to return to, so both the current world
    // and the slot end up empty.
    EXPECT_EQ(engine::World::Current(), nullptr);
    EXPECT_EQ(Manager::Instance, nullptr);
}

TEST(WorldScoped, AManagerGoneWhileAnotherWorldRunsIsNotGivenBackToItsOwn) {
    engine::World outer;
    engine::Node& node = outer.Root().AddChild("Manager");
    node.AddComponent<Manager>();
    {
        engine::World inner;
        Manager& theirs = inner.Root().AddChild("Manager").AddComponent<Manager>();
        // The outer manager dies while the slot shows the inner one. The value kept for the outer
        // world must be dropped too, or the end of the inner world would bring back a pointer to a
        // destroyed manager.
        node.Destroy();
        EXPECT_EQ(Manager::Instance, &theirs) << "the inner world's own stays";
    }
    EXPECT_EQ(Manager::Instance, nullptr);
}

TEST(WorldScoped, AManagerMadeInTheOuterWorldWhileAnInnerOneRunsIsTheOuterWorlds) {
    engine::World outer;
    engine::Node& here = outer.Root().AddChild("Here");
    Manager* late = nullptr;
    {
        engine::World inner;
        Manager& theirs = inner.Root().AddChild("Manager").AddComponent<Manager>();
        // Its Awake asks its own world's slot, empty, and takes it.
        late = &here.AddChild("Manager").AddComponent<Manager>();
        EXPECT_EQ(Manager::Instance, &theirs) << "the inner world's own stays";
        EXPECT_EQ(engine::World::Current(), &inner);
        hook = [] { return 2; };
    }
    // The slot was empty when the inner world began, so this value can only come from the Awake
    // that ran in between.
    EXPECT_EQ(Manager::Instance, late) << "the outer world has the one made in it";
    EXPECT_FALSE(hook) << "the inner world's hooks went with it";
}

TEST(WorldScoped, AnOuterWorldsComponentIsMadeAmongItsOwnWorldsValues) {
    engine::World outer;
    hook = [] { return 1; };
    engine::Node& here = outer.Root().AddChild("Here");
    {
        engine::World inner;
        hook = [] { return 2; };
        struct Reader : engine::ComponentT<Reader> {
            int seen = 0;
            engine::World* world = nullptr;
            void Awake() override {
                // Runs inside AddComponent, so it records which world's values are in place at
                // that moment; 0 would mean an empty hook.
                seen = hook ? hook() : 0;
                world = engine::World::Current();
            }
        };
        Reader& r = here.AddComponent<Reader>();
        EXPECT_EQ(r.seen, 1);
        EXPECT_EQ(r.world, &outer);
        // The switch to the outer world lasts only for the making of the component; afterwards the
        // inner world and its hook are current again.
        EXPECT_EQ(engine::World::Current(), &inner);
        ASSERT_TRUE(hook);
        EXPECT_EQ(hook(), 2);
    }
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook(), 1);
}

// A component counts its frames and its routine's.
struct Counter : engine::ComponentT<Counter> {
    int updates = 0, routineSteps = 0;
    void Update(float) override { ++updates; }
    // Never returns by itself. It counts once when started and once for each frame its world
    // steps.
    engine::Routine CountIE() {
        for (;;) {
            ++routineSteps;
            co_await engine::WaitNextFrame{};
        }
    }
};

TEST(WorldScoped, AComponentBelongsToItsNodesWorldWhicheverIsCurrent) {
    engine::World outer;
    engine::Node& here = outer.Root().AddChild("Here");
    Counter& early = here.AddChild("Early").AddComponent<Counter>();
    Counter* late = nullptr;
    {
        engine::World inner;
        // Taken as a baseline, so that any component wrongly listed in the inner world would
        // change it.
        const size_t innerComponents = inner.ComponentCount();
        // Made, started and ended in the outer game while the inner one is current.
        late = &here.AddChild("Late").AddComponent<Counter>();
        EXPECT_EQ(late->OwningWorld(), &outer);
        late->StartCoroutine(late->CountIE());
        inner.StepFrames(3);
        EXPECT_EQ(late->updates, 0) << "the inner game's frames run only its own components";
        // The one step is the first run inside StartCoroutine; the inner world's three frames add
        // none.
        EXPECT_EQ(late->routineSteps, 1) << "the routine runs in the outer game's frames";
        EXPECT_EQ(inner.ComponentCount(), innerComponents);
        const size_t outerComponents = outer.ComponentCount();
        early.node().Destroy();
        EXPECT_EQ(outer.ComponentCount(), outerComponents - 1) << "it left the outer game's lists";
        EXPECT_EQ(inner.ComponentCount(), innerComponents);
    }
    // The outer game's frames run what it has, and nothing that is gone.
    outer.StepFrames(2);
    EXPECT_EQ(late->updates, 2);
    // The first run plus two outer frames.
    EXPECT_EQ(late->routineSteps, 3);
}

// Reads the hook each frame, and which world is current then.
struct HookReader : engine::ComponentT<HookReader> {
    // Stays 0 if no frame has run or the hook was empty, so a 1 proves that the outer hook was in
    // place.
    int seen = 0;
    engine::World* world = nullptr;
    void Update(float) override {
        seen = hook ? hook() : 0;
        world = engine::World::Current();
    }
};

TEST(WorldScoped, AnOuterWorldSteppedWhileAnInnerOneIsCurrentRunsItsFrameAsItself) {
    engine::World outer;
    hook = [] { return 1; };
    HookReader& r = outer.Root().AddChild("Reader").AddComponent<HookReader>();
    {
        engine::World inner;
        hook = [] { return 2; };
        // The outer world makes itself current for the length of its step and then hands back, so
        // the reader sees 1 while the test still gets 2 afterwards.
        outer.StepFrames(1);
        EXPECT_EQ(r.seen, 1);
        EXPECT_EQ(r.world, &outer);
        EXPECT_EQ(engine::World::Current(), &inner);
        ASSERT_TRUE(hook);
        EXPECT_EQ(hook(), 2);
    }
    ASSERT_TRUE(hook);
    EXPECT_EQ(hook(), 1);
}

TEST(WorldScoped, AComponentOnALooseNodeOutlivesItsWorldSafely) {
    // This node is in no world's tree, so the end of the world does not destroy it. Its component
    // still belongs to the world that was current when it was added.
    auto loose = std::make_unique<engine::Node>("Loose");
    {
        engine::World world;
        Counter& c = loose->AddComponent<Counter>();
        EXPECT_EQ(c.OwningWorld(), &world);
    }
    // A world that ends clears the link in a component that outlives it, so that the component's
    // later destruction has no world to go to.
    EXPECT_EQ(loose->GetComponent<Counter>()->OwningWorld(), nullptr);
    loose.reset();  // reaches no world that is gone
}

}  // namespace
