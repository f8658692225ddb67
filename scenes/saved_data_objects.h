#pragma once

namespace sw {
class Runtime;
}

// "SavedDataNotice": a persistent banner at the top of the screen that shows, while there is one,
// what the saved data's storage has to tell the player (in use by another program, read-only,
// cannot be written). It stays drawn above every scene and lets taps through.
void placeSavedDataNotice(sw::Runtime& runtime);
