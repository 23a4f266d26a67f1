#pragma once

class QCoreApplication;

// Puts the toolkit's own texts (the edit menu of text fields, file dialogs,
// standard buttons) into Chinese, like the rest of the interface. False when
// the translation is not installed; the texts stay English then.
bool InstallChineseTranslation(QCoreApplication& app);
