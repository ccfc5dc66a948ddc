// The texture manager against a real GL context: the slot table, loading into
// new and given names, refusals that must leave everything as it was, and
// what actually reached GL (read back with glGetTexImage).
#include "graphics/TextureManager.h"
#include "platform/script/script.h"
#include "support/gl_fixtures.h"
#include "support/image_fixtures.h"
#include "support/prerequisite.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using fixtures::Image;
using fixtures::Uploaded;

// The GL context and the temporary directory are shared by the whole suite, and the manager is one
// instance for all tests. SetUp therefore has to put the manager's state back, or entries and
// reported paths from one test would reach the next.
class TextureManagerTest : public ::testing::Test {
protected:
    // SetUpTestSuite only records whether a context could be opened. Each test's SetUp acts on it.
    static inline bool s_haveContext = false;
    static inline fixtures::TempDir* s_dir = nullptr;

    static void SetUpTestSuite() {
        plat::script::Reset();
        s_haveContext = plat::script::OpenTestContext(64, 64);
        s_dir = new fixtures::TempDir();
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
        plat::script::Reset();
    }

    TextureManager* manager = TextureManager::Instance();

    void SetUp() override {
        if (!s_haveContext) TARVEL_PREREQUISITE_MISSING() << "no GL context";
        // Each test starts from a fresh manager: 32 free entries, no failure
        // reported yet.
        manager->ReleaseAll();
        // A path left in here would keep its failure from being reported again, and a later test
        // that counts report lines would miss one.
        manager->reportedFailures.clear();
    }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // All tests write into the same directory, so a file that a test expects to be absent,
        // such as missing.tga, must not be written by any other.
        return s_dir->Write(name, bytes);
    }
    std::string Tga(const std::string& name, const Image& image) {
        return Write(name, fixtures::MakeTga(image));
    }

    // A copy of the table, so a snapshot taken before a load stays valid even if the load changes
    // or replaces the manager's array.
    std::vector<int> Slots() const { return {manager->slots, manager->slots + manager->slotCount}; }
    // Free entries hold -1, so passing -1 counts them.
    int EntriesHolding(int name) const {
        return int(std::count(manager->slots, manager->slots + manager->slotCount, name));
    }
    // A name the table doesn't hold gives slotCount, one past the last index, and not -1.
    int IndexOf(int name) const {
        return int(std::find(manager->slots, manager->slots + manager->slotCount, name) -
                   manager->slots);
    }

    static void ExpectUploaded(int name, const Image& expected) {
        // Read back with the expected picture's bytes per pixel, so the two buffers can be
        // compared byte for byte. The sizes are checked first because equal bytes alone wouldn't
        // tell 8 by 4 from 4 by 8.
        const Image got = Uploaded(name, expected.bytesPerPixel);
        ASSERT_EQ(got.width, expected.width);
        ASSERT_EQ(got.height, expected.height);
        // Compared inside EXPECT_TRUE, so a mismatch doesn't print both pixel buffers.
        EXPECT_TRUE(got.pixels == expected.pixels);
    }
};

TEST_F(TextureManagerTest, CreatedWithThirtyTwoFreeEntries) {
    EXPECT_EQ(manager->slotCount, 32);
    EXPECT_EQ(EntriesHolding(-1), 32);
}

