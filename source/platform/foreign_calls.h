// The entries of an outside library opened at run time (the scanner's, the
// camera's), each called through a small wrapper. What such a library
// allocates for itself, and loses when it unloads its own plug-ins, is not
// the player's: in builds with the leak checker the wrapper runs the call
// with the checker looking away, so that only the player's leaks are told.
#pragma once

#include <dlfcn.h>

#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define SW_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SW_LEAK_CHECKER 1
#endif
#endif
#ifdef SW_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace foreign {

struct LeakCheckerAway {
#ifdef SW_LEAK_CHECKER
    LeakCheckerAway() { __lsan_disable(); }
    ~LeakCheckerAway() { __lsan_enable(); }
#else
    LeakCheckerAway() {}
    ~LeakCheckerAway() {}
#endif
    LeakCheckerAway(const LeakCheckerAway&) = delete;
    LeakCheckerAway& operator=(const LeakCheckerAway&) = delete;
};

template <auto Member, auto* Real, typename R, typename... A>
auto Wrapper(R (*)(A...)) {
    return +[](A... a) -> R {
        LeakCheckerAway away;
        return ((*Real).*Member)(a...);
    };
}

// Looks the entry up in library into real's member and sets api's member to
// its wrapper; false when the library lacks it.
template <auto Member, auto* Real, typename Api>
bool Resolve(void* library, const char* name, Api* api) {
    auto& entry = (*Real).*Member;
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
    api->*Member = Wrapper<Member, Real>(entry);
    return entry != nullptr;
}

// The library opened and its entries resolved into api (resolve answers
// whether it found them all); kept for the process, or closed again when
// it lacks one.
template <typename Api>
bool OpenLibrary(const char* name, Api* api, bool (*resolve)(void* library, Api* api)) {
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    if (resolve(library, api)) return true;
    dlclose(library);
    return false;
}

}  // namespace foreign
