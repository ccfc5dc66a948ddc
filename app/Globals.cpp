// The two global objects, defined in one place so that their order is fixed:
// the screen manager first, then the application record.
#include "app/Application.h"
#include "screens/ScreenManager.h"

ScreenManager g_screens;
Application g_app;
