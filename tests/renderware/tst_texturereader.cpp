// The reader against dictionaries and models built from the documented layout:
// every format decoded to known pixels on both PC platforms, mip levels, the
// textures of a model, and hostile bytes that must end in a clear error. The
// reasons are checked as the command line prints them, through its English
// translation; the window shows their Chinese source.

#include "RwFixtures.h"

#include "renderware/ModelTextures.h"
#include "renderware/RenderWareReader.h"
#include "renderware/TextureDecoder.h"
#include "renderware/TextureDictionary.h"

#include <QtTest>

using namespace RwFixtures;

// Registering Native as a metatype is what lets QTest::addColumn<Native> and QFETCH carry whole
// texture descriptions as table rows; without it the data functions below would not compile.
Q_DECLARE_METATYPE(RwFixtures::Native)

namespace {

using Pixels = QVector<quint32>; // 0xRRGGBBAA each

// Packs each run of four bytes into one 0xRRGGBBAA value so a decoded buffer compares against a
// literal list. For example, bytes 10 20 30 40 become 0x10203040. Because the loop needs i + 3 in
// range, one to three trailing bytes are dropped rather than read past the end.
Pixels ToPixels(const std::vector<quint8> &rgba)
{
    Pixels pixels;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        pixels << (quint32(rgba[i]) << 24 | quint32(rgba[i + 1]) << 16 | quint32(rgba[i + 2]) << 8 | rgba[i + 3]);
    return pixels;
}

// A palette of `colours` colours, colour 0 = 11 22 33 44 and colour `index` = `rgba`, the rest zero.
QByteArray Palette(int colours, int index, const QByteArray &rgba)
{
    // Four zero bytes for each colour, then colour 0 is written, then colour `index`. If `index`
    // is 0, the second write wins. Palette(256, 5, "\x01\x02\x03\x04") puts 01 02 03 04 at bytes
    // 20 to 23.
    QByteArray palette(4 * colours, '\0');
    palette.replace(0, 4, "\x11\x22\x33\x44");
    palette.replace(4 * index, 4, rgba);
    return palette;
}

} // namespace

class TestTextureReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void reasonsAreChineseUntranslated();
    void decodesFormat_data();
    void decodesFormat();
    void readsHeaderFields_data();
    void readsHeaderFields();
    void readsMipLevelsAndDictionaryCount_data();
    void readsMipLevelsAndDictionaryCount();
    void choosesThumbnailLevel_data();
    void choosesThumbnailLevel();
    void namesOtherPlatforms();
    void readsShortStructsOffThePc();
    void refusesToDecode_data();
    void refusesToDecode();
    void hostileDictionaries_data();
    void hostileDictionaries();
    void modelTextures();
    void hostileModels_data();
    void hostileModels();

private:
    // The command line's translation, installed for the whole case. QCoreApplication keeps only a
    // pointer to it, so it must stay alive while installed; cleanupTestCase removes it before the
    // object is destroyed.
    QTranslator english;
};

void TestTextureReader::initTestCase()
{
    // If the .qm file does not load, the case stops here. Every English reason compared below
    // depends on it.
    QVERIFY(english.load(QStringLiteral(OSTREVALE_CLI_QM)));
    QVERIFY(QCoreApplication::installTranslator(&english));
}

void TestTextureReader::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&english);
}

// Without the command line's translation a reason reads as the window shows it.
void TestTextureReader::reasonsAreChineseUntranslated()
{
    // The translator is put back before any QVERIFY, so a failure here cannot leave later tests
    // reading Chinese. Error() still gives the Chinese text after reinstalling. This shows the
    // reason is fixed when Read runs, not when Error() is called.
    QCoreApplication::removeTranslator(&english);
    TextureDictionary dictionary;
    // A dictionary chunk (type 0x16) with no children fails on its first check, the missing
    // struct.
    const bool read = dictionary.Read(Chunk(0x16, QByteArray()));
    QCoreApplication::installTranslator(&english);
    QVERIFY(!read);
    QCOMPARE(dictionary.Error(), QStringLiteral("字典中没有结构数据块"));
    // Translated, the same reason is the command line's.
    QVERIFY(!dictionary.Read(Chunk(0x16, QByteArray())));
    QCOMPARE(dictionary.Error(), QStringLiteral("the dictionary holds no struct"));
}

