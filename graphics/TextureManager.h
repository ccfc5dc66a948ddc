// Turns image files into OpenGL textures and keeps the table of the texture
// names in use. One process-wide instance, made on first use.
#pragma once

#include <cstdint>
#include <set>
#include <string>

class TextureManager {
public:
    char statusText[80]; // the last step's one-line message
    int32_t slotCount;   // entries in the slot table
    int32_t* slots;      // texture names in use, -1 for a free entry
    // What to do about the last failed load when it is one of the common art
    // mistakes (an RLE file, sides that aren't powers of two); empty
    // otherwise. It goes on the failure's line beside statusText, which keeps
    // the reader's fixed message.
    char artHint[128];
    // Paths whose failed load has gone to the error stream: one line per
    // file, however often it is asked for.
    std::set<std::string> reportedFailures;

    // The one manager, made at the first call. Makes no OpenGL call.
    static TextureManager* Instance();

    // Loads a .bmp or .tga file into a new texture name (textureId -1) or into
    // textureId; the name, or -1 on failure with the reason in statusText.
    int LoadTexture(const char* path, int textureId, bool buildMipmaps);
    // Frees the entry holding textureId and deletes the texture; -1 and names
    // not in the table are ignored.
    void ReleaseTexture(int textureId);
    // Gives every texture in the table back to GL (with the context they were
    // made in current) and returns the table to its state at creation: 32
    // free entries, however far it had grown. For a game that drops all its
    // pictures at once, between levels say. statusText and the record of
    // reported failures are left as they are.
    void ReleaseAll();

    // The name to load into, registered in the first free entry.
    int RegisterTexture(int textureId);

    // The readers: a heap buffer (delete[]) of width x height pixels of
    // bytesPerPixel bytes, rows bottom first, red first; null on failure with
    // the reason in statusText.
    uint8_t* ReadBmp(const char* path, int* width, int* height, int* bytesPerPixel);
    uint8_t* ReadTga(const char* path, int* width, int* height, int* bytesPerPixel);
    // True for 2, 4, 8, ..., 2^30.
    static bool IsPowerOfTwo(int n);

    // The readers as LoadTexture calls them. With `widen`, 24-bit pixels may
    // come out as four bytes (red, green, blue, 255), made in the same pass
    // that swaps red and blue: Mesa fills a GL_RGB texture faster from 4-byte
    // pixels than from 3-byte ones, by more than the wider pass costs (figures
    // in docs/performance.md). `bytesPerPixel` is the file's (3 or 4) either
    // way; `pixelBytes` receives the buffer's. Bitmaps with row filler (2
    // pixels wide) are never widened.
    uint8_t* ReadBmp(const char* path, int* width, int* height, int* bytesPerPixel, bool widen,
                     int* pixelBytes);
    uint8_t* ReadTga(const char* path, int* width, int* height, int* bytesPerPixel, bool widen,
                     int* pixelBytes);
    // Whether LoadTexture widens 24-bit pixels: where the widening pass has
    // the processor's byte shuffle (SSSE3), so that it costs less than the
    // upload saves.
    static bool CanWiden();

    // Which reader LoadTexture hands a path to, from the path's last three
    // characters in upper case (no dot needed). `ending` receives those
    // characters, or the whole path upper-cased when it is shorter than three.
    enum class ImageKind { None, Bmp, Tga };
    static ImageKind KindOfPath(const char* path, char ending[4]);

private:
    TextureManager();
    int Load(const char* path, int textureId, bool buildMipmaps);
    // The failure in statusText, once per path, as one line on the error stream.
    void ReportFailedLoad(const char* path);
    void SetStatus(const char* format, ...);
    // The art-mistake hints of the readers.
    void HintCompressed(int imageType);
    void HintSides(uint32_t width, uint32_t height, uint32_t largest);
};
