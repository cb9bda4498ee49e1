// A thread of the window's that takes no signals: they stay with the
// window's own thread, where SDL turns SIGINT and SIGTERM into a quit.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <utility>

// Starts thread on function(arguments...) with every signal blocked in it;
// false where no thread could be started.
template <class Function, class... Arguments>
bool start_signal_free_thread(std::thread &thread, Function &&function, Arguments &&...arguments)
{
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    bool started = true;
    try {
        thread = std::thread(std::forward<Function>(function), std::forward<Arguments>(arguments)...);
    } catch (const std::system_error &) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}
