/* xclose WINDOW-NAME: asks the named top-level window to close, as a window
 * manager's close box does (a WM_DELETE_WINDOW client message). Exits 1 when
 * no such window exists. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

/* Searches depth first, the window itself before its children, and returns the first whose title
   matches exactly, or 0. */
static Window find(Display* display, Window window, const char* name) {
    char* title = NULL;
    if (XFetchName(display, window, &title) && title) {
        int same = strcmp(title, name) == 0;
        /* Xlib allocated the title, so it is freed before either way out. */
        XFree(title);
        if (same) return window;
    }
    Window root, parent, *children = NULL;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) found = find(display, children[i], name);
        if (children) XFree(children);
    }
    return found;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: xclose WINDOW-NAME\n");
        /* Status 2 means bad usage or no display, keeping 1 for a window that was not found. */
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) return 2;
    Window window = find(display, DefaultRootWindow(display), argv[1]);
    if (!window) return 1;
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    /* Format 32 selects the long array, whose elements are C longs even where those have 64 bits. */
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    /* With an empty event mask the event goes to the client that created the window. */
    XSendEvent(display, window, False, NoEventMask, &event);
    /* Closing also flushes the output buffer; without it the queued event might never leave this
       process. */
    XCloseDisplay(display);
    return 0;
}
