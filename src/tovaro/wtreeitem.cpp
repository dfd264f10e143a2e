#include "wtreeitem.h"

// The type text is not shown: the row widget covers the item.
CWTreeItem::CWTreeItem(const CDownloadInfo* info, const QString&) : m_info(*info) {}
