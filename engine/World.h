#pragma once
// The live game world: scene roots, frame loop, clock, randomness, input,
// preference store and assets. One world is current: the newest; a world
// made while another runs has its own managers until it ends.
// Tests make a fresh one.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Accessibility.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Captions.h"
#include "engine/Components.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "engine/WorldScoped.h"

namespace engine {

struct AppInfo {
    std::string version = "1.0.0";
    std::string identifier = "com.wriggle.game";
    std::filesystem::path dataFolder;  // persistent data folder
};

// What a back end provides beyond the headless defaults.
class Platform {
public:
    virtual ~Platform() = default;
    virtual Vec2 ScreenSize() const { return {540, 960}; }
    // Safe area in screen pixels (origin top left, y down): x, y, width, height.
    virtual std::array<float, 4> SafeArea() const { auto s = ScreenSize(); return {0, 0, s.x, s.y}; }
    // Opens a web address with the system opener; headless only records it.
    virtual void OpenURL(const std::string& url) { openedUrls.push_back(url); }
    std::vector<std::string> openedUrls;
    // A short rumble (strength 0..1) where the device has a motor; headless only records it.
    virtual void Vibrate(float strength, float seconds) { vibrations.push_back({strength, seconds}); }
    struct Vibration {
        float strength, seconds;
    };
    std::vector<Vibration> vibrations;
    // The player's locale ("de_DE.UTF-8", "pt-BR") and whether they asked the
    // system for less motion. Headless: English, full motion, on every machine.
    virtual std::string Locale() const { return "C"; }
    virtual bool PrefersReducedMotion() const { return false; }
    // The system clipboard's text; headless it is this field.
    virtual std::string ClipboardText() const { return clipboard; }
    virtual void SetClipboardText(const std::string& text) { clipboard = text; }
    // The clipboard's text, handed to `done` once it is known: a browser reads
    // it later, and only when the player allows it. Elsewhere at once.
    virtual void ReadClipboardText(std::function<void(const std::string&)> done) { done(ClipboardText()); }
    std::string clipboard;
};

class LabelMirror;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();

    // While it lives, `world` is current with its own scoped values in place,
    // when a world made inside it was current: what a component of that world
    // does as it is made or stepped (`Instance = this`, a hook read) is its own
    // world's. Nothing when `world` is current already or not around the current one.
    class Entered {
    public:
        explicit Entered(World* world);
        ~Entered();
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

    private:
        bool entered_ = false;
    };

    // Scene.
    Node& Root() { return *root_; }
    Node& AdoptRoot(std::unique_ptr<Node> node);  // a clone made with no parent
    // Destroys every node under the root, last first.
    void ClearScene();

    // Services.
    RoutineRunner& Routines() { return routines_; }
    TweenRunner& Tweens() { return tweens_; }
    Random& Rand() { return random_; }
    Input& GetInput() { return input_; }
    Assets& GetAssets() { return assets_; }
    PreferenceStore& Prefs() { return *prefs_; }
    void SetPrefs(std::unique_ptr<PreferenceStore> store) { prefs_ = std::move(store); }
    // Sound output; headless (recording) unless a back end sets its own.
    Audio& GetAudio() { return *audio_; }
    void SetAudio(std::unique_ptr<Audio> audio) { audio_ = std::move(audio); }
    Platform& GetPlatform() { return *platform_; }
    void SetPlatform(std::unique_ptr<Platform> platform) { platform_ = std::move(platform); }
    AppInfo& App() { return app_; }
    // The captions in the player's language, and the comfort settings.
    Captions& GetCaptions() { return captions_; }
    Accessibility& Access() { return access_; }
    // Reads the stored comfort settings and shows the chosen language (or the
    // platform's): call once the store and the assets are set.
    void LoadAccessibility();
    // Shows the language now chosen (after Access().SetLanguage).
    void ApplyLanguage();

