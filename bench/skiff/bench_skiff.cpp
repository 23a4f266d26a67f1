// Merging must run at disk speed. Merges the 10 pieces of a 1 GiB file back
// into the file, against `cp` of the same file measured in the same run, and
// prints the ratios against the goal of 1.3.
//
//   bench_skiff [size in MiB, default 1024] [folder, default the temporary folder]
#include "PieceFiles.h"
#include "uPieces.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

constexpr int Pieces = 10;
constexpr int Rounds = 5;
constexpr double Goal = 1.3;

// Each step starts with no dirty pages left by the one before, so none pays
// for another's write-back.
double Seconds(const std::function<void()>& work)
{
    ::sync();
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Best(const QList<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// In a virtual machine the host may back guest memory only when it is first
// touched, which makes fresh page cache several times slower to fill than
// page cache just freed. So each step starts with the same files cached: its
// input only, and it writes 1 GiB as cp does.
void Uncache(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED);
}

void Cache(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (file.read(block.data(), block.size()) > 0) {
    }
}

[[noreturn]] void Fail(const QString& text)
{
    std::fprintf(stderr, "bench_skiff: %s\n", qPrintable(text));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/bench_skiff-XXXXXX"
                               : QDir::tempPath() + "/bench_skiff-XXXXXX");
    if (mib <= 0 || !dir.isValid())
        Fail("usage: bench_skiff [size in MiB] [folder]");

    const QString file = dir.filePath("data.bin");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            Fail(out.errorString());
        QByteArray block(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(1);
        random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        for (qint64 i = 0; i < mib; ++i) {
            block[0] = static_cast<char>(i);
            if (out.write(block) != block.size())
                Fail(out.errorString());
        }
    }
    const qint64 size = QFileInfo(file).size();
    const QString copy = dir.filePath("copy.bin");
    const QString original = dir.filePath("original.bin");

    QList<double> cp, merge;
    for (int round = 0; round < Rounds; ++round) {
        Cache(file);
        cp << Seconds([&] {
            if (QProcess::execute("cp", {file, copy}) != 0)
                Fail("cp failed");
        });
        QFile::remove(copy);
        // Pieces as a receiver holds them; the sender reads them from the file.
        if (!WritePieceFiles(file, Pieces))
            Fail("cannot write the pieces");
        // The merge writes the file anew from its pieces, as a receiver does
        // where the file is not yet.
        if (!QFile::rename(file, original))
            Fail("cannot move the file aside");
        ::sync();
        Uncache(original);
        QStringList pieces;
        for (int k = 0; k < Pieces; ++k)
            pieces << PiecePath(file, k);
        merge << Seconds([&] {
            const TMergeResult merged =
                MergePieces(pieces, QFileInfo(file).absolutePath(), QFileInfo(file).fileName());
            if (!merged.error.isEmpty())
                Fail(merged.error);
        });
        if (QFileInfo(file).size() != size)
            Fail("the merged file has another size");
        DeletePieces(file, Pieces);
        QFile::remove(file);
        if (!QFile::rename(original, file))
            Fail("cannot move the file back");
    }

    // The disk is shared: every round is shown, and the ratios are taken
    // both of the medians and of the best rounds.
    std::printf("file %lld MiB, %d pieces, %d rounds\n", static_cast<long long>(mib), Pieces,
                Rounds);
    std::printf("%-7s %10s %12s\n", "round", "cp s", "merge s");
    for (int round = 0; round < Rounds; ++round)
        std::printf("%-7d %10.3f %12.3f\n", round + 1, cp[round], merge[round]);
    std::printf("%-14s %14s %12s %8s\n", "step", "median ratio", "best ratio", "goal");
    std::printf("%-14s %14.2f %12.2f %8.2f\n", "MergePieces", Median(merge) / Median(cp),
                Best(merge) / Best(cp), Goal);
    return 0;
}
