// Arbitrary bytes as the markdown of a peer's message, rendered to HTML for a bubble. The renderer
// must never fail hard, and whatever comes in, only its own markup may come out: no tag or
// attribute of the input, tags nested properly, every '&' an entity.

#include "FuzzSupport.h"
#include "ui/front/MarkdownHtmlRenderer.h"
#include "ui/front/MarkupCheck.h"

#include <QByteArray>
#include <QString>

namespace {

void writeSeeds(const std::string &dir)
{
    const char *seeds[][2] = {
        { "inline",
            "*a* **b** _c_ ~~d~~ `e` [f](http://x.org \"t\") ![g](h.png) www.x.com a@b.com" },
        { "blocks",
            "# One\n## Two\n\n> quote\n\n- a\n- b\n\n3. c\n\n---\n\n```cpp\nint a<b;\n```\n" },
        { "table", "| a | b |\n|:--|--:|\n| 1 | *2* |\n" },
        { "html", "<div>hello <b>world</b></div>\n\n<!-- c --><script>x</script>&amp; &#60;" },
        { "math", "$$x^2$$\n\nso $$a<b$$ and $y$ costs $5" },
    };
    for (const auto &seed : seeds)
        tovrafuzz::writeSeed(dir, seed[0], seed[1], std::char_traits<char>::length(seed[1]));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const std::string dir = tovrafuzz::seedDir();
    if (!dir.empty())
        writeSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The engine hands the renderer UTF-8 made from a QString: nothing else reaches it.
    const QByteArray markdown
        = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).toUtf8();
    const QByteArray html = MarkdownHtmlRenderer::render(markdown);
    if (!markupcheck::problem(html).isEmpty())
        tovrafuzz::broken("the rendered HTML holds markup the renderer does not write");
    return 0;
}