void TestTextureReader::decodesFormat_data()
{
    QTest::addColumn<Native>("native");
    QTest::addColumn<QString>("format");
    QTest::addColumn<Pixels>("pixels");

    // A DXT1 block of red (c0) and blue (c1); pixel 0 index 0, pixel 1 index 1, the rest index 0.
    const QByteArray dxt1 = Dxt1Block(0xF800, 0x001F, 0x4);
    // The colours are 0xF800, pure red in 565, and 0x001F, pure blue. With c0 above c1 the block
    // is in four-colour, opaque mode. Index word 0x4 gives pixel 0 bits 00 (c0) and pixel 1 bits
    // 01 (c1), so every pixel is 0xFF0000FF except pixel 1 at 0x0000FFFF.
    Pixels dxt1Pixels(16, 0xFF0000FF);
    dxt1Pixels[1] = 0x0000FFFF;
    // Platform 9 names the compression through the FourCC in d3dFormat. Platform 8 names it
    // through compressionOrFlags, where 1 means DXT1, so both fields are set one way or the other.
    for (quint32 platform : {8u, 9u}) {
        Native n;
        n.platform = platform;
        n.width = n.height = 4;
        n.rasterFormat = 0x0200;
        n.depth = 16;
        if (platform == 9)
            n.d3dFormat = FourCc("DXT1");
        else
            n.compressionOrFlags = 1;
        n.levels = {dxt1};
        QTest::newRow(qPrintable(QStringLiteral("DXT1, platform %1").arg(platform))) << n << "DXT1" << dxt1Pixels;
    }
    {
        // Explicit 4-bit alpha: pixel 0 opaque, pixel 1 0x8, the rest 0.
        Native n;
        n.width = n.height = 4;
        n.rasterFormat = 0x0300;
        n.d3dFormat = FourCc("DXT3");
        // Sixteen 4-bit alphas, pixel 0 in the lowest nibble. 0x008F gives pixel 0 alpha F,
        // expanded to 0xFF, and pixel 1 alpha 8, expanded to 0x88 (8 × 17). All others are 0,
        // hence a default of red with alpha 00.
        n.levels = {LE16(0x008F) + QByteArray(6, '\0') + dxt1};
        Pixels pixels(16, 0xFF000000);
        pixels[0] = 0xFF0000FF;
        pixels[1] = 0x0000FF88;
        QTest::newRow("DXT3, platform 9") << n << "DXT3" << pixels;
        // The same bytes, now marked DXT3 the platform 8 way. d3dFormat is cleared so only
        // compression byte 3 selects the format.
        n.platform = 8;
        n.d3dFormat = 0;
        n.compressionOrFlags = 3;
        QTest::newRow("DXT3, platform 8") << n << "DXT3" << pixels;
    }
    {
        // Alpha endpoints 255 and 0; pixel 0 index 0, pixel 1 index 1, the rest index 0.
        Native n;
        n.width = n.height = 4;
        n.rasterFormat = 0x0300;
        n.d3dFormat = FourCc("DXT5");
        // Alpha endpoints a0 = 255 and a1 = 0, then 3-bit indices. 0x08 puts index 0 in pixel 0's
        // bits and index 1 in pixel 1's bits (bits 3 to 5). So only pixel 1 is transparent:
        // 0x0000FF00.
        n.levels = {QByteArray("\xFF\x00", 2) + QByteArray("\x08\0\0\0\0\0", 6) + dxt1};
        Pixels pixels(16, 0xFF0000FF);
        pixels[1] = 0x0000FF00;
        QTest::newRow("DXT5") << n << "DXT5" << pixels;
    }
    const auto plain = [](quint32 platform, quint32 rasterFormat, int depth, int width, const QByteArray &level) {
        Native n;
        n.platform = platform;
        n.rasterFormat = rasterFormat;
        n.depth = quint8(depth);
        n.width = quint16(width);
        n.levels = {level};
        return n;
    };
    for (quint32 platform : {8u, 9u}) {
        const QString p = QStringLiteral(", platform %1").arg(platform);
        // 8888 is stored B, G, R, A: bytes 10 20 30 40 read as R 30, G 20, B 10, A 40.
        QTest::newRow(qPrintable("8888 as B, G, R, A" + p))
            << plain(platform, 0x0500, 32, 1, "\x10\x20\x30\x40") << "8888" << Pixels{0x30201040};
        // The fourth byte, 0x40, is skipped and alpha is forced to FF.
        QTest::newRow(qPrintable("888 of depth 32, fourth byte unused" + p))
            << plain(platform, 0x0600, 32, 1, "\x10\x20\x30\x40") << "888" << Pixels{0x302010FF};
        // 0xFC00 is alpha 1 with red 31, giving opaque red. 0x001F is alpha 0 with blue 31, giving
        // 0x0000FF00.
        QTest::newRow(qPrintable("1555" + p))
            << plain(platform, 0x0100, 16, 2, LE16(0xFC00) + LE16(0x001F)) << "1555"
            << Pixels{0xFF0000FF, 0x0000FF00};
        QTest::newRow(qPrintable("565" + p))
            << plain(platform, 0x0200, 16, 2, LE16(0xF800) + LE16(0x07E0)) << "565"
            << Pixels{0xFF0000FF, 0x00FF00FF};
        // Nibbles run A, R, G, B from the top, each widened by × 17. 0xF00F gives A FF, R 0, G 0,
        // B FF. 0x8421 gives A 88, R 44, G 22, B 11.
        QTest::newRow(qPrintable("4444" + p))
            << plain(platform, 0x0300, 16, 2, LE16(0xF00F) + LE16(0x8421)) << "4444"
            << Pixels{0x0000FFFF, 0x44221188};
        // 0xFC00 has the top bit set, yet the result is opaque red: in 555 that bit is never read
        // as alpha.
        QTest::newRow(qPrintable("555 ignores the top bit" + p))
            << plain(platform, 0x0A00, 16, 2, LE16(0xFC00) + LE16(0x03E0)) << "555"
            << Pixels{0xFF0000FF, 0x00FF00FF};
        // The single luminance byte is copied into R, G and B, with full alpha.
        QTest::newRow(qPrintable("LUM8" + p)) << plain(platform, 0x0400, 8, 1, "\x80") << "LUM8" << Pixels{0x808080FF};
    }
    // At depth 24 each pixel takes three bytes. 10 20 30 and 40 50 60 read as B, G, R, so the
    // results are 0x302010FF and 0x605040FF.
    QTest::newRow("888 of depth 24, three bytes a pixel")
        << plain(9, 0x0600, 24, 2, "\x10\x20\x30\x40\x50\x60") << "888" << Pixels{0x302010FF, 0x605040FF};
    {
        // Indices 5 and 0 select palette entries. Unlike 8888 texels, palette entries are already
        // in R, G, B, A order, so 01 02 03 04 comes out unchanged.
        Native n = plain(9, 0x2500, 8, 2, QByteArray("\x05\x00", 2));
        n.palette = Palette(256, 5, "\x01\x02\x03\x04");
        QTest::newRow("PAL8 looks up R, G, B, A colours") << n << "PAL8"
                                                          << Pixels{0x01020304, 0x11223344};
    }
    {
        // 3 × 2 packed, two indices a byte, the first pixel in the low four bits; rows of two bytes.
        Native n = plain(8, 0x4500, 4, 3, "\x21\x03\x10\x02");
        n.height = 2;
        QByteArray palette;
        for (int i = 0; i < 16; ++i)
            palette += QByteArray(3, char(i * 16)) + char(0xFF);
        n.palette = palette;
        QTest::newRow("PAL4 packed") << n << "PAL4"
                                     << Pixels{0x101010FF, 0x202020FF, 0x303030FF, 0x000000FF, 0x101010FF,
                                               0x202020FF};
        // The same 3 × 2 texture with a six-byte level is read one index a byte: 1, 2, 3 / 15, 0,
        // 1, giving grey values 10, 20, 30, F0, 00, 10.
        n.levels = {QByteArray("\x01\x02\x03\x0F\x00\x01", 6)};
        QTest::newRow("PAL4 one index a byte") << n << "PAL4"
                                               << Pixels{0x101010FF, 0x202020FF, 0x303030FF, 0xF0F0F0FF,
                                                         0x000000FF, 0x101010FF};
    }
}

