// Importing Northwind into SQLite (ffdcheck import-access) against its limit:
// the same rows read from the Access file by libmdb alone, every column bound
// and every OLE object read whole, as a program that only reads would (goal:
// at most 2 times). The file is not part of the repository: it is looked for
// in ../shared/fixtures/access beside it, or in $SHELL_ACCESS_FIXTURES.
#include "TAccessImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <mdbtools.h>

namespace {

double medianMs(const std::function<bool()>& work)
{
    QList<double> runs;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work())
            return -1;
        runs.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Every row of every user table through the library's bindings. Returns the rows read.
long readAlone(const QString& path)
{
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE))
        return -1;
    long rows = 0;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        MdbTableDef* table = mdb_read_table(entry);
        mdb_read_columns(table);
        std::vector<std::vector<char>> values(table->num_cols, std::vector<char>(MDB_BIND_SIZE));
        std::vector<int> lengths(table->num_cols);
        for (unsigned c = 0; c < table->num_cols; ++c)
            mdb_bind_column(table, c + 1, values[c].data(), &lengths[c]);
        mdb_rewind_table(table);
        while (mdb_fetch_row(table)) {
            for (unsigned c = 0; c < table->num_cols; ++c) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
                if (col->col_type == MDB_OLE && lengths[c] > 0) {
                    size_t size = 0;
                    free(mdb_ole_read_full(mdb, col, &size));
                }
            }
            ++rows;
        }
        mdb_free_tabledef(table);
    }
    mdb_close(mdb);
    return rows;
}

} // namespace

int main()
{
    const QString folder = qEnvironmentVariableIsEmpty("SHELL_ACCESS_FIXTURES")
                               ? QStringLiteral(ACCESS_FIXTURES)
                               : qEnvironmentVariable("SHELL_ACCESS_FIXTURES");
    const QString source = QDir(folder).filePath(QStringLiteral("northwind.mdb"));
    if (!QFileInfo(source).isFile()) {
        std::printf("bench_access: skipped, %s is not there\n", qPrintable(source));
        return 0;
    }
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("northwind.db"));
    long rows = 0;
    const double alone = medianMs([&] { return (rows = readAlone(source)) > 0; });
    const double import = medianMs([&] {
        QFile::remove(target);
        TAccessImport::Options options;
        options.Source = source;
        options.Target = target;
        TAccessImport run([](const QString&) {}, [](const QString&) {});
        return run.Run(options);
    });
    if (alone <= 0 || import <= 0) {
        std::printf("bench_access: a run failed\n");
        return 1;
    }
    std::printf("%-10s %8s %14s %16s %14s\n", "file", "rows", "import ms", "read alone ms",
                "ratio (<= 2)");
    std::printf("%-10s %8ld %14.1f %16.1f %14.2f\n", "northwind", rows, import, alone,
                import / alone);
    return 0;
}
