#pragma once

#include "BrowserFixture.h"
#include "MainUnit.h"
#include "MainWindowAccess.h"
#include "TLauncher.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The captions of `actions`, separators left out.
inline QStringList Captions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (const QAction* action : actions)
        if (!action->isSeparator())
            captions.append(action->text());
    return captions;
}

// Runs `command`; once a modal window of class W is up, `act` works on it and
// the window is closed unless `act` closed it. False when no such window came up.
template <class W>
bool WithModal(const std::function<void()>& command, const std::function<void(W&)>& act = {})
{
    bool shown = false;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!window)
            return;
        timer.stop();
        shown = true;
        if (act)
            act(*window);
        if (window->isVisible())
            window->reject();
    });
    timer.start();
    command();
    timer.stop();
    return shown;
}

// The main window of either instance over the systems `addSystems` writes into
// the fixture, logged in without a person and showing the first system.
struct MainWindowFixture {
    MainWindowFixture(TBackend backend, bool recycleBin,
                      const std::function<void(TBrowserFixture&)>& addSystems)
        : f(backend, recycleBin)
    {
        addSystems(f);
        f.WriteSystemList();
        form = std::make_unique<TCMainForm>(f.Folder.Path() + QStringLiteral("/Client"),
                                            recycleBin ? QStringList{"R"} : QStringList{});
        form->SetCompanions(nullptr, &f.Db);
        form->SplashMilliseconds = 0;
        form->Login = [] { return true; };
        EXPECT_TRUE(form->FormShow());
    }
    ~MainWindowFixture() { form.reset(); }

    TBrowserSession& s() { return *form->Session(); }
    // The selected node's text, "-" for none.
    QString Selected()
    {
        const TBrowserSession::NodeId node = form->SelectedNode();
        return node == TBrowserSession::None ? QStringLiteral("-") : s().Tree.Text(node);
    }
    // Selects the first node in tree order whose text is `text`.
    void Select(const QString& text)
    {
        for (TBrowserSession::NodeId node : s().Tree.PreOrder())
            if (s().Tree.Text(node) == text) {
                form->SelectNode(node);
                return;
            }
        ADD_FAILURE() << "no node " << text.toStdString();
    }

    TScopedLauncherRecorder launches;
    TBrowserFixture f;
    std::unique_ptr<TCMainForm> form;
};
