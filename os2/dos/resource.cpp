// DosGetResource, DosQueryResourceSize, DosFreeResource: resources compiled by
// os2rc into a module or into the program.
//
// A resource module exports its image as "DelvixResourceImage"; it is looked
// up in the module itself (not in what it depends on). The program's own
// resources (module handle 0) are not exported: the generated source
// registers them through DelvixRegisterProgramResources from a static
// initializer, which runs before main. Several registrations are searched in
// their order.
//
// Return codes: 6 for an unknown module handle, 87 for a null pointer and for
// a resource the module does not hold (a module without any resources holds
// none). The data stay valid until the module is freed and are read-only.
#include <dlfcn.h>
#include <link.h>
#include <os2.h>
#include <os2layer.h>

#include <mutex>
#include <vector>

#include "../rc/resimage.h"

namespace {

struct ProgramImages {
  std::mutex mutex;
  std::vector<const unsigned char*> images;
};

ProgramImages& Registered() {
  static ProgramImages registered;
  return registered;
}

bool InModuleItself(void* native, void* sym) {
  link_map* own = nullptr;
  if (dlinfo(native, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return false;
  Dl_info info;
  link_map* where = nullptr;
  if (!dladdr1(sym, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP)) return false;
  return where == own;
}

APIRET Lookup(HMODULE hmod, ULONG type, ULONG id, const unsigned char** data, ULONG* size) {
  if (hmod == 0) {
    ProgramImages& reg = Registered();
    std::lock_guard lock(reg.mutex);
    for (const unsigned char* image : reg.images) {
      if (resimage::Find(image, resimage::ImageSize(image), type, id, data, size)) return NO_ERROR;
    }
    return ERROR_INVALID_PARAMETER;
  }
  void* native = os2layer::ModuleNativeHandle(hmod);
  if (native == nullptr) return ERROR_INVALID_HANDLE;
  dlerror();
  void* sym = dlsym(native, resimage::kImageSymbol);
  if (sym == nullptr || !InModuleItself(native, sym)) return ERROR_INVALID_PARAMETER;
  auto image = static_cast<const unsigned char*>(sym);
  if (!resimage::Find(image, resimage::ImageSize(image), type, id, data, size))
    return ERROR_INVALID_PARAMETER;
  return NO_ERROR;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void DelvixRegisterProgramResources(
    const unsigned char* image) {
  if (resimage::ImageSize(image) == 0) return;  // not an image of ours: ignored
  ProgramImages& reg = Registered();
  std::lock_guard lock(reg.mutex);
  reg.images.push_back(image);
}

APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb) {
  os2layer::CheckPoint();
  if (ppb == nullptr) return ERROR_INVALID_PARAMETER;
  const unsigned char* data = nullptr;
  ULONG size = 0;
  APIRET rc = Lookup(hmod, idType, idName, &data, &size);
  if (rc == NO_ERROR) *ppb = const_cast<unsigned char*>(data);
  return rc;
}

APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pulSize) {
  os2layer::CheckPoint();
  if (pulSize == nullptr) return ERROR_INVALID_PARAMETER;
  const unsigned char* data = nullptr;
  return Lookup(hmod, idType, idName, &data, pulSize);
}

APIRET DosFreeResource(PVOID pb) {
  os2layer::CheckPoint();
  // The data belong to the module's image; there is nothing to release.
  return pb == nullptr ? ERROR_INVALID_PARAMETER : NO_ERROR;
}

}  // extern "C"