void TestTextureReader::decodesFormat()
{
    QFETCH(Native, native);
    QFETCH(QString, format);
    QFETCH(Pixels, pixels);
    // Each row is decoded under two library stamps, so pixel decoding must not depend on which
    // version wrote the dictionary.
    for (quint32 library : {kSA, kVC}) {
        TextureDictionary dictionary;
        QVERIFY2(dictionary.Read(Dictionary({NativeChunk(native, library)}, library)),
                 qPrintable(dictionary.Error()));
        QCOMPARE(dictionary.Problems(), QStringList());
        QCOMPARE(int(dictionary.Textures().size()), 1);
        const TextureNative &texture = dictionary.Textures().front();
        QCOMPARE(texture.FormatName(), format);
        std::vector<quint8> rgba;
        QString error;
        // The texture describes where its levels lie, and the bytes are read from the dictionary's
        // own buffer. That is why Bytes() is passed together with the texture.
        QVERIFY2(TextureDecoder::DecodeFirstLevel(dictionary.Bytes().constData(), texture, rgba, error),
                 qPrintable(error));
        QCOMPARE(ToPixels(rgba), pixels);
    }
}

void TestTextureReader::readsHeaderFields_data()
{
    QTest::addColumn<Native>("native");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("alpha");

    Native n;
    n.name = "body";
    n.mask = "bodya";
    n.width = 2;
    n.height = 1;
    n.levels = {QByteArray(8, 'x')};
    n.platform = 9;
    // On platform 9, bit 0x01 of this byte is the alpha flag. The 0x08 row below shows that other
    // bits do not set it.
    n.compressionOrFlags = 0x01;
    QTest::newRow("platform 9, alpha in the flags") << n << "D3D9" << true;
    n.compressionOrFlags = 0x08;
    QTest::newRow("platform 9, other flags") << n << "D3D9" << false;
    n.platform = 8;
    n.compressionOrFlags = 0;
    // On platform 8 the alpha flag is read from the slot the fixture calls d3dFormat; 1 means
    // alpha and 0 means none.
    n.d3dFormat = 1;
    QTest::newRow("platform 8, alpha flag") << n << "D3D8" << true;
    n.d3dFormat = 0;
    QTest::newRow("platform 8, no alpha") << n << "D3D8" << false;
}

