#pragma once

// The RTF reader's own parts, shared by its files: the words it knows, what it keeps per
// group, and the reader itself. Nothing outside rtf/ includes this.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextFormat>
#include <QTextOption>

#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

class QTextDocument;
class QTextList;
class QTextTable;

namespace rtf::reading {

// Limits that keep hostile input linear: deeper groups share the state of the deepest one
// (Outlook writes files nested thousands deep), parameters saturate, tables stop growing.
constexpr int maxGroupDepth = 1000;
constexpr int maxParameter = 1'000'000'000;
constexpr int maxTableEntries = 10'000;
constexpr int maxFallbackSkip = 16;
constexpr int maxTableColumns = 63; // what Word allows; further cells join the last one
constexpr int maxTableDepth = 8;    // tables nested deeper join the table at this depth

// 1 twip = 1/1440 inch; the pane measures paragraphs in pixels at 96 per inch.
constexpr double twipsPerPixel = 15.0;

// A font index no file names: the pending text's properties must be worked out again.
constexpr int staleFont = -2'000'000'000;

// What a control word changes; the reader hands each kind to its own function.
enum class WordKind : unsigned char {
    None,        // unknown words, ignored
    Destination, // a group whose text goes somewhere else, or is skipped
    Picture,     // \pict, \bin
    Document,    // code pages, default font, font and colour tables
    Character,   // character formatting and \uN
    Special,     // words that stand for a character
    Paragraph,   // paragraph formatting and its end
    List,        // numbering: \pn…, \ls, \ilvl, the list table
    Table,       // rows, cells, their boundaries, nested tables
};

// clang-format off
enum class Kw : unsigned char {
    Unknown,
    // destinations we read
    Rtf, FontTable, ColorTable, Field, FieldInst, FieldResult, Pn, PnTextAfter, PnTextBefore, ListTable, List,
    ListLevel, ListOverrideTable, ListOverride, Upr, Ud, ShpPict, NestTableProps,
    // destinations kept as read
    KeptShape, KeptObject, KeptNote, KeptComment, KeptHidden,
    // destinations skipped whole
    SkipDestination,
    // pictures
    Pict, Bin,
    // document
    Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, FCharset, Cpg, Red, Green, Blue,
    // characters
    F, Plain, Fs, B, I, Ul, UlDouble, UlDotted, UlDash, UlDashDot, UlDashDotDot, UlWave, UlThick, UlWords, UlNone,
    Strike, StrikeDouble, Cf, Cb, Highlight, Super, Sub, NoSuperSub, Up, Dn, Uc, U,
    // special characters
    Line, Tab, EmDash, EnDash, EmSpace, EnSpace, QmSpace, Bullet, LQuote, RQuote, LDblQuote, RDblQuote, Zwj, Zwnj,
    LtrMark, RtlMark, FootnoteMark,
    // paragraphs
    Par, Page, Sect, Pard, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Ql, Qc, Qr, Qj, RtlPar, LtrPar, Tx, Tqr, Tqc, Tqdec,
    // lists: paragraph numbering (Word 6 form) and the list table
    Ls, Ilvl, PnLvlBullet, PnLvlBody, PnLvlCont, PnLvl, PnDec, PnUcLtr, PnLcLtr, PnUcRm, PnLcRm, PnStart, ListId,
    LevelNfc, LevelStartAt,
    // tables
    InTable, Cell, Row, NestCell, NestRow, TableRowDefaults, CellX, Itap, ClMgf, ClMrg, ClVmgf, ClVmrg,
    Count
};
// clang-format on

// The kind of each word follows from its place in Kw.
constexpr WordKind kindOf(Kw kw)
{
    if (kw == Kw::Unknown)
        return WordKind::None;
    if (kw <= Kw::SkipDestination)
        return WordKind::Destination;
    if (kw <= Kw::Bin)
        return WordKind::Picture;
    if (kw <= Kw::Blue)
        return WordKind::Document;
    if (kw <= Kw::U)
        return WordKind::Character;
    if (kw <= Kw::FootnoteMark)
        return WordKind::Special;
    if (kw <= Kw::Tqdec)
        return WordKind::Paragraph;
    if (kw <= Kw::LevelStartAt)
        return WordKind::List;
    return WordKind::Table;
}

struct Keyword {
    Kw kw = Kw::Unknown;
    WordKind kind = WordKind::None;
};

// The control words the reader knows; Kw::Unknown for the others.
Keyword findKeyword(std::string_view word);

// The user content a skipped destination group takes with it; 0 for tables of fonts, styles,
// themes and other things the document rebuilds or does without.
unsigned droppedBySkipping(std::string_view word);

// The address of a HYPERLINK field's instruction (with its "\\l" anchor), or empty.
QString hyperlinkTarget(const QString &instruction);

// Where the text of a group goes.
enum class Dest : unsigned char {
    Text,
    FontTable,
    ColorTable,
    FieldInst,
    Pn,
    PnTextBefore,
    PnTextAfter,
    ListTable,
    List,
    ListLevel,
    ListOverrideTable,
    ListOverride,
    OverrideLevel,
    Upr,
    NestedRow, // {\*\nesttableprops …}: only its \nestrow counts
    Discard
};

enum class ListKind : unsigned char { None, Bullet, Numbered, Continue };

struct CharProps {
    int font = -1;      // font table index; -1: none named (the document default font)
    int halfPoints = 0; // 0: no size named (the document default size)
    int foreground = 0; // colour table index; 0: automatic
    int background = 0;
    int link = -1;                                                // index into the reader's hyperlink targets
    int field = -1;                                               // index into the reader's kept field groups
    unsigned char bold = 0, italic = 0, strike = 0, vertical = 0; // vertical: 1 super, 2 sub
    unsigned char underline = 0;                                  // a QTextCharFormat::UnderlineStyle, 0 none
    bool operator==(const CharProps &) const = default;
};

struct CharPropsHash {
    size_t operator()(const CharProps &c) const
    {
        size_t h = size_t(c.font) * 1000003u ^ size_t(c.halfPoints) * 10007u ^ size_t(c.foreground) * 101u ^
                   size_t(c.background) * 4099u ^ size_t(c.link) * 65599u ^ size_t(c.field) * 131u;
        return h ^ (c.bold | c.italic << 1 | c.strike << 2 | c.vertical << 3 | c.underline << 5);
    }
};

struct ParaProps {
    int leftIndent = 0, rightIndent = 0, firstIndent = 0; // twips
    int spaceBefore = 0, spaceAfter = 0, lineSpacing = 0;
    bool lineMultiple = false;
    bool rightToLeft = false;
    bool inTable = false;
    int tableDepth = 0;      // \itap
    unsigned char align = 0; // 0 left, 1 centre, 2 right, 3 justified
    unsigned char nextTabKind = 0;
    ListKind pnKind = ListKind::None;
    signed char pnStyle = QTextListFormat::ListDecimal;
    int listOverride = 0; // \ls
    int listLevel = 0;    // \ilvl
    int pnStart = 1;      // \pnstart
    QString pnBefore, pnAfter;
    QList<QTextOption::Tab> tabs;
    bool operator==(const ParaProps &) const = default;
};

struct State {
    CharProps ch;
    ParaProps para;
    Dest dest = Dest::Text;
    Dest uprOuter = Dest::Text;      // where an \ud inside this \upr sends its text
    unsigned char fallbackCount = 1; // \uc
    int field = -1;
    int instructionField = -1; // the field whose instruction this group is in
};

struct Font {
    QStringList families;
    QByteArray nameBytes;
    QString name;
    int codePage = 0;           // 0: the document's
    bool codePageNamed = false; // by \cpg, which wins over \fcharset
    bool symbol = false;
};

struct ListLevelDef {
    int numberFormat = 0; // \levelnfc
    int startAt = 1;      // \levelstartat
};
struct ListDef {
    int id = 0;
    std::vector<ListLevelDef> levels;
};

struct TableModel;

// A paragraph of a table cell, or a table nested in the cell, kept until its table is complete.
struct CellParagraph {
    QTextBlockFormat format;
    QTextCharFormat mark;
    std::vector<std::pair<QString, QTextCharFormat>> runs;
    std::shared_ptr<TableModel> table; // set: this item is a nested table
};
using Cell = std::vector<CellParagraph>;

// How a cell joins its neighbours: \clmgf, \clmrg (to the left), \clvmgf, \clvmrg (above).
enum CellMerge : unsigned char { MergeFirst = 1, MergeLeft = 2, MergeDownFirst = 4, MergeUp = 8 };
struct CellDef {
    int right = 0; // \cellx, twips
    unsigned char merge = 0;
};
struct TableRow {
    std::vector<Cell> cells;
    std::vector<CellDef> defs;
};
struct TableModel {
    std::vector<TableRow> rows;
};

// The table being read at one depth (\itap): its rows, the row and the cell being read.
struct TableLevel {
    TableModel table;
    std::vector<Cell> rowCells;
    Cell cell;
    std::vector<CellDef> defs;
    unsigned char nextMerge = 0;
};

// Puts a table read whole into the document at the cursor, with its merged cells.
QTextTable *insertTableModel(QTextCursor &cursor, TableModel &table, int depth);

struct ListKey {
    ListKind kind;
    int style;
    int start; // not part of the key: a list's items may each restate it
    int listOverride;
    int level;
    QString before, after;
    bool operator<(const ListKey &o) const
    {
        return std::tie(kind, style, listOverride, level, before, after) <
               std::tie(o.kind, o.style, o.listOverride, o.level, o.before, o.after);
    }
};

class Reader {
public:
    Reader(const QByteArray &data, QTextDocument *document)
        : m_p(data.constData())
        , m_end(data.constData() + data.size())
        , m_document(document)
        , m_cursor(document)
    {
        m_stack.reserve(64);
    }
    // Reads into a document that holds text already, at the cursor: what it reads lands as a
    // fragment of the same content inserted there would (see commitParagraph).
    Reader(const QByteArray &data, const QTextCursor &at)
        : m_p(data.constData())
        , m_end(data.constData() + data.size())
        , m_document(at.document())
        , m_cursor(at)
        , m_inPlace(true)
        , m_atDocumentStart(at.position() == 0)
    {
        m_stack.reserve(64);
    }

