/*
 * Turns one report document into an OpenDocument archive, painted pages or a saved file. Odt()
 * builds XML text and collects the styles it needs on the way; Print() paints onto a paged device
 * through PagePainter, which tracks the vertical position and breaks pages. Pdf() is Print() on a
 * PDF writer held in memory. Save() picks the output by the file's suffix and hands the finished
 * bytes to TSafeFile.
 */
#include "TReportRender.h"

#include "TSafeFile.h"
#include "TZipWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>

#include <functional>

namespace ReportRender {

namespace {

using Alignment = TReportDocument::Alignment;

// Text with XML's five characters escaped and every run of blanks written
// as an element, since a word processor collapses plain blanks.
QString odtText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        // The inner loop moves i past the whole run, so `continue` must skip the ++i at the end.
        // "a", three blanks and "b" come out as a<text:s text:c="3"/>b.
        if (c == u' ') {
            qsizetype n = 0;
            while (i < text.size() && text[i] == u' ')
                ++n, ++i;
            out += n == 1 ? QStringLiteral("<text:s/>")
                          : QStringLiteral("<text:s text:c=\"%1\"/>").arg(n);
            continue;
        }
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\t':
            out += QStringLiteral("<text:tab/>");
            break;
        case u'\n':
            out += QStringLiteral("<text:line-break/>");
            break;
        default:
            // Characters XML 1.0 cannot carry are left out.
            if (c.unicode() >= 0x20 || c == u'\r')
                out += c;
        }
        ++i;
    }
    return out;
}

QString xmlAttribute(const QString& text)
{
    // The ampersand has to go first: done later, it would turn the &quot; made from a quote into
    // &amp;quot;.
    QString t = text;
    return t.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(u'<', QStringLiteral("&lt;"));
}

const char* alignName(Alignment a)
{
    // OpenDocument's "start" and "end" follow the writing direction; in left-to-right text they
    // are left and right.
    return a == Alignment::Center ? "center" : a == Alignment::Right ? "end" : "start";
}

// The automatic styles of one content: a paragraph style per alignment and
// a text style per font and size used.
class OdtStyles {
public:
    QString Text(const TReportDocument::Run& run)
    {
        // The key is the resolved family, not the run's font name, so two names that lead to one
        // face share a style. For size 12 it ends in "/12".
        const QString family = FontFamily(run.font);
        const QString id = family + u'/' + QString::number(run.size);
        auto found = names_.constFind(id);
        if (found != names_.cend())
            return *found;
        // The number is the size before the insert, so names run T0, T1, T2 without gaps or
        // repeats.
        const QString name = QStringLiteral("T%1").arg(names_.size());
        names_.insert(id, name);
        const QString face = face_(family);
        const QString size = QString::number(run.size) + QStringLiteral("pt");
        // Word processors choose the font by script. Without the asian and complex attributes,
        // Chinese text would fall back to the default font and size.
        xml_ += QStringLiteral("<style:style style:name=\"%1\" style:family=\"text\">"
                               "<style:text-properties style:font-name=\"%2\" fo:font-size=\"%3\" "
                               "style:font-name-asian=\"%2\" style:font-size-asian=\"%3\" "
                               "style:font-name-complex=\"%2\" style:font-size-complex=\"%3\"/>"
                               "</style:style>")
                    .arg(name, face, size);
        return name;
    }
    QString Faces() const { return faces_; }
    QString Styles() const { return xml_; }

private:
    QString face_(const QString& family)
    {
        // Each family is declared once, however many sizes use it; the text styles refer to it by
        // the F name returned here.
        auto found = faceNames_.constFind(family);
        if (found != faceNames_.cend())
            return *found;
        const QString name = QStringLiteral("F%1").arg(faceNames_.size());
        faceNames_.insert(family, name);
        faces_ +=
            QStringLiteral("<style:font-face style:name=\"%1\" svg:font-family=\"'%2'\" "
                           "style:font-family-generic=\"swiss\" style:font-pitch=\"variable\"/>")
                .arg(name, xmlAttribute(family));
        return name;
    }

    QHash<QString, QString> names_;
    QHash<QString, QString> faceNames_;
    QString xml_;
    QString faces_;
};

