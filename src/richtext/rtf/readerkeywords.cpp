/*
 * Turns the name of an RTF control word into the reader's Kw and its WordKind through one hash
 * table built on first use. It also tells which kind of user content is lost when a destination
 * group is skipped. The table's keys are string_views onto the string literals of its entries, so
 * they stay valid for the whole run. Several names share one Kw: the wave and thick underline
 * variants, \chcbpat with \cb, \levelnfcn with \levelnfc, and every header or footer form with
 * KeptHidden. droppedBySkipping works from the word alone, without the table.
 */
#include "richtext/rtf/readerparts.h"
#include "richtext/rtf/rtfreader.h"

#include <unordered_map>

namespace rtf::reading {

namespace {

// Each entry's WordKind comes from kindOf, so a word's kind follows only from where its Kw sits in
// the enum, not from anything written here.
struct KeywordTable {
    std::unordered_map<std::string_view, Keyword> map;
    // emplace does not overwrite, so if a name were listed twice the first pair would win.
    KeywordTable()
    {
        // clang-format off
        const std::pair<const char *, Kw> entries[] = {
            {"rtf", Kw::Rtf}, {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable}, {"field", Kw::Field},
            {"fldinst", Kw::FieldInst}, {"fldrslt", Kw::FieldResult}, {"pn", Kw::Pn}, {"pntxta", Kw::PnTextAfter},
            {"pntxtb", Kw::PnTextBefore}, {"listtable", Kw::ListTable}, {"list", Kw::List},
            {"listlevel", Kw::ListLevel}, {"listoverridetable", Kw::ListOverrideTable},
            {"listoverride", Kw::ListOverride}, {"upr", Kw::Upr}, {"ud", Kw::Ud},
            // Not text of the document (or an alternative to text shown elsewhere).
            {"info", Kw::SkipDestination}, {"stylesheet", Kw::SkipDestination}, {"pict", Kw::Pict},
            {"shppict", Kw::ShpPict}, {"nesttableprops", Kw::NestTableProps},
            {"pntext", Kw::SkipDestination}, {"listtext", Kw::SkipDestination},
            {"leveltext", Kw::SkipDestination}, {"levelnumbers", Kw::SkipDestination},
            {"listname", Kw::SkipDestination}, {"header", Kw::KeptHidden}, {"headerl", Kw::KeptHidden},
            {"headerr", Kw::KeptHidden}, {"headerf", Kw::KeptHidden}, {"footer", Kw::KeptHidden},
            {"footerl", Kw::KeptHidden}, {"footerr", Kw::KeptHidden}, {"footerf", Kw::KeptHidden},
            {"footnote", Kw::KeptNote}, {"annotation", Kw::KeptComment}, {"xe", Kw::SkipDestination},
            {"tc", Kw::SkipDestination}, {"nonshppict", Kw::SkipDestination},
            {"nonesttables", Kw::SkipDestination}, {"filetbl", Kw::SkipDestination},
            {"revtbl", Kw::SkipDestination}, {"ftnsep", Kw::SkipDestination}, {"ftnsepc", Kw::SkipDestination},
            {"aftnsep", Kw::SkipDestination}, {"aftnsepc", Kw::SkipDestination}, {"shp", Kw::KeptShape},
            {"do", Kw::KeptShape}, {"objdata", Kw::SkipDestination}, {"objclass", Kw::SkipDestination},
            {"themedata", Kw::SkipDestination}, {"colorschememapping", Kw::SkipDestination},
            {"datastore", Kw::SkipDestination}, {"latentstyles", Kw::SkipDestination},
            {"generator", Kw::SkipDestination}, {"private", Kw::SkipDestination},
            // Kept as read: shown as a picture, a mark, or not at all.
            {"shpgrp", Kw::KeptShape}, {"object", Kw::KeptObject}, {"atnid", Kw::KeptHidden},
            {"atnauthor", Kw::KeptHidden}, {"atndate", Kw::KeptHidden}, {"atntime", Kw::KeptHidden},
            {"atrfstart", Kw::KeptHidden}, {"atrfend", Kw::KeptHidden},
            {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
            {"ansicpg", Kw::AnsiCodePage}, {"deff", Kw::DefaultFont},
            {"f", Kw::F}, {"fcharset", Kw::FCharset}, {"cpg", Kw::Cpg}, {"red", Kw::Red}, {"green", Kw::Green},
            {"blue", Kw::Blue},
            {"plain", Kw::Plain}, {"fs", Kw::Fs}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul},
            {"uldb", Kw::UlDouble}, {"uld", Kw::UlDotted}, {"uldash", Kw::UlDash}, {"uldashd", Kw::UlDashDot},
            {"uldashdd", Kw::UlDashDotDot}, {"ulwave", Kw::UlWave}, {"ulhwave", Kw::UlWave},
            {"ululdbwave", Kw::UlWave}, {"ulth", Kw::UlThick}, {"ulthd", Kw::UlDotted},
            {"ulthdash", Kw::UlDash}, {"ulthdashd", Kw::UlDashDot}, {"ulthdashdd", Kw::UlDashDotDot},
            {"ulldash", Kw::UlDash}, {"ulthldash", Kw::UlDash}, {"ulw", Kw::UlWords}, {"ulnone", Kw::UlNone},
            {"strike", Kw::Strike}, {"striked", Kw::StrikeDouble}, {"cf", Kw::Cf}, {"cb", Kw::Cb},
            {"chcbpat", Kw::Cb}, {"highlight", Kw::Highlight}, {"super", Kw::Super}, {"sub", Kw::Sub},
            {"nosupersub", Kw::NoSuperSub}, {"up", Kw::Up}, {"dn", Kw::Dn}, {"uc", Kw::Uc}, {"u", Kw::U},
            {"par", Kw::Par}, {"line", Kw::Line}, {"tab", Kw::Tab}, {"page", Kw::Page}, {"sect", Kw::Sect},
            {"cell", Kw::Cell}, {"nestcell", Kw::NestCell}, {"row", Kw::Row}, {"nestrow", Kw::NestRow},
            {"trowd", Kw::TableRowDefaults}, {"cellx", Kw::CellX}, {"itap", Kw::Itap},
            {"clmgf", Kw::ClMgf}, {"clmrg", Kw::ClMrg}, {"clvmgf", Kw::ClVmgf}, {"clvmrg", Kw::ClVmrg},
            {"emdash", Kw::EmDash}, {"endash", Kw::EnDash}, {"emspace", Kw::EmSpace},
            {"enspace", Kw::EnSpace}, {"qmspace", Kw::QmSpace}, {"bullet", Kw::Bullet}, {"lquote", Kw::LQuote},
            {"rquote", Kw::RQuote}, {"ldblquote", Kw::LDblQuote}, {"rdblquote", Kw::RDblQuote},
            {"zwj", Kw::Zwj}, {"zwnj", Kw::Zwnj}, {"ltrmark", Kw::LtrMark}, {"rtlmark", Kw::RtlMark},
            {"bin", Kw::Bin}, {"chftn", Kw::FootnoteMark},
            {"pard", Kw::Pard}, {"li", Kw::Li}, {"ri", Kw::Ri}, {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa},
            {"sl", Kw::Sl}, {"slmult", Kw::SlMult}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr},
            {"qj", Kw::Qj}, {"rtlpar", Kw::RtlPar}, {"ltrpar", Kw::LtrPar}, {"tx", Kw::Tx}, {"tqr", Kw::Tqr},
            {"tqc", Kw::Tqc}, {"tqdec", Kw::Tqdec}, {"intbl", Kw::InTable}, {"ls", Kw::Ls}, {"ilvl", Kw::Ilvl},
            {"pnlvlblt", Kw::PnLvlBullet}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvlcont", Kw::PnLvlCont},
            {"pnlvl", Kw::PnLvl}, {"pndec", Kw::PnDec}, {"pnucltr", Kw::PnUcLtr}, {"pnlcltr", Kw::PnLcLtr},
            {"pnucrm", Kw::PnUcRm}, {"pnlcrm", Kw::PnLcRm},
            {"listid", Kw::ListId}, {"levelnfc", Kw::LevelNfc}, {"levelnfcn", Kw::LevelNfc},
            {"pnstart", Kw::PnStart}, {"levelstartat", Kw::LevelStartAt},
        };
        // clang-format on
        map.reserve(std::size(entries) * 2);
        // The reserve above asks for twice the entry count, so no insertion in this loop triggers
        // a rehash and the buckets stay sparse for lookups.
        for (const auto &[name, kw] : entries)
            map.emplace(name, Keyword{kw, kindOf(kw)});
    }
    // A word not listed, such as "foo", gets a default Keyword: Kw::Unknown with WordKind::None,
    // which the reader ignores.
    Keyword find(std::string_view word) const
    {
        const auto it = map.find(word);
        return it == map.end() ? Keyword{} : it->second;
    }
};

} // namespace

Keyword findKeyword(std::string_view word)
{
    // The function-local static is built on the first call only, and C++ runs that construction
    // once even if several threads enter together; later calls just look up.
    static const KeywordTable table;
    return table.find(word);
}

// Most names are compared exactly, but headers and footers use a prefix test. Table and style
// words such as "stylesheet" or "themedata" fall through to 0, since the document rebuilds them or
// does without.
unsigned droppedBySkipping(std::string_view word)
{
    if (word == "pict")
        return Pictures;
    // Shapes and drawing objects, whether single or grouped, all count as Drawings.
    if (word == "shp" || word == "shpgrp" || word == "do")
        return Drawings;
    // The object group and its data both report Objects, so skipping either records the same loss.
    if (word == "objdata" || word == "object")
        return Objects;
    if (word == "footnote")
        return Footnotes;
    if (word == "annotation")
        return Comments;
    // The prefix test covers headerl, headerr, headerf and their footer forms, and any other word
    // starting with header or footer, known or not.
    if (word.starts_with("header") || word.starts_with("footer"))
        return HeadersAndFooters;
    return 0;
}

} // namespace rtf::reading
