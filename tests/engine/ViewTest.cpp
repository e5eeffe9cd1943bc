#include <gtest/gtest.h>

#include "engine/View.h"
#include "engine/World.h"

using namespace engine;

namespace {
struct Ui {
    World w;
    Node& canvas = w.Root().AddChild("Canvas");
    Ui() { canvas.AddComponent<Canvas>(); }  // 1080x1920 into the 540x960 screen: half scale
    Node& Element(Node& parent, const char* name, Vec3 pos, Vec2 size) {
        Node& n = parent.AddChild(name);
        n.transform.localPosition = pos;
        n.AddComponent<RectTransform>().size = size;
        return n;
    }
    void Tap(Vec2 p) {
        w.GetInput().PressPointer(p);
        w.Step();
        w.GetInput().ReleasePointer(p);
        w.Step();
    }
};
}  // namespace

TEST(View, CameraMapsWorldUnitsToPixelsAroundItsPosition) {
    World w;
    Node& camNode = w.Root().AddChild("Camera");
    camNode.transform.localPosition = {2, 1, -10};
    camNode.AddComponent<Camera>().orthographicSize = 8;  // 960 px / 16 units = 60 px per unit
    CameraView v = MainCameraView({540, 960});
    EXPECT_EQ(v.pixelsPerUnit, 60);
    EXPECT_EQ(v.WorldToScreen({2, 1, 0}), Vec2(270, 480));
    EXPECT_EQ(v.WorldToScreen({3, 2, 0}), Vec2(330, 420));
    EXPECT_EQ(v.ScreenToWorld({330, 420}), Vec3(3, 2, 0));
}

TEST(View, AWorldPointMapsOntoTheCanvasAndBack) {
    World w;
    w.Root().AddChild("Camera").AddComponent<Camera>();  // size 5: 96 px per unit
    Node& canvas = w.Root().AddChild("Canvas");
    auto& c = canvas.AddComponent<Canvas>();
    CanvasView view = CanvasViewOf(c, {0, 0, 540, 960});
    Vec2 screen = MainCameraView({540, 960}).WorldToScreen({1, 2, 0});  // (366, 288)
    Vec3 onCanvas = ScreenToCanvas(view, screen);
    EXPECT_EQ(onCanvas, Vec3(192, 384, 0));  // half-scale canvas: twice the pixels
    EXPECT_EQ(CanvasToScreen(view, onCanvas), screen);
}

TEST(View, UiRectsFollowCanvasScaleSafeAreaAndPivot) {
    Ui ui;
    Node& panel = ui.Element(ui.canvas, "Panel", {200, 400, 0}, {400, 200});
    panel.transform.localScale = {0.5f, 0.5f, 1};
    ui.Element(panel, "Icon", {100, 0, 0}, {40, 40}).GetComponent<RectTransform>()->pivot = {0, 1};
    std::vector<UiItem> items;
    CollectUi(ui.w.Root(), {0, 0, 540, 960}, items);
    ASSERT_EQ(items.size(), 2u);
    // Panel: centre (200, 400) ref px -> screen (370, 280), 400x200 at half size at half scale.
    EXPECT_EQ(items[0].rect, (ScreenRect{320, 255, 100, 50}));
    // Icon: centre (200 + 50, 400) ref px -> screen (395, 280); pivot top-left.
    EXPECT_EQ(items[1].rect, (ScreenRect{395, 280, 10, 10}));
    items.clear();
    CollectUi(ui.w.Root(), {0, 60, 540, 840}, items);  // a notch eats 60 px top and bottom
    EXPECT_FLOAT_EQ(items[0].rect.w, 400 * 0.5f * 840.f / 1920);
}

