#pragma once
// The editor's check (flow/LevelCheckJob) runs the solver and the analyser,
// which live in this layer: attached here, once per process.
void AttachLevelCheckSearches();