void TestTextureReader::readsHeaderFields()
{
    QFETCH(Native, native);
    QFETCH(QString, platform);
    QFETCH(bool, alpha);
    TextureDictionary dictionary;
    QVERIFY2(dictionary.Read(Dictionary({NativeChunk(native)})), qPrintable(dictionary.Error()));
    const TextureNative &texture = dictionary.Textures().front();
    QCOMPARE(texture.name, QByteArray("body"));
    QCOMPARE(texture.mask, QByteArray("bodya"));
    QCOMPARE(texture.PlatformName(), platform);
    QCOMPARE(texture.HasAlpha(), alpha);
    QCOMPARE(texture.width, 2);
    QCOMPARE(texture.height, 1);
    // Neither field is set in the data rows, so these are the values the fixture writes by
    // default.
    QCOMPARE(texture.filterAddressing, 0x1102u);
    QCOMPARE(texture.rasterType, 4);
}

void TestTextureReader::readsMipLevelsAndDictionaryCount_data()
{
    QTest::addColumn<quint32>("library");
    QTest::addRow("3.6: 16-bit count and device id") << kSA;
    QTest::addRow("3.4: 32-bit count") << kVC;
    QTest::addRow("3.1, old stamp: 32-bit count") << kIII;
}

void TestTextureReader::readsMipLevelsAndDictionaryCount()
{
    QFETCH(quint32, library);
    Native mipped;
    mipped.name = "mipped";
    mipped.width = 8;
    mipped.height = 4;
    mipped.d3dFormat = FourCc("DXT1");
    // 8×4, 4×2, 2×1: two blocks, then one, then one.
    mipped.levels = {Dxt1Block(0xF800, 0xF800, 0) + Dxt1Block(0x001F, 0x001F, 0), Dxt1Block(0x07E0, 0x07E0, 0),
                     Dxt1Block(0, 0, 0)};
    Native second;
    second.name = "second";
    second.levels = {"\1\2\3\4"};
    TextureDictionary dictionary;
    QVERIFY2(dictionary.Read(Dictionary({NativeChunk(mipped, library), NativeChunk(second, library)}, library)),
             qPrintable(dictionary.Error()));
    QCOMPARE(dictionary.DeclaredCount(), 2);
    // Only the 3.6 stamp splits the count word into a 16-bit count and a device id. The older
    // stamps read a 32-bit count and report device 0.
    QCOMPARE(dictionary.DeviceId(), library == kSA ? 2 : 0);
    QCOMPARE(dictionary.Problems(), QStringList());
    const TextureNative &texture = dictionary.Textures().front();
    QCOMPARE(texture.levelCount, 3);
    QCOMPARE(int(texture.levels.size()), 3);
    // A 4 × 2 level still takes one whole 8-byte DXT1 block, because blocks are 4 × 4 at the
    // smallest.
    QCOMPARE(texture.levels[1].size, 8);
    QCOMPARE(texture.LevelWidth(2), 2);
    QCOMPARE(texture.LevelHeight(2), 1);
    std::vector<quint8> rgba;
    QString error;
    QVERIFY(TextureDecoder::DecodeFirstLevel(dictionary.Bytes().constData(), texture, rgba, error));
    const Pixels pixels = ToPixels(rgba);
    QCOMPARE(pixels.size(), 32);
    QCOMPARE(pixels[0], 0xFF0000FFu); // the first block, red
    // Pixel 4 is row 0, column 4 of an 8-wide image, the first pixel of the second block. Pixel 31
    // is that block's last pixel.
    QCOMPARE(pixels[4], 0x0000FFFFu); // the second, blue, to its right
    QCOMPARE(pixels[31], 0x0000FFFFu);
    QCOMPARE(dictionary.Textures()[1].name, QByteArray("second"));
    // Each further level at its own size.
    QVERIFY2(TextureDecoder::DecodeLevel(dictionary.Bytes().constData(), texture, 1, rgba, error), qPrintable(error));
    // Level 1 is 4 × 2, so 8 pixels cut from a solid-green block. Level 2 is 2 × 1, so 2 pixels
    // from the all-zero block.
    QCOMPARE(ToPixels(rgba), Pixels(8, 0x00FF00FFu));
    QVERIFY(TextureDecoder::DecodeLevel(dictionary.Bytes().constData(), texture, 2, rgba, error));
    QCOMPARE(ToPixels(rgba), Pixels(2, 0x000000FFu));
    // levelCount is 3, so asking for level 3 fails with a message instead of reading past the
    // levels.
    QVERIFY(!TextureDecoder::DecodeLevel(dictionary.Bytes().constData(), texture, 3, rgba, error));
    QCOMPARE(error, QStringLiteral("texture 'mipped' has no level 3"));
}

