#pragma once

#include <filesystem>

namespace game {

// Makes every component type the game's templates name known to the template loader.
void RegisterGameComponents();

// Where the packaged assets are: the folder next to the program when it has one, else the
// source tree's.
std::filesystem::path DefaultAssetRoot(const std::filesystem::path& programPath);

// Loads the one scene (the start-up component and the UI root) into the current engine; the
// game builds itself from there on the first frame. False when the scene is missing.
bool LoadMainScene();

} // namespace game
