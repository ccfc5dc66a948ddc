// The fuzz targets link the texture code without a platform backend: the
// failure lines it reports are dropped (a fuzzer makes one per new path).
#include "platform/common/backend.h"
#include "platform/platform.h"

namespace plat {
void ReportFailure(const char*) {
}
void WriteFailureLine(const char*) {
}
// No sound device: the readers need none.
bool OpenAudio(int, int, AudioFill, void*) {
    return false;
}
void CloseAudio() {
}
} // namespace plat
