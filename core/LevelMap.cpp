/*
 * Switches a level's node on and off and keeps its number and finished flag; setting up a Zindle
 * level also hands it to the attached callback.
 */
#include "core/LevelMap.h"

#include "engine/Log.h"

// Each game's own controller takes its levels.
static const bool setUpScoped = engine::ScopeToWorld(ZindleLevelMap::onSetUp);

std::string LevelMap::ObjectName() const { return nodePtr() ? node().name : std::string(); }

void LevelMap::Init() {
    if (!isInit) isInit = true;
}
void LevelMap::Win() {
    if (!isFinished) isFinished = true;
}
void LevelMap::Lose() {
    if (!isFinished) isFinished = true;
}

void LevelMap::SetUp(int lv) {
    engine::Log("LEVEL SETUP " + ObjectName());
    level = lv;
    Active();
}

void LevelMap::Show() {
    engine::Log("LEVEL SHOW " + ObjectName());
    Active();
}

void LevelMap::Active() {
    if (nodePtr()) node().SetActive(true);
}

void LevelMap::Deactive() {
    engine::Log("LEVEL DEACTIVE " + ObjectName());
    if (nodePtr()) node().SetActive(false);
}

// The base runs first, so the callback finds the number stored and the node already active.
void ZindleLevelMap::SetUp(int lv) {
    LevelMap::SetUp(lv);
    if (onSetUp) onSetUp(*this);
}
