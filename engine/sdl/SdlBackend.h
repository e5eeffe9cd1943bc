#pragma once
// The SDL2 back end: a window (or an off-screen one), drawing of the scene
// tree and the UI, keyboard, mouse and touch, sound. Game code never sees SDL:
// this header names none of its types.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"

namespace engine::sdl {

struct Options {
    int width = 540;   // the game's portrait area; the window letterboxes to it
    int height = 960;
    // The game's area follows the window's shape between these width/height
    // ratios and is letterboxed beyond them; 0 keeps it at width/height.
    float minAspect = 0;
    float maxAspect = 0;
    std::string title = "Wriggle";
    std::filesystem::path font;      // empty: the shipped font in the assets folder
    std::filesystem::path boldFont;  // empty: the bold one next to it
    bool sound = true;
    bool hidden = false;             // no window shown (screenshots)
    // Run with a fixed step still keeps to the clock: a sound capture (SDL's
    // disk audio driver) needs real time to pass.
    bool realTime = false;
};

class Backend {
public:
    // Opens the window and the devices and attaches itself to world: its
    // platform (screen size, safe area, data folder services), its audio and
    // its drawing. Check Ok() before use.
    Backend(World& world, Options options = {});
    // Clears the world's scene (its components may hold this back end's
    // sounds) and gives the world back headless audio and platform.
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    bool Ok() const;
    const std::string& Error() const;

    // Feeds pending events to the world; false once the player closed the
    // window or the game asked to quit.
    bool PumpEvents();
    void RequestQuit();
    // Queues a finger touching (0), moving on (1) or leaving (2) the screen at
    // a pixel of the game's area, as a touch screen reports it; the next
    // PumpEvents hands it to the game as every touch is.
    void PushTouch(int phase, Vec2 gamePixel);
    // Draws the world as it is now into the back buffer (the world's Step
    // calls this through onRender).
    void Draw();
    // Saves what the last Draw produced, before it is presented. A filter,
    // when given, rewrites every 0xAARRGGBB pixel first (colour-vision checks).
    bool SaveScreenshot(const std::filesystem::path& png, const std::function<uint32_t(uint32_t)>& filter = {});
    void Present();
    // Writes 0xAARRGGBB pixels, row by row, as a PNG file.
    static bool SavePixels(const std::filesystem::path& png, const std::vector<uint32_t>& pixels, int width, int height);
    // The back buffer as 0xAARRGGBB pixels, row by row (after Draw, before Present).
    bool ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height);

    // The game loop: events, one world step, present, paced to the world's
    // targetFrameRate. fixedStep uses the world's fixed frame time instead of
    // the clock. Stops when the window closes or after maxFrames (> 0);
    // afterFrame runs after each step, before the frame is presented.
    void Run(int maxFrames = 0, bool fixedStep = false, std::function<void(int frame)> afterFrame = {});

    // Resizes the window (the game's area stays letterboxed inside it).
    void SetWindowSize(int width, int height);

    // Draw statistics of the last frame, for benchmarks and tests.
    int SpritesDrawn() const;
    // Labels of the last Draw whose text, shrunk as far as best fit goes (or
    // not at all), still leaves its rectangle.
    const std::vector<const Node*>& OverflowingLabels() const;
    // Pictures and texts are kept as textures up to a budget (6 MB unless
    // set); past it the least recently drawn go.
    size_t TextureBytes() const;
    size_t TextureBudget() const;
    void SetTextureBudget(size_t bytes);
    // How the last frame's pictures were copied: 1:1, scaled (a picture
    // changing size), rotated or flipped by the renderer; and how many
    // pictures it rasterised.
    struct DrawStats {
        int copies = 0, scaled = 0, transformed = 0, rasterised = 0;
    };
    DrawStats LastFrameStats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::sdl