QString odtParagraph(const TReportDocument::Paragraph& p, OdtStyles& styles)
{
    // The number is the enum's value: P0 left, P1 center, P2 right. Odt() defines the styles under
    // the same numbers, so a new alignment must be added there too.
    QString out = QStringLiteral("<text:p text:style-name=\"P%1\">").arg(int(p.alignment));
    // The text is joined with + after arg() has run. Passed through arg() itself, a "%1" in the
    // report's own text could be taken for a place marker.
    for (const TReportDocument::Run& run : p.runs)
        out += QStringLiteral("<text:span text:style-name=\"%1\">").arg(styles.Text(run)) +
               odtText(run.text) + QStringLiteral("</text:span>");
    return out + QStringLiteral("</text:p>");
}

// Put on the root element of both content.xml and meta.xml; a prefix used in either must be
// declared here.
const char* const OdtNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "office:version=\"1.2\"";

} // namespace

// The name is not looked at, so each run gets the same family. The OpenDocument text therefore
// declares a single face, and its text styles differ only by size.
QString FontFamily(const QString&)
{
    // The reports name one face, 黑体; its counterpart here is the sans CJK
    // face that setup installs.
    return QStringLiteral("WenQuanYi Zen Hei");
}

QByteArray Odt(const TReportDocument& document, const QString& title)
{
    // The body is built before anything else because odtParagraph() fills `styles` as it goes;
    // Faces() and Styles() read earlier would lack entries that the body refers to.
    OdtStyles styles;
    QString body;
    for (const TReportDocument::Block& block : document.Blocks) {
        if (!block.table) {
            body += odtParagraph(block.paragraph, styles);
            continue;
        }
        // The name carries the block's index, which keeps names unique: a table in the third block
        // is Report2. The loop variable must stay a reference into Blocks, or the pointer
        // difference means nothing.
        body += QStringLiteral("<table:table table:name=\"Report%1\" table:style-name=\"Tab\">"
                               "<table:table-column/>")
                    .arg(&block - document.Blocks.constData());
        for (const TReportDocument::Cell& cell : block.rows) {
            body += QStringLiteral("<table:table-row><table:table-cell table:style-name=\"Cell\" "
                                   "office:value-type=\"string\">");
            for (const TReportDocument::Paragraph& p : cell)
                body += odtParagraph(p, styles);
            body += QStringLiteral("</table:table-cell></table:table-row>");
        }
        body += QStringLiteral("</table:table>");
    }
    QString paragraphs;
    // All three are written whether used or not, so any P number in the body finds its style.
    for (const Alignment a : {Alignment::Left, Alignment::Center, Alignment::Right})
        paragraphs += QStringLiteral("<style:style style:name=\"P%1\" style:family=\"paragraph\">"
                                     "<style:paragraph-properties fo:text-align=\"%2\"/>"
                                     "</style:style>")
                          .arg(int(a))
                          .arg(QLatin1String(alignName(a)));
    // Font faces come before the automatic styles that name them, and both before the body, in the
    // order the OpenDocument schema expects.
    const QString content =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") +
        QLatin1String(OdtNamespaces) + QStringLiteral("><office:font-face-decls>") +
        styles.Faces() +
        QStringLiteral("</office:font-face-decls><office:automatic-styles>"
                       "<style:style style:name=\"Tab\" style:family=\"table\">"
                       "<style:table-properties style:width=\"17cm\" table:align=\"margins\" "
                       "table:border-model=\"collapsing\"/>"
                       "</style:style>"
                       "<style:style style:name=\"Cell\" style:family=\"table-cell\">"
                       "<style:table-cell-properties fo:padding=\"0.1cm\" "
                       "fo:border=\"0.5pt solid #000000\"/></style:style>") +
        paragraphs + styles.Styles() +
        QStringLiteral("</office:automatic-styles><office:body><office:text>") + body +
        QStringLiteral("</office:text></office:body></office:document-content>\n");
    const QString meta =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta ") +
        QLatin1String(OdtNamespaces) + QStringLiteral("><office:meta><dc:title>") + odtText(title) +
        QStringLiteral("</dc:title></office:meta></office:document-meta>\n");
    // A further part added to the archive below needs its entry here as well.
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>\n";

    TZipWriter zip;
    // First and stored, so that the file's kind shows at a fixed offset.
    zip.Add(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
    zip.Add(QStringLiteral("content.xml"), content.toUtf8());
    zip.Add(QStringLiteral("meta.xml"), meta.toUtf8());
    zip.Add(QStringLiteral("META-INF/manifest.xml"), manifest);
    return zip.Finish();
}

namespace {

// Lays the document out on the pages of a device and paints them: paragraphs
// line by line, each cell a bordered box across the text width that
// continues on the next page when it does not fit. Every line is laid out and
// painted once, so the time grows with the length of the report.
class PagePainter {
public:
    // Lengths are in device pixels and scale_ is pixels per point: at 144 dpi it is 2, so the
    // padding is 8 pixels and the footer 36. Only the width and height of the paint rectangle are
    // used, since the painter's origin is already its top left corner.
    PagePainter(QPagedPaintDevice& device, QPainter& painter)
        : device_(device), painter_(painter),
          page_(device.pageLayout().paintRectPixels(device.logicalDpiX())),
          scale_(device.logicalDpiX() / 72.0)
    {
        pad_ = 4 * scale_;
        footer_ = 18 * scale_;
    }

    void Paragraph(const TReportDocument::Paragraph& p, qreal left, qreal width,
                   const std::function<void()>& beforeBreak,
                   const std::function<void()>& afterBreak)
    {
        // The runs are joined into one text with a format range each, so that wrapping and
        // alignment treat the paragraph as a whole and a line can span several fonts.
        QString text;
        QList<QTextLayout::FormatRange> formats;
        QFont base = font(p.runs.isEmpty() ? TReportDocument::Run{} : p.runs.first());
        for (const TReportDocument::Run& run : p.runs) {
            QTextLayout::FormatRange range;
            // Read before the run is appended, the size is the run's offset: runs "ab" and "cde"
            // give ranges (0, 2) and (2, 3).
            range.start = int(text.size());
            range.length = int(run.text.size());
            range.format.setFont(font(run));
            formats.append(range);
            text += run.text;
        }
        // The device is passed so that glyphs are measured at its resolution and not the screen's;
        // otherwise lines would break at the wrong width.
        QTextLayout layout(text, base, &device_);
        layout.setFormats(formats);
        QTextOption option(p.alignment == TReportDocument::Alignment::Center  ? Qt::AlignHCenter
                           : p.alignment == TReportDocument::Alignment::Right ? Qt::AlignRight
                                                                              : Qt::AlignLeft);
        // A separator line wider than the text is cut at the edge, not
        // wrapped into a second, shorter line.
        const bool rule = !text.isEmpty() && text.count(QChar(0xFF0D)) == text.size();
        option.setWrapMode(rule ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        qreal y = 0;
        // The width must be set before the next createLine(), as it decides how much text the line
        // takes. The positions here count from the paragraph's top and not the page's.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        // An empty paragraph still takes one line, as high as its first run's font, or the default
        // 12 point size when it has no run.
        if (layout.lineCount() == 0 || text.isEmpty()) {
            const qreal h = QFontMetricsF(base, &device_).height();
            if (y_ + h > bottom())
                breakPage(beforeBreak, afterBreak);
            y_ += h;
            return;
        }
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Checked for each line, so a paragraph can go on over the page. The check is not
            // repeated after the break: a line higher than a page is painted there all the same.
            if (y_ + line.height() > bottom())
                breakPage(beforeBreak, afterBreak);
            // Each line is drawn where the page wants it.
            painter_.save();
            // The clip is what cuts an unwrapped separator line at the right edge.
            painter_.setClipRect(QRectF(left, y_, width, line.height()));
            // draw() adds the line's own position, so it is taken off first. A line at 40 in its
            // paragraph, wanted at 10 on a new page, gets the origin -30 and lands on 10.
            line.draw(&painter_, QPointF(left, y_ - line.y()));
            painter_.restore();
            y_ += line.height();
        }
    }

    void Cell(const TReportDocument::Cell& cell)
    {
        qreal top = y_;
        // A cell is begun only where both paddings and a 12 point line fit, 20 points in all;
        // otherwise it would leave an empty box at the foot of the page. No box is open yet, so
        // the break gets no callbacks.
        if (y_ + 2 * pad_ + lineGuess() > bottom()) {
            breakPage({}, {});
            top = y_;
        }
        y_ += pad_;
        const qreal left = pad_, width = page_.width() - 2 * pad_;
        // These run when a paragraph breaks the page inside the cell: `close` finishes the box on
        // the old page, `reopen` starts one on the new page. Both share `top` by reference, so the
        // last box() below draws only the part on the final page.
        const auto close = [&] { box(top, y_ + pad_); };
        const auto reopen = [&] {
            top = y_;
            y_ += pad_;
        };
        for (const TReportDocument::Paragraph& p : cell)
            Paragraph(p, left, width, close, reopen);
        y_ += pad_;
        // y_ is left on the lower border, where the next cell's box starts, so neighbouring cells
        // share one line.
        box(top, y_);
    }

    void Finish() { footer(); }
    qreal Width() const { return page_.width(); }

private:
    QFont font(const TReportDocument::Run& run) const
    {
        QFont f(FontFamily(run.font));
        f.setPointSizeF(run.size);
        return f;
    }
    qreal lineGuess() const { return 12 * scale_; }
    // The strip for the page number is kept out of the text area.
    qreal bottom() const { return page_.height() - footer_; }
    void box(qreal top, qreal bottomY)
    {
        painter_.save();
        painter_.setPen(QPen(Qt::black, 0.5 * scale_));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRectF(0, top, page_.width(), bottomY - top));
        painter_.restore();
    }
    // Paints on the current page, so it has to run once before each newPage() and once more for
    // the last page, through Finish().
    void footer()
    {
        QFont f(FontFamily({}));
        f.setPointSizeF(9);
        painter_.save();
        painter_.setFont(f);
        painter_.setPen(Qt::black);
        painter_.drawText(QRectF(0, page_.height() - footer_, page_.width(), footer_),
                          Qt::AlignHCenter | Qt::AlignBottom, QString::number(pageNumber_));
        painter_.restore();
    }
    void breakPage(const std::function<void()>& beforeBreak,
                   const std::function<void()>& afterBreak)
    {
        // The order matters: the callback and the footer paint on the old page, so they precede
        // newPage(). y_ must be 0 before afterBreak(), because Cell() takes the top of its new box
        // from it.
        if (beforeBreak)
            beforeBreak();
        footer();
        device_.newPage();
        ++pageNumber_;
        y_ = 0;
        if (afterBreak)
            afterBreak();
    }

    // Both belong to the caller and must outlive this object.
    QPagedPaintDevice& device_;
    QPainter& painter_;
    QRectF page_;
    qreal scale_;
    qreal pad_;
    qreal footer_;
    // The top of the free space on the current page; painting a line, padding or a break moves it.
    qreal y_ = 0;
    int pageNumber_ = 1;
};

} // namespace

