#pragma once

#include "platform/colors.h"
#include "richtext/richedit.h"

#include <QMargins>
#include <QRect>

class QWidget;

// What the settings dialog needs of the main window: the looks it changes while it is open
// and the operations that apply the switches. The main window implements it; tests use a
// fake.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // Transparency at the level in Settings, and full opacity.
    virtual void settransparent() = 0;
    virtual void setopaque() = 0;
    virtual bool isTransparencySupported() const = 0;

    // Word wrap of both panes from Settings.WordWrap, and the upper pane's current state.
    virtual void SetWordwrap() = 0;
    virtual bool notesWordWrap() const = 0;

    // Recomputes the data paths for Settings.StoreDataInExeFolder.
    virtual void setsavepaths() = 0;
    // Makes this program the writer of the data folder the paths now name; false when another
    // running program owns it. With carryNotes, both notes are written there at the next
    // autosave, and note files already there are first kept aside under new names.
    virtual bool followDataFolder(bool carryNotes) = 0;

    // Factory font and colours of the panes and the splitter.
    virtual void settodefaults() = 0;

    // Background of both panes, and the colour of the splitter between them.
    virtual TColor noteColor() const = 0;
    virtual void setNoteColor(TColor color) = 0;
    virtual TColor splitterColor() const = 0;
    virtual void setSplitterColor(TColor color) = 0;

    // The note font of both panes (their base font and default attributes).
    virtual TextAttributes noteFont() const = 0;
    virtual void setNoteFont(const TextAttributes &font) = 0;

    // The main window's place including its frame, and its frame's thickness.
    virtual QRect hostFrameGeometry() const = 0;
    virtual QMargins hostFrameMargins() const = 0;
};
