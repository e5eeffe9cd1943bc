/*
 * Checks the SDL backend by comparing pixels it draws and by pushing synthetic SDL events into its
 * queue. The in-process tests build a Screen, add nodes to its World, call Frame to step and read
 * the picture back, and then look at single pixels or count them inside a rectangle. Input takes a
 * fixed order: push the event, call PumpEvents, then step the world so that components react. The
 * screenshot tests run the built program through the shell instead and judge it by its exit status
 * and the files it leaves in a temporary folder.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "core/LevelFile.h"
#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/sdl/SdlBackend.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
// Lets gtest print a failed colour comparison as numbers. It has to live in the same namespace as
// Rgb, since gtest finds it through the argument's type.
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }
// Equals the camera background set in Screen, so a pixel of this colour means nothing was drawn
// there. Change both together.
constexpr Rgb kBackground{10, 20, 30};

// Owns a scratch folder for one test. The process id keeps two runs of the test binary apart and
// the tag keeps the tests of one run apart; the constructor empties a folder left behind under the
// same name.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& tag) {
        path = fs::temp_directory_path() / ("wriggle-sdl-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // Also runs when an ASSERT ends the test early, because ASSERT is a plain return from the test
    // body.
    ~TempDir() { fs::remove_all(path); }
};

// A hidden window on SDL's dummy drivers: no display, same pixels everywhere.
struct Screen {
    World world;
    // Built with a reference to world, so it has to go before world does; the destructor resets it
    // explicitly.
    std::unique_ptr<sdl::Backend> backend;
    // The last picture, row by row with w pixels per row. It is empty until the first Frame call.
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    explicit Screen(const fs::path& assets = WRIGGLE_ASSETS, bool sound = false) {
        // The last argument 0 keeps a value that is already in the environment, so a run can be
        // pointed at a real driver from outside. The variables must be set before the backend is
        // created, because SDL looks at them when it starts its subsystems.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        world.GetAssets().SetRoot(assets);
        sdl::Options o;
        o.hidden = true;
        o.sound = sound;
        backend = std::make_unique<sdl::Backend>(world, o);
        Node& cam = world.Root().AddChild("Camera");  // size 5 at the origin: 96 px per unit
        cam.AddComponent<Camera>().background = {10, 20, 30, 255};
    }
    ~Screen() { backend.reset(); }
    // Advances the world by one step, then copies the picture out. The ASSERT leaves only this
    // helper: after a failed read the calling test carries on with whatever pixels held before.
    void Frame() {
        world.Step();
        ASSERT_TRUE(backend->ReadPixels(pixels, w, h));
    }
    // Drops the fraction and indexes row times width plus column: (270, 480) in a 540 wide picture
    // is 480 * 540 + 270 = 259470. There is no bounds check, so the point must lie inside w by h.
    // The top byte, alpha, is left out of the result.
    Rgb At(float sx, float sy) const {
        uint32_t p = pixels[size_t(int(sy)) * size_t(w) + size_t(int(sx))];
        return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
    }
    // Holds only for the default 540x960 window and the untouched camera. The centre is pixel
    // (270, 480) and y is subtracted because rows grow downwards: world (-1, 3) is pixel (174,
    // 192). Tests that resize the window or move the camera use At instead.
    Rgb AtWorld(float x, float y) const { return At(270 + x * 96, 480 - y * 96); }
    // Adds a node with a coloured rectangle, under the root when no parent is given. The returned
    // component lets a test add a picture, a mask rule or a flip afterwards.
    SpriteRenderer& Sprite(const char* name, Vec3 pos, Vec2 size, Color c, int order = 0, Node* parent = nullptr) {
        Node& n = (parent ? *parent : world.Root()).AddChild(name);
        n.transform.localPosition = pos;
        auto& s = n.AddComponent<SpriteRenderer>();
        s.size = size;
        s.color = c;
        s.sortingOrder = order;
        return s;
    }
    // Counts over a half-open rectangle, so neighbouring rectangles share no pixel; each match
    // adds 1 through the bool. The predicate is a plain function pointer, which a lambda converts
    // to only if it captures nothing.
    int CountPixels(float x0, float y0, float x1, float y1, bool (*pred)(Rgb)) const {
        int n = 0;
        for (int y = int(y0); y < int(y1); ++y)
            for (int x = int(x0); x < int(x1); ++x) n += pred(At(float(x), float(y)));
        return n;
    }
};
constexpr Color kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kYellow{255, 255, 0, 255};
}  // namespace

TEST(SdlDraw, SpritesBySortingOrderWithTintHiddenSubtreesAndMasks) {
    Screen s;
    ASSERT_TRUE(s.backend->Ok()) << s.backend->Error();
    s.Sprite("under", {0, 0, 0}, {2, 2}, kRed, 0);
    // Blue covers -0.5 to 0.5 and red -1 to 1, so x = 0 tests the order and x = 0.75 meets red
    // alone.
    auto& over = s.Sprite("over", {0, 0, 0}, {1, 1}, kBlue, 1);
    // The ghost itself stays active and has the highest order of all; it must vanish because its
    // parent is inactive.
    Node& hidden = s.world.Root().AddChild("hidden");
    s.Sprite("ghost", {0, -1.5f, 0}, {1, 1}, kYellow, 5, &hidden);
    hidden.SetActive(false);
    // Masks: visible inside only on the left, visible outside only on the right.
    auto& inside = s.Sprite("inside", {0, 3, 0}, {4, 1}, kGreen);
    inside.maskInteraction = MaskInteraction::VisibleInsideMask;
    auto& outside = s.Sprite("outside", {0, -3, 0}, {4, 1}, kYellow);
    outside.maskInteraction = MaskInteraction::VisibleOutsideMask;
    // Both strips span x from -2 to 2 and each mask covers x from -2 to 0, so x = -1 lies under a
    // mask and x = 1 beside it. The masks span y from 2 to 4 and from -4 to -2, clear of the
    // sprites in the middle.
    for (float y : {3.f, -3.f}) {
        Node& m = s.world.Root().AddChild("mask");
        m.transform.localPosition = {-1, y, 0};
        m.AddComponent<SpriteMask>().size = {2, 2};
    }
    s.Frame();
    EXPECT_EQ(s.AtWorld(0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(s.AtWorld(0.75f, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(s.AtWorld(0, -1.5f), kBackground);
    EXPECT_EQ(s.AtWorld(-1, 3), (Rgb{0, 255, 0}));
    EXPECT_EQ(s.AtWorld(1, 3), kBackground);
    EXPECT_EQ(s.AtWorld(-1, -3), kBackground);
    EXPECT_EQ(s.AtWorld(1, -3), (Rgb{255, 255, 0}));

    // With order -1 the blue square falls behind the opaque red one, so its half transparency must
    // not show at the centre.
    over.sortingOrder = -1;
    over.color = {0, 0, 255, 128};
    hidden.SetActive(true);
    s.Frame();
    EXPECT_EQ(s.AtWorld(0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(s.AtWorld(0, -1.5f), (Rgb{255, 255, 0}));
}

TEST(SdlDraw, ParticlesDrawBetweenSpritesByTheirSortingOrder) {
    Screen s;
    s.Sprite("below", {0, 0, 0}, {2, 2}, kBlue, 0);
    s.Sprite("above", {1, 0, 0}, {1, 1}, kGreen, 5);
    Node& boom = s.world.Root().AddChild("boom");
    auto& ps = boom.AddComponent<ParticleSystem>();
    // Speed 0 holds the particle at the origin, and size 2.5 makes it wider than the blue sprite.
    // The long life keeps the fade after one step small enough for the limits of 250 and 5 below.
    ps.speedMin = ps.speedMax = 0;
    ps.sizeMin = ps.sizeMax = 2.5f;
    ps.lifeMin = ps.lifeMax = 10;
    ps.color = kRed;
    ps.sortingOrder = 3;
    ps.Emit(1);
    s.Frame();
    // x = -0.5 lies on the blue sprite and clear of the green one, which starts at x = 0.5.
    Rgb c = s.AtWorld(-0.5f, 0);
    EXPECT_GE(c.r, 250) << c << ": the particle (just begun to fade) covers the lower sprite";
    EXPECT_LE(c.b, 5) << c;
    EXPECT_EQ(s.AtWorld(1, 0), (Rgb{0, 255, 0})) << "the higher sprite covers the particle";
}

// The window is twice as wide as the 540x960 game, so the game takes x from 270 to 810 and the
// window centre (540, 480) is game pixel (270, 480).
TEST(SdlDraw, AWiderWindowLetterboxesTheGameAndMapsThePointerIntoIt) {
    Screen s;
    s.backend->SetWindowSize(1080, 960);
    EXPECT_EQ(s.world.GetPlatform().ScreenSize(), Vec2(540, 960));
    s.Sprite("centre", {0, 0, 0}, {1, 1}, kRed);
    Node& canvas = s.world.Root().AddChild("Canvas");
    canvas.AddComponent<Canvas>();
    Node& b = canvas.AddChild("Button");
    b.AddComponent<RectTransform>().size = {100, 100};
    // Alpha 0 keeps the button from covering the red sprite whose colour is read at the same spot,
    // while it must still take the click.
    b.AddComponent<Image>().color = {0, 0, 0, 0};
    int clicks = 0;
    b.AddComponent<Button>().AddListener([&] { ++clicks; });
    s.Frame();
    ASSERT_EQ(s.w, 1080);
    EXPECT_EQ(s.At(540, 480), (Rgb{255, 0, 0}));
    EXPECT_EQ(s.At(100, 480), kBackground) << "the scene's sky, not black bars, beside the game";
    // This point is inside the game area but clear of the 96 px sprite, where the camera
    // background shows.
    EXPECT_EQ(s.At(300, 100), kBackground);
    // Press and release are pumped and stepped separately, so the world sees them in two different
    // steps.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 540;
        e.button.y = 480;
        SDL_PushEvent(&e);
        s.backend->PumpEvents();
        s.world.Step();
    }
    EXPECT_EQ(clicks, 1);
}

TEST(SdlDraw, TheBackdropFillsTheWindowBesideAndAboveTheLetterboxedGame) {
    TempDir assets("backdrop");
    std::ofstream(assets.path / "sky.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="16" viewBox="0 0 9 16">)"
        << R"(<rect x="0" y="0" width="9" height="16" fill="#4080c0"/></svg>)";
    // One window is wider than 9:16 and the other narrower, which puts the spare room at the sides
    // and then above and below the game.
    for (auto [w, h] : {std::pair{1200, 700}, std::pair{300, 900}}) {
        Screen s(assets.path);
        s.backend->SetWindowSize(w, h);
        // The sprite alone is too small for the window: at 1200x700 a unit is 70 px, so 6 units
        // give 420 px of the 1200. The corners can only match if the backdrop is stretched
        // further. White leaves the picture's colours as they are, and order -100 keeps it behind
        // the centre sprite.
        s.Sprite("sky", {0, 0, 0}, {6, 10.7f}, {255, 255, 255, 255}, -100).sprite = "sky.svg";
        s.Sprite("centre", {0, 0, 0}, {1, 1}, kRed);
        s.Frame();
        ASSERT_EQ(s.w, w);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
            EXPECT_EQ(s.At(float(x), float(y)), (Rgb{0x40, 0x80, 0xc0})) << w << "x" << h << " at " << x << "," << y;
        EXPECT_EQ(s.At(float(w / 2), float(h / 2)), (Rgb{255, 0, 0}));
    }
}

TEST(SdlDraw, CameraPositionAndSizeFrameTheWorld) {
    Screen s;
    // The camera that Screen added; the check guards the dereferences below.
    Camera* cam = Camera::main;
    ASSERT_NE(cam, nullptr);
    cam->orthographicSize = 10;  // 48 px per unit
    cam->node().transform.localPosition = {4, 2, -10};
    s.Sprite("cell", {5, 2, 0}, {1, 1}, kRed);
    s.Frame();
    // The cell is one unit right of the camera, so its centre is x = 270 + 48 = 318 and it spans
    // 294 to 342. The next two points, 348 and 270, fall just outside on either side.
    EXPECT_EQ(s.At(270 + 48, 480), (Rgb{255, 0, 0}));
    EXPECT_EQ(s.At(270 + 48 + 30, 480), kBackground);
    EXPECT_EQ(s.At(270, 480), kBackground);
}

TEST(SdlDraw, SvgPicturesAreRasterisedFlippedAndAMissingOneIsAPlainRectangle) {
    TempDir assets("svg");
    // Left half red, right half blue, so a mirrored picture can be told from a plain one by one
    // pixel on each side.
    std::ofstream(assets.path / "halves.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">)"
        << R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/><rect x="10" y="0" width="10" height="10" fill="#0000ff"/></svg>)";
    Screen s(assets.path);
    auto& pic = s.Sprite("pic", {0, 2, 0}, {4, 2}, {255, 255, 255, 255});
    pic.sprite = "halves.svg";
    auto& flipped = s.Sprite("flipped", {0, -2, 0}, {4, 2}, {255, 255, 255, 255});
    flipped.sprite = "halves.svg";
    flipped.flipX = true;
    Node& canvas = s.world.Root().AddChild("Canvas");
    canvas.AddComponent<Canvas>();
    Node& icon = canvas.AddChild("Icon");
    icon.transform.localPosition = {-400, 700, 0};  // screen centre (70, 130), 100 px square
    icon.AddComponent<RectTransform>().size = {200, 200};
    auto& img = icon.AddComponent<Image>();
    img.sprite = "halves.svg";
    img.preserveAspect = true;  // 2:1 picture: 100x50 in the middle of the square
    // The file does not exist, so the sprite is expected as a rectangle in its own green, with one
    // error in the log.
    auto& missing = s.Sprite("missing", {0, 0, 0}, {1, 1}, kGreen);
    missing.sprite = "nowhere.svg";
    // Starts after the setup and covers two frames: the missing picture is needed in both, yet
    // must be reported in the first only.
    LogCapture log;
    s.Frame();
    s.Frame();
    EXPECT_EQ(s.AtWorld(-1, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(s.AtWorld(1, 2), (Rgb{0, 0, 255}));
    EXPECT_EQ(s.AtWorld(-1, -2), (Rgb{0, 0, 255}));
    EXPECT_EQ(s.AtWorld(1, -2), (Rgb{255, 0, 0}));
    EXPECT_EQ(s.AtWorld(0, 0), (Rgb{0, 255, 0}));
    // The fitted picture covers x 20 to 120 and y 105 to 155, which puts x = 45 in the red half
    // and x = 95 in the blue half. The point (70, 95) is inside the 100 px square but above the
    // picture, so it must stay background.
    EXPECT_EQ(s.At(45, 130), (Rgb{255, 0, 0}));
    EXPECT_EQ(s.At(95, 130), (Rgb{0, 0, 255}));
    EXPECT_EQ(s.At(70, 95), kBackground);
    EXPECT_EQ(log.error.size(), 1u) << "a missing picture is reported once";
}

TEST(SdlDraw, LabelsDrawTextStrikeAndCoinInsideTheirRectangle) {
    Screen s;
    Node& canvas = s.world.Root().AddChild("Canvas");
    canvas.AddComponent<Canvas>();  // 1080x1920 -> half scale
    // Positions and sizes are canvas units, two to a pixel, with y upwards: y = 600 has its centre
    // at row 480 - 300 = 180, and 800x120 becomes 400x60 px.
    auto label = [&](const char* text, float y) -> Label& {
        Node& n = canvas.AddChild("Label");
        n.transform.localPosition = {0, y, 0};
        n.AddComponent<RectTransform>().size = {800, 120};
        auto& l = n.AddComponent<Label>();
        l.text = text;
        l.fontSize = 60;
        return l;
    };
    label("Hello", 600);
    // Spaces draw nothing themselves, so bright pixels in this row can only come from the strike
    // line.
    label("<s>          </s>", 0);
    label("<sprite=0>", -600);
    Label& wrapped = label("one two three four five six seven eight", 300);
    wrapped.node().GetComponent<RectTransform>()->size = {300, 400};
    s.Frame();
    auto bright = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    auto gold = [](Rgb c) { return c.r > 200 && c.g > 120 && c.b < 100; };
    // Rows (screen px): text 150..210, strike 450..510, coin 750..810, x 70..470.
    EXPECT_GT(s.CountPixels(70, 150, 470, 210, bright), 100);
    EXPECT_GT(s.CountPixels(70, 450, 470, 510, bright), 20);
    EXPECT_GT(s.CountPixels(70, 750, 470, 810, gold), 100);
    // Looks at the area above the first label and the area left of the wrapped one, where spilled
    // text would show.
    EXPECT_EQ(s.CountPixels(0, 0, 540, 140, bright) + s.CountPixels(0, 220, 190, 440, bright), 0);
    // The long text wraps into its 150x200 px box (x 195..345, y 230..430) in several lines.
    int rowsWithText = 0;
    // Counts the pixel rows that hold any text. The x range is 5 px wider than the box on both
    // sides, and the check below for stray pixels starts where it ends.
    for (int y = 230; y < 430; ++y) rowsWithText += s.CountPixels(190, float(y), 350, float(y + 1), bright) > 0;
    EXPECT_GT(rowsWithText, 60) << "more than two lines of text";
    EXPECT_EQ(s.CountPixels(0, 230, 190, 430, bright) + s.CountPixels(350, 230, 540, 430, bright), 0);
}

TEST(SdlInput, MouseAndTouchClicksReachButtonsAndArrowKeysReachTheInput) {
    Screen s;
    Node& canvas = s.world.Root().AddChild("Canvas");
    canvas.AddComponent<Canvas>();
    Node& b = canvas.AddChild("Play");
    // 200 canvas units are 100 px, so the button covers x 220 to 320 and y 430 to 530.
    b.AddComponent<RectTransform>().size = {200, 200};
    b.AddComponent<Image>();
    int clicks = 0;
    b.AddComponent<Button>().AddListener([&] { ++clicks; });

    auto push = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        // Marks the event as coming from a real mouse; SDL gives mouse events made from touches a
        // special id of their own.
        e.button.which = 0;
        e.button.x = x;
        e.button.y = y;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    };
    push(SDL_MOUSEBUTTONDOWN, 270, 480);
    ASSERT_TRUE(s.backend->PumpEvents());
    s.world.Step();
    // The release is 5 px away from the press but still on the button, which has to count as a
    // click.
    push(SDL_MOUSEBUTTONUP, 275, 485);
    ASSERT_TRUE(s.backend->PumpEvents());
    s.world.Step();
    EXPECT_EQ(clicks, 1);
    // Both events are far from the button and arrive in a single pump; the count must stay at 1.
    push(SDL_MOUSEBUTTONDOWN, 20, 20);
    push(SDL_MOUSEBUTTONUP, 20, 20);
    s.backend->PumpEvents();
    s.world.Step();
    EXPECT_EQ(clicks, 1);

    // A touch is the pointer too; a second finger meanwhile is ignored.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    };
    // Finger 7 comes first and owns the pointer. If finger 8 were followed, the pointer would end
    // at (27, 48), and its release would end the press of finger 7.
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 8, 0.05f, 0.05f);
    finger(SDL_FINGERUP, 8, 0.05f, 0.05f);
    s.backend->PumpEvents();
    s.world.Step();
    EXPECT_EQ(s.world.GetInput().PointerPosition(), Vec2(270, 480));
    // Ends at about x = 275, still on the button, so this is the second click.
    finger(SDL_FINGERUP, 7, 0.51f, 0.5f);
    s.backend->PumpEvents();
    s.world.Step();
    EXPECT_EQ(clicks, 2);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_LEFT;
    SDL_PushEvent(&key);
    s.backend->PumpEvents();
    // The pressed edge is readable between PumpEvents and the next Step; after that step only the
    // held state remains, until the key-up arrives.
    EXPECT_TRUE(s.world.GetInput().GetKeyDown(Key::Left));
    s.world.Step();
    EXPECT_TRUE(s.world.GetInput().GetKey(Key::Left));
    EXPECT_FALSE(s.world.GetInput().GetKeyDown(Key::Left));
    // The same event is used again, so the key symbol is still the left arrow.
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
    s.backend->PumpEvents();
    EXPECT_TRUE(s.world.GetInput().GetKeyUp(Key::Left));
    EXPECT_FALSE(s.world.GetInput().GetKey(Key::Left));
}

namespace {
// Writes down the pause and focus calls in the order they arrive, so one comparison checks both
// content and order.
struct Notices : ComponentT<Notices> {
    std::vector<std::string> seen;
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { seen.push_back(f ? "focus" : "blur"); }
};
}  // namespace

TEST(SdlInput, WindowAndAppEventsBecomePauseAndFocusNotices) {
    Screen s;
    auto& n = s.world.Root().AddChild("n").AddComponent<Notices>();
    s.backend->PumpEvents();  // whatever the window said on opening
    n.seen.clear();
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    };
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    window(SDL_WINDOWEVENT_MINIMIZED);
    window(SDL_WINDOWEVENT_RESTORED);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    // A second pause without a resume or a blur: going to the background is expected to give a
    // pause notice and nothing else.
    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&bg);
    s.backend->PumpEvents();
    EXPECT_EQ(n.seen, (std::vector<std::string>{"blur", "pause", "resume", "focus", "pause"}));
}

TEST(SdlAudio, SourcesPlayPauseAndStopOnTheDummyDevice) {
    TempDir assets("audio");
    {  // one second of 16-bit mono silence
        // The enclosing block closes the stream, so the file is complete on disk before the
        // backend loads it.
        std::ofstream f(assets.path / "tone.wav", std::ios::binary);
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        // Two bytes per sample give 44100 data bytes. The RIFF size counts what follows its own
        // first 8 bytes, so a 44 byte header leaves 36 to add: 44136.
        const uint32_t rate = 22050, bytes = rate * 2;
        f.write("RIFF", 4); u32(36 + bytes); f.write("WAVEfmt ", 8); u32(16); u16(1); u16(1); u32(rate);
        u32(rate * 2); u16(2); u16(16); f.write("data", 4); u32(bytes);
        std::string silence(bytes, '\0');
        f.write(silence.data(), std::streamsize(silence.size()));
    }
    Screen s(assets.path, true);
    // Without an open device the playback checks below would have nothing to report on, so the
    // test stops here.
    ASSERT_TRUE(s.world.GetAudio().Audible());
    auto music = s.world.GetAudio().CreateSource();
    music->SetClip("tone.wav");
    // The clip lasts one second; looping keeps it from running out between the checks.
    music->SetLoop(true);
    music->Play();
    EXPECT_TRUE(music->IsPlaying());
    music->Pause();
    EXPECT_FALSE(music->IsPlaying());
    music->UnPause();
    EXPECT_TRUE(music->IsPlaying());
    music->Stop();
    EXPECT_FALSE(music->IsPlaying());
    LogCapture log;
    // Names the same missing file in two ways, as a one-shot and as the clip. One error is
    // expected in total, and Play must leave the source silent.
    music->PlayOneShot("missing.wav", 1);
    music->SetClip("missing.wav");
    music->Play();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(log.error.size(), 1u);
}

TEST(SdlScreenshot, TheProgramWritesAPictureOfALevelWithNoDisplay) {
    TempDir out("shot");
    fs::path png = out.path / "tiny.png";
    // Variables set by Screen stay in this process and are inherited by children. They are removed
    // here so that the program has to find a way to draw without a display by itself.
    std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER '") +
                      WRIGGLE_BINARY + "' --level '" + WRIGGLE_TEST_DATA + "/engine_sdl/levels/tiny.json' --screenshot '" +
                      png.string() + "' --frames 5 --data-dir '" + (out.path / "data").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // Brings the picture to one 32-bit value per pixel, whatever format the PNG was loaded in. The
    // converted surface is a copy, so the loaded one can be freed at once.
    SDL_Surface* img = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->w, 540);
    EXPECT_EQ(img->h, 960);
    std::set<uint32_t> colours;
    auto* px = static_cast<const uint32_t*>(img->pixels);
    // Every fourth pixel in both directions gives 135 * 240 = 32400 samples. The pitch is in bytes
    // and is divided by 4 to step in pixels; setting the alpha byte keeps equal colours with
    // different alpha from counting twice.
    for (int y = 0; y < img->h; y += 4)
        for (int x = 0; x < img->w; x += 4) colours.insert(px[size_t(y) * size_t(img->pitch / 4) + size_t(x)] | 0xff000000u);
    SDL_FreeSurface(img);
    EXPECT_GE(colours.size(), 6u) << "walls, worm, head, apple, portal, rock and the title";

    // Without a level the game's own scene starts in the window.
    fs::path game = out.path / "game.png";
    std::string start = std::string("'") + WRIGGLE_BINARY + "' --screenshot '" + game.string() + "' --frames 3 --data-dir '" +
                        (out.path / "data").string() + "'";
    EXPECT_EQ(std::system(start.c_str()), 0) << start;
    EXPECT_TRUE(fs::exists(game));

    // No display and no picture asked for: a clear refusal, not an invisible game.
    std::string blind = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 '") + WRIGGLE_BINARY +
                        "' --frames 3 --data-dir '" + (out.path / "data").string() + "' 2>/dev/null";
    // system returns a wait status, not the exit code, so WIFEXITED has to hold before WEXITSTATUS
    // means anything.
    int blindRc = std::system(blind.c_str());
    EXPECT_TRUE(WIFEXITED(blindRc) && WEXITSTATUS(blindRc) == 1) << blindRc;

    // An unreadable level must end with status 2, which callers can tell from the 1 of a missing
    // display.
    std::string bad = std::string("'") + WRIGGLE_BINARY + "' --level /nonexistent.json --screenshot '" + png.string() +
                      "' 2>/dev/null";
    int rc = std::system(bad.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2);
}

TEST(SdlScreenshot, PlainWriggleIsPlayableWithTheArrowKeys) {
    // Level 1's own recorded solution, pressed as arrow keys, wins it and opens level 2.
    LevelFile level;
    std::string error;
    // Takes the solution from the level file in the assets, so the test follows along when the
    // level and its hint change.
    ASSERT_TRUE(ReadLevelFile(fs::path(WRIGGLE_ASSETS) / "RoridAdove/Easy/Level 1.json", level, error)) << error;
    std::string moves;
    // Directions 1 to 4 index U, D, L, R; position 0 is a filler. Steps 3, 4, 4 become "LRR". The
    // clamp keeps the index inside the string.
    for (auto& step : level.hintData.allStep) moves += " UDLR"[std::clamp(step.Direction, 0, 4)];
    ASSERT_FALSE(moves.empty());
    TempDir out("play");
    fs::path data = out.path / "data";
    std::string run = std::string("'") + WRIGGLE_BINARY + "' --screenshot '" + (out.path / "won.png").string() +
                      "' --moves " + moves + " --data-dir '" + data.string() + "'";
    ASSERT_EQ(std::system(run.c_str()), 0) << run;
    // A second process reads the same data folder, which proves that the progress reached the disk
    // and was not only in the memory of the first run.
    std::string dump = std::string("'") + WRIGGLE_BINARY + "' prefs --data-dir '" + data.string() + "' > '" +
                       (out.path / "prefs.json").string() + "'";
    ASSERT_EQ(std::system(dump.c_str()), 0);
    std::ifstream in(out.path / "prefs.json");
    std::string prefs((std::istreambuf_iterator<char>(in)), {});
    // Only the presence of the key is checked, not the value stored under it.
    EXPECT_NE(prefs.find("\"LOCK_2_RoridAdove\""), std::string::npos) << prefs;
}