TEST_F(TextureManagerTest, LoadsTgaAndBmpAndReportsIt) {
    const Image rgb = fixtures::Pattern(8, 4, 3, 1);
    const Image rgba = fixtures::Pattern(4, 8, 4, 2);
    const Image bmp = fixtures::Pattern(16, 2, 3, 3);
    const std::string tgaPath = Tga("rgb.tga", rgb);
    // A name of -1 asks for a new texture, any other value loads into that one. The last argument
    // asks for mipmaps. The result is the texture's name, or -1 on failure, with the outcome in
    // statusText.
    const int a = manager->LoadTexture(tgaPath.c_str(), -1, false);
    ASSERT_NE(a, -1) << manager->statusText;
    EXPECT_EQ(std::string(manager->statusText), "Loaded [" + tgaPath + "] W/O a hitch!");
    ExpectUploaded(a, rgb);

    const int b = manager->LoadTexture(Tga("rgba.tga", rgba).c_str(), -1, false);
    ASSERT_NE(b, -1) << manager->statusText;
    ExpectUploaded(b, rgba);
    GLint internal = 0;
    glBindTexture(GL_TEXTURE_2D, GLuint(b));
    // Only the presence of alpha bits is asked for, not one exact format.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &internal);
    EXPECT_GT(internal, 0);

    const int c = manager->LoadTexture(Write("b.bmp", fixtures::MakeBmp(bmp)).c_str(), -1, false);
    ASSERT_NE(c, -1) << manager->statusText;
    ExpectUploaded(c, bmp);
    // 24-bit pictures keep their GL_RGB textures however their pixels went up.
    for (const int name : {a, c}) {
        glBindTexture(GL_TEXTURE_2D, GLuint(name));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        EXPECT_EQ(internal, GL_RGB);
    }

    // New names take the lowest free entry, so on a fresh table the indexes follow the order of
    // loading.
    EXPECT_EQ(IndexOf(a), 0);
    EXPECT_EQ(IndexOf(b), 1);
    EXPECT_EQ(IndexOf(c), 2);
    glBindTexture(GL_TEXTURE_2D, GLuint(a));
    GLint filter = 0, wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    // GL's own default for the minifying filter expects mipmaps, and a texture without them would
    // be incomplete under it. The manager therefore has to set this filter itself.
    EXPECT_EQ(filter, GL_NEAREST);
    EXPECT_EQ(wrap, GL_REPEAT);
    // GL keeps an error until it is asked for, so this one call covers the GL calls of the whole
    // test.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureManagerTest, NarrowImagesUploadExactly) {
    // 2-pixel-wide 24-bit rows are 6 bytes: the TGA goes up byte-aligned, the
    // BMP's rows are filled to 8. The unpack alignment is 4 again afterwards.
    const Image image = fixtures::Pattern(2, 16, 3, 7);
    // The TGA's pixels are 16 rows of 6 bytes, 96 in all. With an unpack alignment of 4, GL would
    // step 8 bytes a row, which skews every row after the first and reads up to byte 126, past the
    // end of the data.
    const int tga = manager->LoadTexture(Tga("n.tga", image).c_str(), -1, false);
    ASSERT_NE(tga, -1) << manager->statusText;
    ExpectUploaded(tga, image);
    const int bmp =
        manager->LoadTexture(Write("n.bmp", fixtures::MakeBmp(image)).c_str(), -1, false);
    ASSERT_NE(bmp, -1) << manager->statusText;
    ExpectUploaded(bmp, image);
    GLint alignment = 0;
    // The alignment is state of the context and not of the texture. Left at 1, it would make GL
    // read the next bitmap's filled rows without their filling.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
    // The same picture with mipmaps, where pixels may take another way into GL and the alignment
    // has to be right and restored too.
    const int mip = manager->LoadTexture(Tga("n2.tga", image).c_str(), -1, true);
    ASSERT_NE(mip, -1);
    ExpectUploaded(mip, image);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
}

TEST_F(TextureManagerTest, MipmapsBuildTheWholeChain) {
    const Image image = fixtures::Solid(8, 4, 3, 200, 100, 50);
    const int name = manager->LoadTexture(Tga("m.tga", image).c_str(), -1, true);
    ASSERT_NE(name, -1) << manager->statusText;
    ExpectUploaded(name, image);
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    // Each level halves both sides, and a side that has reached 1 stays there: 8 x 4, 4 x 2, 2 x
    // 1, 1 x 1. A level that was not built would report a size of 0.
    for (const auto& [level, w, h] :
         {std::tuple{1, 4, 2}, std::tuple{2, 2, 1}, std::tuple{3, 1, 1}}) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, w) << "level " << level;
        EXPECT_EQ(height, h) << "level " << level;
    }
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    // With this filter GL samples level 0 even when the texture is drawn smaller, although the
    // other levels exist.
    EXPECT_EQ(filter, GL_NEAREST);
}

TEST_F(TextureManagerTest, TheThirtyThirdNameGrowsTheTableByEight) {
    const std::string path = Tga("t.tga", fixtures::Solid(2, 2, 3, 1, 2, 3));
    std::vector<int> names;
    for (int i = 0; i < 33; ++i) {
        names.push_back(manager->LoadTexture(path.c_str(), -1, false));
        ASSERT_NE(names.back(), -1) << manager->statusText;
    }
    // The first 32 loads fill the table and the next one needs room, so it grows from 32 to 40.
    // Growing must keep the old entries in their places and mark the seven new ones still unused,
    // 33 to 39, with -1.
    ASSERT_EQ(manager->slotCount, 40);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(manager->slots[i], names[size_t(i)]) << i;
    for (int i = 33; i < 40; ++i) EXPECT_EQ(manager->slots[i], -1) << i;
    std::vector<int> sorted = names;
    // Sorting brings equal names next to each other, where adjacent_find would see them.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a name twice";
}

