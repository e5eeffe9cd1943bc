#include "undo_hint/HintManager.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/LevelMap.h"
#include "gameplay/PlayHost.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "gameplay/GameplayController_Zindle.h"
#include "gameplay/PlayHost.h"

HintManager* HintManager::Instance = nullptr;

void HintManager::Awake() {
    if (!Instance) {
        Instance = this;
        PlayHost& host = PlayHost::Get();
        host.hintClear = [this] { Clear(); };
        host.hintStep = [this](engine::Vec2Int cell, int direction) {
            RecordStep(cell, direction);
            UserDoHint();
        };
        host.hintShow = [this] { ShowHint(); };
        host.hintSave = [this] { SaveHint(); };
    }
    Init();
}

HintManager::~HintManager() {
    if (hintTransform) engine::tween::Kill(hintTransform);
    if (Instance != this) return;
    Instance = nullptr;
    PlayHost& host = PlayHost::Get();
    host.hintClear = nullptr;
    host.hintStep = nullptr;
    host.hintShow = nullptr;
    host.hintSave = nullptr;
}

void HintManager::Init() {
    currentHintData = HintData{};
    isRecording = false;
    isShowingHint = false;
    if (!hintTransform) return;
    hintObject = hintTransform;
    engine::Node* first = hintTransform->Child(0);
    hintMainImage = first ? first->GetComponent<engine::SpriteRenderer>() : nullptr;
}

engine::Node& HintManager::CreateArrow(engine::Node& parent) {
    engine::Node& arrow = parent.AddChild("HintArrow");
    auto& image = arrow.AddChild("Image").AddComponent<engine::SpriteRenderer>();
    image.sprite = "Sprites/hint_arrow.svg";
    image.size = {0.8f, 0.8f};
    image.sortingOrder = ORDER_FRONT;
    arrow.SetActive(false);
    return arrow;
}

void HintManager::SetOrder(int order) {
    if (hintMainImage) hintMainImage->sortingOrder = order;
}

void HintManager::Clear() {
    // Every attempt records from its own start: moves of an attempt that was
    // restarted or left are no part of the solution a win saves.
    if (isRecording) currentHintData = HintData{};
    if (hintTransform) engine::tween::Kill(hintTransform);
    if (hintObject) hintObject->SetActive(false);
    isShowingHint = false;
    currentIndex = 0;
}

void HintManager::SetupHint(const HintData& hintData) {
    currentHintData.Copy(hintData);
    currentIndex = 0;
    isShowingHint = true;
    ShowHint();
}

void HintManager::ShowHint() {
    ++showCalls;
    if (!isShowingHint || currentIndex < 0 || currentIndex >= int(currentHintData.allStep.size())) return;
    const HintStep s = currentHintData.allStep[size_t(currentIndex)];
    const auto* gc = GameplayController_Zindle::Instance;
    if (hintTransform && gc) {
        const engine::Vec3 target = gc->PosMapToWordPoint({s.PositionMapX, s.PositionMapY});
        engine::tween::Kill(hintTransform);
        if (currentIndex == 0) {
                    SetOrder(ORDER_FRONT);
            hintTransform->SetLocalPosition(target);
        } else {
            auto* w = engine::World::Current();
            const float glide = w ? w->PlaySeconds(Zindle_Settings::Time_Move) : Zindle_Settings::Time_Move;
            engine::tween::MoveLocal(*hintTransform, target, glide).OnComplete([this] {
                SetOrder(ORDER_FRONT);
            });
        }
        switch (s.Direction) {
            case 1: hintTransform->transform.localEulerAngles = eulerUp; break;
            case 2: hintTransform->transform.localEulerAngles = eulerDown; break;
            case 3: hintTransform->transform.localEulerAngles = eulerLeft; break;
            case 4: hintTransform->transform.localEulerAngles = eulerRight; break;
            default: break;
        }
    }
    PlayHost::Get().HudLockButtonForHint(s.Direction);
    if (hintObject) hintObject->SetActive(true);
}

