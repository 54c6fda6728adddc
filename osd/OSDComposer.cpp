/*
 * Builds the OSD text from the monitoring sources. ComposeOSDText uses the layout's keys only when
 * the server reports version 0 or 2.11 and later. It wraps each source's label, value and units in
 * the layout's tags and collects the results in a CGroupedString, which merges items sharing a
 * label into one line and drops whatever would not fit the server's text capacity. Graphs go to
 * the server through PutEmbeddedGraph at consecutive object offsets and appear in the text as
 * "<OBJ>". Text variables such as "%CPU%" are expanded from system texts that each composer
 * fetches once and caches.
 */
#include "osd/OSDComposer.h"

#include "osd/KVOXLayout.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Kinds 0x50 to 0x56 form the frame-rate family; 0x50 and 0x51 also get their own graph flags and
// scaling below.
constexpr DWORD kFramerate = 0x50, kFrametime = 0x51, kFramerateFamilyLast = 0x56;
// Below this version the layout is not used at all, and sources named "Framerate" or "Frametime"
// are sent as the server's own macros; see ComposeOSDText.
constexpr DWORD V2_11 = kvox::MakeVersion(2, 11);

bool IsFramerateFamily(DWORD kind) {
    return kind >= kFramerate && kind <= kFramerateFamilyLast;
}

// The server's own tag for a frame-rate family source.
const char* ServerTag(DWORD kind) {
    // Seven tags for kinds 0x50 to 0x56, indexed by kind minus 0x50, so their order must follow
    // the kinds and callers check IsFramerateFamily first.
    static const char* const tags[] = {"<FR>", "<FT>", "<FRMIN>", "<FRAVG>", "<FRMAX>", "<FR10L>", "<FR01L>"};
    return tags[kind - kFramerate];
}

// Opening tag, part, and the reset tag of the tag's kind; nothing when the tag is empty.
std::string Wrap(const std::string& part, const std::string& tag) {
    // An empty part stays empty, so a missing index or unit never leaves a bare tag pair. A tag
    // not opening with '<' is just put in front; otherwise the closing tag is '<' plus the tag's
    // letter, so part "60" with tag "<C3>" gives "<C3>60<C>".
    if (part.empty())
        return part;
    if (tag.size() < 2 || tag[0] != '<')
        return tag.empty() ? part : tag + part;
    return tag + part + "<" + tag[1] + ">";
}

std::string TrimLeft(const std::string& s) {
    size_t i = s.find_first_not_of(" \t\r\n");
    return i == std::string::npos ? std::string() : s.substr(i);
}

// Byte-wise comparison ignoring case; AddItem uses it, so the labels "GPU" and "gpu" share one
// line.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

// A name matches only when '%' follows it directly, so "%CPU%" never matches inside "%FullCPU%",
// and "%GPU1%" is left to the numbered loop in ExpandTextVariables.
const char* const kFixedVariables[] = {"FullCPU", "FullGPU", "CPU", "RAM", "GPU", "Driver"};

} // namespace

// ---- CGroupedString ----------------------------------------------------------------------------------

void CGroupedString::AddItem(const std::string& text, const std::string& label, const std::string& sepNoLabel,
                             const std::string& sepWithLabel) {
    // An item joins the first triple whose label equals its own, ignoring case. AddRaw stores an
    // empty label, so an item with an empty label is appended to the first raw triple, such as the
    // prolog, after sepNoLabel.
    for (Triple& t : m_triples) {
        if (!EqualNoCase(t.label, label))
            continue;
        std::string data = t.data;
        if (!data.empty())
            data += label.empty() ? sepNoLabel : sepWithLabel;
        data += text;
        // The length counts the label and the name separator (m_labelReserve), which FormatLines
        // adds for labels longer than one character after trimming. If the grown line would reach
        // the capacity, only this item is dropped and the line keeps its old data.
        size_t lineLength = data.size() + (TrimLeft(label).size() > 1 ? label.size() + m_labelReserve : 0);
        if (lineLength < m_capacity)
            t.data = std::move(data);
        return;
    }
    // A new label opens its own triple without a capacity check; FormatLines drops it later if it
    // does not fit.
    m_triples.push_back({label, text, "\n"});
}

