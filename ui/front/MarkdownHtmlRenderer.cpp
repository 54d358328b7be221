#include "MarkdownHtmlRenderer.h"

#include <md4c.h>
#include <vector>

namespace {

// Tables, strikethrough, underline for single underscores, links from bare addresses and math
// between dollar signs. HTML blocks are off so that text wrapped in block tags stays a paragraph;
// inline HTML stays on so that its tags arrive apart from the text and can be dropped.
constexpr unsigned kParserFlags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_UNDERLINE
    | MD_FLAG_PERMISSIVEAUTOLINKS | MD_FLAG_LATEXMATHSPANS | MD_FLAG_NOHTMLBLOCKS;

struct RenderState
{
    QByteArray out;
    int headingCount = 0;
    int imageDepth = 0; // inside an image everything is swallowed, nested spans included
    int paragraphStart = -1; // where "<p>" begins, to drop a paragraph left empty
    int displayMathOpen = -1; // where the last double-dollar math of the paragraph opened
    int displayMathClose = -1; // and where it closed
    std::vector<MD_SPANTYPE> spans; // open spans whose tags are written
};

void appendEscaped(QByteArray &out, const char *text, unsigned size)
{
    for (unsigned i = 0; i < size; ++i) {
        const char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\0': // the parser lets some through in code; HTML has no place for them
            out += "\xEF\xBF\xBD";
            break;
        default:
            out += c;
        }
    }
}

// An attribute arrives as pieces; entities come checked by the parser's grammar, so they stay.
void appendAttribute(QByteArray &out, const MD_ATTRIBUTE &attribute)
{
    if (!attribute.substr_offsets)
        return;
    for (unsigned i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const unsigned from = attribute.substr_offsets[i];
        const unsigned size = attribute.substr_offsets[i + 1] - from;
        const char *text = attribute.text + from;
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY:
            out.append(text, int(size));
            break;
        case MD_TEXT_NULLCHAR:
            out += "\xEF\xBF\xBD";
            break;
        default:
            appendEscaped(out, text, size);
        }
    }
}

const char *alignmentStyle(MD_ALIGN align)
{
    switch (align) {
    case MD_ALIGN_LEFT:
        return " style=\"text-align: left\"";
    case MD_ALIGN_CENTER:
        return " style=\"text-align: center\"";
    case MD_ALIGN_RIGHT:
        return " style=\"text-align: right\"";
    default:
        return "";
    }
}

void writeSpanClose(RenderState *s, MD_SPANTYPE type)
{
    QByteArray &out = s->out;
    switch (type) {
    case MD_SPAN_EM:
        out += "</em>";
        break;
    case MD_SPAN_STRONG:
        out += "</strong>";
        break;
    case MD_SPAN_A:
        out += "</a>";
        break;
    case MD_SPAN_CODE:
        out += "</code>";
        break;
    case MD_SPAN_DEL:
        out += "</s>";
        break;
    case MD_SPAN_LATEXMATH:
        out += '$';
        break;
    case MD_SPAN_LATEXMATH_DISPLAY:
        out += "\\)";
        if (s->paragraphStart >= 0)
            s->displayMathClose = out.size();
        break;
    case MD_SPAN_U:
        out += "</u>";
        break;
    case MD_SPAN_IMG:
    case MD_SPAN_WIKILINK:
        break;
    }
}

void closeSpansFrom(RenderState *s, std::size_t depth)
{
    while (s->spans.size() > depth) {
        writeSpanClose(s, s->spans.back());
        s->spans.pop_back();
    }
}

// Spans never cross a block boundary, even when the parser leaves one open (it can, on odd
// input): what is open is closed there, so the HTML always nests.
void closeOpenSpans(RenderState *s)
{
    closeSpansFrom(s, 0);
    s->imageDepth = 0;
}

int enterBlock(MD_BLOCKTYPE type, void *detail, void *userdata)
{
    auto *s = static_cast<RenderState *>(userdata);
    closeOpenSpans(s);
    QByteArray &out = s->out;
    switch (type) {
    case MD_BLOCK_DOC:
        break;
    case MD_BLOCK_QUOTE:
        out += "<blockquote>\n";
        break;
    case MD_BLOCK_UL:
        out += "<ul>\n";
        break;
    case MD_BLOCK_OL: {
        const unsigned start = static_cast<MD_BLOCK_OL_DETAIL *>(detail)->start;
        out += start == 1 ? QByteArray("<ol>\n")
                          : "<ol start=\"" + QByteArray::number(start) + "\">\n";
        break;
    }
    case MD_BLOCK_LI:
        out += "<li>";
        break;
    case MD_BLOCK_HR:
        out += "<hr/>\n";
        break;
    case MD_BLOCK_H:
        out += "<h" + QByteArray::number(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level)
            + " id=\"toc_" + QByteArray::number(s->headingCount++) + "\">";
        break;
    case MD_BLOCK_CODE: {
        const MD_ATTRIBUTE &lang = static_cast<MD_BLOCK_CODE_DETAIL *>(detail)->lang;
        out += "<pre><code";
        if (lang.text && lang.size > 0) {
            out += " class=\"language-";
            appendAttribute(out, lang);
            out += '"';
        }
        out += '>';
        break;
    }
    case MD_BLOCK_HTML: // not produced: HTML blocks are off
        break;
    case MD_BLOCK_P:
        s->paragraphStart = out.size();
        s->displayMathOpen = s->displayMathClose = -1;
        out += "<p>";
        break;
    case MD_BLOCK_TABLE:
        out += "<table>\n";
        break;
    case MD_BLOCK_THEAD:
        out += "<thead>\n";
        break;
    case MD_BLOCK_TBODY:
        out += "<tbody>\n";
        break;
    case MD_BLOCK_TR:
        out += "<tr>\n";
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        out += type == MD_BLOCK_TH ? "<th" : "<td";
        out += alignmentStyle(static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align);
        out += '>';
        break;
    }
    return 0;
}

