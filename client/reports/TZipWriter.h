#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// A zip archive whose entries are stored, not compressed: what an
// OpenDocument file needs (its "mimetype" entry must be stored and first).
//
//     TZipWriter zip;
//     zip.Add("mimetype", "application/vnd.oasis.opendocument.text");
//     zip.Add("content.xml", xml);
//     file.write(zip.Finish());
class TZipWriter {
public:
    void Add(const QString& name, const QByteArray& data);
    // The whole archive: the entries in the order added, the central
    // directory and its end record.
    QByteArray Finish() const;

    static quint32 Crc32(const QByteArray& data);

private:
    struct Entry {
        QByteArray name;
        quint32 crc;
        quint32 size;
        quint32 offset;
    };
    QByteArray body_;
    QList<Entry> entries_;
};
