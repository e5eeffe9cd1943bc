#pragma once
// Process-wide values that belong to the game being played: each manager's
// `Instance`, the tables of hooks the layers attach to one another. A new
// world starts them empty; when it ends, the world around it gets its own
// back. So a game made inside another (a tool's inside the editor's)
// has managers of its own and never touches the outer game's. A component of
// the outer world made or stepped meanwhile runs among its own world's values
// (World::Entered), so its `Instance = this` is its own world's.
// Register each value once, at start-up:
//     static const bool scoped = engine::ScopeToWorld(MyManager::Instance);
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class WorldScoped {
public:
    // What a world keeps of the values around it while it runs.
    struct Saved {
        std::vector<std::shared_ptr<void>> values;
    };
    static Saved TakeAll();               // saves every value and empties it
    static void PutAll(Saved& saved);     // puts saved values back; later ones empty
    // Where `saved` keeps the registered value at `value`; nullptr when it does not.
    static void* Find(Saved& saved, const void* value);
    // Trades every value for the one `saved` keeps (a value registered since
    // `saved` was taken trades with an empty one).
    static void Swap(Saved& saved);

    struct Slot {
        void* value;
        std::shared_ptr<void> (*take)(void* value);
        void (*put)(void* value, void* saved);
        void (*clear)(void* value);
        void (*swap)(void* value, void* saved);
    };
    static void Add(const Slot& slot);
};

template <class T>
bool ScopeToWorld(T& value) {
    WorldScoped::Add({&value,
                      [](void* v) -> std::shared_ptr<void> {
                          T& t = *static_cast<T*>(v);
                          auto saved = std::make_shared<T>(std::move(t));
                          t = T{};
                          return saved;
                      },
                      [](void* v, void* saved) { *static_cast<T*>(v) = std::move(*static_cast<T*>(saved)); },
                      [](void* v) { *static_cast<T*>(v) = T{}; },
                      [](void* v, void* saved) {
                          using std::swap;
                          swap(*static_cast<T*>(v), *static_cast<T*>(saved));
                      }});
    return true;
}

}  // namespace engine
