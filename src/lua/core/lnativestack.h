// How much of the calling OS thread's native stack is left.
//
// Nested resumes and calls from C recurse on the native stack. Each thread
// counts its own nested calls, so a chain of coroutines resuming each other is
// bounded by nothing but the native stack itself: before going deeper, the
// interpreter asks whether the stack still holds a safe reserve.
#ifndef LUA_CORE_LNATIVESTACK_H
#define LUA_CORE_LNATIVESTACK_H

namespace lua {

// How much native stack is left below the caller's frame. The reserve (an
// eighth of the stack, at least 256 KiB) covers the deepest native recursion
// between two checks (the parser, pattern matching, raising and unwinding an
// error); its lower half is kept for handling the error that says the stack
// is short.
enum class NativeStackRoom {
    Ample,  // more than the reserve
    Short,  // within the reserve: going deeper is an error
    Exhausted,  // within the lower half of the reserve: even error handling stops
};

NativeStackRoom luaD_nativestackroom();

}  // namespace lua

#endif