    void run();
    int endPosition() const { return m_cursor.position(); }
    const std::vector<QTextTable *> &tables() const { return m_tables; }
    unsigned dropped() const { return m_dropped; }
    void stateWholeFonts() { m_wholeFonts = true; }

private:
    // ---- tokens ----
    void controlWord();
    void controlSymbol(char c);
    void keyword(Keyword word, bool hasParam, int param);
    void skipDestination(std::string_view word);

    // ---- the words, by what they change ----
    void destination(Kw kw, const char *wordAt);
    void fieldResult();
    void documentWord(Kw kw, int param);
    void characterWord(Kw kw, bool hasParam, int param);
    void specialWord(Kw kw);
    void paragraphWord(Kw kw, bool hasParam, int param);
    void listWord(Kw kw, int param);
    void tableWord(Kw kw, int param);
    bool fontTableLeftOpen() const;
    void openGroup();
    void closeGroup();
    void skipGroup(); // from inside a group to just after its closing brace
    void groupSkipped();
    bool opensGroup(const char *at) const;
    void picture(const char *wordAt);
    const char *groupStart(const char *wordAt) const;
    void keptGroup(Kw kw, const char *wordAt, std::string_view word);
    QString keptText(const char *p, const char *end) const;
    void skipBinary(int count);