void leaveParagraph(RenderState *s)
{
    QByteArray &out = s->out;
    const int contentStart = s->paragraphStart + 3;
    if (out.size() == contentStart) {
        // Only an image (or nothing that shows): no empty paragraph.
        out.truncate(s->paragraphStart);
    } else {
        // Math that fills its paragraph alone is display math.
        if (s->displayMathOpen == contentStart && s->displayMathClose == out.size()) {
            out[s->displayMathOpen + 1] = '[';
            out[out.size() - 1] = ']';
        }
        out += "</p>\n";
    }
    s->paragraphStart = s->displayMathOpen = s->displayMathClose = -1;
}

int leaveBlock(MD_BLOCKTYPE type, void *detail, void *userdata)
{
    auto *s = static_cast<RenderState *>(userdata);
    closeOpenSpans(s);
    QByteArray &out = s->out;
    switch (type) {
    case MD_BLOCK_DOC:
    case MD_BLOCK_HR:
    case MD_BLOCK_HTML:
        break;
    case MD_BLOCK_QUOTE:
        out += "</blockquote>\n";
        break;
    case MD_BLOCK_UL:
        out += "</ul>\n";
        break;
    case MD_BLOCK_OL:
        out += "</ol>\n";
        break;
    case MD_BLOCK_LI:
        out += "</li>\n";
        break;
    case MD_BLOCK_H:
        out += "</h" + QByteArray::number(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level) + ">\n";
        break;
    case MD_BLOCK_CODE:
        out += "</code></pre>\n";
        break;
    case MD_BLOCK_P:
        leaveParagraph(s);
        break;
    case MD_BLOCK_TABLE:
        out += "</table>\n";
        break;
    case MD_BLOCK_THEAD:
        out += "</thead>\n";
        break;
    case MD_BLOCK_TBODY:
        out += "</tbody>\n";
        break;
    case MD_BLOCK_TR:
        out += "</tr>\n";
        break;
    case MD_BLOCK_TH:
        out += "</th>\n";
        break;
    case MD_BLOCK_TD:
        out += "</td>\n";
        break;
    }
    return 0;
}

int enterSpan(MD_SPANTYPE type, void *detail, void *userdata)
{
    auto *s = static_cast<RenderState *>(userdata);
    if (type == MD_SPAN_IMG || s->imageDepth > 0) {
        if (type == MD_SPAN_IMG)
            ++s->imageDepth;
        return 0;
    }
    QByteArray &out = s->out;
    switch (type) {
    case MD_SPAN_EM:
        out += "<em>";
        break;
    case MD_SPAN_STRONG:
        out += "<strong>";
        break;
    case MD_SPAN_A: {
        const auto *link = static_cast<MD_SPAN_A_DETAIL *>(detail);
        out += "<a href=\"";
        appendAttribute(out, link->href);
        out += '"';
        if (link->title.text && link->title.size > 0) {
            out += " title=\"";
            appendAttribute(out, link->title);
            out += '"';
        }
        out += '>';
        break;
    }
    case MD_SPAN_CODE:
        out += "<code>";
        break;
    case MD_SPAN_DEL:
        out += "<s>";
        break;
    case MD_SPAN_LATEXMATH:
        // A single dollar sign is ordinary text: the span is written back as it was typed.
        out += '$';
        break;
    case MD_SPAN_LATEXMATH_DISPLAY:
        if (s->paragraphStart >= 0)
            s->displayMathOpen = out.size();
        out += "\\(";
        break;
    case MD_SPAN_U:
        out += "<u>";
        break;
    case MD_SPAN_IMG:
    case MD_SPAN_WIKILINK: // not produced: wiki links are off
        return 0;
    }
    s->spans.push_back(type);
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void *, void *userdata)
{
    auto *s = static_cast<RenderState *>(userdata);
    if (s->imageDepth > 0) {
        if (type == MD_SPAN_IMG)
            --s->imageDepth;
        return 0;
    }
    // A close that matches nothing open is ignored; one that skips inner spans closes them too.
    for (auto i = s->spans.size(); i-- > 0;) {
        if (s->spans[i] == type) {
            closeSpansFrom(s, i);
            break;
        }
    }
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *userdata)
{
    auto *s = static_cast<RenderState *>(userdata);
    if (s->imageDepth > 0)
        return 0;
    QByteArray &out = s->out;
    switch (type) {
    case MD_TEXT_HTML: // tags from the input are dropped; the text between them stays
        break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        out += "<br/>\n";
        break;
    case MD_TEXT_NULLCHAR:
        out += "\xEF\xBF\xBD";
        break;
    case MD_TEXT_ENTITY: // checked by the parser's grammar: a character, never markup
        out.append(text, int(size));
        break;
    default:
        appendEscaped(out, text, size);
    }
    return 0;
}

} // namespace

QByteArray MarkdownHtmlRenderer::render(const QByteArray &markdown)
{
    MD_PARSER parser {};
    parser.flags = kParserFlags;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = text;

    RenderState state;
    state.out.reserve(markdown.size());
    if (md_parse(markdown.constData(), MD_SIZE(markdown.size()), &parser, &state) != 0)
        return QByteArray(); // out of memory inside the parser: nothing half-written
    return state.out;
}
