#pragma once

namespace sw {
class GameObject;
class Runtime;
}  // namespace sw

// The scene the game starts with.
inline constexpr const char* kFirstScene = "Logo";

// Registers "Logo", "MainMenu", "LevelMenu" and "Game", and the game's members of the dump.
void registerScenes(sw::Runtime& runtime);

// A designer's shortcut to the puzzle screen: loads the saved progress as the main menu does,
// makes the persistent objects the puzzle screen needs, and loads "Game" on the level index.
void startAtLevel(sw::Runtime& runtime, int levelIndex);

// The persistent objects of the first scenes. The level loader "LevelData" is made once: the
// call does nothing when one exists. The music object "music" is placed by the main menu; only
// the first copy in a process is kept and used.
void ensureLevelLoader(sw::Runtime& runtime);
sw::GameObject& makeMusicObject(sw::Runtime& runtime);

// The persistent objects of the services (ads, hints, analytics, rate, reminders, online), placed
// by the main menu and by startAtLevel. Each service keeps only its first copy.
void placeServiceObjects(sw::Runtime& runtime);

// The builders, one file each.
void buildLogoScene(sw::Runtime& runtime);
void buildMainMenuScene(sw::Runtime& runtime);
void buildLevelMenuScene(sw::Runtime& runtime);
void buildGameScene(sw::Runtime& runtime);