void CGroupedString::AddRaw(const std::string& text, BOOL bNewLine) {
    // With bNewLine FALSE the terminator is empty, so the next triple's text follows on the same
    // line.
    m_triples.push_back({std::string(), text, bNewLine ? "\n" : ""});
}

std::string CGroupedString::FormatLines(BOOL bAlign, const std::string& nameSeparator,
                                        const std::vector<std::pair<std::string, std::string>>& prefixes,
                                        BOOL& bOverflow) const {
    bOverflow = FALSE;
    size_t width = 0;
    if (bAlign)
        for (const Triple& t : m_triples)
            if (TrimLeft(t.label).size() > 1)
                width = std::max(width, t.label.size());
    std::string result, pending;
    for (const Triple& t : m_triples) {
        std::string line;
        // Blank or one-character labels print only their data, which matches the length rule in
        // AddItem.
        if (TrimLeft(t.label).size() > 1) {
            std::string label = t.label;
            for (const auto& p : prefixes)
                if (p.first == t.label) {
                    label = p.second + label;
                    break;
                }
            if (bAlign && label.size() < width)
                label.append(width - label.size(), ' ');
            line = label + nameSeparator + t.data;
        } else {
            line = t.data;
        }
        // The separator before a line is the previous triple's terminator, and it is added only
        // when text already precedes it. A line that would bring the total to the capacity is
        // skipped whole and sets bOverflow, while later, shorter lines may still fit.
        size_t added = (result.empty() ? 0 : pending.size()) + line.size();
        if (result.size() + added < m_capacity) {
            if (!result.empty())
                result += pending;
            result += line;
        } else {
            bOverflow = TRUE;
        }
        // The terminator is taken even from a skipped triple, so it replaces the previous one as
        // the separator in front of the next line.
        pending = t.terminator;
    }
    if (result.size() >= m_capacity) {
        result.resize(m_capacity);
        bOverflow = TRUE;
    }
    return result;
}

// ---- CQuorvaneOSDComposer --------------------------------------------------------------------------

DWORD CQuorvaneOSDComposer::GraphFlags(int style, DWORD kind) {
    // Style 1 gives 0x01, style 2 gives 0x18 and any other style 0. Kind 0x50 adds 0x02 and kind
    // 0x51 adds 0x04, so style 2 with kind 0x51 gives 0x1C.
    DWORD flags = style == 1 ? 0x01 : style == 2 ? 0x18 : 0;
    if (kind == kFramerate)
        flags |= 0x02;
    else if (kind == kFrametime)
        flags |= 0x04;
    return flags;
}

// Looks through the cache in order and calls the provider once per new name. The returned
// reference points into m_systemTexts and can become invalid when a later new name is appended, so
// callers use it at once.
const std::string& CQuorvaneOSDComposer::SystemText(const std::string& name) {
    for (const auto& t : m_systemTexts)
        if (t.first == name)
            return t.second;
    m_systemTexts.emplace_back(name, m_texts.GetSystemText(name));
    return m_systemTexts.back().second;
}

