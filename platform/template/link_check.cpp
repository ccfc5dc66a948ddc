// Links the template backend into a program that names every call of
// platform/platform.h: a call the contract gains and the template lacks stops
// the build. The program is never run.
#include "platform/platform.h"

#include <cstddef>

// Building this is the whole check: a name that platform.h doesn't declare fails to compile, and
// one that is declared but not defined in what is linked fails at the link.
int main() {
    using namespace plat;
    // Taking a function's address needs its definition but no arguments, so calls of every
    // signature fit one array. The list is kept by hand: a call added to platform.h is checked
    // only once it is named here. Each name must have a single overload, or the cast can't tell
    // which one is meant.
    const void* const calls[] = {
        reinterpret_cast<const void*>(&GetCurrentDisplayMode),
        reinterpret_cast<const void*>(&ChangeDisplayMode),
        reinterpret_cast<const void*>(&RestoreDisplayMode),
        reinterpret_cast<const void*>(&CreateAppWindow),
        reinterpret_cast<const void*>(&GetClientSize),
        reinterpret_cast<const void*>(&ChoosePixelFormat),
        reinterpret_cast<const void*>(&SetPixelFormat),
        reinterpret_cast<const void*>(&CreateContext),
        reinterpret_cast<const void*>(&MakeCurrent),
        reinterpret_cast<const void*>(&DeleteContext),
        reinterpret_cast<const void*>(&SwapBuffers),
        reinterpret_cast<const void*>(&PeekMessage),
        reinterpret_cast<const void*>(&PostQuitMessage),
        reinterpret_cast<const void*>(&MessageBox),
        reinterpret_cast<const void*>(&ShowCursor),
        reinterpret_cast<const void*>(&GetCursorPos),
        reinterpret_cast<const void*>(&GetKeyState),
        reinterpret_cast<const void*>(&TimeGetTime),
        reinterpret_cast<const void*>(&OpenReadFile),
        reinterpret_cast<const void*>(&OptionsFilePath),
        reinterpret_cast<const void*>(&SetOptionsFilePath),
        reinterpret_cast<const void*>(&ReportOptionsFileRefused),
        reinterpret_cast<const void*>(&StderrIsTerminal),
        reinterpret_cast<const void*>(&ReportFailure),
        reinterpret_cast<const void*>(&CreateInputSystem),
        reinterpret_cast<const void*>(&CreateDevice),
        reinterpret_cast<const void*>(&SetDataFormat),
        reinterpret_cast<const void*>(&SetCooperativeLevel),
        reinterpret_cast<const void*>(&Acquire),
        reinterpret_cast<const void*>(&Unacquire),
        reinterpret_cast<const void*>(&GetDeviceState),
        reinterpret_cast<const void*>(&OpenAudio),
        reinterpret_cast<const void*>(&CloseAudio),
        reinterpret_cast<const void*>(&OpenRecording),
        reinterpret_cast<const void*>(&BeginRecording),
        reinterpret_cast<const void*>(&StartRecording),
        reinterpret_cast<const void*>(&StopRecording),
    };
    // Summed through a volatile read, so that no call's address is folded away.
    const void* const* volatile list = calls;
    // Unsigned, so adding up addresses may wrap without harm; the total itself means nothing.
    size_t sum = 0;
    // The bound comes from the array's own size, so a new entry needs no other change.
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i)
        sum += reinterpret_cast<size_t>(list[i]);
    // Returning something computed from the sum gives the loop a result that is used, which keeps
    // the addresses needed up to the link.
    return sum == 0;
}
