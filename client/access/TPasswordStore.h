#pragma once

#include <QString>

// The machine's one login password, kept in a settings file readable by its
// owner only: group ".334", key ".443". The value is the not-set marker, a
// password hash, or (from an earlier installation) the password in the clear.
class TPasswordStore {
public:
    // Stored when the entry exists but no password has been registered yet.
    static const QString NotSetMarker;

    // `filePath` is the settings file; tests point it into a folder of their own.
    explicit TPasswordStore(const QString& filePath = DefaultPath());

    // The file in the user's configuration folder.
    static QString DefaultPath();
    const QString& FilePath() const { return filePath_; }

    // The stored value; empty when the entry exists without a value. When
    // there is no entry at all it is created holding the not-set marker.
    QString ReadStoredValue();
    // Stores the salted hash of `password`; false (see LastError) when the
    // file could not be written.
    bool WritePassword(const QString& password);
    const QString& LastError() const { return lastError_; }

    // True when `typed` is the password that `stored` holds. The marker and
    // an empty value never match.
    static bool Verify(const QString& typed, const QString& stored);
    // A self-describing hash string, as WritePassword stores.
    static bool IsHash(const QString& stored);
    // A password kept in the clear by an earlier installation.
    static bool IsClearText(const QString& stored);
    // The salted hash string of `password`; empty if hashing failed.
    static QString Hash(const QString& password);

private:
    bool WriteValue(const QString& value);

    QString filePath_;
    QString lastError_;
};
