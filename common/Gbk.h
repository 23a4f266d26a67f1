#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text crosses the program's edges (profile files, wire payloads) in the GBK
// code page; inside, it is QString. GB18030 gives GBK's bytes for every GBK
// character and still encodes every other one. All byte counts and cuts of
// such text go through these helpers.
namespace Gbk {

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);

// Number of bytes the text takes in the code page.
qsizetype byteLength(QStringView text);

// Length of the longest prefix of `bytes` that is at most `maxBytes` long and
// ends on a character boundary.
qsizetype boundaryAtOrBefore(QByteArrayView bytes, qsizetype maxBytes);

// The text cut to at most `maxBytes` bytes, never splitting a character.
QString leftBytes(QStringView text, qsizetype maxBytes);
QByteArray leftBytes(QByteArrayView bytes, qsizetype maxBytes);

} // namespace Gbk
