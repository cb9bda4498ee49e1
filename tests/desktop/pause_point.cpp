// Preloaded into scroller by the tests, to hold it at one of its calls into
// SDL while the test does something to the display server: the first call
// of the function PAUSE_POINT_AT names writes a byte down the socket
// PAUSE_POINT_FD, waits for a byte back, and only then goes on into SDL.
#include <SDL.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

void pause_if_at(const char *function)
{
    static bool paused = false;
    const char *at = getenv("PAUSE_POINT_AT");
    const char *fd = getenv("PAUSE_POINT_FD");
    if (paused || at == nullptr || fd == nullptr || strcmp(at, function) != 0)
        return;
    paused = true;
    const int socket = atoi(fd);
    char byte = 0;
    if (write(socket, &byte, 1) == 1)
        while (read(socket, &byte, 1) < 0)
            ;
    close(socket);
}

template <typename Function>
Function *next(const char *name)
{
    return reinterpret_cast<Function *>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int SDL_Init(Uint32 flags)
{
    pause_if_at("SDL_Init");
    return next<int(Uint32)>("SDL_Init")(flags);
}

SDL_Window *SDL_CreateWindow(const char *title, int x, int y, int w, int h, Uint32 flags)
{
    pause_if_at("SDL_CreateWindow");
    return next<SDL_Window *(const char *, int, int, int, int, Uint32)>("SDL_CreateWindow")(title, x, y, w, h,
                                                                                           flags);
}

int SDL_PollEvent(SDL_Event *event)
{
    pause_if_at("SDL_PollEvent");
    return next<int(SDL_Event *)>("SDL_PollEvent")(event);
}

} // extern "C"
