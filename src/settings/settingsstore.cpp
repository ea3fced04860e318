/*
 * Converts the program's settings to and from the values of a registry key and back.
 * readStoredSettings only gathers what the key holds as optionals, applyStoredSettings and
 * storedOuterGeometry then merge those into current values, and writeStoredSettings writes
 * everything back in one fixed order. The note font, colours and caret state travel as one packed
 * binary record and the pane divider as a raw double, both built and parsed by the codecs here.
 * keepOnScreens and setActiveFrom prepare values on their way in or out.
 */
#include "settings/settingsstore.h"

#include "platform/registry.h"
#include "richtext/rtf/codepages.h"
#include "widgets/rounding.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

SettingsValues Settings;
NoteFontRecordValues NoteFontRecord;

namespace settingsstore {

namespace {

// The record's font name is kept in this code page, and at most NameCapacity bytes fit after the
// length byte.
constexpr int AnsiCodePage = 1252;
constexpr int NameCapacity = 255;

// Field offsets in the record.
enum Offset : int {
    // The one length byte plus 255 name bytes put FontSize at 256. Each later field takes 4 bytes
    // except FontStyle's one, so FontColor sits at 261. ActiveCaret ends at 297 + 4 = 301, which
    // is FontRecordSize.
    NameLength = 0,
    NameChars = 1,
    FontSize = 256,
    FontStyle = 260,
    FontColor = 261,
    NoteColor = 265,
    SplitterColor = 269,
    SelStart1 = 273,
    SelStart2 = 277,
    SelLength1 = 281,
    SelLength2 = 285,
    ColorKey = 289,
    ActiveNote = 293,
    ActiveCaret = 297,
};

// The caller keeps offset + 4 within the array, because nothing here checks it.
void put32(QByteArray &bytes, int offset, std::int32_t value)
{
    qToLittleEndian<std::int32_t>(value, bytes.data() + offset);
}

std::int32_t get32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<std::int32_t>(bytes.constData() + offset);
}

// A missing or empty value gives no switch, so the setting keeps its value. Only "1" is true, and
// any other text, such as "0" or "yes", is false.
std::optional<bool> readSwitch(const RegistryKey &key, const QString &name)
{
    const std::optional<QString> text = key.readString(name);
    if (!text || text->isEmpty())
        return std::nullopt;
    return *text == QLatin1String("1");
}

QString switchText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Unused name bytes stay zero. Cutting both the text and the encoded bytes to 255 keeps the length
// byte in range and the name clear of FontSize.
QByteArray encodeNoteFontRecord(const NoteFontRecordValues &record)
{
    QByteArray bytes(FontRecordSize, '\0');
    const QByteArray name = codepages::encode(record.FontName.left(NameCapacity), AnsiCodePage).left(NameCapacity);
    bytes[NameLength] = static_cast<char>(name.size());
    std::memcpy(bytes.data() + NameChars, name.constData(), static_cast<size_t>(name.size()));
    put32(bytes, Offset::FontSize, record.FontSize);
    bytes[Offset::FontStyle] = static_cast<char>(record.FontStyle);
    put32(bytes, Offset::FontColor, record.FontColor);
    put32(bytes, Offset::NoteColor, record.NoteColor);
    put32(bytes, Offset::SplitterColor, record.SplitterColor);
    put32(bytes, Offset::SelStart1, record.SelStart1);
    put32(bytes, Offset::SelStart2, record.SelStart2);
    put32(bytes, Offset::SelLength1, record.SelLength1);
    put32(bytes, Offset::SelLength2, record.SelLength2);
    put32(bytes, Offset::ColorKey, record.ColorKey);
    put32(bytes, Offset::ActiveNote, record.ActiveNote);
    put32(bytes, Offset::ActiveCaret, record.ActiveCaret);
    return bytes;
}

std::optional<NoteFontRecordValues> decodeNoteFontRecord(const QByteArray &bytes)
{
    if (bytes.size() != FontRecordSize)
        return std::nullopt;
    NoteFontRecordValues record;
    // The unsigned cast reads a length of 200 as 200, not as -56. Any length up to 255 stays
    // inside the name field.
    const int length = static_cast<unsigned char>(bytes[NameLength]);
    record.FontName = codepages::decode(bytes.mid(NameChars, length), AnsiCodePage);
    record.FontSize = get32(bytes, Offset::FontSize);
    record.FontStyle = static_cast<std::uint8_t>(bytes[Offset::FontStyle]);
    record.FontColor = get32(bytes, Offset::FontColor);
    record.NoteColor = get32(bytes, Offset::NoteColor);
    record.SplitterColor = get32(bytes, Offset::SplitterColor);
    record.SelStart1 = get32(bytes, Offset::SelStart1);
    record.SelStart2 = get32(bytes, Offset::SelStart2);
    record.SelLength1 = get32(bytes, Offset::SelLength1);
    record.SelLength2 = get32(bytes, Offset::SelLength2);
    record.ColorKey = get32(bytes, Offset::ColorKey);
    record.ActiveNote = get32(bytes, Offset::ActiveNote);
    record.ActiveCaret = get32(bytes, Offset::ActiveCaret);
    return record;
}

QByteArray encodeDivider(double divider)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<double>(divider, bytes.data());
    return bytes;
}