void HintManager::UserDoHint() {
    if (!isShowingHint) return;
    SetOrder(ORDER_BEHIND);
    ++currentIndex;
    if (currentIndex >= int(currentHintData.allStep.size())) {
        if (hintTransform) engine::tween::Kill(hintTransform);
            if (hintObject) hintObject->SetActive(false);
        isShowingHint = false;
    }
}

// ---------------------------------------------------------------- saving

std::string HintJson(const HintData& data) {
    std::string s = "{\"allStep\":[";
    for (size_t i = 0; i < data.allStep.size(); ++i) {
        const HintStep& st = data.allStep[i];
        if (i) s += ',';
        s += "{\"PositionMapX\":" + std::to_string(st.PositionMapX) + ",\"PositionMapY\":" +
             std::to_string(st.PositionMapY) + ",\"Direction\":" + std::to_string(st.Direction) + "}";
    }
    s += "]}";
    return s;
}

namespace {
// The temporary being written, for a signal handler to remove (async-signal-safe).
char pendingTemp[4096];
volatile sig_atomic_t pendingSet = 0;

void SetPending(const std::string& temp) {
    pendingSet = 0;
    if (temp.size() >= sizeof pendingTemp) return;
    std::memcpy(pendingTemp, temp.c_str(), temp.size() + 1);
    pendingSet = 1;
}

// ".NAME.tmp<pid>-<n>" files beside `path` left by a writer that is gone
// (killed between its write and its rename).
void SweepStaleTemporaries(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    const std::string prefix = "." + path.filename().string() + ".tmp";
    std::error_code ec;
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash > 9 ||
            rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos ||
            dash + 1 == rest.size())
            continue;
        const pid_t pid = pid_t(std::stol(rest.substr(0, dash)));
        if (pid <= 0 || pid == getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // its writer may still run
        std::error_code rm;
        if (fs::is_regular_file(fs::symlink_status(it->path(), rm))) fs::remove(it->path(), rm);
    }
}
}  // namespace

void RemovePendingTemporary() {
    if (pendingSet) {
        ::unlink(pendingTemp);
        pendingSet = 0;
    }
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> serial{0};
    SweepStaleTemporaries(path);
    std::string tempName = ".";
    tempName += path.filename().string();
    tempName += ".tmp";
    tempName += std::to_string(getpid());
    tempName += '-';
    tempName += std::to_string(serial++);
    const fs::path temp = path.parent_path() / tempName;
    SetPending(temp.string());
    struct ClearPending {
        ~ClearPending() { pendingSet = 0; }
    } clearPending;
    auto fail = [&](const std::string& what) {
        const int e = errno;
        error = what + " " + temp.string() + ": " + std::strerror(e);
        return false;
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create");
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = e;
            return fail("cannot write");
        }
        done += size_t(n);
    }
    // On disk before it takes the old file's place.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return fail("cannot finish");
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        ::unlink(temp.c_str());
        error = "cannot replace " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::filesystem::path HintManager::HintFilePath(int level) const {
    engine::World* w = engine::World::Current();
    if (!w || w->App().dataFolder.empty()) return {};
    // The data folder + "/HintData" + the level number + ".txt".
    return w->App().dataFolder / ("HintData" + std::to_string(level) + ".txt");
}

bool HintManager::SaveHint() {
    if (!isRecording) return false;
    int level = 1;
    const PlayHost& host = PlayHost::Get();
    if (host.StoreCurrentLevel() > 0) level = host.StoreCurrentLevel();
    else if (host.HasFlow()) level = host.CurrentLevel();
    const std::filesystem::path path = savePath.empty() ? HintFilePath(level) : savePath;
    std::string error;
    if (path.empty()) {
        error = "no data folder";
    } else if (WriteFileAtomically(path, HintJson(currentHintData), error)) {
        lastSaveError.clear();
        engine::Log("HINT: SAVED " + path.string());
        currentHintData = HintData{};
        return true;
    }
    // The recording stays, so a later win can still save it.
    lastSaveError = error;
    engine::LogError("HINT: SAVE FAILED, " + error);
    return false;
}
