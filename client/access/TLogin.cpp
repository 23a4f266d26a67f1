#include "TLogin.h"

TLogin::Outcome TLogin::TryLogin(const QString& typed)
{
    if (typed.isEmpty())
        return Outcome::EmptyPassword;
    const QString stored = store_.ReadStoredValue();
    if (stored == TPasswordStore::NotSetMarker)
        return store_.WritePassword(typed) ? Outcome::Accepted : Outcome::StoreFailed;
    if (!TPasswordStore::Verify(typed, stored))
        return Outcome::WrongPassword;
    // The clear text has done its job; from now on only its hash is kept.
    // The password was right all the same when that cannot be written.
    if (TPasswordStore::IsClearText(stored) && !store_.WritePassword(typed))
        return Outcome::AcceptedNotUpgraded;
    return Outcome::Accepted;
}

TLogin::Outcome TLogin::CheckCurrent(const QString& typed)
{
    if (typed.isEmpty())
        return Outcome::EmptyPassword;
    return TPasswordStore::Verify(typed, store_.ReadStoredValue()) ? Outcome::Accepted
                                                                   : Outcome::WrongPassword;
}

TLogin::Outcome TLogin::SetNewPassword(const QString& password)
{
    if (password.isEmpty())
        return Outcome::EmptyPassword;
    return store_.WritePassword(password) ? Outcome::Accepted : Outcome::StoreFailed;
}
