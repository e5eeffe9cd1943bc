/*
 * Moves the contents of registered values in and out of a Saved by position: entry i belongs to
 * slot i. Slots are only ever appended, so a Saved may be shorter than the list, and the functions
 * that walk both check for that.
 */
#include "engine/WorldScoped.h"

namespace engine {
namespace {
std::vector<WorldScoped::Slot>& Slots() {
    // Built on first use, so static initialisers in other files can register in any order.
    static std::vector<WorldScoped::Slot> slots;
    return slots;
}
}  // namespace

void WorldScoped::Add(const Slot& slot) {
    // A type reaching its base's `Instance` names the same value.
    for (const Slot& s : Slots())
        if (s.value == slot.value) return;
    Slots().push_back(slot);
}

WorldScoped::Saved WorldScoped::TakeAll() {
    Saved saved;
    saved.values.reserve(Slots().size());
    for (const Slot& s : Slots()) saved.values.push_back(s.take(s.value));
    return saved;
}

void* WorldScoped::Find(Saved& saved, const void* value) {
    const auto& slots = Slots();
    for (size_t i = 0; i < slots.size() && i < saved.values.size(); ++i)
        if (slots[i].value == value) return saved.values[i].get();
    return nullptr;
}

void WorldScoped::Swap(Saved& saved) {
    const auto& slots = Slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i < saved.values.size()) slots[i].swap(slots[i].value, saved.values[i].get());
        else saved.values.push_back(slots[i].take(slots[i].value));
    }
}

void WorldScoped::PutAll(Saved& saved) {
    const auto& slots = Slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        // A value registered while the world ran had nothing around it.
        if (i < saved.values.size()) slots[i].put(slots[i].value, saved.values[i].get());
        else slots[i].clear(slots[i].value);
    }
    saved.values.clear();
}

}  // namespace engine
