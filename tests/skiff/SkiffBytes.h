#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>

// Wire bytes spelled out by hand, so that tests do not check the protocol
// module against itself.
namespace SkiffBytes {

// "QUILLMER-LINK01 " + the four code digits + the payload.
QByteArray Message(int code, const QByteArray& payload = {});
QByteArray Raw(std::initializer_list<int> bytes);
// "1006" for a bare header, "PorxyOK" for that answer, the bytes in hex otherwise.
QString Describe(const QByteArray& answer);
// Deterministic bytes of every value.
QByteArray Pattern(qsizetype size, quint32 seed = 1);

} // namespace SkiffBytes