TEST(View, ClickGoesToTheTopmostTargetAndUpToItsButton) {
    Ui ui;
    int under = 0, over = 0;
    Node& back = ui.Element(ui.canvas, "Back", {0, 0, 0}, {400, 400});
    back.AddComponent<Image>();
    back.AddComponent<Button>().AddListener([&] { ++under; });
    Node& play = ui.Element(ui.canvas, "Play", {0, 0, 0}, {100, 100});
    play.AddComponent<Image>();
    play.AddComponent<Button>().AddListener([&] { ++over; });
    Node& caption = ui.Element(play, "Caption", {0, 0, 0}, {100, 100});
    caption.AddComponent<Label>().raycastTarget = true;

    ui.Tap({270, 480});  // caption -> its parent's button
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    ui.Tap({170, 480});  // only the back button is there
    EXPECT_EQ(under, 1);

    play.GetComponent<Button>()->interactable = false;
    ui.Tap({270, 480});  // a disabled button still covers what is under it
    EXPECT_EQ(over + under, 2);

    play.SetActive(false);
    ui.Tap({270, 480});
    EXPECT_EQ(under, 2);

    // Pressed on one button, released on another: no click.
    ui.w.GetInput().PressPointer({270, 480});
    ui.w.Step();
    ui.w.GetInput().ReleasePointer({10, 10});
    ui.w.Step();
    EXPECT_EQ(under, 2);
}

TEST(View, SpritesDrawBySortingOrderThenTreeOrderAndSkipHiddenSubtrees) {
    World w;
    auto add = [&](Node& parent, const char* name, int order) -> Node& {
        Node& n = parent.AddChild(name);
        n.AddComponent<SpriteRenderer>().sortingOrder = order;
        return n;
    };
    Node& a = add(w.Root(), "a", 5);
    add(a, "a1", 0);
    add(w.Root(), "b", 0);
    Node& hidden = add(w.Root(), "hidden", 0);
    add(hidden, "hiddenChild", 9);
    hidden.SetActive(false);
    add(w.Root(), "c", 5);
    std::vector<SpriteRenderer*> sprites;
    CollectSprites(w.Root(), sprites);
    std::vector<std::string> names;
    for (auto* s : sprites) names.push_back(s->node().name);
    EXPECT_EQ(names, (std::vector<std::string>{"a1", "b", "a", "c"}));
}

// The walks skip subtrees that hold nothing they look for; whatever way a
// canvas, picture or sprite got into the tree, they still find it.
TEST(View, CanvasesAndSpritesAreFoundHoweverTheyJoinedTheTree) {
    World w;
    Node& level = w.Root().AddChild("Level");
    for (int i = 0; i < 50; ++i) level.AddChild("Cell" + std::to_string(i));
    // A canvas built apart and moved in; one added deep in a subtree built first.
    Node& loose = w.Root().AddChild("Loose");
    Node& moved = loose.AddChild("MovedCanvas");
    moved.AddComponent<Canvas>().sortingOrder = 1;
    Node& deep = level.Child(7)->AddChild("A").AddChild("B");
    deep.AddComponent<Canvas>().sortingOrder = 2;
    moved.SetParent(level.Child(3));
    auto element = [](Node& parent, const char* name) -> Node& {
        Node& n = parent.AddChild(name);
        n.AddComponent<RectTransform>().size = {100, 100};
        n.AddComponent<Image>();
        return n;
    };
    element(moved, "InMoved");
    Node& template_ = w.Root().AddChild("Template");
    template_.AddComponent<Canvas>().sortingOrder = 3;
    element(template_, "InCopy");
    template_.SetActive(false);
    Node& copy = template_.Instantiate(level.Child(40));
    copy.SetActive(true);
    element(deep, "InDeep");
    // A sprite on a cell, and a derived picture class found as an Image.
    struct Badge : ComponentT<Badge, Image> {};
    level.Child(20)->AddComponent<SpriteRenderer>();
    Node& badge = deep.AddChild("Badge");
    badge.AddComponent<RectTransform>();
    badge.AddComponent<Badge>();

    std::vector<UiItem> items;
    CollectUi(w.Root(), {0, 0, 540, 960}, items);
    std::vector<std::string> names;
    for (const UiItem& it : items) names.push_back(it.node->name);
    EXPECT_EQ(names, (std::vector<std::string>{"InMoved", "InDeep", "Badge", "InCopy"}));
    EXPECT_NE(badge.GetComponent<Image>(), nullptr);
    EXPECT_NE(badge.GetComponent<Badge>(), nullptr);
    EXPECT_EQ(level.Child(20)->GetComponent<Image>(), nullptr);
    std::vector<SpriteRenderer*> sprites;
    CollectSprites(w.Root(), sprites);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0]->nodePtr(), level.Child(20));
}
