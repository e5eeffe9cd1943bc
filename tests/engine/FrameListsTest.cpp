// The frame loop visits only components that may start and components with
// an Update of their own; what they see is as if every component were asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Components.h"
#include "engine/World.h"

using namespace engine;

namespace {

std::vector<std::string>* g_trace = nullptr;

struct Logger : ComponentT<Logger> {
    std::string tag;
    std::function<void()> onStart, onUpdate;
    void Start() override {
        g_trace->push_back("start " + tag);
        if (onStart) onStart();
    }
    void Update(float) override {
        g_trace->push_back("update " + tag);
        if (onUpdate) onUpdate();
    }
};

// Only starts: it has no Update of its own.
struct Starter : ComponentT<Starter> {
    std::string tag;
    void Start() override { g_trace->push_back("start " + tag); }
};

// An Update that comes from an intermediate base class.
struct BaseWithUpdate : ComponentT<BaseWithUpdate> {
    void Update(float) override { g_trace->push_back("base update"); }
};
struct Derived : ComponentT<Derived, BaseWithUpdate> {};

struct Frame : ::testing::Test {
    World w;
    std::vector<std::string> trace;
    void SetUp() override { g_trace = &trace; }
    void TearDown() override { g_trace = nullptr; }
    Logger& Add(Node& parent, const std::string& tag) {
        auto& l = parent.AddChild(tag).AddComponent<Logger>();
        l.tag = tag;
        return l;
    }
    std::vector<std::string> Step() {
        trace.clear();
        w.Step();
        return trace;
    }
};

TEST_F(Frame, ASubtreeHiddenByAParentStartsWhenTheParentIsShown) {
    Node& parent = w.Root().AddChild("parent");
    parent.SetActive(false);
    Add(parent, "child");
    Node& hiddenItself = parent.AddChild("hidden itself");
    hiddenItself.SetActive(false);
    Add(hiddenItself, "grandchild");
    EXPECT_TRUE(Step().empty());
    parent.SetActive(true);
    EXPECT_EQ(Step(), (std::vector<std::string>{"start child", "update child"}));
    hiddenItself.SetActive(true);
    EXPECT_EQ(Step(), (std::vector<std::string>{"start grandchild", "update child", "update grandchild"}));
}

TEST_F(Frame, ASubtreeMadeAsideStartsOnceItHasAPlaceAndMovedUnderAShownNode) {
    Node& shelf = w.Root().AddChild("shelf");
    shelf.SetActive(false);
    Node& item = shelf.AddChild("item");
    item.AddComponent<Starter>().tag = "item";
    EXPECT_TRUE(Step().empty());
    item.SetParent(&w.Root());
    EXPECT_EQ(Step(), (std::vector<std::string>{"start item"}));

    auto loose = std::make_unique<Node>("loose");
    Node& placed = w.Root().AddChild(std::move(loose));
    placed.AddComponent<Starter>().tag = "loose";
    EXPECT_EQ(Step(), (std::vector<std::string>{"start loose"}));
}

TEST_F(Frame, ADisabledComponentStartsWhenEnabledAndAnInheritedUpdateIsCalled) {
    auto& l = Add(w.Root(), "l");
    l.enabled = false;
    w.Root().AddChild("d").AddComponent<Derived>();
    EXPECT_EQ(Step(), (std::vector<std::string>{"base update"}));
    l.enabled = true;
    EXPECT_EQ(Step(), (std::vector<std::string>{"start l", "update l", "base update"}));
}

TEST_F(Frame, ComponentsDestroyedOrAddedDuringAFrameAreHandledLikeBefore) {
    auto& a = Add(w.Root(), "a");
    Add(w.Root(), "b");
    Step();
    a.onStart = nullptr;
    // Destroyed while waiting to start: never started, never updated.
    auto& c = Add(w.Root(), "c");
    c.node().Destroy();
    auto& d = Add(w.Root(), "d");
    d.onStart = [&] { Add(w.Root(), "e"); };  // added during the start pass: starts in it
    EXPECT_EQ(Step(), (std::vector<std::string>{"start d", "start e", "update a", "update b", "update d", "update e"}));
    a.node().Destroy();
    EXPECT_EQ(Step(), (std::vector<std::string>{"update b", "update d", "update e"}));
}

TEST_F(Frame, ShowingOrHidingDuringAnUpdateActsOnLaterComponentsInTheSameFrame) {
    auto& a = Add(w.Root(), "a");
    auto& b = Add(w.Root(), "b");
    auto& c = Add(w.Root(), "c");
    auto& d = Add(w.Root(), "d");
    Step();
    // a hides c and shows d again; d comes after a, so it is updated at once.
    d.node().SetActive(false);
    a.onUpdate = [&] {
        c.node().SetActive(false);
        d.node().SetActive(true);
    };
    EXPECT_EQ(Step(), (std::vector<std::string>{"update a", "update b", "update d"}));
    // c, shown by d, comes before d: its Update waits for the next frame.
    a.onUpdate = nullptr;
    d.onUpdate = [&] { c.node().SetActive(true); };
    EXPECT_EQ(Step(), (std::vector<std::string>{"update a", "update b", "update d"}));
    d.onUpdate = nullptr;
    // b destroyed by a while the frame runs: never called.
    a.onUpdate = [&] { b.node().Destroy(); };
    EXPECT_EQ(Step(), (std::vector<std::string>{"update a", "update c", "update d"}));
    a.onUpdate = nullptr;
    // Hidden by a parent, shown again under another: updated in its old place.
    Node& shelf = w.Root().AddChild("shelf");
    shelf.SetActive(false);
    c.node().SetParent(&shelf);
    EXPECT_EQ(Step(), (std::vector<std::string>{"update a", "update d"}));
    c.node().SetParent(&w.Root());
    EXPECT_EQ(Step(), (std::vector<std::string>{"update a", "update c", "update d"}));
}

}  // namespace

// A mirror (a caption's shadow) shows what any Update of the frame wrote to
// its source, whatever their order; hidden, it waits; a copy keeps its source.
TEST_F(Frame, ALabelMirrorShowsWhatTheFramesUpdatesWroteAndWaitsWhileHidden) {
    Label& source = w.Root().AddChild("Caption").AddComponent<Label>();
    source.text = "PLAY";
    Node& shadowNode = w.Root().AddChild("Shadow");
    Label& shadow = shadowNode.AddComponent<Label>();
    shadowNode.AddComponent<LabelMirror>().source = &source;
    auto& writer = Add(w.Root(), "writer");  // updates after the mirror was made
    int n = 0;
    writer.onUpdate = [&] { source.text = std::to_string(++n); };
    Step();
    EXPECT_EQ(shadow.text, "1");
    source.translate = false;
    Step();
    EXPECT_EQ(shadow.text, "2");
    EXPECT_FALSE(shadow.translate);
    shadowNode.SetActive(false);
    Step();
    EXPECT_EQ(shadow.text, "2");
    shadowNode.SetActive(true);
    Step();
    EXPECT_EQ(shadow.text, "4");
    Node& copy = shadowNode.Instantiate(&w.Root());
    Step();
    EXPECT_EQ(copy.GetComponent<Label>()->text, "5");
    EXPECT_EQ(shadow.text, "5");
}
