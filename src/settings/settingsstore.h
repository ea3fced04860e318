#pragma once

#include "platform/colors.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

class RegistryKey;

// The process-wide settings, named after their stored values, with their values at start.
struct SettingsValues {
    bool OnTop = false;
    bool IconInTray = true;
    bool Transparent = true;
    bool RunOnWinStartup = false;
    bool StoreDataInExeFolder = false;
    bool WordWrap = true;
    int Transparency = 15;
    double Divider = 0.45;
    // Spelling, stored beside the values above: checked as you type, in which dictionary
    // (empty: the user's language).
    bool SpellCheck = true;
    QString SpellLanguage;
    bool operator==(const SettingsValues &) const = default;
};

extern SettingsValues Settings;

// The note font, the colours and the caret state, stored as one 301-byte record "Font".
struct NoteFontRecordValues {
    QString FontName;
    std::int32_t FontSize = 10;
    std::uint8_t FontStyle = 0; // fontstyle bits
    TColor FontColor = colors::clBlack;
    TColor NoteColor = colors::clInfoBk;
    TColor SplitterColor = colors::clBtnFace;
    std::int32_t SelStart1 = 0;
    std::int32_t SelStart2 = 0;
    std::int32_t SelLength1 = 0;
    std::int32_t SelLength2 = 0;
    TColor ColorKey = 0;
    std::int32_t ActiveNote = 1;
    std::int32_t ActiveCaret = 0;
    bool operator==(const NoteFontRecordValues &) const = default;
};

extern NoteFontRecordValues NoteFontRecord;

namespace settingsstore {

constexpr int FontRecordSize = 301;
constexpr double DefaultDivider = 0.45;

// The record as stored: packed, little-endian, the name in Windows-1252 ("?" for what that
// code page lacks), cut to 255 characters.
QByteArray encodeNoteFontRecord(const NoteFontRecordValues &record);
// The record from exactly 301 bytes; any other size is no record.
std::optional<NoteFontRecordValues> decodeNoteFontRecord(const QByteArray &bytes);

// "Divider" as stored: 8 bytes of a little-endian double.
QByteArray encodeDivider(double divider);
// A divider from stored bytes: 0.45 unless they are 8 bytes holding a number strictly
// between 0 and 1.
double decodeDivider(const std::optional<QByteArray> &bytes);

// The window's opacity for a transparency level, 0 to 255: levels 1 to 20 run from nearly
// clear to opaque (halves round to even); above 20 only the low 8 bits of the value count.
int alphaForTransparency(int level);

// Window place and size including its frame.
struct OuterGeometry {
    std::optional<int> Left, Top, Width, Height;
};

// Everything the key holds that the program applies; a value left empty keeps the
// program's current one.
struct StoredSettings {
    std::optional<bool> OnTop, IconInTray, Transparent, RunOnWinStartup, StoreDataInExeFolder, WordWrap;
    OuterGeometry geometry;
    std::optional<int> Transparency;
    std::optional<double> Divider; // empty when the number group ended before it
    std::optional<NoteFontRecordValues> font;
    std::optional<bool> SpellCheck;
    std::optional<QString> SpellLanguage;
};

// Reads the key by the store's rules: a switch is true only for "1" and kept when missing
// or empty; the numbers Left, Top, Width, Height, Transparency, Divider are one group that
// ends at the first text that is not an integer; "Font" counts only at exactly 301 bytes.
// A value of an unexpected type reads as missing.
StoredSettings readStoredSettings(const RegistryKey &key);

// Takes what the key held into the settings (switches, Transparency, Divider); a value it did
// not hold keeps the setting as it is.
void applyStoredSettings(const StoredSettings &stored, SettingsValues &settings);

// The stored outer place and size, a part the key did not hold taken from current; none when
// the key held no part of it.
std::optional<QRect> storedOuterGeometry(const OuterGeometry &stored, const QRect &current);

// Writes every value in the store's order. The caller flushes the key.
void writeStoredSettings(RegistryKey &key, const QRect &outerGeometry, const SettingsValues &settings,
                         const NoteFontRecordValues &record);

// Writes only where the notes are kept, and flushes the key: a new data location is stored
// when it is chosen, so that a crash cannot send the next start back to the old one.
bool writeDataLocation(RegistryKey &key, bool storeDataInExeFolder, QString *error);

// The pane that gets the caret next time, and where: the lower one only when it was the
// last one clicked.
void setActiveFrom(NoteFontRecordValues &record, int currentNote);

// A window place that shows at least part of the window: one that would lie wholly off
// every screen moves onto the primary screen's available area.
QRect keepOnScreens(const QRect &window, const QList<QRect> &screens, const QRect &primary);

} // namespace settingsstore
