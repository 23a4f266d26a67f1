#pragma once

#include <QByteArray>
#include <QString>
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

// Lets GoogleTest print texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
