// The smallest SDL programs that show frames, as floors for the game to compare against.
//
//   blank_window              opens a window, clears and shows one frame, and quits: how fast SDL
//                             alone gets a picture up, for the game's time to its first frame
//   blank_window --fps N      clears and shows the whole window N times a second until it is
//                             closed or killed: the CPU a window costs that draws N frames a second
//   ... --software            with SDL's software renderer on the window system's framebuffer,
//                             the path the game takes where the only GL draws on the processor
//   blank_window --audio      as the first (--software too), and opens the sound device as the
//                             game does (SDL_mixer, 44.1 kHz stereo, 1024-sample buffers) once
//                             the frame is shown, then closes it and quits: the floor for the
//                             game's start to quit
//
// Otherwise the renderer is SDL's first choice (a GPU renderer, SDL's software one if there is
// none).
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    double fps = 0;
    bool software = false;
    bool audio = false;
    bool understood = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fps") == 0 && i + 1 < argc) {
            fps = std::atof(argv[++i]);
            understood = understood && fps > 0 && fps <= 1000;
        } else if (std::strcmp(argv[i], "--software") == 0) {
            software = true;
        } else if (std::strcmp(argv[i], "--audio") == 0) {
            audio = true;
        } else {
            understood = false;
        }
    }
    if (!understood || (audio && fps > 0)) {
        std::fprintf(stderr, "usage: blank_window [--fps N | --audio] [--software]\n");
        return 2;
    }
    if (software) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "error: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("blank", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          540, 960, SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window != nullptr && !software
                                 ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)
                                 : nullptr;
    if (renderer == nullptr && window != nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        std::fprintf(stderr, "error: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        std::fprintf(stderr, "info: renderer %s\n", info.name);
    }
    SDL_SetRenderDrawColor(renderer, 23, 28, 51, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::fprintf(stderr, "info: First frame shown\n");  // the same mark the game logs
    std::fflush(stderr);
    if (audio) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            std::fprintf(stderr, "info: no sound device: %s\n", SDL_GetError());
        } else {
            Mix_CloseAudio();
        }
    }
    if (fps > 0) {
        const Uint64 frequency = SDL_GetPerformanceFrequency();
        const auto period = static_cast<Uint64>(static_cast<double>(frequency) / fps);
        Uint64 next = SDL_GetPerformanceCounter() + period;
        for (bool open = true; open;) {
            // Sleeps in the event wait until the next frame is due, as the game's loop does.
            const Uint64 now = SDL_GetPerformanceCounter();
            const int wait = now < next ? static_cast<int>((next - now) * 1000 / frequency) : 0;
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, wait) != 0) {
                open = event.type != SDL_QUIT;
                continue;
            }
            if (SDL_GetPerformanceCounter() < next) {
                continue;
            }
            next += period;
            SDL_SetRenderDrawColor(renderer, 23, 28, static_cast<Uint8>(51 + (next / period) % 2),
                                   255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