void Print(const TReportDocument& document, QPagedPaintDevice& device)
{
    // Painting starts on the device's first page and ends when the painter goes out of scope. A
    // document without blocks still gives one page, numbered 1.
    QPainter painter(&device);
    PagePainter pages(device, painter);
    for (const TReportDocument::Block& block : document.Blocks) {
        if (!block.table) {
            pages.Paragraph(block.paragraph, 0, pages.Width(), {}, {});
            continue;
        }
        for (const TReportDocument::Cell& cell : block.rows)
            pages.Cell(cell);
    }
    // Without this call the last page would have no number.
    pages.Finish();
}

QByteArray Pdf(const TReportDocument& document, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The scope destroys the writer before the bytes are returned, so nothing is still
        // attached to the buffer.
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Client"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        // A4 is 210 mm wide, which leaves 170 mm for text, the same as the 17 cm table in Odt().
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        Print(document, writer);
    }
    return bytes;
}

FileKind KindOf(const QString& path)
{
    // Only the part after the last dot counts, in either case: "may.v2.PDF" is a PDF, and a name
    // without a dot is None.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pdf")
        return FileKind::Pdf;
    if (suffix == u"odt")
        return FileKind::Odt;
    if (suffix == u"txt")
        return FileKind::Text;
    return FileKind::None;
}

bool Save(const TReportDocument& document, const QString& title, const QString& path,
          QString& error)
{
    // Settled before any rendering, so an unsupported suffix costs nothing and touches no file.
    const FileKind kind = KindOf(path);
    if (kind == FileKind::None) {
        error = QStringLiteral("报表只能保存为 .pdf、.odt 或 .txt 文件：%1").arg(path);
        return false;
    }
    // None has returned above, so the last branch can only be Text. The output is complete in
    // memory before the file is written.
    const QByteArray bytes = kind == FileKind::Pdf   ? Pdf(document, title)
                             : kind == FileKind::Odt ? Odt(document, title)
                                                     : document.PlainText().toUtf8();
    return TSafeFile::Write(path, bytes, error);
}

} // namespace ReportRender