    // ---- text ----
    State &st() { return m_stack.back(); }
    void asciiText(const char *s, qsizetype n);
    void byteText(unsigned char b);
    void unicodeUnit(char16_t unit);
    void special(char16_t c);
    void prepareText();
    bool symbolField(State &s);
    void decodeBytes();
    void flushText();
    int codePage() const;
    const Font *fontFor(const CharProps &ch) const;
    const QTextCharFormat &charFormat(const CharProps &ch);

    // ---- paragraphs ----
    void endParagraph();
    void commitParagraph();
    bool firstParagraphInPlace(const QTextBlockFormat &format, const ParaProps &p);
    CellParagraph takeParagraph();
    int paragraphDepth() const;
    TableLevel &level(int depth);
    void closeDeeper(int depth);
    void endCell(int depth, bool withCurrentParagraph = true);
    void endRow(int depth);
    void endTable();
    bool tableOpen() const { return !m_levels.empty(); }
    void applyList(const ParaProps &p);
    QTextBlockFormat blockFormat(const ParaProps &p);
    ListKey listKey(const ParaProps &p) const;

    // ---- tables of the header ----
    void fontTableText(const char *s, qsizetype n);
    void finishFontName();
    void colorTableText(const char *s, qsizetype n);

    void tablesChanged(); // fonts, colours or code pages: formats must be built anew
    void finish();

