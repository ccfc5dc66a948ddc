// Any bytes as the path handed to LoadTexture: the ending test and every
// status message built from the path must stay within their buffers. The
// path is put under a folder that does not exist, so no file is ever opened
// and no GL call is reached.
#include "graphics/TextureManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string name = raw.substr(0, raw.find('\0'));

    char ending[4];
    const TextureManager::ImageKind kind = TextureManager::KindOfPath(name.c_str(), ending);
    if (std::strlen(ending) != (name.size() < 3 ? name.size() : 3)) std::abort();
    if (kind != TextureManager::ImageKind::None && name.size() < 3) std::abort();

    TextureManager* manager = TextureManager::Instance();
    const std::string path = "/nonexistent-tarvel-fuzz/" + name;
    if (manager->LoadTexture(path.c_str(), -1, false) != -1) std::abort();
    if (std::memchr(manager->statusText, 0, sizeof manager->statusText) == nullptr) std::abort();
    manager->ReleaseTexture(-1);
    return 0;
}
