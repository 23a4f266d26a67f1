/*
 * Carries a recorded report back into calls, or out into text. Replay walks a stream from first
 * command to last and makes the matching call on the writer, so a stream kept by TReportRecorder
 * and replayed into a second recorder gives an equal stream. StreamText goes over the same list
 * but joins what ToString gives for each command. Nothing here keeps state between calls.
 */
#include "TReportWriter.h"

#include <QStringList>

QString TReportCommand::ToString() const
{
    // Indexed by op, so the order must follow the enum Op; an Op added there needs its name at the
    // same place here.
    static const char* const names[] = {
        "startofdocument",  "font",       "FontSize",
        "CenterPara",       "LeftPara",   "rightPara",
        "Insert",           "insertpara", "tableinserttable",
        "TableInsertCELLS", "linedown",   "tabledeleterow",
        "endofdocument",
    };
    QString s = QString::fromLatin1(names[op]);
    // The parentheses stay even around an empty text, as in "Insert()", and the text goes in
    // unescaped.
    if (op == Font || op == Insert)
        return s + u'(' + text + u')';
    if (!numbers.isEmpty()) {
        QStringList n;
        for (int i : numbers)
            n.append(QString::number(i));
        return s + u'(' + n.join(u',') + u')';
    }
    return s;
}

void Replay(const TReportStream& stream, TReportWriter& writer)
{
    for (const TReportCommand& c : stream) {
        // There is no default: a new Op without a case would be skipped silently.
        switch (c.op) {
        case TReportCommand::StartOfDocument:
            writer.StartOfDocument();
            break;
        case TReportCommand::Font:
            writer.Font(c.text);
            break;
        case TReportCommand::FontSize:
            // value(0) gives 0 when the command carries no number, where at(0) would need one to
            // be there.
            writer.FontSize(c.numbers.value(0));
            break;
        case TReportCommand::CenterPara:
            writer.CenterPara();
            break;
        case TReportCommand::LeftPara:
            writer.LeftPara();
            break;
        case TReportCommand::RightPara:
            writer.RightPara();
            break;
        case TReportCommand::Insert:
            writer.Insert(c.text);
            break;
        case TReportCommand::InsertPara:
            writer.InsertPara();
            break;
        case TReportCommand::TableInsertTable:
            writer.TableInsertTable(c.numbers);
            break;
        case TReportCommand::TableInsertCells:
            writer.TableInsertCells();
            break;
        case TReportCommand::LineDown:
            writer.LineDown();
            break;
        case TReportCommand::TableDeleteRow:
            writer.TableDeleteRow();
            break;
        case TReportCommand::EndOfDocument:
            writer.EndOfDocument();
            break;
        }
    }
}

QString StreamText(const TReportStream& stream)
{
    QString text;
    for (const TReportCommand& c : stream)
        text += c.ToString() + u'\n';
    return text;
}
