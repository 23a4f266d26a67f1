/*
 * Follows a foreign Access database through the path of a user's own data: import into SQLite,
 * registration as a system, then browsing, editing and searching in the main window. Each stage
 * works on what the one before left in a temporary folder, so their order is fixed and a failed
 * stage ends the test. The edit is checked twice, in the tree and in the database file.
 */
#include "MainUnit.h"
#include "MainWindowAccess.h"
#include "MainWindowFixture.h"
#include "PropertyUnit.h"
#include "TAccessImport.h"
#include "TDBDataModule.h"
#include "TFindPanel.h"
#include "TMessages.h"
#include "TNewSystem.h"
#include "TRecordEditor.h"
#include "TestFiles.h"
#include "ToolFixtures.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Northwind's categories and products, imported and made a system by the two
// commands' classes, open in Client: the tree, a category's product list, and
// a product edited and saved in the property window, a product found by the search.
TEST(OwnData, NorthwindOpensInClient)
{
    // The macro also declares source, which is used below as the path of the database to import.
    REQUIRE_ACCESS_FIXTURE(source, "northwind.mdb");
    TTestFolder folder;
    QDir(folder.Path()).mkpath("Data");
    TAccessImport import([](const QString&) {}, [](const QString&) {});
    TAccessImport::Options options;
    options.Source = source;
    options.Target = folder.Path("Data/nw.db");
    ASSERT_TRUE(import.Run(options)) << import.Error().toStdString();

    // Recorded from here on, so that the test can require at its end that no message came up.
    TScopedMessageRecorder messages;
    TScopedLauncherRecorder launches;
    TDBDataModule db(folder.Path() + '/');
    TNewSystem maker([](const QString&) {});
    TNewSystem::Options system;
    system.SystemIni = folder.Path("system.ini");
    system.Name = "Northwind";
    // The same file that the import wrote, named relative to the program folder given to the
    // database module.
    system.Connection = "Provider=SQLite;Data Source=Data/nw.db";
    // From the top level down: categories become the upper nodes and products their children.
    system.Tables = {"Categories", "Products"};
    // Northwind's tables have no RecFlag column. The query further down reads it back as "0" for a
    // product.
    system.AddRecFlag = true;
    ASSERT_TRUE(maker.Run(db, system)) << maker.Error().toStdString();

    // Constructed after the maker has run, since the form reads the system.ini written there.
    TCMainForm form(folder.Path("Client"), {});
    form.SetCompanions(nullptr, &db);
    form.SplashMilliseconds = 0;
    form.Login = [] { return true; };
    ASSERT_TRUE(form.FormShow());
    TBrowserSession& s = *form.Session();
    // Selects the first node in pre-order whose text matches exactly, and returns false if there
    // is none. Node texts are the name with the key in brackets, as in "Chai(1)".
    auto select = [&](const QString& text) {
        for (TBrowserSession::NodeId node : s.Tree.PreOrder())
            if (s.Tree.Text(node) == text)
                return form.SelectNode(node), true;
        return false;
    };
    ASSERT_TRUE(select("Beverages(1)"));
    // The category's products, listed by name.
    QStringList listed;
    for (int i = 0; i < Controls(form).ListViewReport->topLevelItemCount(); ++i)
        listed.append(Controls(form).ListViewReport->topLevelItem(i)->text(0));
    EXPECT_EQ(listed.size(), 12);
    EXPECT_TRUE(listed.contains("Chai")) << listed.join(',').toStdString();

    ASSERT_TRUE(select("Chai(1)"));
    QString shownName;
    ASSERT_TRUE(WithModal<TPropertyForm>([&] { Controls(form).ActionProperty->trigger(); },
                                         [&](TPropertyForm& window) {
                                             // The old name is read before it is overwritten and
                                             // compared once the window has closed.
                                             shownName = window.Edit("LE1")->text();
                                             window.Edit("LE1")->setText("Chai Tea");
                                             window.ButtonOk->click();
                                         }));
    EXPECT_EQ(shownName, "Chai");
    // The key stays 1, so just the name part of the node's text changes.
    EXPECT_TRUE(select("Chai Tea(1)"));
    {
        // A connection of its own reads the file, independent of the form's. The block destroys
        // the query and the connection object before removeDatabase, which must not be called
        // while either is in use.
        QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "nw-check");
        check.setDatabaseName(folder.Path("Data/nw.db"));
        ASSERT_TRUE(check.open());
        QSqlQuery q(check);
        ASSERT_TRUE(q.exec("select ProductName, RecFlag from Products where ProductID = 1"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "Chai Tea");
        EXPECT_EQ(q.value(1).toString(), "0");
    }
    QSqlDatabase::removeDatabase("nw-check");
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join('\n').toStdString();

    // The search over the tree finds a product by its name.
    Controls(form).PanelFind->EditKeyWord->setText("Chang");
    // The result of WithModal is not checked, because what counts is the node selected afterwards.
    WithModal<TPropertyForm>([&] { Controls(form).PanelFind->ButtonFind->click(); });
    EXPECT_EQ(s.Tree.Text(form.SelectedNode()), "Chang(2)");
}

} // namespace
