// Carries a precompiled header that the program's targets share.