    // Clock.
    // 0 inside the run that starts a routine (RoutineRunner::Starting).
    float DeltaTime() const { return routines_.Starting() ? 0.f : deltaTime_; }
    // The frame time of what plays in a level (the worm's steps, falls,
    // effects): faster at a higher game speed. The rules never see it.
    float PlayDeltaTime() const { return DeltaTime() * access_.gameSpeed; }
    float PlaySeconds(float seconds) const { return seconds / access_.gameSpeed; }
    double Time() const { return time_; }
    uint64_t FrameCount() const { return frame_; }
    void SetFixedDeltaTime(float dt) { fixedDelta_ = dt; }
    float FixedDeltaTime() const { return fixedDelta_; }
    int targetFrameRate = 60;

    // One frame: Start for new components, Update, tweens, routines, then end of frame.
    // dt < 0 uses the fixed frame time.
    void Step(float dt = -1);
    void StepFrames(int n) { for (int i = 0; i < n; ++i) Step(); }
    // Runs Start on components that have not started (the scene's start-up step).
    void StartPending();
    // Called between routines and end-of-frame routines (drawing goes here).
    std::function<void()> onRender;

    // The pointer's press and release on UI buttons (called by Step).
    void ProcessPointer();
    void ForgetButton(const Button* b) { if (pressedButton_ == b) pressedButton_ = nullptr; }

    void SendPause(bool paused);
    void SendFocus(bool focused);

    // Component registry (the frame loop's list), kept by Component itself.
    void Register(Component* c);
    void Unregister(Component* c);
    // A component whose node was just shown may now start.
    void MarkPending(Component* c);
    // Its node's shown state in the hierarchy changed (Node tells us).
    void ShownChanged(Component* c, bool shown);
    // It went to sleep or woke (Component tells us).
    void SleepChanged(Component* c, int before);
    // The screen's size, as the platform said at the start of this frame.
    Vec2 ScreenSize() const { return screenSize_; }
    size_t ComponentCount() const;
    // Its scoped values while a world made inside it is current (they wait
    // there until that one ends); nullptr while it is current itself.
    WorldScoped::Saved* SavedValues();

private:
    std::unique_ptr<Node> root_;
    std::vector<std::unique_ptr<Node>> extraRoots_;
    std::vector<Component*> components_;  // every live component, in creation order (holes for gone ones)
    std::vector<Component*> pending_;     // not started and maybe startable
    std::vector<Component*> updaters_;    // those with an Update
    // Of those, every one whose node is shown in the hierarchy (and maybe a few
    // hidden since), in the order of updaters_: most pooled objects are hidden,
    // and the frame loop need not look at them.
    // Each with its order, so the loop reaches a component only to update it.
    struct ShownUpdater {
        Component* c;
        uint64_t order;
    };
    std::vector<ShownUpdater> shownUpdaters_;
    // Label mirrors whose node is shown, synced after the Updates.
    // Kept as components: a mirror leaves the list from the base's destructor,
    // when it is no longer a mirror.
    std::vector<Component*> shownMirrors_;
    void ListMirror(Component* c, bool shown);
    // Asleep until the pointer is held, or until the screen's size changes.
    std::vector<Component*> pointerSleepers_, resizeSleepers_, keySleepers_;
    void WakeAll(std::vector<Component*>& sleepers);
    Vec2 screenSize_{0, 0};
    uint64_t nextUpdateOrder_ = 0;
    uint64_t shownVersion_ = 0;  // changes whenever shownUpdaters_ does
    void AddShownUpdater(Component* c);
    void DropShownUpdater(Component* c);
    size_t liveUpdaters_ = 0;
    bool starting_ = false;
    size_t liveComponents_ = 0;
    bool iterating_ = false;
    RoutineRunner routines_;
    TweenRunner tweens_;
    Random random_;
    Input input_;
    Assets assets_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Audio> audio_;
    AppInfo app_;
    Captions captions_;
    Accessibility access_;
    float fixedDelta_ = 1.f / 60.f;
    float deltaTime_ = 0;
    double time_ = 0;
    uint64_t frame_ = 0;
    World* previous_ = nullptr;
    WorldScoped::Saved outer_;  // the managers of the world around this one
    Button* pressedButton_ = nullptr;
};

}  // namespace engine
