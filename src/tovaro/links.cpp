/*
 * Opens a web page only after the address has passed a check.
 */
#include "links.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenWebPage(const QString& address)
{
    // A bare host name typed without a scheme is given http by fromUserInput before the scheme is
    // checked.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return false;
    return QDesktopServices::openUrl(url);
}
