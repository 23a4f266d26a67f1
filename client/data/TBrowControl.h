#pragma once

#include <QtGlobal>

// The paging state of the record list: one object for the whole run, owned by
// the main window. A reset (SetFresh(true)) starts a node's listing afresh and
// puts the page size back to 100 whatever the page-size control shows.
class TBrowControl {
public:
    static constexpr qint32 DefaultPageSize = 100;

    void SetFresh(bool value);
    bool IsFresh() const { return Fresh; }
    void SetCurrentPage(qint32 value) { CurrentPage = value; }
    qint32 GetCurrentPage() const { return CurrentPage; }
    void SetPageCount(qint32 value) { PageCount = value; }
    qint32 GetPageCount() const { return PageCount; }
    void SetPageSize(qint32 value) { PageSize = value; }
    qint32 GetPageSize() const { return PageSize; }

private:
    // A new object holds zeros; the first opening of a project resets it
    // before any list is shown.
    bool Fresh = false;
    qint32 PageCount = 0;
    qint32 CurrentPage = 0;
    qint32 PageSize = 0;
};