void TestTextureReader::choosesThumbnailLevel_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("shortLevel"); // -1: none
    QTest::addColumn<int>("level");
    // A side of 256 has levels 256, 128, 64 and smaller, and level 2 is the first at exactly 64.
    // If level 2 is short, the nearest complete larger level, 1, is chosen.
    QTest::newRow("256 down to 64") << 256 << -1 << 2;
    QTest::newRow("a short level is passed over") << 256 << 2 << 1;
    QTest::newRow("smaller than 64: the first") << 32 << -1 << 0;
    QTest::newRow("exactly 64") << 64 << -1 << 0;
}

void TestTextureReader::choosesThumbnailLevel()
{
    QFETCH(int, side);
    QFETCH(int, shortLevel);
    QFETCH(int, level);
    Native n;
    n.width = n.height = quint16(side);
    // The side halves down to 1, and each level gets four bytes for each of its s × s pixels. The
    // level at shortLevel gets only 4 bytes, too few to be used.
    for (int s = side, i = 0; s >= 1; s /= 2, ++i)
        n.levels.push_back(QByteArray(i == shortLevel ? 4 : 4 * s * s, '\x7F'));
    TextureDictionary dictionary;
    QVERIFY2(dictionary.Read(Dictionary({NativeChunk(n)})), qPrintable(dictionary.Error()));
    QCOMPARE(TextureDecoder::SmallestLevelAtLeast(dictionary.Textures().front(), 64), level);
}

void TestTextureReader::namesOtherPlatforms()
{
    // PS2: a short struct, then the names as String chunks. Xbox: the PC's first 72 bytes.
    const QByteArray ps2 = Chunk(0x15, Struct(LE32(0x00325350) + LE32(0x1102)) + String("ps2tex") + String("ps2a") +
                                           Struct(QByteArray(64, '\0')) + Extension());
    Native xbox;
    xbox.platform = 5;
    xbox.name = "xboxtex";
    xbox.levels = {QByteArray(4, 'x')};
    TextureDictionary dictionary;
    QVERIFY2(dictionary.Read(Dictionary({ps2, NativeChunk(xbox)})), qPrintable(dictionary.Error()));
    QCOMPARE(int(dictionary.Textures().size()), 2);
    QCOMPARE(dictionary.Textures()[0].name, QByteArray("ps2tex"));
    QCOMPARE(dictionary.Textures()[0].mask, QByteArray("ps2a"));
    QCOMPARE(dictionary.Textures()[0].PlatformName(), QStringLiteral("PS2"));
    QCOMPARE(dictionary.Textures()[1].name, QByteArray("xboxtex"));
    QCOMPARE(dictionary.Textures()[1].PlatformName(), QStringLiteral("Xbox"));
    std::vector<quint8> rgba;
    QString error;
    // The PS2 texture is read and named, but decoding refuses it with a reason naming the
    // platform.
    QVERIFY(!TextureDecoder::DecodeFirstLevel(dictionary.Bytes().constData(), dictionary.Textures()[0], rgba, error));
    QCOMPARE(error, QStringLiteral("texture 'ps2tex' is for the PS2, which is not decoded"));
}

