#pragma once
// Whether this build may start threads. The browser build runs on the page's one thread:
// threads there need a cross-origin isolated page, which a page served over plain HTTP to a
// phone on the local network cannot be. Work meant for a worker then runs on the main thread.

namespace platform {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

} // namespace platform