// Every texture of the table goes back to GL, a grown table comes back to its
// first 32 free entries, and loading starts over from the first; a name the
// table doesn't hold is not the manager's to delete.
TEST_F(TextureManagerTest, ReleaseAllGivesEveryNameBackAndStartsAfresh) {
    GLuint stranger = 0;
    glGenTextures(1, &stranger);
    // A name from glGenTextures becomes a texture object only when it is first bound. Without
    // this, glIsTexture would be false for it from the start.
    glBindTexture(GL_TEXTURE_2D, stranger);
    const Image image = fixtures::Pattern(4, 2, 3, 11);
    const std::string path = Tga("all.tga", image);
    std::vector<int> names;
    // 41 names make the table grow twice, from 32 to 40 and then to 48.
    for (int i = 0; i < 41; ++i) {
        names.push_back(manager->LoadTexture(path.c_str(), -1, false));
        ASSERT_NE(names.back(), -1) << manager->statusText;
    }
    // ReleaseAll has to go on past this gap: stopping at the first free entry would leave the 35
    // textures behind it in GL.
    manager->ReleaseTexture(names[5]); // a free entry in the middle
    ASSERT_EQ(manager->slotCount, 48);
    for (const int name : names) ASSERT_EQ(glIsTexture(GLuint(name)), name != names[5]);

    manager->ReleaseAll();
    for (const int name : names) EXPECT_FALSE(glIsTexture(GLuint(name))) << name;
    EXPECT_TRUE(glIsTexture(stranger));
    // Comparing whole vectors checks the length as well as the contents, so a table still 48 long
    // would fail.
    EXPECT_EQ(Slots(), std::vector<int>(32, -1));

    // Again on a fresh table: nothing to give back, nothing changes.
    manager->ReleaseAll();
    EXPECT_EQ(Slots(), std::vector<int>(32, -1));
    EXPECT_TRUE(glIsTexture(stranger));

    const int again = manager->LoadTexture(path.c_str(), -1, false);
    ASSERT_NE(again, -1) << manager->statusText;
    EXPECT_EQ(IndexOf(again), 0);
    ExpectUploaded(again, image);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The test generated this name itself, so the test has to delete it.
    glDeleteTextures(1, &stranger);
}

TEST_F(TextureManagerTest, AFreedEntryIsTakenFirst) {
    const std::string path = Tga("f.tga", fixtures::Solid(2, 2, 3, 1, 2, 3));
    const int a = manager->LoadTexture(path.c_str(), -1, false);
    const int b = manager->LoadTexture(path.c_str(), -1, false);
    const int c = manager->LoadTexture(path.c_str(), -1, false);
    manager->ReleaseTexture(b);
    EXPECT_EQ(manager->slots[1], -1);
    // Asked before the next load, because GL may hand the same number out again. For that reason
    // the new name is not compared with the old one either.
    EXPECT_FALSE(glIsTexture(GLuint(b)));
    // Entry 1 is free and so is everything from entry 3 on. The lower one is taken, and the names
    // on either side stay where they are.
    const int d = manager->LoadTexture(path.c_str(), -1, false);
    EXPECT_EQ(manager->slots[0], a);
    EXPECT_EQ(manager->slots[1], d);
    EXPECT_EQ(manager->slots[2], c);
}

TEST_F(TextureManagerTest, LoadingIntoARegisteredNameReplacesItsImage) {
    const Image red = fixtures::Solid(4, 4, 3, 255, 0, 0);
    const Image blue = fixtures::Pattern(8, 2, 4, 5);
    const std::string bluePath = Tga("blue.tga", blue);
    const int first = manager->LoadTexture(Tga("first.tga", red).c_str(), -1, false);
    const int name = manager->LoadTexture(Tga("red.tga", red).c_str(), -1, false);
    ASSERT_NE(name, -1);
    // The name sits in entry 1 at this point. The reload puts it into entry 0, so its old entry
    // has to be cleared, or the table would hold the name twice and a later release could leave
    // one behind.
    manager->ReleaseTexture(first); // entry 0 is free: the reload may move down
    EXPECT_EQ(manager->LoadTexture(bluePath.c_str(), name, false), name);
    EXPECT_EQ(EntriesHolding(name), 1);
    EXPECT_EQ(IndexOf(name), 0);
    // The new picture differs in size and in bytes per pixel, 8 x 2 with 4 against 4 x 4 with 3,
    // so the texture's storage must be defined anew and not just filled again.
    ExpectUploaded(name, blue);
    EXPECT_EQ(std::string(manager->statusText), "Loaded [" + bluePath + "] W/O a hitch!");
}