void TestTextureReader::readsShortStructsOffThePc()
{
    // Off the PC a struct shorter than the shared 72 bytes is no error: the texture is kept, unnamed.
    const QByteArray xbox = Chunk(0x15, Struct(LE32(5) + LE32(0x1102)) + Extension());
    TextureDictionary dictionary;
    QVERIFY2(dictionary.Read(Dictionary({xbox})), qPrintable(dictionary.Error()));
    QCOMPARE(int(dictionary.Textures().size()), 1);
    QCOMPARE(dictionary.Textures()[0].PlatformName(), QStringLiteral("Xbox"));
    QCOMPARE(dictionary.Textures()[0].name, QByteArray());
    QVERIFY(dictionary.Textures()[0].levels.empty());
}

void TestTextureReader::refusesToDecode_data()
{
    QTest::addColumn<Native>("native");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("problem"); // what the dictionary reports, "" for nothing

    Native n;
    n.name = "t";
    n.width = 4;
    n.height = 4;
    n.d3dFormat = FourCc("DXT1");
    n.levels = {QByteArray(7, '\0')};
    // A 4 × 4 DXT1 level needs one 8-byte block, and 7 bytes are given. The reader lists this as a
    // problem while reading, and the decoder then refuses with the same words.
    QTest::newRow("level shorter than its blocks")
        << n << "texture 't': level 0 holds 7 bytes, 4x4 DXT1 needs 8"
        << "texture 't': level 0 holds 7 bytes, 4x4 DXT1 needs 8";
    n.width = n.height = 65535;
    n.levels = {QByteArray(8, '\0')};
    // The sizes do not overflow: 65535 rounds up to 16384 blocks a side, and 16384 × 16384 × 8 =
    // 2147483648, one more than the largest int, yet the message gives it in full.
    QTest::newRow("65535 x 65535 in eight bytes")
        << n << "texture 't': level 0 holds 8 bytes, 65535x65535 DXT1 needs 2147483648"
        << "texture 't': level 0 holds 8 bytes, 65535x65535 DXT1 needs 2147483648";
    n.width = n.height = 1;
    n.d3dFormat = 0;
    n.rasterFormat = 0x0700;
    n.levels = {QByteArray(4, '\0')};
    // An unknown raster format reads without any problem; only decoding refuses it, so the problem
    // column is empty.
    QTest::newRow("a pixel format without a name") << n << "texture 't' has format raster 0x0700, which is not decoded"
                                                    << "";
    n.platform = 8;
    n.rasterFormat = 0x0500;
    n.compressionOrFlags = 2;
    // Only 1 and 3 select a compression on platform 8 in the rows above, and 2 is refused at
    // decode.
    QTest::newRow("compression byte 2 on platform 8")
        << n << "texture 't' has format compression 2, which is not decoded" << "";
    n.platform = 9;
    n.compressionOrFlags = 0;
    n.rasterFormat = 0x4500;
    n.depth = 4;
    n.width = 2;
    n.palette = QByteArray(64, '\x7F');
    // The palette is 64 bytes, 16 colours. The width-2 level of two bytes is read one index a
    // byte, so pixel 1 asks for 0xC8, which is 200.
    n.levels = {"\x01\xC8"};
    QTest::newRow("palette index past the palette")
        << n << "texture 't': pixel 1,0 uses palette index 200, the palette has 16 colours" << "";
}

void TestTextureReader::refusesToDecode()
{
    QFETCH(Native, native);
    QFETCH(QString, error);
    QFETCH(QString, problem);
    TextureDictionary dictionary;
    QVERIFY2(dictionary.Read(Dictionary({NativeChunk(native)})), qPrintable(dictionary.Error()));
    QCOMPARE(dictionary.Problems(), problem.isEmpty() ? QStringList() : QStringList{problem});
    std::vector<quint8> rgba;
    QString got;
    QVERIFY(!TextureDecoder::DecodeFirstLevel(dictionary.Bytes().constData(), dictionary.Textures().front(), rgba,
                                              got));
    QCOMPARE(got, error);
    // The 65535-square row would need gigabytes of RGBA. The decoder must refuse before sizing its
    // output, and a 4 × 4 texture's 64 bytes is the most allowed.
    QVERIFY(rgba.size() <= 64); // nothing allocated for pixels the bytes cannot hold
}

