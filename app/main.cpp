#include "app/Application.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    static const char instanceToken = 0; // stands for the module handle
    return WinMain(&instanceToken, nullptr, nullptr, 0);
}