// Missing bytes, a wrong size, NaN, infinity, 0, 1 and anything outside that range all give
// DefaultDivider.
double decodeDivider(const std::optional<QByteArray> &bytes)
{
    if (!bytes || bytes->size() != 8)
        return DefaultDivider;
    const double value = qFromLittleEndian<double>(bytes->constData());
    // Anything else would collapse a pane or hide it.
    if (!std::isfinite(value) || value <= 0.0 || value >= 1.0)
        return DefaultDivider;
    return value;
}

int alphaForTransparency(int level)
{
    // Level 15 gives 191.25, so 191. Level 10 gives 127.5, which rounds to even 128. Level 20
    // gives 255. Level 21 gives 268, and the mask turns it into 12.
    return roundHalfEven(level / 20.0 * 255.0) & 0xFF;
}

StoredSettings readStoredSettings(const RegistryKey &key)
{
    StoredSettings stored;
    // A missing key leaves every value empty, so applying it changes nothing.
    if (!key.exists())
        return stored;
    stored.OnTop = readSwitch(key, QStringLiteral("OnTop"));
    stored.IconInTray = readSwitch(key, QStringLiteral("IconInTray"));
    stored.Transparent = readSwitch(key, QStringLiteral("Transparent"));
    stored.RunOnWinStartup = readSwitch(key, QStringLiteral("RunOnWinStartup"));
    stored.StoreDataInExeFolder = readSwitch(key, QStringLiteral("StoreDataInExeFolder"));
    stored.WordWrap = readSwitch(key, QStringLiteral("WordWrap"));

    // The numbers are one group: the first text that is not an integer ends it.
    std::optional<int> *numbers[] = {&stored.geometry.Left, &stored.geometry.Top, &stored.geometry.Width,
                                     &stored.geometry.Height, &stored.Transparency};
    const QString names[] = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                             QStringLiteral("Height"), QStringLiteral("Transparency")};
    bool groupEnded = false;
    // A missing or empty entry is skipped without ending the group. With Left "10", Top "" and
    // Width "abc", Left becomes 10, Top stays empty, and Height, Transparency and Divider are not
    // read.
    for (int i = 0; i < 5 && !groupEnded; ++i) {
        const std::optional<QString> text = key.readString(names[i]);
        if (!text || text->isEmpty())
            continue;
        bool ok = false;
        const int value = text->toInt(&ok, 10);
        if (ok)
            *numbers[i] = value;
        else
            groupEnded = true;
    }
    // Divider is the last member of the group and is read only when no earlier number failed.
    if (!groupEnded)
        stored.Divider = decodeDivider(key.readBinary(QStringLiteral("Divider")));

    // A missing "Font" value and one of the wrong size both leave font empty.
    if (const std::optional<QByteArray> font = key.readBinary(QStringLiteral("Font")))
        stored.font = decodeNoteFontRecord(*font);
    // The spelling values are read whatever happened to the number group.
    stored.SpellCheck = readSwitch(key, QStringLiteral("SpellCheck"));
    stored.SpellLanguage = key.readString(QStringLiteral("SpellLanguage"));
    return stored;
}

void applyStoredSettings(const StoredSettings &stored, SettingsValues &settings)
{
    // Copies the stored value only when the key held it, so an empty optional keeps the current
    // setting.
    const auto take = [](auto &setting, const auto &value) {
        if (value)
            setting = *value;
    };
    take(settings.OnTop, stored.OnTop);
    take(settings.IconInTray, stored.IconInTray);
    take(settings.Transparent, stored.Transparent);
    take(settings.RunOnWinStartup, stored.RunOnWinStartup);
    take(settings.StoreDataInExeFolder, stored.StoreDataInExeFolder);
    take(settings.WordWrap, stored.WordWrap);
    // Level 0 is an invisible window, and a level past 20 wraps round to near 0.
    if (stored.Transparency)
        settings.Transparency = qBound(1, *stored.Transparency, 20);
    take(settings.Divider, stored.Divider);
    take(settings.SpellCheck, stored.SpellCheck);
    take(settings.SpellLanguage, stored.SpellLanguage);
}