std::string CQuorvaneOSDComposer::ExpandTextVariables(const std::string& text, BOOL* lpTimePlaced,
                                                      BOOL bPluginVariables) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        // Names are compared case-sensitively, unlike the label match in AddItem.
        const char* at = text.c_str() + i + 1;
        auto matches = [&](const char* name) {
            size_t n = strlen(name);
            return strncmp(at, name, n) == 0 && at[n] == '%';
        };
        // "%Time%" is six characters long. The time text is fetched again on every use, and its
        // placement is reported through lpTimePlaced.
        if (matches("Time")) {
            out += m_texts.GetTimeText();
            if (lpTimePlaced)
                *lpTimePlaced = TRUE;
            i += 6;
            continue;
        }
        bool done = false;
        for (const char* name : kFixedVariables)
            if (matches(name)) {
                out += SystemText(name);
                i += strlen(name) + 2;
                done = true;
                break;
            }
        // Numbered variants take one digit from 1 to 8 before the closing '%'. So "%GPU3%"
        // advances by 6 and reads system text "GPU3", while "%GPU9%" is not matched here.
        for (const char* base : {"FullGPU", "GPU"}) {
            size_t n = strlen(base);
            if (done || strncmp(at, base, n) != 0 || at[n] < '1' || at[n] > '8' || at[n + 1] != '%')
                continue;
            out += SystemText(std::string(base) + at[n]);
            i += n + 3;
            done = true;
        }
        // A plug-in name runs to the next '%'. For an unknown name only the opening '%' is emitted
        // and scanning resumes after it, so its closing '%' can open a following variable: in
        // "%Foo%CPU%" with Foo unknown, "%Foo" stays literal and "%CPU%" is expanded.
        if (!done && bPluginVariables) {
            size_t close = text.find('%', i + 1);
            std::string value;
            if (close != std::string::npos && close > i + 1 &&
                m_texts.GetPluginVariable(text.substr(i + 1, close - i - 1), value)) {
                out += value;
                i = close + 1;
                done = true;
            }
        }
        // A lone '%', as in "100%", is copied unchanged.
        if (!done)
            out += text[i++];
    }
    return out;
}

