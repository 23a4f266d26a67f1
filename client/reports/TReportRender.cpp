#include "TReportRender.h"

#include "TZipWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>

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
    QString t = text;
    return t.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'"', QStringLiteral("&quot;"))
        .replace(u'<', QStringLiteral("&lt;"));
}

const char* alignName(Alignment a)
{
    return a == Alignment::Center ? "center" : a == Alignment::Right ? "end" : "start";
}

// The automatic styles of one content: a paragraph style per alignment and
// a text style per font and size used.
class OdtStyles {
public:
    QString Text(const TReportDocument::Run& run)
    {
        const QString family = FontFamily(run.font);
        const QString id = family + u'/' + QString::number(run.size);
        auto found = names_.constFind(id);
        if (found != names_.cend())
            return *found;
        const QString name = QStringLiteral("T%1").arg(names_.size());
        names_.insert(id, name);
        const QString face = face_(family);
        const QString size = QString::number(run.size) + QStringLiteral("pt");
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
    QString out = QStringLiteral("<text:p text:style-name=\"P%1\">").arg(int(p.alignment));
    for (const TReportDocument::Run& run : p.runs)
        out += QStringLiteral("<text:span text:style-name=\"%1\">").arg(styles.Text(run)) +
               odtText(run.text) + QStringLiteral("</text:span>");
    return out + QStringLiteral("</text:p>");
}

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

Qt::Alignment qtAlignment(Alignment a)
{
    return a == Alignment::Center  ? Qt::AlignHCenter
           : a == Alignment::Right ? Qt::AlignRight
                                   : Qt::AlignLeft;
}

void insertParagraph(QTextCursor& cursor, const TReportDocument::Paragraph& p, bool first)
{
    QTextBlockFormat block;
    block.setAlignment(qtAlignment(p.alignment));
    if (first)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
    for (const TReportDocument::Run& run : p.runs) {
        QTextCharFormat format;
        format.setFontFamilies({FontFamily(run.font)});
        format.setFontPointSize(run.size);
        cursor.insertText(run.text, format);
    }
}

} // namespace

QString FontFamily(const QString&)
{
    // The reports name one face, 黑体; its counterpart here is the sans CJK
    // face that setup installs.
    return QStringLiteral("WenQuanYi Zen Hei");
}

QByteArray Odt(const TReportDocument& document, const QString& title)
{
    OdtStyles styles;
    QString body;
    for (const TReportDocument::Block& block : document.Blocks) {
        if (!block.table) {
            body += odtParagraph(block.paragraph, styles);
            continue;
        }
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
    for (const Alignment a : {Alignment::Left, Alignment::Center, Alignment::Right})
        paragraphs += QStringLiteral("<style:style style:name=\"P%1\" style:family=\"paragraph\">"
                                     "<style:paragraph-properties fo:text-align=\"%2\"/>"
                                     "</style:style>")
                          .arg(int(a))
                          .arg(QLatin1String(alignName(a)));
    const QString content =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") +
        QLatin1String(OdtNamespaces) + QStringLiteral("><office:font-face-decls>") +
        styles.Faces() +
        QStringLiteral("</office:font-face-decls><office:automatic-styles>"
                       "<style:style style:name=\"Tab\" style:family=\"table\">"
                       "<style:table-properties style:width=\"17cm\" table:align=\"margins\"/>"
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

std::unique_ptr<QTextDocument> TextDocument(const TReportDocument& document)
{
    auto text = std::make_unique<QTextDocument>();
    text->setUndoRedoEnabled(false);
    QFont base(FontFamily({}));
    base.setPointSize(12);
    text->setDefaultFont(base);
    QTextCursor cursor(text.get());
    cursor.beginEditBlock();
    bool first = true;
    for (const TReportDocument::Block& block : document.Blocks) {
        if (!block.table) {
            insertParagraph(cursor, block.paragraph, first);
            first = false;
            continue;
        }
        if (block.rows.isEmpty())
            continue;
        QTextTableFormat format;
        format.setBorder(0.5);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable* table = cursor.insertTable(int(block.rows.size()), 1, format);
        for (int r = 0; r < block.rows.size(); ++r) {
            QTextCursor cell = table->cellAt(r, 0).firstCursorPosition();
            bool firstInCell = true;
            for (const TReportDocument::Paragraph& p : block.rows[r]) {
                insertParagraph(cell, p, firstInCell);
                firstInCell = false;
            }
        }
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        first = false;
    }
    cursor.endEditBlock();
    return text;
}

void Print(QTextDocument& text, QPagedPaintDevice& device)
{
    text.print(&device);
}

QByteArray Pdf(const TReportDocument& document, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Client"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        const std::unique_ptr<QTextDocument> text = TextDocument(document);
        Print(*text, writer);
    }
    return bytes;
}

FileKind KindOf(const QString& path)
{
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
    const FileKind kind = KindOf(path);
    if (kind == FileKind::None) {
        error = QStringLiteral("报表只能保存为 .pdf、.odt 或 .txt 文件：%1").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("无法写入报表文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = kind == FileKind::Pdf   ? Pdf(document, title)
                             : kind == FileKind::Odt ? Odt(document, title)
                                                     : document.PlainText().toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("无法写入报表文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace ReportRender