TEST_F(TextureManagerTest, LoadingIntoAnUnregisteredNameRegistersIt) {
    GLuint own = 0;
    // Generated but not bound, so GL has no texture object for it until the load makes one.
    glGenTextures(1, &own);
    const Image image = fixtures::Pattern(4, 4, 3, 8);
    const std::vector<int> before = Slots();
    EXPECT_EQ(manager->LoadTexture(Tga("own.tga", image).c_str(), int(own), false), int(own));
    EXPECT_EQ(EntriesHolding(int(own)), 1);
    EXPECT_EQ(IndexOf(int(own)), 0);
    // Exactly one free entry fewer: the given name took it.
    EXPECT_EQ(EntriesHolding(-1), int(before.size()) - 1); // no other name was generated
    ExpectUploaded(int(own), image);
}

TEST_F(TextureManagerTest, AFailedLoadLeavesTheGivenNameAlone) {
    const Image image = fixtures::Pattern(4, 2, 3, 9);
    const int name = manager->LoadTexture(Tga("keep.tga", image).c_str(), -1, false);
    ASSERT_NE(name, -1);
    const std::vector<int> before = Slots();
    const std::string missing = (s_dir->path / "missing.tga").string();
    std::vector<uint8_t> cut = fixtures::MakeTga(fixtures::Pattern(8, 8, 3));
    // The 8 x 8 picture has 192 bytes of pixels after the 18-byte header. Cut to 100, the file
    // still has a complete header and fails only for want of pixels.
    cut.resize(100);
    const std::string truncated = Write("cut.tga", cut);
    const std::string wrongSize = Tga("odd.tga", fixtures::Pattern(3, 4, 3));
    // The bytes are a valid TGA, so the refusal comes from the ending alone.
    const std::string jpg = Write("x.jpg", fixtures::MakeTga(image));
    for (const std::string& path : {missing, truncated, wrongSize, jpg}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(manager->LoadTexture(path.c_str(), name, false), -1);
        EXPECT_EQ(Slots(), before);
        EXPECT_TRUE(glIsTexture(GLuint(name)));
        // The old picture survives each failure, so a file has to be read and accepted before
        // anything is done to the texture.
        ExpectUploaded(name, image);
    }
    // The text belongs to the last path of the loop, the JPG: each load overwrites statusText.
    EXPECT_EQ(std::string(manager->statusText), "ERROR : Unable to load extension [JPG]");
}

TEST_F(TextureManagerTest, RefusalsChangeNoEntry) {
    const std::vector<int> before = Slots();
    // The ending is the last three characters in capitals, or the whole path if it is shorter:
    // "ab" gives AB and "tga." gives GA. with its dot. It is checked before the file is opened, so
    // paths that don't exist still get the message about the ending. Only the last case has a
    // known ending and gets as far as the missing file.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {Write("photo.jpg", {1, 2, 3}), "ERROR : Unable to load extension [JPG]"},
        {"ab", "ERROR : Unable to load extension [AB]"},
        {"", "ERROR : Unable to load extension []"},
        {"tga.", "ERROR : Unable to load extension [GA.]"},
        {"/no/such/file.TGA", "ERROR : [/no/such/file.TGA] File Not Found!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(manager->LoadTexture(c.path.c_str(), -1, false), -1);
        EXPECT_EQ(std::string(manager->statusText), c.message);
        EXPECT_EQ(Slots(), before);
    }
}