    const char *m_p;
    const char *const m_end;
    QTextDocument *m_document;
    QTextCursor m_cursor;
    std::vector<State> m_stack;
    int m_overflowDepth = 0;
    bool m_star = false;
    const char *m_groupOpenAt = nullptr; // just after the last '{'
    int m_fallbackSkip = 0;              // characters still to skip after \uN
    unsigned m_dropped = 0;              // DroppedContent met on the way

    int m_ansiCodePage = 1252;
    int m_footnotes = 0;
    int m_footnoteMarkRun = -1; // in m_runs: the last footnote's number, which shows its text
    int m_defaultFont = -1;
    QHash<int, Font> m_fonts;
    int m_fontEntry = -1; // font being read in the font table
    std::vector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSeen = false;
    std::vector<QString> m_fieldInstructions;
    std::vector<QString> m_links;
    std::vector<QByteArray> m_fieldGroups;  // {\*\fldinst …} of fields other than links, as read
    std::vector<QByteArray> m_fieldInstRaw; // per field of m_fieldInstructions
    const char *m_fieldInstAt = nullptr;    // where the {\*\fldinst …} being read starts
    size_t m_fieldInstDepth = 0;            // and the depth of its group
    std::vector<ListDef> m_lists;
    std::unordered_map<int, std::pair<int, int>> m_overrides; // \ls → \listid, own format or -1
    int m_overrideListId = 0;
    int m_overrideFormat = -1;
    std::unordered_map<int, int> m_listById; // \listid → index in m_lists

    // pending text of the current run
    QString m_text;
    QByteArray m_bytes;
    int m_bytesCodePage = 0;
    bool m_expectTrail = false;
    bool m_openHighSurrogate = false;
    CharProps m_textProps{.font = staleFont};
    bool m_charDirty = true;
    bool m_symbolFont = false; // the pending text's font is a symbol font
    int m_textCodePage = 1252; // and its code page

    // formats recently built, most recent last
    std::unordered_map<CharProps, QTextCharFormat, CharPropsHash> m_formatCache;
    ParaProps m_blockProps;
    QTextBlockFormat m_blockFormat;
    bool m_blockFormatValid = false;

    std::vector<std::pair<QString, QTextCharFormat>> m_runs; // the paragraph being read
    int m_paragraphs = 0;                                    // paragraphs in the document so far
    // tables being read, from the outermost (\itap1) in
    std::vector<TableLevel> m_levels;
    bool m_reuseBlock = false; // the empty block after a table takes the next paragraph
    std::map<ListKey, QTextList *> m_openLists;
    bool m_wholeFonts = false; // runs say what they are not too
    const bool m_inPlace = false;
    const bool m_atDocumentStart = false;
    bool m_lastInsertedEmpty = false;   // in place: the last paragraph was an empty one of its own
    std::vector<QTextTable *> m_tables; // the outermost tables read
};

} // namespace rtf::reading
