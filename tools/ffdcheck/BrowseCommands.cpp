/*
 * Runs the tree, query and report commands from the command line, without a window. Each command
 * installs a TStderrMessages so that messages go to stderr, does its work in the folder that holds
 * the given system.ini, and puts the previous handler back before it returns. Results go to stdout
 * or to the file named by Out. The return value is the exit status: 0 for success, 1 when the work
 * failed, 2 when the arguments were wrong.
 */
#include "BrowseCommands.h"

#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TDataQuery.h"
#include "TNavigationTree.h"
#include "TReportBuilder.h"
#include "TReportRender.h"
#include "TResultExport.h"
#include "TXlsxWriter.h"

#include <QFileInfo>

#include <cstdio>

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Writes UTF-8 whatever the locale is, which keeps the Chinese captions and operators intact.
void writeLine(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The program folder: the one that holds "system.ini" and "Projects".
QString folderOf(const QString& systemIni)
{
    // The slash at the end is part of the result: "/data/app/system.ini" gives "/data/app/".
    return QFileInfo(systemIni).absolutePath() + u'/';
}

} // namespace

// Counts every message in Shown but only errors in Errors, which RunTree and RunReport read to
// choose their exit status. With Context "Stock", the text "no file\n" comes out as "Stock: no
// file".
void TStderrMessages::Show(Kind kind, const QString& text, const QString&)
{
    ++Shown;
    if (kind == Kind::Error)
        ++Errors;
    const QString line = text.trimmed();
    writeLine(stderr, Context.isEmpty() ? line : Context + QStringLiteral(": ") + line);
}

// Nobody is there to answer, so the question is printed and the answer is no. It adds to Shown but
// not to Errors, so a question alone does not make a command fail.
bool TStderrMessages::Ask(const QString& text, const QString& caption)
{
    Show(Kind::Question, text, caption);
    return false;
}

// Pre-order puts each node after its parent and before the parent's next child, so the indent
// alone shows the structure. A node at depth 2 gets four spaces.
QStringList TreeLines(const TBrowserSession& session)
{
    QStringList lines;
    const TTreeModel& tree = session.Tree;
    for (const TTreeModel::NodeId node : tree.PreOrder())
        lines.append(QString(2 * tree.Depth(node), u' ') + tree.Text(node));
    return lines;
}

// An error in one system does not stop the others: the tree is printed with whatever was loaded,
// and the status is then 1.
int RunTree(const QString& systemIni, bool recycleBin)
{
    TStderrMessages messages;
    TMessages* previous = TMessages::Install(&messages);
    const QString folder = folderOf(systemIni);
    TDBDataModule db(folder);
    TBrowserSession session(folder, recycleBin, &db);
    session.ReadSystemList();
    session.AddRoots();
    // As the main window does when each root is entered in turn.
    for (int i = 0; i < session.Tree.RootCount(); ++i) {
        // Roots and system names are matched by index, so AddRoots must keep the order of the
        // list. value() gives an empty name when the index is past the end, and the message then
        // has no prefix.
        messages.Context = session.Systems.SystemNames.value(i);
        session.LoadSystem(session.Tree.Root(i));
        session.PruneTree();
    }
    for (const QString& line : TreeLines(session))
        writeLine(stdout, line);
    TMessages::Install(previous);
    return messages.Errors > 0 ? ExitFailed : 0;
}

// The order of the steps matters: table entries are looked up after a system is chosen, and field
// captions after a table is chosen. Each name must match exactly, and one that is not found ends
// the command with status 2.
int RunQuery(const QString& systemIni, const TQueryOptions& options)
{
    TStderrMessages messages;
    TMessages* previous = TMessages::Install(&messages);
    const QString folder = folderOf(systemIni);
    TSystemList systems;
    systems.ReadSystemList(systemIni);
    TDBDataModule db(folder);
    TDataQuery query(folder, systems,
                     options.RecycleBin ? QStringLiteral("1") : QStringLiteral("0"), db);

    // Restores the handler itself, since its callers return straight away. The exits further down
    // come after the restore that follows the query.
    auto wrongUse = [&](const QString& what) {
        writeLine(stderr, QStringLiteral("ffdcheck: ") + what);
        TMessages::Install(previous);
        return ExitUsage;
    };
    const int system = int(systems.SystemNames.indexOf(options.System));
    // indexOf gives -1 for an unknown name, and the test before the || keeps that from reaching
    // ChooseSystem.
    if (system < 0 || !query.ChooseSystem(system))
        return wrongUse(QStringLiteral("no system named \"%1\"").arg(options.System));
    // A table is named by its entry in the window's list, or by its own name
    // when entries repeat.
    int table = int(query.TableEntries().indexOf(options.Table));
    // The index found here goes to ChooseTable just like one from TableEntries, so both lists must
    // run in parallel. When a name occurs twice, the first one is taken.
    if (table < 0)
        table = int(query.Catalogue().TableName.indexOf(options.Table));
    if (table < 0 || !query.ChooseTable(table))
        return wrongUse(QStringLiteral("no table \"%1\" in %2").arg(options.Table, options.System));
    const int field = int(query.FieldCaptions().indexOf(options.Field));
    if (field < 0)
        return wrongUse(QStringLiteral("no field \"%1\" in %2").arg(options.Field, options.Table));
    // The text operators also go by Latin names, easier to type in a shell.
    const QString op = options.Op == u"contains"     ? QStringLiteral("包含")
                       : options.Op == u"startswith" ? QStringLiteral("开头是")
                                                     : options.Op;
    if (!TDataQuery::Operators().contains(op))
        return wrongUse(QStringLiteral("unknown operator \"%1\" (one of %2 contains startswith)")
                            .arg(options.Op, TDataQuery::Operators().join(u' ')));

    // Checked before the query runs, so a wrong file name does not cost a long wait first.
    if (!options.Out.isEmpty() && ResultExport::KindOf(options.Out) == ResultExport::FileKind::None)
        return wrongUse(QStringLiteral("--out names a .xlsx or .csv file"));

    TQueryResult result;
    const TDataQuery::Outcome outcome = query.Query(field, op, options.Value, result);
    // From here on nothing needs the handler; later errors are written to stderr directly.
    TMessages::Install(previous);
    if (outcome == TDataQuery::WrongValue)
        return ExitUsage; // the message said what the field takes
    if (outcome == TDataQuery::Failed)
        return ExitFailed;
    if (!options.Out.isEmpty()) {
        QString error;
        if (!ResultExport::Save(result, options.Out, error)) {
            writeLine(stderr, QStringLiteral("ffdcheck: ") + error);
            return ExitFailed;
        }
    } else {
        for (const QString& line : result.Lines())
            writeLine(stdout, line);
    }
    // The totals go to stdout even when the rows went to a file.
    writeLine(stdout, result.SumText());
    return 0;
}

