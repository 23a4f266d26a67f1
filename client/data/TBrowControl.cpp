/*
 * Sets the fresh mark; only setting it also resets the paging numbers.
 */
#include "TBrowControl.h"

void TBrowControl::SetFresh(bool value)
{
    Fresh = value;
    if (value) {
        CurrentPage = -1;
        PageCount = 0;
        PageSize = DefaultPageSize;
    }
}
