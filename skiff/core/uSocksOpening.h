#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The opening exchange of a connection: the bytes of SOCKS5 (RFC 1928, with
// user name and password after RFC 1929) as far as Skiff uses them. A sender
// greets the receiver the way it would greet a proxy; the receiver answers
// anything that starts with the version byte with "PorxyOK". Behind a proxy
// the sender first talks SOCKS5 with the proxy, which then relays its CONNECT
// request to the receiver.

constexpr char SocksVersion = 0x05;
// The receiver's answer to anything that starts with the SOCKS version byte.
inline constexpr QByteArrayView ProxyOK = "PorxyOK";
// The greeting a direct sender sends; a relayed CONNECT request starts with
// the same three bytes and goes on with 7 more (address type 01, address, port).
inline constexpr QByteArrayView PlainGreeting("\x05\x01\x00", 3);
constexpr qsizetype ConnectTailSize = 7;

// The sender's bytes.
// The address of a dotted IPv4 text ("192.0.2.7"); nothing for any other text.
std::optional<quint32> ParseDottedIPv4(const QString& address);
QByteArray MakeGreeting(bool authenticate);
// A CONNECT request for an IPv4 address (SOCKS5 address type 01).
QByteArray MakeConnectRequest(quint32 address, quint16 port);
// Empty when the user name or password is not 1 to 255 bytes long.
QByteArray MakeCredentials(const QByteArray& userName, const QByteArray& password);

// Lengths, for the framing: the length of the whole message at the start of
// `pending`, or 0 while more bytes are needed.
// What reaches the receiver starting with the version byte: the greeting of
// a direct sender (05, n, n methods) or the CONNECT request a proxy relays
// (05 01 00, address type, address, port).
qsizetype SocksRequestLength(QByteArrayView pending);
// What reaches the sender from a proxy, starting with 05 or 01: its method
// choice (05 xx), once a CONNECT request was sent its reply to it (05 00 00,
// the bound address and port; 05 with any other second byte is a refusal and
// 2 bytes long), or its verdict on user name and password (01 xx).
qsizetype ProxyReplyLength(QByteArrayView pending, bool connectSent);
