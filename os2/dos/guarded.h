// The frame of an entry point: a check point first, and no exception leaves
// the layer. Running out of memory becomes the call's return code; a thread
// that is being ended keeps unwinding.
#pragma once

#include <os2layer.h>

namespace os2dos {

template <class Fn>
APIRET Guarded(Fn fn) {
  os2layer::CheckPoint();
  try {
    return fn();
  } catch (...) {
    if (os2layer::IsThreadEnding()) throw;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace os2dos
