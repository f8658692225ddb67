#pragma once

namespace sw {
class GameObject;
class Runtime;
}  // namespace sw

// The lessons of the puzzle screen, over the board and under its panels: the finger, the glows of
// the two starting dots, and the caption line with its Skip button, all hidden until a lesson
// shows.
void placeBoardLessons(sw::Runtime& runtime, sw::GameObject& canvas);