void TestTextureReader::hostileDictionaries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    Native n;
    n.name = "t";
    n.levels = {"\1\2\3\4"};
    const QByteArray good = Dictionary({NativeChunk(n)});

    QByteArray lying = good;
    // The dictionary's size field is set to the whole entry's length. With the 12-byte header the
    // chunk then claims 12 bytes more than exist.
    lying.replace(4, 4, LE32(quint32(good.size())));
    QTest::newRow("dictionary size past the entry")
        << lying << QStringLiteral("its chunk of %1 bytes runs past the end of the entry (%2 bytes)")
                        .arg(good.size() + 12)
                        .arg(good.size());
    // Eight bytes cannot hold a 12-byte chunk header, so the type is never established.
    QTest::newRow("entry of 8 bytes") << good.left(8) << "it is not a Texture Dictionary";
    QTest::newRow("a Clump") << Model({{"a"}}) << "it is not a Texture Dictionary";

    // The native (after the dictionary's header and its 16-byte struct) claims more than the dictionary holds.
    QByteArray nativePast = good;
    // The dictionary header is 12 bytes and its struct 16 (12 + count and device id), so the
    // native starts at byte 28 and its size field is at 32. That field is set to the size of the
    // whole entry.
    nativePast.replace(12 + 16 + 4, 4, LE32(quint32(good.size())));
    QTest::newRow("native past its parent")
        << nativePast
        << QStringLiteral("the chunk 0x15 at byte 28 claims %1 bytes and runs past its parent, which ends at byte %2")
               .arg(good.size())
               .arg(good.size());

    Native levelLies = n;
    QByteArray body = NativeStructBody(levelLies);
    // Byte 88 of the struct is level 0's size, right after the 88-byte header. The struct has 96
    // bytes (88 + 4 + 4), so 1000 bytes claimed from byte 92 runs out.
    body.replace(88, 4, LE32(1000));
    QTest::newRow("level size past its struct")
        << Dictionary({Chunk(0x15, Struct(body) + Extension())})
        << "texture 't' runs past its chunk: level 0 claims 1000 bytes at byte 92 of its struct, which has 96";

    QTest::newRow("struct shorter than its header")
        << Dictionary({Chunk(0x15, Struct(NativeStructBody(n).left(80)) + Extension())})
        << "texture 't' runs past its chunk: its header needs 88 bytes, its struct has 80";

    Native pal = n;
    pal.rasterFormat = 0x2500;
    // PAL8 needs 256 × 4 = 1024 bytes of palette at byte 88. The level is removed and levelCount
    // set by hand, so the struct holds only 88 + 100 = 188 bytes.
    pal.palette = QByteArray(100, '\0');
    pal.levels.clear();
    pal.levelCount = 1;
    QTest::newRow("palette past its struct")
        << Dictionary({NativeChunk(pal)})
        << "texture 't' runs past its chunk: its palette of 1024 bytes at byte 88 of its struct, which has 188";

    Native unnamed = n;
    // All 32 bytes of the name field are filled, so no name exists yet. The message places the
    // native by its byte offset instead.
    unnamed.nameField = QByteArray(32, 'a');
    QTest::newRow("name without a zero byte") << Dictionary({NativeChunk(unnamed)})
                                              << "the texture native at byte 28: its name has no zero byte";

    Native empty = n;
    empty.width = 0;
    // Width 0 is refused even though height stays 1; the message gives both as 0x1.
    QTest::newRow("width 0") << Dictionary({NativeChunk(empty)}) << "texture 't' claims a size of 0x1";

    // Each stage of reading a native's struct, failing in turn; the native is at byte 28.
    QTest::newRow("native without children") << Dictionary({Chunk(0x15, QByteArray())})
                                             << "the texture native at byte 28 holds no struct";
    QTest::newRow("native beginning with a String")
        << Dictionary({Chunk(0x15, String("t") + Extension())})
        << "the texture native at byte 28 begins with chunk 0x2, not a struct";
    QTest::newRow("native struct of 2 bytes")
        << Dictionary({Chunk(0x15, Struct(LE16(9)) + Extension())})
        << "the texture native at byte 28 runs past its chunk: its struct has 2 bytes";
    QTest::newRow("PC struct shorter than the names")
        << Dictionary({Chunk(0x15, Struct(NativeStructBody(n).left(60)) + Extension())})
        << "the texture native at byte 28 runs past its chunk: its header needs 88 bytes, its struct has 60";
    Native masked = n;
    masked.mask = QByteArray(32, 'm');
    QTest::newRow("mask without a zero byte") << Dictionary({NativeChunk(masked)})
                                              << "texture 't': its mask name has no zero byte";
    Native levelless = n;
    levelless.levelCount = 0;
    QTest::newRow("no levels") << Dictionary({NativeChunk(levelless)}) << "texture 't' claims no levels";
    QTest::newRow("level size cut short")
        << Dictionary({Chunk(0x15, Struct(NativeStructBody(n).left(90)) + Extension())})
        << "texture 't' runs past its chunk: the size of level 0 at byte 88 of its struct, which has 90";

    QTest::newRow("header cut inside the dictionary")
        << Chunk(0x16, Struct(LE16(1) + LE16(2)) + QByteArray(5, '\0')) << "the chunk header at byte 28 is cut short (5 bytes left of its parent)";
    QTest::newRow("no struct") << Chunk(0x16, QByteArray()) << "the dictionary holds no struct";
}

