// The settings record codec and the store's read and write rules, on INI files in a
// temporary folder.
#include "platform/registry.h"
#include "qtprinters.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace settingsstore;

namespace {

// Turns a spaced hex dump into bytes, so records can be written here as they appear in a dump.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A record written by hand from the offset table: "Arial" 10 pt bold+underline, black text
// on info background, button-face splitter, selections 7/3 and 2/0, lower pane active.
QByteArray fixtureRecord()
{
    // The record is 301 bytes: a length byte at 0, up to 255 name bytes, then fixed fields from
    // offset 256. Bytes that are not set here stay zero, and the encoder must match that.
    QByteArray bytes(301, '\0');
    const QByteArray name = hex("05 41 72 69 61 6c");
    bytes.replace(0, name.size(), name);
    const QByteArray tail = hex("0a 00 00 00"   // 256 FontSize 10
                                "05"            // 260 FontStyle bold | underline
                                "00 00 00 00"   // 261 FontColor black
                                "18 00 00 ff"   // 265 NoteColor info background
                                "0f 00 00 ff"   // 269 SplitterColor button face
                                "07 00 00 00"   // 273 SelStart1
                                "02 00 00 00"   // 277 SelStart2
                                "03 00 00 00"   // 281 SelLength1
                                "00 00 00 00"   // 285 SelLength2
                                "00 00 00 00"   // 289 ColorKey
                                "02 00 00 00"   // 293 ActiveNote
                                "02 00 00 00"); // 297 ActiveCaret
    // The fields start at 256 whatever the name's length, so the unused name bytes between stay
    // zero.
    bytes.replace(256, tail.size(), tail);
    return bytes;
}

// The same record as values. Encoding these must give fixtureRecord(), and decoding
// fixtureRecord() must give these.
NoteFontRecordValues fixtureValues()
{
    NoteFontRecordValues r;
    r.FontName = QStringLiteral("Arial");
    r.FontSize = 10;
    r.FontStyle = 5;
    r.FontColor = colors::clBlack;
    r.NoteColor = colors::clInfoBk;
    r.SplitterColor = colors::clBtnFace;
    r.SelStart1 = 7;
    r.SelStart2 = 2;
    r.SelLength1 = 3;
    r.SelLength2 = 0;
    r.ColorKey = 0;
    r.ActiveNote = 2;
    r.ActiveCaret = 2;
    return r;
}

TEST(NoteFontRecordCodec, MatchesTheOffsetTableByteForByte)
{
    // Both sides are compared as spaced hex, so a failure shows which byte differs.
    EXPECT_EQ(encodeNoteFontRecord(fixtureValues()).toHex(' '), fixtureRecord().toHex(' '));
    EXPECT_EQ(decodeNoteFontRecord(fixtureRecord()), fixtureValues());
}

TEST(NoteFontRecordCodec, UnalignedFieldsAndNegativeValuesAreLittleEndian)
{
    NoteFontRecordValues r;
    // An RGB TColor is stored as 0x00BBGGRR, so its four bytes at offset 261 read 11 22 33 00.
    r.FontColor = 0x00332211;       // 0x00BBGGRR
    r.NoteColor = colors::clInfoBk; // −16777192
    // −2 as a 32-bit two's-complement value, low byte first, is fe ff ff ff.
    r.SelStart2 = -2;
    // Four distinct bytes show the byte order: the encoder must write them low byte first.
    r.ActiveCaret = 0x01020304;
    const QByteArray bytes = encodeNoteFontRecord(r);
    ASSERT_EQ(bytes.size(), 301);
    EXPECT_EQ(bytes.mid(261, 4), hex("11 22 33 00"));
    EXPECT_EQ(bytes.mid(265, 4), hex("18 00 00 ff"));
    EXPECT_EQ(bytes.mid(277, 4), hex("fe ff ff ff"));
    EXPECT_EQ(bytes.mid(297, 4), hex("04 03 02 01"));
    EXPECT_EQ(decodeNoteFontRecord(bytes), r);
}

TEST(NoteFontRecordCodec, FontNameIsWindows1252CutTo255)
{
    NoteFontRecordValues r;
    r.FontName = QStringLiteral("Caf\u00e9 \u20ac \u4e2d"); // é and € are in 1252, 中 is not
    QByteArray bytes = encodeNoteFontRecord(r);
    // The length 8 comes first. é is e9 and € is 80 in Windows-1252, and 中 becomes '?' (3f), so it
    // reads back as '?'.
    EXPECT_EQ(bytes.mid(0, 9), hex("08 43 61 66 e9 20 80 20 3f"));
    EXPECT_EQ(decodeNoteFontRecord(bytes)->FontName, QStringLiteral("Caf\u00e9 \u20ac ?"));

    // 300 characters are cut to 255, so the name ends at byte 255 and FontSize at 256 keeps its
    // value 10.
    r.FontName = QString(300, QLatin1Char('x'));
    bytes = encodeNoteFontRecord(r);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
    EXPECT_EQ(bytes.mid(256, 4), hex("0a 00 00 00")); // the name does not spill into FontSize
    EXPECT_EQ(decodeNoteFontRecord(bytes)->FontName, QString(255, QLatin1Char('x')));

    // Bytes after the name's length do not count.
    bytes = fixtureRecord();
    // Byte 6 lies past the five name bytes, and byte 200 lies in the unused name area. The decoder
    // reads only as many bytes as the length byte gives.
    bytes[6] = 'X';
    bytes[200] = '\xff';
    EXPECT_EQ(decodeNoteFontRecord(bytes)->FontName, QStringLiteral("Arial"));
}

TEST(NoteFontRecordCodec, OnlyExactly301BytesAreARecord)
{
    // left() cuts the 301-byte fixture for sizes 0, 8 and 300. For 302 it returns all 301 bytes
    // and leftJustified adds one zero byte.
    for (int size : {0, 300, 302, 8})
        EXPECT_FALSE(decodeNoteFontRecord(fixtureRecord().left(size).leftJustified(size, '\0'))) << size;
}

TEST(Divider, StoredAsALittleEndianDouble)
{
    // 0.45 as an IEEE double with the lowest byte first.
    EXPECT_EQ(encodeDivider(0.45), hex("cd cc cc cc cc cc dc 3f"));
    EXPECT_DOUBLE_EQ(decodeDivider(hex("cd cc cc cc cc cc dc 3f")), 0.45);
    // Exact equality: encoding and decoding lose no bits.
    EXPECT_EQ(decodeDivider(encodeDivider(0.3)), 0.3);
    struct Case {
        const char *name;
        std::optional<QByteArray> bytes;
    };
    // A missing value, a wrong length, or a value that is not strictly between 0 and 1 (NaN and
    // infinity included) all decode to the fallback 0.45.
    const Case bad[] = {
        {"missing", std::nullopt},
        {"7 bytes", hex("cd cc cc cc cc cc dc")},
        {"9 bytes", hex("cd cc cc cc cc cc dc 3f 00")},
        {"zero", encodeDivider(0.0)},
        {"one", encodeDivider(1.0)},
        {"negative", encodeDivider(-0.2)},
        {"above one", encodeDivider(1.5)},
        {"NaN", encodeDivider(std::nan(""))},
        {"infinity", encodeDivider(HUGE_VAL)},
    };
    for (const Case &c : bad)
        EXPECT_EQ(decodeDivider(c.bytes), 0.45) << c.name;
}

class StoreFile : public ::testing::Test {
protected:
    // The INI file lives in a subfolder of a fresh temporary folder, which is removed with the
    // fixture.
    QString path() const { return m_dir.path() + QStringLiteral("/Marrowby/Quillory.ini"); }
    void writeIni(const QByteArray &text)
    {
        // The subfolder must exist before QFile can create the file in it.
        QDir().mkpath(m_dir.path() + QStringLiteral("/Marrowby"));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    StoredSettings read() const
    {
        // Opens a new key on the file for each read, so only what reached the disk is seen.
        RegistryKey key(path());
        return readStoredSettings(key);
    }
    QTemporaryDir m_dir;
};

TEST_F(StoreFile, NoKeyReadsNothing)
{
    const StoredSettings s = read();
    // With no file at all, every optional stays empty.
    EXPECT_FALSE(s.OnTop || s.IconInTray || s.WordWrap || s.geometry.Left || s.Transparency || s.Divider || s.font);
}

TEST_F(StoreFile, WriteThenReadGivesEveryValueBack)
{
    SettingsValues settings;
    settings.OnTop = true;
    settings.IconInTray = false;
    settings.WordWrap = false;
    settings.Transparency = 12;
    settings.Divider = 0.3;
    {
        RegistryKey key(path());
        // A negative Left checks that signs survive. The key is flushed and goes out of scope
        // before a second key reads the file back.
        writeStoredSettings(key, QRect(-40, 25, 520, 610), settings, fixtureValues());
        QString error;
        ASSERT_TRUE(key.flush(&error)) << error.toStdString();
    }
    RegistryKey key(path());
    // Switches and numbers are stored as strings, not as typed INI values.
    for (const char *name : {"Left", "Top", "Width", "Height", "Transparency", "OnTop", "IconInTray", "Transparent",
                             "RunOnWinStartup", "StoreDataInExeFolder", "WordWrap"})
        EXPECT_EQ(key.valueType(QLatin1String(name)), RegistryKey::ValueType::String) << name;
    EXPECT_EQ(key.readBinary(QStringLiteral("Divider")), encodeDivider(0.3));
    // The font record holds NUL and 0xFF bytes, which must survive the INI text form byte for
    // byte.
    EXPECT_EQ(key.readBinary(QStringLiteral("Font")), fixtureRecord()); // NULs and 0xFF survive
    EXPECT_EQ(key.readString(QStringLiteral("Left")), QStringLiteral("-40"));
    EXPECT_EQ(key.readString(QStringLiteral("OnTop")), QStringLiteral("1"));
    EXPECT_EQ(key.readString(QStringLiteral("IconInTray")), QStringLiteral("0"));

    const StoredSettings s = readStoredSettings(key);
    EXPECT_EQ(s.OnTop, true);
    EXPECT_EQ(s.IconInTray, false);
    EXPECT_EQ(s.Transparent, true);
    EXPECT_EQ(s.WordWrap, false);
    EXPECT_EQ(s.geometry.Left, -40);
    EXPECT_EQ(s.geometry.Top, 25);
    EXPECT_EQ(s.geometry.Width, 520);
    EXPECT_EQ(s.geometry.Height, 610);
    EXPECT_EQ(s.Transparency, 12);
    EXPECT_EQ(s.Divider, 0.3);
    EXPECT_EQ(s.font, fixtureValues());
}

TEST_F(StoreFile, SwitchesAreTrueOnlyForOneAndKeptWhenEmpty)
{
    // One spelling per switch: a word, an empty value, 0, 1 and a zero-padded 01.
    // StoreDataInExeFolder is left out of the file entirely.
    writeIni("[General]\nOnTop=true\nIconInTray=\nTransparent=0\nRunOnWinStartup=1\nWordWrap=01\n");
    const StoredSettings s = read();
    // Only the exact text "1" reads as true. Any other non-empty text reads as false, while an
    // empty or missing value reads as no value.
    EXPECT_EQ(s.OnTop, false); // the word true is not "1"
    EXPECT_EQ(s.IconInTray, std::nullopt);
    EXPECT_EQ(s.Transparent, false);
    EXPECT_EQ(s.RunOnWinStartup, true);
    EXPECT_EQ(s.StoreDataInExeFolder, std::nullopt);
    EXPECT_EQ(s.WordWrap, false);
}

TEST_F(StoreFile, NumberGroupStopsAtTheFirstTextThatIsNoInteger)
{
    // Width is not an integer, so reading of the number group stops there. Height, Transparency
    // and Divider are left unread even though Height and Transparency hold numbers.
    writeIni("[General]\nLeft=10\nTop=-20\nWidth=wide\nHeight=700\nTransparency=9\n"
             "Divider=@ByteArray(\\x9a\\x99\\x99\\x99\\x99\\x99\\xd9?)\n");
    const StoredSettings s = read();
    EXPECT_EQ(s.geometry.Left, 10);
    EXPECT_EQ(s.geometry.Top, -20);
    EXPECT_EQ(s.geometry.Width, std::nullopt);
    EXPECT_EQ(s.geometry.Height, std::nullopt);
    EXPECT_EQ(s.Transparency, std::nullopt);
    EXPECT_EQ(s.Divider, std::nullopt); // not read at all: the current value stays
}

TEST_F(StoreFile, EmptyNumbersAreSkippedAndTheDividerIsStillRead)
{
    // An empty number is skipped rather than stopping the group, so Transparency and the divider
    // after it are still read. The @ByteArray value holds the divider's 8 bytes.
    writeIni("[General]\nLeft=\nTransparency=9\nDivider=@ByteArray(\\x9a\\x99\\x99\\x99\\x99\\x99\\xd9?)\n");
    const StoredSettings s = read();
    EXPECT_EQ(s.geometry.Left, std::nullopt);
    EXPECT_EQ(s.Transparency, 9);
    EXPECT_EQ(s.Divider, 0.4);
}

TEST_F(StoreFile, ValuesOfAnotherTypeReadAsMissing)
{
    // A divider as a string, a switch and a number as typed values, a font as text.
    writeIni("[General]\nDivider=0.5\nOnTop=@Rect(1 2 3 4)\nLeft=1, 2\nTop=30\nFont=Arial\n");
    const StoredSettings s = read();
    EXPECT_EQ(s.Divider, 0.45);
    EXPECT_EQ(s.OnTop, std::nullopt);
    EXPECT_EQ(s.geometry.Left, std::nullopt);
    EXPECT_EQ(s.geometry.Top, 30);
    EXPECT_EQ(s.font, std::nullopt);
}

TEST_F(StoreFile, FontOfAnotherSizeIsIgnored)
{
    // leftJustified with truncation cuts the record to 300 bytes or pads it to 302. Either way the
    // font reads as absent.
    for (int size : {300, 302}) {
        {
            RegistryKey key(path());
            key.writeBinary(QStringLiteral("Font"), fixtureRecord().leftJustified(size, '\0', true));
            ASSERT_TRUE(key.flush(nullptr));
        }
        EXPECT_EQ(read().font, std::nullopt) << size;
    }
}

TEST_F(StoreFile, AFailedWriteIsReportedWithItsReasonAndKeepsTheOldFile)
{
    // The old file holds OnTop=1, which must still be there after the failed write.
    writeIni("[General]\nOnTop=1\n");
    // A folder where the file's temporary sibling must go cannot be written: use a path
    // whose parent is a file.
    const QString blocked = path() + QStringLiteral("/inner.ini");
    // path() names a file, so nothing can be created below it and the flush must fail.
    RegistryKey key(blocked);
    key.writeString(QStringLiteral("OnTop"), QStringLiteral("0"));
    QString error;
    EXPECT_FALSE(key.flush(&error));
    EXPECT_FALSE(error.isEmpty());
    RegistryKey old(path());
    // A new key on the old path still reads the old value, so the failed write left the file
    // untouched.
    EXPECT_EQ(old.readString(QStringLiteral("OnTop")), QStringLiteral("1"));
}

TEST_F(StoreFile, ADamagedFileIsReadAsFarAsItGoesAndReplacedCleanly)
{
    // The section header lacks its closing bracket.
    writeIni("[General\nOnTop=1\n");
    {
        RegistryKey key(path());
        // The entry after the broken header is still read.
        EXPECT_EQ(readStoredSettings(key).OnTop, true);
        key.writeString(QStringLiteral("OnTop"), QStringLiteral("0"));
        QString error;
        EXPECT_TRUE(key.flush(&error)) << error.toStdString();
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After the flush the file starts with a proper header.
    EXPECT_TRUE(file.readAll().startsWith("[General]\n"));
}

TEST(ActiveNote, FollowsThePaneClickedLast)
{
    // setActiveFrom records the given pane as active and takes the caret from that pane's
    // SelStart: 9 for pane 2 and 4 for pane 1.
    NoteFontRecordValues r;
    r.SelStart1 = 4;
    r.SelStart2 = 9;
    setActiveFrom(r, 2);
    EXPECT_EQ(r.ActiveNote, 2);
    EXPECT_EQ(r.ActiveCaret, 9);
    setActiveFrom(r, 1);
    EXPECT_EQ(r.ActiveNote, 1);
    EXPECT_EQ(r.ActiveCaret, 4);
}

TEST(ApplyStored, EachHeldValueReplacesItsOwnSettingOnly)
{
    // Every switch starts opposite to its default, so neither a value taken for another
    // setting nor a missing value reset to the default goes unseen.
    const SettingsValues start{.OnTop = true,
                               .IconInTray = false,
                               .Transparent = false,
                               .RunOnWinStartup = true,
                               .StoreDataInExeFolder = true,
                               .WordWrap = false,
                               .Transparency = 7,
                               .Divider = 0.3};
    struct Case {
        const char *name;
        std::function<void(StoredSettings &)> store;
        std::function<void(SettingsValues &)> expect;
    };
    const Case cases[] = {
        {"nothing held", [](StoredSettings &) {}, [](SettingsValues &) {}},
        {"OnTop", [](auto &s) { s.OnTop = false; }, [](auto &v) { v.OnTop = false; }},
        {"IconInTray", [](auto &s) { s.IconInTray = true; }, [](auto &v) { v.IconInTray = true; }},
        {"Transparent", [](auto &s) { s.Transparent = true; }, [](auto &v) { v.Transparent = true; }},
        {"RunOnWinStartup", [](auto &s) { s.RunOnWinStartup = false; }, [](auto &v) { v.RunOnWinStartup = false; }},
        {"StoreDataInExeFolder", [](auto &s) { s.StoreDataInExeFolder = false; },
         [](auto &v) { v.StoreDataInExeFolder = false; }},
        {"WordWrap", [](auto &s) { s.WordWrap = true; }, [](auto &v) { v.WordWrap = true; }},
        {"Transparency", [](auto &s) { s.Transparency = 3; }, [](auto &v) { v.Transparency = 3; }},
        // Out of 1 to 20 the window would show nearly or wholly invisible: clamped.
        {"Transparency 0", [](auto &s) { s.Transparency = 0; }, [](auto &v) { v.Transparency = 1; }},
        {"Transparency -5", [](auto &s) { s.Transparency = -5; }, [](auto &v) { v.Transparency = 1; }},
        {"Transparency 21", [](auto &s) { s.Transparency = 21; }, [](auto &v) { v.Transparency = 20; }},
        {"Transparency 255", [](auto &s) { s.Transparency = 255; }, [](auto &v) { v.Transparency = 20; }},
        {"Divider", [](auto &s) { s.Divider = 0.6; }, [](auto &v) { v.Divider = 0.6; }},
    };
    // Both the expected and the actual values start from the same values, so each case can change
    // only its own setting.
    for (const Case &c : cases) {
        StoredSettings stored;
        c.store(stored);
        SettingsValues expected = start;
        c.expect(expected);
        SettingsValues settings = start;
        applyStoredSettings(stored, settings);
        EXPECT_TRUE(settings == expected) << c.name;
    }
}

TEST(ApplyStored, OuterGeometryFillsWhatTheKeyDidNotHoldFromTheCurrentPlace)
{
    // Fields the stored geometry lacks are taken from this rectangle.
    const QRect current(10, 20, 500, 600);
    struct Case {
        const char *name;
        OuterGeometry stored;
        std::optional<QRect> expected;
    };
    // A held zero counts as held, not as missing, so Left 0 is kept.
    const Case cases[] = {
        {"none held", {}, std::nullopt},
        {"all held", {1, 2, 3, 4}, QRect(1, 2, 3, 4)},
        {"a zero is held", {0, std::nullopt, std::nullopt, std::nullopt}, QRect(0, 20, 500, 600)},
        {"only the size", {std::nullopt, std::nullopt, 300, 200}, QRect(10, 20, 300, 200)},
        {"only Top", {std::nullopt, -5, std::nullopt, std::nullopt}, QRect(10, -5, 500, 600)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(storedOuterGeometry(c.stored, current), c.expected) << c.name;
}

TEST(KeepOnScreens, AWindowOffEveryScreenComesBackOntoThePrimary)
{
    // The primary screen is 1280×1024 at the origin, and the second screen lies to its right.
    const QRect primary(0, 0, 1280, 1024);
    const QRect second(1280, 0, 1920, 1080);
    struct Case {
        const char *name;
        QRect window;
        QList<QRect> screens;
        QRect expected;
    };
    // With the second screen unplugged, the window's right edge is pulled to the primary's: 1280 −
    // 500 = 780. A window showing only 5 px comes fully in at x 0, while one showing 200 px stays
    // where it is. A window with no size is clamped to x 0 and y 1024.
    const Case cases[] = {
        {"on the primary", QRect(100, 100, 500, 600), {primary}, QRect(100, 100, 500, 600)},
        {"on the second", QRect(2000, 100, 500, 600), {primary, second}, QRect(2000, 100, 500, 600)},
        {"partly off", QRect(-300, -10, 500, 600), {primary}, QRect(-300, -10, 500, 600)},
        {"second unplugged", QRect(2000, 100, 500, 600), {primary}, QRect(780, 100, 500, 600)},
        {"far above", QRect(100, -5000, 500, 600), {primary}, QRect(100, 0, 500, 600)},
        {"a sliver left", QRect(-495, 100, 500, 600), {primary}, QRect(0, 100, 500, 600)},
        {"bigger than the screen", QRect(5000, 5000, 2000, 2000), {primary}, QRect(0, 0, 2000, 2000)},
        {"no size, far off", QRect(-40000, 99999, 0, 0), {primary}, QRect(0, 1024, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keepOnScreens(c.window, c.screens, primary), c.expected) << c.name;
}

} // namespace

namespace {

TEST(Transparency, AlphaForEveryLevel)
{
    // The entries equal level × 255 / 20 rounded to the nearest integer, with halves going to the
    // even number: level 2 gives 25.5 → 26, and level 6 gives 76.5 → 76. Entry 0 is not checked.
    const int table[21] = {0,   13,  26,  38,  51,  64,  76,  89,  102, 115, 128,
                           140, 153, 166, 178, 191, 204, 217, 230, 242, 255};
    for (int level = 1; level <= 20; ++level)
        EXPECT_EQ(alphaForTransparency(level), table[level]) << level;
    // Level 25 gives 318.75 → 319, and only its low byte (63) is returned. Levels above 20 are not
    // clamped here.
    EXPECT_EQ(alphaForTransparency(25), 319 & 0xFF); // above 20: the low 8 bits
    EXPECT_EQ(alphaForTransparency(40), 510 & 0xFF);
}

} // namespace