// Builds the report for one node of the tree. The options are checked before any data is loaded,
// and nothing is saved once an error message has been shown.
int RunReport(const QString& systemIni, const TReportOptions& options)
{
    TStderrMessages messages;
    TMessages* previous = TMessages::Install(&messages);
    // Every return below goes through finish, directly or by way of wrongUse, so the previous
    // handler is always put back.
    auto finish = [&](int status) {
        TMessages::Install(previous);
        return status;
    };
    auto wrongUse = [&](const QString& what) {
        writeLine(stderr, QStringLiteral("ffdcheck: ") + what);
        return finish(ExitUsage);
    };
    if (options.Kind != u"list" && options.Kind != u"summary")
        return wrongUse(QStringLiteral("--kind is list or summary"));
    // A summary's figures also go to a spreadsheet, one row each.
    const bool sheet = options.Out.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    if (sheet && options.Kind != u"summary")
        return wrongUse(QStringLiteral("--out FILE.xlsx takes --kind summary"));
    if (!sheet && ReportRender::KindOf(options.Out) == ReportRender::FileKind::None)
        return wrongUse(QStringLiteral("--out names a .pdf, .odt or .txt file (or .xlsx)"));

    const QString folder = folderOf(systemIni);
    TDBDataModule db(folder);
    TBrowserSession session(folder, options.RecycleBin, &db);
    session.ReadSystemList();
    session.AddRoots();
    const qsizetype system = session.Systems.SystemNames.indexOf(options.System);
    if (system < 0)
        return wrongUse(QStringLiteral("no system named \"%1\"").arg(options.System));
    messages.Context = options.System;
    TTreeModel::NodeId node = session.Tree.Root(int(system));
    session.LoadSystem(node);
    session.PruneTree();
    // Stops before the path is followed, because in a tree that failed to load a missing record
    // would be blamed on the key.
    if (messages.Errors > 0)
        return finish(ExitFailed);

    // Down the path of keys, one level per key.
    for (const QString& key : options.Node.split(u'/', Qt::SkipEmptyParts)) {
        TTreeModel::NodeId next = TTreeModel::None;
        // The loop ends at the first match, so among children with equal keys the first one
        // counts.
        for (int r = 0; r < session.Tree.ChildCount(node) && next == TTreeModel::None; ++r)
            if (NavigationTree::NodeKey(session.Tree.Text(session.Tree.Child(node, r))) == key)
                next = session.Tree.Child(node, r);
        if (next == TTreeModel::None)
            return wrongUse(QStringLiteral("no record of key %1 under \"%2\"")
                                .arg(key, session.Tree.Text(node)));
        node = next;
    }

    const TReportKind kind = options.Kind == u"list" ? TReportKind::List : TReportKind::Summary;
    TReportDocument document;
    TReportBuilder builder(session, db, document);
    const TReportBuilder::Outcome outcome = builder.Build(node, kind);
    // A build can be complete and still have shown an error, so both are tested.
    if (outcome != TReportBuilder::Complete || messages.Errors > 0)
        return finish(ExitFailed);
    QString error;
    // Refers into builder, which must outlive the writing of the sheet below.
    const QList<TReportBuilder::TFigure>& figures = builder.Figures;
    const bool saved =
        sheet ? TXlsxWriter::Write(
                    options.Out,
                    {QStringLiteral("记录"), QStringLiteral("字段"), QStringLiteral("统计"),
                     QStringLiteral("数值")},
                    int(figures.size()),
                    [&](int row, int column) -> QVariant {
                        const TReportBuilder::TFigure& f = figures[row];
                        if (column < 3)
                            return column == 0 ? f.Record : column == 1 ? f.Field : f.Role;
                        bool number = false;
                        // Figures that read as numbers are stored as numbers, so the spreadsheet
                        // can calculate with them: "1250.50" becomes 1250.5, while "n/a" stays
                        // text.
                        const double value = f.Value.toDouble(&number);
                        return number ? QVariant(value) : QVariant(f.Value);
                    },
                    error)
              : ReportRender::Save(document,
                                   session.Tree.Text(node) + TReportBuilder::TitleSuffix(kind),
                                   options.Out, error);
    if (!saved) {
        writeLine(stderr, QStringLiteral("ffdcheck: ") + error);
        return finish(ExitFailed);
    }
    return finish(0);
}