void TestTextureReader::hostileDictionaries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    TextureDictionary dictionary;
    // Both entry points must fail, with the very same text. The summary's error is what the
    // command line prints, so it must match TextureDictionary's.
    QVERIFY(!dictionary.Read(bytes));
    QCOMPARE(dictionary.Error(), error);
    const RenderWareReader::Summary summary = RenderWareReader::ReadEverything(bytes);
    QVERIFY(!summary.dictionary);
    QCOMPARE(summary.error, error);
}

void TestTextureReader::modelTextures()
{
    // Two geometries; the second material of the first names no texture; names repeat in another case.
    const QByteArray model = Model({{"body", QByteArray(), "wheel"}, {"BODY", "glass"}});
    std::vector<QByteArray> names;
    QString error;
    QVERIFY2(ModelTextures::Read(model, names, error), qPrintable(error));
    QCOMPARE(names, (std::vector<QByteArray>{"body", "wheel", "glass"}));
    const RenderWareReader::Summary summary = RenderWareReader::ReadEverything(model);
    QVERIFY(summary.model);
    QCOMPARE(summary.modelNames, 3);
    // Looked up in the dictionary of the same name, ASCII case ignored.
    QCOMPARE(ModelTextures::Lacking(names, {"GLASS", "wheels", "Body"}), std::vector<QByteArray>{"wheel"});
    QCOMPARE(ModelTextures::Lacking(names, {}), names);
    // The last extension is replaced by a lower-case "txd" and the rest keeps its case. A name
    // with no dot gives an empty string.
    QCOMPARE(ModelTextures::DictionaryNameFor(QStringLiteral("CAR.DFF")), QStringLiteral("CAR.txd"));
    QCOMPARE(ModelTextures::DictionaryNameFor(QStringLiteral("a.b.dff")), QStringLiteral("a.b.txd"));
    QCOMPARE(ModelTextures::DictionaryNameFor(QStringLiteral("noext")), QString());
}

void TestTextureReader::hostileModels_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    const QByteArray good = Model({{"body"}});
    QByteArray lying = good;
    lying.replace(4, 4, LE32(quint32(good.size())));
    QTest::newRow("clump size past the entry")
        << lying << QStringLiteral("its chunk of %1 bytes runs past the end of the entry (%2 bytes)")
                        .arg(good.size() + 12)
                        .arg(good.size());
    QTest::newRow("a dictionary") << Dictionary({}) << "it is not a Clump";

    QByteArray unterminated = good;
    const int at = unterminated.indexOf("body");
    // The 8-byte String body that held "body" and its zero padding is overwritten entirely,
    // leaving no terminator. The error points at that string's first byte.
    unterminated.replace(at, 8, "bodybody"); // the String's 8 bytes, no zero left
    QTest::newRow("texture name without a zero byte")
        << unterminated << QStringLiteral("the texture name at byte %1 has no zero byte").arg(at);

    // The geometry list (after the clump header, its struct and the frame list) claims more than the clump has.
    QByteArray listPast = good;
    // The clump header is 12 bytes, its struct 24 and the frame list 28, so the geometry list
    // starts at byte 64. Its size field is raised by 100 past what it really holds.
    const int list = 12 + 24 + 28;
    const quint32 claimed = ReadUInt32LE(good.constData() + list + 4) + 100;
    listPast.replace(list + 4, 4, LE32(claimed));
    QTest::newRow("geometry list past its parent")
        << listPast
        << QStringLiteral("the chunk 0x1a at byte %1 claims %2 bytes and runs past its parent, which ends at byte %3")
               .arg(list)
               .arg(claimed)
               .arg(good.size());
}

void TestTextureReader::hostileModels()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    std::vector<QByteArray> names;
    QString got;
    // For models only ModelTextures::Read is checked. Names must stay empty of meaning; only the
    // failure and its reason are compared.
    QVERIFY(!ModelTextures::Read(bytes, names, got));
    QCOMPARE(got, error);
}

QTEST_GUILESS_MAIN(TestTextureReader)
#include "tst_texturereader.moc"