// A failed load leaves one line on the error stream per file, however often
// the file is asked for (a screen built again, the same picture twice); the
// line names the file even when the reason doesn't.
TEST_F(TextureManagerTest, EachFailedFileIsReportedOnce) {
    manager->reportedFailures.clear();
    // The reports pile up across tests, so only those after this count belong here.
    const size_t before = plat::script::FailureReports().size();
    const std::string missing = (s_dir->path / "missing.tga").string();
    const std::string odd = Tga("odd.tga", fixtures::Pattern(3, 4, 3));
    const std::string fine = Tga("fine.tga", fixtures::Pattern(4, 4, 3));
    // Three rounds of three failing files are nine failures but only three lines. The successful
    // load in between must not make the manager forget what it has reported.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(manager->LoadTexture(missing.c_str(), -1, false), -1);
        EXPECT_EQ(manager->LoadTexture(odd.c_str(), -1, false), -1);
        EXPECT_EQ(manager->LoadTexture("Data/picture.jpg", -1, false), -1);
        const int name = manager->LoadTexture(fine.c_str(), -1, false);
        EXPECT_GT(name, 0);
        manager->ReleaseTexture(name);
    }
    const std::vector<std::string> lines(plat::script::FailureReports().begin() + long(before),
                                         plat::script::FailureReports().end());
    // The lines come in the order of the first failures. A message that already contains the path
    // is written as it is, while the others get the path in brackets in front.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ERROR : [" + missing + "] File Not Found!",
                         "[" + odd +
                             "] ERROR : Improper Dimension - 3 x 4: width and height must be "
                             "powers of two (e.g. 4 x 4)",
                         "[Data/picture.jpg] ERROR : Unable to load extension [JPG]",
                     }));
}

// The two commonest art mistakes get a plain hint on the failure's line,
// after the reader's fixed message, which statusText keeps as it is; other
// refusals get none, and a hint never carries over to the next failure.
TEST_F(TextureManagerTest, ArtMistakesAreNamedBesideTheFixedMessage) {
    const std::string unsupported = "ERROR : Unsuported Image Type (Color Depth or Compression)";
    const std::string improper = "ERROR : Improper Dimension";
    // The suggested sides are the given ones rounded up to a power of two: 640 x 480 gives 1024 x
    // 512, and 64 stays 64. The suggestion keeps between 2 and 16384, so a side of 1 becomes 2,
    // and 40000 becomes 16384 although that is smaller.
    const std::string sides = ": width and height must be powers of two (e.g. ";
    fixtures::TgaOptions rle, mapped;
    // In the TGA format type 10 is run-length encoded true colour and type 1 is colour-mapped.
    // Both are refused with the same message, but only the first has a hint.
    rle.imageType = 10;
    mapped.imageType = 1;
    fixtures::BmpOptions topDown;
    // A top-down bitmap stores its height as a negative number. It is refused for its dimension,
    // but its sides are powers of two, so the hint about sizes would mislead.
    topDown.topDown = true;
    // 40000 is stored in the 16-bit field, which the reader takes as negative.
    std::vector<uint8_t> huge = fixtures::MakeTga(fixtures::Pattern(4, 4, 3));
    // Offset 12 is the width in the TGA header. Read as a signed 16-bit number, 40000 becomes
    // -25536, yet the report has to show the width as it was stored.
    fixtures::Put16(huge, 12, 40000);
    const struct {
        std::string path, status, hint;
    } cases[] = {
        {Write("rle.tga", fixtures::MakeTga(fixtures::Pattern(4, 4, 3), rle)), unsupported,
         " - RLE-compressed TGA: save uncompressed"},
        {Tga("vga.tga", fixtures::Pattern(640, 480, 3)), improper,
         " - 640 x 480" + sides + "1024 x 512)"},
        {Write("vga.bmp", fixtures::MakeBmp(fixtures::Pattern(640, 480, 3))), improper,
         " - 640 x 480" + sides + "1024 x 512)"},
        {Tga("strip.tga", fixtures::Pattern(1, 64, 4)), improper, " - 1 x 64" + sides + "2 x 64)"},
        {Write("huge.tga", huge), improper, " - 40000 x 4" + sides + "16384 x 4)"},
        {Write("mapped.tga", fixtures::MakeTga(fixtures::Pattern(4, 4, 3), mapped)), unsupported,
         ""},
        {Write("topdown.bmp", fixtures::MakeBmp(fixtures::Pattern(4, 4, 3), topDown)), improper,
         ""},
        {(s_dir->path / "missing.tga").string(), "", ""},
    };
    manager->reportedFailures.clear();
    // The cases without a hint come after those with one, so a hint left over from an earlier
    // failure would show up in their lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t before = plat::script::FailureReports().size();
        EXPECT_EQ(manager->LoadTexture(c.path.c_str(), -1, false), -1);
        // Fatal, because without a new line back() would return the report of an earlier case.
        ASSERT_EQ(plat::script::FailureReports().size(), before + 1);
        const std::string line = plat::script::FailureReports().back();
        // An empty status marks the missing file, whose message already names the path and
        // therefore gets no prefix and no hint.
        if (c.status.empty()) {
            EXPECT_EQ(line, "ERROR : [" + c.path + "] File Not Found!");
            continue;
        }
        EXPECT_EQ(std::string(manager->statusText), c.status);
        // The hint is only in the reported line. The check before this one shows that statusText
        // holds the fixed message without it.
        EXPECT_EQ(line, "[" + c.path + "] " + c.status + c.hint);
    }
}