std::optional<QRect> storedOuterGeometry(const OuterGeometry &stored, const QRect &current)
{
    // With only Width 500 stored and current (10, 20, 300, 200), the result is (10, 20, 500, 200).
    if (!stored.Left && !stored.Top && !stored.Width && !stored.Height)
        return std::nullopt;
    return QRect(stored.Left.value_or(current.x()), stored.Top.value_or(current.y()),
                 stored.Width.value_or(current.width()), stored.Height.value_or(current.height()));
}

// Writes every value unconditionally, switches as "1" or "0", numbers as decimal text and Divider
// and Font as binary.
void writeStoredSettings(RegistryKey &key, const QRect &outerGeometry, const SettingsValues &settings,
                         const NoteFontRecordValues &record)
{
    key.writeString(QStringLiteral("Left"), QString::number(outerGeometry.x()));
    key.writeString(QStringLiteral("Top"), QString::number(outerGeometry.y()));
    key.writeString(QStringLiteral("Width"), QString::number(outerGeometry.width()));
    key.writeString(QStringLiteral("Height"), QString::number(outerGeometry.height()));
    key.writeString(QStringLiteral("Transparency"), QString::number(settings.Transparency));
    key.writeString(QStringLiteral("OnTop"), switchText(settings.OnTop));
    key.writeString(QStringLiteral("IconInTray"), switchText(settings.IconInTray));
    key.writeString(QStringLiteral("Transparent"), switchText(settings.Transparent));
    key.writeString(QStringLiteral("RunOnWinStartup"), switchText(settings.RunOnWinStartup));
    key.writeString(QStringLiteral("StoreDataInExeFolder"), switchText(settings.StoreDataInExeFolder));
    key.writeString(QStringLiteral("WordWrap"), switchText(settings.WordWrap));
    key.writeBinary(QStringLiteral("Divider"), encodeDivider(settings.Divider));
    key.writeBinary(QStringLiteral("Font"), encodeNoteFontRecord(record));
    key.writeString(QStringLiteral("SpellCheck"), switchText(settings.SpellCheck));
    key.writeString(QStringLiteral("SpellLanguage"), settings.SpellLanguage);
}

bool writeDataLocation(RegistryKey &key, bool storeDataInExeFolder, QString *error)
{
    // Only this one switch is written, and the flush's result is what the caller learns.
    key.writeString(QStringLiteral("StoreDataInExeFolder"), switchText(storeDataInExeFolder));
    return key.flush(error);
}

void setActiveFrom(NoteFontRecordValues &record, int currentNote)
{
    // Any value other than 2, such as 0 or 3, sends the caret to pane 1.
    if (currentNote == 2) {
        record.ActiveNote = 2;
        record.ActiveCaret = record.SelStart2;
    } else {
        record.ActiveNote = 1;
        record.ActiveCaret = record.SelStart1;
    }
}

QRect keepOnScreens(const QRect &window, const QList<QRect> &screens, const QRect &primary)
{
    // A sliver of a few pixels cannot be grabbed: at least this much must show.
    const int needW = qBound(1, window.width(), 40);
    const int needH = qBound(1, window.height(), 20);
    // The window stays where it is when any single screen shows enough of it.
    for (const QRect &screen : screens) {
        const QRect shown = screen.intersected(window);
        if (shown.width() >= needW && shown.height() >= needH)
            return window;
    }
    // With no usable primary area there is nowhere to move the window to.
    if (primary.isEmpty())
        return window;
    QRect moved = window;
    // On primary (0, 0, 1920, 1080), a 400-wide window at left 3000 moves to min(3000, 1520) =
    // 1520. A window wider than the screen gets its left edge at primary.left(). The vertical move
    // works the same way.
    moved.moveLeft(qMax(primary.left(), qMin(window.left(), primary.right() + 1 - window.width())));
    moved.moveTop(qMax(primary.top(), qMin(window.top(), primary.bottom() + 1 - window.height())));
    return moved;
}

} // namespace settingsstore
