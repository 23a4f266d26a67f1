// One instance of Client without its windows, driven line by line on standard
// input, for tests in which two instances work on the same database at once.
//
//     client_actor PROGRAM_FOLDER [R]
//
// Commands (fields separated by tabs), each answered by one line
// "ok|fail <detail>\t<messages shown, joined by '|'>":
//     open N                 select the root of system N
//     list NODE              select the node whose text is NODE
//     delete NODE            the Delete command, answering Yes
//     restore NODE           the restore of the recycle-bin instance
//     save NODE FIELD VALUE  the property window's OK with one field edited
//     hold MS STATEMENT      run STATEMENT in a transaction kept open for MS ms
//     quit
#include "TBrowserSession.h"
#include "TDBDataModule.h"
#include "TMessages.h"
#include "TPropertyPlan.h"
#include "TRecordEditor.h"
#include "TRecycleBin.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using NodeId = TBrowserSession::NodeId;

class TActor {
public:
    TActor(const QString& folder, bool recycleBin)
        : db_(folder), session_(folder, recycleBin, &db_), editor_(session_, db_)
    {
        session_.ReadSystemList();
        session_.AddRoots();
    }

    // "ok"/"fail" and a detail for one command line.
    QPair<bool, QString> Run(const QStringList& c)
    {
        messages_.answers = QList<bool>(8, true);
        const QString& verb = c.value(0);
        if (verb == u"open") {
            const NodeId root = session_.Tree.Root(c.value(1).toInt());
            session_.TreeViewChange(root);
            return {root != TBrowserSession::None, {}};
        }
        if (verb == u"hold")
            return {hold(c.value(1).toInt(), c.value(2)), {}};
        const NodeId node = find(c.value(1));
        if (node == TBrowserSession::None)
            return {false, QStringLiteral("no node")};
        if (verb == u"list") {
            const TBrowserView view = session_.TreeViewChange(node);
            return {true, QString::number(view.Items.size())};
        }
        if (verb == u"delete" || verb == u"restore") {
            TRecycleBin bin(session_, db_);
            const NodeId next = verb == u"delete" ? bin.Delete(node) : bin.Restore(node);
            return {next != TBrowserSession::None, {}};
        }
        if (verb == u"save") {
            if (!editor_.PrepareProperty(node))
                return {false, QStringLiteral("no record")};
            const TPropertyPlan plan = editor_.Plan(387);
            QHash<QString, QString> texts;
            for (const TFieldEditor& field : plan.Fields)
                texts[field.Name] = field.Field.compare(c.value(2), Qt::CaseInsensitive) == 0
                                        ? c.value(3)
                                        : field.Value;
            const bool saved =
                editor_.Save(plan.FieldEditors, plan.TreeNameEditor,
                             [&texts](const QString& editor) { return texts.value(editor); });
            editor_.FinishProperty(node);
            return {saved, {}};
        }
        return {false, QStringLiteral("unknown command")};
    }

    QStringList TakeMessages()
    {
        const QStringList texts = messages_.Texts();
        messages_.Clear();
        return texts;
    }

private:
    NodeId find(const QString& text) const
    {
        for (NodeId node : session_.Tree.PreOrder())
            if (session_.Tree.Text(node) == text)
                return node;
        return TBrowserSession::None;
    }

    bool hold(int ms, const QString& statement)
    {
        const QString& cs = session_.Catalogue.ConnectString;
        if (!db_.BeginTransaction(cs))
            return false;
        const bool done = db_.ExecuteStatement(cs, statement, {});
        QThread::msleep(ulong(ms));
        return done ? db_.CommitTransaction() : (db_.RollbackTransaction(), false);
    }

    TScopedMessageRecorder messages_;
    TDBDataModule db_;
    TBrowserSession session_;
    TRecordEditor editor_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: client_actor PROGRAM_FOLDER [R]\n");
        return 2;
    }
    QString folder = args[1];
    if (!folder.endsWith(u'/'))
        folder += u'/';
    TActor actor(folder, args.value(2) == u"R");
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList command = QString::fromStdString(line).split(u'\t');
        if (command.value(0) == u"quit")
            break;
        const auto [ok, detail] = actor.Run(command);
        const QString reply = (ok ? QStringLiteral("ok ") : QStringLiteral("fail ")) + detail +
                              u'\t' + actor.TakeMessages().join(u'|').replace(u'\n', u' ');
        std::cout << reply.toStdString() << std::endl;
    }
    return 0;
}
