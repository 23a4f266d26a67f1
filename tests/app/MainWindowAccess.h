#pragma once

#include "MainUnit.h"

// The main window keeps its commands and controls to itself; the tests that
// look at them come in here.
struct TCMainForm::TestAccess {
    static TMainControls& Controls(TCMainForm& form) { return form; }
};

// The commands and controls of `form`.
inline TMainControls& Controls(TCMainForm& form)
{
    return TCMainForm::TestAccess::Controls(form);
}
