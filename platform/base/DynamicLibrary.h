// Functions of a shared library loaded at run time (dlopen), for parts that only some runs need.
#pragma once

#include <dlfcn.h>

namespace platform {

// Sets `function` to the library's function of that name, with the type of the pointer given.
// False, with `function` null, when the library has none of that name.
template <class Function>
bool FindFunction(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace platform
