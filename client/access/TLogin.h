#pragma once

#include "TPasswordStore.h"

// What the login window decides, without the window: the login itself, the
// check before a change of password, and storing the new password.
class TLogin {
public:
    enum class Outcome {
        Accepted,      // logged in / may change / new password stored
        EmptyPassword, // the edit was empty; nothing read or written
        WrongPassword, // the typed password does not match the stored one
        StoreFailed,   // the store could not be written (TPasswordStore::LastError)
        // Logged in with a clear-text password of an earlier installation,
        // but its hash could not be stored in its place (LastError).
        AcceptedNotUpgraded,
    };

    explicit TLogin(TPasswordStore& store) : store_(store) {}

    // The first login registers the typed password; a clear-text password of
    // an earlier installation is replaced by its hash once it has matched.
    Outcome TryLogin(const QString& typed);
    // Whether the user may change the password: only with the current one
    // (the not-set marker never matches).
    Outcome CheckCurrent(const QString& typed);
    Outcome SetNewPassword(const QString& password);

    TPasswordStore& Store() { return store_; }

private:
    TPasswordStore& store_;
};