TEST_F(TextureManagerTest, EndingsAreReadInAnyCaseWithOrWithoutADot) {
    const Image image = fixtures::Pattern(2, 4, 3, 4);
    const std::vector<uint8_t> tga = fixtures::MakeTga(image);
    const std::vector<uint8_t> bmp = fixtures::MakeBmp(image);
    // In "hbmp" and "itga" the last three characters are enough to choose the reader, so no dot is
    // needed.
    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
    } cases[] = {{"a.tga", &tga}, {"b.TGA", &tga}, {"c.Tga", &tga}, {"d.tGa", &tga},
                 {"e.bmp", &bmp}, {"f.BMP", &bmp}, {"g.bMp", &bmp}, {"hbmp", &bmp},
                 {"itga", &tga},  {"xx.bmp", &bmp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int name = manager->LoadTexture(Write(c.name, *c.bytes).c_str(), -1, false);
        ASSERT_NE(name, -1) << manager->statusText;
        ExpectUploaded(name, image);
    }
    // A TGA named .bmp goes to the bitmap reader, which refuses it.
    const std::string swapped = Write("swapped.bmp", tga);
    EXPECT_EQ(manager->LoadTexture(swapped.c_str(), -1, false), -1);
    EXPECT_EQ(std::string(manager->statusText), "ERROR : [" + swapped + "] Is not a valid Bitmap!");
}

TEST_F(TextureManagerTest, LongPathsLoadAndTheirMessagesAreCut) {
    // Each part stays short enough for a file name, but together they make a path of more than 180
    // characters, far longer than the status text can hold.
    const std::string dir = (s_dir->path / std::string(120, 'd')).string();
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/" + std::string(60, 'n') + ".tga";
    const Image image = fixtures::Pattern(4, 4, 4, 6);
    const std::vector<uint8_t> bytes = fixtures::MakeTga(image);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const int name = manager->LoadTexture(path.c_str(), -1, false);
    ASSERT_NE(name, -1) << manager->statusText;
    ExpectUploaded(name, image);
    // The load itself works with the whole path. Only the message is cut, to its first 79
    // characters, which drops the closing words.
    EXPECT_EQ(std::string(manager->statusText), ("Loaded [" + path).substr(0, 79));

    // The refusal names just the ending, so its message stays whole however long the path is.
    const std::string jpg = std::string(300, 'j') + ".jpg";
    EXPECT_EQ(manager->LoadTexture(jpg.c_str(), -1, false), -1);
    EXPECT_EQ(std::string(manager->statusText), "ERROR : Unable to load extension [JPG]");
}

TEST_F(TextureManagerTest, ReleasingTwiceOrReleasingStrangersDoesNothing) {
    const std::string path = Tga("r.tga", fixtures::Solid(2, 2, 3, 9, 9, 9));
    const int a = manager->LoadTexture(path.c_str(), -1, false);
    const int b = manager->LoadTexture(path.c_str(), -1, false);
    manager->ReleaseTexture(a);
    const std::vector<int> after = Slots();
    const std::string status = manager->statusText;
    // The entry already holds -1, so the name is no longer found and GL is not asked to delete it
    // again.
    manager->ReleaseTexture(a);
    // -1 is also the mark of a free entry, and entry 0 is free now, so this value would match an
    // entry in a plain search. It must still change nothing.
    manager->ReleaseTexture(-1);
    manager->ReleaseTexture(123456);
    EXPECT_EQ(Slots(), after);
    // A release that finds nothing doesn't report it: the text is still that of the last load.
    EXPECT_EQ(std::string(manager->statusText), status);
    EXPECT_TRUE(glIsTexture(GLuint(b)));
    // Entries don't move up when one before them is freed.
    EXPECT_EQ(IndexOf(b), 1);
}

} // namespace
