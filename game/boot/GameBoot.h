#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace game {

// Makes every component type the game's templates name known to the template loader.
void RegisterGameComponents();

// The templates a start-up reads, in the order it first asks for them (the scene, then each
// area's pieces as the launch steps build them, then what play takes from the pool): read ahead
// on a thread of their own while the world is built. A template missing here is only read later,
// on the main thread; the order only decides how far ahead the thread stays.
const std::vector<std::string>& TemplatesOfStartUp();

// Where the packaged assets are: the folder next to the program when it has one, else the
// source tree's.
std::filesystem::path DefaultAssetRoot(const std::filesystem::path& programPath);

// Loads the one scene (the start-up component and the UI root) into the current engine; the
// game builds itself from there on the first frame. False when the scene is missing.
bool LoadMainScene();

} // namespace game