std::string CQuorvaneOSDComposer::ComposeOSDText(const std::vector<OSD_SOURCE>& sources, CQuorvaneOSDServer& server,
                                                 BOOL& bOverflow, BOOL& bTimePlaced) {
    bOverflow = FALSE;
    bTimePlaced = FALSE;
    bool any = false;
    for (const OSD_SOURCE& s : sources)
        any |= s.bShowInOSD != FALSE;
    if (!any)
        return std::string();

    DWORD version = server.GetServerVersion();
    // Version 0 (no server reported) counts as modern. Below 2.11 every key reads empty, the
    // separators take their defaults and the graph settings stay as configured.
    bool modernServer = version == 0 || version >= V2_11;
    const CQuorvaneOSDLayout* layout = modernServer ? m_lpLayout : nullptr;
    auto key = [&](const char* name) { return layout ? layout->GetKey(name) : std::string(); };
    auto kindKey = [&](const char* name, DWORD kind) {
        return layout ? layout->GetKindValue(name, kind) : std::string();
    };
    auto expanded = [&](const char* name) { return ExpandTextVariables(key(name), &bTimePlaced, TRUE); };

    std::string prolog = expanded("PrologSeparator");
    std::string prologs[3] = {expanded("Prolog0Separator"), expanded("Prolog1Separator"), expanded("Prolog2Separator")};
    std::string epilog = expanded("EpilogSeparator");
    // The defaults also apply when the layout leaves a separator empty; a labelled line then reads
    // "label \t: data, data".
    std::string dataSeparator = layout && !key("GroupDataSeparator").empty() ? key("GroupDataSeparator") : ", ";
    std::string nameSeparator = layout && !key("GroupNameSeparator").empty() ? key("GroupNameSeparator") : " \t: ";
    std::string header = key("FormatHeader");

    OSD_GRAPH_SETTINGS g = m_graph;
    if (layout) {
        // GetIntKey changes a value only when the key parses as a decimal, so missing or malformed
        // keys keep the numbers from the settings.
        layout->GetIntKey("GraphWidth", g.width);
        layout->GetIntKey("GraphWidthEmbedded", g.widthEmbedded);
        layout->GetIntKey("GraphHeight", g.height);
        layout->GetIntKey("GraphMargin", g.margin);
        layout->GetIntKey("GraphLabel", g.label);
    }

    DWORD capacity = server.GetOSDTextCapacity();
    // One byte beyond the header is kept free. With capacity 4096 and a 20-character header, the
    // lines get 4075 bytes. A capacity no larger than the header's length plus one leaves no room,
    // so every line overflows.
    size_t room = capacity > header.size() + 1 ? capacity - header.size() - 1 : 0;
    CGroupedString lines(room, nameSeparator.size());
    if (!prolog.empty())
        lines.AddRaw(prolog, FALSE);

    std::vector<std::pair<std::string, std::string>> prefixes;
    std::vector<DWORD> kindsMet;
    bool prologDone[3] = {false, false, false};
    DWORD objectOffset = 0;

    // Pass 0 places graphs with GraphPlacement 0. Pass 1 places text items and embedded graphs
    // (placement 1). Pass 2 places the remaining graphs, so output is ordered by pass and then by
    // source order. Placement defaults to 2, and a graph whose placement is none of 0, 1 or 2
    // shows in no pass.
    for (int pass = 0; pass < 3; pass++) {
        for (const OSD_SOURCE& s : sources) {
            if (!s.bShowInOSD || s.nItemType < 0 || s.nItemType > 2)
                continue;
            bool hasText = s.nItemType != 1;
            bool hasGraph = s.nItemType != 0;
            int placement = 2;
            if (hasGraph && layout)
                layout->GetKindIntKey("GraphPlacement", s.dwKind, placement);
            bool inPass = pass == 1 ? hasText || (hasGraph && placement == 1) : hasGraph && placement == pass;
            if (!inPass)
                continue;
            bool family = IsFramerateFamily(s.dwKind);
            // NoValue marks a source without a reading. Only frame-rate family kinds go on without
            // one, because they may be written as server tags below.
            bool hasValue = s.fValue != kvox::NoValue;
            if (!hasValue && !family)
                continue;

            std::string value;
            // An old server fills in its own macros for these two, whatever value the source has.
            bool legacyMacro = !modernServer && (s.name == "Framerate" || s.name == "Frametime");
            if (!legacyMacro) {
                // On a modern server, a family source without alarm thresholds prints the server's
                // tag, such as "<FR>" for kind 0x50, instead of the composer's value. With
                // thresholds it needs its own value and is skipped when it has none.
                if (modernServer && family && !s.bHasAlarmThresholds)
                    value = ServerTag(s.dwKind);
                else if (!hasValue)
                    continue;
                else
                    value = s.valueText;
            }

            // The group text is expanded without plug-in variables and without recording %Time%,
            // then unescaped. The final tagged label is the grouping key, so sources share a line
            // only when their whole tagged labels match.
            std::string label = CQuorvaneOSDLayout::Unescape(ExpandTextVariables(s.group, nullptr, FALSE));
            label += layout ? Wrap(s.groupIndex, kindKey("IndexSizeTag", s.dwKind)) : s.groupIndex;
            if (layout && label.size() > 1)
                label = Wrap(Wrap(label, kindKey("GroupColorTag", s.dwKind)), kindKey("GroupSizeTag", s.dwKind));

            // Alarm colour goes innermost, then value colour, then size, with alignment outermost.
            // With ValueColorTag "<C1>" and AlarmColorTag "<C2>", an alarmed "60" becomes
            // "<C1><C2>60<C><C>".
            auto wrapValue = [&](const std::string& part) {
                if (!layout)
                    return part;
                std::string v = s.bInAlarm ? Wrap(part, kindKey("AlarmColorTag", s.dwKind)) : part;
                v = Wrap(v, kindKey("ValueColorTag", s.dwKind));
                v = Wrap(v, kindKey("ValueSizeTag", s.dwKind));
                return Wrap(v, kindKey("ValueAlignmentTag", s.dwKind));
            };
            std::string item;
            if (layout) {
                std::string units = Wrap(s.units, kindKey("UnitsColorTag", s.dwKind));
                units = Wrap(Wrap(units, kindKey("UnitsSizeTag", s.dwKind)), kindKey("UnitsAlignmentTag", s.dwKind));
                item = wrapValue(value) + units;
            } else {
                item = value + " " + s.units;
            }

            // Only the first source of each kind registers its GroupSeparator, keyed by that
            // source's label; FormatLines puts it in front of a line with exactly that label.
            if (std::find(kindsMet.begin(), kindsMet.end(), s.dwKind) == kindsMet.end()) {
                kindsMet.push_back(s.dwKind);
                std::string groupSeparator = kindKey("GroupSeparator", s.dwKind);
                if (!groupSeparator.empty())
                    prefixes.emplace_back(label, groupSeparator);
            }

            int style = g.style;
            if (layout)
                layout->GetKindIntKey("GraphStyle", s.dwKind, style);
            // Frame-time limits are scaled by 1000, so a range of 0 to 50 is sent as 0 to 50000.
            float scale = s.dwKind == kFrametime ? 1000.0f : 1.0f;
            auto putGraph = [&](int width, int height) {
                // A returned size of 0 means nothing was written. objectOffset then stays where it
                // was, so the next graph reuses the same offset, and the caller adds no "<OBJ>"
                // for this one.
                DWORD size =
                    server.PutEmbeddedGraph(objectOffset, s.lpSamples, s.dwSampleCount, width, height, g.margin,
                                            s.fMinLimit * scale, s.fMaxLimit * scale, GraphFlags(style, s.dwKind));
                objectOffset += size;
                return size != 0;
            };

            if (pass == 1) {
                if (hasText) {
                    if (!prologDone[1] && !prologs[1].empty())
                        lines.AddRaw(prologs[1], FALSE);
                    prologDone[1] = true;
                    // Old servers get the literal macro with an empty label, so it joins the first
                    // unlabelled triple after a newline.
                    if (legacyMacro)
                        lines.AddItem(s.name == "Framerate" ? "%FRAMERATE%" : "%FRAMETIME%", "", "\n", dataSeparator);
                    else
                        lines.AddItem(item, label, "\n", dataSeparator);
                }
                // Embedded graphs are put with height -1 and add an "<OBJ>" item, wrapped like a
                // value and followed by a tagged blank, to the source's labelled line.
                if (hasGraph && placement == 1 && g.widthEmbedded != 0 && putGraph(g.widthEmbedded, -1)) {
                    std::string blank = layout ? Wrap(Wrap(" ", kindKey("ValueSizeTag", s.dwKind)),
                                                      kindKey("ValueAlignmentTag", s.dwKind))
                                               : " ";
                    lines.AddItem(wrapValue("<OBJ>") + blank, label, "\n", dataSeparator);
                }
            } else if (g.width != 0 && g.height != 0) {
                // Standalone graphs need both width and height to be non-zero. The pass's prolog
                // is added once, before that pass's first graph attempt, even if the graph is then
                // not placed.
                if (!prologDone[pass] && !prologs[pass].empty())
                    lines.AddRaw(prologs[pass], FALSE);
                prologDone[pass] = true;
                if (putGraph(g.width, g.height)) {
                    std::string text = kindKey("GraphSeparator", s.dwKind);
                    // Bit 0 of GraphLabel puts the source's name, localized when one exists, on
                    // its own line above the object.
                    if (g.label & 1) {
                        const std::string& name = s.localizedName.empty() ? s.name : s.localizedName;
                        text += (layout ? Wrap(name, kindKey("GraphSizeTag", s.dwKind)) : name) + "\n";
                    }
                    lines.AddRaw(text + "<OBJ>", TRUE);
                }
            }
        }
    }
    if (!epilog.empty())
        lines.AddRaw(epilog, TRUE);
    // Lines are joined without alignment. The header goes in front unchecked, which is why its
    // length was taken off the room.
    return header + lines.FormatLines(FALSE, nameSeparator, prefixes, bOverflow);
}
