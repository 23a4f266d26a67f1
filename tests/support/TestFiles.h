#pragma once

#include "TMessages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// A temporary folder for one test, with helpers that write real files.
class TTestFolder {
public:
    TTestFolder();
    QString Path(const QString& name = {}) const;
    // Writes the text in GBK; creates missing folders on the way.
    QString WriteGbk(const QString& name, const QString& text) const;
    QString WriteBytes(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

// The folder that holds the built programs.
QString BinDir();
QByteArray ReadAll(const QString& path);

// Readable values in GoogleTest's failure messages.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QStringList& list, std::ostream* os);
void PrintTo(const TMessageRecorder::Entry& entry, std::ostream* os);
