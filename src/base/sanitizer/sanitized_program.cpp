// Linked into every program of a sanitized build (the game, the tools, the
// tests and the fuzz targets), and into no other build.
//
// The leak check at a program's end reports what the process still holds and
// nothing points to. Libraries of the system keep some of their memory to the
// end on purpose, and the check cannot tell that from a leak: those are named
// here, one pattern each, matched against the frames of a leak's allocation.
// A leak with a frame of the project's own code and none of these libraries
// still fails its program.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
  return
      // The session bus library, which SDL's video start-up opens (input
      // methods, the screen saver), keeps its buffers for the whole process.
      "leak:libdbus-1.so\n"
      // Mesa's GLX keeps the state it makes once per process when SDL first
      // starts OpenGL (an accelerated renderer, or the window's own pixels
      // presented through OpenGL).
      "leak:libGLX_mesa.so\n"
      // The sanitizer runtime's own allocations (its C++ demangler's
      // strings): with the fast unwinder, a stack that passed through GLX
      // shows only the runtime's frame.
      "leak:libubsan.so\n";
}

namespace {

// Whether the library opened as `handle` is one of the system's.
bool IsSystemLibrary(void* handle) {
  link_map* map = nullptr;
  if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
      map->l_name == nullptr)
    return false;
  for (const char* folder : {"/lib/", "/lib64/", "/usr/"})
    if (std::strncmp(map->l_name, folder, std::strlen(folder)) == 0) return true;
  return false;
}

}  // namespace

// A library of the system that is closed stays mapped to the end of the
// process. Unmapped, its memory would be gone from the leak check's view:
// what it allocated and pointed to from its own data (a graphics driver's
// state, which SDL unloads with its window) would be reported as leaked, its
// frames without a library's name that a pattern above could match. The
// project's own libraries (plug-ins, the test harness) close as they would
// in any other build.
extern "C" int dlclose(void* handle) {
  using CloseFunction = int (*)(void*);
  static const auto closeLibrary = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "dlclose"));
  if (IsSystemLibrary(handle)) return 0;
  return closeLibrary(handle);
}
